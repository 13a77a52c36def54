using System;
using System.Collections.Generic;
using ZorvaEngine;

// The route search's rules, on the game's four-linked nodes and on small
// node arrays of the test's own linking; and the grid's cells off the board.
public static class PathSearchTests
{
    static string Cells(List<PathNode> nodes)
    {
        List<string> cells = new List<string>();
        foreach (PathNode n in nodes)
            cells.Add((int)n.Cell.x + "," + (int)n.Cell.y);
        return string.Join(" ", cells.ToArray());
    }

    static PathFinder Fresh()
    {
        PathFinder finder = new PathFinder();
        finder.RebuildNodes();
        return finder;
    }

    public static string NodesAreLinkedToTheirSideNeighboursRightDownUpLeft()
    {
        Checks c = new Checks();
        PathNode[,] nodes = Fresh().Nodes;
        c.Equal(20, nodes.GetLength(0), "columns");
        c.Equal(15, nodes.GetLength(1), "rows");
        string[,] links = {
            { "0,0", "1,0 0,1" }, { "19,14", "19,13 18,14" }, { "5,5", "6,5 5,4 5,6 4,5" },
            { "0,7", "1,7 0,6 0,8" }, { "19,0", "19,1 18,0" }, { "10,14", "11,14 10,13 9,14" },
        };
        for (int i = 0; i < links.GetLength(0); ++i)
        {
            string[] at = links[i, 0].Split(',');
            PathNode node = nodes[int.Parse(at[0]), int.Parse(at[1])];
            c.Equal(links[i, 1], Cells(node.Neighbours), "links of " + links[i, 0]);
        }
        int walkable = 0;
        foreach (PathNode node in nodes)
            if (node.Walkable)
                ++walkable;
        c.Equal(300, walkable, "every cell free after a rebuild");
        return c.Report();
    }

    // The first rebuild marks the node at the stored goal, (0, 0) until a
    // stored search; stored searches mark their goals and never clear a
    // mark; trial searches neither store nor mark.
    public static string TargetsComeFromTheRebuildAndStoredSearchesOnly()
    {
        Checks c = new Checks();
        PathFinder finder = Fresh();
        c.Equal("0,0", Targets(finder), "targets after the first rebuild");
        finder.BlockNode(0, 0);
        PathNode[] stored = finder.Search(new Vector2(0, 7), new Vector2(19, 8), false);
        c.True(stored != null, "a stored route");
        c.Equal("0,0 19,8", Targets(finder), "a stored search marks its goal");
        c.Equal(new Vector2(0, 7), finder.StoredStart, "stored start");
        c.Equal(new Vector2(19, 8), finder.StoredGoal, "stored goal");

        PathNode[] trial = finder.Search(new Vector2(3, 3), new Vector2(19, 8), true);
        c.True(trial != null && trial.Length == 16 + 5 + 1, "a trial route of 21 steps");
        finder.Search(new Vector2(3, 3), new Vector2(12, 2), true);
        c.Equal(new Vector2(0, 7), finder.StoredStart, "a trial search keeps the stored start");
        c.Equal(new Vector2(19, 8), finder.StoredGoal, "and the stored goal");
        c.Equal("0,0 19,8", Targets(finder), "and marks nothing");

        finder.Search(new Vector2(0, 7), new Vector2(19, 3), false);
        c.Equal("0,0 19,3 19,8", Targets(finder), "marks stay");
        finder.RebuildNodes();
        c.Equal("19,3", Targets(finder), "a rebuild marks the stored goal only");
        return c.Report();
    }

    static string Targets(PathFinder finder)
    {
        List<PathNode> targets = new List<PathNode>();
        foreach (PathNode node in finder.Nodes)
            if (node.IsTarget)
                targets.Add(node);
        return Cells(targets);
    }

