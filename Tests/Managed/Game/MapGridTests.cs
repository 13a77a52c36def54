using System;
using System.Collections.Generic;
using ZorvaEngine;

// The board's grid, its route search and the nine level layouts, against
// what the tests work out themselves (BoardSupport).
public static class MapGridTests
{
    // Each level's walls on a fresh grid are its drawing's, its only free
    // border cells its entry and exit; a second application changes nothing.
    public static string LayoutsBlockExactlyTheDrawnWalls(string fixture)
    {
        Checks c = new Checks();
        Dictionary<int, LevelDrawing> levels = BoardSupport.ReadLayouts(fixture);
        c.Equal(9, levels.Count, "levels in the fixture");
        foreach (LevelDrawing level in levels.Values)
        {
            c.Row("level " + level.level);
            MapGrid grid = BoardSupport.AttachedGrid(c);
            BoardSupport.BuildLevel(grid, level.level);
            bool[,] blocked = BoardSupport.BlockedCells(grid);
            int count = 0;
            for (int x = 0; x < 20; ++x)
            {
                for (int y = 0; y < 15; ++y)
                {
                    if (blocked[x, y] != level.walls[x, y])
                        c.Fail("cell (" + x + ", " + y + ") blocked " + blocked[x, y] + ", drawn " + level.walls[x, y]);
                    if (blocked[x, y])
                        ++count;
                    bool border = x == 0 || y == 0 || x == 19 || y == 14;
                    bool open = (x == level.entryX && y == level.entryY) || (x == level.exitX && y == level.exitY);
                    if (border && blocked[x, y] == open)
                        c.Fail("border cell (" + x + ", " + y + ") blocked " + blocked[x, y]);
                }
            }
            c.Equal(level.blockedCount, count, "blocked cells");
            BoardSupport.BuildLevel(grid, level.level);
            bool[,] again = BoardSupport.BlockedCells(grid);
            for (int x = 0; x < 20; ++x)
                for (int y = 0; y < 15; ++y)
                    if (again[x, y] != blocked[x, y])
                        c.Fail("applied twice, cell (" + x + ", " + y + ") changed");
            c.Equal(new Vector2(0, 0), grid.StartPosition, "a layout leaves the entry position alone");
            c.True(grid.CurrentPath == null, "a layout runs no search");
        }
        // Levels outside 1 to 9 have no layout of their own: a level-map
        // object on a grid blocks nothing by being made.
        c.Row("no layout");
        c.True(typeof(LevelMaps).GetMethod("BuildLevel0") == null && typeof(LevelMaps).GetMethod("BuildLevel10") == null,
               "no layouts for levels 0 and 10");
        MapGrid fresh = BoardSupport.AttachedGrid(c);
        new LevelMaps().SetGrid(fresh);
        foreach (PathNode node in fresh.PathFinder.Nodes)
            if (!node.Walkable)
                c.Fail("cell " + BoardSupport.Show(node.Cell) + " blocked without a layout");
        return c.Report();
    }

    // On each level the stored first search is a shortest route of side
    // steps over free cells from the entry cell's centre to the exit's.
    public static string EachLevelsFirstRouteIsAShortestWalkOverFreeCells(string fixture)
    {
        Checks c = new Checks();
        foreach (LevelDrawing level in BoardSupport.ReadLayouts(fixture).Values)
        {
            c.Row("level " + level.level);
            MapGrid grid = BoardSupport.LevelGrid(c, level);
            Vector2[] route = grid.FindSpawnPath(false);
            int distance = BoardSupport.Distance(level.walls, level.entryX, level.entryY, level.exitX, level.exitY);
            if (route == null)
            {
                c.Fail("no route");
                continue;
            }
            CheckRoute(c, grid, route, level.walls, distance);
            c.True(BoardSupport.SameBits(BoardSupport.Centre(level.entryX, level.entryY), route[0]), "first point the entry's centre");
            c.True(BoardSupport.SameBits(BoardSupport.Centre(level.exitX, level.exitY), route[route.Length - 1]), "last point the exit's centre");
            c.Same(route, grid.CurrentPath, "the route is stored");
            c.Equal(route.Length, grid.CurrentNodes.Length, "stored nodes");
            c.Equal(10 * distance, grid.CurrentNodes[grid.CurrentNodes.Length - 1].GCost, "the goal's cost");
        }
        return c.Report();
    }

