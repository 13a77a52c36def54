using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// The managed side of Benchmarks/FireRoutines.cpp: forty placed units of
// kinds 11 to 15 on a board, each shooting whenever its shot interval has
// passed, for a number of 1/30-second frames. One loop runs each shot as the
// game's fire routine (made per shot, stepped as the engine steps it: the
// first step at once, the resume once its wait is over); the other makes
// the same transform reads and writes, flash and pool calls in a plain
// loop. Flashes and projectiles go back at the end of every frame, alike
// for both loops.
public class FireRoutineBench : MonoBehaviour
{
    const int Units = 40;
    const float FrameTime = 1.0f / 30.0f;
    static PlacedUnit[] units;
    static float[] lastShot;
    static ProjectilePool pool;
    static GameObject flashPrefab;
    static GameObject target;
    static readonly List<IEnumerator> running = new List<IEnumerator>();
    static readonly List<float> resumeAt = new List<float>();
    static int shots;

    static void SetUp()
    {
        if (units != null)
            return;
        GameObject controllerObject = new GameObject(SavedProgress.ControllerObjectName, typeof(GameController), typeof(ProjectilePool));
        GameController controller = controllerObject.GetComponent<GameController>();
        pool = controllerObject.GetComponent<ProjectilePool>();
        controller.ownComponentA = pool;
        typeof(GameController).GetField("instance", BindingFlags.Static | BindingFlags.NonPublic).SetValue(null, controller);
        for (int i = 0; i < Projectile.kinds.Length; ++i)
        {
            GameObject prefab = new GameObject("Shot" + Projectile.kinds[i], typeof(Projectile));
            prefab.active = false;
            pool.prefabs[i] = prefab;
        }
        flashPrefab = new GameObject("Flash");
        flashPrefab.active = false;
        target = new GameObject("Target");
        target.transform.position = new Vector3(0, 6, 0);
        units = new PlacedUnit[Units];
        lastShot = new float[Units];
        for (int i = 0; i < Units; ++i)
        {
            // Inactive: the benchmark's host has no frame loop to start scripts in.
            GameObject go = new GameObject("Unit" + i);
            go.active = false;
            go.transform.position = new Vector3(-12 + (i % 10) * 2.5f, -6 + (i / 10) * 2.5f, 0);
            new GameObject(PlacedUnit.turretName).transform.parent = go.transform;
            GameObject muzzle = new GameObject(FireRoutine.muzzleName);
            muzzle.transform.parent = go.transform;
            muzzle.transform.localPosition = new Vector3(0.6f, 0, 0);
            PlacedUnit unit = go.AddComponent<PlacedUnit>();
            unit.SetType(11 + i % 5);
            unit.Init();
            unit.muzzleFlashPrefab = flashPrefab;
            unit.shortWait = 0.1f;
            units[i] = unit;
        }
    }

    // Each unit starts at its own point of its interval.
    static void Restart()
    {
        for (int i = 0; i < Units; ++i)
        {
            lastShot[i] = -0.01f * i;
            units[i].shotInterval = 0.4f;
            units[i].turret.rotation = Quaternion.identity;
        }
        running.Clear();
        resumeAt.Clear();
        shots = 0;
        cleanUp.Reset();
    }

    // The wait's length, read as the engine reads it (a compiled field
    // load, not a reflective call per yield).
    static readonly Func<object, float> delayOf = MakeDelayReader();

    static Func<object, float> MakeDelayReader()
    {
        FieldInfo field = typeof(WaitForSeconds).GetField("delaySeconds", BindingFlags.Instance | BindingFlags.NonPublic);
        System.Reflection.Emit.DynamicMethod method = new System.Reflection.Emit.DynamicMethod(
            "DelayOf", typeof(float), new Type[] { typeof(object) }, typeof(FireRoutineBench).Module, true);
        System.Reflection.Emit.ILGenerator il = method.GetILGenerator();
        il.Emit(System.Reflection.Emit.OpCodes.Ldarg_0);
        il.Emit(System.Reflection.Emit.OpCodes.Castclass, typeof(WaitForSeconds));
        il.Emit(System.Reflection.Emit.OpCodes.Ldfld, field);
        il.Emit(System.Reflection.Emit.OpCodes.Ret);
        return (Func<object, float>)method.CreateDelegate(typeof(Func<object, float>));
    }

