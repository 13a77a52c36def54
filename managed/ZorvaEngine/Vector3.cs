using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // Three floats, laid out as the engine's own 3-D vector. Every formula is
    // evaluated in double from float operands and rounded to float wherever a
    // value is stored, returned or passed on; operations built from the
    // operators round after each of them.
    public partial struct Vector3
    {
        // Vectors this short have no direction worth keeping.
        private const float kNormalizeEpsilon = 1e-5f;
        // Vectors whose difference is shorter than this count as equal.
        private const float kEqualSquaredLength = 9.99999944e-11f;
        // Below this squared length a direction to project onto is zero.
        private const float kSmallestSquaredLength = 1.401298e-45f;
        private const float kRadiansToDegrees = 57.2957802f;
        private const float kMinimumSmoothTime = 0.0001f;
        private const float kDecaySquareTerm = 0.48f;
        private const float kDecayCubeTerm = 0.235f;
        // Also the colour's indexer's message.
        internal const string ComponentIndexMessage = "Invalid component index.";

        public float x;
        public float y;
        public float z;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector3(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public Vector3(float x, float y)
        {
            this.x = x;
            this.y = y;
            this.z = 0.0f;
        }

        // Negative indices fail too: the index is tested as unsigned.
        public float this[int index]
        {
            get
            {
                if ((uint)index >= 3u)
                    throw new IndexOutOfRangeException(ComponentIndexMessage);
                return index == 0 ? x : (index == 1 ? y : z);
            }
            set
            {
                if ((uint)index >= 3u)
                    throw new IndexOutOfRangeException(ComponentIndexMessage);
                if (index == 0)
                    x = value;
                else if (index == 1)
                    y = value;
                else
                    z = value;
            }
        }

        public static Vector3 zero { get { return new Vector3(0.0f, 0.0f, 0.0f); } }
        public static Vector3 one { get { return new Vector3(1.0f, 1.0f, 1.0f); } }
        public static Vector3 axisZ { get { return new Vector3(0.0f, 0.0f, 1.0f); } }
        public static Vector3 negativeAxisZ { get { return new Vector3(0.0f, 0.0f, -1.0f); } }
        public static Vector3 axisY { get { return new Vector3(0.0f, 1.0f, 0.0f); } }
        public static Vector3 negativeAxisY { get { return new Vector3(0.0f, -1.0f, 0.0f); } }
        public static Vector3 negativeAxisX { get { return new Vector3(-1.0f, 0.0f, 0.0f); } }
        public static Vector3 axisX { get { return new Vector3(1.0f, 0.0f, 0.0f); } }
        public static Vector3 axisZAlias { get { return new Vector3(0.0f, 0.0f, 1.0f); } }

        public float length
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return Mathf.Sqrt(SquaredLength(this)); }
        }

        public float squaredLength
        {
            get { return SquaredLength(this); }
        }

        public Vector3 normalized
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return Normalize(this); }
        }

        public void NormalizeInPlace()
        {
            this = Normalize(this);
        }

        public void ScaleBy(Vector3 scale)
        {
            x = (float)((double)x * (double)scale.x);
            y = (float)((double)y * (double)scale.y);
            z = (float)((double)z * (double)scale.z);
        }

        public override string ToString()
        {
            return String.Format("({0:F1}, {1:F1}, {2:F1})", x, y, z);
        }

        public string ToString(string format)
        {
            return String.Format("({0}, {1}, {2})", x.ToString(format), y.ToString(format), z.ToString(format));
        }

        public override int GetHashCode()
        {
            return BitConverter.SingleToInt32Bits(x) ^ (BitConverter.SingleToInt32Bits(y) << 2) ^
                   (BitConverter.SingleToInt32Bits(z) >> 2);
        }

        // Exact: component by component, NaN equal to NaN, and only against a Vector3.
        public override bool Equals(object other)
        {
            if (!(other is Vector3))
                return false;
            Vector3 v = (Vector3)other;
            return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z);
        }

        // t is clamped to 0..1.
        public static Vector3 Lerp(Vector3 a, Vector3 b, float t)
        {
            double s = (double)Mathf.Clamp01(t);
            return new Vector3((float)((double)a.x + ((double)b.x - (double)a.x) * s),
                               (float)((double)a.y + ((double)b.y - (double)a.y) * s),
                               (float)((double)a.z + ((double)b.z - (double)a.z) * s));
        }

        // The direction turns along the great circle while the length moves
        // linearly; t is clamped by the engine.
        public static Vector3 Slerp(Vector3 a, Vector3 b, float t)
        {
            return INTERNAL_CALL_Slerp(ref a, ref b, t);
        }

        public static Vector3 StepTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
        {
            Vector3 diff = target - current;
            float dist = diff.length;
            if (maxDistanceDelta >= dist || dist == 0.0f)
                return target;
            return current + (diff / dist) * maxDistanceDelta;
        }

        public static Vector3 ScaleComponents(Vector3 a, Vector3 b)
        {
            return new Vector3((float)((double)a.x * (double)b.x), (float)((double)a.y * (double)b.y),
                               (float)((double)a.z * (double)b.z));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float DotProduct(Vector3 a, Vector3 b)
        {
            return (float)(((double)a.x * (double)b.x + (double)a.y * (double)b.y) + (double)a.z * (double)b.z);
        }

        public static Vector3 CrossProduct(Vector3 a, Vector3 b)
        {
            return new Vector3((float)((double)a.y * (double)b.z - (double)a.z * (double)b.y),
                               (float)((double)a.z * (double)b.x - (double)a.x * (double)b.z),
                               (float)((double)a.x * (double)b.y - (double)a.y * (double)b.x));
        }

        // The normal is used as given, not normalised.
        public static Vector3 Reflect(Vector3 direction, Vector3 normal)
        {
            float twiceDot = (float)(-2.0 * (double)DotProduct(normal, direction));
            return twiceDot * normal + direction;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 Normalize(Vector3 v)
        {
            float len = v.length;
            if (len > kNormalizeEpsilon)
                return float.IsPositiveInfinity(len) ? NormalizeLong(v) : v / len;
            return zero;
        }

        // Past about 1.8e19 a finite vector's float squared length overflows:
        // it is measured and divided in double instead. An infinite component
        // is still divided by the infinite length.
        private static Vector3 NormalizeLong(Vector3 v)
        {
            double len = Math.Sqrt(((double)v.x * (double)v.x + (double)v.y * (double)v.y) + (double)v.z * (double)v.z);
            if (double.IsInfinity(len))
                return v / float.PositiveInfinity;
            return new Vector3((float)((double)v.x / len), (float)((double)v.y / len), (float)((double)v.z / len));
        }

        public static Vector3 Project(Vector3 v, Vector3 onNormal)
        {
            float num = DotProduct(onNormal, onNormal);
            if (num < kSmallestSquaredLength)
                return zero;
            return (onNormal * DotProduct(v, onNormal)) / num;
        }

        public static Vector3 ExcludeComponent(Vector3 excluded, Vector3 from)
        {
            return from - Project(from, excluded);
        }

        // 90 degrees against a zero vector.
        public static float AngleDegrees(Vector3 from, Vector3 to)
        {
            float cosine = Mathf.Clamp(DotProduct(from.normalized, to.normalized), -1.0f, 1.0f);
            return (float)((double)Mathf.Acos(cosine) * (double)kRadiansToDegrees);
        }

        public static float AngleRadians(Vector3 from, Vector3 to)
        {
            return Mathf.Acos(Mathf.Clamp(DotProduct(from.normalized, to.normalized), -1.0f, 1.0f));
        }

        public static float Distance(Vector3 a, Vector3 b)
        {
            Vector3 d = new Vector3((float)((double)a.x - (double)b.x), (float)((double)a.y - (double)b.y),
                                    (float)((double)a.z - (double)b.z));
            return Mathf.Sqrt(SquaredLength(d));
        }

        // v unchanged unless it is longer than maxLength (a NaN on either side keeps it).
        public static Vector3 ClampLength(Vector3 v, float maxLength)
        {
            if ((double)SquaredLength(v) > (double)maxLength * (double)maxLength)
                return v.normalized * maxLength;
            return v;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float SquaredLength(Vector3 v)
        {
            return (float)(((double)v.x * (double)v.x + (double)v.y * (double)v.y) + (double)v.z * (double)v.z);
        }

        public static float Length(Vector3 v)
        {
            return Mathf.Sqrt(SquaredLength(v));
        }

        public static Vector3 Min(Vector3 a, Vector3 b)
        {
            return new Vector3(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), Mathf.Min(a.z, b.z));
        }

        public static Vector3 Max(Vector3 a, Vector3 b)
        {
            return new Vector3(Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y), Mathf.Max(a.z, b.z));
        }

        // a becomes unit length, b unit length and perpendicular to it.
        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent)
        {
            Internal_OrthoNormalize2(ref normal, ref tangent);
        }

        // As above, and c unit length and perpendicular to both.
        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal)
        {
            Internal_OrthoNormalize3(ref normal, ref tangent, ref binormal);
        }

        private static void Internal_OrthoNormalize2(ref Vector3 a, ref Vector3 b)
        {
            INTERNAL_CALL_Internal_OrthoNormalize2(ref a, ref b);
        }

        private static void Internal_OrthoNormalize3(ref Vector3 a, ref Vector3 b, ref Vector3 c)
        {
            INTERNAL_CALL_Internal_OrthoNormalize3(ref a, ref b, ref c);
        }

        public static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
        {
            return INTERNAL_CALL_RotateTowards(ref current, ref target, maxRadiansDelta, maxMagnitudeDelta);
        }

        public static Vector3 DampedApproach(Vector3 current, Vector3 target, ref Vector3 velocity, float smoothTime)
        {
            return DampedApproach(current, target, ref velocity, smoothTime, Mathf.Infinity, Time.deltaTime);
        }

        public static Vector3 DampedApproach(Vector3 current, Vector3 target, ref Vector3 velocity, float smoothTime, float maxSpeed)
        {
            return DampedApproach(current, target, ref velocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        // A critically damped step towards the target; the caller keeps the
        // velocity between calls. Each vector quantity comes from the
        // operators, so every component is rounded after each of them.
        public static Vector3 DampedApproach(Vector3 current, Vector3 target, ref Vector3 velocity, float smoothTime, float maxSpeed,
                                             float deltaTime)
        {
            smoothTime = Mathf.Max(kMinimumSmoothTime, smoothTime);
            float omega = (float)(2.0 / (double)smoothTime);
            float x = (float)((double)omega * (double)deltaTime);
            float decay = (float)(1.0 / (((1.0 + (double)x) + ((double)kDecaySquareTerm * (double)x) * (double)x) +
                                         (((double)kDecayCubeTerm * (double)x) * (double)x) * (double)x));
            Vector3 change = current - target;
            Vector3 givenTarget = target;
            float maxChange = (float)((double)maxSpeed * (double)smoothTime);
            change = ClampLength(change, maxChange);
            target = current - change;
            Vector3 temp = (velocity + omega * change) * deltaTime;
            velocity = (velocity - omega * temp) * decay;
            Vector3 result = target + (change + temp) * decay;
            if (DotProduct(givenTarget - current, result - givenTarget) > 0.0f)
            {
                result = givenTarget;
                velocity = (result - givenTarget) / deltaTime;
            }
            return result;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 Add(Vector3 a, Vector3 b)
        {
            return new Vector3((float)((double)a.x + (double)b.x), (float)((double)a.y + (double)b.y),
                               (float)((double)a.z + (double)b.z));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 Subtract(Vector3 a, Vector3 b)
        {
            return new Vector3((float)((double)a.x - (double)b.x), (float)((double)a.y - (double)b.y),
                               (float)((double)a.z - (double)b.z));
        }

        // Signs flip, so 0 becomes -0.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 Negate(Vector3 a)
        {
            return new Vector3(-a.x, -a.y, -a.z);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 MultiplyByScalar(Vector3 v, float d)
        {
            return new Vector3((float)((double)v.x * (double)d), (float)((double)v.y * (double)d),
                               (float)((double)v.z * (double)d));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 MultiplyByScalar(float d, Vector3 v)
        {
            return new Vector3((float)((double)v.x * (double)d), (float)((double)v.y * (double)d),
                               (float)((double)v.z * (double)d));
        }

        // No guard against d = 0.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 DivideByScalar(Vector3 v, float d)
        {
            return new Vector3((float)((double)v.x / (double)d), (float)((double)v.y / (double)d),
                               (float)((double)v.z / (double)d));
        }

        // Both false when the squared length of the difference is NaN.
        public static bool ApproximatelyEqual(Vector3 a, Vector3 b)
        {
            return SquaredLength(a - b) < kEqualSquaredLength;
        }

        public static bool NotApproximatelyEqual(Vector3 a, Vector3 b)
        {
            return SquaredLength(a - b) >= kEqualSquaredLength;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator +(Vector3 a, Vector3 b) { return Add(a, b); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator -(Vector3 a, Vector3 b) { return Subtract(a, b); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator -(Vector3 a) { return Negate(a); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator *(Vector3 v, float d) { return MultiplyByScalar(v, d); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator *(float d, Vector3 v) { return MultiplyByScalar(d, v); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 operator /(Vector3 v, float d) { return DivideByScalar(v, d); }
        public static bool operator ==(Vector3 a, Vector3 b) { return ApproximatelyEqual(a, b); }
        public static bool operator !=(Vector3 a, Vector3 b) { return NotApproximatelyEqual(a, b); }
    }
}