    static void CheckRoute(Checks c, MapGrid grid, Vector2[] route, bool[,] walls, int distance)
    {
        c.Equal(distance + 1, route.Length, "route points");
        for (int i = 0; i < route.Length; ++i)
        {
            Vector2 cell = BoardSupport.Cell(route[i].x, route[i].y);
            int x = (int)cell.x, y = (int)cell.y;
            if (!BoardSupport.SameBits(BoardSupport.Centre(x, y), route[i]))
                c.Fail("point " + i + " " + BoardSupport.Show(route[i]) + " is not a cell centre");
            if (walls[x, y])
                c.Fail("point " + i + " on the wall (" + x + ", " + y + ")");
            if (i == 0)
                continue;
            Vector2 before = BoardSupport.Cell(route[i - 1].x, route[i - 1].y);
            if (Math.Abs(before.x - cell.x) + Math.Abs(before.y - cell.y) != 1)
                c.Fail("step " + i + " from " + BoardSupport.Show(before) + " to " + BoardSupport.Show(cell) + " is no side step");
        }
    }

    // Walled boards with random inner walls: a route exactly when the
    // test's search connects entry and exit, and as short.
    public static string RandomLayoutsFindARouteExactlyWhenTheCellsConnect()
    {
        Checks c = new Checks();
        System.Random random = new System.Random(8080);
        MapGrid grid = BoardSupport.AttachedGrid(c);
        int connected = 0;
        for (int round = 0; round < 1000; ++round)
        {
            grid.PathFinder.RebuildNodes();
            bool[,] walls = new bool[20, 15];
            int entryY = random.Next(1, 14), exitY = random.Next(1, 14);
            double density = 0.15 + 0.35 * random.NextDouble();
            for (int x = 0; x < 20; ++x)
            {
                for (int y = 0; y < 15; ++y)
                {
                    bool border = x == 0 || y == 0 || x == 19 || y == 14;
                    bool open = (x == 0 && y == entryY) || (x == 19 && y == exitY);
                    walls[x, y] = !open && (border || random.NextDouble() < density);
                    if (walls[x, y])
                        grid.BlockCell(new Vector2(x, y));
                }
            }
            grid.StartPosition = BoardSupport.Centre(0, entryY);
            grid.GoalPosition = BoardSupport.Centre(19, exitY);
            int distance = BoardSupport.Distance(walls, 0, entryY, 19, exitY);
            Vector2[] route = grid.FindSpawnPath(false);
            c.Row("round " + round + " entry " + entryY + " exit " + exitY);
            if (distance < 0)
            {
                c.True(route == null, "a route through walls");
                c.True(grid.CurrentPath == null, "a stored path without a route");
                continue;
            }
            ++connected;
            if (route == null)
                c.Fail("no route, the cells connect in " + distance + " steps");
            else
                CheckRoute(c, grid, route, walls, distance);
        }
        c.Row("all rounds");
        c.True(connected > 200 && connected < 900, "a mix of open and closed boards: " + connected + " open");
        return c.Report();
    }

