using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// A placed unit with its range for the native tests, which add the
// physics (the range's trigger, the enemies' colliders and kinematic
// bodies), move the enemies and step the world: the unit's turret, muzzle
// and beams, a projectile pool with a prefab of every kind on the running
// controller, enemies carrying a wave unit that stands still, and what
// the targeting holds after each step.
public static class TargetingProbe
{
    static readonly Checks made = new Checks();
    static ProjectilePool pool;
    static PlacedUnit unit;
    static UnitTargeting targeting;
    static readonly Dictionary<string, GameObject> enemies = new Dictionary<string, GameObject>();

    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    // "kind": the unit at the origin and its range; "range-id unit-id".
    public static string Build(string kind)
    {
        TearDown("");
        PauseToggle.paused = false;
        Fast("0");
        GameObject controllerObject = made.Make(SavedProgress.ControllerObjectName);
        GameController controller = controllerObject.AddComponent<GameController>();
        controller.enabled = false;
        GameStatics.SetRunningController(controller);
        pool = controllerObject.AddComponent<ProjectilePool>();
        controller.ownComponentA = pool;
        for (int i = 0; i < Projectile.kinds.Length; ++i)
        {
            // A unit box: this host has no primitive meshes to size one from.
            GameObject prefab = made.Make("Shot" + Projectile.kinds[i]);
            prefab.AddComponent("BoxCollider");
            prefab.AddComponent<Projectile>();
            prefab.transform.position = new Vector3(-50, -50, 0);
            pool.prefabs[i] = prefab;
        }
        GameObject unitObject = made.Make("Unit");
        unit = unitObject.AddComponent<PlacedUnit>();
        unit.SetType(int.Parse(kind));
        GameObject turret = made.Make(PlacedUnit.turretName);
        turret.transform.parent = unitObject.transform;
        GameObject muzzle = made.Make(FireRoutine.muzzleName);
        muzzle.transform.parent = unitObject.transform;
        muzzle.transform.position = new Vector3(0.5f, 0, 0);
        foreach (string path in new string[] { UnitTargeting.firstBeamPath, UnitTargeting.secondBeamPath })
        {
            Transform parent = unitObject.transform;
            string[] names = path.Split('/');
            for (int i = 0; i < names.Length; ++i)
            {
                Transform found = parent.Find(names[i]);
                if (found == null)
                {
                    GameObject part = made.Keep(i == names.Length - 1 ? GameObject.CreatePrimitive(PrimitiveType.Plane) : new GameObject());
                    part.name = names[i];
                    part.transform.parent = parent;
                    found = part.transform;
                }
                parent = found;
            }
        }
        GameObject range = made.Keep(GameObject.CreatePrimitive(PrimitiveType.Sphere));
        range.name = "Range";
        range.renderer.material = new Material("Shader \"Tests/Range\" { SubShader { Pass { } } }");
        range.renderer.material.primaryColor = new Color(0.2f, 0.4f, 0.6f, 1.0f);
        targeting = range.AddComponent<UnitTargeting>();
        targeting.unitObject = unitObject;
        return range.GetInstanceID() + " " + unitObject.GetInstanceID();
    }

    // An enemy-tagged wave unit named a[0] at (a[2], a[3]).
    static WaveUnit Tagged(string[] a)
    {
        GameObject enemy = made.Make(a[0]);
        enemy.tag = UnitTargeting.enemyTag;
        enemy.transform.position = new Vector3(float.Parse(a[2], CultureInfo.InvariantCulture), float.Parse(a[3], CultureInfo.InvariantCulture), 0);
        enemies[a[0]] = enemy;
        return enemy.AddComponent<WaveUnit>();
    }

    // "name routeCode x y": an enemy standing at (x, y), moved by the test
    // alone; its instance id.
    public static string Enemy(string argument)
    {
        string[] a = argument.Split(' ');
        WaveUnit walker = Tagged(a);
        walker.enabled = false;
        walker.routeCode = int.Parse(a[1]);
        return walker.gameObject.GetInstanceID().ToString();
    }

    // "name health x y": a wave unit of an air type flying from (x, y) at 3
    // units a second with that health; its instance id.
    public static string Walker(string argument)
    {
        string[] a = argument.Split(' ');
        WaveUnit walker = Tagged(a);
        walker.unitType = WaveUnit.type9;
        walker.speed = 3.0f;
        walker.health = int.Parse(a[1]);
        return walker.gameObject.GetInstanceID().ToString();
    }

