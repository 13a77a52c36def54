using System;
using System.Globalization;
using ZorvaEngine;

// The build palette's item: the preview snapped one row above the touched
// cell (the expected places are the native test's), the placement rules
// over a truth table, the announcement of a placement, and the drawer
// slid by name on the game clock.
public static class PaletteTests
{
    static Checks kept;

    static string R(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    static float F(string s)
    {
        return float.Parse(s, CultureInfo.InvariantCulture);
    }

    // The palette item on its own object under the controller, with a
    // preview of the kind standing where it is put.
    public static BuildPaletteItem Item(Checks c, GameController controller, string previewName, int kind)
    {
        GameObject go = c.Make(GameConstants.buildItemNames[2]);
        BuildPaletteItem item = go.AddComponent<BuildPaletteItem>();
        item.controller = controller;
        GameObject preview = BoardTouchSupport.Shown(c, previewName, null);
        preview.AddComponent<PlacedUnit>().SetType(kind);
        item.preview = preview;
        item.footprintMarker = BoardTouchSupport.Shown(c, GameController.MarkerNames[0], preview.transform);
        item.footprintMarker.renderer.sharedMaterial = BoardToggleTests.Look("footprint");
        return item;
    }

    // "hit x, hit y, preview x, preview y, named": the preview's place
    // after the snap, and whether it moved.
    public static string Snap(string argument)
    {
        string[] a = argument.Split(' ');
        Checks c = new Checks();
        MapGrid grid;
        EventNote note;
        GameController controller = BoardTouchSupport.Controller(c, out grid, out note);
        BuildPaletteItem item = Item(c, controller, a[4] == "1" ? GameConstants.previewObjectName : "Preview", 11);
        Vector3 start = new Vector3(F(a[2]), F(a[3]), 7f);
        item.preview.transform.position = start;
        item.SnapPreview(new Vector3(F(a[0]), F(a[1]), 1f));
        Vector3 p = item.preview.transform.position;
        string answer = R(p.x) + " " + R(p.y) + " " + R(p.z) + " " + (p == start ? "stayed" : "moved");
        GameStatics.SetRunningController(null);
        string failures = c.Report();
        return failures.Length > 0 ? failures : answer;
    }

    // Banked money, the preview's x and y (a cell's centre unless given as
    // a place), whether its cell is taken first, whether the board has the
    // wall whose gap the cell is; valid.
    static readonly object[][] placements = {
        new object[] { "inside, free, affordable", 100, 3, 5, false, false, true },
        new object[] { "one below the price", 99, 3, 5, false, false, false },
        new object[] { "taken cell", 100, 3, 5, true, false, false },
        new object[] { "the wall's gap", 100, 10, 7, false, true, false },
        new object[] { "beside the gap", 100, 10, 8, false, true, false },
        new object[] { "two columns past the gap", 100, 12, 7, false, true, true },
        new object[] { "the cell right after the gap", 100, 11, 7, false, true, false },
        new object[] { "on the left edge", 100, -13.36f, 3f, false, false, false },
        new object[] { "just inside the left edge", 100, -13.359f, 3f, false, false, true },
        new object[] { "on the right edge", 100, 13.36f, 3f, false, false, false },
        new object[] { "in the last column", 100, 13.3f, 3f, false, false, true },
        new object[] { "inside the edge but past the last column", 100, 13.35f, 3f, false, false, false },
        new object[] { "on the bottom edge", 100, 0f, -12.95f, false, false, false },
        new object[] { "on the top edge", 100, 0f, 12.95f, false, false, false },
        new object[] { "above the board", 100, 0f, 13.82f, false, false, false },
        new object[] { "the entry cell", 100, 0, 7, false, false, false },
    };

    public static string PlacementRulesOverATruthTable()
    {
        Checks c = new Checks();
        foreach (object[] row in placements)
        {
            c.Row((string)row[0]);
            MapGrid grid;
            EventNote note;
            GameController controller = BoardTouchSupport.Controller(c, out grid, out note);
            // Column 10 walled but for row 7, the route's only way through.
            if ((bool)row[5])
                for (int y = 0; y < BoardSupport.Rows; ++y)
                    if (y != 7)
                        grid.BlockCell(new Vector2(10, y));
            grid.FindSpawnPath(false);
            BuildPaletteItem item = Item(c, controller, "Preview", 11);
            Vector3 p;
            if (row[2] is int)
            {
                Vector2 centre = BoardSupport.Centre((int)row[2], (int)row[3]);
                p = new Vector3(centre.x, centre.y, 2.6f);
            }
            else
            {
                p = new Vector3((float)row[2], (float)row[3], 2.6f);
            }
            item.preview.transform.position = p;
            if ((bool)row[4])
                grid.BlockCellAt(new Vector2(p.x, p.y));
            BoardTouchSupport.SetFunds((int)row[1] - 40, 40);
            bool[,] before = BoardSupport.BlockedCells(grid);
            c.Equal((bool)row[6], item.IsPlacementValid(11), "valid");
            c.True(SameCells(before, BoardSupport.BlockedCells(grid)), "the grid is left as it was");
            item.footprintMarker.renderer.material.primaryColor = new Color(0, 0, 1, 1);
            item.TintPreview(11);
            Color tint = item.footprintMarker.renderer.material.primaryColor;
            c.Equal((bool)row[6] ? GameConstants.PlaceableTint().ToString() : GameConstants.BlockedTint().ToString(), tint.ToString(), "the tint");
            GameStatics.SetRunningController(null);
            c.DestroyMade();
        }
        BoardTouchSupport.SetFunds(0, 0);
        return BoardToggleTests.Done(c);
    }

    // The confirmed placement over a walking unit in the bottom row's
    // pocket at column 16, walled left and right so that its only way out
    // is the cell above it. The preview's cell; the walker's place in its
    // route (steps taken of ten; -1: no walker); confirmed.
    static readonly object[][] confirmations = {
        new object[] { "an open cell, a walker in the pocket", 5, 3, 0, true },
        new object[] { "the pocket's way out, the walker inside", 16, 1, 0, false },
        new object[] { "the pocket's way out, the walker at its route's end", 16, 1, 8, true },
        new object[] { "the pocket's way out, the walker one step before", 16, 1, 7, false },
        new object[] { "the pocket's way out, no walker", 16, 1, -1, true },
        new object[] { "a taken cell, no walker", 15, 0, -1, false },
        new object[] { "the entry cell, a walker in the pocket", 0, 7, 0, false },
    };

    public static string ConfirmationAlsoKeepsEveryWalkingUnitARoute()
    {
        Checks c = new Checks();
        try
        {
            foreach (object[] row in confirmations)
            {
                c.Row((string)row[0]);
                MapGrid grid;
                EventNote note;
                GameController controller = BoardTouchSupport.Controller(c, out grid, out note);
                grid.BlockCell(new Vector2(15, 0));
                grid.BlockCell(new Vector2(17, 0));
                grid.FindSpawnPath(false);
                WaveUnit.allUnits.Clear();
                if ((int)row[3] >= 0)
                {
                    // As the spawner leaves it once it walks: its route, its
                    // step and the cell it heads for.
                    WaveUnit walker = c.Make("Walker").AddComponent<WaveUnit>();
                    walker.enabled = false;
                    walker.pathCount = 10;
                    walker.pathIndex = (int)row[3];
                    walker.to = MapGrid.CellToWorld(new Vector2(16, 0));
                    WaveUnit.allUnits.Add(walker);
                }
                BuildPaletteItem item = Item(c, controller, "Preview", 11);
                Vector2 at = BoardSupport.Centre((int)row[1], (int)row[2]);
                item.preview.transform.position = new Vector3(at.x, at.y, 2.6f);
                BoardTouchSupport.SetFunds(100, 0);
                bool[,] before = BoardSupport.BlockedCells(grid);
                c.Equal((bool)row[4], item.ConfirmPlacement(11), "confirmed");
                c.True(SameCells(before, BoardSupport.BlockedCells(grid)), "the grid is left as it was");
                BoardTouchSupport.SetFunds(99, 0);
                c.Equal(false, item.ConfirmPlacement(11), "never one below the price");
                WaveUnit.allUnits.Clear();
                GameStatics.SetRunningController(null);
                c.DestroyMade();
            }
        }
        finally
        {
            WaveUnit.allUnits.Clear();
            BoardTouchSupport.SetFunds(0, 0);
        }
        return BoardToggleTests.Done(c);
    }

    static bool SameCells(bool[,] a, bool[,] b)
    {
        for (int x = 0; x < BoardSupport.Columns; ++x)
            for (int y = 0; y < BoardSupport.Rows; ++y)
                if (a[x, y] != b[x, y])
                    return false;
        return true;
    }

    public static string APlacementIsAnnouncedWithThePreviewsKindAndPlaceOnTheControllersHub()
    {
        Checks c = new Checks();
        MapGrid grid;
        EventNote note;
        GameController controller = BoardTouchSupport.Controller(c, out grid, out note);
        BuildPaletteItem item = Item(c, controller, "Preview", 16);
        item.preview.transform.position = new Vector3(1.5f, -2.5f, 2.6f);
        c.True(item.hub == null, "no hub before the first announcement");
        item.PublishPlacement(GameEvent.Placed);
        item.PublishPlacement(GameEvent.BoardChanged);
        c.Equal("1 16 0|4 16 0", note.Joined(), "placed, then the board change, with the kind");
        c.Same(controller.hub, item.hub, "the controller's hub kept");
        foreach (GameEvent e in note.events)
            c.Equal(new Vector3(1.5f, -2.5f, 2.6f).ToString(), e.position.ToString(), "the preview's place");
        c.Equal(true, grid.IsCellBlockedAt(new Vector2(1.5f, -2.5f)), "the grid takes the placed cell from the hub");
        GameStatics.SetRunningController(null);
        return c.Report();
    }

    // A reset before any slide has no drawer to put back: it only clears
    // the slide's progress.
    public static string AResetBeforeAnySlideOnlyClearsTheProgress()
    {
        Checks c = new Checks();
        GameObject drawer = c.Make(BuildPaletteItem.SlidePanelName);
        drawer.transform.position = new Vector3(1f, 2f, 3f);
        BuildPaletteItem item = c.Make("Item").AddComponent<BuildPaletteItem>();
        item.enabled = false;
        item.slideTime = 0.4f;
        c.True(Checks.Raised(item.ResetPanel) == null, "no error");
        c.Equal(0f, item.slideTime, "the progress cleared");
        c.Equal(new Vector3(1f, 2f, 3f).ToString(), drawer.transform.position.ToString(), "the drawer untouched");
        return c.Report();
    }

    // The drawer at (1, 2, 3), slid by name every frame by a driver.
    public static string StartSlide()
    {
        kept = new Checks();
        kept.Make(SavedProgress.ControllerObjectName, typeof(GameController));
        GameObject drawer = kept.Make(BuildPaletteItem.SlidePanelName);
        drawer.transform.position = new Vector3(1f, 2f, 3f);
        GameObject go = kept.Make("SlideDriver");
        // The item's own frame needs input, which this host has not.
        go.AddComponent<BuildPaletteItem>().enabled = false;
        go.AddComponent<SlideDriver>();
        return "";
    }

    public static string SlideState()
    {
        BuildPaletteItem item = GameObject.Find("SlideDriver").GetComponent<BuildPaletteItem>();
        Vector3 p = GameObject.Find(BuildPaletteItem.SlidePanelName).transform.position;
        return R(p.x) + " " + R(p.y) + " " + R(p.z) + " " + R(item.slideTime);
    }

    public static string ResetSlide()
    {
        GameObject.Find("SlideDriver").GetComponent<SlideDriver>().sliding = false;
        GameObject.Find("SlideDriver").SendMessage("ResetPanel");
        return SlideState();
    }

    public static string EndSlide()
    {
        string failures = kept.Report();
        kept = null;
        return failures;
    }
}

// Slides the palette's drawer by name every frame, as a scene's animation
// event would.
public class SlideDriver : MonoBehaviour
{
    public bool sliding = true;

    void Update()
    {
        if (sliding)
            SendMessage("SlidePanelOut");
    }
}
