namespace ZorvaEngine
{
    // Which point of a text block lies at its origin: 3 x row + column, rows
    // from the top, columns from the left.
    public enum TextAnchor
    {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8
    }
}
