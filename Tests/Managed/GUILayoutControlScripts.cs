using System;
using System.Collections.Generic;
using ZorvaEngine;

// Passes of a script's GUI code through the pass framing on the in-game
// windows' control-ID list, for the layout tests: the layout event builds
// the tree, the events after it take their rectangles from it.
public static class GUILayoutPasses
{
    public static Event NewEvent(EventType type, Vector2 mouse)
    {
        Event e = new Event();
        e.type = type;
        e.mousePosition = mouse;
        e.clickCount = 1;
        return e;
    }

    // A failure leaves the pass as the engine leaves it (the next pass
    // starts afresh) and is raised again. With a layout of its own the pass
    // lays out with it instead of the framing's.
    public static void Pass(Event e, int instanceID, Action gui, Action layout)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        GUIUtility.BeginGUI(e, 0, instanceID, 1, list);
        try
        {
            gui();
            if (layout != null)
                layout();
        }
        catch (Exception exception)
        {
            if (!GUIUtility.EndGUIFromException(exception))
                throw;
            return;
        }
        GUIUtility.EndGUI(layout == null ? 1 : 0, 0, list);
    }

    public static void Pass(EventType type, int instanceID, Action gui)
    {
        Pass(NewEvent(type, Vector2.zero), instanceID, gui, null);
    }

    // A layout event, then the event.
    public static void Frame(Event e, int instanceID, Action gui)
    {
        Pass(NewEvent(EventType.Layout, e.mousePosition), instanceID, gui, null);
        Pass(e, instanceID, gui, null);
    }
}

// The layout controls: each family against its fixed control at the
// rectangle the layout handed out, spaces, groups, areas, options, the
// measuring quirks, mismatched groups, layout scroll views and windows.
public static class GUILayoutControlTables
{
    static readonly Vector2 kAway = new Vector2(-100, -100);

    // ------------------------------------------------ families

    // What a control returned, as text; the values the controls edit.
    static List<string> s_Results = new List<string>();
    static bool s_Toggle;
    static string s_Text;
    static int s_Selected;
    static float s_Value;
    static Rect s_Rect;

    static readonly string[] kCells = { "One", "Two", "Three" };

    static void Note(object result)
    {
        s_Results.Add(result == null ? "-" : result.ToString());
    }

    // The family's layout form, then its fixed form at the rectangle the
    // layout run handed out.
    static void Layout(int family)
    {
        switch (family)
        {
        case 0: GUILayout.Label("Label"); Note(null); break;
        case 1: GUILayout.Box("Box"); Note(null); break;
        case 2: Note(GUILayout.Button("Button")); break;
        case 3: Note(GUILayout.RepeatButton("Repeat")); break;
        case 4: Note(s_Toggle = GUILayout.Toggle(s_Toggle, "Toggle")); break;
        case 5: Note(s_Text = GUILayout.TextField(s_Text)); break;
        case 6: Note(s_Text = GUILayout.PasswordField(s_Text, '*')); break;
        case 7: Note(s_Text = GUILayout.TextArea(s_Text)); break;
        case 8: Note(s_Selected = GUILayout.Toolbar(s_Selected, kCells)); break;
        case 9: Note(s_Selected = GUILayout.SelectionGrid(s_Selected, kCells, 2)); break;
        case 10: Note(s_Value = GUILayout.HorizontalSlider(s_Value, 0, 10)); break;
        case 11: Note(s_Value = GUILayout.VerticalSlider(s_Value, 0, 10)); break;
        case 12: Note(s_Value = GUILayout.HorizontalScrollbar(s_Value, 1, 0, 10)); break;
        case 13: Note(s_Value = GUILayout.VerticalScrollbar(s_Value, 1, 0, 10)); break;
        }
        if (Event.current.type == EventType.Repaint)
            s_Rect = GUILayoutUtility.GetLastRect();
    }

