using System.Collections;
using ZorvaEngine;

// The managed side of Benchmarks/Easing.cpp: each easing curve called
// directly in a loop of its own, and a straight eased path of 1,000 slices
// against EaseVector in a plain loop.
public class EasingBench : MonoBehaviour
{
    const float B = 1.25f;
    const float C = -3.5f;
    const float D = 2.0f;
    const int kSlices = 1000;

    // Elapsed times from 0 to 1.5 durations, so that the clamps are taken too.
    static float Elapsed(int i)
    {
        return (float)(i & 1023) * (3.0f / 1024.0f);
    }

    public int Linear(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.Linear(B, C, Elapsed(i), D); return (int)s; }
    public int QuadIn(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuadIn(B, C, Elapsed(i), D); return (int)s; }
    public int QuadOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuadOut(B, C, Elapsed(i), D); return (int)s; }
    public int QuadInOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuadInOut(B, C, Elapsed(i), D); return (int)s; }
    public int CubicIn(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.CubicIn(B, C, Elapsed(i), D); return (int)s; }
    public int CubicOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.CubicOut(B, C, Elapsed(i), D); return (int)s; }
    public int CubicInOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.CubicInOut(B, C, Elapsed(i), D); return (int)s; }
    public int QuartIn(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuartIn(B, C, Elapsed(i), D); return (int)s; }
    public int QuartOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuartOut(B, C, Elapsed(i), D); return (int)s; }
    public int QuartInOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuartInOut(B, C, Elapsed(i), D); return (int)s; }
    public int QuintIn(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuintIn(B, C, Elapsed(i), D); return (int)s; }
    public int QuintOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuintOut(B, C, Elapsed(i), D); return (int)s; }
    public int QuintInOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.QuintInOut(B, C, Elapsed(i), D); return (int)s; }
    public int SineIn(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.SineIn(B, C, Elapsed(i), D); return (int)s; }
    public int SineOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.SineOut(B, C, Elapsed(i), D); return (int)s; }
    public int SineInOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.SineInOut(B, C, Elapsed(i), D); return (int)s; }
    public int ExpoIn(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.ExpoIn(B, C, Elapsed(i), D); return (int)s; }
    public int ExpoOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.ExpoOut(B, C, Elapsed(i), D); return (int)s; }
    public int ExpoInOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.ExpoInOut(B, C, Elapsed(i), D); return (int)s; }
    public int CircIn(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.CircIn(B, C, Elapsed(i), D); return (int)s; }
    public int CircOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.CircOut(B, C, Elapsed(i), D); return (int)s; }
    public int CircInOut(int n) { float s = 0.0f; for (int i = 0; i < n; ++i) s += Easing.CircInOut(B, C, Elapsed(i), D); return (int)s; }

    static readonly EaseFunction s_Curve = Easing.FunctionFor(EaseKind.QuadInOut);
    static readonly Vector3 s_From = new Vector3(1.0f, -2.0f, 0.5f);
    static readonly Vector3 s_To = new Vector3(-4.0f, 6.0f, 3.0f);

    // n points, in paths of kSlices + 2.
    public int PathPoints(int n)
    {
        float sum = 0.0f;
        for (int done = 0; done < n;)
        {
            IEnumerator path = Easing.EaseBySlices(s_Curve, s_From, s_To, kSlices);
            while (done < n && path.MoveNext())
            {
                sum += ((Vector3)path.Current).y;
                ++done;
            }
        }
        return (int)sum;
    }

    // The plain loop with each point boxed, as the path's current value is.
    public int BoxedPoints(int n)
    {
        float sum = 0.0f;
        Vector3 distance = s_To - s_From;
        for (int done = 0; done < n;)
            for (int step = 0; step <= kSlices + 1 && done < n; ++step, ++done)
            {
                object o = Easing.EaseVector(s_Curve, s_From, distance, (float)step, (float)(kSlices + 1));
                sum += ((Vector3)o).y;
            }
        return (int)sum;
    }

    // The same points from EaseVector in a loop of its own.
    public int PlainPoints(int n)
    {
        float sum = 0.0f;
        Vector3 distance = s_To - s_From;
        for (int done = 0; done < n;)
            for (int step = 0; step <= kSlices + 1 && done < n; ++step, ++done)
                sum += Easing.EaseVector(s_Curve, s_From, distance, (float)step, (float)(kSlices + 1)).y;
        return (int)sum;
    }
}
