using System.Collections.Generic;
using ZorvaEngine;

// Draws and clock readings of scripts, handed back for the native test to
// recompute.
public static class RandomProbe
{
    // Seeds with a[0], then every kind of draw in a fixed order.
    public static double[] Draws(double[] a)
    {
        List<double> o = new List<double>();
        Random.seed = (int)a[0];
        o.Add(Random.seed);
        o.Add(Random.seed);
        o.Add(Random.value);
        o.Add(Random.seed);
        o.Add(Random.Range(-3.0f, 5.0f));
        o.Add(Random.Range(0, 10));
        o.Add(Random.Range(10, 0));
        o.Add(Random.Range(5, 5));
        o.Add(Random.Range(int.MinValue, int.MaxValue));
        o.Add(Random.Range(int.MaxValue, int.MinValue));
        Vector3 inside = Random.insideUnitSphere;
        o.Add(inside.x);
        o.Add(inside.y);
        o.Add(inside.z);
        Vector3 on = Random.onUnitSphere;
        o.Add(on.x);
        o.Add(on.y);
        o.Add(on.z);
        Vector2 disc = Random.insideUnitDisc;
        o.Add(disc.x);
        o.Add(disc.y);
        Quaternion rotation = Random.rotation;
        o.Add(rotation.x);
        o.Add(rotation.y);
        o.Add(rotation.z);
        o.Add(rotation.w);
        o.Add(Random.Between(1.0f, 2.0f));
        o.Add(Random.Between(3, 9));
        o.Add(Random.Range(7, 8));
        o.Add(Random.seed);
        return o.ToArray();
    }

    // The classes' constructors do nothing and are public.
    public static double[] Construct(double[] unused)
    {
        Random.seed = 77;
        new Random();
        new Time();
        new RandomReserved();
        return new double[] { Random.seed };
    }

    static double[] TimeValues()
    {
        return new double[] {
            Time.time, Time.timeSinceLevelLoad, Time.deltaTime, Time.fixedTime, Time.fixedDeltaTime, Time.maximumDeltaTime,
            Time.smoothDeltaTime, Time.timeScale, Time.frameCount, Time.renderedFrameCount, Time.realtimeSinceStartup,
            Time.captureFramerate
        };
    }

    public static double[] Clock(double[] unused)
    {
        return TimeValues();
    }

    // Sets (fixedDeltaTime, maximumDeltaTime, timeScale, captureFramerate) in
    // that order, then reads every value.
    public static double[] SetClock(double[] a)
    {
        Time.fixedDeltaTime = (float)a[0];
        Time.maximumDeltaTime = (float)a[1];
        Time.timeScale = (float)a[2];
        Time.captureFramerate = (int)a[3];
        return TimeValues();
    }
}
