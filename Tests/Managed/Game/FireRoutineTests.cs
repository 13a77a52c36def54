using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// One shot of the fire routine stepped by hand: every code from 10 to 29 in
// both speeds, the aim's threshold and its -x band, the half turn about y,
// the recoil's positions, the rest position kept, a missing muzzle, the
// flash, and the enumerator's reset and dispose.
public static class FireRoutineTests
{
    const float shortWait = 0.25f;
    const float longWait = 0.75f;

    public static float Seconds(object yielded)
    {
        FieldInfo f = typeof(WaitForSeconds).GetField("delaySeconds", BindingFlags.Instance | BindingFlags.NonPublic);
        return (float)f.GetValue(yielded);
    }

    // The base interval of each kind, as the game's balance sets it.
    static float BaseInterval(int kind)
    {
        if (kind >= 11 && kind <= 15)
            return 0.4f;
        if (kind >= 16 && kind <= 18)
            return 2.5f;
        if (kind == 19 || kind == 20)
            return 6.0f;
        if (kind >= 21 && kind <= 23)
            return 4.0f;
        if (kind == 24)
            return 1.5f;
        if (kind == 25)
            return 1.0f;
        return 1.5f;
    }

    static List<Projectile> Active()
    {
        List<Projectile> list = new List<Projectile>();
        foreach (Projectile p in (Projectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(Projectile)))
            if (p.active)
                list.Add(p);
        return list;
    }

    static void DestroyShots()
    {
        foreach (Projectile p in (Projectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(Projectile)))
            ZorvaEngine.Object.DestroyImmediate(p.gameObject);
    }

    static bool Near(Vector3 a, Vector3 b)
    {
        return (a - b).squaredLength < 1e-10f;
    }

    // A unit of the kind with a pool to shoot through and a target above it.
    static PlacedUnit Rig(Checks c, int kind, out GameObject target)
    {
        PlacedUnitTests.MakePool(c);
        PlacedUnit unit = PlacedUnitTests.MakeUnit(c, kind);
        unit.shortWait = shortWait;
        unit.longWait = longWait;
        unit.turret.rotation = Quaternion.FromEulerDegrees(0, 0, 20);
        target = c.Make("Target");
        target.transform.position = new Vector3(0, 5, 0);
        return unit;
    }

