using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// A step sequence that counts what is asked of it: enumerators handed out,
// advances and disposals; its values are 0, 1, ... up to its last.
public class CountingSteps : IEnumerable<float>
{
    public int enumerators;
    public int advances;
    public int disposals;
    readonly int m_Last;

    public CountingSteps(int last)
    {
        m_Last = last;
    }

    public IEnumerator<float> GetEnumerator()
    {
        ++enumerators;
        return new Steps(this);
    }

    IEnumerator IEnumerable.GetEnumerator()
    {
        return GetEnumerator();
    }

    public string Counts()
    {
        return "enumerators " + enumerators + ", advances " + advances + ", disposals " + disposals;
    }

    class Steps : IEnumerator<float>
    {
        readonly CountingSteps m_Owner;
        int m_Value = -1;

        public Steps(CountingSteps owner)
        {
            m_Owner = owner;
        }

        public float Current
        {
            get { return m_Value; }
        }

        object IEnumerator.Current
        {
            get { return m_Value; }
        }

        public bool MoveNext()
        {
            ++m_Owner.advances;
            if (m_Value >= m_Owner.m_Last)
                return false;
            ++m_Value;
            return true;
        }

        public void Reset()
        {
        }

        public void Dispose()
        {
            ++m_Owner.disposals;
        }
    }
}

// The point sequences for the native tests: one sequence being advanced
// step by step (the native side moves the clock between the steps), whole
// sequences as flat arrays of floats, and lifecycle facts traced as text.
public static class EasingSequenceProbe
{
    static IEnumerator<float> s_Floats;
    static IEnumerator s_Points;

    static Vector3 At(double[] a, int i)
    {
        return new Vector3((float)a[i], (float)a[i + 1], (float)a[i + 2]);
    }

    static Vector3[] Nodes(double[] a, int first)
    {
        Vector3[] nodes = new Vector3[(a.Length - first) / 3];
        for (int i = 0; i < nodes.Length; ++i)
            nodes[i] = At(a, first + 3 * i);
        return nodes;
    }

    static double[] Flat(IEnumerable<Vector3> points, int limit)
    {
        List<double> values = new List<double>();
        foreach (Vector3 p in points)
        {
            if (values.Count / 3 >= limit)
                break;
            values.Add(p.x);
            values.Add(p.y);
            values.Add(p.z);
        }
        return values.ToArray();
    }

    static double[] Flat(IEnumerator points)
    {
        List<double> values = new List<double>();
        while (points.MoveNext())
        {
            Vector3 p = (Vector3)points.Current;
            values.Add(p.x);
            values.Add(p.y);
            values.Add(p.z);
        }
        return values.ToArray();
    }

    static EaseFunction Curve(double kind)
    {
        return Easing.FunctionFor((EaseKind)(int)kind);
    }

    // (duration)
    public static double[] BeginTimeSteps(double[] a)
    {
        s_Floats = Easing.TimeSteps((float)a[0]).GetEnumerator();
        return new double[0];
    }

    // (more, current) of the time steps.
    public static double[] NextTime(double[] a)
    {
        bool more = s_Floats.MoveNext();
        return new double[] { more ? 1 : 0, s_Floats.Current };
    }

    // (kind, from, to, duration)
    public static double[] BeginEaseOverTime(double[] a)
    {
        s_Points = Easing.EaseOverTime(Curve(a[0]), At(a, 1), At(a, 4), (float)a[7]);
        return new double[0];
    }

    // (more, x, y, z) of the eased path.
    public static double[] NextPoint(double[] a)
    {
        bool more = s_Points.MoveNext();
        Vector3 p = s_Points.Current == null ? Vector3.zero : (Vector3)s_Points.Current;
        return new double[] { more ? 1 : 0, p.x, p.y, p.z };
    }

    // (first, last, step, limit): at most limit values.
    public static double[] CountSteps(double[] a)
    {
        List<double> values = new List<double>();
        foreach (float v in Easing.CountSteps((int)a[0], (int)a[1], (int)a[2]))
        {
            if (values.Count >= (int)a[3])
                break;
            values.Add(v);
        }
        return values.ToArray();
    }

    // (kind, from, to, slices)
    public static double[] EaseBySlices(double[] a)
    {
        return Flat(Easing.EaseBySlices(Curve(a[0]), At(a, 1), At(a, 4), (int)a[7]));
    }