    // A cell may be taken exactly when the test's search still connects the
    // entry and the exit without it; the entry and exit never; the cell is
    // free again after the question.
    public static string WouldBlockPathAnswersWhetherTheCellDisconnectsTheBoard(string fixture)
    {
        Checks c = new Checks();
        foreach (LevelDrawing level in BoardSupport.ReadLayouts(fixture).Values)
        {
            c.Row("level " + level.level);
            MapGrid grid = BoardSupport.LevelGrid(c, level);
            Vector2[] stored = grid.FindSpawnPath(false);
            int refused = 0;
            for (int x = 0; x < 20; ++x)
            {
                for (int y = 0; y < 15; ++y)
                {
                    if (level.walls[x, y])
                        continue;
                    bool expected;
                    if (x == level.entryX && y == level.entryY)
                    {
                        expected = true;
                    }
                    else
                    {
                        level.walls[x, y] = true;
                        expected = BoardSupport.Distance(level.walls, level.entryX, level.entryY, level.exitX, level.exitY) < 0;
                        level.walls[x, y] = false;
                    }
                    Vector2 centre = BoardSupport.Centre(x, y);
                    bool answer = grid.WouldBlockPath(new Vector3(centre.x, centre.y, 2.6f));
                    if (answer != expected)
                        c.Fail("cell (" + x + ", " + y + "): " + answer + ", expected " + expected);
                    if (!grid.PathFinder.Nodes[x, y].Walkable)
                        c.Fail("cell (" + x + ", " + y + ") left blocked");
                    if (answer)
                        ++refused;
                }
            }
            c.True(refused >= 2, "the entry and exit at least are refused");
            c.Same(stored, grid.CurrentPath, "trial searches keep the stored path");
            Vector2 exit = BoardSupport.Centre(level.exitX, level.exitY);
            c.True(grid.WouldBlockPath(new Vector3(exit.x, exit.y, 0)), "the exit cell");

            // Anywhere in the entry cell is refused at once, without a search.
            PathNode marker = grid.PathFinder.Nodes[10, 7];
            PathNode sentinel = grid.PathFinder.Nodes[0, 0];
            marker.Parent = sentinel;
            c.True(grid.WouldBlockPath(new Vector3(-13.3f, grid.StartPosition.y, 0)), "the entry cell's left edge");
            c.True(grid.WouldBlockPath(new Vector3(-12.1f, grid.StartPosition.y, 0)), "the entry cell's right part");
            c.Same(sentinel, marker.Parent, "no search ran for the entry cell");
        }
        return c.Report();
    }

    // World to cell and back, bit for bit as the test's own double-then-float
    // arithmetic; and the points the grid's edges give.
    public static string CellArithmeticRoundsAsTheDoubleThenFloatFormula()
    {
        Checks c = new Checks();
        // With cell edges where a sum and quotient in float alone give the
        // neighbouring cell.
        float[] xs = { -20f, -13.37f, -13.36f, -13.2f, -12.6925f, -12.025f, -5.349999904632568f, -2.679999828338623f,
                       -1.3449997901916504f, -0.01f, 0f, 0.0001f, 1.325000286102295f, 2.6599998474121094f, 3.9950006008148193f,
                       6.6650004386901855f, 12.5f, 13.0f, 13.339f, 13.34f, 13.345f, 13.35f, 13.36f, 14f };
        float[] ys = { -13f, -12.95f, -12.9f, -11.223f, -2.5880000591278076f, -0.8610004782676697f, 0f, 0.0025f,
                       0.865999698638916f, 2.592999219894409f, 7.7739996910095215f, 10.0f, 12.0915f, 12.954f, 12.955f, 12.96f, 13.5f };
        int floatOnlyMisses = 0;
        foreach (float x in xs)
        {
            foreach (float y in ys)
            {
                Vector2 expected = BoardSupport.Cell(x, y), got = MapGrid.WorldToCell(new Vector2(x, y));
                float sx = x + 13.36f, sy = y + 12.95f;
                float fx = sx / 1.335f, fy = sy / 1.727f;
                if (Math.Floor(fx) != expected.x || Math.Floor(fy) != expected.y)
                    ++floatOnlyMisses;
                if (!BoardSupport.SameBits(expected, got))
                    c.Fail("cell of (" + x.ToString("R") + ", " + y.ToString("R") + "): " + BoardSupport.Show(got) + ", expected " +
                           BoardSupport.Show(expected));
            }
        }
        c.True(floatOnlyMisses > 0, "the table holds positions where float arithmetic alone gives another cell");
        for (int cx = -2; cx <= 21; ++cx)
        {
            for (int cy = -2; cy <= 16; ++cy)
            {
                Vector2 expected = BoardSupport.Centre(cx, cy), got = MapGrid.CellToWorld(new Vector2(cx, cy));
                if (!BoardSupport.SameBits(expected, got))
                    c.Fail("centre of (" + cx + ", " + cy + "): " + BoardSupport.Show(got) + ", expected " + BoardSupport.Show(expected));
                if (cx >= 0 && cx < 20 && cy >= 0 && cy < 15 && !BoardSupport.SameBits(new Vector2(cx, cy), MapGrid.WorldToCell(got)))
                    c.Fail("the centre of (" + cx + ", " + cy + ") lies in " + BoardSupport.Show(MapGrid.WorldToCell(got)));
            }
        }
        // The board's columns by position, and the centres of its corners.
        float[,] columns = { { -13.2f, 0 }, { 12.5f, 19 }, { 13.36f, 20 }, { -13.37f, -1 } };
        for (int i = 0; i < columns.GetLength(0); ++i)
            c.Equal(columns[i, 1], MapGrid.WorldToCell(new Vector2(columns[i, 0], 0)).x, "column of x " + columns[i, 0]);
        Vector2 left = MapGrid.CellToWorld(new Vector2(0, 7)), corner = MapGrid.CellToWorld(new Vector2(19, 14));
        c.True(Math.Abs(left.x + 12.6925) < 1e-5 && Math.Abs(left.y - 0.0025) < 1e-5, "centre of (0, 7): " + BoardSupport.Show(left));
        c.True(Math.Abs(corner.x - 12.6725) < 1e-5 && Math.Abs(corner.y - 12.0915) < 1e-5, "centre of (19, 14): " + BoardSupport.Show(corner));
        return c.Report();
    }