    static void Fixed(int family)
    {
        Rect r = s_Rect;
        switch (family)
        {
        case 0: GUI.Label(r, "Label"); Note(null); break;
        case 1: GUI.Box(r, "Box"); Note(null); break;
        case 2: Note(GUI.Button(r, "Button")); break;
        case 3: Note(GUI.RepeatButton(r, "Repeat")); break;
        case 4: Note(s_Toggle = GUI.Toggle(r, s_Toggle, "Toggle")); break;
        case 5: Note(s_Text = GUI.TextField(r, s_Text)); break;
        case 6: Note(s_Text = GUI.PasswordField(r, s_Text, '*')); break;
        case 7: Note(s_Text = GUI.TextArea(r, s_Text)); break;
        case 8: Note(s_Selected = GUI.Toolbar(r, s_Selected, kCells)); break;
        case 9: Note(s_Selected = GUI.SelectionGrid(r, s_Selected, kCells, 2)); break;
        case 10: Note(s_Value = GUI.HorizontalSlider(r, s_Value, 0, 10)); break;
        case 11: Note(s_Value = GUI.VerticalSlider(r, s_Value, 0, 10)); break;
        case 12: Note(s_Value = GUI.HorizontalScrollbar(r, s_Value, 1, 0, 10)); break;
        case 13: Note(s_Value = GUI.VerticalScrollbar(r, s_Value, 1, 0, 10)); break;
        }
    }

    // One run of a family: a repaint, then (for the families pressed) a
    // press and a release at the middle of the laid-out rectangle and a
    // repaint, each after a layout event. Traces what the control returned
    // in each event and the rectangle; gives the rectangle.
    // a = (family, fixed, pressed).
    public static double[] RunFamily(double[] a)
    {
        int family = (int)a[0];
        bool useFixed = a[1] != 0;
        bool pressed = a[2] != 0;
        s_Results.Clear();
        s_Toggle = false;
        s_Text = "text";
        s_Selected = 0;
        s_Value = 2;
        GUIUtility.hotControl = 0;
        GUIUtility.Internal_SetKeyboardControl(0);
        Action gui = delegate {
            if (useFixed)
                Fixed(family);
            else
                Layout(family);
        };
        // Layout passes answer too; only the other events' answers count.
        Action<Event> frame = delegate(Event e) {
            int before = s_Results.Count;
            GUILayoutPasses.Pass(GUILayoutPasses.NewEvent(EventType.Layout, e.mousePosition), 200, gui, null);
            s_Results.RemoveRange(before, s_Results.Count - before);
            GUILayoutPasses.Pass(e, 200, gui, null);
        };
        frame(GUILayoutPasses.NewEvent(EventType.Repaint, kAway));
        if (pressed)
        {
            // The layout run has its rectangle from its first repaint, the
            // fixed run from the layout run before it.
            Vector2 middle = new Vector2(s_Rect.x + s_Rect.width / 2, s_Rect.y + s_Rect.height / 2);
            frame(GUILayoutPasses.NewEvent(EventType.MouseDown, middle));
            frame(GUILayoutPasses.NewEvent(EventType.MouseUp, middle));
            frame(GUILayoutPasses.NewEvent(EventType.Repaint, kAway));
        }
        GUIUtility.hotControl = 0;
        Trace.Add(string.Join(" ", s_Results.ToArray()));
        return new double[] { s_Rect.x, s_Rect.y, s_Rect.width, s_Rect.height };
    }

    // Before any layout the rectangle is the placeholder, and a button
    // answers false then.
    public static double[] DuringLayout(double[] unused)
    {
        bool clicked = true;
        Rect r = new Rect();
        GUILayoutPasses.Pass(EventType.Layout, 201, delegate {
            clicked = GUILayout.Button("Button");
            r = GUILayoutUtility.GetLastRect();
        });
        return new double[] { clicked ? 1 : 0, r.x, r.y, r.width, r.height };
    }
}
