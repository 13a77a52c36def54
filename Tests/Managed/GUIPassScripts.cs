using System;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// OnGUI scripts run by the engine's GUI manager: each pass traces what the
// framing gave it and does what its mode asks; the native test host queues
// the events, runs the passes and reads the trace back.
public class GUIPassProbe : MonoBehaviour
{
    public string mode = "";
    public string label = "";
    public int depth = 1;
    // Kept between passes for the modes that compare them.
    public static IDList keptList;
    public static GUISkin otherSkin;

    void SetMode(string value)
    {
        mode = value;
    }

    void SetLabel(string value)
    {
        label = value;
    }

    void SetDepth(int value)
    {
        depth = value;
    }

    void NoLayout()
    {
        useGUILayout = false;
    }

    static string Colour(Color c)
    {
        return c.r + "," + c.g + "," + c.b + "," + c.a;
    }

    static string TypeName(Event e)
    {
        return e.rawType.ToString();
    }

    void OnGUI()
    {
        Event e = Event.current;
        switch (mode)
        {
            case "framing":
                Framing(e);
                break;
            case "ids":
                Ids(e);
                break;
            case "depth":
                GUI.depth = depth;
                Trace.Add(label + " " + TypeName(e));
                if (e.rawType == EventType.MouseDown && label == "front")
                    e.Use();
                break;
            case "exit":
                GUIUtility.LeaveGUI();
                break;
            case "wrapped exit":
                throw new InvalidOperationException("outer", new ExitGUIException());
            case "derived exit":
                throw new DerivedExitGUIException();
            case "other":
                throw new InvalidOperationException("not a way out");
            case "keep list":
                keptList = GUIUtility.s_CurrentList;
                Trace.Add(label + " " + TypeName(e) + " " + GUIUtility.AllocateControlID(FocusType.Native));
                break;
            case "matrix":
                Matrix(e);
                break;
            case "focus":
                Focus(e);
                break;
            case "trace":
                Trace.Add(label + " " + TypeName(e));
                break;
            case "names":
                Names(e);
                break;
            case "coordinates":
                Coordinates(e);
                break;
            case "search":
                keptList = GUIUtility.s_CurrentList;
                Search(e);
                break;
        }
    }

    // Two names on two focusable controls, one name given twice; the
    // focused name after an optional focus by name.
    public static string focusName;
    void Names(Event e)
    {
        if (IDList.pendingControlName == "late")
        {
            GUIUtility.AllocateControlID(FocusType.Passive);
            Trace.Add("late registered " + (IDList.controlNames.ContainsKey("late") && IDList.pendingControlName == null));
            IDList.controlNames.Remove("late");
        }
        if (focusName != null)
            GUI.FocusControl(focusName);
        GUI.SetNextControlName("first");
        int a = GUIUtility.AllocateControlID(FocusType.Keyboard);
        GUI.SetNextControlName("second");
        int b = GUIUtility.AllocateControlID(FocusType.Keyboard);
        GUI.SetNextControlName("twice");
        int c = GUIUtility.AllocateControlID(FocusType.Native);
        GUI.SetNextControlName("twice");
        int d = GUIUtility.AllocateControlID(FocusType.Native);
        int k = GUIUtility.keyboardControl;
        string holder = k == a ? "a" : k == b ? "b" : k == c ? "c" : k == d ? "d" : k.ToString();
        Trace.Add(TypeName(e) + ": focused '" + GUI.GetNameOfFocusedControl() + "' on " + holder);
        if (e.rawType == EventType.MouseDown)
        {
            // A name given once the event is used waits for the next event.
            e.Use();
            GUI.SetNextControlName("late");
            GUIUtility.AllocateControlID(FocusType.Native);
            Trace.Add("late pending " + (IDList.pendingControlName == "late" && !IDList.controlNames.ContainsKey("late")));
        }
    }

