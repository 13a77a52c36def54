using System;
using System.Collections.Generic;
using ZorvaEngine;
using Rows = GUILayoutUtilityTables.Rows;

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

// The layout functions that place no control: spaces, groups, areas, the
// options, scroll views, and what the text fields and toolbars measure.
public static class GUILayoutPlacementTables
{
    static GUIStyle Margins(int m)
    {
        return GUILayoutTables.Style(m, m, m, m, 0);
    }

    // Runs the GUI code in a layout event and a repaint; the second run's
    // rectangles are the laid-out ones.
    static void LayoutAndRepaint(int instanceID, Action gui)
    {
        GUILayoutPasses.Pass(EventType.Layout, instanceID, gui);
        GUILayoutPasses.Pass(EventType.Repaint, instanceID, gui);
    }

    // A fixed space takes neither spacing nor margins; two flexible spaces
    // around a control share the spare room and centre it.
    public static double[] Spaces(double[] unused)
    {
        GUIStyle four = Margins(4);
        Rect[] got = new Rect[6];
        LayoutAndRepaint(300, delegate {
            GUILayout.BeginHorizontal();
            GUILayoutUtility.GetRect(40, 20, four);
            GUILayout.Space(10);
            got[0] = GUILayoutUtility.GetRect(40, 20, four);
            GUILayout.EndHorizontal();
        });
        LayoutAndRepaint(301, delegate {
            GUILayout.BeginVertical();
            GUILayoutUtility.GetRect(40, 20, four);
            GUILayout.Space(10);
            got[1] = GUILayoutUtility.GetRect(40, 20, four);
            GUILayout.EndVertical();
        });
        LayoutAndRepaint(302, delegate {
            GUILayout.BeginHorizontal(GUILayout.Width(300));
            GUILayout.FlexibleSpace();
            got[2] = GUILayoutUtility.GetRect(100, 20, GUILayoutTables.Plain());
            GUILayout.FlexibleSpace();
            GUILayout.EndHorizontal();
        });
        LayoutAndRepaint(303, delegate {
            GUILayout.BeginVertical(GUILayout.Height(200));
            got[3] = GUILayoutUtility.GetRect(10, 20, GUILayoutTables.Plain());
            GUILayout.FlexibleSpace();
            got[4] = GUILayoutUtility.GetRect(10, 20, GUILayoutTables.Plain());
            GUILayout.EndVertical();
        });
        string outside = Trace.Raised(delegate { GUILayout.Space(5); }) + " " +
                         Trace.Raised(delegate { GUILayout.FlexibleSpace(); });

        Rows rows = new Rows("Spaces");
        rows.Add("after 10 across: 40 + 10 + the margin 4", got[0], new Rect(54, 0, 40, 20));
        rows.Add("after 10 down: 20 + 10 + the margin 4", got[1], new Rect(0, 34, 40, 20));
        rows.Add("between two flexible spaces in 300", got[2], new Rect(100, 0, 100, 20));
        rows.Add("above a flexible space in 200", got[3], new Rect(0, 0, 10, 20));
        rows.Add("below it", got[4], new Rect(0, 180, 10, 20));
        rows.Done();
        Trace.Add("outside a pass: " + outside);
        return new double[0];
    }

    // A group with a style draws it behind its content; one without draws
    // nothing. Gives the styled group's rectangle. a = (styled).
    public static double[] StyledGroup(double[] a)
    {
        bool styled = a[0] != 0;
        Rect group = new Rect();
        LayoutAndRepaint(304, delegate {
            if (styled)
                GUILayout.BeginHorizontal(GUI.skin.box, GUILayout.Width(100), GUILayout.Height(30));
            else
                GUILayout.BeginHorizontal(GUILayout.Width(100), GUILayout.Height(30));
            group = GUILayoutUtility.topLevel.rect;
            // An empty group would take only its padding, whatever its options.
            GUILayoutUtility.GetRect(10, 10, GUILayoutTables.Plain());
            GUILayout.EndHorizontal();
        });
        return new double[] { group.x, group.y, group.width, group.height };
    }

