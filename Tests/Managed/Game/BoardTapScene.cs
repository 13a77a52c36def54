using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// A small physics scene of the board's touch scripts for the native touch
// tests, on the tap scene's camera and unit cubes (a main camera at
// (0, 0, -10) looking along +z). One object per ';':
//   "camera" | "controller" | "board" | "NAME X Y Z CLASS [hidden] [owncamera]"
// CLASS is the script on the cube: PauseToggle, SpeedToggle,
// NextWaveButton, TouchLoadLevel, NamedLoadLevel (aimed at objects named
// "StartBoard"), UnitTouch (the cube is a unit of kind 11 with its range
// and buttons), UnitSellButton (the cube is a button two levels below a
// unit of kind 11) or none. "controller" makes the level controller with
// an open board, and a note of its hub's events; "board" the board's
// surface, a flat box under the whole screen whose front lies at z 4.5,
// and the palette's highlight. CLASS BuildPaletteItem makes a palette
// item named NAME with a prefab for every item.
public static class BoardTapScene
{
    static Checks s_Checks;
    static EventNote s_Note;
    static GameController s_Controller;

    static Checks Made()
    {
        if (s_Checks == null)
            s_Checks = new Checks();
        return s_Checks;
    }

    public static string Build(string spec)
    {
        foreach (string part in spec.Split(';'))
        {
            string[] w = part.Trim().Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            if (w.Length == 0)
                continue;
            if (w[0] == "camera")
            {
                string camera = TapScene.Build("camera");
                if (camera != "")
                    return camera;
                continue;
            }
            if (w[0] == "controller")
            {
                MapGrid grid;
                s_Controller = BoardTouchSupport.Controller(Made(), out grid, out s_Note);
                continue;
            }
            if (w[0] == "panel")
            {
                string panel = BuildPanel(w[1], int.Parse(w[2]));
                if (panel != "")
                    return panel;
                // "overlapping": the right button moved behind the left one.
                if (Array.IndexOf(w, "overlapping") > 0)
                    GameObject.Find("BuyBtRt").transform.position = new Vector3(-2, 0, 1);
                continue;
            }
            if (w[0] == "opener")
            {
                string opener = BuildOpener(int.Parse(w[1]));
                if (opener != "")
                    return opener;
                continue;
            }
            if (w[0] == "board")
            {
                string surface = TapScene.Build("button " + BuildPaletteItem.BoardSurfaceName + " 0 0 5");
                if (surface != "")
                    return surface;
                GameObject board = GameObject.Find(BuildPaletteItem.BoardSurfaceName);
                ZorvaEngine.Object.DestroyImmediate(board.GetComponent<TouchButton>());
                board.transform.localScale = new Vector3(60, 60, 1);
                GameObject highlight = BoardTouchSupport.Shown(Made(), GameConstants.paletteObjectName, null);
                highlight.renderer.enabled = false;
                continue;
            }
            if (w.Length < 5)
                return "bad part: " + part;
            string cube = TapScene.Build("button " + w[0] + " " + w[1] + " " + w[2] + " " + w[3]);
            if (cube != "")
                return cube;
            // The new cube is the one of that name that still has its tap button.
            GameObject go = null;
            foreach (TracingTapButton tap in (TracingTapButton[])ZorvaEngine.Object.FindObjectsOfType(typeof(TracingTapButton)))
                if (tap.gameObject.name == w[0])
                    go = tap.gameObject;
            ZorvaEngine.Object.DestroyImmediate(go.GetComponent<TouchButton>());
            string failure = AddScript(go, w[4]);
            if (failure != "")
                return failure;
            if (Array.IndexOf(w, "hidden") > 0)
                go.renderer.enabled = false;
            // A camera of its own, where the object is, looking along +z.
            if (Array.IndexOf(w, "owncamera") > 0)
                go.AddComponent("Camera");
        }
        return "";
    }

