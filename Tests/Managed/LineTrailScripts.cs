using System;
using System.Collections.Generic;
using Object = ZorvaEngine.Object;
using ZorvaEngine;

// Scripts' line and trail renderers, handed back as numbers for the native
// tests. A caught exception is a code: 1 null reference, 4 any other, 0 none.
public static class LineTrailProbe
{
    static readonly List<GameObject> made = new List<GameObject>();
    static LineRenderer line;
    static TrailRenderer trail;

    public static double[] Cleanup(double[] unused)
    {
        foreach (GameObject go in made)
            if (go != null)
                Object.DestroyImmediate(go);
        made.Clear();
        line = null;
        trail = null;
        return new double[0];
    }

    static double Code(Action action)
    {
        try
        {
            action();
        }
        catch (NullReferenceException)
        {
            return 1;
        }
        catch (Exception)
        {
            return 4;
        }
        return 0;
    }

    // A game object with a line renderer added by the script: its instance ID.
    public static double[] NewLine(double[] unused)
    {
        GameObject go = new GameObject("Scripted Line");
        made.Add(go);
        line = go.AddComponent<LineRenderer>();
        return new double[] { line.GetInstanceID() };
    }

    // (count): the code of SetVertexCount.
    public static double[] SetVertexCount(double[] a)
    {
        return new double[] { Code(() => line.SetVertexCount((int)a[0])) };
    }

    // (index, x, y, z): the code of SetPosition.
    public static double[] SetPosition(double[] a)
    {
        return new double[] { Code(() => line.SetPosition((int)a[0], new Vector3((float)a[1], (float)a[2], (float)a[3]))) };
    }

    // (start, end widths, then the two colours' channels).
    public static double[] SetWidthAndColors(double[] a)
    {
        line.SetWidth((float)a[0], (float)a[1]);
        line.SetColors(new Color((float)a[2], (float)a[3], (float)a[4], (float)a[5]),
                       new Color((float)a[6], (float)a[7], (float)a[8], (float)a[9]));
        return new double[0];
    }

    // (flag): useWorldSpace after setting it.
    public static double[] UseWorldSpace(double[] a)
    {
        line.useWorldSpace = a[0] != 0;
        return new double[] { line.useWorldSpace ? 1 : 0 };
    }

    // A trail added by the script, its values read after a new trail's, then
    // after setting (time, start width, end width, autodestruct).
    public static double[] Trail(double[] a)
    {
        GameObject go = new GameObject("Scripted Trail");
        made.Add(go);
        trail = go.AddComponent<TrailRenderer>();
        List<double> o = new List<double>();
        o.Add(trail.time);
        o.Add(trail.startWidth);
        o.Add(trail.endWidth);
        o.Add(trail.autodestruct ? 1 : 0);
        trail.time = (float)a[0];
        trail.startWidth = (float)a[1];
        trail.endWidth = (float)a[2];
        trail.autodestruct = a[3] != 0;
        o.Add(trail.time);
        o.Add(trail.startWidth);
        o.Add(trail.endWidth);
        o.Add(trail.autodestruct ? 1 : 0);
        o.Add(trail.GetInstanceID());
        return o.ToArray();
    }

    // Every call on a destroyed line and a destroyed trail: their codes.
    public static double[] CallsOnDestroyed(double[] unused)
    {
        GameObject go = new GameObject("Gone");
        LineRenderer l = go.AddComponent<LineRenderer>();
        TrailRenderer t = go.AddComponent<TrailRenderer>();
        Object.DestroyImmediate(go);
        bool flag;
        float value;
        return new double[] {
            Code(() => l.SetWidth(1, 1)),
            Code(() => l.SetColors(Color.white, Color.white)),
            Code(() => l.SetVertexCount(2)),
            Code(() => l.SetPosition(0, Vector3.zero)),
            Code(() => flag = l.useWorldSpace),
            Code(() => l.useWorldSpace = true),
            Code(() => value = t.time),
            Code(() => t.startWidth = 1),
            Code(() => flag = t.autodestruct),
        };
    }
}