    // A free row: the 20 nodes in column order at 10 a step; a route from a
    // cell to itself is that cell; a blocked start is searched from; a
    // blocked goal gives none.
    public static string RoutesOnTheOpenBoardAndAtBlockedEnds()
    {
        Checks c = new Checks();
        PathFinder finder = Fresh();
        PathNode[] row = finder.Search(new Vector2(0, 7), new Vector2(19, 7), false);
        c.Equal(20, row.Length, "nodes of row 7");
        for (int i = 0; i < row.Length; ++i)
        {
            if (row[i].Cell.x != i || row[i].Cell.y != 7)
                c.Fail("node " + i + " at " + BoardSupport.Show(row[i].Cell));
            if (i == 0)
                continue;
            c.Equal(190, row[i].FCost, "total cost of node " + i);
            c.Equal(10 * i, row[i].GCost, "cost of node " + i);
        }
        c.Same(finder.Nodes[19, 7], row[19], "the route holds the nodes themselves");

        PathNode[] self = finder.Search(new Vector2(4, 4), new Vector2(4, 4), false);
        c.True(self != null && self.Length == 1 && self[0] == finder.Nodes[4, 4], "a route from a cell to itself");

        finder = Fresh();
        finder.BlockNode(0, 0);
        finder.BlockNode(2, 5);
        PathNode[] fromBlocked = finder.Search(new Vector2(2, 5), new Vector2(9, 5), false);
        c.True(fromBlocked != null && fromBlocked.Length == 8 && fromBlocked[0] == finder.Nodes[2, 5], "searched from a blocked start");
        finder.BlockNode(9, 5);
        c.True(finder.Search(new Vector2(2, 5), new Vector2(9, 5), false) == null, "a blocked goal");
        c.True(finder.Search(new Vector2(2, 5), new Vector2(9, 5), true) == null, "a blocked goal, trial");
        return c.Report();
    }

    // A run that ends on another target than its goal reports no route: the
    // goal's parents would be an older search's, or none.
    public static string ARunEndingOnAnotherTargetGivesNoRoute()
    {
        Checks c = new Checks();
        // (0, 0) is a target from the first rebuild and reachable here.
        PathFinder finder = Fresh();
        finder.BlockNode(19, 8);
        c.True(finder.Search(new Vector2(1, 1), new Vector2(19, 8), false) == null, "a blocked goal with (0, 0) open");
        finder.UnblockNode(19, 8);
        finder.BlockNode(0, 0);
        c.True(finder.Search(new Vector2(0, 8), new Vector2(19, 8), false) != null, "the stored route");
        // A trial towards an unmarked cell stops at the stored goal.
        PathNode[] elsewhere = finder.Search(new Vector2(17, 8), new Vector2(10, 2), true);
        c.True(elsewhere == null, "a trial towards an unmarked cell: " + (elsewhere == null ? "none" : elsewhere.Length + " nodes"));
        return c.Report();
    }

    // Three nodes reach a fourth: the one expanded later at an equal cost
    // becomes its parent. Costs by cells: S (0, 0), A (1, 1) diagonal, B
    // (0, 1) side; N (1, 2) is 24 from S through either; the goal G (0, 2).
    public static string AnOpenNodeReachedAgainAtAnEqualCostTakesTheNewerParent()
    {
        Checks c = new Checks();
        PathFinder finder = new PathFinder();
        PathNode[,] nodes = finder.BuildNodes();
        PathNode s = nodes[0, 0], a = nodes[1, 1], b = nodes[0, 1], n = nodes[1, 2], g = nodes[0, 2];
        s.Neighbours.Add(a);
        s.Neighbours.Add(b);
        a.Neighbours.Add(n);
        b.Neighbours.Add(n);
        n.Neighbours.Add(g);
        g.IsTarget = true;
        PathSearch search = new PathSearch();
        search.Nodes = nodes;
        search.Run(s, g);
        c.True(search.Found, "found");
        c.Equal("0,0 1,1 0,1 1,2 0,2", Cells(search.ClosedList), "expansion order");
        c.Same(b, n.Parent, "the newer parent");
        c.Equal(24, n.GCost, "the cost through either");
        c.Equal(24, search.CostFromStart(n), "the cost along the chain");
        c.Equal(34, g.GCost, "the goal's cost");
        c.Equal("0,0 0,1 1,2 0,2", Cells(new List<PathNode>(finder.BuildPath(g))), "the route");

        // A dearer second way keeps the first parent: S (1, 1), the first
        // parent P (2, 1) a side step on, the second Q (1, 2); N (0, 1) is
        // 20 from S through P and 24 through Q; the goal (0, 0).
        PathNode[,] other = finder.BuildNodes();
        PathNode s2 = other[1, 1], p2 = other[2, 1], q2 = other[1, 2], n2 = other[0, 1], g2 = other[0, 0];
        s2.Neighbours.Add(p2);
        s2.Neighbours.Add(q2);
        p2.Neighbours.Add(n2);
        q2.Neighbours.Add(n2);
        n2.Neighbours.Add(g2);
        g2.IsTarget = true;
        search = new PathSearch();
        search.Nodes = other;
        search.Run(s2, g2);
        c.Equal("1,1 2,1 1,2 0,1 0,0", Cells(search.ClosedList), "expansion order, the dearer way");
        c.Same(p2, n2.Parent, "the first, cheaper parent");
        c.Equal(20, n2.GCost, "its cost");
        return c.Report();
    }