    // The unit panel in a mode ("one", "two", "sell") for a unit of the
    // kind at (5, 5, 5), its buy buttons cubes at (-2, 0, 0) and (2, 0, 0)
    // under the panel's root, its offers the unit's next kinds.
    static string BuildPanel(string mode, int kind)
    {
        Checks c = Made();
        if (s_Controller == null)
        {
            MapGrid grid;
            s_Controller = BoardTouchSupport.Controller(c, out grid, out s_Note);
        }
        GameObject root = c.Make(UnitPanel.RootName);
        for (int i = 0; i < UnitPanel.PartNames.Length; ++i)
        {
            string name = UnitPanel.PartNames[i];
            if (i < 8)
            {
                c.Make(name, typeof(GUIText)).transform.parent = root.transform;
            }
            else if (i < 10)
            {
                string cube = TapScene.Build("button " + name + (i == 8 ? " -2" : " 2") + " 0 0");
                if (cube != "")
                    return cube;
                GameObject button = GameObject.Find(name);
                ZorvaEngine.Object.DestroyImmediate(button.GetComponent<TouchButton>());
                button.transform.parent = root.transform;
            }
            else
            {
                BoardTouchSupport.Shown(c, name, root.transform);
            }
        }
        GameObject unit = BoardTouchSupport.Unit(c, "PanelUnit", kind, true);
        unit.transform.position = new Vector3(5, 5, 5);
        GameObject first = BoardTouchSupport.Unit(c, "Offer1", kind + 1, false);
        GameObject second = BoardTouchSupport.Unit(c, "Offer2", kind + 3, false);
        first.transform.position = second.transform.position = new Vector3(100, 100, 100);
        UnitPanel script = c.Make("UnitPanelClone").AddComponent<UnitPanel>();
        string panelMode = mode == "one" ? UnitPanel.OneOfferMode : (mode == "two" ? UnitPanel.TwoOfferMode : UnitPanel.SellMode);
        script.Show(panelMode, unit, mode == "sell" ? null : first, mode == "two" ? second : null);
        return "";
    }

    // The panel's parts and a unit of kind 11 at (5, 5, 5) as for "panel",
    // and the unit's panel button, a cube at the origin two levels below
    // it, opening a panel of the mode from a prefab that stays still (its
    // panel script off; the probe "panels" switches each clone's on, as a
    // prefab's clone would have it).
    static string BuildOpener(int mode)
    {
        string parts = BuildPanel("sell", 11);
        if (parts != "")
            return parts;
        ZorvaEngine.Object.DestroyImmediate(GameObject.Find("UnitPanelClone"));
        Checks c = Made();
        GameObject prefab = c.Make("PanelPrefab");
        prefab.AddComponent<UnitPanel>().enabled = false;
        GameObject unit = GameObject.Find("PanelUnit");
        unit.GetComponent<PlacedUnit>().firstUpgradePrefab = GameObject.Find("Offer1");
        unit.GetComponent<PlacedUnit>().secondUpgradePrefab = GameObject.Find("Offer2");
        GameObject holder = c.Make("OpenHolder");
        holder.transform.parent = unit.transform;
        string cube = TapScene.Build("button Open 0 0 0");
        if (cube != "")
            return cube;
        GameObject button = GameObject.Find("Open");
        ZorvaEngine.Object.DestroyImmediate(button.GetComponent<TouchButton>());
        button.transform.parent = holder.transform;
        PanelOpenButton open = button.AddComponent<PanelOpenButton>();
        open.panelPrefab = prefab;
        open.panelMode = mode;
        PanelOpenButton.openPanel = null;
        return "";
    }

