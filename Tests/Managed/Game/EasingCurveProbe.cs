using System;
using ZorvaEngine;

// The easing curves for the native tests: values through FunctionFor for
// rows of arguments, what FunctionFor hands out, and EaseVector's order.
public static class EasingCurveProbe
{
    // Rows of (kind, start, distance, elapsed, duration): the kind's curve there.
    public static double[] Curves(double[] rows)
    {
        double[] values = new double[rows.Length / 5];
        for (int i = 0; i < values.Length; ++i)
        {
            EaseFunction curve = Easing.FunctionFor((EaseKind)(int)rows[5 * i]);
            values[i] = curve((float)rows[5 * i + 1], (float)rows[5 * i + 2], (float)rows[5 * i + 3], (float)rows[5 * i + 4]);
        }
        return values;
    }

    // For each kind value: traces "<value>: none" or "<value>: <curve's
    // method name>" and whether a second call gave a new function value.
    public static double[] Functions(double[] kinds)
    {
        foreach (double kind in kinds)
        {
            EaseFunction first = Easing.FunctionFor((EaseKind)(int)kind);
            EaseFunction second = Easing.FunctionFor((EaseKind)(int)kind);
            if (first == null || second == null)
            {
                GameTrace.Add((int)kind + ": " + (first == null && second == null ? "none" : "one of two"));
                continue;
            }
            bool separate = !ReferenceEquals(first, second);
            GameTrace.Add((int)kind + ": " + first.Method.DeclaringType.Name + "." + first.Method.Name +
                      (first.Target == null ? " static" : " bound") + (separate ? " new" : " same"));
        }
        return new double[0];
    }

    // EaseVector with a curve that traces its arguments: (start, distance,
    // elapsed, duration) of each call, and the vector returned.
    public static double[] VectorOrder(double[] arguments)
    {
        int calls = 0;
        EaseFunction tracing = delegate(float b, float c, float e, float d) {
            ++calls;
            GameTrace.Add("call " + calls + ": " + b + " " + c + " " + e + " " + d);
            return b + 100.0f * calls;
        };
        Vector3 start = new Vector3(1, 2, 3);
        Vector3 result = Easing.EaseVector(tracing, start, new Vector3(10, 20, 30), 0.25f, 2.0f);
        return new double[] { result.x, result.y, result.z, start.x, start.y, start.z };
    }

    // EaseVector over a zero distance for every curve: the returned vector's
    // three coordinates for each kind, at elapsed and duration.
    public static double[] ZeroDistance(double[] arguments)
    {
        Vector3 start = new Vector3((float)arguments[0], (float)arguments[1], (float)arguments[2]);
        double[] values = new double[22 * 3];
        for (int kind = 0; kind < 22; ++kind)
        {
            Vector3 v = Easing.EaseVector(Easing.FunctionFor((EaseKind)kind), start, Vector3.zero, (float)arguments[3],
                                          (float)arguments[4]);
            values[3 * kind] = v.x;
            values[3 * kind + 1] = v.y;
            values[3 * kind + 2] = v.z;
        }
        return values;
    }
}
