using System;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using ZorvaEngine;

// The vector types' operations on arguments the native test gives, their
// results handed back in a fixed order for a bit-for-bit comparison.
public static class VectorProbe
{
    static Vector3 V3(double[] a, int i)
    {
        return new Vector3((float)a[i], (float)a[i + 1], (float)a[i + 2]);
    }

    static Vector2 V2(double[] a, int i)
    {
        return new Vector2((float)a[i], (float)a[i + 1]);
    }

    static void Put(List<double> o, Vector3 v)
    {
        o.Add(v.x);
        o.Add(v.y);
        o.Add(v.z);
    }

    static void Put(List<double> o, Vector2 v)
    {
        o.Add(v.x);
        o.Add(v.y);
    }

    static double B(bool value)
    {
        return value ? 1.0 : 0.0;
    }

    // Per case of seven arguments (a, b, s) the results in this order.
    public static double[] Vector3Ops(double[] args)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 6 < args.Length; i += 7)
        {
            Vector3 a = V3(args, i), b = V3(args, i + 3);
            float s = (float)args[i + 6];
            Put(o, a + b);
            Put(o, a - b);
            Put(o, -a);
            Put(o, a * s);
            Put(o, s * a);
            Put(o, a / s);
            Put(o, Vector3.ScaleComponents(a, b));
            o.Add(Vector3.DotProduct(a, b));
            Put(o, Vector3.CrossProduct(a, b));
            o.Add(a.squaredLength);
            o.Add(Vector3.SquaredLength(a));
            o.Add(a.length);
            o.Add(Vector3.Length(a));
            Put(o, a.normalized);
            Put(o, Vector3.Normalize(a));
            Vector3 inPlace = a;
            inPlace.NormalizeInPlace();
            Put(o, inPlace);
            Put(o, Vector3.Lerp(a, b, s));
            o.Add(Vector3.Distance(a, b));
            Put(o, Vector3.ClampLength(a, s));
            Put(o, Vector3.Project(a, b));
            Put(o, Vector3.ExcludeComponent(b, a));
            Put(o, Vector3.Reflect(a, b));
            o.Add(Vector3.AngleDegrees(a, b));
            o.Add(Vector3.AngleRadians(a, b));
            Put(o, Vector3.StepTowards(a, b, s));
            Put(o, Vector3.Min(a, b));
            Put(o, Vector3.Max(a, b));
            o.Add(B(a == b));
            o.Add(B(a != b));
            o.Add(B(a.Equals(b)));
            o.Add(a.GetHashCode());
            Vector3 scaled = a;
            scaled.ScaleBy(b);
            Put(o, scaled);
        }
        return o.ToArray();
    }

    // Per case of five arguments (a, b, s).
    public static double[] Vector2Ops(double[] args)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 4 < args.Length; i += 5)
        {
            Vector2 a = V2(args, i), b = V2(args, i + 2);
            float s = (float)args[i + 4];
            Put(o, a + b);
            Put(o, a - b);
            Put(o, -a);
            Put(o, a * s);
            Put(o, s * a);
            Put(o, a / s);
            Put(o, Vector2.ScaleComponents(a, b));
            o.Add(Vector2.DotProduct(a, b));
            o.Add(a.squaredLength);
            o.Add(a.SquaredLength());
            o.Add(Vector2.SquaredLength(a));
            o.Add(a.length);
            Put(o, a.normalized);
            Vector2 inPlace = a;
            inPlace.NormalizeInPlace();
            Put(o, inPlace);
            Put(o, Vector2.Lerp(a, b, s));
            o.Add(Vector2.Distance(a, b));
            Put(o, Vector2.ClampLength(a, s));
            o.Add(Vector2.AngleDegrees(a, b));
            Put(o, Vector2.StepTowards(a, b, s));
            Put(o, Vector2.Min(a, b));
            Put(o, Vector2.Max(a, b));
            o.Add(B(a == b));
            o.Add(B(a != b));
            o.Add(B(a.Equals(b)));
            o.Add(a.GetHashCode());
            Vector2 scaled = a;
            scaled.ScaleBy(b);
            Put(o, scaled);
            Vector3 widened = a;
            Put(o, widened);
            Vector2 narrowed = new Vector3(a.x, a.y, s);
            Put(o, narrowed);
        }
        return o.ToArray();
    }

    // Per vector (x, y, z): its three Vector3 normalisations, a ray's
    // direction from the constructor and the setter, then (x, y) as a Vector2
    // and (x, y, z, 0) as a Vector4 normalised.
    public static double[] Normalisations(double[] args)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 2 < args.Length; i += 3)
        {
            Vector3 v = V3(args, i);
            Put(o, v.normalized);
            Put(o, Vector3.Normalize(v));
            Vector3 inPlace = v;
            inPlace.NormalizeInPlace();
            Put(o, inPlace);
            Put(o, new Ray(Vector3.zero, v).direction);
            Ray turned = new Ray(Vector3.zero, Vector3.axisX);
            turned.direction = v;
            Put(o, turned.direction);
            Put(o, new Vector2(v.x, v.y).normalized);
            Vector4 w = Vector4.Normalize(new Vector4(v.x, v.y, v.z, 0.0f));
            o.Add(w.x);
            o.Add(w.y);
            o.Add(w.z);
            o.Add(w.w);
        }
        return o.ToArray();
    }

    // (current, target, velocity, smoothTime, maxSpeed, deltaTime) ->
    // (result, velocity).
    public static double[] DampedApproach(double[] a)
    {
        Vector3 velocity = V3(a, 6);
        Vector3 result = Vector3.DampedApproach(V3(a, 0), V3(a, 3), ref velocity, (float)a[9], (float)a[10], (float)a[11]);
        List<double> o = new List<double>();
        Put(o, result);
        Put(o, velocity);
        return o.ToArray();
    }

    // The short forms, with the frame's delta time last.
    public static double[] DampedApproachOfTheFrame(double[] a)
    {
        Vector3 v1 = V3(a, 6), v2 = V3(a, 6);
        Vector3 r1 = Vector3.DampedApproach(V3(a, 0), V3(a, 3), ref v1, (float)a[9]);
        Vector3 r2 = Vector3.DampedApproach(V3(a, 0), V3(a, 3), ref v2, (float)a[9], (float)a[10]);
        List<double> o = new List<double>();
        Put(o, r1);
        Put(o, v1);
        Put(o, r2);
        Put(o, v2);
        o.Add(Time.deltaTime);
        return o.ToArray();
    }

    // (a, b, c, t, maxRadiansDelta, maxMagnitudeDelta) -> Slerp (a, b, t),
    // RotateTowards (a, b, ...), OrthoNormalize (a, b), OrthoNormalize (a, b, c).
    public static double[] Natives(double[] args)
    {
        Vector3 a = V3(args, 0), b = V3(args, 3), c = V3(args, 6);
        List<double> o = new List<double>();
        Put(o, Vector3.Slerp(a, b, (float)args[9]));
        Put(o, Vector3.RotateTowards(a, b, (float)args[10], (float)args[11]));
        Vector3 a2 = a, b2 = b;
        Vector3.OrthoNormalize(ref a2, ref b2);
        Put(o, a2);
        Put(o, b2);
        Vector3 a3 = a, b3 = b, c3 = c;
        Vector3.OrthoNormalize(ref a3, ref b3, ref c3);
        Put(o, a3);
        Put(o, b3);
        Put(o, c3);
        return o.ToArray();
    }

    // The components by index, then each failing index with what it raised
    // and whether a failed write changed anything.
    public static double[] Indexers(double[] unused)
    {
        Vector3 v = new Vector3(1.0f, 2.0f, 3.0f);
        v[0] = 10.0f;
        v[2] = 30.0f;
        Vector2 w = new Vector2(4.0f, 5.0f);
        w[1] = 50.0f;
        foreach (int index in new int[] { -1, 3, int.MinValue })
        {
            try
            {
                Trace.Add("Vector3[" + index + "] = " + v[index]);
            }
            catch (IndexOutOfRangeException e)
            {
                Trace.Add("Vector3[" + index + "]: " + e.Message);
            }
            try
            {
                v[index] = 99.0f;
            }
            catch (IndexOutOfRangeException)
            {
                Trace.Add("Vector3[" + index + "] not written: " + (v.Equals(new Vector3(10.0f, 2.0f, 30.0f))));
            }
        }
        foreach (int index in new int[] { -1, 2 })
        {
            try
            {
                Trace.Add("Vector2[" + index + "] = " + w[index]);
            }
            catch (IndexOutOfRangeException e)
            {
                Trace.Add("Vector2[" + index + "]: " + e.Message);
            }
            try
            {
                w[index] = 99.0f;
            }
            catch (IndexOutOfRangeException)
            {
                Trace.Add("Vector2[" + index + "] not written: " + (w.Equals(new Vector2(4.0f, 50.0f))));
            }
        }
        return new double[] { v[0], v[1], v[2], w[0], w[1] };
    }

    public static double[] Constants(double[] unused)
    {
        List<double> o = new List<double>();
        foreach (Vector3 v in new Vector3[] { Vector3.zero, Vector3.one, Vector3.axisZ, Vector3.negativeAxisZ, Vector3.axisY,
                                               Vector3.negativeAxisY, Vector3.negativeAxisX, Vector3.axisX, Vector3.axisZAlias,
                                               new Vector3(7.0f, 8.0f) })
            Put(o, v);
        foreach (Vector2 v in new Vector2[] { Vector2.zero, Vector2.one, Vector2.axisY, Vector2.axisX })
            Put(o, v);
        // A constant is built anew each time: changing one leaves the next as it was.
        Vector3 changed = Vector3.one;
        changed.x = 5.0f;
        Put(o, Vector3.one);
        return o.ToArray();
    }

    // Exact equality only against a boxed value of the same type.
    public static double[] EqualsAcrossTypes(double[] unused)
    {
        object v2 = new Vector2(1.0f, 2.0f);
        object v3 = new Vector3(1.0f, 2.0f, 0.0f);
        Vector2 zero2 = new Vector2(0.0f, 0.0f);
        Vector2 negated = -zero2;
        return new double[] {
            B(v2.Equals(v3)), B(v3.Equals(v2)), B(v2.Equals(new Vector2(1.0f, 2.0f))), B(v3.Equals(null)), B(v2.Equals("(1, 2)")),
            B(negated.Equals(zero2)), B(negated.GetHashCode() == zero2.GetHashCode()),
            B(new Vector3(float.NaN, 1.0f, 2.0f).Equals(new Vector3(float.NaN, 1.0f, 2.0f)))
        };
    }

    // Both forms of both types under the named culture ("" for the invariant one).
    public static double[] TextForms(double[] unused)
    {
        CultureInfo previous = Thread.CurrentThread.CurrentCulture;
        try
        {
            foreach (string culture in new string[] { "", "de-DE" })
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo(culture);
                Vector3 v = new Vector3(1.5f, -2.25f, 1000.125f);
                Vector2 w = new Vector2(0.5f, -3.0f);
                Trace.Add(v.ToString() + " " + v.ToString("F3") + " " + w.ToString() + " " + w.ToString("E2"));
            }
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = previous;
        }
        return new double[0];
    }
}
