using System;
using System.Collections.Generic;
using ZorvaEngine;

// One cell of the board for the route search: the nodes a search may step to,
// the bookkeeping of the last search that reached it, and whether it is free
// and whether reaching it ends a search.
public class PathNode : IComparable
{
    private readonly List<PathNode> neighbours;
    private PathNode parent;
    private Vector2 cell;
    private int fCost;
    private int gCost;
    private int hCost;
    private bool walkable;
    private bool isTarget;

    // The search that last put this node on its open list or its closed
    // list, and the node's place in that search's open heap (-1 when it is
    // not there): marks that stand in for scans of the two lists.
    internal int openMark;
    internal int closedMark;
    internal int heapIndex = -1;
    // The cell's column and row as set, for the search's inner loop.
    internal float column;
    internal float row;

    public PathNode()
    {
        neighbours = new List<PathNode>();
    }

    public Vector2 Cell
    {
        get { return cell; }
        set
        {
            cell = value;
            column = value.x;
            row = value.y;
        }
    }
    public List<PathNode> Neighbours { get { return neighbours; } }
    public PathNode Parent { get { return parent; } set { parent = value; } }
    public int FCost { get { return fCost; } set { fCost = value; } }
    public int GCost { get { return gCost; } set { gCost = value; } }
    public int HCost { get { return hCost; } set { hCost = value; } }
    public bool Walkable { get { return walkable; } set { walkable = value; } }
    public bool IsTarget { get { return isTarget; } set { isTarget = value; } }

    // By the total cost; anything but a node raises the invalid cast.
    public int CompareTo(object other)
    {
        int otherCost = ((PathNode)other).fCost;
        if (fCost < otherCost)
            return -1;
        return fCost > otherCost ? 1 : 0;
    }
}
