using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// Scroll views, groups and windows run by the engine's GUI manager: the
// native tests pick a scenario, queue events and read the trace. Each
// scenario traces only what its table checks.
public class GUIWindowsScenario : MonoBehaviour
{
    public static Action onGUI;

    void OnGUI()
    {
        if (onGUI != null)
            onGUI();
    }
}

public static class GUIWindowsScenarios
{
    const BindingFlags kAny = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

    static string N(float f)
    {
        return f.ToString("R");
    }

    static string R(Rect r)
    {
        return N(r.x) + " " + N(r.y) + " " + N(r.width) + " " + N(r.height);
    }

    static string V(Vector2 v)
    {
        return N(v.x) + " " + N(v.y);
    }

    static EventType Type()
    {
        return Event.current.type;
    }

    // A scrollbar style of the game skin (so that its thumb and arrows are
    // found by name) with the bar's size and its margin towards the view.
    static GUIStyle Bar(bool horizontal, float size, int margin)
    {
        GUIStyle style = new GUIStyle(horizontal ? GUI.skin.horizontalScrollbar : GUI.skin.verticalScrollbar);
        if (horizontal)
        {
            style.fixedHeight = size;
            style.margin = new RectOffset(0, 0, margin, 0);
        }
        else
        {
            style.fixedWidth = size;
            style.margin = new RectOffset(margin, 0, 0, 0);
        }
        return style;
    }

    // The topmost clip and its scroll offset, as the controls inside see them.
    static string Clip()
    {
        Rect top = GUIClip.topmostRect;
        Vector2 origin = GUIClip.Unclip(Vector2.zero);
        return "clip " + R(top) + " offset " + V(new Vector2(origin.x - top.x, origin.y - top.y));
    }

    static Type GUIType(string nested)
    {
        return typeof(GUI).GetNestedType(nested, kAny);
    }

    static object Static(Type type, string name)
    {
        FieldInfo field = type.GetField(name, kAny);
        return field.GetValue(null);
    }

    static object Field(object target, string name)
    {
        return target.GetType().GetField(name, kAny).GetValue(target);
    }

    // "id:depth" of every window of the game's list, in the list's order.
    static string Depths()
    {
        object list = Static(GUIType("_WindowList"), "instance");
        IDictionary windows = (IDictionary)Field(list, "windows");
        List<string> parts = new List<string>();
        foreach (DictionaryEntry entry in windows)
            parts.Add(entry.Key + ":" + Field(entry.Value, "depth"));
        return string.Join(" ", parts.ToArray());
    }

    static int FocusedWindow()
    {
        return (int)Static(typeof(GUI), "focusedWindow");
    }

    static void Reset()
    {
        GUIWindowsScenario.onGUI = null;
        // A scenario starts with no window registered and none focused.
        object list = Static(GUIType("_WindowList"), "instance");
        ((IDictionary)Field(list, "windows")).Clear();
        typeof(GUI).GetField("focusedWindow", kAny).SetValue(null, -1);
        typeof(GUI).GetField("windowLayersChanged", kAny).SetValue(null, false);
        GUIUtility.hotControl = 0;
        GUIUtility.keyboardControl = 0;
    }

    public static double[] UseNothing(double[] a)
    {
        Reset();
        return new double[0];
    }

    // ---------------------------------------------------------------- scroll views

    // A 100 x 100 view at (10, 20) over content of the given size, horizontal
    // bars 10 high with a top margin of 2, vertical ones 8 wide with a left
    // margin of 3; the script passes the scroll position (2.5, 3.5).
    public static double[] UseScrollBars(double[] a)
    {
        Reset();
        Rect view = new Rect(0, 0, (float)a[0], (float)a[1]);
        bool alwaysHorizontal = a[2] != 0, alwaysVertical = a[3] != 0;
        GUIWindowsScenario.onGUI = () =>
        {
            EventType type = Type();
            Vector2 s = GUI.BeginScrollView(new Rect(10, 20, 100, 100), new Vector2(2.5f, 3.5f), view, alwaysHorizontal,
                                            alwaysVertical, Bar(true, 10, 2), Bar(false, 8, 3), GUIStyle.none);
            if (type == EventType.Repaint || type == EventType.Layout)
                Trace.Add(type + ": " + Clip() + " scroll " + V(s));
            GUI.EndScrollView();
        };
        return new double[0];
    }

