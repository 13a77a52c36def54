using System;
using System.Runtime.CompilerServices;

namespace ZorvaEngine
{
    // Sixteen floats in column-major order: element (row, column) at
    // row + 4 * column, laid out as the engine's own matrix. Points and
    // directions are column vectors on the right; the translation is column 3.
    // Formulas are evaluated in double from float operands and rounded at
    // every store, return and hand-over.
    public partial struct Matrix4x4
    {
        public float m00;
        public float m10;
        public float m20;
        public float m30;
        public float m01;
        public float m11;
        public float m21;
        public float m31;
        public float m02;
        public float m12;
        public float m22;
        public float m32;
        public float m03;
        public float m13;
        public float m23;
        public float m33;

        // The element at row + 4 * column; the index is tested as unsigned, so
        // a negative one fails too.
        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return m00;
                    case 1: return m10;
                    case 2: return m20;
                    case 3: return m30;
                    case 4: return m01;
                    case 5: return m11;
                    case 6: return m21;
                    case 7: return m31;
                    case 8: return m02;
                    case 9: return m12;
                    case 10: return m22;
                    case 11: return m32;
                    case 12: return m03;
                    case 13: return m13;
                    case 14: return m23;
                    case 15: return m33;
                    default: throw new IndexOutOfRangeException("Invalid matrix index.");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: m00 = value; break;
                    case 1: m10 = value; break;
                    case 2: m20 = value; break;
                    case 3: m30 = value; break;
                    case 4: m01 = value; break;
                    case 5: m11 = value; break;
                    case 6: m21 = value; break;
                    case 7: m31 = value; break;
                    case 8: m02 = value; break;
                    case 9: m12 = value; break;
                    case 10: m22 = value; break;
                    case 11: m32 = value; break;
                    case 12: m03 = value; break;
                    case 13: m13 = value; break;
                    case 14: m23 = value; break;
                    case 15: m33 = value; break;
                    default: throw new IndexOutOfRangeException("Invalid matrix index.");
                }
            }
        }

        // Only the combined index is tested: (4, 0) reads m01, (-1, 1) m30.
        public float this[int row, int column]
        {
            get { return this[row + column * 4]; }
            set { this[row + column * 4] = value; }
        }

        public Vector4 GetColumn(int i)
        {
            return new Vector4(this[0, i], this[1, i], this[2, i], this[3, i]);
        }

        public Vector4 GetRow(int i)
        {
            return new Vector4(this[i, 0], this[i, 1], this[i, 2], this[i, 3]);
        }

        // The index is tested before anything is written, so a failed call
        // leaves the matrix as it was.
        public void SetColumn(int i, Vector4 v)
        {
            if ((uint)i >= 4u)
                throw new IndexOutOfRangeException("Invalid matrix index.");
            this[0, i] = v.x;
            this[1, i] = v.y;
            this[2, i] = v.z;
            this[3, i] = v.w;
        }

        public void SetRow(int i, Vector4 v)
        {
            if ((uint)i >= 4u)
                throw new IndexOutOfRangeException("Invalid matrix index.");
            this[i, 0] = v.x;
            this[i, 1] = v.y;
            this[i, 2] = v.z;
            this[i, 3] = v.w;
        }

        public static Matrix4x4 identity
        {
            get
            {
                Matrix4x4 m = new Matrix4x4();
                m.m00 = 1.0f;
                m.m11 = 1.0f;
                m.m22 = 1.0f;
                m.m33 = 1.0f;
                return m;
            }
        }

        public static Matrix4x4 zero
        {
            get { return new Matrix4x4(); }
        }

        public static Matrix4x4 FromScale(Vector3 s)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = s.x;
            m.m11 = s.y;
            m.m22 = s.z;
            m.m33 = 1.0f;
            return m;
        }

        // Translation * rotation * scale; the rotation is used as given.
        public static Matrix4x4 TRS(Vector3 translation, Quaternion rotation, Vector3 scale)
        {
            return INTERNAL_CALL_TRS(ref translation, ref rotation, ref scale);
        }

        public void AssignTRS(Vector3 translation, Quaternion rotation, Vector3 scale)
        {
            this = TRS(translation, rotation, scale);
        }

        // The zero matrix when m is singular.
        public static Matrix4x4 Inverse(Matrix4x4 m)
        {
            return INTERNAL_CALL_Inverse(ref m);
        }

        public static Matrix4x4 Transpose(Matrix4x4 m)
        {
            return INTERNAL_CALL_Transpose(ref m);
        }

        // false, with the zero matrix in result, when m is singular.
        public static bool Invert(Matrix4x4 m, out Matrix4x4 result)
        {
            return INTERNAL_CALL_Invert(ref m, out result);
        }

        public Matrix4x4 inverse
        {
            get { return Inverse(this); }
        }

        public Matrix4x4 transpose
        {
            get { return Transpose(this); }
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Matrix4x4 Multiply(Matrix4x4 a, Matrix4x4 b)
        {
            return a * b;
        }

        public static Vector4 MultiplyVector4(Matrix4x4 m, Vector4 v)
        {
            return new Vector4(
                (float)((double)m.m00 * (double)v.x + (double)m.m01 * (double)v.y + (double)m.m02 * (double)v.z + (double)m.m03 * (double)v.w),
                (float)((double)m.m10 * (double)v.x + (double)m.m11 * (double)v.y + (double)m.m12 * (double)v.z + (double)m.m13 * (double)v.w),
                (float)((double)m.m20 * (double)v.x + (double)m.m21 * (double)v.y + (double)m.m22 * (double)v.z + (double)m.m23 * (double)v.w),
                (float)((double)m.m30 * (double)v.x + (double)m.m31 * (double)v.y + (double)m.m32 * (double)v.z + (double)m.m33 * (double)v.w));
        }

        // The full transform with division by the resulting w; w = 0 gives
        // infinities or NaNs.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Vector3 MultiplyPoint(Vector3 p)
        {
            float x = (float)((double)m00 * (double)p.x + (double)m01 * (double)p.y + (double)m02 * (double)p.z + (double)m03);
            float y = (float)((double)m10 * (double)p.x + (double)m11 * (double)p.y + (double)m12 * (double)p.z + (double)m13);
            float z = (float)((double)m20 * (double)p.x + (double)m21 * (double)p.y + (double)m22 * (double)p.z + (double)m23);
            float w = (float)((double)m30 * (double)p.x + (double)m31 * (double)p.y + (double)m32 * (double)p.z + (double)m33);
            w = (float)(1.0 / (double)w);
            return new Vector3((float)((double)x * (double)w), (float)((double)y * (double)w), (float)((double)z * (double)w));
        }

        // The upper three rows only.
        public Vector3 MultiplyPointAffine(Vector3 p)
        {
            return new Vector3(
                (float)((double)m00 * (double)p.x + (double)m01 * (double)p.y + (double)m02 * (double)p.z + (double)m03),
                (float)((double)m10 * (double)p.x + (double)m11 * (double)p.y + (double)m12 * (double)p.z + (double)m13),
                (float)((double)m20 * (double)p.x + (double)m21 * (double)p.y + (double)m22 * (double)p.z + (double)m23));
        }

        // The upper-left 3x3 part only.
        public Vector3 MultiplyVector(Vector3 v)
        {
            return new Vector3(
                (float)((double)m00 * (double)v.x + (double)m01 * (double)v.y + (double)m02 * (double)v.z),
                (float)((double)m10 * (double)v.x + (double)m11 * (double)v.y + (double)m12 * (double)v.z),
                (float)((double)m20 * (double)v.x + (double)m21 * (double)v.y + (double)m22 * (double)v.z));
        }

        // Column by column through the Vector4 equality: any NaN makes the
        // matrices unequal under both operators.
        public static bool ApproximatelyEqual(Matrix4x4 a, Matrix4x4 b)
        {
            for (int i = 0; i < 4; i++)
                if (!(a.GetColumn(i) == b.GetColumn(i)))
                    return false;
            return true;
        }

        public static bool NotApproximatelyEqual(Matrix4x4 a, Matrix4x4 b)
        {
            return !ApproximatelyEqual(a, b);
        }

        // Each element is the sum of four products, left to right, rounded once.
        // The formula sits in the operator, which scripts use: each call layer
        // the runtime inlines still copies its 64-byte arguments and result
        // through memcpy, so Multiply forwards here rather than the reverse.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Matrix4x4 operator *(Matrix4x4 a, Matrix4x4 b)
        {
            Matrix4x4 m;
            m.m00 = (float)((double)a.m00 * (double)b.m00 + (double)a.m01 * (double)b.m10 + (double)a.m02 * (double)b.m20 + (double)a.m03 * (double)b.m30);
            m.m10 = (float)((double)a.m10 * (double)b.m00 + (double)a.m11 * (double)b.m10 + (double)a.m12 * (double)b.m20 + (double)a.m13 * (double)b.m30);
            m.m20 = (float)((double)a.m20 * (double)b.m00 + (double)a.m21 * (double)b.m10 + (double)a.m22 * (double)b.m20 + (double)a.m23 * (double)b.m30);
            m.m30 = (float)((double)a.m30 * (double)b.m00 + (double)a.m31 * (double)b.m10 + (double)a.m32 * (double)b.m20 + (double)a.m33 * (double)b.m30);
            m.m01 = (float)((double)a.m00 * (double)b.m01 + (double)a.m01 * (double)b.m11 + (double)a.m02 * (double)b.m21 + (double)a.m03 * (double)b.m31);
            m.m11 = (float)((double)a.m10 * (double)b.m01 + (double)a.m11 * (double)b.m11 + (double)a.m12 * (double)b.m21 + (double)a.m13 * (double)b.m31);
            m.m21 = (float)((double)a.m20 * (double)b.m01 + (double)a.m21 * (double)b.m11 + (double)a.m22 * (double)b.m21 + (double)a.m23 * (double)b.m31);
            m.m31 = (float)((double)a.m30 * (double)b.m01 + (double)a.m31 * (double)b.m11 + (double)a.m32 * (double)b.m21 + (double)a.m33 * (double)b.m31);
            m.m02 = (float)((double)a.m00 * (double)b.m02 + (double)a.m01 * (double)b.m12 + (double)a.m02 * (double)b.m22 + (double)a.m03 * (double)b.m32);
            m.m12 = (float)((double)a.m10 * (double)b.m02 + (double)a.m11 * (double)b.m12 + (double)a.m12 * (double)b.m22 + (double)a.m13 * (double)b.m32);
            m.m22 = (float)((double)a.m20 * (double)b.m02 + (double)a.m21 * (double)b.m12 + (double)a.m22 * (double)b.m22 + (double)a.m23 * (double)b.m32);
            m.m32 = (float)((double)a.m30 * (double)b.m02 + (double)a.m31 * (double)b.m12 + (double)a.m32 * (double)b.m22 + (double)a.m33 * (double)b.m32);
            m.m03 = (float)((double)a.m00 * (double)b.m03 + (double)a.m01 * (double)b.m13 + (double)a.m02 * (double)b.m23 + (double)a.m03 * (double)b.m33);
            m.m13 = (float)((double)a.m10 * (double)b.m03 + (double)a.m11 * (double)b.m13 + (double)a.m12 * (double)b.m23 + (double)a.m13 * (double)b.m33);
            m.m23 = (float)((double)a.m20 * (double)b.m03 + (double)a.m21 * (double)b.m13 + (double)a.m22 * (double)b.m23 + (double)a.m23 * (double)b.m33);
            m.m33 = (float)((double)a.m30 * (double)b.m03 + (double)a.m31 * (double)b.m13 + (double)a.m32 * (double)b.m23 + (double)a.m33 * (double)b.m33);
            return m;
        }

        public static Vector4 operator *(Matrix4x4 m, Vector4 v) { return MultiplyVector4(m, v); }
        public static bool operator ==(Matrix4x4 a, Matrix4x4 b) { return ApproximatelyEqual(a, b); }
        public static bool operator !=(Matrix4x4 a, Matrix4x4 b) { return NotApproximatelyEqual(a, b); }

        public override int GetHashCode()
        {
            return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
                   (GetColumn(3).GetHashCode() >> 1);
        }

        // Exact, column by column, and only against a Matrix4x4.
        public override bool Equals(object other)
        {
            if (!(other is Matrix4x4))
                return false;
            Matrix4x4 m = (Matrix4x4)other;
            for (int i = 0; i < 4; i++)
                if (!GetColumn(i).Equals(m.GetColumn(i)))
                    return false;
            return true;
        }

        // Row by row.
        public override string ToString()
        {
            return String.Format("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n" +
                                 "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                                 m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
        }

        public string ToString(string format)
        {
            return String.Format("{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n",
                                 m00.ToString(format), m01.ToString(format), m02.ToString(format), m03.ToString(format),
                                 m10.ToString(format), m11.ToString(format), m12.ToString(format), m13.ToString(format),
                                 m20.ToString(format), m21.ToString(format), m22.ToString(format), m23.ToString(format),
                                 m30.ToString(format), m31.ToString(format), m32.ToString(format), m33.ToString(format));
        }
    }
}
