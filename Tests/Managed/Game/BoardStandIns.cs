using System;
using System.Collections.Generic;
using ZorvaEngine;

// Stand-ins of the board's scripts that the level controller drives until
// they land (the map grid, the level maps, the wave tables and the wave
// spawner's operations), keeping their contracts: the grid's cell
// geometry, blocking and route test over 20 x 15 cells, the layouts' one
// call per level, the tables' wave count. Test code only; each records
// what the controller asked of it.

public class MapGrid : GameEventListener
{
    public const int Columns = 20;
    public const int Rows = 15;

    public static readonly List<MapGrid> made = new List<MapGrid>();

    public Vector2 startPosition;
    public Vector2 goalPosition;
    public MonoBehaviour owner;
    public readonly bool[,] blocked = new bool[Columns, Rows];
    public readonly List<string> calls = new List<string>();
    public Vector2[] currentPath;

    public MapGrid()
    {
        made.Add(this);
    }

    public Vector2 StartPosition
    {
        get { return startPosition; }
        set { startPosition = value; calls.Add("StartPosition"); }
    }

    public Vector2 GoalPosition
    {
        get { return goalPosition; }
        set { goalPosition = value; calls.Add("GoalPosition"); }
    }

    public Vector2[] CurrentPath
    {
        get { return currentPath; }
    }

    public MonoBehaviour Owner
    {
        get { return owner; }
    }

    public bool IsCellBlocked(int column, int row)
    {
        return Inside(column, row) && blocked[column, row];
    }

    public void AttachToController(MonoBehaviour controller)
    {
        owner = controller;
        calls.Add("AttachToController");
        ((GameController)controller).hub.AddListener(this);
    }

    public void OnGameEvent(GameEvent e)
    {
    }

    public Vector2 CellToWorld(Vector2 cell)
    {
        return new Vector2((float)(((double)cell.x + 0.5) * (double)1.335f - (double)13.36f),
                           (float)(((double)cell.y + 0.5) * (double)1.727f - (double)12.95f));
    }

    public Vector2 WorldToCell(Vector2 position)
    {
        return new Vector2((float)Math.Floor(((double)position.x + (double)13.36f) / (double)1.335f),
                           (float)Math.Floor(((double)position.y + (double)12.95f) / (double)1.727f));
    }

    static bool Inside(int x, int y)
    {
        return x >= 0 && x < Columns && y >= 0 && y < Rows;
    }

    public void BlockCell(Vector2 cell)
    {
        int x = (int)cell.x, y = (int)cell.y;
        if (Inside(x, y))
            blocked[x, y] = true;
    }

    public void BlockCellAt(Vector2 position)
    {
        calls.Add("BlockCellAt");
        BlockCell(WorldToCell(position));
    }

    public bool IsCellBlockedAt(Vector2 position)
    {
        Vector2 cell = WorldToCell(position);
        int x = (int)cell.x, y = (int)cell.y;
        return Inside(x, y) && blocked[x, y];
    }

    // Taken, outside, or taking it leaves the goal unreachable.
    public bool WouldBlockPath(Vector3 position)
    {
        Vector2 cell = WorldToCell(new Vector2(position.x, position.y));
        int x = (int)cell.x, y = (int)cell.y;
        if (!Inside(x, y) || blocked[x, y])
            return true;
        blocked[x, y] = true;
        bool reachable = Reachable();
        blocked[x, y] = false;
        return !reachable;
    }

    public Vector2[] FindSpawnPath(bool probeOnly)
    {
        calls.Add("FindSpawnPath " + probeOnly);
        Vector2[] path = Reachable() ? new Vector2[] { startPosition, goalPosition } : null;
        if (!probeOnly)
            currentPath = path;
        return path;
    }

    // A breadth-first walk over side neighbours from the start cell.
    bool Reachable()
    {
        Vector2 s = WorldToCell(startPosition), g = WorldToCell(goalPosition);
        int sx = Math.Max(0, Math.Min(Columns - 1, (int)s.x)), sy = Math.Max(0, Math.Min(Rows - 1, (int)s.y));
        int gx = (int)g.x, gy = (int)g.y;
        bool[,] seen = new bool[Columns, Rows];
        Queue<int> open = new Queue<int>();
        open.Enqueue(sx * Rows + sy);
        seen[sx, sy] = true;
        int[] dx = { 1, 0, 0, -1 }, dy = { 0, -1, 1, 0 };
        while (open.Count > 0)
        {
            int at = open.Dequeue(), x = at / Rows, y = at % Rows;
            if (x == gx && y == gy)
                return true;
            for (int d = 0; d < 4; ++d)
            {
                int nx = x + dx[d], ny = y + dy[d];
                if (Inside(nx, ny) && !seen[nx, ny] && !blocked[nx, ny])
                {
                    seen[nx, ny] = true;
                    open.Enqueue(nx * Rows + ny);
                }
            }
        }
        return false;
    }
}

// Layout n blocks as many cells as level n's walls are, row by row from the
// bottom row, so the count tells which layout ran while the entry rows of
// the levels the tests resume (8 and up) stay open.
public class LevelMaps
{
    static readonly int[] wallCells = { 142, 153, 162, 163, 176, 148, 199, 192, 64 };

    public MapGrid grid;

    public void SetGrid(MapGrid mapGrid)
    {
        grid = mapGrid;
    }

    void Build(int n)
    {
        for (int i = 0; i < wallCells[n - 1]; ++i)
            grid.BlockCell(new Vector2(i % MapGrid.Columns, i / MapGrid.Columns));
    }

    public void BuildLevel1() { Build(1); }
    public void BuildLevel2() { Build(2); }
    public void BuildLevel3() { Build(3); }
    public void BuildLevel4() { Build(4); }
    public void BuildLevel5() { Build(5); }
    public void BuildLevel6() { Build(6); }
    public void BuildLevel7() { Build(7); }
    public void BuildLevel8() { Build(8); }
    public void BuildLevel9() { Build(9); }
}

public class WaveTables
{
    public static int WaveCount = 3;
}

// The spawner's operations the controller calls, on the game's spawner class.
public class TestSpawner : WaveSpawner
{
    public GameController controller;
    public bool tablesLoaded;
    public readonly List<string> calls = new List<string>();

    public bool CanStartWave()
    {
        return tablesLoaded && GameState.waveIndex < WaveTables.WaveCount;
    }

    public void StartWaveRoutine(int waveIndex)
    {
        calls.Add("StartWaveRoutine " + waveIndex);
    }

    public void LoadWaveTables(int level)
    {
        tablesLoaded = true;
        calls.Add("LoadWaveTables " + level);
    }
}
