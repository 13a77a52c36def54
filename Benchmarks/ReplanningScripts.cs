using System;
using ZorvaEngine;

// The managed side of Benchmarks/Replanning.cpp: the level grid's stored
// search from the entry, its placement test on a free cell, and a placement
// test with one trial search per walking unit, on levels 8 and 9.
public class ReplanningBench : MonoBehaviour
{
    // Entry and exit rows of levels 8 and 9.
    static MapGrid Level(int level, int entryRow, int exitRow)
    {
        MapGrid grid = new MapGrid();
        grid.PathFinder.RebuildNodes();
        grid.StartPosition = new Vector2(-13.2f, MapGrid.CellToWorld(new Vector2(0, entryRow)).y);
        grid.GoalPosition = new Vector2(12.5f, MapGrid.CellToWorld(new Vector2(19, exitRow)).y);
        LevelMaps maps = new LevelMaps();
        maps.SetGrid(grid);
        if (level == 8)
            maps.BuildLevel8();
        else
            maps.BuildLevel9();
        grid.FindSpawnPath(false);
        return grid;
    }

    static MapGrid level8, level9;
    static Vector2[] units8;

    static MapGrid Level8()
    {
        if (level8 == null)
        {
            level8 = Level(8, 12, 2);
            // 26 walking units on the route's points, the first three left out.
            units8 = new Vector2[26];
            Vector2[] route = level8.CurrentPath;
            for (int i = 0; i < units8.Length; ++i)
                units8[i] = route[3 + i * (route.Length - 6) / units8.Length];
        }
        return level8;
    }

    static MapGrid Level9()
    {
        if (level9 == null)
            level9 = Level(9, 8, 8);
        return level9;
    }

    public int SpawnPath8(int n) { return SpawnPaths(Level8(), n); }
    public int SpawnPath9(int n) { return SpawnPaths(Level9(), n); }

    static int SpawnPaths(MapGrid grid, int n)
    {
        int points = 0;
        for (int i = 0; i < n; ++i)
            points += grid.FindSpawnPath(false).Length;
        return points;
    }

    // Free cells off the route: (1, 4) on level 8, (10, 5) on level 9.
    public int Query8(int n) { return Queries(Level8(), 1, 4, n); }
    public int Query9(int n) { return Queries(Level9(), 10, 5, n); }

    static int Queries(MapGrid grid, int x, int y, int n)
    {
        Vector2 c = MapGrid.CellToWorld(new Vector2(x, y));
        Vector3 p = new Vector3(c.x, c.y, 0f);
        int refused = 0;
        for (int i = 0; i < n; ++i)
            if (grid.WouldBlockPath(p))
                ++refused;
        return refused;
    }

    // The placement test, then with the cell blocked one trial search from
    // each of the 26 units.
    public int Placement8(int n)
    {
        MapGrid grid = Level8();
        Vector2 c = MapGrid.CellToWorld(new Vector2(1, 4));
        Vector3 p = new Vector3(c.x, c.y, 0f);
        int found = 0;
        for (int i = 0; i < n; ++i)
        {
            if (grid.WouldBlockPath(p))
                continue;
            grid.BlockNodeAt(c);
            for (int u = 0; u < units8.Length; ++u)
                if (grid.FindPathFrom(units8[u], true) != null)
                    ++found;
            grid.UnblockNodeAt(c);
        }
        return found;
    }

    // Bytes of the script heap one stored search on level 9 takes, over a
    // batch no collection falls into (0 when every batch met one).
    public int BytesPerSearch(int n)
    {
        MapGrid grid = Level9();
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            int collections = GC.CollectionCount(0);
            long before = GC.GetTotalMemory(false);
            for (int i = 0; i < n; ++i)
                grid.FindSpawnPath(false);
            long after = GC.GetTotalMemory(false);
            if (GC.CollectionCount(0) == collections && after > before)
                return (int)((after - before) / n);
        }
        return 0;
    }
}
