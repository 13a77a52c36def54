using System;

namespace ZorvaEngine
{
    // Three floats, laid out as the engine's own 3-D vector.
    public struct Vector3
    {
        // Vectors this short have no direction worth keeping.
        private const float kNormalizeEpsilon = 1e-5f;

        public float x;
        public float y;
        public float z;

        public Vector3(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public static Vector3 axisX
        {
            get { return new Vector3(1.0f, 0.0f, 0.0f); }
        }

        public static Vector3 axisY
        {
            get { return new Vector3(0.0f, 1.0f, 0.0f); }
        }

        public static Vector3 axisZ
        {
            get { return new Vector3(0.0f, 0.0f, 1.0f); }
        }

        public static Vector3 Add(Vector3 a, Vector3 b)
        {
            return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
        }

        public static Vector3 Subtract(Vector3 a, Vector3 b)
        {
            return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
        }

        public static Vector3 operator +(Vector3 a, Vector3 b)
        {
            return Add(a, b);
        }

        public static Vector3 operator -(Vector3 a, Vector3 b)
        {
            return Subtract(a, b);
        }

        public static Vector3 MultiplyByScalar(Vector3 v, float d)
        {
            return new Vector3(v.x * d, v.y * d, v.z * d);
        }

        public static Vector3 operator *(Vector3 v, float d)
        {
            return MultiplyByScalar(v, d);
        }

        public Vector3 normalized
        {
            get
            {
                float length = (float)Math.Sqrt(x * x + y * y + z * z);
                if (length > kNormalizeEpsilon)
                    return new Vector3(x / length, y / length, z / length);
                return new Vector3(0.0f, 0.0f, 0.0f);
            }
        }
    }
}
