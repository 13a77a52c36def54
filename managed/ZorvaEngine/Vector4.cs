using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // Four floats x, y, z, w, laid out as the engine's own 4-D vector.
    // Formulas are evaluated in double from float operands and rounded at
    // every store, return and hand-over.
    public struct Vector4
    {
        private const float kNormalizeEpsilon = 1e-5f;
        // Vectors whose difference is shorter than this count as equal.
        private const float kEqualSquaredLength = 9.99999944e-11f;

        public float x;
        public float y;
        public float z;
        public float w;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public Vector4(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = 0.0f;
        }

        public Vector4(float x, float y)
        {
            this.x = x;
            this.y = y;
            this.z = 0.0f;
            this.w = 0.0f;
        }

        public float this[int index]
        {
            get
            {
                if ((uint)index >= 4u)
                    throw new IndexOutOfRangeException("Invalid Vector4 index.");
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    default: return w;
                }
            }
            set
            {
                if ((uint)index >= 4u)
                    throw new IndexOutOfRangeException("Invalid Vector4 index.");
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    default: w = value; break;
                }
            }
        }

        public static Vector4 zero { get { return new Vector4(0.0f, 0.0f, 0.0f, 0.0f); } }
        public static Vector4 one { get { return new Vector4(1.0f, 1.0f, 1.0f, 1.0f); } }

        public float length
        {
            get { return Mathf.Sqrt(DotProduct(this, this)); }
        }

        public float SquaredLength()
        {
            return DotProduct(this, this);
        }

        public float squaredLength
        {
            get { return DotProduct(this, this); }
        }

        public Vector4 normalized
        {
            get { return Normalize(this); }
        }

        public void NormalizeInPlace()
        {
            this = Normalize(this);
        }

        public void ScaleBy(Vector4 scale)
        {
            x = (float)((double)x * (double)scale.x);
            y = (float)((double)y * (double)scale.y);
            z = (float)((double)z * (double)scale.z);
            w = (float)((double)w * (double)scale.w);
        }

        public override string ToString()
        {
            return String.Format("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
        }

        public string ToString(string format)
        {
            return String.Format("({0}, {1}, {2}, {3})", x.ToString(format), y.ToString(format), z.ToString(format),
                                 w.ToString(format));
        }

        public override int GetHashCode()
        {
            return BitConverter.SingleToInt32Bits(x) ^ (BitConverter.SingleToInt32Bits(y) << 2) ^
                   (BitConverter.SingleToInt32Bits(z) >> 2) ^ (BitConverter.SingleToInt32Bits(w) >> 1);
        }

        // Exact: every component, in order, NaN equal to NaN, and only against a Vector4.
        public override bool Equals(object other)
        {
            if (!(other is Vector4))
                return false;
            Vector4 v = (Vector4)other;
            return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z) && w.Equals(v.w);
        }

        public static Vector4 Lerp(Vector4 a, Vector4 b, float t)
        {
            double s = (double)Mathf.Clamp01(t);
            return new Vector4((float)((double)a.x + ((double)b.x - (double)a.x) * s),
                               (float)((double)a.y + ((double)b.y - (double)a.y) * s),
                               (float)((double)a.z + ((double)b.z - (double)a.z) * s),
                               (float)((double)a.w + ((double)b.w - (double)a.w) * s));
        }

        public static Vector4 StepTowards(Vector4 current, Vector4 target, float maxDistanceDelta)
        {
            Vector4 diff = target - current;
            float dist = Length(diff);
            if (maxDistanceDelta >= dist || dist == 0.0f)
                return target;
            return current + (diff / dist) * maxDistanceDelta;
        }

        public static Vector4 ScaleComponents(Vector4 a, Vector4 b)
        {
            return new Vector4((float)((double)a.x * (double)b.x), (float)((double)a.y * (double)b.y),
                               (float)((double)a.z * (double)b.z), (float)((double)a.w * (double)b.w));
        }

        public static Vector4 Normalize(Vector4 v)
        {
            float len = Length(v);
            if (len > kNormalizeEpsilon)
                return float.IsPositiveInfinity(len) ? NormalizeLong(v) : v / len;
            return zero;
        }

        // As Vector3's: an overflowing float length is measured in double.
        private static Vector4 NormalizeLong(Vector4 v)
        {
            double len = Math.Sqrt((((double)v.x * (double)v.x + (double)v.y * (double)v.y) + (double)v.z * (double)v.z) +
                                   (double)v.w * (double)v.w);
            if (double.IsInfinity(len))
                return v / float.PositiveInfinity;
            return new Vector4((float)((double)v.x / len), (float)((double)v.y / len), (float)((double)v.z / len),
                               (float)((double)v.w / len));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float DotProduct(Vector4 a, Vector4 b)
        {
            return (float)((((double)a.x * (double)b.x + (double)a.y * (double)b.y) + (double)a.z * (double)b.z) +
                           (double)a.w * (double)b.w);
        }

        // No guard: onto the zero vector every component is NaN.
        public static Vector4 Project(Vector4 a, Vector4 b)
        {
            return (b * DotProduct(a, b)) / DotProduct(b, b);
        }

        public static float Distance(Vector4 a, Vector4 b)
        {
            return Length(a - b);
        }

        public static float Length(Vector4 v)
        {
            return Mathf.Sqrt(DotProduct(v, v));
        }

        public static float SquaredLength(Vector4 v)
        {
            return DotProduct(v, v);
        }

        public static Vector4 Min(Vector4 a, Vector4 b)
        {
            return new Vector4(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), Mathf.Min(a.z, b.z), Mathf.Min(a.w, b.w));
        }

        public static Vector4 Max(Vector4 a, Vector4 b)
        {
            return new Vector4(Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y), Mathf.Max(a.z, b.z), Mathf.Max(a.w, b.w));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 Add(Vector4 a, Vector4 b)
        {
            return new Vector4((float)((double)a.x + (double)b.x), (float)((double)a.y + (double)b.y),
                               (float)((double)a.z + (double)b.z), (float)((double)a.w + (double)b.w));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 Subtract(Vector4 a, Vector4 b)
        {
            return new Vector4((float)((double)a.x - (double)b.x), (float)((double)a.y - (double)b.y),
                               (float)((double)a.z - (double)b.z), (float)((double)a.w - (double)b.w));
        }

        // Signs flip, so 0 becomes -0.
        public static Vector4 Negate(Vector4 a)
        {
            return new Vector4(-a.x, -a.y, -a.z, -a.w);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 MultiplyByScalar(Vector4 v, float d)
        {
            return new Vector4((float)((double)v.x * (double)d), (float)((double)v.y * (double)d),
                               (float)((double)v.z * (double)d), (float)((double)v.w * (double)d));
        }

        public static Vector4 MultiplyByScalar(float d, Vector4 v)
        {
            return MultiplyByScalar(v, d);
        }

        // No guard against d = 0.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector4 DivideByScalar(Vector4 v, float d)
        {
            return new Vector4((float)((double)v.x / (double)d), (float)((double)v.y / (double)d),
                               (float)((double)v.z / (double)d), (float)((double)v.w / (double)d));
        }

        // Both false when the squared length of the difference is NaN.
        public static bool ApproximatelyEqual(Vector4 a, Vector4 b)
        {
            return SquaredLength(a - b) < kEqualSquaredLength;
        }

        public static bool NotApproximatelyEqual(Vector4 a, Vector4 b)
        {
            return SquaredLength(a - b) >= kEqualSquaredLength;
        }

        public static Vector4 FromVector3(Vector3 v) { return new Vector4(v.x, v.y, v.z, 0.0f); }
        public static Vector3 ToVector3(Vector4 v) { return new Vector3(v.x, v.y, v.z); }
        public static Vector4 FromVector2(Vector2 v) { return new Vector4(v.x, v.y, 0.0f, 0.0f); }
        public static Vector2 ToVector2(Vector4 v) { return new Vector2(v.x, v.y); }

        public static Vector4 operator +(Vector4 a, Vector4 b) { return Add(a, b); }
        public static Vector4 operator -(Vector4 a, Vector4 b) { return Subtract(a, b); }
        public static Vector4 operator -(Vector4 a) { return Negate(a); }
        public static Vector4 operator *(Vector4 v, float d) { return MultiplyByScalar(v, d); }
        public static Vector4 operator *(float d, Vector4 v) { return MultiplyByScalar(d, v); }
        public static Vector4 operator /(Vector4 v, float d) { return DivideByScalar(v, d); }
        public static bool operator ==(Vector4 a, Vector4 b) { return ApproximatelyEqual(a, b); }
        public static bool operator !=(Vector4 a, Vector4 b) { return NotApproximatelyEqual(a, b); }
        public static implicit operator Vector4(Vector3 v) { return FromVector3(v); }
        public static implicit operator Vector3(Vector4 v) { return ToVector3(v); }
        public static implicit operator Vector4(Vector2 v) { return FromVector2(v); }
        public static implicit operator Vector2(Vector4 v) { return ToVector2(v); }
    }
}