    public static string EveryCodeFrom10To29ShootsWaitsAndEndsInBothSpeeds()
    {
        Checks c = new Checks();
        try
        {
            c.Row("construction");
            PlacedUnit fresh = c.Make("Fresh").AddComponent<PlacedUnit>();
            c.Equal(100.0f, fresh.shortWait, "short wait");
            c.Equal(1.0f, fresh.longWait, "long wait");
            c.Equal(2.0f, fresh.shotInterval, "shot interval");
            c.DestroyMade();
            for (int kind = 10; kind <= 29; ++kind)
            {
                for (int fast = 0; fast <= 1; ++fast)
                {
                    c.Row("kind " + kind + (fast == 1 ? " fast" : ""));
                    PlacedUnit.shotTimeFactor = fast == 1 ? 0.5f : 1.0f;
                    GameObject target;
                    PlacedUnit unit = Rig(c, kind, out target);
                    unit.muzzleFlashPrefab = c.Make("Flash");
                    IEnumerator routine = unit.FireRoutine(target, target.transform.position);
                    bool shoots = kind >= 11 && kind <= 28;
                    bool recoils = kind >= 16 && kind <= 18;
                    bool yielded = routine.MoveNext();
                    c.Equal(shoots, yielded, "the first step yields");
                    List<Projectile> shots = Active();
                    c.Equal(shoots ? 1 : 0, shots.Count, "projectiles launched");
                    Vector3 axis = unit.turret.worldAxisX;
                    bool turned = axis.y > 0.99f;
                    c.Equal(kind != 19 && kind != 20, turned, "the turret turns to the target unless the kind is 19 or 20");
                    c.Equal(1, Count("Flash(Clone)"), "one flash, also for a code that does not shoot");
                    if (shots.Count == 1)
                    {
                        Projectile p = shots[0];
                        c.Equal(kind, p.kind, "the projectile's kind");
                        c.True(Near(p.transform.position, new Vector3(1, 0, 0)), "launched at the muzzle");
                        c.True(Near(p.direction, axis), "along the turret's x axis after aiming: " + p.direction);
                        bool aimed = kind >= 19 && kind <= 25;
                        c.True(aimed ? p.target == target : p.target == null, "the target only for kinds 19 to 25");
                    }
                    float interval = (float)(BaseInterval(kind) * (fast == 1 ? 0.5 : 1.0));
                    if (!shoots)
                    {
                        c.Equal(2.0f, unit.shotInterval, "no interval written");
                        c.Equal(false, routine.MoveNext(), "ended");
                        c.True(routine.Current == null, "nothing yielded");
                    }
                    else if (!recoils)
                    {
                        c.Equal(interval, unit.shotInterval, "the next interval");
                        bool onShort = (kind >= 11 && kind <= 15) || kind >= 26;
                        c.Equal(onShort ? shortWait : longWait, Seconds(routine.Current), "the final wait");
                        c.Equal(false, routine.MoveNext(), "ends when resumed");
                    }
                    else
                    {
                        c.Equal(2.0f, unit.shotInterval, "no interval before the recoil is over");
                        float[] waits = { 0.01f, 0.02f, 0.02f, 0.02f, 0.02f, longWait };
                        for (int i = 0; i < waits.Length; ++i)
                        {
                            if (i > 0)
                                c.True(routine.MoveNext(), "resumed " + i);
                            c.Equal(waits[i], Seconds(routine.Current), "wait " + i);
                        }
                        c.Equal(interval, unit.shotInterval, "the next interval after the recoil");
                        c.Equal(false, routine.MoveNext(), "ends after the long wait");
                        c.Equal(1, Active().Count, "one projectile for the whole shot");
                    }
                    DestroyShots();
                    DestroyNamed("Flash(Clone)");
                    c.DestroyMade();
                }
            }

            c.Row("a short wait of 0");
            PlacedUnit.shotTimeFactor = 1.0f;
            GameObject aim;
            PlacedUnit zero = Rig(c, 12, out aim);
            zero.shortWait = 0;
            IEnumerator r = zero.FireRoutine(aim, aim.transform.position);
            c.True(r.MoveNext(), "still yields");
            c.Equal(0f, Seconds(r.Current), "a wait of 0");
            c.Equal(false, r.MoveNext(), "and ends one resumption later");
            DestroyShots();
        }
        finally
        {
            PlacedUnit.shotTimeFactor = 1.0f;
            GameStatics.SetRunningController(null);
        }
        return c.Report();
    }

    // The offset (-x, y, 0) whose normalised x is exactly x.
    static Vector3 OffsetWithNormalisedX(float x)
    {
        float y = (float)Math.Sqrt(1.0 - (double)x * x);
        for (int i = 0; i < 64; ++i)
        {
            Vector3 v = new Vector3(x, y, 0);
            float got = v.normalized.x;
            if (got == x)
                return v;
            y = got < x ? y * 0.9999999f : y * 1.0000001f;
        }
        return new Vector3(float.NaN, 0, 0);
    }

    // The direction in the xy plane whose angle to +x, as the engine
    // measures it, is nearest the given number from above (or from below).
    static Vector3 DirectionNearAngle(float degrees, bool above, out float measured)
    {
        double radians = degrees * Math.PI / 180.0;
        Vector3 axis = new Vector3(1, 0, 0);
        Vector3 best = new Vector3(float.NaN, 0, 0);
        measured = float.NaN;
        for (int i = -400; i <= 400; ++i)
        {
            double a = radians + i * 1e-7;
            Vector3 d = new Vector3((float)Math.Cos(a), (float)Math.Sin(a), 0);
            float angle = Vector3.AngleDegrees(axis, d);
            bool side = above ? angle >= degrees : angle <= degrees;
            if (side && (float.IsNaN(measured) || Math.Abs(angle - degrees) < Math.Abs(measured - degrees)))
            {
                measured = angle;
                best = d;
            }
        }
        return best;
    }