    // (kind, slices, nodes...)
    public static double[] BezierBySlices(double[] a)
    {
        return Flat(Easing.BezierBySlices(Curve(a[0]), Nodes(a, 2), (int)a[1]), int.MaxValue);
    }

    // (slices, loop, limit, nodes...): at most limit points.
    public static double[] CatmullRomPath(double[] a)
    {
        return Flat(Easing.CatmullRomPath(Nodes(a, 3), (int)a[0], a[1] != 0), (int)a[2]);
    }

    // (previous, start, end, next, elapsed, duration)
    public static double[] CatmullRomPoint(double[] a)
    {
        Vector3 p = Easing.CatmullRomPoint(At(a, 0), At(a, 3), At(a, 6), At(a, 9), (float)a[12], (float)a[13]);
        return new double[] { p.x, p.y, p.z };
    }

    static Transform NewNode(string name, Vector3 position)
    {
        Transform node = new GameObject(name).transform;
        node.position = position;
        return node;
    }

    // A Linear Bezier path by 2 slices through two Transform nodes at
    // (0, 0, 0) and (3, 6, 9); the first node moves to (3, 0, 0) after the
    // first point and the second to (9, 0, -3) after the second. Gives the
    // three points.
    public static double[] MovingTransformNodes(double[] a)
    {
        Transform[] nodes = { NewNode("BezierNodeA", Vector3.zero), NewNode("BezierNodeB", new Vector3(3, 6, 9)) };
        List<double> values = new List<double>();
        int k = 0;
        foreach (Vector3 p in Easing.BezierBySlices(Easing.FunctionFor(EaseKind.Linear), nodes, 1))
        {
            values.Add(p.x);
            values.Add(p.y);
            values.Add(p.z);
            if (k == 0)
                nodes[0].position = new Vector3(3, 0, 0);
            if (k == 1)
                nodes[1].position = new Vector3(9, 0, -3);
            ++k;
        }
        foreach (Transform node in nodes)
            ZorvaEngine.Object.DestroyImmediate(node.gameObject);
        return values.ToArray();
    }

    static string Advance(IEnumerator e)
    {
        return GameTrace.Raised(delegate { e.MoveNext(); });
    }

    // Nodes that are not of the node type, found when they are read.
    public static double[] WrongNodes(double[] a)
    {
        EaseFunction linear = Easing.FunctionFor(EaseKind.Linear);
        IEnumerable<Vector3> made = null;
        object[] mixed = { Vector3.zero, Vector3.one, "not a node" };
        GameTrace.Add("making: " + GameTrace.Raised(delegate {
            made = Easing.BezierAlong<Vector3>(linear, mixed, Easing.SamePoint, 2, Easing.CountSteps(0, 2, 1));
        }));
        GameTrace.Add("first point: " + Advance(made.GetEnumerator()));

        GameObject holder = new GameObject("BezierNode");
        object[] transforms = { holder.transform, Vector3.one };
        IEnumerator<Vector3> onTransforms =
            Easing.BezierAlong<Transform>(linear, transforms, Easing.PositionOf, 2, Easing.CountSteps(0, 2, 1)).GetEnumerator();
        GameTrace.Add("a point among transforms: " + Advance(onTransforms));
        ZorvaEngine.Object.DestroyImmediate(holder);

        // A node turned bad after the first point fails at the second.
        ArrayList list = new ArrayList { Vector3.zero, Vector3.one };
        IEnumerator<Vector3> changing =
            Easing.BezierAlong<Vector3>(linear, list, Easing.SamePoint, 2, Easing.CountSteps(0, 2, 1)).GetEnumerator();
        GameTrace.Add("before the change: " + Advance(changing));
        list[1] = 7;
        GameTrace.Add("after the change: " + Advance(changing) + ", then " + Advance(changing) + " " + changing.MoveNext());

        // A list that grows while the path runs.
        ArrayList growing = new ArrayList { Vector3.zero, Vector3.one };
        IEnumerator<Vector3> longer =
            Easing.BezierAlong<Vector3>(linear, growing, Easing.SamePoint, 2, Easing.CountSteps(0, 2, 1)).GetEnumerator();
        longer.MoveNext();
        growing.Add(Vector3.one);
        GameTrace.Add("grown: " + Advance(longer));

        // The Catmull-Rom path reads its nodes as it goes too.
        object[] romNodes = { Vector3.zero, Vector3.one, "not a node" };
        IEnumerator<Vector3> rom = Easing.CatmullRomAlong<Vector3>(romNodes, Easing.SamePoint, 0, false).GetEnumerator();
        GameTrace.Add("Catmull-Rom first point: " + Advance(rom) + ", second: " + Advance(rom));
        return new double[0];
    }