    // An area lays its content out at its own rectangle, from its origin
    // in the area's clip; a used event leaves it open and the next frame
    // is laid out as before.
    public static double[] Areas(double[] unused)
    {
        Rect[] got = new Rect[2];
        Vector2 corner = Vector2.zero;
        Action gui = delegate {
            GUILayout.BeginArea(new Rect(10, 20, 200, 100));
            got[0] = GUILayoutUtility.GetRect(50, 1000, 10, 10);
            got[1] = GUILayoutUtility.GetRect(30, 30, GUILayoutTables.Plain());
            if (Event.current.type == EventType.Repaint)
                corner = GUIUtility.GUIToScreen(new Vector2(got[0].x, got[0].y));
            GUILayout.EndArea();
        };
        LayoutAndRepaint(305, gui);
        GUILayoutPasses.Pass(EventType.Used, 305, gui);
        Rect afterUsed = got[0];
        got[0] = got[1] = new Rect();
        LayoutAndRepaint(305, gui);
        string outside = Trace.Raised(delegate { GUILayout.BeginArea(new Rect(0, 0, 1, 1)); }) + " " +
                         Trace.Raised(delegate { GUILayout.EndArea(); });

        Rows rows = new Rows("Areas");
        rows.Add("stretching content", got[0], new Rect(0, 0, 200, 10));
        rows.Add("plain content", got[1], new Rect(0, 10, 30, 30));
        rows.Add("content's corner on the screen: x", corner.x, 10);
        rows.Add("content's corner on the screen: y", corner.y, 20);
        rows.Add("in the used event", afterUsed, new Rect(0, 0, 1, 1));
        rows.Done();
        Trace.Add("outside a pass: " + outside);
        return new double[0];
    }

    // Each option function makes its option of the right kind and value.
    public static double[] Options(double[] unused)
    {
        var cases = new[] {
            new { what = "Width", option = GUILayout.Width(5), type = GUILayoutOption.Type.FixedWidth, value = (object)5f },
            new { what = "MinWidth", option = GUILayout.MinWidth(6), type = GUILayoutOption.Type.MinWidth, value = (object)6f },
            new { what = "MaxWidth", option = GUILayout.MaxWidth(7), type = GUILayoutOption.Type.MaxWidth, value = (object)7f },
            new { what = "Height", option = GUILayout.Height(8), type = GUILayoutOption.Type.FixedHeight, value = (object)8f },
            new { what = "MinHeight", option = GUILayout.MinHeight(9), type = GUILayoutOption.Type.MinHeight, value = (object)9f },
            new { what = "MaxHeight", option = GUILayout.MaxHeight(10), type = GUILayoutOption.Type.MaxHeight, value = (object)10f },
            new { what = "StretchWidth(true)", option = GUILayout.StretchWidth(true), type = GUILayoutOption.Type.StretchWidth, value = (object)1 },
            new { what = "StretchWidth(false)", option = GUILayout.StretchWidth(false), type = GUILayoutOption.Type.StretchWidth, value = (object)0 },
            new { what = "StretchHeight(true)", option = GUILayout.StretchHeight(true), type = GUILayoutOption.Type.StretchHeight, value = (object)1 },
            new { what = "StretchHeight(false)", option = GUILayout.StretchHeight(false), type = GUILayoutOption.Type.StretchHeight, value = (object)0 },
        };
        foreach (var c in cases)
            if (c.option.type != c.type || !c.option.value.Equals(c.value))
                Trace.Add(c.what + ": " + c.option.type + " " + c.option.value + " (" + c.option.value.GetType().Name + ")");
        Trace.Add("Options: " + cases.Length + " rows");
        return new double[0];
    }

