using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// Wave units on a real map grid for the native tests, which run the
// frames: a one-cell corridor whose route turns right, up, left, up,
// right, down and right again, the units' batches, a spawner whose reports
// the log shows, projectiles that hit them, and a controller whose hub
// announces board changes.
public static class WaveUnitProbe
{
    static MapGrid grid;
    static GameController controller;
    static GameObject controllerObject;
    static WaveSpawner spawner;
    static GameObject spawnerObject;
    static ProjectilePool pool;
    static EffectPool effects;
    static readonly List<GameObject> made = new List<GameObject>();
    static readonly List<WaveUnit> units = new List<WaveUnit>();
    static readonly List<GameObject> shots = new List<GameObject>();

    // The corridor's turns, as cells.
    static readonly int[,] corners = { { 0, 7 }, { 3, 7 }, { 3, 10 }, { 1, 10 }, { 1, 12 }, { 6, 12 }, { 6, 3 }, { 19, 3 } };

    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    static float F(string s)
    {
        return float.Parse(s, CultureInfo.InvariantCulture);
    }

    static GameObject Keep(GameObject go)
    {
        made.Add(go);
        return go;
    }

    // The level: controller, grid over the corridor, batches and spawner;
    // the route as "x,y" centres.
    public static string MakeLevel(string unused)
    {
        PauseToggle.paused = false;
        WaveUnit.speedFactor = 1.0f;
        GameState.livesLostThisWave = 0;
        GameState.unitsKilled = 0;
        GameState.moneyThisWave = 0;
        controllerObject = Keep(new GameObject(SavedProgress.ControllerObjectName));
        controller = controllerObject.AddComponent<GameController>();
        GameStatics.SetRunningController(controller);
        pool = controllerObject.AddComponent<ProjectilePool>();
        controller.ownComponentA = pool;
        // Two hit and two death effects on the effect sheet's batch.
        GameObject sheet = Keep(new GameObject(SpriteQuadManagerCache.Name6));
        sheet.active = false;
        sheet.AddComponent<QuadBatch>().growthBlockSize = 4;
        sheet.active = true;
        controllerObject.AddComponent<AudioSource>();
        effects = controllerObject.AddComponent<EffectPool>();
        effects.effectPrefab = Keep(new GameObject("Effect"));
        effects.largeEffectCount = 2;
        effects.smallEffectCount = 2;
        grid = new MapGrid();
        controller.grid = grid;
        grid.AttachToController(controller);
        bool[,] open = new bool[20, 15];
        for (int i = 0; i + 1 < corners.GetLength(0); ++i)
        {
            int x0 = corners[i, 0], y0 = corners[i, 1], x1 = corners[i + 1, 0], y1 = corners[i + 1, 1];
            for (int x = Math.Min(x0, x1); x <= Math.Max(x0, x1); ++x)
                for (int y = Math.Min(y0, y1); y <= Math.Max(y0, y1); ++y)
                    open[x, y] = true;
        }
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 15; ++y)
                if (!open[x, y])
                    grid.BlockCell(new Vector2(x, y));
        grid.StartPosition = MapGrid.CellToWorld(new Vector2(0, 7));
        grid.GoalPosition = MapGrid.CellToWorld(new Vector2(19, 3));
        Vector2[] route = grid.FindSpawnPath(false);
        GameConstants.spawnPosition = new Vector3(route[0].x, route[0].y, 2.8f);
        foreach (string name in WaveUnit.batchNames)
        {
            GameObject b = Keep(new GameObject(name));
            b.active = false;
            b.AddComponent<QuadBatch>().growthBlockSize = 4;
            b.active = true;
        }
        spawnerObject = Keep(new GameObject("Spawner"));
        spawner = spawnerObject.AddComponent<WaveSpawner>();
        List<string> points = new List<string>();
        foreach (Vector2 p in route)
            points.Add(R(p.x) + "," + R(p.y));
        return string.Join(" ", points.ToArray());
    }

    // "type speed health [lost]": a unit at the spawn point with a sprite
    // and a health bar, on the level's grid or, with "lost", on a grid that
    // has no route; its index.
    public static string MakeUnit(string argument)
    {
        string[] a = argument.Split(' ');
        GameObject go = Keep(new GameObject("Walker"));
        go.transform.position = GameConstants.spawnPosition;
        GameObject sprite = GameObject.CreatePrimitive(PrimitiveType.Plane);
        sprite.name = WaveUnit.spriteName;
        sprite.renderer.material = new Material("Shader \"Tests/UnitSprite\" { SubShader { Pass { } } }");
        sprite.transform.parent = go.transform;
        GameObject bar = new GameObject(WaveUnit.healthBarName);
        bar.transform.parent = go.transform;
        bar.transform.localScale = new Vector3(2, 1, 1);
        go.tag = UnitTargeting.enemyTag;
        WaveUnit unit = go.AddComponent<WaveUnit>();
        unit.spawner = spawner;
        unit.health = int.Parse(a[2]);
        unit.speed = F(a[1]);
        unit.unitType = int.Parse(a[0]);
        unit.grid = grid;
        if (a.Length > 3 && a[3] == "lost")
            unit.grid = new MapGrid();
        controller.hub.AddListener(unit);
        units.Add(unit);
        return (units.Count - 1).ToString();
    }

    // "gone", or "x y z pathIndex segmentT frame.u frame.v quad.u quad.v
    // speed slowed health bar.x listed".
    public static string UnitState(string index)
    {
        WaveUnit u = units[int.Parse(index)];
        if (u == null)
            return "gone " + (WaveUnit.allUnits.Count);
        Vector3 p = u.transform.position;
        Vector2 uv = u.quad == null ? new Vector2(-1, -1) : u.quad.lowerLeftUV;
        Transform bar = u.transform.Find(WaveUnit.healthBarName);
        return R(p.x) + " " + R(p.y) + " " + R(p.z) + " " + u.pathIndex + " " + R(u.segmentT) + " " + R(u.frameShown.x) + " "
               + R(u.frameShown.y) + " " + R(uv.x) + " " + R(uv.y) + " " + R(u.speed) + " " + (u.slowed ? 1 : 0) + " " + u.health
               + " " + R(bar.localScale.x) + " " + (WaveUnit.allUnits.Contains(u) ? 1 : 0);
    }

    // Lives lost this wave, kills, money this wave, free quads of the
    // first batch.
    public static string Tally(string unused)
    {
        QuadBatch batch = GameObject.Find(WaveUnit.batchNames[0]).GetComponent<QuadBatch>();
        return GameState.livesLostThisWave + " " + GameState.unitsKilled + " " + GameState.moneyThisWave + " " + batch.FreeCount + " "
               + HubListeners();
    }

    // "kind name tag damage": a projectile of the kind at (1.5, 2.5, 0),
    // with that object name and tag ("-" for none); its index.
    public static string MakeShot(string argument)
    {
        string[] a = argument.Split(' ');
        GameObject shot = GameObject.CreatePrimitive(PrimitiveType.Cube);
        shot.transform.position = new Vector3(1.5f, 2.5f, 0);
        shot.name = a[1];
        if (a[2] != "-")
            shot.tag = a[2];
        Projectile p = shot.AddComponent<Projectile>();
        p.kind = int.Parse(a[0]);
        p.damage = int.Parse(a[3]);
        p.pool = pool;
        p.active = true;
        shots.Add(shot);
        return (shots.Count - 1).ToString();
    }

    // "unit shot": the shot's trigger touches the unit.
    public static string Hit(string argument)
    {
        string[] a = argument.Split(' ');
        WaveUnit u = units[int.Parse(a[0])];
        GameObject shot = shots[int.Parse(a[1])];
        u.OnHit(shot.collider);
        Projectile p = shot.GetComponent<Projectile>();
        return (p.active ? 1 : 0) + " " + pool.ListForKind(p.kind).Count;
    }

    // The hub's listeners, read from its list.
    static int HubListeners()
    {
        System.Reflection.FieldInfo f = typeof(EventHub).GetField("listeners", System.Reflection.BindingFlags.NonPublic
                                                                                 | System.Reflection.BindingFlags.Instance);
        return ((List<object>)f.GetValue(controller.hub)).Count;
    }

    // "small large": where the last hit and death effects were put, each
    // "x,y,z" or "-" while none was used.
    public static string Effects(string unused)
    {
        return EffectAt(effects.smallEffects, effects.nextSmallEffect) + " " + EffectAt(effects.largeEffects, effects.nextLargeEffect);
    }

    static string EffectAt(List<BatchQuad> quads, int next)
    {
        if (next < 0)
            return "-";
        Vector3 p = quads[next].client.transform.position;
        return R(p.x) + "," + R(p.y) + "," + R(p.z);
    }

    // The texture offset of the sprite's material: "u v".
    public static string SpriteOffset(string index)
    {
        Vector2 o = units[int.Parse(index)].transform.Find(WaveUnit.spriteName).renderer.material.primaryTextureOffset;
        return R(o.x) + " " + R(o.y);
    }

    // The controller's effect pool switched off.
    public static string EffectsOff(string unused)
    {
        effects.enabled = false;
        return "";
    }

    // The sprite's place: "x,y,z".
    public static string SpriteAt(string index)
    {
        Vector3 p = units[int.Parse(index)].transform.Find(WaveUnit.spriteName).position;
        return R(p.x) + "," + R(p.y) + "," + R(p.z);
    }

    // "index x y z": the unit's euler angles set; "index": read.
    public static string Angles(string argument)
    {
        string[] a = argument.Split(' ');
        Transform t = units[int.Parse(a[0])].transform;
        if (a.Length == 4)
            t.eulerDegrees = new Vector3(F(a[1]), F(a[2]), F(a[3]));
        Vector3 e = t.eulerDegrees;
        return R(e.x) + " " + R(e.y) + " " + R(e.z);
    }

    public static string BoardChanged(string unused)
    {
        GameEvent e = new GameEvent();
        e.type = GameEvent.BoardChanged;
        controller.hub.Broadcast(e);
        return "";
    }

    // "x y": opens or blocks that cell; the grid's route changes with it.
    public static string Block(string argument)
    {
        string[] a = argument.Split(' ');
        grid.BlockCell(new Vector2(F(a[0]), F(a[1])));
        return "";
    }

    public static string Pause(string on)
    {
        PauseToggle.paused = on == "1";
        return "";
    }

    public static string Fast(string on)
    {
        WaveUnit.speedFactor = on == "1" ? 2.0f : 1.0f;
        return "";
    }

    // "x y": whether a unit placed on that cell leaves every unit a route.
    public static string CanPlace(string argument)
    {
        string[] a = argument.Split(' ');
        Vector2 at = MapGrid.CellToWorld(new Vector2(F(a[0]), F(a[1])));
        return WaveUnit.CanPlaceWithoutTrapping(new Vector3(at.x, at.y, 0)) ? "yes" : "no";
    }

    // The unit's route and place in it: "count index".
    public static string Route(string index)
    {
        WaveUnit u = units[int.Parse(index)];
        return u.pathCount + " " + u.pathIndex + " " + (u.repathPending ? 1 : 0);
    }

    // The level's objects destroyed as a scene change destroys them, its
    // units on the board without their Remove; the live units left listed.
    public static string TakeDownLevel(string unused)
    {
        foreach (WaveUnit u in units)
            if (u != null)
                ZorvaEngine.Object.DestroyImmediate(u.gameObject);
        foreach (GameObject go in shots)
            if (go != null)
                ZorvaEngine.Object.DestroyImmediate(go);
        foreach (GameObject go in made)
            if (go != null)
                ZorvaEngine.Object.DestroyImmediate(go);
        units.Clear();
        shots.Clear();
        made.Clear();
        return WaveUnit.allUnits.Count.ToString(CultureInfo.InvariantCulture);
    }

    public static string TearDown(string unused)
    {
        TakeDownLevel(unused);
        WaveUnit.allUnits.Clear();
        WaveUnit.speedFactor = 1.0f;
        PauseToggle.paused = false;
        GameStatics.SetRunningController(null);
        return "";
    }
}