    // Slice counts the paths refuse, and those they keep.
    public static double[] SliceCounts(double[] a)
    {
        EaseFunction linear = Easing.FunctionFor(EaseKind.Linear);
        Vector3[] nodes = { Vector3.zero, Vector3.one };
        GameTrace.Add("EaseBySlices max: " + GameTrace.Raised(delegate { Easing.EaseBySlices(linear, Vector3.zero, Vector3.one, int.MaxValue); }));
        GameTrace.Add("BezierBySlices max: " + GameTrace.Raised(delegate { Easing.BezierBySlices(linear, nodes, int.MaxValue); }));
        GameTrace.Add("CatmullRomPath max: " + GameTrace.Raised(delegate { Easing.CatmullRomPath(nodes, int.MaxValue, false); }));
        GameTrace.Add("looping CatmullRomPath -1: " + GameTrace.Raised(delegate { Easing.CatmullRomPath(nodes, -1, true); }));
        GameTrace.Add("EaseBySlices max - 1: " + GameTrace.Raised(delegate { Easing.EaseBySlices(linear, Vector3.zero, Vector3.one, int.MaxValue - 1); }));
        GameTrace.Add("EaseBySlices -1: " + Flat(Easing.EaseBySlices(linear, Vector3.zero, Vector3.one, -1)).Length / 3);
        GameTrace.Add("EaseBySlices -2: " + Flat(Easing.EaseBySlices(linear, Vector3.zero, Vector3.one, -2)).Length / 3);
        GameTrace.Add("open CatmullRomPath -1: " + Flat(Easing.CatmullRomPath(nodes, -1, false), 100).Length / 3);
        return new double[0];
    }

    static string Kind(object o)
    {
        string name = o.GetType().Name;
        int tick = name.IndexOf('`');
        return tick < 0 ? name : name.Substring(0, tick);
    }

    // The first enumerator of each re-enumerable sequence is the sequence
    // itself, later ones are new; a second enumeration gives the same
    // values; EaseAlong's result is its own single enumerator.
    public static double[] Enumerators(double[] a)
    {
        EaseFunction quad = Easing.FunctionFor(EaseKind.QuadInOut);
        Vector3[] nodes = { new Vector3(1, 2, 3), new Vector3(-4, 5, 0.5f), new Vector3(7, -1, 2) };
        object[] sequences = {
            Easing.TimeSteps(1), Easing.CountSteps(0, 3, 1), Easing.BezierBySlices(quad, nodes, 4),
            Easing.CatmullRomPath(nodes, 2, false),
        };
        foreach (object o in sequences)
        {
            IEnumerable sequence = (IEnumerable)o;
            IEnumerator first = sequence.GetEnumerator();
            IEnumerator second = sequence.GetEnumerator();
            IEnumerator third = sequence.GetEnumerator();
            GameTrace.Add(Kind(o) + ": first " + (ReferenceEquals(first, sequence) ? "itself" : "other") + ", second " +
                      (ReferenceEquals(second, sequence) ? "itself" : Kind(second)) + ", third " +
                      (ReferenceEquals(third, second) ? "the second" : "new"));
        }
        IEnumerator path = Easing.EaseBySlices(quad, Vector3.zero, Vector3.one, 3);
        GameTrace.Add(Kind(path) + ": enumerable " + (path is IEnumerable));

        // The same values again, from the sequence object and from a fresh one.
        IEnumerable<Vector3> bezier = Easing.BezierBySlices(quad, nodes, 4);
        GameTrace.Add("Bezier again: " + Same(Flat(bezier, 100), Flat(bezier, 100)) + " " + Same(Flat(bezier, 100), Flat(bezier, 100)));
        IEnumerable<Vector3> rom = Easing.CatmullRomPath(nodes, 2, false);
        GameTrace.Add("Catmull-Rom again: " + Same(Flat(rom, 100), Flat(rom, 100)));
        IEnumerable<float> counts = Easing.CountSteps(2, 11, 3);
        GameTrace.Add("counts again: " + string.Join(",", Values(counts)) + " " + string.Join(",", Values(counts)));
        return new double[0];
    }