    // A toolbar is measured as a fixed size: the widest and tallest cell
    // times the count and the margins between and around the cells. A
    // password field is measured with the skin's text-field style whatever
    // style draws it.
    public static double[] MeasuringQuirks(double[] unused)
    {
        GUIStyle cell = Margins(2);
        cell.fixedWidth = 40;
        cell.fixedHeight = 20;
        GUIStyle padded = null;
        Rect[] got = new Rect[4];
        LayoutAndRepaint(306, delegate {
            if (padded == null)
            {
                padded = new GUIStyle(GUI.skin.textField);
                RectOffset p = GUI.skin.textField.padding;
                padded.padding = new RectOffset(p.left, p.right, p.top + 30, p.bottom + 30);
            }
            GUILayout.Toolbar(0, new string[] { "a", "b", "c", "d" }, cell);
            got[0] = GUILayoutUtility.GetLastRect();
            GUILayout.PasswordField("abc", '*', padded);
            got[1] = GUILayoutUtility.GetLastRect();
            got[2] = GUILayoutUtility.GetRect(new GUIContent("***"), GUI.skin.textField);
            got[3] = GUILayoutUtility.GetRect(new GUIContent("***"), padded);
        });
        Rows rows = new Rows("MeasuringQuirks");
        rows.Add("toolbar: 4 x 40 and five gaps of 2", got[0].width, 170);
        rows.Add("toolbar: height", got[0].height, 20);
        rows.Add("password field: the skin's text field's height", got[1].height, got[2].height);
        rows.Add("password field: its own style would be 60 higher", got[3].height - got[2].height, 60);
        rows.Done();
        return new double[0];
    }

    static GUIStyle Cell(string name, int left, int right)
    {
        GUIStyle style = GUILayoutTables.Style(left, right, 0, 0, 0);
        style.name = name;
        style.fixedWidth = 30;
        style.fixedHeight = 10;
        return style;
    }

    // A toolbar whose skin has first, middle and last cell styles: the
    // first style measures every cell up to the third from last, the middle
    // one only the second from last. Margins (left, right): first (1, 5),
    // middle (2, 2), last (3, 4); five cells of 30 give 150 and gaps of
    // 1 + 5 + 5 + 5 + 3 + 4 = 23.
    public static double[] ToolbarCellStyles(double[] unused)
    {
        GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
        GUIStyle cell = Cell("cell", 0, 0);
        skin.customStyles = new GUIStyle[] { Cell("cellleft", 1, 5), Cell("cellmid", 2, 2), Cell("cellright", 3, 4) };
        Rect[] got = new Rect[2];
        LayoutAndRepaint(309, delegate {
            GUI.skin = skin;
            GUILayout.Toolbar(0, new string[] { "a", "b", "c", "d", "e" }, cell);
            got[0] = GUILayoutUtility.GetLastRect();
            GUILayout.Toolbar(0, new string[] { "a" }, cell);
            got[1] = GUILayoutUtility.GetLastRect();
        });
        ZorvaEngine.Object.DestroyImmediate(skin);
        Rows rows = new Rows("ToolbarCellStyles");
        rows.Add("five cells", got[0].width, 173);
        rows.Add("one cell: its own style's margins only", got[1].width, 30);
        rows.Done();
        return new double[0];
    }

    // A real event whose groups differ from the layout event's fails; the
    // next frame is laid out as if nothing had happened.
    public static double[] MismatchedGroups(double[] unused)
    {
        Rect[] got = new Rect[2];
        Action gui = delegate {
            got[0] = GUILayoutUtility.GetRect(10, 10, GUILayoutTables.Plain());
            GUILayout.BeginHorizontal();
            got[1] = GUILayoutUtility.GetRect(20, 20, GUILayoutTables.Plain());
            GUILayout.EndHorizontal();
        };
        GUILayoutPasses.Pass(EventType.Layout, 307, gui);
        Trace.Add(Trace.Raised(delegate {
            GUILayoutPasses.Pass(EventType.Repaint, 307, delegate { GUILayout.BeginVertical(); });
        }));
        GUILayoutPasses.Pass(EventType.Layout, 307, gui);
        Trace.Add(Trace.Raised(delegate {
            GUILayoutPasses.Pass(EventType.Repaint, 307, delegate { gui(); GUILayout.EndVertical(); });
        }));
        LayoutAndRepaint(307, gui);
        Rows rows = new Rows("MismatchedGroups");
        rows.Add("next frame: the control", got[0], new Rect(0, 0, 10, 10));
        rows.Add("next frame: in the group", got[1], new Rect(0, 10, 20, 20));
        rows.Done();
        return new double[0];
    }

