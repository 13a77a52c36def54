using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The projectiles and their pool for the native tests, which run the
// frames: a pool with a prefab for each of the 22 kinds, shots of every
// kind fired at once, their states frame by frame, and the pool's reuse
// and counts; the pool's list handling as C# tests.
public static class ProjectileProbe
{
    static GameObject poolObject;
    static ProjectilePool pool;
    static readonly List<GameObject> prefabs = new List<GameObject>();
    static readonly List<GameObject> shots = new List<GameObject>();
    static readonly Dictionary<int, bool> created = new Dictionary<int, bool>();
    static GameObject target;

    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    static GameObject MakePrefab(int kind, string name)
    {
        GameObject prefab = GameObject.CreatePrimitive(PrimitiveType.Cube);
        prefab.name = name;
        GameObject glow = GameObject.CreatePrimitive(PrimitiveType.Plane);
        glow.name = "Glow";
        glow.transform.parent = prefab.transform;
        prefab.AddComponent<Projectile>();
        prefab.transform.position = new Vector3(-50, -50, 0);
        prefabs.Add(prefab);
        return prefab;
    }

    // The prefab whose copies keep their renderer.
    static string KeptName
    {
        get { string n = Projectile.keepRendererNames[0]; return n.Substring(0, n.Length - "(Clone)".Length); }
    }

    // "fast": a pool whose prefab of kind 13, its renderer off, is copied
    // under one of the names that keep their renderer, and a target at (100, 0, 0); the speed mode set.
    public static string MakePool(string fast)
    {
        Projectile.SetFastMode(fast == "1");
        PauseToggle.paused = false;
        poolObject = new GameObject("Pool");
        pool = poolObject.AddComponent<ProjectilePool>();
        for (int i = 0; i < Projectile.kinds.Length; ++i)
        {
            int kind = Projectile.kinds[i];
            pool.prefabs[i] = MakePrefab(kind, kind == 13 ? KeptName : "Shot" + kind);
            if (kind == 13)
                pool.prefabs[i].renderer.enabled = false;
        }
        target = new GameObject("Target");
        target.transform.position = new Vector3(100, 0, 0);
        return "";
    }

    static GameObject Fire(int kind, Vector3 at, Vector3 direction)
    {
        GameObject shot = pool.Fire(kind, at, direction, target);
        if (shot != null)
        {
            created[shot.GetInstanceID()] = true;
            if (!shots.Contains(shot))
                shots.Add(shot);
        }
        return shot;
    }

    // Every kind from the origin along +x at the target; per kind
    // "kind speed damage factor renderer" lines.
    public static string FireEveryKind(string unused)
    {
        List<string> lines = new List<string>();
        foreach (int kind in Projectile.kinds)
        {
            GameObject shot = Fire(kind, Vector3.zero, new Vector3(1, 0, 0));
            Projectile p = shot.GetComponent<Projectile>();
            lines.Add(kind + " " + R(p.speed) + " " + p.damage + " " + R(p.SpeedFactor()) + " " + (shot.renderer.enabled ? 1 : 0));
        }
        return string.Join("\n", lines.ToArray());
    }

    // Per shot fired, in order: "active x y z".
    public static string ShotStates(string unused)
    {
        List<string> lines = new List<string>();
        foreach (GameObject shot in shots)
        {
            Projectile p = shot.GetComponent<Projectile>();
            Vector3 at = shot.transform.position;
            lines.Add((p.active ? 1 : 0) + " " + R(at.x) + " " + R(at.y) + " " + R(at.z));
        }
        return string.Join("\n", lines.ToArray());
    }

    // "kind x y z": one shot along +x; its instance ID and the count of
    // shot objects the probe has seen.
    public static string FireOne(string argument)
    {
        string[] a = argument.Split(' ');
        Vector3 at = new Vector3(float.Parse(a[1], CultureInfo.InvariantCulture), float.Parse(a[2], CultureInfo.InvariantCulture),
                                 float.Parse(a[3], CultureInfo.InvariantCulture));
        GameObject shot = Fire(int.Parse(a[0]), at, new Vector3(1, 0, 0));
        if (shot == null)
            return "none";
        return shot.GetInstanceID() + " " + created.Count;
    }