    // Focusable controls A, B (C, D when the count says so) with a native
    // and a passive control before B; A, the native one, C and D pass
    // rectangles, the passive one passes the no-rectangle marker. A scroll
    // view state stands open around them when asked.
    public static int searchCount = 4;
    public static bool searchDisabled;
    public static bool searchInScrollView;
    internal static ScrollViewState searchScrollView;
    public static int[] searchIDs = new int[6];
    void Search(Event e)
    {
        if (searchDisabled)
            GUI.enabled = false;
        if (searchInScrollView)
        {
            if (searchScrollView == null)
            {
                searchScrollView = new ScrollViewState();
                searchScrollView.visibleRect = new Rect(0, 0, 100, 100);
            }
            GUI.scrollViewStates.Push(searchScrollView);
        }
        searchIDs[0] = GUIUtility.AllocateControlID(FocusType.Keyboard, new Rect(0, 0, 50, 20));
        searchIDs[4] = GUIUtility.AllocateControlID(FocusType.Native, new Rect(0, 30, 50, 20));
        searchIDs[5] = GUIUtility.AllocateControlID(FocusType.Passive, new Rect(0, 0, 1, 1));
        searchIDs[1] = GUIUtility.AllocateControlID(FocusType.Keyboard);
        if (searchCount > 2)
            searchIDs[2] = GUIUtility.AllocateControlID(FocusType.Keyboard, new Rect(0, 150, 50, 20));
        if (searchCount > 3)
            searchIDs[3] = GUIUtility.AllocateControlID(FocusType.Keyboard, new Rect(0, 200, 50, 20));
        if (searchInScrollView)
            GUI.scrollViewStates.Pop();
        if (searchInScrollView && e.rawType == EventType.KeyDown && e.keyCode != KeyCode.Tab)
            GUIUtility.MoveFocusAndScroll(true);
    }

    // Points through a pushed clip and the screen offset; the matrix turned
    // and scaled about pivots.
    void Coordinates(Event e)
    {
        if (e.rawType != EventType.Layout)
            return;
        GUIClip.Push(new Rect(10, 20, 100, 100));
        GUIUtility.s_ScreenPointOffset = new Vector2(1000, 2000);
        Vector2 screen = GUIUtility.GUIToScreen(new Vector2(1, 2));
        Vector2 back = GUIUtility.ScreenToGUI(screen);
        GUIUtility.s_ScreenPointOffset = Vector2.zero;
        GUIClip.Pop(e, e.type);
        GUIUtility.ScaleAroundPoint(new Vector2(2, 3), new Vector2(10, 10));
        Matrix4x4 s = GUI.matrix;
        GUI.matrix = Matrix4x4.identity;
        GUIUtility.RotateAroundPoint(90, new Vector2(10, 10));
        Matrix4x4 r = GUI.matrix;
        Trace.Add("screen " + screen.x + " " + screen.y + ", back " + back.x + " " + back.y);
        Trace.Add("scaled " + s.m00 + " " + s.m11 + " " + s.m03 + " " + s.m13);
        Trace.Add("turned " + Math.Round(r.m00, 4) + " " + Math.Round(r.m01, 4) + " " + Math.Round(r.m10, 4) + " " +
                  Math.Round(r.m03, 4) + " " + Math.Round(r.m13, 4));
    }

    // What every pass starts from, then the changes a script makes, which
    // the next pass must not see.
    void Framing(Event e)
    {
        GUISkin skin = GUI.skin;
        Trace.Add(TypeName(e) + ": skin " + (skin != null ? skin.name : "none") + ", colours " + Colour(GUI.color) + " " +
                  Colour(GUI.backgroundColor) + " " + Colour(GUI.contentColor) + ", enabled " + GUI.enabled +
                  ", changed " + GUI.changed + ", tooltip '" + GUI.tooltip + "', active " + GUIUtility.guiIsActive +
                  ", script " + (GUIUtility.GetCurrentScriptID() == GetInstanceID()));
        if (otherSkin == null)
        {
            otherSkin = ScriptableObject.CreateInstance<GUISkin>();
            otherSkin.name = "Other";
        }
        GUI.skin = otherSkin;
        GUI.color = new Color(1, 0, 0, 1);
        GUI.backgroundColor = new Color(0, 1, 0, 1);
        GUI.contentColor = new Color(0, 0, 1, 0.5f);
        GUI.enabled = false;
        GUI.changed = true;
        GUI.tooltip = "tip";
        Trace.Add("set: skin " + GUI.skin.name + ", tooltip '" + GUI.tooltip + "'");
        GUISkin gone = ScriptableObject.CreateInstance<GUISkin>();
        DestroyImmediate(gone);
        GUI.skin = gone;
        Trace.Add("destroyed: skin " + GUI.skin.name);
        GUI.skin = otherSkin;
    }