    static string[] Values(IEnumerable<float> steps)
    {
        List<string> values = new List<string>();
        foreach (float v in steps)
            values.Add(v.ToString());
        return values.ToArray();
    }

    static bool Same(double[] x, double[] y)
    {
        if (x.Length != y.Length || x.Length == 0)
            return false;
        for (int i = 0; i < x.Length; ++i)
            if (BitConverter.DoubleToInt64Bits(x[i]) != BitConverter.DoubleToInt64Bits(y[i]))
                return false;
        return true;
    }

    // Nothing is asked of the steps before the first point; the steps are
    // disposed at the end and with a disposed path; reset raises; a
    // finished or disposed generator answers false and keeps its value.
    public static double[] Lifecycle(double[] a)
    {
        EaseFunction linear = Easing.FunctionFor(EaseKind.Linear);
        Vector3[] nodes = { new Vector3(0, 0, 0), new Vector3(2, 4, 6) };

        CountingSteps steps = new CountingSteps(3);
        IEnumerator path = Easing.EaseAlong(linear, Vector3.zero, new Vector3(3, 3, 3), 3, steps);
        GameTrace.Add("made: " + steps.Counts());
        path.MoveNext();
        GameTrace.Add("first point " + path.Current + ": " + steps.Counts());
        while (path.MoveNext())
        {
        }
        GameTrace.Add("ended on " + path.Current + ": " + steps.Counts());
        GameTrace.Add("advanced again: " + path.MoveNext() + " " + path.Current + ", " + steps.Counts());

        steps = new CountingSteps(3);
        path = Easing.EaseAlong(linear, Vector3.zero, new Vector3(3, 3, 3), 3, steps);
        path.MoveNext();
        path.MoveNext();
        ((IDisposable)path).Dispose();
        GameTrace.Add("disposed on " + path.Current + ": " + steps.Counts() + ", then " + path.MoveNext() + " " + path.Current);
        ((IDisposable)path).Dispose();
        GameTrace.Add("disposed twice: " + steps.Counts());

        steps = new CountingSteps(3);
        IEnumerable<Vector3> bezier = Easing.BezierAlong<Vector3>(linear, nodes, Easing.SamePoint, 3, steps);
        GameTrace.Add("Bezier made: " + steps.Counts());
        IEnumerator<Vector3> points = bezier.GetEnumerator();
        GameTrace.Add("Bezier enumerated: " + steps.Counts());
        points.MoveNext();
        points.MoveNext();
        GameTrace.Add("Bezier second point " + points.Current + ": " + steps.Counts());
        points.Dispose();
        GameTrace.Add("Bezier disposed: " + steps.Counts() + ", then " + points.MoveNext() + " " + points.Current);
        steps = new CountingSteps(3);
        GameTrace.Add("Bezier of one node: " + Flat(Easing.BezierAlong<Vector3>(linear, new Vector3[] { Vector3.one },
                                                                             Easing.SamePoint, 3, steps), 10).Length +
                  " values, " + steps.Counts());

        EaseFunction failing = delegate(float b, float c, float e, float d) {
            if (e > 0)
                throw new InvalidOperationException("curve");
            return b;
        };
        steps = new CountingSteps(3);
        path = Easing.EaseAlong(failing, Vector3.zero, Vector3.one, 3, steps);
        path.MoveNext();
        GameTrace.Add("failing curve: " + Advance(path) + ", " + steps.Counts() + ", then " + path.MoveNext());

        object[] all = {
            Easing.TimeSteps(1).GetEnumerator(), Easing.CountSteps(0, 1, 1).GetEnumerator(),
            Easing.EaseBySlices(linear, Vector3.zero, Vector3.one, 1), Easing.BezierBySlices(linear, nodes, 1).GetEnumerator(),
            Easing.CatmullRomPath(nodes, 1, true).GetEnumerator(),
        };
        foreach (object o in all)
        {
            IEnumerator e = (IEnumerator)o;
            e.MoveNext();
            GameTrace.Add(Kind(o) + " reset: " + GameTrace.Raised(delegate { e.Reset(); }));
        }
        return new double[0];
    }
}
