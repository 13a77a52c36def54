using ZorvaEngine;

// The board's cells as the tests work them out themselves: 20 x 15 cells of
// 1.335 x 1.727 from (-13.36, -12.95), computed in double from the float
// constants and rounded to float, as the grid does.
public static class BoardCells
{
    public const int Columns = 20;
    public const int Rows = 15;

    public static Vector2 CellToWorld(int column, int row)
    {
        return new Vector2((float)((column + 0.5) * (double)1.335f - (double)13.36f),
                           (float)((row + 0.5) * (double)1.727f - (double)12.95f));
    }

    public static Vector2 WorldToCell(Vector2 position)
    {
        return new Vector2((float)System.Math.Floor(((double)position.x + (double)13.36f) / (double)1.335f),
                           (float)System.Math.Floor(((double)position.y + (double)12.95f) / (double)1.727f));
    }

    public static bool OnBoard(Vector2 cell)
    {
        return cell.x >= 0 && cell.x < Columns && cell.y >= 0 && cell.y < Rows;
    }

    // The taken cells of the controller's grid.
    public static int Blocked(GameController controller)
    {
        int count = 0;
        for (int column = 0; column < Columns; ++column)
            for (int row = 0; row < Rows; ++row)
                if (IsBlockedAt(controller, CellToWorld(column, row)))
                    ++count;
        return count;
    }

    public static bool IsBlockedAt(GameController controller, Vector2 position)
    {
        object grid = controller.grid;
        object answer = grid.GetType().GetMethod("IsCellBlockedAt").Invoke(grid, new object[] { position });
        return answer is bool && (bool)answer;
    }
}