    // The same controls in the same order, by every overload, in each
    // event; then after the event is used.
    void Ids(Event e)
    {
        GUIContent content = new GUIContent("named");
        int[] ids = {
            GUIUtility.AllocateControlID(FocusType.Native),
            GUIUtility.AllocateControlID(17, FocusType.Native),
            GUIUtility.AllocateControlID(content, FocusType.Native),
            GUIUtility.AllocateControlID(FocusType.Passive, new Rect(1, 2, 3, 4)),
            GUIUtility.AllocateControlID(17, FocusType.Keyboard, new Rect(1, 2, 3, 4)),
            GUIUtility.AllocateControlID(content, FocusType.Keyboard, new Rect(1, 2, 3, 4)),
        };
        string line = TypeName(e) + ":";
        foreach (int id in ids)
            line += " " + id;
        Trace.Add(line);
        if (e.rawType == EventType.MouseDown)
        {
            e.Use();
            Trace.Add("after use: " + GUIUtility.AllocateControlID(FocusType.Native) + " " +
                      GUIUtility.AllocateControlID(17, FocusType.Keyboard, new Rect(0, 0, 5, 5)));
        }
    }

    void Matrix(Event e)
    {
        if (e.rawType != EventType.Layout)
            return;
        GUI.matrix = Matrix4x4.TRS(new Vector3(10, 20, 0), Quaternion.identity, new Vector3(2, 2, 1));
        Matrix4x4 valid = GUI.matrix;
        GUI.matrix = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(1, 1, 0));
        Matrix4x4 after = GUI.matrix;
        Trace.Add("valid " + valid.m00 + " " + valid.m03 + " " + valid.m13 + ", after the invalid one " + after.m00 + " " +
                  after.m03 + " " + after.m13);
    }

    // Four keyboard-focusable controls A..D (a passive and a native control
    // between them, which never take the focus), with state objects that
    // hear of focus changes; in a key-down pass the script may move the
    // focus itself: "tab" handles the Tab key, "hand over" moves forward
    // handing the focus over past the last control.
    public static string focusAction = "";
    public static int[] focusIDs = new int[4];
    void Focus(Event e)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (i == 2)
            {
                GUIUtility.AllocateControlID(FocusType.Native);
                GUIUtility.AllocateControlID(FocusType.Passive);
            }
            focusIDs[i] = GUIUtility.AllocateControlID(FocusType.Keyboard);
            FocusListener listener = (FocusListener)GUIUtility.GetStateObjectFor(typeof(FocusListener), focusIDs[i]);
            listener.name = "ABCD".Substring(i, 1);
        }
        if (e.rawType != EventType.KeyDown)
            return;
        if (focusAction == "tab")
            GUIUtility.HandleTabKey();
        else if (focusAction == "hand over")
            GUIUtility.MoveFocusAndScroll(!e.shift);
    }
}

public class DerivedExitGUIException : ExitGUIException
{
}

public class FocusListener : IGUIKeyboardFocus
{
    public string name = "";

    public void OnKeyboardFocusLost()
    {
        Trace.Add("lost " + name);
    }

    public void OnKeyboardFocusGained()
    {
        Trace.Add("gained " + name);
    }
}

public class StateBase
{
}

public class StateDerived : StateBase
{
}

public class StateOther
{
}

// The GUI state read and changed between passes (numbers cross as doubles).
public static class GUIPassProbeCalls
{
    const BindingFlags kAny = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

    static double Bool(bool b)
    {
        return b ? 1 : 0;
    }

    // -> whether a pass is active, the keyboard control, the hot control,
    // whether the current event and list are cleared.
    public static double[] State(double[] unused)
    {
        return new double[] { Bool(GUIUtility.guiIsActive), GUIUtility.keyboardControl, GUIUtility.hotControl,
                              Bool(Event.current == null), Bool(GUIUtility.s_CurrentList == null) };
    }

    public static double[] SetKeyboardControl(double[] a)
    {
        GUIUtility.keyboardControl = (int)a[0];
        return new double[0];
    }

