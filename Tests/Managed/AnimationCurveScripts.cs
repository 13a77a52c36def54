using System;
using System.Globalization;
using System.Runtime.Serialization;
using ZorvaEngine;

// Checks of the script-side curve and key. A check traces nothing when it
// holds and one line naming what differs when it does not; each group ends
// with "<group>: done", so a group that stops early is seen too.
public static class CurveChecks
{
    static string Text(float v)
    {
        return float.IsNaN(v) ? "NaN" : v.ToString("R", CultureInfo.InvariantCulture);
    }

    static string Text(Keyframe k)
    {
        return "(" + Text(k.time) + ", " + Text(k.value) + ", " + Text(k.inSlope) + ", " + Text(k.outSlope) + ")";
    }

    static string Text(Keyframe[] keys)
    {
        return string.Join(" ", Array.ConvertAll(keys, Text));
    }

    public static void Expect(string what, object actual, object expected)
    {
        string a = actual is float ? Text((float)actual) : actual is Keyframe ? Text((Keyframe)actual)
                 : actual is Keyframe[] ? Text((Keyframe[])actual) : Convert.ToString(actual, CultureInfo.InvariantCulture);
        string e = expected is float ? Text((float)expected) : expected is Keyframe ? Text((Keyframe)expected)
                 : expected is Keyframe[] ? Text((Keyframe[])expected) : Convert.ToString(expected, CultureInfo.InvariantCulture);
        if (a != e)
            Trace.Add(what + " = " + a + ", expected " + e);
    }

