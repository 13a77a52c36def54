using ZorvaEngine;

// One window that fills the screen less a margin and scrolls a list of
// rows of three boxes; only the rows inside the visible band are drawn, so
// a long list costs only what shows.
public class ScrollListWindow : MonoBehaviour
{
    public const string Title = "Ledger";
    public const string RowSuffix = ". entry";
    public const string RowNote = "recorded";
    public const string RowValue = "ready";
    // The rows of DrawFixedRows: a heading, a note and a value each.
    public static readonly string[][] FixedRows = {
        new string[] { "Amber", "first light", "one" },      new string[] { "Basalt", "second light", "two" },
        new string[] { "Cedar", "third light", "three" },    new string[] { "Dune", "fourth light", "four" },
        new string[] { "Ember", "fifth light", "five" },     new string[] { "Fjord", "sixth light", "six" },
        new string[] { "Garnet", "seventh light", "seven" }, new string[] { "Heath", "eighth light", "eight" },
        new string[] { "Iris", "ninth light", "nine" },      new string[] { "Jade", "tenth light", "ten" },
        new string[] { "Kelp", "eleventh light", "eleven" }, new string[] { "Larch", "twelfth light", "twelve" },
        new string[] { "Moss", "thirteenth light", "thirteen" }, new string[] { "Nectar", "fourteenth light", "fourteen" },
        new string[] { "Onyx", "fifteenth light", "fifteen" }, new string[] { "Pine", "sixteenth light", "sixteen" },
        new string[] { "Quartz", "seventeenth light", "seventeen" }, new string[] { "Reed", "eighteenth light", "eighteen" },
        new string[] { "Slate", "nineteenth light", "nineteen" }, new string[] { "Tide", "twentieth light", "twenty" },
        new string[] { "Umber", "twenty-first light", "twenty-one" },
    };

    public GUISkin skin;
    public Vector2 scroll;
    public int rowCount;
    public Vector2 rowSize;
    public Vector2 margin;
    public Vector2 inset;
    public Rect windowRect;

    void OnGUI()
    {
        GUI.skin = skin;
        windowRect = new Rect(margin.x, margin.y, (float)(Screen.width - 2.0 * margin.x), (float)(Screen.height - 2.0 * margin.y));
        GUI.Window(0, windowRect, DrawContents, Title);
    }

    public void DrawContents(int windowID)
    {
        Rect view = new Rect(inset.x, inset.y, (float)(windowRect.width - 2.0 * inset.x), (float)(windowRect.height - 2.0 * inset.y));
        Rect content = new Rect(0, 0, rowSize.x, (float)((double)rowCount * rowSize.y));
        scroll = GUI.OpenScrollArea(view, scroll, content);
        Rect r = new Rect(0, 0, rowSize.x, rowSize.y);
        for (int i = 0; i < rowCount; ++i)
        {
            if ((double)r.y + r.height >= scroll.y && r.y <= (double)scroll.y + view.height)
                DrawRow(i + RowSuffix, RowNote, RowValue);
            r.y += rowSize.y;
        }
        GUI.CloseScrollArea();
    }

    public void DrawRow(string first, string second, string third)
    {
        GUILayout.BeginHorizontal();
        GUILayout.BeginVertical();
        GUILayout.Box(first);
        GUILayout.Box(second);
        GUILayout.EndVertical();
        GUILayout.Box(third);
        GUILayout.EndHorizontal();
    }

    // The row under a point in bottom-up screen coordinates.
    public int RowAtScreenPoint(Vector2 point)
    {
        int row = (int)(((double)Screen.height - point.y + scroll.y - margin.y - inset.y) / rowSize.y);
        return Mathf.Min(row, rowCount);
    }

    public void DrawFixedRows()
    {
        for (int i = 0; i < FixedRows.Length; ++i)
            DrawRow(FixedRows[i][0], FixedRows[i][1], FixedRows[i][2]);
    }
}
