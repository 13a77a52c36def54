using System;
using System.Collections.Generic;
using ZorvaEngine;

// The managed side of Benchmarks/WaveUnits.cpp, on the game's own classes:
// 100 ground units on level 8's route (the longest) walking and re-routing
// after a board change, against the grid's searches from the same cells;
// 30 placed units' ranges, each with 20 enemies inside, given the stay
// message through the engine's message delivery, against the same pairs
// given to empty handlers; 500 projectiles of a straight kind without a
// lifetime in flight, against a plain loop making the same transform calls
// for 500 objects.
public class WaveUnitsBench : MonoBehaviour
{
    const int UnitCount = 100;
    const float FrameTime = 1.0f / 30.0f;

    static MapGrid grid;
    static Vector2[] route;
    static readonly List<WaveUnit> units = new List<WaveUnit>();

    static void SetUpUnits()
    {
        if (grid != null)
            return;
        PauseToggle.paused = false;
        grid = new MapGrid();
        grid.PathFinder.RebuildNodes();
        grid.StartPosition = new Vector2(-13.2f, MapGrid.CellToWorld(new Vector2(0, 12)).y);
        grid.GoalPosition = new Vector2(12.5f, MapGrid.CellToWorld(new Vector2(19, 2)).y);
        LevelMaps maps = new LevelMaps();
        maps.SetGrid(grid);
        maps.BuildLevel8();
        route = grid.FindSpawnPath(false);
        for (int i = 0; i < UnitCount; ++i)
        {
            GameObject go = new GameObject("Walker", typeof(WaveUnit));
            WaveUnit unit = go.GetComponent<WaveUnit>();
            unit.grid = grid;
            unit.routeCode = GameConstants.routeCodeA;
            unit.unitType = 1;
            unit.speed = 1.5f;
            units.Add(unit);
        }
        PlaceUnits();
    }

    // Each unit at its own waypoint along the route, at least three
    // segments from the end, on its first route.
    static void PlaceUnits()
    {
        for (int i = 0; i < units.Count; ++i)
        {
            WaveUnit unit = units[i];
            unit.path = route;
            unit.pathCount = route.Length;
            unit.pathIndex = i * (route.Length - 4) / units.Count;
            unit.segmentT = 0;
            unit.repathPending = false;
            unit.repathRequested = false;
            unit.from = route[unit.pathIndex];
            unit.to = route[unit.pathIndex + 1];
            unit.done = false;
        }
    }

    // n board changes, each heard by every unit, which re-routes.
    public int Reroute(int n)
    {
        SetUpUnits();
        GameEvent change = new GameEvent();
        change.type = GameEvent.BoardChanged;
        int found = 0;
        for (int round = 0; round < n; ++round)
        {
            for (int i = 0; i < units.Count; ++i)
            {
                WaveUnit unit = units[i];
                unit.OnGameEvent(change);
                if (unit.repathRequested)
                {
                    unit.Repath();
                    unit.repathRequested = false;
                }
                found += unit.pathCount;
            }
            PlaceUnits();
        }
        return found;
    }

    // The same searches, from every unit's segment end, called directly.
    public int DirectSearches(int n)
    {
        SetUpUnits();
        int found = 0;
        for (int round = 0; round < n; ++round)
            for (int i = 0; i < units.Count; ++i)
                found += grid.FindPathFrom(units[i].to, true).Length;
        return found;
    }

    // n frames of walking; the units go back to their places every 40
    // frames, before any reaches the exit.
    public int Walk(int n)
    {
        SetUpUnits();
        int moved = 0;
        for (int frame = 0; frame < n; ++frame)
        {
            if (frame % 40 == 0)
                PlaceUnits();
            for (int i = 0; i < units.Count; ++i)
            {
                WaveUnit unit = units[i];
                unit.PathStep(FrameTime);
                unit.CheckExit();
                moved += unit.pathIndex;
            }
        }
        return moved;
    }

