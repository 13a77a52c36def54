using System;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using ZorvaEngine;

// Vector4, the colours, rectangles, boxes, rays and planes on arguments the
// native test gives, the results handed back in a fixed order.
public static class ShapeProbe
{
    static Vector3 V3(double[] a, int i)
    {
        return new Vector3((float)a[i], (float)a[i + 1], (float)a[i + 2]);
    }

    static Vector4 V4(double[] a, int i)
    {
        return new Vector4((float)a[i], (float)a[i + 1], (float)a[i + 2], (float)a[i + 3]);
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

    static void Put(List<double> o, Color c)
    {
        o.Add(c.r);
        o.Add(c.g);
        o.Add(c.b);
        o.Add(c.a);
    }

    static void Put(List<double> o, Color32 c)
    {
        o.Add(c.r);
        o.Add(c.g);
        o.Add(c.b);
        o.Add(c.a);
    }

    static double B(bool value)
    {
        return value ? 1.0 : 0.0;
    }

    // Per (a, b, s).
    public static double[] Vector4Ops(double[] args)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 8 < args.Length; i += 9)
        {
            Vector4 a = V4(args, i), b = V4(args, i + 4);
            float s = (float)args[i + 8];
            Put(o, a + b);
            Put(o, a - b);
            Put(o, -a);
            Put(o, a * s);
            Put(o, s * a);
            Put(o, a / s);
            Put(o, Vector4.ScaleComponents(a, b));
            o.Add(Vector4.DotProduct(a, b));
            o.Add(a.squaredLength);
            o.Add(a.SquaredLength());
            o.Add(a.length);
            Put(o, a.normalized);
            Put(o, Vector4.Lerp(a, b, s));
            Put(o, Vector4.StepTowards(a, b, s));
            Put(o, Vector4.Project(a, b));
            o.Add(Vector4.Distance(a, b));
            Put(o, Vector4.Min(a, b));
            Put(o, Vector4.Max(a, b));
            o.Add(B(a == b));
            o.Add(B(a != b));
            o.Add(B(a.Equals(b)));
            o.Add(a.GetHashCode());
            Vector4 scaled = a;
            scaled.ScaleBy(b);
            Put(o, scaled);
            Vector3 narrowed = a;
            Put(o, narrowed);
            Vector2 flat = a;
            o.Add(flat.x);
            o.Add(flat.y);
        }
        return o.ToArray();
    }

    // Per (a, b, s) as colours.
    public static double[] ColorOps(double[] args)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 8 < args.Length; i += 9)
        {
            Color a = new Color((float)args[i], (float)args[i + 1], (float)args[i + 2], (float)args[i + 3]);
            Color b = new Color((float)args[i + 4], (float)args[i + 5], (float)args[i + 6], (float)args[i + 7]);
            float s = (float)args[i + 8];
            Put(o, Color.Lerp(a, b, s));
            Put(o, a + b);
            Put(o, a - b);
            Put(o, a * b);
            Put(o, a * s);
            Put(o, s * a);
            Put(o, a / s);
            o.Add(a.luma);
            o.Add(B(a == b));
            o.Add(B(a != b));
            o.Add(B(a.Equals(b)));
            o.Add(a.GetHashCode());
            Color32 packed = a;
            Put(o, packed);
            Color unpacked = packed;
            Put(o, unpacked);
            Color32 other = b;
            Put(o, Color32.Lerp(packed, other, s));
            Vector4 v = a;
            Put(o, v);
        }
        return o.ToArray();
    }

    public static double[] NamedColors(double[] unused)
    {
        List<double> o = new List<double>();
        foreach (Color c in new Color[] { Color.red, Color.green, Color.blue, Color.white, Color.black, Color.yellow, Color.cyan,
                                           Color.magenta, Color.gray, Color.grayAlias, Color.transparentBlack,
                                           new Color(0.1f, 0.2f, 0.3f) })
            Put(o, c);
        Color indexed = new Color(1.0f, 2.0f, 3.0f, 4.0f);
        indexed[2] = 30.0f;
        o.Add(indexed[0]);
        o.Add(indexed[2]);
        o.Add(indexed[3]);
        foreach (int index in new int[] { -1, 4 })
        {
            try
            {
                o.Add(indexed[index]);
            }
            catch (IndexOutOfRangeException e)
            {
                Trace.Add("Color[" + index + "]: " + e.Message);
            }
        }
        return o.ToArray();
    }

    // Per (x, y, width, height, px, py): the point test of both kinds.
    public static double[] RectContains(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i + 5 < a.Length; i += 6)
        {
            Rect r = new Rect((float)a[i], (float)a[i + 1], (float)a[i + 2], (float)a[i + 3]);
            o.Add(B(r.Contains(new Vector2((float)a[i + 4], (float)a[i + 5]))));
            o.Add(B(r.Contains(new Vector3((float)a[i + 4], (float)a[i + 5], 1e30f))));
        }
        return o.ToArray();
    }

    // (x, y, width, height, value): edges, each edge setter on a copy, the
    // constructions and comparisons.
    public static double[] RectMembers(double[] a)
    {
        List<double> o = new List<double>();
        Rect r = new Rect((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        float value = (float)a[4];
        o.Add(r.leftEdge);
        o.Add(r.rightEdge);
        o.Add(r.topEdge);
        o.Add(r.bottomEdge);
        o.Add(r.minX);
        o.Add(r.minY);
        o.Add(r.maxX);
        o.Add(r.maxY);
        for (int k = 0; k < 4; k++)
        {
            Rect c = new Rect(r);
            switch (k)
            {
                case 0: c.minX = value; break;
                case 1: c.minY = value; break;
                case 2: c.maxX = value; break;
                default: c.maxY = value; break;
            }
            o.Add(c.x);
            o.Add(c.y);
            o.Add(c.width);
            o.Add(c.height);
        }
        Rect m = Rect.FromMinMax((float)a[0], (float)a[1], value, value);
        o.Add(m.x);
        o.Add(m.y);
        o.Add(m.width);
        o.Add(m.height);
        Rect same = new Rect(r);
        o.Add(B(r == same));
        o.Add(B(r != same));
        o.Add(B(r.Equals(same)));
        o.Add(B(r.Equals(new Vector4(r.x, r.y, r.width, r.height))));
        o.Add(r.GetHashCode());
        return o.ToArray();
    }

    // (center, size, point, other center, other size, ray origin, ray direction, amount).
    public static double[] BoundsOps(double[] a)
    {
        List<double> o = new List<double>();
        Bounds box = new Bounds(V3(a, 0), V3(a, 3));
        Vector3 point = V3(a, 6);
        Bounds other = new Bounds(V3(a, 9), V3(a, 12));
        Ray ray = new Ray(V3(a, 15), V3(a, 18));
        float amount = (float)a[21];
        Put(o, box.center);
        Put(o, box.extents);
        Put(o, box.size);
        Put(o, box.min);
        Put(o, box.max);
        o.Add(B(box.Contains(point)));
        o.Add(box.SqrDistance(point));
        o.Add(B(box.Overlaps(other)));
        float distance = 12345.0f;
        o.Add(B(box.IntersectRay(ray, out distance)));
        o.Add(distance);
        o.Add(B(box.IntersectRay(ray)));
        Bounds grown = box;
        grown.GrowToInclude(point);
        Put(o, grown.center);
        Put(o, grown.extents);
        grown = box;
        grown.GrowToInclude(other);
        Put(o, grown.min);
        Put(o, grown.max);
        grown = box;
        grown.Grow(amount);
        Put(o, grown.extents);
        grown = box;
        grown.Grow(point);
        Put(o, grown.extents);
        Bounds moved = box;
        moved.min = point;
        Put(o, moved.center);
        Put(o, moved.extents);
        moved = box;
        moved.max = point;
        Put(o, moved.center);
        Put(o, moved.extents);
        moved = box;
        moved.size = point;
        Put(o, moved.extents);
        o.Add(B(box == other));
        o.Add(B(box != other));
        o.Add(B(box.Equals(other)));
        o.Add(box.GetHashCode());
        return o.ToArray();
    }

    // (origin, direction, distance, plane normal, plane point, a, b, c).
    public static double[] RayAndPlane(double[] a)
    {
        List<double> o = new List<double>();
        Ray ray = new Ray(V3(a, 0), V3(a, 3));
        float distance = (float)a[6];
        Put(o, ray.origin);
        Put(o, ray.direction);
        Put(o, ray.PointAt(distance));
        Ray changed = ray;
        changed.direction = V3(a, 0);
        changed.origin = V3(a, 3);
        Put(o, changed.direction);
        Put(o, changed.origin);

        Plane byPoint = new Plane(V3(a, 7), V3(a, 10));
        Plane byDistance = new Plane(V3(a, 7), distance);
        Plane byPoints = new Plane(V3(a, 13), V3(a, 16), V3(a, 19));
        foreach (Plane p in new Plane[] { byPoint, byDistance, byPoints })
        {
            Put(o, p.normal);
            o.Add(p.distance);
            o.Add(p.SignedDistance(V3(a, 0)));
            o.Add(B(p.IsOnPositiveSide(V3(a, 0))));
            o.Add(B(p.OnSameSide(V3(a, 0), V3(a, 10))));
            float enter = 777.0f;
            o.Add(B(p.IntersectRay(ray, out enter)));
            o.Add(enter);
        }
        Plane set = new Plane();
        set.SetFromNormalAndPoint(V3(a, 7), V3(a, 10));
        o.Add(B(set.Equals(byPoint)));
        set.SetFromPoints(V3(a, 13), V3(a, 16), V3(a, 19));
        o.Add(B(set.Equals(byPoints)));
        set.normal = V3(a, 7);
        set.distance = distance;
        Put(o, set.normal);
        o.Add(set.distance);
        return o.ToArray();
    }

    // Every type's text forms under the invariant culture and one with a decimal comma.
    public static double[] TextForms(double[] unused)
    {
        CultureInfo previous = Thread.CurrentThread.CurrentCulture;
        try
        {
            foreach (string culture in new string[] { "", "de-DE" })
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo(culture);
                Quaternion q = new Quaternion(0.5f, -0.25f, 1.5f, 2.0f);
                Vector4 v = new Vector4(1.5f, -2.0f, 0.25f, 1000.5f);
                Color c = new Color(0.25f, 0.5f, 1.0f, 0.125f);
                Color32 c32 = new Color32(1, 20, 200, 255);
                Rect r = new Rect(1.5f, -2.25f, 10.0f, 0.5f);
                Bounds b = new Bounds(new Vector3(1.5f, 0.0f, -1.0f), new Vector3(2.0f, 3.0f, 4.0f));
                Ray ray = new Ray(new Vector3(0.5f, 1.0f, 1.5f), new Vector3(0.0f, 0.0f, 2.0f));
                Matrix4x4 m = Matrix4x4.TRS(new Vector3(1.5f, 2.0f, 3.0f), Quaternion.identity, new Vector3(2.0f, 0.5f, 1.0f));
                Trace.Add(q + " " + q.ToString("F2") + " " + v + " " + v.ToString("F2") + " " + c + " " + c.ToString("F1") + " " +
                          c32 + " " + c32.ToString("X2") + " " + r + " " + r.ToString("F1") + " " + b + " " + b.ToString("F1") +
                          " " + ray + " " + ray.ToString("F2"));
                Trace.Add(m.ToString() + m.ToString("F1"));
            }
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = previous;
        }
        return new double[0];
    }
}
