using System;
using ZorvaEngine;

// Text fields in OnGUI passes run by the engine's GUI manager: each pass
// but the layout ones traces the event it saw and what its mode's fields
// gave; the native test host queues the events, plays the on-screen
// keyboard and reads the trace back.
public class TextFieldProbe : MonoBehaviour
{
    public string mode = "";
    public static string a = "";
    public static string b = "";
    public static bool disabled;
    public static readonly Rect RectA = new Rect(10, 10, 100, 20);
    public static readonly Rect RectB = new Rect(10, 50, 100, 20);

    void SetMode(string value)
    {
        mode = value;
    }

    void OnGUI()
    {
        Event e = Event.current;
        EventType before = e.rawType;
        if (disabled)
            GUI.enabled = false;
        switch (mode)
        {
        case "cut":
            a = GUI.TextField(RectA, a, 3);
            Add(before, "'" + a + "'" + Used(e));
            break;
        case "fields":
            Fields(e, before);
            break;
        case "password":
            string shown = GUI.PasswordFieldGetStrToShow(a, '*');
            GUI.changed = false;
            a = GUI.PasswordField(RectA, a, '*');
            Add(before, "shows '" + shown + "', '" + a + "'" + (GUI.changed ? " changed" : "") + Used(e));
            break;
        case "overloads":
            Overloads();
            break;
        }
    }

    static void Add(EventType type, string what)
    {
        if (type != EventType.Layout)
            Trace.Add(type + ": " + what);
    }

    static string Used(Event e)
    {
        return e.rawType == EventType.Used ? " used" : "";
    }

    // Two named fields; whether each set the changed flag, which has the
    // keyboard focus and whether the hot control is that one.
    void Fields(Event e, EventType before)
    {
        GUI.SetNextControlName("A");
        a = GUI.TextField(RectA, a);
        bool changedA = GUI.changed;
        GUI.changed = false;
        GUI.SetNextControlName("B");
        b = GUI.TextField(RectB, b);
        bool changedB = GUI.changed;
        string focus = GUI.GetNameOfFocusedControl();
        string hot = GUIUtility.hotControl == 0 ? "none" : GUIUtility.hotControl == GUIUtility.keyboardControl ? "focus" : "other";
        Add(before, "A '" + a + "'" + (changedA ? " changed" : "") + ", B '" + b + "'" + (changedB ? " changed" : "") + Used(e) +
                    ", focus " + (focus == "" ? "none" : focus) + ", hot " + hot);
    }

    // The eight text members, each in its own rectangle, 30 pixels apart:
    // pressing one shows whether it asks the keyboard for several lines.
    void Overloads()
    {
        GUIStyle style = GUI.skin.textField;
        Rect r = new Rect(10, 0, 100, 20);
        GUI.TextField(Row(r, 0), "field");
        GUI.TextField(Row(r, 1), "field", 10);
        GUI.TextField(Row(r, 2), "field", style);
        GUI.TextField(Row(r, 3), "field", 10, style);
        GUI.TextArea(Row(r, 4), "area");
        GUI.TextArea(Row(r, 5), "area", 10);
        GUI.TextArea(Row(r, 6), "area", style);
        GUI.TextArea(Row(r, 7), "area", 10, style);
        GUI.TextField(Row(r, 8), new GUIContent("content"), 10, style);
    }

    static Rect Row(Rect r, int row)
    {
        return new Rect(r.x, r.y + 30 * row, r.width, r.height);
    }
}

public static class TextFieldProbeCalls
{
    public static double[] Reset(double[] unused)
    {
        TextFieldProbe.a = "";
        TextFieldProbe.b = "";
        TextFieldProbe.disabled = false;
        GUI.hotTextField = -1;
        GUIUtility.hotControl = 0;
        return new double[0];
    }

    public static double[] SetTexts(double[] lengths)
    {
        TextFieldProbe.a = "abcdefgh".Substring(0, (int)lengths[0]);
        TextFieldProbe.b = "12345678".Substring(0, (int)lengths[1]);
        return new double[0];
    }

    public static double[] Disable(double[] on)
    {
        TextFieldProbe.disabled = on[0] != 0;
        return new double[0];
    }
}
