using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // A rotation as four floats x, y, z, w, laid out as the engine's own
    // quaternion. Nothing here normalises; the engine's calls that do say so.
    // Formulas are evaluated in double from float operands and rounded at
    // every store, return and hand-over.
    public partial struct Quaternion
    {
        // Degrees to radians and back.
        private const float kDegreesToRadians = 0.0174532924f;
        private const float kRadiansToDegrees = 57.2957802f;
        // Rotations whose dot product exceeds this count as equal.
        private const float kEqualDot = 0.999999f;

        public float x;
        public float y;
        public float z;
        public float w;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public float this[int index]
        {
            get
            {
                if ((uint)index >= 4u)
                    throw new IndexOutOfRangeException("Invalid Quaternion index.");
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
                    throw new IndexOutOfRangeException("Invalid Quaternion index.");
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    default: w = value; break;
                }
            }
        }

        public static Quaternion identity
        {
            get { return new Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
        }

        public static float DotProduct(Quaternion a, Quaternion b)
        {
            return (float)((((double)a.x * (double)b.x + (double)a.y * (double)b.y) + (double)a.z * (double)b.z) +
                           (double)a.w * (double)b.w);
        }

        // 0 for q and -q alike.
        public static float AngleDegrees(Quaternion a, Quaternion b)
        {
            float cosine = Mathf.Min(Mathf.Abs(DotProduct(a, b)), 1.0f);
            return (float)(((double)Mathf.Acos(cosine) * 2.0) * (double)kRadiansToDegrees);
        }

        // The rotation rhs followed by lhs.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Quaternion Multiply(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(
                (float)((((double)lhs.w * (double)rhs.x + (double)lhs.x * (double)rhs.w) + (double)lhs.y * (double)rhs.z) -
                        (double)lhs.z * (double)rhs.y),
                (float)((((double)lhs.w * (double)rhs.y + (double)lhs.y * (double)rhs.w) + (double)lhs.z * (double)rhs.x) -
                        (double)lhs.x * (double)rhs.z),
                (float)((((double)lhs.w * (double)rhs.z + (double)lhs.z * (double)rhs.w) + (double)lhs.x * (double)rhs.y) -
                        (double)lhs.y * (double)rhs.x),
                (float)((((double)lhs.w * (double)rhs.w - (double)lhs.x * (double)rhs.x) - (double)lhs.y * (double)rhs.y) -
                        (double)lhs.z * (double)rhs.z));
        }

        // Twelve float intermediates, then one formula per component; a
        // quaternion that is not unit length also scales the vector.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Vector3 RotateVector(Quaternion rotation, Vector3 point)
        {
            float x2 = (float)((double)rotation.x * 2.0);
            float y2 = (float)((double)rotation.y * 2.0);
            float z2 = (float)((double)rotation.z * 2.0);
            float xx = (float)((double)rotation.x * (double)x2);
            float yy = (float)((double)rotation.y * (double)y2);
            float zz = (float)((double)rotation.z * (double)z2);
            float xy = (float)((double)rotation.x * (double)y2);
            float xz = (float)((double)rotation.x * (double)z2);
            float yz = (float)((double)rotation.y * (double)z2);
            float wx = (float)((double)rotation.w * (double)x2);
            float wy = (float)((double)rotation.w * (double)y2);
            float wz = (float)((double)rotation.w * (double)z2);
            return new Vector3(
                (float)(((1.0 - ((double)yy + (double)zz)) * (double)point.x + ((double)xy - (double)wz) * (double)point.y) +
                        ((double)xz + (double)wy) * (double)point.z),
                (float)((((double)xy + (double)wz) * (double)point.x + (1.0 - ((double)xx + (double)zz)) * (double)point.y) +
                        ((double)yz - (double)wx) * (double)point.z),
                (float)((((double)xz - (double)wy) * (double)point.x + ((double)yz + (double)wx) * (double)point.y) +
                        (1.0 - ((double)xx + (double)yy)) * (double)point.z));
        }

        // On the dot product, so q and -q are unequal and so is a short
        // quaternion with itself; both false for NaN.
        public static bool ApproximatelyEqual(Quaternion a, Quaternion b)
        {
            return DotProduct(a, b) > kEqualDot;
        }

        public static bool NotApproximatelyEqual(Quaternion a, Quaternion b)
        {
            return DotProduct(a, b) <= kEqualDot;
        }

        public static Quaternion operator *(Quaternion lhs, Quaternion rhs) { return Multiply(lhs, rhs); }
        public static Vector3 operator *(Quaternion rotation, Vector3 point) { return RotateVector(rotation, point); }
        public static bool operator ==(Quaternion a, Quaternion b) { return ApproximatelyEqual(a, b); }
        public static bool operator !=(Quaternion a, Quaternion b) { return NotApproximatelyEqual(a, b); }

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

        // Exact: component by component, NaN equal to NaN, and only against a Quaternion.
        public override bool Equals(object other)
        {
            if (!(other is Quaternion))
                return false;
            Quaternion q = (Quaternion)other;
            return x.Equals(q.x) && y.Equals(q.y) && z.Equals(q.z) && w.Equals(q.w);
        }

        // Euler angles in degrees, applied z first, then x, then y.
        public static Quaternion FromEulerDegrees(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z) * kDegreesToRadians);
        }

        public static Quaternion FromEulerDegrees(Vector3 euler)
        {
            return Internal_FromEulerRad(euler * kDegreesToRadians);
        }

        // Each angle between about -0.0057 and 360 degrees.
        public Vector3 eulerDegrees
        {
            get { return Internal_ToEulerRad(this) * kRadiansToDegrees; }
            set { this = Internal_FromEulerRad(value * kDegreesToRadians); }
        }

        // The angle in degrees; the engine converts it.
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            return INTERNAL_CALL_AngleAxis(angle, ref axis);
        }

        // The angle in degrees; 0 about the x axis for no turn.
        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
            angle = (float)((double)angle * (double)kRadiansToDegrees);
        }

        public static Quaternion FromToRotation(Vector3 from, Vector3 to)
        {
            return INTERNAL_CALL_FromToRotation(ref from, ref to);
        }

        public void SetFromToRotation(Vector3 from, Vector3 to)
        {
            this = FromToRotation(from, to);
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

        public void SetLookRotation(Vector3 view, Vector3 up)
        {
            this = LookRotation(view, up);
        }

        public void SetLookRotation(Vector3 view)
        {
            SetLookRotation(view, Vector3.axisY);
        }

        // t is clamped by the engine.
        public static Quaternion Slerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_Slerp(ref from, ref to, t);
        }

        public static Quaternion Lerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_Lerp(ref from, ref to, t);
        }

        public static Quaternion UnclampedSlerp(Quaternion from, Quaternion to, float t)
        {
            return INTERNAL_CALL_UnclampedSlerp(ref from, ref to, t);
        }

        // A step at least the angle between them ends at the target; a negative one turns away.
        public static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
        {
            float t = Mathf.Min(1.0f, (float)((double)maxDegreesDelta / (double)AngleDegrees(from, to)));
            return UnclampedSlerp(from, to, t);
        }

        // The conjugate, not divided by the squared length.
        public static Quaternion Inverse(Quaternion rotation)
        {
            return INTERNAL_CALL_Inverse(ref rotation);
        }

        // Radian forms: no conversion anywhere.
        public static Quaternion FromEulerRadians(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z));
        }

        public static Quaternion FromEulerRadiansAlias(float x, float y, float z)
        {
            return Internal_FromEulerRad(new Vector3(x, y, z));
        }

        public static Quaternion FromEulerRadians(Vector3 euler)
        {
            return Internal_FromEulerRad(euler);
        }

        public static Quaternion FromEulerRadiansAlias(Vector3 euler)
        {
            return Internal_FromEulerRad(euler);
        }

        public void SetFromEulerRadians(float x, float y, float z)
        {
            this = Internal_FromEulerRad(new Vector3(x, y, z));
        }

        public void SetFromEulerRadiansAlias(float x, float y, float z)
        {
            this = Internal_FromEulerRad(new Vector3(x, y, z));
        }

        public void SetFromEulerRadians(Vector3 euler)
        {
            this = Internal_FromEulerRad(euler);
        }

        public void SetFromEulerRadiansAlias(Vector3 euler)
        {
            this = Internal_FromEulerRad(euler);
        }

        public Vector3 ToEulerRadians()
        {
            return Internal_ToEulerRad(this);
        }

        public Vector3 ToEulerRadiansAlias()
        {
            return Internal_ToEulerRad(this);
        }

        public static Vector3 ToEulerRadians(Quaternion rotation)
        {
            return Internal_ToEulerRad(rotation);
        }

        public static Quaternion AxisAngle(Vector3 axis, float angle)
        {
            return INTERNAL_CALL_AxisAngle(ref axis, angle);
        }

        public void SetAxisAngle(Vector3 axis, float angle)
        {
            this = AxisAngle(axis, angle);
        }

        public void ToAxisAngleRadians(out Vector3 axis, out float angle)
        {
            Internal_ToAxisAngleRad(this, out axis, out angle);
        }

        private static Quaternion Internal_FromEulerRad(Vector3 euler)
        {
            return INTERNAL_CALL_Internal_FromEulerRad(ref euler);
        }

        private static Vector3 Internal_ToEulerRad(Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_ToEulerRad(ref rotation);
        }

        private static void Internal_ToAxisAngleRad(Quaternion q, out Vector3 axis, out float angle)
        {
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref q, out axis, out angle);
        }
    }
}