    public static string TheAimTurnsFromFiveDegreesResetsInTheBandAndMendsAHalfTurnAboutY()
    {
        Checks c = new Checks();
        try
        {
            float angle5, angleBelow5, angle499;
            Vector3 at5 = DirectionNearAngle(5.0f, true, out angle5);
            Vector3 below5 = DirectionNearAngle(5.0f, false, out angleBelow5);
            Vector3 at499 = DirectionNearAngle(4.99f, false, out angle499);
            Vector3 minus095 = OffsetWithNormalisedX(-0.95f);
            Vector3 inside = OffsetWithNormalisedX(-0.9500001f);
            c.True(angle5 >= 5.0f && angle5 < 5.0001f, "a direction at 5 degrees or a hair more: " + angle5);
            c.True(angleBelow5 < 5.0f && angleBelow5 > 4.9999f, "a direction a hair under 5 degrees: " + angleBelow5);
            c.True(angle499 <= 4.99f && angle499 > 4.9899f, "a direction at 4.99 degrees: " + angle499);
            // Turret rotation (Euler angles, or the rotation itself where
            // only that reads back with y exactly 180), offset to the target, expected:
            // "turn" (x axis along the flat direction), "keep" (rotation
            // unchanged), "rest" (local rotation zero), "half" (0, 0, 180).
            object[][] rows = {
                new object[] { "5 degrees", Vector3.zero, at5, "turn" },
                new object[] { "a hair under 5 degrees", Vector3.zero, below5, "keep" },
                new object[] { "4.99 degrees", Vector3.zero, at499, "keep" },
                new object[] { "straight along -x", new Vector3(0, 0, 33), new Vector3(-10, 0, 0), "rest" },
                new object[] { "x -0.95 exactly", new Vector3(0, 0, 33), minus095, "turn" },
                new object[] { "x just inside -0.95", new Vector3(0, 0, 33), inside, "rest" },
                new object[] { "out of the plane", Vector3.zero, new Vector3(0, 3, 4), "turn" },
                new object[] { "y 180 kept by the threshold", new Quaternion(0, 1, 0, 0), null, "half" },
                new object[] { "(x, 180, z) kept by the threshold", new Vector3(180, 0, 180), null, "half" },
                new object[] { "y 179.99 stays", new Vector3(0, 179.99f, 0), null, "keep" },
            };
            foreach (object[] row in rows)
            {
                c.Row((string)row[0]);
                GameObject target;
                PlacedUnit unit = Rig(c, 11, out target);
                if (row[1] is Quaternion)
                    unit.turret.rotation = (Quaternion)row[1];
                else
                    unit.turret.eulerDegrees = (Vector3)row[1];
                Quaternion before = unit.turret.rotation;
                Vector3 axisBefore = unit.turret.worldAxisX;
                Vector3 offset = row[2] == null ? axisBefore * 3 : (Vector3)row[2];
                if ((string)row[3] == "half")
                    c.Equal(180.0f, unit.turret.eulerDegrees.y, "the turret starts turned 180 about y");
                IEnumerator routine = unit.FireRoutine(target, unit.turret.position + offset);
                routine.MoveNext();
                Vector3 flat = new Vector3(offset.normalized.x, offset.normalized.y, 0).normalized;
                switch ((string)row[3])
                {
                    case "turn":
                        c.True(Near(unit.turret.worldAxisX, flat), "x axis along the flat direction: " + unit.turret.worldAxisX);
                        break;
                    case "keep":
                        c.True(unit.turret.rotation == before, "rotation kept: " + unit.turret.eulerDegrees);
                        break;
                    case "rest":
                        c.True(unit.turret.localEulerAngles == Vector3.zero, "local rotation zero: " + unit.turret.localEulerAngles);
                        break;
                    case "half":
                        c.True(unit.turret.rotation == Quaternion.FromEulerDegrees(0, 0, 180), "(0, 0, 180): " + unit.turret.eulerDegrees);
                        break;
                }
                DestroyShots();
                c.DestroyMade();
            }

            c.Row("a zero direction");
            GameObject t0;
            PlacedUnit still = Rig(c, 11, out t0);
            IEnumerator onSpot = still.FireRoutine(t0, still.turret.position);
            c.True(onSpot.MoveNext(), "still shoots");
            Quaternion q = still.turret.rotation;
            c.True(!float.IsNaN(q.x) && !float.IsNaN(q.y) && !float.IsNaN(q.z) && !float.IsNaN(q.w), "a rotation without NaN");
            c.True(Quaternion.FromToRotation(new Vector3(1, 0, 0), Vector3.zero) == q, "the engine's turn onto the zero vector");
            c.Equal(1, Active().Count, "one projectile");
            DestroyShots();
            c.DestroyMade();

            foreach (int kind in new int[] { 19, 20 })
            {
                c.Row("kind " + kind + " never turns");
                GameObject t;
                PlacedUnit unit = Rig(c, kind, out t);
                foreach (Vector3 offset in new Vector3[] { new Vector3(-10, 0, 0), new Vector3(0, -7, 0), new Vector3(3, 4, 0) })
                {
                    Quaternion before = unit.turret.rotation;
                    IEnumerator routine = unit.FireRoutine(t, unit.turret.position + offset);
                    c.True(routine.MoveNext(), "shoots");
                    c.True(unit.turret.rotation == before, "rotation kept for " + offset);
                }
                c.Equal(3, Active().Count, "three projectiles");
                DestroyShots();
                c.DestroyMade();
            }
        }
        finally
        {
            GameStatics.SetRunningController(null);
        }
        return c.Report();
    }

