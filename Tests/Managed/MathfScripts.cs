using System;
using System.Globalization;
using ZorvaEngine;

// The float helpers against tables of their edge cases. Each table traces
// "<name>: <n> rows", and before that one line for every row whose result
// differs (results compare bit for bit, any NaN equal to any NaN).
public static class MathfTables
{
    const float NaN = float.NaN;
    const float Inf = float.PositiveInfinity;
    // Not a constant: the compiler folds the literal NegativeZero to 0.
    static readonly float NegativeZero = BitConverter.Int32BitsToSingle(int.MinValue);

    static string Text(float value)
    {
        if (float.IsNaN(value))
            return "NaN";
        if (value == 0.0f && BitConverter.SingleToInt32Bits(value) != 0)
            return "-0";
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    static bool Same(float a, float b)
    {
        if (float.IsNaN(a) || float.IsNaN(b))
            return float.IsNaN(a) && float.IsNaN(b);
        return BitConverter.SingleToInt32Bits(a) == BitConverter.SingleToInt32Bits(b);
    }

    // Each row holds the arguments, then the expected result.
    static void Table(string name, Func<float[], float> f, params float[][] rows)
    {
        foreach (float[] row in rows)
        {
            float[] arguments = new float[row.Length - 1];
            Array.Copy(row, arguments, arguments.Length);
            float expected = row[row.Length - 1];
            float actual = f(arguments);
            if (!Same(expected, actual))
            {
                string[] texts = Array.ConvertAll(arguments, Text);
                Trace.Add(name + "(" + string.Join(", ", texts) + ") = " + Text(actual) + ", expected " + Text(expected));
            }
        }
        Trace.Add(name + ": " + rows.Length + " rows");
    }

    // The same for int arguments and results.
    static void IntTable(string name, Func<int[], int> f, params int[][] rows)
    {
        foreach (int[] row in rows)
        {
            int[] arguments = new int[row.Length - 1];
            Array.Copy(row, arguments, arguments.Length);
            int actual = f(arguments);
            if (actual != row[row.Length - 1])
            {
                string[] texts = Array.ConvertAll(arguments, v => v.ToString(CultureInfo.InvariantCulture));
                Trace.Add(name + "(" + string.Join(", ", texts) + ") = " + actual + ", expected " + row[row.Length - 1]);
            }
        }
        Trace.Add(name + ": " + rows.Length + " rows");
    }

    static float[] Row(params float[] values)
    {
        return values;
    }

    static int[] Ints(params int[] values)
    {
        return values;
    }

    static float B(bool value)
    {
        return value ? 1.0f : 0.0f;
    }

    public static double[] ClassLibraryWrappers(double[] unused)
    {
        Table("Sin", a => Mathf.Sin(a[0]), Row(0, 0), Row(Mathf.Pi, -8.74227766e-08f), Row(Inf, NaN));
        Table("Cos", a => Mathf.Cos(a[0]), Row(0, 1), Row(Mathf.Pi, -1));
        Table("Tan", a => Mathf.Tan(a[0]), Row(0, 0), Row(0.785398163f, 1));
        Table("Asin", a => Mathf.Asin(a[0]), Row(1, 1.57079637f), Row(2, NaN), Row(-1.5f, NaN));
        Table("Acos", a => Mathf.Acos(a[0]), Row(1, 0), Row(-1, 3.14159274f), Row(1.0001f, NaN));
        Table("Atan", a => Mathf.Atan(a[0]), Row(1, 0.785398185f), Row(Inf, 1.57079637f));
        Table("Atan2", a => Mathf.Atan2(a[0], a[1]), Row(1, 0, 1.57079637f), Row(0, -1, 3.14159274f), Row(-1, -1, -2.3561945f));
        Table("Sqrt", a => Mathf.Sqrt(a[0]), Row(4, 2), Row(2, 1.41421354f), Row(-1, NaN), Row(NegativeZero, NegativeZero));
        Table("Pow", a => Mathf.Pow(a[0], a[1]), Row(2, 10, 1024), Row(-8, 1.0f / 3.0f, NaN), Row(0, 0, 1));
        Table("Exp", a => Mathf.Exp(a[0]), Row(0, 1), Row(1, 2.71828175f), Row(-Inf, 0));
        Table("Log", a => Mathf.Log(a[0]), Row(1, 0), Row(0, -Inf), Row(-1, NaN));
        Table("LogBase", a => Mathf.Log(a[0], a[1]), Row(8, 2, 3), Row(100, 10, 2), Row(-8, 2, NaN));
        Table("Log10", a => Mathf.Log10(a[0]), Row(1000, 3), Row(0.1f, -1));
        Table("Floor", a => Mathf.Floor(a[0]), Row(1.5f, 1), Row(-1.5f, -2), Row(NegativeZero, NegativeZero), Row(NaN, NaN));
        Table("Ceil", a => Mathf.Ceil(a[0]), Row(1.5f, 2), Row(-1.5f, -1), Row(-0.5f, NegativeZero), Row(3, 3));
        // Halfway values go to the even neighbour.
        Table("Round", a => Mathf.Round(a[0]), Row(0.5f, 0), Row(1.5f, 2), Row(2.5f, 2), Row(3.5f, 4), Row(-0.5f, NegativeZero),
              Row(-2.5f, -2), Row(2.5000002f, 3));
        Table("FloorInt", a => Mathf.FloorInt(a[0]), Row(1.5f, 1), Row(-1.5f, -2), Row(NegativeZero, 0));
        Table("CeilInt", a => Mathf.CeilInt(a[0]), Row(1.5f, 2), Row(-1.5f, -1));
        Table("RoundInt", a => Mathf.RoundInt(a[0]), Row(-2.5f, -2), Row(2.5f, 2), Row(3.5f, 4), Row(-3.5f, -4));
        Table("Abs", a => Mathf.Abs(a[0]), Row(-2, 2), Row(2, 2), Row(NegativeZero, NegativeZero), Row(NaN, NaN), Row(-Inf, Inf));
        IntTable("AbsInt", a => Mathf.Abs(a[0]), Ints(-7, 7), Ints(7, 7), Ints(-2147483647, 2147483647));
        return new double[0];
    }

    public static double[] MinimaMaximaAndClamps(double[] unused)
    {
        // b on a tie and whenever either is NaN.
        Table("Min", a => Mathf.Min(a[0], a[1]), Row(1, 2, 1), Row(2, 1, 1), Row(NaN, 1, 1), Row(1, NaN, NaN),
              Row(0, NegativeZero, NegativeZero), Row(NegativeZero, 0, 0));
        Table("Max", a => Mathf.Max(a[0], a[1]), Row(1, 2, 2), Row(2, 1, 2), Row(NaN, 1, 1), Row(1, NaN, NaN),
              Row(0, NegativeZero, NegativeZero));
        IntTable("MinInt", a => Mathf.Min(a[0], a[1]), Ints(3, -4, -4), Ints(-4, 3, -4), Ints(int.MinValue, int.MaxValue, int.MinValue));
        IntTable("MaxInt", a => Mathf.Max(a[0], a[1]), Ints(3, -4, 3), Ints(-4, 3, 3), Ints(int.MinValue, int.MaxValue, int.MaxValue));
        // The whole row but the expected value is the array.
        Table("MinArray", a => Mathf.Min(a), Row(0), Row(3, NaN, 1, 1), Row(NaN, 1, NaN), Row(5, 5), Row(2, -1, 7, -1));
        Table("MaxArray", a => Mathf.Max(a), Row(0), Row(1, NaN, 3, 3), Row(NaN, 1, NaN), Row(2, -1, 7, 7));
        IntTable("MinIntArray", a => Mathf.Min(a), Ints(0), Ints(3, -2, 1, -2), Ints(4, 4));
        IntTable("MaxIntArray", a => Mathf.Max(a), Ints(0), Ints(3, -2, 9, 9), Ints(-4, -4));
        Table("Sign", a => Mathf.Sign(a[0]), Row(0, 1), Row(NegativeZero, 1), Row(3, 1), Row(-3, -1), Row(NaN, -1));
        // min is tested first.
        Table("Clamp", a => Mathf.Clamp(a[0], a[1], a[2]), Row(5, 10, 0, 10), Row(-5, 10, 0, 10), Row(NaN, 0, 1, NaN),
              Row(0.5f, 0, 1, 0.5f), Row(2, 0, 1, 1), Row(-1, 0, 1, 0));
        IntTable("ClampInt", a => Mathf.Clamp(a[0], a[1], a[2]), Ints(5, 10, 0, 10), Ints(-5, 10, 0, 10), Ints(7, 0, 5, 5),
                 Ints(3, 0, 5, 3));
        Table("Clamp01", a => Mathf.Clamp01(a[0]), Row(-1, 0), Row(2, 1), Row(0.25f, 0.25f), Row(NaN, NaN));
        return new double[0];
    }

    public static double[] InterpolationAndAngles(double[] unused)
    {
        Table("Lerp", a => Mathf.Lerp(a[0], a[1], a[2]), Row(0, 10, 0.5f, 5), Row(0, 10, 2, 10), Row(0, 10, -1, 0),
              Row(1, 2, NaN, NaN), Row(-1, 1, 0.25f, -0.5f));
        Table("InverseLerp", a => Mathf.InverseLerp(a[0], a[1], a[2]), Row(10, 0, 2.5f, 0.75f), Row(5, 5, 5, 0),
              Row(0, 10, 2.5f, 0.25f), Row(0, 10, -1, 0), Row(0, 10, 11, 1), Row(10, 0, 11, 0), Row(10, 0, -1, 1),
              Row(NaN, 1, 0.5f, 0));
        Table("DeltaDegrees", a => Mathf.DeltaDegrees(a[0], a[1]), Row(0, 180, 180), Row(0, 190, -170), Row(350, 10, 20),
              Row(10, 350, -20), Row(0, -180, 180), Row(720, 0, 0));
        Table("LerpDegrees", a => Mathf.LerpDegrees(a[0], a[1], a[2]), Row(350, 10, 0.5f, 360), Row(10, 350, 0.5f, 0),
              Row(0, 90, 2, 90));
        Table("HermiteInterpolate", a => Mathf.HermiteInterpolate(a[0], a[1], a[2]), Row(0, 1, 0.5f, 0.5f), Row(0, 1, -1, 0),
              Row(0, 1, 2, 1), Row(2, 4, 0.25f, 2.3125f));
        Table("Wrap", a => Mathf.Wrap(a[0], a[1]), Row(-1, 3, 2), Row(7, 3, 1), Row(3, 3, 0), Row(1, 0, NaN));
        Table("TriangleWave", a => Mathf.TriangleWave(a[0], a[1]), Row(4, 3, 2), Row(0, 3, 0), Row(3, 3, 3), Row(6, 3, 0),
              Row(-1, 3, 1));
        Table("PowerCurve", a => Mathf.PowerCurve(a[0], a[1], a[2]), Row(-0.5f, 1, 2, -0.25f), Row(0.5f, 1, 2, 0.25f),
              Row(2, 1, 2, 2), Row(-3, 1, 2, -3));
        Table("NearlyEqual", a => B(Mathf.NearlyEqual(a[0], a[1])), Row(1, 1.0000005f, 1), Row(0, 1e-30f, 0),
              Row(NaN, NaN, 0), Row(0, 1e-45f, 1), Row(1, 1.00001f, 0), Row(-5, -5, 1));
        return new double[0];
    }

    public static double[] Movement(double[] unused)
    {
        // The sign of a zero difference is 1, so a negative step moves down.
        Table("StepTowards", a => Mathf.StepTowards(a[0], a[1], a[2]), Row(0, 10, 3, 3), Row(0, 2, 3, 2), Row(5, 5, -1, 4),
              Row(0, 10, -1, -1), Row(10, 0, 3, 7), Row(0, NaN, 1, -1));
        // Not wrapped: the target is moved beside the current angle.
        Table("StepTowardsDegrees", a => Mathf.StepTowardsDegrees(a[0], a[1], a[2]), Row(350, 10, 5, 355),
              Row(10, 350, 100, -10), Row(0, 270, 45, -45));
        return new double[0];
    }

    public static double[] Powers(double[] unused)
    {
        IntTable("NextPowerOfTwo", a => Mathf.NextPowerOfTwo(a[0]), Ints(0, 0), Ints(1, 1), Ints(5, 8), Ints(8, 8),
                 Ints(1073741824, 1073741824), Ints(1073741825, int.MinValue), Ints(int.MinValue, int.MinValue), Ints(-5, 0),
                 Ints(int.MaxValue, int.MinValue));
        IntTable("ClosestPowerOfTwo", a => Mathf.ClosestPowerOfTwo(a[0]), Ints(3, 4), Ints(5, 4), Ints(6, 8), Ints(0, 0),
                 Ints(1, 1), Ints(1000, 1024), Ints(-5, 0));
        IntTable("IsPowerOfTwo", a => Mathf.IsPowerOfTwo(a[0]) ? 1 : 0, Ints(0, 1), Ints(int.MinValue, 1), Ints(6, 0),
                 Ints(64, 1), Ints(-1, 0));
        return new double[0];
    }

    // The smallest int has no positive counterpart.
    public static double[] AbsOfTheSmallestInt(double[] unused)
    {
        try
        {
            Trace.Add("Abs: " + Mathf.Abs(int.MinValue));
        }
        catch (OverflowException)
        {
            Trace.Add("Abs: OverflowException");
        }
        try
        {
            Mathf.Min((float[])null);
        }
        catch (NullReferenceException)
        {
            Trace.Add("Min: NullReferenceException");
        }
        return new double[0];
    }

    // Arguments (current, target, velocity, smoothTime, maxSpeed, deltaTime);
    // result (value, velocity), through the full form and the degree form.
    public static double[] DampedApproach(double[] a)
    {
        float velocity = (float)a[2];
        float value = Mathf.DampedApproach((float)a[0], (float)a[1], ref velocity, (float)a[3], (float)a[4], (float)a[5]);
        float degreeVelocity = (float)a[2];
        float degrees = Mathf.DampedApproachDegrees((float)a[0], (float)a[1], ref degreeVelocity, (float)a[3], (float)a[4],
                                                    (float)a[5]);
        return new double[] { value, velocity, degrees, degreeVelocity };
    }

    // The short forms read the frame's delta time; the shortest passes no
    // speed limit either.
    public static double[] DampedApproachOfTheFrame(double[] a)
    {
        float v1 = (float)a[2], v2 = (float)a[2], v3 = (float)a[2], v4 = (float)a[2];
        float r1 = Mathf.DampedApproach((float)a[0], (float)a[1], ref v1, (float)a[3]);
        float r2 = Mathf.DampedApproach((float)a[0], (float)a[1], ref v2, (float)a[3], (float)a[4]);
        float r3 = Mathf.DampedApproachDegrees((float)a[0], (float)a[1], ref v3, (float)a[3]);
        float r4 = Mathf.DampedApproachDegrees((float)a[0], (float)a[1], ref v4, (float)a[3], (float)a[4]);
        return new double[] { r1, v1, r2, v2, r3, v3, r4, v4, Time.deltaTime };
    }

    // One value per argument pair (from, to, t): Lerp, InverseLerp, Hermite,
    // LerpDegrees, Wrap (from, to), TriangleWave (from, to), NearlyEqual,
    // StepTowards (from, to, t), DeltaDegrees.
    public static double[] Formulas(double[] a)
    {
        double[] result = new double[a.Length / 3 * 9];
        for (int i = 0, o = 0; i + 2 < a.Length; i += 3)
        {
            float from = (float)a[i], to = (float)a[i + 1], t = (float)a[i + 2];
            result[o++] = Mathf.Lerp(from, to, t);
            result[o++] = Mathf.InverseLerp(from, to, t);
            result[o++] = Mathf.HermiteInterpolate(from, to, t);
            result[o++] = Mathf.LerpDegrees(from, to, t);
            result[o++] = Mathf.Wrap(from, to);
            result[o++] = Mathf.TriangleWave(from, to);
            result[o++] = Mathf.NearlyEqual(from, to) ? 1 : 0;
            result[o++] = Mathf.StepTowards(from, to, t);
            result[o++] = Mathf.DeltaDegrees(from, to);
        }
        return result;
    }

    public static double[] PerlinNoise(double[] a)
    {
        double[] result = new double[a.Length / 2];
        for (int i = 0; i < result.Length; i++)
            result[i] = Mathf.PerlinNoise((float)a[2 * i], (float)a[2 * i + 1]);
        return result;
    }
}