    // "active renderer second-renderer x y z free" of the shot with that
    // instance ID; free: the entries of its kind's free list.
    public static string ShotState(string id)
    {
        foreach (GameObject shot in shots)
        {
            if (shot.GetInstanceID() != int.Parse(id))
                continue;
            Projectile p = shot.GetComponent<Projectile>();
            Vector3 at = shot.transform.position;
            Renderer glow = shot.transform.Find("Glow").renderer;
            return (p.active ? 1 : 0) + " " + (shot.renderer.enabled ? 1 : 0) + " " + (glow.enabled ? 1 : 0) + " " + R(at.x) + " "
                   + R(at.y) + " " + R(at.z) + " " + pool.ListForKind(p.kind).Count;
        }
        return "unknown";
    }

    // The shots in flight now, and the shot objects made so far.
    public static string InFlight(string unused)
    {
        int flying = 0;
        foreach (GameObject shot in shots)
            if (shot.GetComponent<Projectile>().active)
                ++flying;
        int objects = ((Projectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(Projectile))).Length - prefabs.Count;
        return flying + " " + objects;
    }

    public static string Pause(string on)
    {
        PauseToggle.paused = on == "1";
        return "";
    }

    // Moves the target, or destroys it ("gone").
    public static string MoveTarget(string argument)
    {
        if (argument == "gone")
        {
            ZorvaEngine.Object.DestroyImmediate(target);
            return "";
        }
        string[] a = argument.Split(' ');
        target.transform.position = new Vector3(float.Parse(a[0], CultureInfo.InvariantCulture),
                                                float.Parse(a[1], CultureInfo.InvariantCulture), 0);
        return "";
    }

    public static string TearDown(string unused)
    {
        foreach (GameObject shot in shots)
            if (shot != null)
                ZorvaEngine.Object.DestroyImmediate(shot);
        foreach (GameObject prefab in prefabs)
            if (prefab != null)
                ZorvaEngine.Object.DestroyImmediate(prefab);
        if (poolObject != null)
            ZorvaEngine.Object.DestroyImmediate(poolObject);
        if (target != null)
            ZorvaEngine.Object.DestroyImmediate(target);
        shots.Clear();
        prefabs.Clear();
        created.Clear();
        Projectile.SetFastMode(false);
        PauseToggle.paused = false;
        return "";
    }

    public static string ReturnsListAnObjectOnceWhenAskedOnlyIfAbsent()
    {
        Checks c = new Checks();
        ProjectilePool p = c.Make("Pool").AddComponent<ProjectilePool>();
        GameObject a = c.Make("A");
        GameObject b = c.Make("B");
        p.Return(12, a, true);
        p.Return(12, a, true);
        c.Equal(1, p.ListForKind(12).Count, "a double return only if absent");
        p.Return(12, b, true);
        c.Equal(2, p.ListForKind(12).Count, "another object");
        p.Return(12, a, false);
        c.Equal(3, p.ListForKind(12).Count, "a return not only if absent lists it again");
        c.Equal(0, p.ListForKind(11).Count, "the other kinds' lists");
        foreach (int kind in new int[] { 0, 1, 2, 7, 10, 29, -1 })
        {
            c.Row("kind " + kind);
            c.True(p.ListForKind(kind) == null, "no list");
            c.True(p.PrefabForKind(kind) == null, "no prefab");
        }
        return c.Report();
    }

    public static string AKindWithoutPrefabOrListIsRefusedWithNone()
    {
        Checks c = new Checks();
        ProjectilePool p = c.Make("Pool").AddComponent<ProjectilePool>();
        foreach (int kind in new int[] { 7, 11, 0 })
        {
            c.Row("kind " + kind);
            c.True(p.Fire(kind, Vector3.zero, new Vector3(1, 0, 0), null) == null, "none fired");
        }
        return c.Report();
    }
}
