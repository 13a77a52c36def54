using System.Collections.Generic;
using ZorvaEngine;

// The board's nodes, one per cell, each linked to its side neighbours: their
// walkable flags are the only record of which cells are blocked. Searches
// between two cells turn into routes of nodes.
public class PathFinder
{
    public static readonly int GridWidth;
    public static readonly int GridHeight;

    private PathNode[,] nodes;
    // The same nodes in one row, for the passes over all of them.
    private PathNode[] allNodes;
    private Vector2 storedStart;
    private Vector2 storedGoal;

    static PathFinder()
    {
        GridWidth = 20;
        GridHeight = 15;
    }

    public PathFinder()
    {
    }

    public Vector2 StoredStart { get { return storedStart; } set { storedStart = value; } }
    public Vector2 StoredGoal { get { return storedGoal; } set { storedGoal = value; } }
    public PathNode[,] Nodes { get { return nodes; } }

    // Every cell free again; the stored goal's node is a target.
    public void RebuildNodes()
    {
        nodes = BuildNodes();
        allNodes = new PathNode[nodes.Length];
        int next = 0;
        foreach (PathNode node in nodes)
            allNodes[next++] = node;
        LinkNeighbours(nodes);
        nodes[(int)storedGoal.x, (int)storedGoal.y].IsTarget = true;
    }

    public PathNode[,] BuildNodes()
    {
        PathNode[,] built = new PathNode[GridWidth, GridHeight];
        for (int x = 0; x < GridWidth; ++x)
        {
            for (int y = 0; y < GridHeight; ++y)
            {
                PathNode node = new PathNode();
                node.Cell = new Vector2(x, y);
                node.Walkable = true;
                built[x, y] = node;
            }
        }
        return built;
    }

    // Right, down, up, left, where the cell exists.
    public void LinkNeighbours(PathNode[,] array)
    {
        int width = array.GetLength(0), height = array.GetLength(1);
        for (int x = 0; x < width; ++x)
        {
            for (int y = 0; y < height; ++y)
            {
                List<PathNode> links = array[x, y].Neighbours;
                if (x + 1 < width)
                    links.Add(array[x + 1, y]);
                if (y - 1 >= 0)
                    links.Add(array[x, y - 1]);
                if (y + 1 < height)
                    links.Add(array[x, y + 1]);
                if (x - 1 >= 0)
                    links.Add(array[x - 1, y]);
            }
        }
    }

    // Whether the cell lies on the node array; the column and row count as
    // truncated toward zero, and anything left of or below the array (or
    // not a number) is outside.
    public bool IsInside(float x, float y)
    {
        return nodes != null && x >= 0f && y >= 0f && (int)x < nodes.GetLength(0) && (int)y < nodes.GetLength(1);
    }

    public void BlockNode(float x, float y)
    {
        SetWalkable(x, y, false);
    }

    public void UnblockNode(float x, float y)
    {
        SetWalkable(x, y, true);
    }

    // A cell off the board is left alone with one error line: a position
    // that passed a wider test than the grid's must not stop its caller.
    private void SetWalkable(float x, float y, bool walkable)
    {
        if (!IsInside(x, y))
        {
            Debug.LogError("Path finder: cell (" + x + ", " + y + ") is off the board and stays as it is");
            return;
        }
        nodes[(int)x, (int)y].Walkable = walkable;
    }

    // The route's nodes from the start cell's to the goal cell's, or none.
    // A stored search (trial clear) records its cells and marks its goal
    // as a target; a trial search changes neither.
    public PathNode[] Search(Vector2 start, Vector2 goal, bool trial)
    {
        ResetParents();
        PathSearch search = new PathSearch();
        search.Nodes = nodes;
        if (!trial)
        {
            storedStart = start;
            storedGoal = goal;
            nodes[(int)goal.x, (int)goal.y].IsTarget = true;
        }
        PathNode goalNode = nodes[(int)goal.x, (int)goal.y];
        search.Run(nodes[(int)start.x, (int)start.y], goalNode);
        // A run that ended on another target never reached the goal: the
        // goal's parents would describe an older search.
        if (!search.Found || search.Reached != goalNode)
            return null;
        return BuildPath(goalNode);
    }

    // The chain of parents up from the node, start first.
    public PathNode[] BuildPath(PathNode end)
    {
        int length = 0;
        for (PathNode n = end; n != null; n = n.Parent)
            ++length;
        PathNode[] route = new PathNode[length];
        for (PathNode n = end; n != null; n = n.Parent)
            route[--length] = n;
        return route;
    }

    public void ResetParents()
    {
        for (int i = 0; i < allNodes.Length; ++i)
            allNodes[i].Parent = null;
    }
}
