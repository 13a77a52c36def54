using System.Collections.Generic;
using System.Runtime.CompilerServices;

// One A* run over a node array: nodes are taken in order of least total
// cost, a side step costs 10 and a diagonal one 14, the estimate counts the
// columns to the goal (with their sign), and the run ends at the first
// target node it takes.
public class PathSearch
{
    public const int SideStepCost = 10;
    public const int DiagonalStepCost = 14;

    // The open nodes as a binary heap on the total cost, so that the next
    // node is one of least cost without sorting the whole list; it grows as
    // a list does.
    private PathNode[] openList;
    private int openCount;
    // The expanded nodes, in expansion order.
    private readonly List<PathNode> closedList;
    private PathNode startNode;
    private PathNode goalNode;
    private PathNode[,] nodes;
    private bool found;
    // The target node that ended the run, or none.
    private PathNode reached;

    // Each run marks the nodes it lists with a number of its own.
    private static int lastMark;

    public PathSearch()
    {
        openList = new PathNode[64];
        closedList = new List<PathNode>();
    }

    public PathNode StartNode { set { startNode = value; } }
    public PathNode GoalNode { set { goalNode = value; } }
    public bool Found { get { return found; } }
    public PathNode[,] Nodes { get { return nodes; } set { nodes = value; } }
    public PathNode Reached { get { return reached; } }
    public List<PathNode> ClosedList { get { return closedList; } }

    [MethodImpl(MethodImplOptions.Synchronized)]
    public void Run(PathNode start, PathNode goal)
    {
        found = false;
        reached = null;
        startNode = start;
        goalNode = goal;
        int mark = ++lastMark;
        openCount = 0;
        closedList.Clear();
        // The start node is listed whatever its walkable flag says.
        Push(start, mark);
        while (!found && openCount > 0)
        {
            PathNode current = PopLeast();
            current.closedMark = mark;
            closedList.Add(current);
            if (current.IsTarget)
            {
                found = true;
                reached = current;
                break;
            }
            List<PathNode> links = current.Neighbours;
            float cx = current.column, cy = current.row;
            // The start node's own costs are not the search's.
            int costHere = current == startNode ? 0 : current.GCost;
            for (int i = 0; i < links.Count; ++i)
            {
                PathNode n = links[i];
                if (!n.Walkable || n.closedMark == mark)
                    continue;
                bool straight = n.column == cx || n.row == cy;
                if (!straight && CutsCorner(current, n))
                    continue;
                // Closed nodes are never re-parented, so the parent's cost
                // plus the step is what walking the chain would give.
                int cost = costHere + (straight ? SideStepCost : DiagonalStepCost);
                if (n.openMark != mark)
                {
                    n.Parent = current;
                    n.GCost = cost;
                    n.HCost = Estimate(n);
                    n.FCost = n.GCost + n.HCost;
                    Push(n, mark);
                }
                else if (cost <= n.GCost)
                {
                    // An equal cost re-parents too: the newer parent wins.
                    n.Parent = current;
                    n.GCost = cost;
                    n.FCost = n.GCost + n.HCost;
                    SiftUp(n.heapIndex);
                }
            }
        }
        // Nodes left open belong to no heap once the run is over.
        for (int i = 0; i < openCount; ++i)
        {
            openList[i].heapIndex = -1;
            openList[i] = null;
        }
        openCount = 0;
    }

    // The cost along the node's parent chain, walked in full.
    public int CostFromStart(PathNode node)
    {
        int cost = 0;
        for (PathNode n = node; n.Parent != null; n = n.Parent)
            cost += StepCost(n, n.Parent);
        return cost;
    }

    // Ten per column to the goal's column, with its sign; rows do not count.
    public int Estimate(PathNode node)
    {
        return (int)(SideStepCost * ((double)goalNode.column - (double)node.column));
    }

    // A diagonal step past a blocked cell that touches both ends.
    public bool CutsCorner(PathNode from, PathNode to)
    {
        float ax = from.Cell.x, ay = from.Cell.y, bx = to.Cell.x, by = to.Cell.y;
        if (ax == bx || ay == by)
            return false;
        int x = (int)bx, y = (int)by;
        if (bx > ax && by > ay)
            return Blocked(x, y - 1) || Blocked(x - 1, y);
        if (bx > ax)
            return Blocked(x, y + 1) || Blocked(x - 1, y);
        if (by > ay)
            return Blocked(x + 1, y) || Blocked(x, y - 1);
        return Blocked(x + 1, y) || Blocked(x, y + 1);
    }

    private bool Blocked(int x, int y)
    {
        return !nodes[x, y].Walkable;
    }

    private static int StepCost(PathNode a, PathNode b)
    {
        return a.Cell.x == b.Cell.x || a.Cell.y == b.Cell.y ? SideStepCost : DiagonalStepCost;
    }

    private void Push(PathNode node, int mark)
    {
        node.openMark = mark;
        if (openCount == openList.Length)
            System.Array.Resize(ref openList, openList.Length * 2);
        node.heapIndex = openCount;
        openList[openCount++] = node;
        SiftUp(node.heapIndex);
    }

    private PathNode PopLeast()
    {
        PathNode least = openList[0];
        int last = --openCount;
        PathNode moved = openList[last];
        openList[last] = null;
        least.heapIndex = -1;
        if (last > 0)
        {
            openList[0] = moved;
            moved.heapIndex = 0;
            SiftDown(0);
        }
        return least;
    }

    private void SiftUp(int index)
    {
        PathNode node = openList[index];
        while (index > 0)
        {
            int up = (index - 1) >> 1;
            PathNode above = openList[up];
            if (above.FCost <= node.FCost)
                break;
            openList[index] = above;
            above.heapIndex = index;
            index = up;
        }
        openList[index] = node;
        node.heapIndex = index;
    }

    private void SiftDown(int index)
    {
        PathNode node = openList[index];
        int count = openCount;
        while (true)
        {
            int child = 2 * index + 1;
            if (child >= count)
                break;
            if (child + 1 < count && openList[child + 1].FCost < openList[child].FCost)
                ++child;
            PathNode below = openList[child];
            if (node.FCost <= below.FCost)
                break;
            openList[index] = below;
            below.heapIndex = index;
            index = child;
        }
        openList[index] = node;
        node.heapIndex = index;
    }
}