    // A layout scroll view: its content keeps its own size as the scrolled
    // area, the view takes the size the options give it and a scrollbar
    // where the content does not fit. The one-style form takes the skin's
    // scrollbars when the skin has none named after the style.
    public static double[] ScrollViews(double[] unused)
    {
        GUIScrollGroup view = null, boxed = null;
        Rect content = new Rect();
        Vector2 position = new Vector2(-1, -1);
        GUIStyle skinHorizontal = null;
        RectOffset padding = null;
        LayoutAndRepaint(308, delegate {
            padding = GUI.skin.scrollView.padding;
            position = GUILayout.BeginScrollView(Vector2.zero, GUILayout.Width(100), GUILayout.Height(50));
            view = (GUIScrollGroup)GUILayoutUtility.topLevel;
            content = GUILayoutUtility.GetRect(200, 300, GUILayoutTables.Plain());
            GUILayout.EndScrollView();
            GUILayout.BeginScrollView(Vector2.zero, GUI.skin.box);
            boxed = (GUIScrollGroup)GUILayoutUtility.topLevel;
            GUILayout.EndScrollView();
            skinHorizontal = GUI.skin.horizontalScrollbar;
        });
        string outside = Trace.Raised(delegate { GUILayout.BeginScrollView(Vector2.zero); });

        Rows rows = new Rows("ScrollViews");
        rows.Add("the view", view.rect, new Rect(0, 0, 100, 50));
        // The background's padding is inside the scrolled area.
        rows.Add("client width", view.clientWidth, 200 + padding.left + padding.right);
        rows.Add("client height", view.clientHeight, 300 + padding.top + padding.bottom);
        rows.Add("horizontal scrollbar", view.needsHorizontalScrollbar ? 1 : 0, 1);
        rows.Add("the content, from the view's origin", content, new Rect(padding.left, padding.top, 200, 300));
        rows.Add("scroll position", position.x + position.y, 0);
        rows.Add("one-style form: the skin's horizontal scrollbar",
                 object.ReferenceEquals(boxed.horizontalScrollbar, skinHorizontal) ? 1 : 0, 1);
        rows.Done();
        Trace.Add("outside a pass: " + outside);
        return new double[0];
    }
}

// A layout window run by the engine's GUI manager: its content asks for
// 120 x 30 in a window registered at 50 x 50.
public class GUILayoutWindowProbe : MonoBehaviour
{
    static readonly Rect kGiven = new Rect(10, 10, 50, 50);
    static List<Rect> s_Returned = new List<Rect>();
    static Rect s_Inside;
    static int s_WindowID = -2;
    static bool s_IsWindow;

    void OnGUI()
    {
        s_Returned.Add(GUILayout.Window(5, kGiven, Content, "Window"));
    }

    static void Content(int id)
    {
        GUILayoutUtility.GetRect(120, 30, GUILayoutTables.Plain());
        if (Event.current.type == EventType.Repaint)
        {
            s_Inside = GUILayoutUtility.GetLastRect();
            s_WindowID = GUILayoutUtility.topLevel.windowID;
            s_IsWindow = GUILayoutUtility.topLevel.isWindow;
        }
    }

    // The window is laid out at its content's size within the window
    // style's padding; the next registration returns that rectangle.
    public static double[] Check(double[] unused)
    {
        RectOffset padding = GUIUtility.GetSkinForMode(0).window.padding;
        Rect laid = new Rect(10, 10, 120 + padding.left + padding.right, 30 + padding.top + padding.bottom);
        GUILayoutUtilityTables.Rows rows = new GUILayoutUtilityTables.Rows("LayoutWindow");
        rows.Add("first registration", s_Returned[0], kGiven);
        rows.Add("last registration", s_Returned[s_Returned.Count - 1], laid);
        rows.Add("content in the window", s_Inside, new Rect(padding.left, padding.top, 120, 30));
        rows.Add("its tree's window", s_WindowID, 5);
        rows.Add("its tree marked as a window's", s_IsWindow, true);
        rows.Done();
        s_Returned.Clear();
        return new double[0];
    }
}