    public int Routines(int frames)
    {
        return Loop(frames, true);
    }

    public int Plain(int frames)
    {
        return Loop(frames, false);
    }

    // The board's frames: every unit whose interval has passed shoots, then
    // the waits that are over resume.
    static int Loop(int frames, bool routines)
    {
        SetUp();
        Restart();
        float now = 0;
        for (int f = 0; f < frames; ++f)
        {
            now += FrameTime;
            for (int i = 0; i < Units; ++i)
            {
                if (now - lastShot[i] < units[i].shotInterval)
                    continue;
                if (routines)
                    StartRoutine(units[i], now);
                else
                    PlainShot(units[i], now);
                lastShot[i] = now;
                ++shots;
            }
            for (int k = running.Count - 1; k >= 0; --k)
            {
                if (resumeAt[k] > now)
                    continue;
                if (running[k] != null && running[k].MoveNext())
                {
                    resumeAt[k] = now + delayOf(running[k].Current);
                    continue;
                }
                running.RemoveAt(k);
                resumeAt.RemoveAt(k);
            }
            EndFrame();
        }
        return shots;
    }

    // As the engine starts a coroutine: its first step at once.
    static void StartRoutine(PlacedUnit unit, float now)
    {
        IEnumerator routine = unit.FireRoutine(target, target.transform.position);
        if (routine.MoveNext())
        {
            running.Add(routine);
            resumeAt.Add(now + delayOf(routine.Current));
        }
    }

    // The same shot's work without the routine: the aim's reads and writes,
    // the muzzle's lookup, the flash, the launch, the interval and a wait of
    // the same length to end on.
    static void PlainShot(PlacedUnit unit, float now)
    {
        Transform turret = unit.turret;
        Vector3 direction = (target.transform.position - turret.position).normalized;
        if (!(Vector3.AngleDegrees(turret.worldAxisX, direction) < 5.0f))
        {
            if (direction.x > -1.05f && direction.x < -0.95f)
                turret.localEulerAngles = new Vector3(0, 0, 0);
            else
                turret.worldAxisX = new Vector3(direction.x, direction.y, 0);
        }
        PlacedUnit.FixUpsideDown(turret);
        Transform muzzle = unit.transform.Find(FireRoutine.muzzleName);
        Instantiate(unit.muzzleFlashPrefab, muzzle.position, Quaternion.FromEulerDegrees(0, 0, 180));
        pool.Fire(unit.kind, muzzle.position, turret.worldAxisX, null);
        unit.shotInterval = (float)((double)UnitBalance.shotTimes[unit.kind - 11] * PlacedUnit.shotTimeFactor);
        running.Add(null);
        resumeAt.Add(now + unit.shortWait);
    }

    static readonly List<GameObject> flashes = new List<GameObject>();
    static readonly System.Diagnostics.Stopwatch cleanUp = new System.Diagnostics.Stopwatch();

    // The microseconds the last loop spent in its frames' clean-up, which
    // the benchmark takes off both loops' times.
    public int CleanUpMicroseconds(int unused)
    {
        return (int)(cleanUp.Elapsed.TotalMilliseconds * 1000);
    }

    // Flashes destroyed and projectiles handed back, as their own scripts do.
    static void EndFrame()
    {
        cleanUp.Start();
        foreach (GameObject go in (GameObject[])FindObjectsOfType(typeof(GameObject)))
            if (go.name == "Flash(Clone)")
                flashes.Add(go);
        foreach (GameObject go in flashes)
            DestroyImmediate(go);
        flashes.Clear();
        foreach (Projectile p in (Projectile[])FindObjectsOfType(typeof(Projectile)))
        {
            if (!p.active)
                continue;
            p.active = false;
            pool.Return(p.kind, p.gameObject, true);
        }
        cleanUp.Stop();
    }
}