    public static double[] FocusIDs(double[] unused)
    {
        int[] ids = GUIPassProbe.focusIDs;
        return new double[] { ids[0], ids[1], ids[2], ids[3] };
    }

    // The tooltip slots through a state reset and a label's tooltip; the
    // eight hints, distinct and the same on every read.
    public static double[] TooltipsAndHints(double[] unused)
    {
        GUI.tooltip = "assigned";
        Trace.Add("set: " + GUI.tooltip);
        GUI.ResetState();
        Trace.Add("after a reset: " + GUI.tooltip);
        GUI.SetMouseTooltip("under the mouse", new Rect(1, 2, 3, 4));
        Trace.Add("label: " + GUI.tooltip + " " + GUI.mouseTooltip + " " + GUI.tooltipRect.x + "," + GUI.tooltipRect.height);
        GUI.ResetState();
        Trace.Add("reset: " + GUI.tooltip + ", mouse '" + GUI.mouseTooltip + "'");
        GUI.ClearPassTooltip();
        Trace.Add("new pass: '" + GUI.tooltip + "'");
        int[] hints = { GUI.boxHint, GUI.buttonHint, GUI.repeatButtonHint, GUI.toggleHint, GUI.buttonGridHint, GUI.sliderHint,
                        GUI.groupHint, GUI.scrollViewHint };
        Dictionary<int, bool> distinct = new Dictionary<int, bool>();
        foreach (int hint in hints)
            distinct[hint] = true;
        Trace.Add("hints " + distinct.Count + (distinct.ContainsKey(0) ? " with 0" : ""));
        return new double[0];
    }

    // The built-in skin of each mode: the game skin for 0 only.
    public static double[] SkinsByMode(double[] unused)
    {
        foreach (int mode in new int[] { 0, 1, 2, -1 })
        {
            GUISkin skin = GUIUtility.GetSkinForMode(mode);
            Trace.Add(mode + ": " + (skin != null ? skin.name : "none"));
        }
        return new double[0];
    }

    // a: count of focusable controls, disabled, inside a scroll view.
    public static double[] SearchSetUp(double[] a)
    {
        GUIPassProbe.searchCount = (int)a[0];
        GUIPassProbe.searchDisabled = a[1] != 0;
        GUIPassProbe.searchInScrollView = a[2] != 0;
        return new double[0];
    }

    // The controls' IDs as indices: what the Tab search found (state,
    // first, previous, next, last), the focusable list, the controls whose
    // rectangles were recorded, whether the scroll view is the focused one
    // and its scroll position.
    public static double[] SearchResult(double[] unused)
    {
        Type utility = typeof(GUIUtility);
        List<double> r = new List<double>();
        r.Add((int)utility.GetField("s_TabSearchState", kAny).GetValue(null));
        foreach (string name in new string[] { "s_TabFirst", "s_TabPrevious", "s_TabNext", "s_TabLast" })
            r.Add(Index((int)utility.GetField(name, kAny).GetValue(null)));
        IDList list = GUIPassProbe.keptList;
        r.Add(-100);
        foreach (object id in list.m_KeyboardFocusable)
            r.Add(Index((int)id));
        r.Add(-100);
        for (int i = 0; i < 6; ++i)
            if (GUIUtility.focusRectangles.ContainsKey(GUIPassProbe.searchIDs[i]))
                r.Add(i);
        r.Add(-100);
        ScrollViewState view = GUIPassProbe.searchScrollView;
        r.Add(Bool(view != null && ReferenceEquals(GUIUtility.focusedScrollView, view)));
        r.Add(view != null ? view.scrollPosition.y : 0);
        r.Add(Bool(view != null && view.apply));
        r.Add(Index(GUIUtility.keyboardControl));
        return r.ToArray();
    }

    // -1 for 0 (none), else the index of the control among the probe's.
    static double Index(int id)
    {
        if (id == 0)
            return -1;
        return Array.IndexOf(GUIPassProbe.searchIDs, id);
    }

    public static double[] SearchKeyboardControl(double[] a)
    {
        GUIUtility.keyboardControl = a[0] < 0 ? 0 : GUIPassProbe.searchIDs[(int)a[0]];
        GUIUtility.ClearFocusRectangles();
        return new double[0];
    }

