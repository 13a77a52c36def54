using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // Two floats, laid out as the engine's own 2-D vector. Evaluated as
    // Vector3 is: in double from float operands, rounded at every store,
    // return or hand-over.
    public struct Vector2
    {
        private const float kNormalizeEpsilon = 1e-5f;
        private const float kEqualSquaredLength = 9.99999944e-11f;
        private const float kRadiansToDegrees = 57.2957802f;

        public float x;
        public float y;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public float this[int index]
        {
            get
            {
                if ((uint)index >= 2u)
                    throw new IndexOutOfRangeException("Invalid Vector2 index: only 0 (x) and 1 (y) exist.");
                return index == 0 ? x : y;
            }
            set
            {
                if ((uint)index >= 2u)
                    throw new IndexOutOfRangeException("Invalid Vector2 index: only 0 (x) and 1 (y) exist.");
                if (index == 0)
                    x = value;
                else
                    y = value;
            }
        }

        public static Vector2 zero { get { return new Vector2(0.0f, 0.0f); } }
        public static Vector2 one { get { return new Vector2(1.0f, 1.0f); } }
        public static Vector2 axisY { get { return new Vector2(0.0f, 1.0f); } }
        public static Vector2 axisX { get { return new Vector2(1.0f, 0.0f); } }

        public float length
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return Mathf.Sqrt(SquaredLength(this)); }
        }

        public float squaredLength
        {
            get { return SquaredLength(this); }
        }

        public float SquaredLength()
        {
            return SquaredLength(this);
        }

        public Vector2 normalized
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return Normalize(this); }
        }

        public void NormalizeInPlace()
        {
            this = Normalize(this);
        }

        public void ScaleBy(Vector2 scale)
        {
            x = (float)((double)x * (double)scale.x);
            y = (float)((double)y * (double)scale.y);
        }

        public override string ToString()
        {
            return String.Format("[{0:F1}; {1:F1}]", x, y);
        }

        public string ToString(string format)
        {
            return String.Format("[{0}; {1}]", x.ToString(format), y.ToString(format));
        }

        public override int GetHashCode()
        {
            return BitConverter.SingleToInt32Bits(x) ^ (BitConverter.SingleToInt32Bits(y) << 2);
        }

        // Exact, and only against a Vector2: never equal to a Vector3.
        public override bool Equals(object other)
        {
            if (!(other is Vector2))
                return false;
            Vector2 v = (Vector2)other;
            return x.Equals(v.x) && y.Equals(v.y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static Vector2 Normalize(Vector2 v)
        {
            float len = v.length;
            if (len > kNormalizeEpsilon)
                return float.IsPositiveInfinity(len) ? NormalizeLong(v) : v / len;
            return zero;
        }

        // As Vector3's: an overflowing float length is measured in double.
        private static Vector2 NormalizeLong(Vector2 v)
        {
            double len = Math.Sqrt((double)v.x * (double)v.x + (double)v.y * (double)v.y);
            if (double.IsInfinity(len))
                return v / float.PositiveInfinity;
            return new Vector2((float)((double)v.x / len), (float)((double)v.y / len));
        }

        public static Vector2 Lerp(Vector2 a, Vector2 b, float t)
        {
            double s = (double)Mathf.Clamp01(t);
            return new Vector2((float)((double)a.x + ((double)b.x - (double)a.x) * s),
                               (float)((double)a.y + ((double)b.y - (double)a.y) * s));
        }

        public static Vector2 StepTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
        {
            Vector2 diff = target - current;
            float dist = diff.length;
            if (maxDistanceDelta >= dist || dist == 0.0f)
                return target;
            return current + (diff / dist) * maxDistanceDelta;
        }

        public static Vector2 ScaleComponents(Vector2 a, Vector2 b)
        {
            return new Vector2((float)((double)a.x * (double)b.x), (float)((double)a.y * (double)b.y));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float DotProduct(Vector2 a, Vector2 b)
        {
            return (float)((double)a.x * (double)b.x + (double)a.y * (double)b.y);
        }

        public static float AngleDegrees(Vector2 from, Vector2 to)
        {
            float cosine = Mathf.Clamp(DotProduct(from.normalized, to.normalized), -1.0f, 1.0f);
            return (float)((double)Mathf.Acos(cosine) * (double)kRadiansToDegrees);
        }

        public static float Distance(Vector2 a, Vector2 b)
        {
            return (a - b).length;
        }

        public static Vector2 ClampLength(Vector2 v, float maxLength)
        {
            if ((double)SquaredLength(v) > (double)maxLength * (double)maxLength)
                return v.normalized * maxLength;
            return v;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float SquaredLength(Vector2 v)
        {
            return (float)((double)v.x * (double)v.x + (double)v.y * (double)v.y);
        }

        public static Vector2 Min(Vector2 a, Vector2 b)
        {
            return new Vector2(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y));
        }

        public static Vector2 Max(Vector2 a, Vector2 b)
        {
            return new Vector2(Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 Add(Vector2 a, Vector2 b)
        {
            return new Vector2((float)((double)a.x + (double)b.x), (float)((double)a.y + (double)b.y));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 Subtract(Vector2 a, Vector2 b)
        {
            return new Vector2((float)((double)a.x - (double)b.x), (float)((double)a.y - (double)b.y));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 Negate(Vector2 a)
        {
            return new Vector2(-a.x, -a.y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 MultiplyByScalar(Vector2 v, float d)
        {
            return new Vector2((float)((double)v.x * (double)d), (float)((double)v.y * (double)d));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 MultiplyByScalar(float d, Vector2 v)
        {
            return new Vector2((float)((double)v.x * (double)d), (float)((double)v.y * (double)d));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 DivideByScalar(Vector2 v, float d)
        {
            return new Vector2((float)((double)v.x / (double)d), (float)((double)v.y / (double)d));
        }

        public static bool ApproximatelyEqual(Vector2 a, Vector2 b)
        {
            return SquaredLength(a - b) < kEqualSquaredLength;
        }

        public static bool NotApproximatelyEqual(Vector2 a, Vector2 b)
        {
            return SquaredLength(a - b) >= kEqualSquaredLength;
        }

        public static Vector2 FromVector3(Vector3 v)
        {
            return new Vector2(v.x, v.y);
        }

        public static Vector3 ToVector3(Vector2 v)
        {
            return new Vector3(v.x, v.y, 0.0f);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator +(Vector2 a, Vector2 b) { return Add(a, b); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator -(Vector2 a, Vector2 b) { return Subtract(a, b); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator -(Vector2 a) { return Negate(a); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator *(Vector2 v, float d) { return MultiplyByScalar(v, d); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator *(float d, Vector2 v) { return MultiplyByScalar(d, v); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector2 operator /(Vector2 v, float d) { return DivideByScalar(v, d); }
        public static bool operator ==(Vector2 a, Vector2 b) { return ApproximatelyEqual(a, b); }
        public static bool operator !=(Vector2 a, Vector2 b) { return NotApproximatelyEqual(a, b); }
        public static implicit operator Vector2(Vector3 v) { return FromVector3(v); }
        public static implicit operator Vector3(Vector2 v) { return ToVector3(v); }
    }
}
