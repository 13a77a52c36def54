using System;
using System.Collections.Generic;
using ZorvaEngine;

// What the board tests work out for themselves: the level drawings read from
// their fixture, a breadth-first search over a blocked-cell array, the cell
// arithmetic done in double and rounded to float, and the log lines of one
// action.
public class LevelDrawing
{
    public int level;
    public int entryX, entryY, exitX, exitY, blockedCount;
    // [column, row]
    public bool[,] walls = new bool[20, 15];
}

public static class BoardSupport
{
    public const int Columns = 20;
    public const int Rows = 15;

    // "level N entry X Y exit X Y blocked K", then 15 lines "row drawing".
    public static Dictionary<int, LevelDrawing> ReadLayouts(string text)
    {
        Dictionary<int, LevelDrawing> levels = new Dictionary<int, LevelDrawing>();
        LevelDrawing current = null;
        foreach (string raw in text.Split('\n'))
        {
            string line = raw.Trim();
            if (line.Length == 0 || line[0] == '#')
                continue;
            string[] words = line.Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            if (words[0] == "level")
            {
                current = new LevelDrawing();
                current.level = int.Parse(words[1]);
                current.entryX = int.Parse(words[3]);
                current.entryY = int.Parse(words[4]);
                current.exitX = int.Parse(words[6]);
                current.exitY = int.Parse(words[7]);
                current.blockedCount = int.Parse(words[9]);
                levels[current.level] = current;
                continue;
            }
            int row = int.Parse(words[0]);
            string cells = words[1];
            if (cells.Length != Columns)
                throw new FormatException("row " + row + " of level " + current.level + " is " + cells.Length + " wide");
            for (int x = 0; x < Columns; ++x)
                current.walls[x, row] = cells[x] == 'X';
        }
        return levels;
    }

    // Steps from the start to the goal over free side neighbours, or -1.
    public static int Distance(bool[,] blocked, int sx, int sy, int gx, int gy)
    {
        int[,] steps = new int[Columns, Rows];
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y)
                steps[x, y] = -1;
        Queue<int> queue = new Queue<int>();
        steps[sx, sy] = 0;
        queue.Enqueue(sx * Rows + sy);
        int[] dx = { 1, -1, 0, 0 }, dy = { 0, 0, 1, -1 };
        while (queue.Count > 0)
        {
            int at = queue.Dequeue();
            int x = at / Rows, y = at % Rows;
            if (x == gx && y == gy)
                return steps[x, y];
            for (int k = 0; k < 4; ++k)
            {
                int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= Columns || ny >= Rows || blocked[nx, ny] || steps[nx, ny] >= 0)
                    continue;
                steps[nx, ny] = steps[x, y] + 1;
                queue.Enqueue(nx * Rows + ny);
            }
        }
        return -1;
    }

    // The cell of a world position: sum and quotient in double, the quotient
    // rounded to float, then its floor.
    public static Vector2 Cell(float x, float y)
    {
        float qx = (float)(((double)x + (double)13.36f) / (double)1.335f);
        float qy = (float)(((double)y + (double)12.95f) / (double)1.727f);
        return new Vector2((float)Math.Floor((double)qx), (float)Math.Floor((double)qy));
    }

    public static Vector2 Centre(int column, int row)
    {
        return new Vector2((float)((column + 0.5) * (double)1.335f - (double)13.36f),
                           (float)((row + 0.5) * (double)1.727f - (double)12.95f));
    }

    public static bool SameBits(Vector2 a, Vector2 b)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(a.x), 0) == BitConverter.ToInt32(BitConverter.GetBytes(b.x), 0) &&
               BitConverter.ToInt32(BitConverter.GetBytes(a.y), 0) == BitConverter.ToInt32(BitConverter.GetBytes(b.y), 0);
    }

    public static string Show(Vector2 v)
    {
        return "(" + v.x.ToString("R") + ", " + v.y.ToString("R") + ")";
    }

    // A grid attached to a fresh controller stand-in on an object that the
    // checks destroy.
    public static MapGrid AttachedGrid(Checks c, out GameController controller)
    {
        controller = c.Make("controller", typeof(GameController)).GetComponent<GameController>();
        MapGrid grid = new MapGrid();
        grid.AttachToController(controller);
        return grid;
    }

    public static MapGrid AttachedGrid(Checks c)
    {
        GameController controller;
        return AttachedGrid(c, out controller);
    }

    // Entry and exit as the level controller sets them: the entry at the
    // board's left spawn line, the exit at its right goal line, both at
    // their cells' heights.
    public static void SetEntryAndExit(MapGrid grid, LevelDrawing level)
    {
        grid.StartPosition = new Vector2(-13.2f, Centre(level.entryX, level.entryY).y);
        grid.GoalPosition = new Vector2(12.5f, Centre(level.exitX, level.exitY).y);
    }

    // A grid set up as the level controller does: entry and exit, attached,
    // the level's layout.
    public static MapGrid LevelGrid(Checks c, LevelDrawing level)
    {
        MapGrid grid = AttachedGrid(c);
        SetEntryAndExit(grid, level);
        BuildLevel(grid, level.level);
        return grid;
    }

    public static void BuildLevel(MapGrid grid, int level)
    {
        LevelMaps maps = new LevelMaps();
        maps.SetGrid(grid);
        typeof(LevelMaps).GetMethod("BuildLevel" + level).Invoke(maps, null);
    }

    public static bool[,] BlockedCells(MapGrid grid)
    {
        bool[,] blocked = new bool[Columns, Rows];
        for (int x = 0; x < Columns; ++x)
            for (int y = 0; y < Rows; ++y)
                blocked[x, y] = !grid.PathFinder.Nodes[x, y].Walkable;
        return blocked;
    }

    public static int BlockedCount(MapGrid grid)
    {
        int count = 0;
        foreach (bool blocked in BlockedCells(grid))
            if (blocked)
                ++count;
        return count;
    }

    // The error and log lines the action wrote, each with its type.
    public static List<string> LogLines(Action action)
    {
        List<string> lines = new List<string>();
        Application.SetLogHandler(delegate (string message, string stackTrace, LogType type) {
            lines.Add(type + ": " + message);
        });
        try
        {
            action();
        }
        finally
        {
            Application.SetLogHandler(null);
        }
        return lines;
    }
}