    static string AddScript(GameObject go, string className)
    {
        Checks c = Made();
        switch (className)
        {
            case "none":
                return "";
            case "BuildPaletteItem":
            {
                BuildPaletteItem item = go.AddComponent<BuildPaletteItem>();
                for (int k = 0; k < 6; ++k)
                {
                    int code = GameConstants.ItemCodeForName(GameConstants.buildItemNames[k]);
                    string name = "Prefab" + code;
                    GameObject prefab = GameObject.Find(name);
                    if (prefab == null)
                    {
                        prefab = c.Make(name);
                        prefab.transform.position = new Vector3(100, 100, 100);
                        prefab.AddComponent<PlacedUnit>().SetType(code);
                        GameObject footprint = BoardTouchSupport.Shown(c, GameController.MarkerNames[0], prefab.transform);
                        footprint.renderer.sharedMaterial = BoardToggleTests.Look("footprint");
                        BoardTouchSupport.Shown(c, GameController.MarkerNames[1], prefab.transform);
                        BoardTouchSupport.Shown(c, GameController.MarkerNames[2], prefab.transform);
                        if (code == 26)
                            BoardTouchSupport.Shown(c, GameController.OptionalMarkerName, prefab.transform);
                    }
                    item.itemPrefabs[k] = prefab;
                }
                return "";
            }
            case "PauseToggle":
            {
                PauseToggle toggle = go.AddComponent<PauseToggle>();
                toggle.pausedMaterial = BoardToggleTests.Look("paused");
                toggle.runningMaterial = BoardToggleTests.Look("running");
                go.renderer.sharedMaterial = toggle.runningMaterial;
                return "";
            }
            case "SpeedToggle":
                go.AddComponent<SpeedToggle>();
                return "";
            case "NextWaveButton":
                go.AddComponent<NextWaveButton>().SetController(s_Controller);
                return "";
            case "TouchLoadLevel":
                go.AddComponent<TouchLoadLevel>();
                return "";
            case "NamedLoadLevel":
                go.AddComponent<NamedLoadLevel>().targetName = "StartBoard";
                return "";
            case "UnitTouch":
            {
                go.AddComponent<PlacedUnit>().SetType(11);
                BoardTouchSupport.Shown(c, UnitTouch.RangeName, go.transform).renderer.sharedMaterial = BoardToggleTests.Look("range");
                BoardTouchSupport.Shown(c, UnitTouch.FirstButtonName, go.transform);
                BoardTouchSupport.Shown(c, UnitTouch.FirstOfferButtonName, go.transform);
                go.AddComponent<UnitTouch>().ApplyTouch(false);
                return "";
            }
            case "UnitSellButton":
            {
                GameObject unit = c.Make(go.name + "Unit");
                unit.AddComponent<PlacedUnit>().SetType(11);
                GameObject holder = c.Make(go.name + "Holder");
                holder.transform.parent = unit.transform;
                go.transform.parent = holder.transform;
                go.AddComponent<UnitSellButton>();
                return "";
            }
        }
        return "no board script " + className;
    }

