using System;
using System.Collections.Generic;
using ZorvaEngine;

// Quaternions and matrices on arguments the native test gives, the results
// handed back in a fixed order.
public static class RotationProbe
{
    static Quaternion Q(double[] a, int i)
    {
        return new Quaternion((float)a[i], (float)a[i + 1], (float)a[i + 2], (float)a[i + 3]);
    }

    static Vector3 V3(double[] a, int i)
    {
        return new Vector3((float)a[i], (float)a[i + 1], (float)a[i + 2]);
    }

    static Matrix4x4 M(double[] a, int i)
    {
        Matrix4x4 m = new Matrix4x4();
        for (int k = 0; k < 16; k++)
            m[k] = (float)a[i + k];
        return m;
    }

    static void Put(List<double> o, Quaternion q)
    {
        o.Add(q.x);
        o.Add(q.y);
        o.Add(q.z);
        o.Add(q.w);
    }

    static void Put(List<double> o, Vector3 v)
    {
        o.Add(v.x);
        o.Add(v.y);
        o.Add(v.z);
    }

    static void Put(List<double> o, Vector4 v)
    {
        o.Add(v.x);
        o.Add(v.y);
        o.Add(v.z);
        o.Add(v.w);
    }

    static void Put(List<double> o, Matrix4x4 m)
    {
        for (int k = 0; k < 16; k++)
            o.Add(m[k]);
    }

    static double B(bool value)
    {
        return value ? 1.0 : 0.0;
    }

