using ZorvaEngine;

// The wall cells of the nine levels, drawn as they lie on the board: one
// text per row from the top row (14) down to row 0, one character per
// column from column 0, 'X' for a wall. Each level's layout blocks its
// walls on the grid one cell at a time and changes nothing else.
public class LevelMaps
{
    private const char Wall = 'X';

    private static readonly string[][] drawings = {
        // Level 1.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "XXXX...............X",
            "X..................X",
            "X.......XXXX..XXX..X",
            "X..XXX..XXXX..XXX..X",
            "X..XXX..XXXX..XXX..X",
            "X...................",
            "X..................X",
            "...XXX..XXXX..XXX..X",
            "X..XXX..XXXX..XXX..X",
            "X..XXX..XXXX..XXX..X",
            "X..................X",
            "X..................X",
            "XXXXXXXXXXXXXXXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 2.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "X.................XX",
            "X..XX...XX...XXX...X",
            "X..XX...XX...XXXX..X",
            "X..XX...XXX...XXX..X",
            "X..XX...XXX....XX..X",
            "X........XX....XX..X",
            "...XXXXX.......XX..X",
            "X.XXXXXXX......X...X",
            "X.XXXXXXXXXX.......X",
            "X..X.XXXXXXXXXX.....",
            "X.....XXXXXXXXXX..XX",
            "X.................XX",
            "X............XXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 3.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "XX.................X",
            "...XX.XXXXXX...XX..X",
            "XX.XX.XXXXXXXXXX...X",
            "X..XX.XX..........XX",
            "X..XX....XXXXXXXXXXX",
            "XX.XX.XX...........X",
            "XX.XX.XXX...XX.XX..X",
            "X..XX.XXXXXXXX.XX...",
            "X..............XX..X",
            "X.XXXXX...X.X......X",
            "X..XXXXXXXX.XXXXXX.X",
            "X..................X",
            "X...........XXXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 4.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "X..................X",
            "X..................X",
            "X...XXXXXXXXXXXX...X",
            "X...XXXXXXXXXXXX...X",
            "X...XX...XXXXXXX...X",
            "....XXXXXXXXXXXX....",
            "X..................X",
            "X...XXXXXXXXXXXX...X",
            "X...XXXXXXXXXXXX...X",
            "X...XXXXXXXXXXXX...X",
            "X..................X",
            "X..................X",
            "XXXXXXXXXXXXXXXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 5.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "XXXXXXXXXXXX.....XXX",
            "XX..X...XXXX..XX.XXX",
            "X.......XXXXX..X.XXX",
            "X.......XXXXXX....XX",
            "X..XXX..X....X....XX",
            "..XXXX............XX",
            "XXXXXX.XXXXXX....XXX",
            "XXXXX..XXXXXX...XXXX",
            "XX.....XXXXXX....XXX",
            "X.....XXXXXX......XX",
            "X..XX.X.............",
            "XX...........XXX..XX",
            "XXXXXX...XX..XXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 6.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "XX.................X",
            "XX.................X",
            "X....XXXXXXXXX...XXX",
            "XX...XXXXXXXXX...XXX",
            ".......XXXXX........",
            "X.....XXXXXXX......X",
            "X......XXX.XX......X",
            "X................XXX",
            "XX...XXXXXXXX...XXXX",
            "X....XXXXXXXX....XXX",
            "X..................X",
            "X..................X",
            "XXXXXXXXXXXXXXXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 7.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "X....XXXXXXXXXXXXXXX",
            "X....XXXXXXX...XXXXX",
            ".....XXXXXXX...XXXXX",
            "X....XXXXXXX...XXXXX",
            "X..XXXXXXXXX.......X",
            "X..XXXXXXXXX........",
            "X..XXXXXXXXX...XXXXX",
            "X........XXX..XXXXXX",
            "XXXX.....XXX..XXXXXX",
            "XXXX.....XXX....XXXX",
            "XXXX............XXXX",
            "XXXX.....XXX....XXXX",
            "XXXXX....XXXXXXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 8.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "XX....XXXXXXXXX...XX",
            "...................X",
            "XXXXXXX....XXXXX...X",
            "XXXXXXXXXXXXXXXXX..X",
            "XXXXXXXXXXXXXXXXX..X",
            "X....XX.....XXXXX..X",
            "X..................X",
            "X..XXXXX....XXXXXXXX",
            "X..XXXXXXXXXXXXXXXXX",
            "X..XXXXXXXXXXXXXXXXX",
            "X...XXXXX.....XXXXXX",
            "XX..................",
            "XXXX..XXX....XXXXXXX",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        // Level 9.
        new string[] {
            "XXXXXXXXXXXXXXXXXXXX",
            "X..................X",
            "X..................X",
            "X..................X",
            "X..................X",
            "X..................X",
            "....................",
            "X..................X",
            "X..................X",
            "X..................X",
            "X..................X",
            "X..................X",
            "X..................X",
            "X..................X",
            "XXXXXXXXXXXXXXXXXXXX",
        },    };

    private MapGrid grid;

    public LevelMaps()
    {
    }

    public void SetGrid(MapGrid grid)
    {
        this.grid = grid;
    }

    public void BuildLevel1() { BuildLevel(1); }
    public void BuildLevel2() { BuildLevel(2); }
    public void BuildLevel3() { BuildLevel(3); }
    public void BuildLevel4() { BuildLevel(4); }
    public void BuildLevel5() { BuildLevel(5); }
    public void BuildLevel6() { BuildLevel(6); }
    public void BuildLevel7() { BuildLevel(7); }
    public void BuildLevel8() { BuildLevel(8); }
    public void BuildLevel9() { BuildLevel(9); }

    private void BuildLevel(int level)
    {
        string[] rows = drawings[level - 1];
        int top = rows.Length - 1;
        for (int line = 0; line < rows.Length; ++line)
        {
            string row = rows[line];
            for (int x = 0; x < row.Length; ++x)
            {
                if (row[x] == Wall)
                    grid.BlockCell(new Vector2(x, top - line));
            }
        }
    }
}