    // The ID of the control after a scroll view is the same in every event
    // of a frame, whichever bars the view shows.
    public static double[] UseScrollIDs(double[] a)
    {
        Reset();
        Rect view = new Rect(0, 0, (float)a[0], (float)a[1]);
        int layoutID = 0;
        GUIWindowsScenario.onGUI = () =>
        {
            EventType type = Type();
            GUI.BeginScrollView(new Rect(0, 0, 100, 100), Vector2.zero, view, Bar(true, 10, 0), Bar(false, 10, 0));
            GUI.CloseScrollArea();
            int id = GUIUtility.AllocateControlID(FocusType.Passive);
            if (type == EventType.Layout)
                layoutID = id;
            else if (type != EventType.Used)
                Trace.Add(type + (id == layoutID ? " in step" : " out of step"));
        };
        return new double[0];
    }

    // A script that feeds the returned scroll position back, as the game's
    // do; a wheel over the view scrolls it by 20 a step from its next open,
    // clamped only where a bar handles it.
    public static double[] UseScrollWheel(double[] a)
    {
        Reset();
        Vector2 scroll = Vector2.zero;
        GUIWindowsScenario.onGUI = () =>
        {
            EventType type = Type();
            scroll = GUI.OpenScrollArea(new Rect(10, 20, 100, 100), scroll, new Rect(0, 0, 100, 400));
            GUI.CloseScrollArea();
            if (type != EventType.MouseMove)
                Trace.Add(type + ": " + V(scroll) + (Type() == EventType.Used && type != EventType.Used ? " used" : ""));
        };
        return new double[0];
    }