    // Per (x, y, z) in degrees: both degree constructions, the degrees and
    // radians back, and the radian construction of the radians back.
    public static double[] Euler(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 2 < a.Length; i += 3)
        {
            Quaternion q = Quaternion.FromEulerDegrees((float)a[i], (float)a[i + 1], (float)a[i + 2]);
            Put(o, q);
            Put(o, Quaternion.FromEulerDegrees(V3(a, i)));
            Put(o, q.eulerDegrees);
            Vector3 radians = q.ToEulerRadians();
            Put(o, radians);
            Put(o, Quaternion.FromEulerRadians(radians));
            Quaternion set = Quaternion.identity;
            set.eulerDegrees = V3(a, i);
            Put(o, set);
        }
        return o.ToArray();
    }

    // Per (lhs, rhs, point): the product, the rotated point, the dot product,
    // the angles, both equalities, Equals and the hash.
    public static double[] Products(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 10 < a.Length; i += 11)
        {
            Quaternion l = Q(a, i), r = Q(a, i + 4);
            Vector3 p = V3(a, i + 8);
            Put(o, l * r);
            Put(o, l * p);
            o.Add(Quaternion.DotProduct(l, r));
            o.Add(Quaternion.AngleDegrees(l, r));
            o.Add(Quaternion.AngleDegrees(l, new Quaternion(-l.x, -l.y, -l.z, -l.w)));
            o.Add(B(l == r));
            o.Add(B(l != r));
            o.Add(B(l.Equals(r)));
            o.Add(l.GetHashCode());
        }
        return o.ToArray();
    }

    // Per (from, to, t, maxDegreesDelta).
    public static double[] Interpolations(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 9 < a.Length; i += 10)
        {
            Quaternion from = Q(a, i), to = Q(a, i + 4);
            float t = (float)a[i + 8];
            Put(o, Quaternion.Slerp(from, to, t));
            Put(o, Quaternion.Lerp(from, to, t));
            Put(o, Quaternion.UnclampedSlerp(from, to, t));
            Put(o, Quaternion.RotateTowards(from, to, (float)a[i + 9]));
        }
        return o.ToArray();
    }

    // Per (axis, angle): the constructions from an axis and from directions.
    public static double[] Axes(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 3 < a.Length; i += 4)
        {
            Vector3 axis = V3(a, i);
            float angle = (float)a[i + 3];
            Quaternion degrees = Quaternion.AngleAxis(angle, axis);
            Put(o, degrees);
            Put(o, Quaternion.AxisAngle(axis, angle));
            float back;
            Vector3 backAxis;
            degrees.ToAngleAxis(out back, out backAxis);
            o.Add(back);
            Put(o, backAxis);
            degrees.ToAxisAngleRadians(out backAxis, out back);
            Put(o, backAxis);
            o.Add(back);
            Put(o, Quaternion.Inverse(degrees));
            Put(o, Quaternion.FromToRotation(axis, new Vector3(1.0f, 2.0f, 3.0f)));
            Put(o, Quaternion.LookRotation(axis));
            Put(o, Quaternion.LookRotation(axis, new Vector3(0.0f, 0.0f, 1.0f)));
        }
        return o.ToArray();
    }

    // The setters on a variable, the indexer and the named rotation.
    public static double[] QuaternionMembers(double[] unused)
    {
        List<double> o = new List<double>();
        Quaternion q = Quaternion.identity;
        Put(o, q);
        q.SetFromToRotation(new Vector3(1.0f, 0.0f, 0.0f), new Vector3(0.0f, 1.0f, 0.0f));
        Put(o, q);
        q.SetLookRotation(new Vector3(1.0f, 0.0f, 0.0f));
        Put(o, q);
        q.SetLookRotation(new Vector3(1.0f, 0.0f, 0.0f), new Vector3(0.0f, 0.0f, 1.0f));
        Put(o, q);
        q.SetAxisAngle(new Vector3(0.0f, 0.0f, 1.0f), 1.0f);
        Put(o, q);
        q.SetFromEulerRadians(0.1f, 0.2f, 0.3f);
        Put(o, q);
        q.SetFromEulerRadiansAlias(new Vector3(0.1f, 0.2f, 0.3f));
        Put(o, q);
        Put(o, Quaternion.FromEulerRadiansAlias(0.1f, 0.2f, 0.3f));
        Put(o, q.ToEulerRadiansAlias());
        Put(o, Quaternion.ToEulerRadians(q));
        q[0] = 5.0f;
        q[3] = 6.0f;
        Put(o, q);
        foreach (int index in new int[] { -1, 4 })
        {
            try
            {
                o.Add(q[index]);
            }
            catch (IndexOutOfRangeException e)
            {
                Trace.Add("Quaternion[" + index + "]: " + e.Message);
            }
            try
            {
                q[index] = 1.0f;
            }
            catch (IndexOutOfRangeException)
            {
                Trace.Add("not written: " + q.Equals(new Quaternion(5.0f, q.y, q.z, 6.0f)));
            }
        }
        return o.ToArray();
    }

    // Per (a, b, point, v): products, transforms, equalities, hash, inverse,
    // transpose, the identity test and Invert.
    public static double[] MatrixOps(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 38 < a.Length; i += 39)
        {
            Matrix4x4 m = M(a, i), n = M(a, i + 16);
            Vector3 p = V3(a, i + 32);
            Vector4 v = new Vector4((float)a[i + 35], (float)a[i + 36], (float)a[i + 37], (float)a[i + 38]);
            Put(o, m * n);
            Put(o, m.MultiplyPoint(p));
            Put(o, m.MultiplyPointAffine(p));
            Put(o, m.MultiplyVector(p));
            Put(o, m * v);
            o.Add(B(m == n));
            o.Add(B(m != n));
            o.Add(B(m.Equals(n)));
            o.Add(m.GetHashCode());
            Put(o, m.inverse);
            Put(o, m.transpose);
            o.Add(B(m.isIdentity));
            Matrix4x4 inverse;
            o.Add(B(Matrix4x4.Invert(m, out inverse)));
            Put(o, inverse);
        }
        return o.ToArray();
    }

    // Per (translation, rotation, scale).
    public static double[] TRS(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 9 < a.Length; i += 10)
        {
            Matrix4x4 m = Matrix4x4.TRS(V3(a, i), Q(a, i + 3), V3(a, i + 7));
            Put(o, m);
            Matrix4x4 assigned = Matrix4x4.identity;
            assigned.AssignTRS(V3(a, i), Q(a, i + 3), V3(a, i + 7));
            o.Add(B(assigned.Equals(m)));
        }
        return o.ToArray();
    }

    // (left, right, bottom, top, near, far, fov, aspect, near, far).
    public static double[] Projections(double[] a)
    {
        List<double> o = new List<double>();
        Put(o, Matrix4x4.Ortho((float)a[0], (float)a[1], (float)a[2], (float)a[3], (float)a[4], (float)a[5]));
        Put(o, Matrix4x4.Perspective((float)a[6], (float)a[7], (float)a[8], (float)a[9]));
        return o.ToArray();
    }

    // Element access by one and two indices, rows and columns, the named
    // matrices, and the failures of the index tests.
    public static double[] MatrixAccess(double[] unused)
    {
        List<double> o = new List<double>();
        Matrix4x4 m = new Matrix4x4();
        for (int k = 0; k < 16; k++)
            m[k] = k;
        o.Add(m[1, 2]);
        o.Add(m[4, 0]);
        o.Add(m[-1, 1]);
        Put(o, m.GetColumn(2));
        Put(o, m.GetRow(1));
        m.SetColumn(3, new Vector4(-1.0f, -2.0f, -3.0f, -4.0f));
        m.SetRow(0, new Vector4(10.0f, 20.0f, 30.0f, 40.0f));
        Put(o, m);
        Put(o, Matrix4x4.identity);
        Put(o, Matrix4x4.zero);
        Put(o, Matrix4x4.FromScale(new Vector3(2.0f, 3.0f, 4.0f)));
        Put(o, Matrix4x4.FromScale(new Vector3(2.0f, 3.0f, 4.0f)).MultiplyVector(new Vector3(1.0f, 1.0f, 1.0f)));
        Matrix4x4 before = m;
        string[] names = { "SetRow(4)", "SetRow(-1)", "SetColumn(4)", "SetColumn(-1)", "GetRow(4)", "GetColumn(-1)",
                           "[16]", "[-1]", "[0, 4]" };
        for (int k = 0; k < names.Length; k++)
        {
            try
            {
                Vector4 v = new Vector4(7.0f, 7.0f, 7.0f, 7.0f);
                switch (k)
                {
                    case 0: m.SetRow(4, v); break;
                    case 1: m.SetRow(-1, v); break;
                    case 2: m.SetColumn(4, v); break;
                    case 3: m.SetColumn(-1, v); break;
                    case 4: m.GetRow(4); break;
                    case 5: m.GetColumn(-1); break;
                    case 6: m[16] = 7.0f; break;
                    case 7: o.Add(m[-1]); break;
                    default: m[0, 4] = 7.0f; break;
                }
                Trace.Add(names[k] + ": no exception");
            }
            catch (IndexOutOfRangeException e)
            {
                Trace.Add(names[k] + ": " + e.Message + " unchanged: " + m.Equals(before));
            }
        }
        return o.ToArray();
    }
}