    // The script heap 40 walking frames take, per frame.
    public int BytesPerWalkFrame(int n)
    {
        Walk(40);
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            int collections = GC.CollectionCount(0);
            long before = GC.GetTotalMemory(false);
            Walk(40);
            long after = GC.GetTotalMemory(false);
            if (GC.CollectionCount(0) == collections)
                return (int)((after - before) / 40);
        }
        return -1;
    }

    // ---------------------------------------------------------------- targeting

    const int Ranges = 30;
    const int EnemiesPerRange = 20;
    static readonly List<GameObject> ranges = new List<GameObject>();
    static readonly List<GameObject> emptyRanges = new List<GameObject>();
    static readonly List<Collider> enemies = new List<Collider>();

    static void SetUpRanges()
    {
        if (ranges.Count != 0)
            return;
        for (int r = 0; r < Ranges; ++r)
        {
            GameObject unitObject = new GameObject("Unit");
            unitObject.transform.position = new Vector3(r, 0, 0);
            PlacedUnit placed = unitObject.AddComponent<PlacedUnit>();
            placed.SetType(11);
            GameObject turret = new GameObject(PlacedUnit.turretName);
            turret.transform.parent = unitObject.transform;
            placed.Init();
            GameObject range = new GameObject("Range");
            UnitTargeting targeting = range.AddComponent<UnitTargeting>();
            targeting.unitObject = unitObject;
            targeting.unit = placed;
            // Shot a moment ago: every stay aims and finds the interval not over.
            targeting.lastShotTime = Time.time;
            ranges.Add(range);
            emptyRanges.Add(new GameObject("EmptyRange", typeof(EmptyStay)));
            for (int e = 0; e < EnemiesPerRange; ++e)
            {
                GameObject enemy = GameObject.CreatePrimitive(PrimitiveType.Cube);
                enemy.transform.position = new Vector3(r + 1, e * 0.1f + 0.5f, 0);
                if (e == 0)
                    targeting.currentTarget = enemy;
                enemies.Add(enemy.collider);
            }
        }
    }

    // n fixed steps of 600 stay messages to the ranges.
    public int Stays(int n)
    {
        SetUpRanges();
        for (int step = 0; step < n; ++step)
            for (int r = 0; r < Ranges; ++r)
                for (int e = 0; e < EnemiesPerRange; ++e)
                    ranges[r].SendMessage("OnTriggerStay", enemies[r * EnemiesPerRange + e]);
        return n;
    }

    // The same pairs to empty handlers.
    public int EmptyStays(int n)
    {
        SetUpRanges();
        for (int step = 0; step < n; ++step)
            for (int r = 0; r < Ranges; ++r)
                for (int e = 0; e < EnemiesPerRange; ++e)
                    emptyRanges[r].SendMessage("OnTriggerStay", enemies[r * EnemiesPerRange + e]);
        return n;
    }

    // ---------------------------------------------------------------- projectiles

    const int InFlight = 500;
    const int RefiredPerFrame = 5;
    static ProjectilePool pool;
    static readonly List<Projectile> flying = new List<Projectile>();
    static readonly List<Action> steps = new List<Action>();
    static readonly List<Transform> plain = new List<Transform>();
    static readonly List<Vector3> plainDirections = new List<Vector3>();
    static int refireNext;

    static Vector3 Direction(int i)
    {
        float a = (float)(i * 0.0125);
        return new Vector3(Mathf.Cos(a), Mathf.Sin(a), 0);
    }

    static void SetUpProjectiles()
    {
        if (pool != null)
            return;
        GameObject poolObject = new GameObject("Pool");
        pool = poolObject.AddComponent<ProjectilePool>();
        for (int i = 0; i < Projectile.kinds.Length; ++i)
        {
            GameObject prefab = GameObject.CreatePrimitive(PrimitiveType.Cube);
            prefab.name = "Shot" + Projectile.kinds[i];
            prefab.AddComponent<Projectile>();
            prefab.active = false;
            pool.prefabs[i] = prefab;
        }
        for (int i = 0; i < InFlight; ++i)
        {
            Projectile p = pool.Fire(3, Vector3.zero, Direction(i), null).GetComponent<Projectile>();
            flying.Add(p);
            // The per-frame message itself, as the engine calls it.
            steps.Add((Action)Delegate.CreateDelegate(typeof(Action), p, "Update"));
            plain.Add(new GameObject("Plain").transform);
            plainDirections.Add(Direction(i));
        }
    }

    // n frames of the 500 flights, five of them retired and fired again
    // from the pool each frame.
    public int Flights(int n)
    {
        SetUpProjectiles();
        for (int frame = 0; frame < n; ++frame)
        {
            for (int i = 0; i < steps.Count; ++i)
                steps[i]();
            for (int k = 0; k < RefiredPerFrame; ++k)
            {
                int i = refireNext;
                refireNext = (refireNext + 1) % InFlight;
                flying[i].Retire(true);
                Projectile again = pool.Fire(3, Vector3.zero, Direction(i), null).GetComponent<Projectile>();
                if (again != flying[i])
                {
                    flying[i] = again;
                    steps[i] = (Action)Delegate.CreateDelegate(typeof(Action), again, "Update");
                }
            }
        }
        return n;
    }

    // The same transform calls for 500 objects.
    public int PlainFlights(int n)
    {
        SetUpProjectiles();
        float distance = (float)((double)(float)((double)1.0f * Projectile.SpeedOf(3)) * Time.deltaTime);
        for (int frame = 0; frame < n; ++frame)
            for (int i = 0; i < plain.Count; ++i)
            {
                Transform t = plain[i];
                Vector3 d = plainDirections[i];
                t.worldAxisX = d;
                t.Translate(d * distance, RelativeSpace.WorldAxes);
            }
        return n;
    }

    // The projectile objects there are.
    public int ProjectileObjects(int unused)
    {
        return ((Projectile[])FindObjectsOfType(typeof(Projectile))).Length;
    }
}

// A range whose stay handler does nothing.
public class EmptyStay : MonoBehaviour
{
    void OnTriggerStay(Collider other)
    {
    }
}
