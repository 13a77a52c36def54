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
            case "drop native list":
                GUIUtility.s_CurrentList.m_Ptr = IntPtr.Zero;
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
        }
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

    // Four keyboard-focusable controls A..D (one Native control between
    // them, which never takes the focus), with state objects that hear of
    // focus changes; Tab moves are the script's when it handles the key.
    public static bool handleTab;
    public static int[] focusIDs = new int[4];
    void Focus(Event e)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (i == 2)
                GUIUtility.AllocateControlID(FocusType.Native);
            focusIDs[i] = GUIUtility.AllocateControlID(FocusType.Keyboard);
            FocusListener listener = (FocusListener)GUIUtility.GetStateObjectFor(typeof(FocusListener), focusIDs[i]);
            listener.name = "ABCD".Substring(i, 1);
        }
        if (handleTab)
            GUIUtility.HandleTabKey();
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

    public static double[] HandleTab(double[] a)
    {
        GUIPassProbe.handleTab = a[0] != 0;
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
        GUIPassProbe.handleTab = false;
        return new double[0];
    }
}