    // a: 0 none, 1 "tab", 2 "hand over".
    public static double[] FocusAction(double[] a)
    {
        GUIPassProbe.focusAction = new string[] { "", "tab", "hand over" }[(int)a[0]];
        return new double[0];
    }

    // a: 0 no focus by name, 1 "second", 2 "twice", 3 "nothing".
    public static double[] FocusName(double[] a)
    {
        GUIPassProbe.focusName = new string[] { null, "second", "twice", "nothing" }[(int)a[0]];
        return new double[0];
    }

    // The list the probe kept loses its native address, as when the
    // engine let it go.
    public static double[] DropKeptList(double[] unused)
    {
        GUIPassProbe.keptList.m_Ptr = IntPtr.Zero;
        return new double[0];
    }

    // Every GUI call that needs a pass, outside one: what each raised.
    public static double[] OutsideAPass(double[] unused)
    {
        Trace.Add("get skin: " + Trace.Raised(() => { GUISkin s = GUI.skin; }));
        Trace.Add("set skin: " + Trace.Raised(() => { GUI.skin = null; }));
        Trace.Add("focus window: " + Trace.Raised(() => GUI.FocusWindow(1)));
        return new double[0];
    }

    // The list a behaviour kept, after the behaviour is gone: its native
    // address and what its calls raise.
    public static double[] KeptList(double[] unused)
    {
        IDList list = GUIPassProbe.keptList;
        Trace.Add("native " + (list.m_Ptr == IntPtr.Zero ? "zero" : "set"));
        Trace.Add("reset: " + Trace.Raised(() => list.Reset(false)));
        Trace.Add("skip: " + Trace.Raised(() => list.SkipToControlID(1)));
        return new double[0];
    }

    // a: control ID -> the state objects by exact type and by instance-of.
    public static double[] StateObjects(double[] a)
    {
        int id = (int)a[0];
        object first = GUIUtility.GetStateObjectFor(typeof(StateDerived), id);
        object again = GUIUtility.GetStateObjectFor(typeof(StateDerived), id);
        object asBase = GUIUtility.FindStateObject(typeof(StateBase), id);
        object asOther = GUIUtility.FindStateObject(typeof(StateOther), id);
        // By exact type a stored derived object is replaced by a new base one.
        object replaced = GUIUtility.GetStateObjectFor(typeof(StateBase), id);
        object derivedNow = GUIUtility.FindStateObject(typeof(StateDerived), id);
        object missing = GUIUtility.FindStateObject(typeof(StateBase), id + 1000);
        return new double[] { Bool(first is StateDerived), Bool(ReferenceEquals(first, again)), Bool(ReferenceEquals(asBase, first)),
                              Bool(asOther == null), Bool(replaced.GetType() == typeof(StateBase)), Bool(derivedNow == null),
                              Bool(missing == null), Bool(ReferenceEquals(GUIUtility.FindStateObject(typeof(StateBase), id), replaced)) };
    }

    // The list of the in-game windows the engine made: whether it exists,
    // its native address as a number.
    static IDList s_WindowList;
    public static double[] KeepWindowList(double[] unused)
    {
        s_WindowList = GUIUtility.GetInGameWindowsIDList();
        return new double[0];
    }

    public static double[] SameWindowList(double[] unused)
    {
        return new double[] { Bool(ReferenceEquals(s_WindowList, GUIUtility.GetInGameWindowsIDList())) };
    }

    public static double[] WindowList(double[] unused)
    {
        IDList list = GUIUtility.GetInGameWindowsIDList();
        return new double[] { Bool(list != null), list != null ? (double)list.m_Ptr.ToInt64() : 0 };
    }

    public static double[] Release(double[] unused)
    {
        if (GUIPassProbe.otherSkin != null)
            ZorvaEngine.Object.DestroyImmediate(GUIPassProbe.otherSkin);
        GUIPassProbe.otherSkin = null;
        GUIPassProbe.keptList = null;
        GUIPassProbe.focusAction = "";
        GUIPassProbe.focusName = null;
        GUIPassProbe.searchCount = 4;
        GUIPassProbe.searchDisabled = false;
        GUIPassProbe.searchInScrollView = false;
        GUIPassProbe.searchScrollView = null;
        return new double[0];
    }
}
