using System;
using System.Collections.Generic;
using ZorvaEngine;

// What the board's touch tests build: placed units with their range and
// buttons, the unit panel's parts under its root, the level controller
// with a real grid on its hub, and a listener that notes every event with
// the grid's stored route at that moment.
public class EventNote : GameEventListener
{
    public MapGrid grid;
    public readonly List<string> lines = new List<string>();
    public readonly List<Vector2[]> routes = new List<Vector2[]>();
    public readonly List<GameEvent> events = new List<GameEvent>();
    // Whether the event's cell was taken when the event came.
    public readonly List<bool> taken = new List<bool>();

    public void OnGameEvent(GameEvent e)
    {
        events.Add(e);
        taken.Add(grid != null && grid.IsCellBlockedAt(new Vector2(e.position.x, e.position.y)));
        lines.Add(e.type + " " + e.kind + " " + e.newKind);
        routes.Add(grid == null ? null : grid.CurrentPath);
    }

    public string Joined()
    {
        return string.Join("|", lines.ToArray());
    }
}

public static class BoardTouchSupport
{
    public static GameObject Shown(Checks c, string name, Transform parent)
    {
        GameObject go = c.Make(name);
        go.AddComponent("MeshRenderer");
        if (parent != null)
            go.transform.parent = parent;
        return go;
    }

    // A unit of the kind with its range and three buttons, all hidden.
    public static GameObject Unit(Checks c, string name, int kind, bool secondOffer)
    {
        GameObject unit = c.Make(name);
        unit.AddComponent<PlacedUnit>().SetType(kind);
        Shown(c, UnitTouch.RangeName, unit.transform).renderer.enabled = false;
        Shown(c, UnitTouch.FirstButtonName, unit.transform).renderer.enabled = false;
        Shown(c, UnitTouch.FirstOfferButtonName, unit.transform).renderer.enabled = false;
        if (secondOffer)
            Shown(c, UnitTouch.SecondOfferButtonName, unit.transform).renderer.enabled = false;
        return unit;
    }

    // The panel's root with its twelve parts: text lines, then the buttons
    // and markers with renderers; the panel script on an object of its own.
    public static UnitPanel Panel(Checks c)
    {
        GameObject root = c.Make(UnitPanel.RootName);
        for (int i = 0; i < UnitPanel.PartNames.Length; ++i)
        {
            if (i < 8)
            {
                GameObject line = c.Make(UnitPanel.PartNames[i], typeof(GUIText));
                line.transform.parent = root.transform;
            }
            else
            {
                Shown(c, UnitPanel.PartNames[i], root.transform);
            }
        }
        GameObject panel = c.Make("UnitPanelClone");
        return panel.AddComponent<UnitPanel>();
    }

    // The level controller under its object's name with an open board and
    // its route stored, running for the game state and the sale; the note
    // listens after the grid.
    public static GameController Controller(Checks c, out MapGrid grid, out EventNote note)
    {
        GameController controller = c.Make(SavedProgress.ControllerObjectName, typeof(GameController)).GetComponent<GameController>();
        grid = new MapGrid();
        grid.StartPosition = new Vector2(-13.2f, BoardSupport.Centre(0, 7).y);
        grid.GoalPosition = new Vector2(12.5f, BoardSupport.Centre(19, 7).y);
        controller.grid = grid;
        grid.AttachToController(controller);
        grid.FindSpawnPath(false);
        note = new EventNote();
        note.grid = grid;
        controller.hub.AddListener(note);
        GameStatics.SetRunningController(controller);
        return controller;
    }

    public static string Text(GameObject line)
    {
        return line.GetComponent<GUIText>().text;
    }

    public static void SetFunds(int banked, int thisWave)
    {
        GameState.money = banked;
        GameState.moneyThisWave = thisWave;
    }
}
