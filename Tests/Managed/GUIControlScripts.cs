using System;
using ZorvaEngine;

// One basic control at a fixed rectangle, run by the GUI manager for every
// event the test sends. Each pass but layout adds "<type> <value>[ used]
// hot <none|this|other>[ changed]" to the trace: the event's type before
// the control saw it, what the control returned, whether it used the event,
// who owns the mouse after it, and whether it set the changed flag.
public class GUIControlProbe : MonoBehaviour
{
    public static readonly Rect kRect = new Rect(10, 10, 100, 40);

    // Which control, and what the pass starts with; the test sets them.
    public static string control = "button";
    public static bool disabled;
    public static bool value;
    public static int otherHot;
    // The texture form: scale mode, alpha blend, image aspect, and whether
    // the picture is left out.
    public static Texture picture;
    public static int scaleMode;
    public static bool alphaBlend = true;
    public static float imageAspect;
    public static bool noPicture;
    public static Color tint = Color.white;

    public static double[] Reset(double[] unused)
    {
        control = "button";
        disabled = false;
        value = false;
        otherHot = 0;
        scaleMode = 0;
        alphaBlend = true;
        imageAspect = 0;
        noPicture = false;
        tint = Color.white;
        GUIUtility.hotControl = 0;
        return new double[0];
    }

    public static double[] Use(double[] which)
    {
        string[] names = { "button", "repeat", "toggle", "label", "box", "texture" };
        control = names[(int)which[0]];
        return new double[0];
    }

    public static double[] Setup(double[] flags)
    {
        disabled = flags[0] != 0;
        value = flags[1] != 0;
        otherHot = (int)flags[2];
        GUIUtility.hotControl = otherHot;
        return new double[0];
    }

    public static double[] TextureForm(double[] form)
    {
        scaleMode = (int)form[0];
        alphaBlend = form[1] != 0;
        imageAspect = (float)form[2];
        noPicture = form[3] != 0;
        return new double[0];
    }

    public static double[] Tint(double[] rgba)
    {
        tint = new Color((float)rgba[0], (float)rgba[1], (float)rgba[2], (float)rgba[3]);
        return new double[0];
    }

    public static double[] MakePicture(double[] size)
    {
        picture = new Texture2D((int)size[0], (int)size[1]);
        return new double[0];
    }

    public static double[] Hot(double[] unused)
    {
        return new double[] { GUIUtility.hotControl };
    }

    void OnGUI()
    {
        Event current = Event.current;
        EventType type = current.rawType;
        if (type == EventType.Layout)
        {
            RunControl();
            return;
        }
        if (disabled)
            GUI.enabled = false;
        string result = RunControl();
        string hot = GUIUtility.hotControl == 0 ? "none" : GUIUtility.hotControl == otherHot ? "other" : "this";
        Trace.Add(type + " " + result + (current.rawType == EventType.Used ? " used" : "") + " hot " + hot +
                  (GUI.changed ? " changed" : ""));
    }

    string RunControl()
    {
        switch (control)
        {
        case "button":
            return GUI.Button(kRect, "Press").ToString();
        case "repeat":
            return GUI.RepeatButton(kRect, "Hold").ToString();
        case "toggle":
            value = GUI.Toggle(kRect, value, "Switch");
            return value.ToString();
        case "label":
            GUI.Label(kRect, new GUIContent("Name", "the tip"));
            return "tooltip '" + GUI.tooltip + "'";
        case "box":
            GUI.Box(kRect, "Frame");
            return "-";
        default:
            GUI.color = tint;
            GUI.DrawTexture(kRect, noPicture ? null : picture, (ScaleMode)scaleMode, alphaBlend, imageAspect);
            return "-";
        }
    }

    // The controls called outside any GUI pass: what each raises, in the trace.
    public static double[] Outside(double[] unused)
    {
        Rect r = new Rect(0, 0, 10, 10);
        GUIContent c = new GUIContent("x");
        GUIStyle s = GUIStyle.none;
        Action[] calls = {
            () => GUI.Label(r, c, s), () => GUI.Box(r, c, s), () => GUI.Button(r, c, s),
            () => GUI.RepeatButton(r, c, s), () => GUI.Toggle(r, false, c, s), () => GUI.Button(r, "x"),
        };
        foreach (Action call in calls)
            Trace.Add(Trace.Raised(call));
        return new double[0];
    }
}