    // "kind": a projectile of the kind fired from the origin along +x; its
    // instance id.
    public static string Shoot(string kind)
    {
        GameObject shot = pool.Fire(int.Parse(kind), Vector3.zero, new Vector3(1, 0, 0), null);
        shot.tag = WaveUnit.projectileTag;
        return shot.GetInstanceID().ToString();
    }

    // "health active x": the walker's health and the last shot's state.
    public static string HitState(string name)
    {
        WaveUnit walker = enemies[name].GetComponent<WaveUnit>();
        string shots = "";
        foreach (Projectile p in (Projectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(Projectile)))
            if (p.gameObject.name.EndsWith("(Clone)"))
                shots += " " + (p.active ? 1 : 0) + " " + R(p.transform.position.x);
        return walker.health + shots;
    }

    public static string DamageOf(string kind)
    {
        return Projectile.DamageOf(int.Parse(kind)).ToString();
    }

    // "name": an untagged object of the same shape.
    public static string Stranger(string name)
    {
        GameObject other = made.Make(name);
        return other.GetInstanceID().ToString();
    }

    public static string Destroy(string name)
    {
        ZorvaEngine.Object.Destroy(enemies[name]);
        return "";
    }

    public static string Pause(string on)
    {
        PauseToggle.paused = on == "1";
        return "";
    }

    // Fast play: shots fly twice as fast and come twice as often.
    public static string Fast(string on)
    {
        Projectile.SetFastMode(on == "1");
        PlacedUnit.shotTimeFactor = on == "1" ? 0.5f : 1.0f;
        return "";
    }

    // "target queue last interval shots beams turret-x turret-y": the
    // target's name or "none", the queue's names joined by "," ("-" when
    // empty), the last shot time, the unit's shot interval, the shots
    // launched since the last report (projectiles of age 0), the beams'
    // renderers (both on 1, both off 0, unset -) and the turret's world x
    // axis.
    public static string State(string unused)
    {
        List<string> queued = new List<string>();
        foreach (GameObject g in targeting.queue)
            queued.Add(g == null ? "destroyed" : g.name);
        int shots = 0;
        foreach (Projectile p in (Projectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(Projectile)))
            if (p.active && p.age == 0)
                ++shots;
        string beams = "-";
        if (targeting.firstBeam != null && targeting.secondBeam != null)
            beams = targeting.firstBeam.enabled && targeting.secondBeam.enabled ? "1"
                    : (!targeting.firstBeam.enabled && !targeting.secondBeam.enabled ? "0" : "mixed");
        Vector3 axis = unit.turret.worldAxisX;
        string target = targeting.currentTarget == null ? "none" : targeting.currentTarget.name;
        return target + " " + (queued.Count == 0 ? "-" : string.Join(",", queued.ToArray())) + " " + R(targeting.lastShotTime) + " " +
               R(unit.shotInterval) + " " + shots + " " + beams + " " + R(axis.x) + " " + R(axis.y);
    }

    // The range's colour once its targeting has started.
    public static string RangeColour(string unused)
    {
        Color c = targeting.renderer.material.primaryColor;
        return R(c.r) + " " + R(c.g) + " " + R(c.b) + " " + R(c.a) + " " + (targeting.unit == unit ? "unit" : "no unit");
    }

    // CanHit over every attack class and route code: "c e answer" lines.
    public static string CanHitTable(string unused)
    {
        List<string> lines = new List<string>();
        GameObject holder = new GameObject("Holder");
        PlacedUnit shooter = holder.AddComponent<PlacedUnit>();
        WaveUnit enemy = holder.AddComponent<WaveUnit>();
        enemy.enabled = false;
        foreach (int c in new int[] { GameConstants.routeCodeA, GameConstants.routeCodeB, GameConstants.routeCodeC })
            foreach (int e in new int[] { GameConstants.routeCodeA, GameConstants.routeCodeB, GameConstants.routeCodeC })
            {
                shooter.attackClass = c;
                enemy.routeCode = e;
                lines.Add(c + " " + e + " " + (UnitTargeting.CanHit(shooter, enemy) ? 1 : 0));
            }
        ZorvaEngine.Object.DestroyImmediate(holder);
        return string.Join("\n", lines.ToArray());
    }

    public static string TearDown(string unused)
    {
        made.DestroyMade();
        enemies.Clear();
        foreach (Projectile p in (Projectile[])ZorvaEngine.Object.FindObjectsOfType(typeof(Projectile)))
            ZorvaEngine.Object.DestroyImmediate(p.gameObject);
        PauseToggle.paused = false;
        Fast("0");
        GameStatics.SetRunningController(null);
        return "";
    }
}
