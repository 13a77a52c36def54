using ZorvaEngine;

// The board of the level in play: 20 columns by 15 rows over the board
// plane (world x and y), the entry and exit positions, and the path finder
// whose nodes hold which cells are blocked. It answers route queries towards
// the exit, whether a cell may be taken, and listens on its controller's hub
// for board objects placed and removed.
public class MapGrid : GameEventListener
{
    public static readonly float CellWidth;
    public static readonly float CellHeight;
    public static readonly float OffsetX;
    public static readonly float OffsetY;
    public static readonly float PlacedDepth;
    public static readonly float UnitDepth;
    public static readonly float SpawnDepth;

    private const string RouteCheckLine = "Remaining route unchanged: ";

    private Vector2[] currentPath;
    private readonly PathFinder pathFinder;
    private GameController owner;
    private PathNode[] currentNodes;
    private Vector2 startPosition;
    private Vector2 goalPosition;

    static MapGrid()
    {
        CellWidth = 1.335f;
        CellHeight = 1.727f;
        OffsetX = 13.36f;
        OffsetY = 12.95f;
        PlacedDepth = 2.6f;
        UnitDepth = 2.8f;
        SpawnDepth = UnitDepth;
    }

    public MapGrid()
    {
        pathFinder = new PathFinder();
    }

    public Vector2 StartPosition { get { return startPosition; } set { startPosition = value; } }
    public Vector2 GoalPosition { get { return goalPosition; } set { goalPosition = value; } }
    // Units take this array as their route and share it until a later
    // stored search replaces it.
    public Vector2[] CurrentPath { get { return currentPath; } }
    public PathNode[] CurrentNodes { get { return currentNodes; } }
    public PathFinder PathFinder { get { return pathFinder; } }
    public GameController Owner { get { return owner; } }

    // Every cell free again, and the grid on the controller's hub.
    public void AttachToController(GameController controller)
    {
        owner = controller;
        pathFinder.RebuildNodes();
        controller.hub.AddListener(this);
    }

    // Sums and quotients in double from the float constants, the quotient
    // rounded to float before its floor: a float-only sum lands on other
    // cells at the edges.
    public static Vector2 WorldToCell(Vector2 position)
    {
        float qx = (float)(((double)position.x + (double)OffsetX) / (double)CellWidth);
        float qy = (float)(((double)position.y + (double)OffsetY) / (double)CellHeight);
        return new Vector2((float)System.Math.Floor((double)qx), (float)System.Math.Floor((double)qy));
    }

    // The centre of the cell.
    public static Vector2 CellToWorld(Vector2 cell)
    {
        float x = (float)(((double)cell.x + 0.5) * (double)CellWidth - (double)OffsetX);
        float y = (float)(((double)cell.y + 0.5) * (double)CellHeight - (double)OffsetY);
        return new Vector2(x, y);
    }

    public bool IsInside(Vector2 cell)
    {
        return pathFinder.IsInside(cell.x, cell.y);
    }

    // Off the board, nothing happens.
    public void BlockCell(Vector2 cell)
    {
        if (IsInside(cell))
            pathFinder.Nodes[(int)cell.x, (int)cell.y].Walkable = false;
    }

    public void BlockCellAt(Vector2 position)
    {
        BlockCell(WorldToCell(position));
    }

    // Off the board counts as free.
    public bool IsCellBlockedAt(Vector2 position)
    {
        Vector2 cell = WorldToCell(position);
        return IsInside(cell) && !pathFinder.Nodes[(int)cell.x, (int)cell.y].Walkable;
    }

    public bool IsCellBlocked(int column, int row)
    {
        Vector2 cell = new Vector2(column, row);
        return IsInside(cell) && !pathFinder.Nodes[column, row].Walkable;
    }

    public void BlockNodeAt(Vector2 position)
    {
        Vector2 cell = WorldToCell(position);
        pathFinder.BlockNode(cell.x, cell.y);
    }

    public void UnblockNodeAt(Vector2 position)
    {
        Vector2 cell = WorldToCell(position);
        pathFinder.UnblockNode(cell.x, cell.y);
    }

    // Cell centres from the from-cell to the to-cell, or none. A stored
    // search (trial clear) keeps its nodes and route; a trial one neither.
    public Vector2[] FindPath(Vector2 from, Vector2 to, bool trial)
    {
        PathNode[] nodes = pathFinder.Search(WorldToCell(from), WorldToCell(to), trial);
        Vector2[] route = null;
        if (nodes != null)
        {
            route = new Vector2[nodes.Length];
            for (int i = 0; i < nodes.Length; ++i)
                route[i] = CellToWorld(nodes[i].Cell);
        }
        if (!trial)
        {
            currentNodes = nodes;
            currentPath = route;
        }
        return route;
    }

    public Vector2[] FindPathFrom(Vector2 from, bool trial)
    {
        return FindPath(from, goalPosition, trial);
    }

    public Vector2[] FindSpawnPath(bool trial)
    {
        return FindPathFrom(startPosition, trial);
    }

    public bool IsStartCell(Vector2 position)
    {
        Vector2 cell = WorldToCell(position), start = WorldToCell(startPosition);
        return cell.x == start.x && cell.y == start.y;
    }

    // Whether a board object there would close the route. The entry cell
    // never may be taken (the search lists its start node whatever it is),
    // nor a cell off the board; the tested cell is free afterwards.
    public bool WouldBlockPath(Vector3 position)
    {
        Vector2 p = new Vector2(position.x, position.y);
        if (!IsInside(WorldToCell(p)))
            return true;
        if (IsStartCell(p))
            return true;
        BlockNodeAt(p);
        Vector2[] route = FindSpawnPath(true);
        UnblockNodeAt(p);
        return route == null;
    }

    // Whether the stored path goes on exactly as the unit's route does after
    // the point it has reached.
    public bool RemainingRouteUnchanged(Vector2[] route, int reached)
    {
        bool same = SameRemainder(route, reached);
        Debug.Log(RouteCheckLine + same);
        return same;
    }

    private bool SameRemainder(Vector2[] route, int reached)
    {
        // Nothing stored, or nothing ahead of the unit, continues nothing.
        if (currentPath == null || reached + 1 >= route.Length || reached < -1)
            return false;
        int remaining = route.Length - (reached + 1);
        Vector2 next = route[reached + 1];
        int i = 0;
        while (i < currentPath.Length && !(currentPath[i].x == next.x && currentPath[i].y == next.y))
            ++i;
        if (i == currentPath.Length || currentPath.Length - i != remaining)
            return false;
        for (int k = 0; k < remaining; ++k)
        {
            Vector2 a = route[reached + 1 + k], b = currentPath[i + k];
            if (a.x != b.x || a.y != b.y)
                return false;
        }
        return true;
    }

    public void OnGameEvent(GameEvent e)
    {
        if (e.type == GameEvent.Placed || e.type == GameEvent.Removed)
            ApplyCellEvent(e);
    }

    public void ApplyCellEvent(GameEvent e)
    {
        Vector2 cell = WorldToCell(new Vector2(e.position.x, e.position.y));
        if (e.type == GameEvent.Placed)
            pathFinder.BlockNode(cell.x, cell.y);
        else if (e.type == GameEvent.Removed)
            pathFinder.UnblockNode(cell.x, cell.y);
    }
}
