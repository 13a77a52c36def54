using System;
using ZorvaEngine;

// The physics scene's global settings and collision switches as scripts
// reach them. The native test checks what each call left in the engine.
public static class PhysicsSettingsProbe
{
    static Collider s_First;
    static Collider s_Second;
    static Collider s_Gone;

    static bool Bool(double bits)
    {
        return ByteBool.From(bits);
    }

    // Every setting as a script reads it: gravity x, y, z, minPenetrationForPenalty,
    // bounceThreshold, sleepVelocity, sleepAngularVelocity, maxAngularVelocity,
    // solverIterationCount, penetrationPenaltyForce, bounceThresholdAlias.
    public static double[] Get(double[] unused)
    {
        Vector3 g = Physics.gravity;
        return new double[] { g.x, g.y, g.z, Physics.minPenetrationForPenalty, Physics.bounceThreshold,
                              Physics.sleepVelocity, Physics.sleepAngularVelocity, Physics.maxAngularVelocity,
                              Physics.solverIterationCount, Physics.penetrationPenaltyForce,
                              Physics.bounceThresholdAlias };
    }

    // Sets the first ten settings of Get's order from the arguments, then reads all back.
    public static double[] Set(double[] a)
    {
        Physics.gravity = new Vector3((float)a[0], (float)a[1], (float)a[2]);
        Physics.minPenetrationForPenalty = (float)a[3];
        Physics.bounceThreshold = (float)a[4];
        Physics.sleepVelocity = (float)a[5];
        Physics.sleepAngularVelocity = (float)a[6];
        Physics.maxAngularVelocity = (float)a[7];
        Physics.solverIterationCount = (int)a[8];
        Physics.penetrationPenaltyForce = (float)a[9];
        return Get(a);
    }

    public static double[] SetAlias(double[] a)
    {
        Physics.bounceThresholdAlias = (float)a[0];
        return new double[] { Physics.bounceThreshold, Physics.bounceThresholdAlias };
    }

    // (layer1, layer2, ignore bits; a fourth argument uses the two-argument form)
    // -> the pair asked in both orders.
    public static double[] IgnoreLayers(double[] a)
    {
        if (a.Length > 3)
            Physics.IgnoreLayerCollision((int)a[0], (int)a[1]);
        else
            Physics.IgnoreLayerCollision((int)a[0], (int)a[1], Bool(a[2]));
        return AskLayers(a);
    }

    public static double[] AskLayers(double[] a)
    {
        return new double[] { Physics.GetIgnoreLayerCollision((int)a[0], (int)a[1]) ? 1 : 0,
                              Physics.GetIgnoreLayerCollision((int)a[1], (int)a[0]) ? 1 : 0 };
    }

    // Keeps the colliders of the game objects "First", "Second" and "Gone".
    public static double[] Remember(double[] unused)
    {
        s_First = GameObject.Find("First").collider;
        s_Second = GameObject.Find("Second").collider;
        s_Gone = GameObject.Find("Gone").collider;
        return new double[0];
    }

    // (first, second, ignore bits; a fourth argument uses the two-argument form),
    // the colliders chosen as 0 "First", 1 "Second", 2 null, 3 "Gone". Traces
    // what the call raised.
    public static double[] Ignore(double[] a)
    {
        Collider first = Pick(a[0]);
        Collider second = Pick(a[1]);
        bool ignore = Bool(a[2]);
        bool shortForm = a.Length > 3;
        Trace.Add(Trace.Raised(() =>
        {
            if (shortForm)
                Physics.IgnoreCollision(first, second);
            else
                Physics.IgnoreCollision(first, second, ignore);
        }));
        return new double[0];
    }

    static Collider Pick(double which)
    {
        switch ((int)which)
        {
            case 0: return s_First;
            case 1: return s_Second;
            case 3: return s_Gone;
            default: return null;
        }
    }
}
