namespace ZorvaEngine
{
    // Four floats x, y, z, w, laid out as the engine's own 4-D vector.
    public struct Vector4
    {
        // Vectors whose difference is shorter than this count as equal.
        private const float kEqualSquaredLength = 9.99999944e-11f;

        public float x;
        public float y;
        public float z;
        public float w;

        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public static implicit operator Vector4(Vector3 v)
        {
            return new Vector4(v.x, v.y, v.z, 0.0f);
        }

        // Exact: every component, in order, and only against another Vector4.
        public override bool Equals(object other)
        {
            if (!(other is Vector4))
                return false;
            Vector4 v = (Vector4)other;
            return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z) && w.Equals(v.w);
        }

        public override int GetHashCode()
        {
            return Bits(x) ^ (Bits(y) << 2) ^ (Bits(z) >> 2) ^ (Bits(w) >> 1);
        }

        // Approximate: a NaN difference is neither equal nor unequal.
        public static bool operator ==(Vector4 lhs, Vector4 rhs)
        {
            return SquaredLengthOfDifference(lhs, rhs) < kEqualSquaredLength;
        }

        public static bool operator !=(Vector4 lhs, Vector4 rhs)
        {
            return SquaredLengthOfDifference(lhs, rhs) >= kEqualSquaredLength;
        }

        private static float SquaredLengthOfDifference(Vector4 a, Vector4 b)
        {
            float dx = a.x - b.x;
            float dy = a.y - b.y;
            float dz = a.z - b.z;
            float dw = a.w - b.w;
            return ((dx * dx + dy * dy) + dz * dz) + dw * dw;
        }

        private static int Bits(float value)
        {
            return System.BitConverter.ToInt32(System.BitConverter.GetBytes(value), 0);
        }
    }
}
