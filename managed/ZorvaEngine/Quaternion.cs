namespace ZorvaEngine
{
    // A rotation as four floats x, y, z, w, laid out as the engine's own quaternion.
    public partial struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        // Degrees to radians and back.
        private const float kDegreesToRadians = 0.0174532924f;
        private const float kRadiansToDegrees = 57.2957802f;

        public static Quaternion identity
        {
            get { return new Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
        }

        // The rotation rhs followed by lhs.
        public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
        {
            return Multiply(lhs, rhs);
        }

        public static Quaternion Multiply(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(
                lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
        }

        public static Vector3 RotateVector(Quaternion rotation, Vector3 point)
        {
            float x2 = rotation.x * 2.0f;
            float y2 = rotation.y * 2.0f;
            float z2 = rotation.z * 2.0f;
            float xx = rotation.x * x2;
            float yy = rotation.y * y2;
            float zz = rotation.z * z2;
            float xy = rotation.x * y2;
            float xz = rotation.x * z2;
            float yz = rotation.y * z2;
            float wx = rotation.w * x2;
            float wy = rotation.w * y2;
            float wz = rotation.w * z2;
            return new Vector3(
                (1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
                (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z,
                (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z);
        }

        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            return RotateVector(rotation, point);
        }

        // Euler angles in degrees, applied z first, then x, then y.
        public static Quaternion FromEulerDegrees(float x, float y, float z)
        {
            return Internal_FromEulerRad(Vector3.MultiplyByScalar(new Vector3(x, y, z), kDegreesToRadians));
        }

        public static Quaternion FromEulerDegrees(Vector3 euler)
        {
            return Internal_FromEulerRad(Vector3.MultiplyByScalar(euler, kDegreesToRadians));
        }

        public Vector3 eulerDegrees
        {
            get { return Vector3.MultiplyByScalar(Internal_ToEulerRad(this), kRadiansToDegrees); }
        }

        private static Quaternion Internal_FromEulerRad(Vector3 euler)
        {
            return INTERNAL_CALL_Internal_FromEulerRad(ref euler);
        }

        private static Vector3 Internal_ToEulerRad(Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_ToEulerRad(ref rotation);
        }

        // The angle is in degrees.
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            return INTERNAL_CALL_AngleAxis(angle, ref axis);
        }

        public static Quaternion FromToRotation(Vector3 from, Vector3 to)
        {
            return INTERNAL_CALL_FromToRotation(ref from, ref to);
        }

        public static Quaternion LookRotation(Vector3 forward, Vector3 up)
        {
            return INTERNAL_CALL_LookRotation(ref forward, ref up);
        }

        public static Quaternion LookRotation(Vector3 forward)
        {
            Vector3 up = Vector3.axisY;
            return INTERNAL_CALL_LookRotation(ref forward, ref up);
        }

        public static Quaternion Inverse(Quaternion rotation)
        {
            return INTERNAL_CALL_Inverse(ref rotation);
        }
    }
}