    // "paused": the pause flag and the toggle's look; "fast": fast mode and
    // the renderer of NAME; "shown NAME": a unit's range and buttons;
    // "sales": the money refunded and the units left; "events": the
    // controller's hub; "wave NAME": the controller's ready flag and the
    // renderer of NAME.
    public static string Probe(string what)
    {
        string[] w = what.Split(' ');
        switch (w[0])
        {
            case "paused":
            {
                GameObject go = GameObject.Find(w[1]);
                return PauseToggle.paused + " " + go.renderer.sharedMaterial.name;
            }
            case "fast":
                return SpeedToggle.fastMode + " " + GameObject.Find(w[1]).renderer.enabled;
            case "shown":
            {
                string s = "";
                foreach (string name in w[1].Split(','))
                {
                    GameObject unit = GameObject.Find(name);
                    s += (s == "" ? "" : ",") + name + " ";
                    foreach (Transform child in new[] { unit.transform.Find(UnitTouch.RangeName), unit.transform.Find(UnitTouch.FirstButtonName),
                                                        unit.transform.Find(UnitTouch.FirstOfferButtonName) })
                        s += child.gameObject.renderer.enabled ? "1" : "0";
                }
                return s;
            }
            case "sales":
                return GameState.moneyThisWave + " " + ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)).Length;
            case "preview":
                return Preview(w[1]);
            case "palette":
            {
                BuildPaletteItem item = GameObject.Find(w[1]).GetComponent<BuildPaletteItem>();
                return item.selectedCode + " " + (item.dragging ? "dragging" : "idle") + " highlight "
                       + GameObject.Find(GameConstants.paletteObjectName).renderer.enabled;
            }
            case "panel":
            {
                UnitPanel panel = GameObject.Find("UnitPanelClone") == null ? null : GameObject.Find("UnitPanelClone").GetComponent<UnitPanel>();
                string units = "";
                foreach (PlacedUnit u in (PlacedUnit[])ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)))
                    if (u.transform.position.x < 99f)
                        units += (units == "" ? "" : ",") + u.GetType();
                if (panel != null && panel.leftMarker == null)
                    return "open, its parts not found yet";
                return (panel == null ? "closed" : "open markers " + (panel.leftMarker.renderer.enabled ? "1" : "0")
                        + (panel.rightMarker.renderer.enabled ? "1" : "0")) + " money " + GameState.moneyThisWave + " units " + units
                       + " events " + s_Note.Joined();
            }
            case "panels":
            {
                int count = 0;
                string modes = "";
                foreach (UnitPanel panel in (UnitPanel[])ZorvaEngine.Object.FindObjectsOfType(typeof(UnitPanel)))
                {
                    if (panel.gameObject.name != "PanelPrefab(Clone)")
                        continue;
                    panel.enabled = true;
                    ++count;
                    modes += " " + (panel.mode ?? "empty");
                }
                return count + " open" + modes;
            }
            case "events":
                return s_Note == null ? "no controller" : s_Note.Joined();
            case "wave":
                return s_Controller.readyForNextWave + " " + GameObject.Find(w[1]).renderer.enabled;
            case "none":
                return "";
        }
        return "no probe " + what;
    }

    // The clone of the prefab of that code: its place and tint, its
    // markers shown, its kind; the money of this wave.
    static string Preview(string code)
    {
        GameObject clone = GameObject.Find("Prefab" + code + "(Clone)");
        if (clone == null)
            return "none " + GameState.moneyThisWave;
        Vector3 p = clone.transform.position;
        Color tint = clone.transform.Find(GameController.MarkerNames[0]).gameObject.renderer.sharedMaterial.primaryColor;
        string markers = "";
        foreach (Transform child in clone.transform)
            markers += child.gameObject.renderer.enabled ? "1" : "0";
        string look = tint == GameConstants.PlaceableTint() ? "green" : (tint == GameConstants.BlockedTint() ? "red" : "untinted");
        return TapScene.Number(p.x) + " " + TapScene.Number(p.y) + " " + TapScene.Number(p.z) + " " + look + " " + markers + " kind "
               + clone.GetComponent<PlacedUnit>().GetType() + " " + GameState.moneyThisWave;
    }

    // The touch point (from the screen's top left) whose ray meets the
    // board's front at the centre of the cell.
    public static string ScreenPoint(string cell)
    {
        string[] w = cell.Split(' ');
        Vector2 centre = MapGrid.CellToWorld(new Vector2(int.Parse(w[0]), int.Parse(w[1])));
        Vector3 s = Camera.main.WorldToScreenPoint(new Vector3(centre.x, centre.y, 4.5f));
        return TapScene.Number(s.x) + " " + TapScene.Number(Screen.height - s.y);
    }

    // The name of the first hit that is a build item's among the palette
    // item's last hits, in the order the physics query gave them (the take
    // and the drag cast the same ray in one frame).
    public static string FirstItemHit(string item)
    {
        foreach (RaycastHit hit in GameObject.Find(item).GetComponent<BuildPaletteItem>().hits)
            if (GameConstants.ItemCodeForName(hit.collider.gameObject.name) != -1)
                return hit.collider.gameObject.name;
        return "none";
    }

    static UnitPanel s_Panel;

    // Keeps the open panel's script, so that its hits can be read after the
    // panel is gone.
    public static string KeepPanel(string unused)
    {
        s_Panel = GameObject.Find("UnitPanelClone").GetComponent<UnitPanel>();
        return "";
    }

    // The names of the objects of the kept panel's last hits, in the order
    // the physics query gave them.
    public static string PanelHits(string unused)
    {
        string names = "";
        if (!ReferenceEquals(s_Panel, null) && s_Panel.hits != null)
            foreach (RaycastHit hit in s_Panel.hits)
                names += (names == "" ? "" : " ") + (hit.collider == null ? "gone" : hit.collider.gameObject.name);
        return names;
    }

    // The touch point (from the screen's top left) of a world point.
    public static string ScreenOfWorld(string point)
    {
        string[] w = point.Split(' ');
        Vector3 s = Camera.main.WorldToScreenPoint(new Vector3(float.Parse(w[0], CultureInfo.InvariantCulture),
                                                                float.Parse(w[1], CultureInfo.InvariantCulture),
                                                                float.Parse(w[2], CultureInfo.InvariantCulture)));
        return TapScene.Number(s.x) + " " + TapScene.Number(Screen.height - s.y);
    }

    // Where the palette item's last ray met the board's surface.
    public static string BoardHit(string name)
    {
        BuildPaletteItem item = GameObject.Find(name).GetComponent<BuildPaletteItem>();
        foreach (RaycastHit hit in item.hits)
            if (hit.collider != null && hit.collider.gameObject.name == BuildPaletteItem.BoardSurfaceName)
                return TapScene.Number(hit.point.x) + " " + TapScene.Number(hit.point.y);
        return "no board hit";
    }

    // Column 10 walled but for one row: the route's only way through.
    public static string WallWithGap(string row)
    {
        MapGrid grid = (MapGrid)s_Controller.grid;
        int gap = int.Parse(row);
        for (int y = 0; y < BoardSupport.Rows; ++y)
            if (y != gap)
                grid.BlockCell(new Vector2(10, y));
        grid.FindSpawnPath(false);
        return "";
    }

    // The native test's clip as the palette items' snap sound, on a source
    // of their own.
    public static void UseSnapClip(AudioClip clip)
    {
        foreach (BuildPaletteItem item in (BuildPaletteItem[])ZorvaEngine.Object.FindObjectsOfType(typeof(BuildPaletteItem)))
        {
            item.gameObject.AddComponent("AudioSource");
            item.snapClip = clip;
        }
    }

    public static string BlockCell(string cell)
    {
        string[] w = cell.Split(' ');
        ((MapGrid)s_Controller.grid).BlockCell(new Vector2(int.Parse(w[0]), int.Parse(w[1])));
        return "";
    }

    public static string CellBlocked(string cell)
    {
        string[] w = cell.Split(' ');
        return ((MapGrid)s_Controller.grid).IsCellBlocked(int.Parse(w[0]), int.Parse(w[1])).ToString();
    }

    public static string SetFunds(string funds)
    {
        BoardTouchSupport.SetFunds(int.Parse(funds), 0);
        return "";
    }

    // Every event of the controller's hub said in the log from now on.
    public static string LogEvents()
    {
        s_Controller.hub.AddListener(new EventLogger());
        return "";
    }

    static Vector2[] s_RouteBefore;

    public static string RememberRoute(string unused)
    {
        s_RouteBefore = ((MapGrid)s_Controller.grid).CurrentPath;
        return s_RouteBefore == null ? "no route" : "";
    }

    // Each event with its cell taken or free and the route stored then
    // (the remembered one or a new one), and the money.
    public static string Placement(string unused)
    {
        string s = "";
        for (int i = 0; i < s_Note.events.Count; ++i)
        {
            GameEvent e = s_Note.events[i];
            s += (s == "" ? "" : "|") + e.type + " " + e.kind + (s_Note.taken[i] ? " taken" : " free")
                 + (ReferenceEquals(s_Note.routes[i], s_RouteBefore) ? " old route" : (s_Note.routes[i] == null ? " no route" : " new route"));
        }
        return s + " money " + GameState.money + " " + GameState.moneyThisWave;
    }

    public static string SetPaused(string paused)
    {
        PauseToggle.paused = paused == "1";
        return "";
    }

    public static string SetReady(string ready)
    {
        s_Controller.readyForNextWave = ready == "1";
        return "";
    }

    public static string Clear()
    {
        TapScene.Clear();
        PanelOpenButton.openPanel = null;
        foreach (UnitPanel panel in (UnitPanel[])ZorvaEngine.Object.FindObjectsOfType(typeof(UnitPanel)))
            if (panel != null && panel.gameObject.name.EndsWith("(Clone)"))
                ZorvaEngine.Object.DestroyImmediate(panel.gameObject);
        // What the scripts cloned: previews, placed and upgraded units.
        foreach (PlacedUnit u in (PlacedUnit[])ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)))
            if (u != null && u.gameObject.name.EndsWith("(Clone)"))
                ZorvaEngine.Object.DestroyImmediate(u.gameObject);
        string failures = "";
        if (s_Checks != null)
            failures = BoardToggleTests.Done(s_Checks);
        s_Checks = null;
        s_Note = null;
        s_Controller = null;
        s_Panel = null;
        GameStatics.SetRunningController(null);
        PauseToggle.paused = false;
        PauseToggle.resetLook = false;
        SpeedToggle.ResetSpeed();
        BoardTouchSupport.SetFunds(0, 0);
        return failures;
    }
}

public class EventLogger : GameEventListener
{
    public void OnGameEvent(GameEvent e)
    {
        Debug.Log("game event " + e.type);
    }
}