    // The name of the exception the action raises, or "none".
    public static string Raised(Action action)
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
        return "none";
    }

    public static double[] Keys(double[] unused)
    {
        Keyframe two = new Keyframe(1.5f, 2.0f);
        Expect("two-argument key", two, new Keyframe(1.5f, 2.0f, 0.0f, 0.0f));
        Keyframe four = new Keyframe(1.0f, 2.0f, 3.0f, 4.0f);
        Expect("four-argument slopes", four.inSlope + "/" + four.outSlope, "3/4");
        four.inSlope = -1.0f;
        four.outSlope = 7.0f;
        four.time = 9.0f;
        four.value = -2.0f;
        Expect("set key", four, new Keyframe(9.0f, -2.0f, -1.0f, 7.0f));
        four.modeFlags = 5;
        Expect("modeFlags after a set", four.modeFlags, 0);
        Trace.Add("Keys: done");
        return new double[0];
    }

    public static double[] Builders(double[] unused)
    {
        AnimationCurve linear = AnimationCurve.MakeLinear(0.0f, 0.0f, 2.0f, 1.0f);
        Expect("MakeLinear keys", linear.keys, new Keyframe[] { new Keyframe(0, 0, 0, 0.5f), new Keyframe(2, 1, 0.5f, 0) });
        Expect("MakeLinear at 1", linear.Evaluate(1.0f), 0.5f);
        // The slope is rounded once from double: (0.3 - 0.1) / 0.7 in single
        // steps rounds differently.
        AnimationCurve thirds = AnimationCurve.MakeLinear(0.1f, 0.1f, 0.8f, 0.3f);
        float slope = (float)(((double)0.3f - (double)0.1f) / ((double)0.8f - (double)0.1f));
        Expect("MakeLinear slope", thirds[0].outSlope, slope);
        Expect("MakeLinear in slope", thirds[1].inSlope, slope);
        string raised = Raised(() =>
        {
            AnimationCurve same = AnimationCurve.MakeLinear(1.0f, 0.0f, 1.0f, 3.0f);
            Expect("equal times give an infinite slope", float.IsPositiveInfinity(same[0].outSlope), true);
            AnimationCurve flat = AnimationCurve.MakeLinear(1.0f, 2.0f, 1.0f, 2.0f);
            Expect("equal times and values give NaN", float.IsNaN(flat[1].inSlope), true);
        });
        Expect("equal times raise", raised, "none");
        AnimationCurve eased = AnimationCurve.MakeFlatEnded(0.0f, 0.0f, 1.0f, 1.0f);
        Expect("MakeFlatEnded keys", eased.keys, new Keyframe[] { new Keyframe(0, 0), new Keyframe(1, 1) });
        Expect("MakeFlatEnded at 0.5", eased.Evaluate(0.5f), 0.5f);
        Trace.Add("Builders: done");
        return new double[0];
    }

    public static double[] Editing(double[] unused)
    {
        AnimationCurve empty = new AnimationCurve();
        Expect("new curve keys", empty.keys.Length, 0);
        Expect("new curve length", empty.length, 0);
        Expect("new curve at 3", empty.Evaluate(3.0f), 0.0f);

        AnimationCurve curve = new AnimationCurve();
        Expect("AddKey", curve.AddKey(1.0f, 5.0f), 0);
        Expect("AddKey of a taken time", curve.AddKey(1.0f, 7.0f), -1);
        Expect("one key kept", curve.keys, new Keyframe[] { new Keyframe(1, 5) });
        Expect("AddKey (Keyframe) before", curve.AddKey(new Keyframe(0.0f, 1.0f, 2.0f, 3.0f)), 0);
        Expect("AddKey (Keyframe) taken", curve.AddKey(new Keyframe(0.0f, 9.0f)), -1);
        Expect("slopes kept as given", curve[0], new Keyframe(0.0f, 1.0f, 2.0f, 3.0f));
        Expect("AddKey after, smoothed", curve.AddKey(2.0f, 5.0f), 2);
        // Smoothed with weight 0: the middle key's slope is the mean of its
        // neighbours' secants, (5 - 1) / 1 and 0 over 1.
        Expect("middle key smoothed", curve[1].inSlope + "/" + curve[1].outSlope, "2/2");
        Expect("MoveKey to the end", curve.MoveKey(0, new Keyframe(3.0f, 4.0f)), 2);
        Expect("keys after MoveKey", curve[2], new Keyframe(3.0f, 4.0f));
        curve.RemoveKey(0);
        Expect("RemoveKey", curve.length, 2);
        curve.SmoothTangents(0, 0.0f);
        // The first key: its slopes follow the secant to its one neighbour.
        Expect("SmoothTangents of the first key", curve[0].outSlope, -1.0f);

        foreach (int index in new int[] { -1, 2, 100 })
        {
            Expect("indexer at " + index, Raised(() => { Keyframe k = curve[index]; }), "IndexOutOfRangeException");
            Expect("MoveKey at " + index, Raised(() => curve.MoveKey(index, new Keyframe(9, 9))), "IndexOutOfRangeException");
            Expect("RemoveKey at " + index, Raised(() => curve.RemoveKey(index)), "IndexOutOfRangeException");
            Expect("SmoothTangents at " + index, Raised(() => curve.SmoothTangents(index, 0)), "IndexOutOfRangeException");
        }
        Expect("keys after the refused calls", curve.length, 2);

        // Sorted by time; equal times keep their order.
        curve.keys = new Keyframe[] { new Keyframe(3, 1), new Keyframe(1, 2), new Keyframe(3, 3), new Keyframe(0, 4) };
        Expect("keys sorted", curve.keys, new Keyframe[] { new Keyframe(0, 4), new Keyframe(1, 2), new Keyframe(3, 1), new Keyframe(3, 3) });
        Keyframe[] taken = curve.keys;
        taken[0].value = 100;
        Expect("keys are a copy", curve[0].value, 4.0f);
        curve.keys = null;
        Expect("null keys", curve.length, 0);

        int[][] wraps = { new int[] { 0, 8 }, new int[] { 1, 8 }, new int[] { 2, 2 }, new int[] { 4, 4 }, new int[] { 8, 8 }, new int[] { 3, 8 } };
        foreach (int[] row in wraps)
        {
            curve.preWrapMode = (WrapMode)row[0];
            curve.postWrapMode = (WrapMode)row[0];
            Expect("preWrapMode of " + row[0], (int)curve.preWrapMode, row[1]);
            Expect("postWrapMode of " + row[0], (int)curve.postWrapMode, row[1]);
        }
        Expect("a new curve's wrap", (int)new AnimationCurve().preWrapMode, 8);
        Trace.Add("Editing: done");
        return new double[0];
    }

    // A curve object whose constructor never ran holds no native curve.
    public static double[] Unconstructed(double[] unused)
    {
        AnimationCurve bare = (AnimationCurve)FormatterServices.GetUninitializedObject(typeof(AnimationCurve));
        Expect("Evaluate", Raised(() => bare.Evaluate(0)), "NullReferenceException");
        Expect("keys", Raised(() => { Keyframe[] k = bare.keys; }), "NullReferenceException");
        Expect("set keys", Raised(() => bare.keys = new Keyframe[1]), "NullReferenceException");
        Expect("AddKey", Raised(() => bare.AddKey(0, 0)), "NullReferenceException");
        Expect("AddKey (Keyframe)", Raised(() => bare.AddKey(new Keyframe())), "NullReferenceException");
        Expect("MoveKey", Raised(() => bare.MoveKey(0, new Keyframe())), "NullReferenceException");
        Expect("RemoveKey", Raised(() => bare.RemoveKey(0)), "NullReferenceException");
        Expect("length", Raised(() => { int n = bare.length; }), "NullReferenceException");
        Expect("indexer", Raised(() => { Keyframe k = bare[0]; }), "NullReferenceException");
        Expect("SmoothTangents", Raised(() => bare.SmoothTangents(0, 0)), "NullReferenceException");
        Expect("preWrapMode", Raised(() => { WrapMode m = bare.preWrapMode; }), "NullReferenceException");
        Expect("set postWrapMode", Raised(() => bare.postWrapMode = WrapMode.Loop), "NullReferenceException");
        GC.SuppressFinalize(bare);
        Trace.Add("Unconstructed: done");
        return new double[0];
    }

    // Arguments: the key count, then time, value, in and out slope per key,
    // then the times to evaluate at; the values at those times.
    public static double[] Evaluate(double[] arguments)
    {
        int count = (int)arguments[0];
        Keyframe[] keys = new Keyframe[count];
        for (int i = 0; i < count; ++i)
            keys[i] = new Keyframe((float)arguments[1 + 4 * i], (float)arguments[2 + 4 * i], (float)arguments[3 + 4 * i], (float)arguments[4 + 4 * i]);
        AnimationCurve curve = new AnimationCurve(keys);
        curve.preWrapMode = WrapMode.PingPong;
        curve.postWrapMode = WrapMode.Loop;
        double[] values = new double[arguments.Length - 1 - 4 * count];
        for (int i = 0; i < values.Length; ++i)
            values[i] = curve.Evaluate((float)arguments[1 + 4 * count + i]);
        return values;
    }

    static AnimationCurve[] s_Kept;
    static AnimationEvent[] s_KeptEvents;

    // Curves and events made and dropped for the finalizer thread while others are used.
    public static double[] Churn(double[] arguments)
    {
        if (s_Kept == null)
        {
            s_Kept = new AnimationCurve[10];
            for (int i = 0; i < s_Kept.Length; ++i)
                s_Kept[i] = AnimationCurve.MakeLinear(0, 0, 1, i);
        }
        for (int i = 0; i < (int)arguments[0]; ++i)
            new AnimationCurve(new Keyframe(0, i), new Keyframe(1, i + 1)).AddKey(0.5f, 3);
        if (s_KeptEvents == null)
        {
            s_KeptEvents = new AnimationEvent[10];
            for (int i = 0; i < s_KeptEvents.Length; ++i)
                s_KeptEvents[i] = new AnimationEvent();
        }
        for (int i = 0; i < (int)arguments[0]; ++i)
        {
            AnimationEvent dropped = new AnimationEvent();
            dropped.functionName = "Dropped" + i;
            dropped.data = "a string the record owns";
        }
        double sum = 0;
        for (int i = 0; i < s_KeptEvents.Length; ++i)
        {
            s_KeptEvents[i].intParameter += 1;
            s_KeptEvents[i].functionName = "Kept" + s_KeptEvents[i].intParameter;
            Expect("kept event", s_KeptEvents[i].functionName, "Kept" + s_KeptEvents[i].intParameter);
        }
        foreach (AnimationCurve kept in s_Kept)
        {
            kept.AddKey(0.25f, 1);
            sum += kept.Evaluate(0.75f);
            kept.RemoveKey(1);
        }
        return new double[] { sum };
    }
}