    // The test's own lerp, in double from the single-precision ends.
    internal static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        return new Vector3((float)(a.x + ((double)b.x - a.x) * t), (float)(a.y + ((double)b.y - a.y) * t),
                           (float)(a.z + ((double)b.z - a.z) * t));
    }

    static Vector3 Back(Vector3 from, Vector3 axis)
    {
        double length = Math.Sqrt((double)axis.x * axis.x + (double)axis.y * axis.y + (double)axis.z * axis.z);
        return new Vector3((float)(from.x - axis.x / length / 5), (float)(from.y - axis.y / length / 5),
                           (float)(from.z - axis.z / length / 5));
    }

    public static string KindsWithRecoilJumpBackStepHomeAndKeepTheirFirstRestPosition()
    {
        Checks c = new Checks();
        try
        {
            foreach (int kind in new int[] { 16, 17, 18 })
            {
                c.Row("kind " + kind);
                GameObject target;
                PlacedUnit unit = Rig(c, kind, out target);
                unit.transform.position = new Vector3(2, 3, 0);
                Vector3 rest = unit.turret.position;
                c.Equal(PlacedUnit.unsetPosition, unit.currentPosition, "no rest position before the first shot");
                for (int shot = 0; shot < 2; ++shot)
                {
                    Vector3 from = unit.turret.position;
                    IEnumerator routine = unit.FireRoutine(target, target.transform.position);
                    c.True(routine.MoveNext(), "shot " + shot + " launches");
                    c.True(Near(rest, unit.currentPosition), "shot " + shot + ": the rest position is the first shot's");
                    Vector3 axis = unit.turret.worldAxisX;
                    c.True(Near(from, unit.turret.position), "shot " + shot + ": no move before the first wait");
                    Vector3 back = Back(from, axis);
                    float t = 0;
                    Vector3[] expected = new Vector3[5];
                    expected[0] = back;
                    for (int i = 1; i <= 3; ++i)
                    {
                        expected[i] = Lerp(back, rest, t);
                        t = t + 0.3f;
                    }
                    expected[4] = rest;
                    for (int i = 0; i < expected.Length; ++i)
                    {
                        c.True(routine.MoveNext(), "shot " + shot + " resumed " + (i + 1));
                        Vector3 at = unit.turret.position;
                        c.True(Near(expected[i], at), "shot " + shot + " after resume " + (i + 1) + ": expected " +
                               expected[i].ToString("R") + ", got " + at.ToString("R"));
                    }
                    c.True(Math.Abs(Vector3.Distance(back, from) - 0.2f) < 1e-6f, "0.2 units back");
                    c.Equal(false, routine.MoveNext(), "shot " + shot + " ends");
                    // Moved after its first shot: it still returns to the first rest position.
                    unit.transform.position = new Vector3(-4, 1, 0);
                }
                DestroyShots();
                c.DestroyMade();
            }
        }
        finally
        {
            GameStatics.SetRunningController(null);
        }
        return c.Report();
    }

    // A unit whose kind changes while a recoil runs: the shot keeps the set
    // it began with and still comes home.
    public static string ARecoilKeepsItsSetWhenTheKindChangesMidway()
    {
        Checks c = new Checks();
        try
        {
            GameObject target;
            PlacedUnit unit = Rig(c, 16, out target);
            Vector3 rest = unit.turret.position;
            IEnumerator routine = unit.FireRoutine(target, target.transform.position);
            routine.MoveNext();
            Vector3 back = Back(rest, unit.turret.worldAxisX);
            unit.SetType(17);
            c.True(routine.MoveNext(), "resumed");
            c.True(Near(back, unit.turret.position), "back by the shot's own recoil: " + unit.turret.position.ToString("R"));
            int resumes = 1;
            while (routine.MoveNext())
                ++resumes;
            c.Equal(5, resumes, "resumes: after the first wait, the four steps, the last wait");
            c.True(Near(rest, unit.turret.position), "home at the rest position");
            c.Equal(2.5f, unit.shotInterval, "the interval of the shot's kind");
            DestroyShots();
        }
        finally
        {
            GameStatics.SetRunningController(null);
        }
        return c.Report();
    }

    static void DestroyNamed(string name)
    {
        foreach (GameObject go in (GameObject[])ZorvaEngine.Object.FindObjectsOfType(typeof(GameObject)))
            if (go.name == name)
                ZorvaEngine.Object.DestroyImmediate(go);
    }

    static int Count(string name)
    {
        int n = 0;
        foreach (GameObject go in (GameObject[])ZorvaEngine.Object.FindObjectsOfType(typeof(GameObject)))
            if (go.name == name)
                ++n;
        return n;
    }

    public static string TheFlashTheMissingMuzzleAndTheEnumeratorsEnds()
    {
        Checks c = new Checks();
        try
        {
            c.Row("the flash");
            GameObject target;
            PlacedUnit unit = Rig(c, 21, out target);
            unit.muzzleFlashPrefab = c.Make("Flash");
            IEnumerator routine = unit.FireRoutine(target, target.transform.position);
            routine.MoveNext();
            GameObject clone = GameObject.Find("Flash(Clone)");
            c.True(clone != null, "a flash made");
            if (clone != null)
            {
                c.True(Near(new Vector3(1, 0, 0), clone.transform.position), "at the muzzle");
                c.True(clone.transform.rotation == Quaternion.FromEulerDegrees(0, 0, 180), "turned (0, 0, 180)");
                foreach (FieldInfo f in typeof(FireRoutine).GetFields(BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public))
                    c.True(!ReferenceEquals(f.GetValue(routine), clone), "not kept in " + f.Name);
                ZorvaEngine.Object.DestroyImmediate(clone);
            }
            routine.MoveNext();
            routine.MoveNext();
            c.Equal(0, Count("Flash(Clone)"), "one flash per shot");
            DestroyShots();
            c.DestroyMade();

            foreach (bool withFlash in new bool[] { false, true })
            {
                c.Row("no muzzle" + (withFlash ? ", with a flash" : ""));
                PlacedUnit bare = Rig(c, 16, out target);
                ZorvaEngine.Object.DestroyImmediate(bare.transform.Find(FireRoutine.muzzleName).gameObject);
                if (withFlash)
                    bare.muzzleFlashPrefab = c.Make("Flash");
                IEnumerator broken = bare.FireRoutine(target, target.transform.position);
                c.RaisesType(typeof(NullReferenceException), () => broken.MoveNext(), "the null-reference error");
                c.Equal(0, Active().Count, "nothing launched");
                c.Equal(0, Count("Flash(Clone)"), "no flash");
                c.Equal(2.0f, bare.shotInterval, "no interval written");
                DestroyShots();
                c.DestroyMade();
            }

            c.Row("started as a coroutine");
            PlacedUnit started = Rig(c, 13, out target);
            started.StartCoroutine(started.FireRoutine(target, target.transform.position));
            c.Equal(1, Active().Count, "the first step runs inside the start call");
            c.True(started.turret.worldAxisX.y > 0.99f, "turned by then");
            c.Equal(0.4f, started.shotInterval, "and the interval written");
            DestroyShots();
            c.DestroyMade();

            c.Row("reset and dispose");
            PlacedUnit plain = Rig(c, 11, out target);
            IEnumerator<object> typed = (IEnumerator<object>)plain.FireRoutine(target, target.transform.position);
            c.RaisesType(typeof(NotSupportedException), () => typed.Reset(), "reset is not supported");
            typed.Dispose();
            c.Equal(false, typed.MoveNext(), "disposed before its first step: ends");
            c.Equal(0, Active().Count, "and launches nothing");
            IEnumerator<object> second = (IEnumerator<object>)plain.FireRoutine(target, target.transform.position);
            c.True(second.MoveNext(), "shoots");
            c.Same(second.Current, ((IEnumerator)second).Current, "both current accessors give the wait");
            second.Dispose();
            c.Equal(false, second.MoveNext(), "disposed in its wait: ends");
            DestroyShots();
        }
        finally
        {
            GameStatics.SetRunningController(null);
        }
        return c.Report();
    }
}