    public static string TheEstimateCountsSignedColumnsOnly()
    {
        Checks c = new Checks();
        PathNode[,] nodes = new PathFinder().BuildNodes();
        int[,] table = { { 19, 19, 0 }, { 3, 19, 160 }, { 8, 5, -30 }, { 3, 5, 20 }, { 0, 0, 0 }, { 19, 0, -190 } };
        for (int i = 0; i < table.GetLength(0); ++i)
        {
            PathSearch search = new PathSearch();
            search.GoalNode = nodes[table[i, 1], 14];
            c.Equal(table[i, 2], search.Estimate(nodes[table[i, 0], 2]), "node column " + table[i, 0] + ", goal column " + table[i, 1]);
        }
        return c.Report();
    }

    // On an array linked to its diagonal neighbours too, a diagonal step is
    // refused when a cell touching both ends is blocked.
    public static string ADiagonalStepPastABlockedCornerIsRefused()
    {
        Checks c = new Checks();
        PathFinder finder = new PathFinder();
        PathNode[,] nodes = finder.BuildNodes();
        PathSearch search = new PathSearch();
        search.Nodes = nodes;
        nodes[1, 3].Walkable = false;
        c.True(search.CutsCorner(nodes[0, 3], nodes[1, 2]), "(0, 3) to (1, 2) past (1, 3)");
        c.True(search.CutsCorner(nodes[0, 3], nodes[1, 4]), "(0, 3) to (1, 4) past (1, 3)");
        c.True(!search.CutsCorner(nodes[0, 3], nodes[0, 2]), "(0, 3) to (0, 2) is straight");
        c.True(!search.CutsCorner(nodes[0, 3], nodes[0, 4]), "(0, 3) to (0, 4) is straight");
        nodes[1, 3].Walkable = true;
        // Every diagonal from (5, 5) against each of the eight cells around.
        int[,] steps = { { 1, 1 }, { 1, -1 }, { -1, 1 }, { -1, -1 } };
        for (int k = 0; k < 4; ++k)
        {
            int bx = 5 + steps[k, 0], by = 5 + steps[k, 1];
            for (int ox = 4; ox <= 6; ++ox)
            {
                for (int oy = 4; oy <= 6; ++oy)
                {
                    if ((ox == 5 && oy == 5) || (ox == bx && oy == by))
                        continue;
                    nodes[ox, oy].Walkable = false;
                    bool touchesBoth = (ox == bx && oy == 5) || (ox == 5 && oy == by);
                    c.Equal(touchesBoth, search.CutsCorner(nodes[5, 5], nodes[bx, by]),
                            "step to (" + bx + ", " + by + ") with (" + ox + ", " + oy + ") blocked");
                    nodes[ox, oy].Walkable = true;
                }
            }
        }
        // A search over the diagonally linked array goes round the corner.
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 15; ++y)
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        if ((dx != 0 || dy != 0) && x + dx >= 0 && x + dx < 20 && y + dy >= 0 && y + dy < 15)
                            nodes[x, y].Neighbours.Add(nodes[x + dx, y + dy]);
        nodes[1, 0].Walkable = false;
        nodes[2, 1].IsTarget = true;
        search.Run(nodes[0, 0], nodes[2, 1]);
        List<PathNode> route = new List<PathNode>(finder.BuildPath(nodes[2, 1]));
        c.Equal("0,0 0,1 1,1 2,1", Cells(route), "round the blocked corner, not through it");
        c.Equal(30, nodes[2, 1].GCost, "three side steps");
        return c.Report();
    }

    public static string NodesCompareByTotalCostAndOnlyWithNodes()
    {
        Checks c = new Checks();
        PathNode a = new PathNode(), b = new PathNode();
        int[,] table = { { 5, 9, -1 }, { 9, 5, 1 }, { 7, 7, 0 }, { -3, 2, -1 }, { int.MinValue, int.MaxValue, -1 } };
        for (int i = 0; i < table.GetLength(0); ++i)
        {
            a.FCost = table[i, 0];
            b.FCost = table[i, 1];
            c.Equal(table[i, 2], a.CompareTo(b), "costs " + table[i, 0] + " and " + table[i, 1]);
        }
        c.RaisesType(typeof(InvalidCastException), delegate { a.CompareTo("a node?"); }, "a text");
        c.RaisesType(typeof(InvalidCastException), delegate { a.CompareTo(4); }, "a number");
        PathNode fresh = new PathNode();
        c.True(!fresh.Walkable && !fresh.IsTarget && fresh.Parent == null && fresh.Neighbours.Count == 0, "a new node");
        return c.Report();
    }

    // Placements and removals on the hub block and free their cells; other
    // events change nothing; a grid attached twice hears everything twice.
    public static string CellEventsOnTheHubBlockAndFreeCells()
    {
        Checks c = new Checks();
        GameController controller;
        MapGrid grid = BoardSupport.AttachedGrid(c, out controller);
        Vector2 centre = BoardSupport.Centre(4, 5);
        int[] types = { GameEvent.Placed, GameEvent.BoardChanged, GameEvent.Replaced, GameEvent.Removed, GameEvent.LevelStarted };
        bool[] blockedAfter = { true, true, true, false, false };
        for (int i = 0; i < types.Length; ++i)
        {
            GameEvent e = new GameEvent();
            e.type = types[i];
            e.position = new Vector3(centre.x + 0.4f, centre.y - 0.6f, 2.6f);
            controller.hub.Broadcast(e);
            c.Equal(blockedAfter[i], grid.IsCellBlocked(4, 5), "after an event of type " + types[i]);
        }
        int blocked = 0;
        foreach (PathNode node in grid.PathFinder.Nodes)
            if (!node.Walkable)
                ++blocked;
        c.Equal(0, blocked, "no other cell touched");
        MapGrid second = new MapGrid();
        second.AttachToController(controller);
        second.AttachToController(controller);
        List<string> lines = BoardSupport.LogLines(delegate {
            GameEvent e = new GameEvent();
            e.type = GameEvent.Placed;
            e.position = new Vector3(20f, 0f, 0f);
            controller.hub.Broadcast(e);
        });
        c.Equal(3, lines.Count, "one error line per grid per delivery off the board: " + string.Join(" | ", lines.ToArray()));
        return c.Report();
    }

    // Cells off the board, left and below included: the inside test says
    // outside, the placement test refuses without touching a node, and the
    // block and free operations and the cell events leave the board alone
    // with one error line each.
    public static string CellsOffTheBoardAreOutsideAndLeftAlone()
    {
        Checks c = new Checks();
        GameController controller;
        MapGrid grid = BoardSupport.AttachedGrid(c, out controller);
        grid.StartPosition = new Vector2(-13.2f, BoardSupport.Centre(0, 7).y);
        grid.GoalPosition = new Vector2(12.5f, BoardSupport.Centre(19, 7).y);
        grid.BlockCell(new Vector2(0, 0));
        Vector2[] stored = grid.FindSpawnPath(false);
        // Right of the last column from x about 13.34 on (inside the wider
        // bounds a placement is first tested against), left of the first,
        // above and below.
        float[,] positions = { { 13.34f, 0f }, { 13.35f, 0f }, { 13.359f, 3f }, { 20f, 0f }, { -13.37f, 0f }, { -14f, -2f },
                               { 0f, 12.96f }, { 0f, -12.96f }, { -30f, -30f } };
        for (int i = 0; i < positions.GetLength(0); ++i)
        {
            Vector2 p = new Vector2(positions[i, 0], positions[i, 1]);
            Vector2 cell = BoardSupport.Cell(p.x, p.y);
            c.Row("position " + BoardSupport.Show(p) + ", cell " + BoardSupport.Show(cell));
            c.True(cell.x < 0 || cell.x > 19 || cell.y < 0 || cell.y > 14, "the position is off the board");
            c.True(!grid.IsInside(cell), "inside");
            c.True(!grid.IsCellBlockedAt(p), "blocked");
            c.True(grid.WouldBlockPath(new Vector3(p.x, p.y, 0)), "may be taken");
            Action[] actions = {
                delegate { grid.BlockNodeAt(p); }, delegate { grid.UnblockNodeAt(p); },
                delegate { grid.PathFinder.BlockNode(cell.x, cell.y); }, delegate { grid.PathFinder.UnblockNode(cell.x, cell.y); },
                delegate { Broadcast(controller, GameEvent.Placed, p); }, delegate { Broadcast(controller, GameEvent.Removed, p); },
            };
            string[] names = { "BlockNodeAt", "UnblockNodeAt", "BlockNode", "UnblockNode", "a placement", "a removal" };
            for (int k = 0; k < actions.Length; ++k)
            {
                Exception raised = null;
                List<string> lines = BoardSupport.LogLines(delegate { raised = Checks.Raised(actions[k]); });
                c.True(raised == null, names[k] + " raised " + raised);
                c.Equal(1, lines.Count, names[k] + " log lines");
                if (lines.Count == 1)
                    c.True(lines[0].StartsWith("Error: "), names[k] + " logs an error: " + lines[0]);
            }
            grid.BlockCell(cell);
            grid.BlockCellAt(p);
        }
        c.Row("afterwards");
        int blocked = 0;
        foreach (PathNode node in grid.PathFinder.Nodes)
            if (!node.Walkable)
                ++blocked;
        c.Equal(1, blocked, "only (0, 0) blocked");
        c.True(grid.FindSpawnPath(true) != null, "the route is still open");
        c.Same(stored, grid.CurrentPath, "the stored path kept");
        return c.Report();
    }

    static void Broadcast(GameController controller, int type, Vector2 p)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        e.position = new Vector3(p.x, p.y, 2.6f);
        controller.hub.Broadcast(e);
    }

    // Stored and trial queries, and the comparison of a unit's remaining
    // route with the stored path.
    public static string StoredAndTrialQueriesAndTheRouteComparison()
    {
        Checks c = new Checks();
        MapGrid grid = BoardSupport.AttachedGrid(c);
        grid.BlockCell(new Vector2(0, 0));
        grid.StartPosition = new Vector2(-13.2f, BoardSupport.Centre(0, 7).y);
        grid.GoalPosition = new Vector2(12.5f, BoardSupport.Centre(19, 7).y);
        Vector2[] route = grid.FindSpawnPath(false);
        c.True(BoardSupport.SameBits(new Vector2(-12.6925f, BoardSupport.Centre(0, 7).y), route[0]) || Math.Abs(route[0].x + 12.6925) < 1e-5,
               "the first point is the entry cell's centre: " + BoardSupport.Show(route[0]));
        // Close the board: a trial search keeps the stored path, a stored
        // one clears it.
        for (int y = 0; y < 15; ++y)
            grid.BlockCell(new Vector2(10, y));
        c.True(grid.FindSpawnPath(true) == null, "a closed board, trial");
        c.Same(route, grid.CurrentPath, "kept by a trial search");
        c.True(grid.FindSpawnPath(false) == null, "a closed board, stored");
        c.True(grid.CurrentPath == null && grid.CurrentNodes == null, "cleared by a stored search");
        c.True(!grid.RemainingRouteUnchanged(route, 3), "nothing stored continues nothing");
        for (int y = 0; y < 15; ++y)
            grid.PathFinder.UnblockNode(10, y);
        Vector2[] again = grid.FindSpawnPath(false);
        c.True(again != null && again != route && again.Length == 20, "a new array for the same route");

        // The unit's remaining points against the stored path.
        Vector2[] shorter = new Vector2[5];
        Array.Copy(again, 15, shorter, 0, 5);
        Vector2[] detour = (Vector2[])again.Clone();
        detour[12] = BoardSupport.Centre(12, 8);
        object[,] table = {
            { again, 0, true }, { again, 7, true }, { again, 18, true }, { again, 19, false },
            { shorter, 0, true }, { shorter, 3, true }, { detour, 5, false }, { detour, 12, true },
            { new Vector2[] { BoardSupport.Centre(3, 3), BoardSupport.Centre(3, 4) }, 0, false },
            { new Vector2[] { again[5], again[6], again[8] }, 0, false },
        };
        for (int i = 0; i < table.GetLength(0); ++i)
        {
            Vector2[] unit = (Vector2[])table[i, 0];
            int reached = (int)table[i, 1];
            List<string> lines = null;
            bool answer = false;
            lines = BoardSupport.LogLines(delegate { answer = grid.RemainingRouteUnchanged(unit, reached); });
            c.Equal((bool)table[i, 2], answer, "row " + i + ": " + unit.Length + " points, reached " + reached);
            c.Equal(1, lines.Count, "row " + i + ": one line per question");
            if (lines.Count == 1)
                c.True(lines[0].StartsWith("Log: ") && lines[0].EndsWith(answer.ToString()), "row " + i + " line: " + lines[0]);
        }
        return c.Report();
    }
}