    // The layouts the data builder draws the levels' grounds from (the
    // content's text, before the separator line) against the game's own
    // maps cell by cell, and their entry and exit marks against the level
    // drawings of the fixture (after it).
    public static string ContentLayoutsAreTheGamesMaps(string texts)
    {
        Checks c = new Checks();
        int split = texts.IndexOf("\n====\n");
        Dictionary<int, LevelDrawing> levels = BoardSupport.ReadLayouts(texts.Substring(split + 6));
        Dictionary<int, List<string>> drawn = new Dictionary<int, List<string>>();
        List<string> rows = null;
        foreach (string raw in texts.Substring(0, split).Split('\n'))
        {
            string line = raw.TrimEnd('\r');
            if (line.StartsWith("#"))
                continue;
            if (line.StartsWith("level "))
            {
                rows = new List<string>();
                drawn[int.Parse(line.Substring(6))] = rows;
            }
            else if (line.Length > 0 && rows != null)
                rows.Add(line);
        }
        c.Equal(9, drawn.Count, "levels in the content's layouts");
        for (int level = 1; level <= 9; ++level)
        {
            c.Row("level " + level);
            if (!drawn.ContainsKey(level))
            {
                c.Fail("missing");
                continue;
            }
            List<string> text = drawn[level];
            c.Equal(15, text.Count, "rows");
            if (text.Count != 15)
                continue;
            MapGrid grid = BoardSupport.AttachedGrid(c);
            BoardSupport.BuildLevel(grid, level);
            bool[,] blocked = BoardSupport.BlockedCells(grid);
            LevelDrawing expected = levels[level];
            for (int y = 0; y < 15; ++y)
            {
                string line = text[14 - y];
                c.Equal(20, line.Length, "row " + y + "'s width");
                for (int x = 0; x < 20 && x < line.Length; ++x)
                {
                    char cell = line[x];
                    char want = blocked[x, y] ? 'X' : '.';
                    if (x == expected.entryX && y == expected.entryY)
                        want = 'S';
                    else if (x == expected.exitX && y == expected.exitY)
                        want = 'G';
                    if (cell != want)
                        c.Fail("cell (" + x + ", " + y + ") is '" + cell + "', the game's is '" + want + "'");
                }
            }
        }
        return c.Report();
    }
}