    // A scroll-to request from inside a view (at the screen's corner, so
    // its clip is its content) moves the view at its next open.
    public static double[] UseScrollTo(double[] a)
    {
        Reset();
        Rect target = new Rect((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        bool asked = false;
        Vector2 scroll = Vector2.zero;
        GUIWindowsScenario.onGUI = () =>
        {
            EventType type = Type();
            scroll = GUI.BeginScrollView(new Rect(0, 0, 100, 100), scroll, new Rect(0, 0, 400, 400), Bar(true, 10, 0),
                                         Bar(false, 10, 0));
            if (type == EventType.Repaint)
            {
                Trace.Add(V(scroll));
                if (!asked)
                    GUI.ScrollTo(target);
                asked = true;
            }
            GUI.CloseScrollArea();
        };
        return new double[0];
    }

    // Two keyboard-focusable controls in a view, the first focused: moving
    // the focus to the second, whose rectangle lies below the view, scrolls
    // the view to it from its next open.
    public static double[] UseFocusScroll(double[] a)
    {
        Reset();
        int first = 0, second = 0;
        bool moved = false;
        Vector2 scroll = Vector2.zero;
        MethodInfo moveFocusAndScroll = typeof(GUIUtility).GetMethod("MoveFocusAndScroll", kAny);
        GUIWindowsScenario.onGUI = () =>
        {
            EventType type = Type();
            scroll = GUI.BeginScrollView(new Rect(0, 0, 100, 100), scroll, new Rect(0, 0, 100, 400), Bar(true, 10, 0),
                                         Bar(false, 10, 0));
            first = GUIUtility.AllocateControlID(FocusType.Keyboard, new Rect(0, 10, 50, 20));
            second = GUIUtility.AllocateControlID(FocusType.Keyboard, new Rect(0, 250, 50, 20));
            GUI.EndScrollView();
            if (type == EventType.Repaint)
            {
                if (GUIUtility.keyboardControl == 0)
                    GUIUtility.keyboardControl = first;
                Trace.Add(V(scroll));
            }
            if (type == EventType.KeyDown && !moved)
            {
                moved = true;
                moveFocusAndScroll.Invoke(null, new object[] { true });
                Trace.Add(GUIUtility.keyboardControl == second ? "focus on the second" : "focus elsewhere");
            }
        };
        return new double[0];
    }

    // Closing or scrolling with no view open, each with its own message.
    public static double[] UseScrollCallerErrors(double[] a)
    {
        Reset();
        GUIWindowsScenario.onGUI = () =>
        {
            if (Type() != EventType.Repaint)
                return;
            Trace.Add("close: " + Trace.Raised(() => GUI.CloseScrollArea()));
            Trace.Add("scroll to: " + Trace.Raised(() => GUI.ScrollTo(new Rect(0, 0, 1, 1))));
            Trace.Add("top: " + (GUI.BeginScrollView(new Rect(0, 0, 10, 10), Vector2.zero, new Rect(0, 0, 5, 5)) == Vector2.zero));
            GUI.EndScrollView();
        };
        return new double[0];
    }

    // The first repaint opens a view and throws before closing it; the
    // second finds no view open.
    public static double[] UseThrowInsideAView(double[] a)
    {
        Reset();
        int repaints = 0;
        GUIWindowsScenario.onGUI = () =>
        {
            if (Type() != EventType.Repaint)
                return;
            if (++repaints == 1)
            {
                GUI.BeginScrollView(new Rect(0, 0, 10, 10), Vector2.zero, new Rect(0, 0, 5, 5));
                throw new InvalidOperationException("thrown inside the view");
            }
            Trace.Add("scroll to: " + Trace.Raised(() => GUI.ScrollTo(new Rect(0, 0, 1, 1))));
        };
        return new double[0];
    }

    // The state's own scroll-to on a 100 x 100 visible area at (0, 0): the
    // scroll position (a[4], a[5]) moved so that the rectangle shows.
    public static double[] StateScrollTo(double[] a)
    {
        Type stateType = typeof(GUI).Assembly.GetType("ZorvaEngine.ScrollViewState");
        object state = Activator.CreateInstance(stateType);
        stateType.GetField("visibleRect").SetValue(state, new Rect(0, 0, 100, 100));
        stateType.GetField("scrollPosition").SetValue(state, new Vector2((float)a[4], (float)a[5]));
        stateType.GetMethod("ScrollTo").Invoke(state, new object[] { new Rect((float)a[0], (float)a[1], (float)a[2], (float)a[3]) });
        Vector2 s = (Vector2)stateType.GetField("scrollPosition").GetValue(state);
        return new double[] { s.x, s.y, (bool)stateType.GetField("apply").GetValue(state) ? 1 : 0 };
    }

    // ---------------------------------------------------------------- groups

    // A group at (30, 40), one inside it at (5, 6): the clip and the mouse
    // as the controls inside see them, and both restored after the ends.
    public static double[] UseGroups(double[] a)
    {
        Reset();
        GUIWindowsScenario.onGUI = () =>
        {
            EventType type = Type();
            if (type == EventType.Layout || type == EventType.MouseMove)
                return;
            GUI.BeginGroup(new Rect(30, 40, 50, 60));
            Trace.Add(type + " outer: " + R(GUIClip.topmostRect) + " mouse " + V(Event.current.mousePosition));
            GUI.BeginGroup(new Rect(5, 6, 10, 10), GUIStyle.none);
            Trace.Add("inner: " + V(GUIClip.Unclip(Vector2.zero)) + " mouse " + V(Event.current.mousePosition));
            GUI.EndGroup();
            GUI.EndGroup();
            Trace.Add("after: mouse " + V(Event.current.mousePosition));
        };
        return new double[0];
    }

    // ---------------------------------------------------------------- windows

    static Rect[] s_Rects;
    static bool[] s_Registered;

    // Two overlapping windows without frames: 1 at (10, 10), 2 at (60, 60),
    // 100 x 100 each, with a drag handle along the top 20 units. The script
    // feeds the returned rectangles back (a[0] = 1) or passes its own every
    // frame; a[1] is the GUI matrix's scale. Each window function traces the
    // events it gets (not layout).
    public static double[] UseTwoWindows(double[] a)
    {
        Reset();
        bool feedBack = a[0] != 0;
        float scale = (float)a[1];
        s_Rects = new Rect[] { new Rect(10, 10, 100, 100), new Rect(60, 60, 100, 100) };
        s_Registered = new bool[] { true, true };
        GUI.WindowFunction func = id =>
        {
            EventType type = Type();
            GUI.DragWindow(new Rect(0, 0, 100, 20));
            if (type != EventType.Layout)
                Trace.Add(type + ":w" + id);
        };
        GUIWindowsScenario.onGUI = () =>
        {
            if (scale != 1)
                GUI.matrix = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(scale, scale, 1));
            for (int i = 0; i < 2; ++i)
            {
                if (!s_Registered[i])
                    continue;
                Rect r = GUI.Window(i + 1, feedBack ? s_Rects[i] : (i == 0 ? new Rect(10, 10, 100, 100) : new Rect(60, 60, 100, 100)),
                                    func, "", GUIStyle.none);
                if (feedBack)
                    s_Rects[i] = r;
                EventType type = Type();
                if ((type == EventType.Repaint || type == EventType.Layout) && !(r.x == (i == 0 ? 10 : 60) && r.y == (i == 0 ? 10 : 60)))
                    Trace.Add(type + " w" + (i + 1) + " at " + R(r));
            }
        };
        return new double[0];
    }

    // Windows 1 and 2 side by side, each with the skin's window style
    // (a[0], a[1] = 1) or none: only a style draws a frame.
    public static double[] UseFramedWindows(double[] a)
    {
        Reset();
        bool firstFramed = a[0] != 0, secondFramed = a[1] != 0;
        GUIWindowsScenario.onGUI = () =>
        {
            GUI.Window(1, new Rect(10, 10, 100, 100), id => {}, "", firstFramed ? GUI.skin.window : GUIStyle.none);
            GUI.Window(2, new Rect(200, 10, 100, 100), id => {}, "", secondFramed ? GUI.skin.window : GUIStyle.none);
        };
        return new double[0];
    }

    // A window a[0] wide and a[1] high whose content asks the layout for a
    // rectangle that stretches: the layout gives the window its own size.
    public static double[] UseLaidOutWindow(double[] a)
    {
        Reset();
        Rect rect = new Rect(10, 10, (float)a[0], (float)a[1]);
        GUIWindowsScenario.onGUI = () =>
        {
            GUI.Window(1, rect, id =>
            {
                Rect r = GUILayoutUtility.GetRect(10, 10000, 10, 10000);
                if (Type() == EventType.Repaint)
                    Trace.Add("content " + R(r));
            }, "", GUIStyle.none);
        };
        return new double[0];
    }

    // A window registered under a red tint, a scale of 2 and the GUI
    // disabled, which the script sets back after the call: the window
    // function runs with what was in force at the registration.
    public static double[] UseRegisteredState(double[] a)
    {
        Reset();
        GUIWindowsScenario.onGUI = () =>
        {
            GUI.color = new Color(1, 0, 0, 1);
            GUI.enabled = false;
            GUI.matrix = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2, 2, 1));
            GUI.Window(1, new Rect(10, 10, 100, 100), id =>
            {
                if (Type() == EventType.Repaint)
                    Trace.Add("color " + GUI.color.r + " " + GUI.color.g + " " + GUI.color.b + " enabled " + GUI.enabled +
                              " scale " + GUI.matrix.m00);
            }, "", GUIStyle.none);
            GUI.color = Color.white;
            GUI.enabled = true;
            GUI.matrix = Matrix4x4.identity;
        };
        return new double[0];
    }

    // Window 1's function throws in its first repaint; window 2 after it
    // and the next frames go on as before.
    public static double[] UseThrowingWindow(double[] a)
    {
        Reset();
        bool thrown = false;
        GUIWindowsScenario.onGUI = () =>
        {
            GUI.Window(1, new Rect(10, 10, 100, 100), id =>
            {
                if (Type() != EventType.Repaint)
                    return;
                Trace.Add("w1");
                if (!thrown)
                {
                    thrown = true;
                    throw new InvalidOperationException("window 1 fails");
                }
            }, "", GUIStyle.none);
            GUI.Window(2, new Rect(60, 60, 100, 100), id =>
            {
                if (Type() == EventType.Repaint)
                    Trace.Add("w2 clip " + R(GUIClip.topmostRect));
            }, "", GUIStyle.none);
        };
        return new double[0];
    }

    public static double[] Unregister(double[] a)
    {
        s_Registered[(int)a[0] - 1] = a[1] != 0;
        return new double[0];
    }

    // The game list's windows as "id:depth", the focused window and whether
    // the layers are to be renumbered.
    public static double[] WindowState(double[] a)
    {
        Trace.Add(Depths() + " focus " + FocusedWindow() + " changed " + Static(typeof(GUI), "windowLayersChanged"));
        return new double[0];
    }

    // The record of window 1 as the registration left it.
    public static double[] WindowRecord(double[] a)
    {
        object list = Static(GUIType("_WindowList"), "instance");
        object win = ((IDictionary)Field(list, "windows"))[1];
        Trace.Add("id " + Field(win, "id") + " used " + Field(win, "used") + " force " + Field(win, "forceRect") + " opacity " +
                  Field(win, "opacity") + " title '" + ((GUIContent)Field(win, "title")).text + "' hint " +
                  ((int)Field(win, "hint") != 0 && (int)Field(win, "hint") != (int)Field(((IDictionary)Field(list, "windows"))[2], "hint")));
        return new double[0];
    }

    // One of the window calls from the next event's pass, then nothing.
    static Action s_Once;

    public static double[] CallOnce(double[] a)
    {
        int what = (int)a[0], id = (int)a[1];
        s_Once = () =>
        {
            switch (what)
            {
            case 0: GUI.FocusWindow(id); break;
            case 1: GUI.UnfocusWindow(); break;
            case 2: GUI.BringWindowToFront(id); break;
            case 3: GUI.BringWindowToBack(id); break;
            case 4: GUI.DragWindow(); break;
            }
        };
        Action inner = GUIWindowsScenario.onGUI;
        GUIWindowsScenario.onGUI = () =>
        {
            inner();
            if (s_Once != null && Type() == EventType.Repaint)
            {
                Action once = s_Once;
                s_Once = null;
                once();
            }
        };
        return new double[0];
    }

    // The window calls outside a GUI pass raise the pass check's error.
    public static double[] OutsideAPass(double[] a)
    {
        Trace.Add("focus: " + Trace.Raised(() => GUI.FocusWindow(1)));
        Trace.Add("drag: " + Trace.Raised(() => GUI.DragWindow()));
        return new double[0];
    }

    // A state object the script keeps beside window 1's drag handle, under
    // the handle's ID + 100: a drag neither replaces it nor loses its own start.
    public class KeptState
    {
        public int touched;
    }

    public static double[] UseStateBesideTheHandle(double[] a)
    {
        Reset();
        Rect rect = new Rect(10, 10, 100, 100);
        KeptState first = null;
        GUIWindowsScenario.onGUI = () =>
        {
            rect = GUI.Window(1, rect, id =>
            {
                int before = GUIUtility.AllocateControlID(FocusType.Passive);
                GUI.DragWindow(new Rect(0, 0, 100, 20));
                // The handle took the ID after the probe's.
                KeptState kept = (KeptState)GUIUtility.GetStateObjectFor(typeof(KeptState), before + 1 + 100);
                kept.touched++;
                if (first == null)
                    first = kept;
                else if (!object.ReferenceEquals(first, kept))
                    Trace.Add("replaced");
            }, "", GUIStyle.none);
            if (Type() == EventType.Repaint)
                Trace.Add(R(rect));
        };
        return new double[0];
    }
}
