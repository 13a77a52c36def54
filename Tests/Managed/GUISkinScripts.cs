using System;
using System.Collections.Generic;
using ZorvaEngine;

// Skins as scripts use them: the style table, the error style, destroyed
// skins, the current skin's font and the cursor's flash speed. Each probe
// traces what it finds.
public class SkinProbe : MonoBehaviour
{
    GUISkin m_Skin;
    GUISkin m_Other;
    Font m_Font;

    static string Describe(GUIStyle style)
    {
        if (style == null)
            return "null";
        if (style == GUISkin.error)
            return "error";
        return "'" + style.name + "'";
    }

    void Awake()
    {
        m_Skin = ScriptableObject.CreateInstance<GUISkin>();
        m_Skin.name = "Probe Skin";
        m_Other = ScriptableObject.CreateInstance<GUISkin>();
    }

    void OnDestroy()
    {
        if (m_Skin != null)
            DestroyImmediate(m_Skin);
        if (m_Other != null)
            DestroyImmediate(m_Other);
        GUISkin.current = null;
        GUISkin.m_SkinChanged = null;
    }

    // A new skin, once looked into, holds its twenty styles under their names.
    public void BuiltinStyles()
    {
        List<string> names = new List<string>();
        int same = 0;
        foreach (GUIStyle style in m_Skin)
        {
            names.Add(style.name);
            if (m_Skin.FindStyle(style.name) == style)
                ++same;
        }
        Trace.Add(names.Count + " styles, " + same + " found under their names");
        Trace.Add("button: " + (m_Skin.button == m_Skin.GetStyle("button") ? "the button style" : "another"));
        Trace.Add("case: " + (m_Skin.FindStyle("BUTTON") == m_Skin.button ? "ignored" : "kept"));
        Trace.Add("custom slots: " + m_Skin.customStyles.Length);
    }

    // Custom styles are found under their names and take over built-in ones.
    public void CustomStyles()
    {
        GUIStyle special = new GUIStyle();
        special.name = "special";
        GUIStyle ownButton = new GUIStyle();
        ownButton.name = "button";
        GUIStyle builtinButton = m_Skin.button;
        m_Skin.customStyles = new GUIStyle[] { special, null, ownButton };
        Trace.Add("special: " + (m_Skin.GetStyle("special") == special));
        Trace.Add("button: " + (m_Skin.GetStyle("button") == ownButton ? "the custom one" : "the built-in one"));
        Trace.Add("property: " + (m_Skin.button == builtinButton));
        // A new style for a role replaces the custom one of its name until
        // the table is built again from both.
        m_Skin.customStyles = new GUIStyle[] { special };
        Trace.Add("after removal: " + (m_Skin.GetStyle("button") == builtinButton ? "the built-in one" : "another"));
        GUIStyle newLabel = new GUIStyle();
        m_Skin.label = newLabel;
        Trace.Add("new label: " + Describe(m_Skin.FindStyle("label")) + " " + (m_Skin.FindStyle("label") == newLabel));
        // A custom style without a name is kept out of the table.
        GUIStyle nameless = new GUIStyle();
        nameless.name = null;
        m_Skin.customStyles = new GUIStyle[] { nameless, special };
        Trace.Add("nameless: " + (m_Skin.GetStyle("special") == special));
    }

    // A missing style is the error style, with a warning; red, stretching in height.
    public void MissingStyle()
    {
        GUIStyle found = m_Skin.GetStyle("no such style");
        Trace.Add("found: " + Describe(found));
        Trace.Add("find: " + Describe(m_Skin.FindStyle("no such style")));
        Trace.Add("error style: stretches in height " + GUISkin.error.stretchHeight + ", text " +
                  GUISkin.error.normal.textColor);
    }

    // A destroyed skin answers nothing and says so.
    public void DestroyedSkin()
    {
        GUISkin doomed = ScriptableObject.CreateInstance<GUISkin>();
        doomed.FindStyle("button");
        DestroyImmediate(doomed);
        Trace.Add("find: " + Describe(doomed.FindStyle("button")));
        Trace.Add("get: " + Describe(doomed.GetStyle("button")));
    }

    public void UseFont(Font font)
    {
        m_Font = font;
    }

    // The current skin's font becomes the native styles' default font at
    // once; another skin's does not.
    public void MakeCurrentWithFont()
    {
        int changes = 0;
        GUISkin.m_SkinChanged = () => ++changes;
        m_Skin.font = m_Font;
        m_Skin.MakeCurrent();
        Trace.Add("changes: " + changes);
    }

    public void ClearCurrentFont()
    {
        m_Skin.font = null;
    }

    public void SetOtherSkinsFont()
    {
        m_Other.font = m_Font;
    }

    public void FlashSpeeds()
    {
        GUISettings settings = m_Skin.settings;
        List<string> speeds = new List<string>();
        speeds.Add(settings.cursorFlashSpeed.ToString());
        foreach (float speed in new float[] { 0, 1.5f, -3 })
        {
            settings.cursorFlashSpeed = speed;
            speeds.Add(settings.cursorFlashSpeed.ToString());
        }
        Trace.Add("flash speeds: " + string.Join(" ", speeds.ToArray()));
        Trace.Add("defaults: word " + settings.doubleClickSelectsWord + ", line " + settings.tripleClickSelectsLine +
                  ", cursor " + settings.cursorColor + ", selection " + settings.selectionColor);
    }
}

// The game skin as the built-in resources hold it, loaded by the GUI's own
// call for the skin modes.
public static class GameSkinProbe
{
    static GUISkin s_Skin;

    static string Describe(ZorvaEngine.Object skin)
    {
        return skin == null ? "null" : skin.GetType().Name + " '" + skin.name + "'";
    }

    public static double[] LoadSkins(double[] unused)
    {
        ZorvaEngine.Object first = GUIUtility.Internal_LoadSkin(0, typeof(GUISkin));
        ZorvaEngine.Object again = GUIUtility.Internal_LoadSkin(0, typeof(GUISkin));
        Trace.Add("mode 0: " + Describe(first));
        Trace.Add("again: " + ((object)first == (object)again ? "the same object" : "another"));
        Trace.Add("mode 1: " + Describe(GUIUtility.Internal_LoadSkin(1, typeof(GUISkin))));
        Trace.Add("mode 2: " + Describe(GUIUtility.Internal_LoadSkin(2, typeof(GUISkin))));
        s_Skin = first as GUISkin;
        return new double[0];
    }

    // Every name a control looks its styles up by: the built-in names, and
    // the part styles the toolbar and scrollbar suffixes make of them.
    public static double[] LookedUpNames(double[] unused)
    {
        List<string> names = new List<string>(GUIChoices.BuiltinStyleNames);
        foreach (string suffix in new string[] { GUIChoices.ToolbarFirstSuffix, GUIChoices.ToolbarMiddleSuffix,
                                                 GUIChoices.ToolbarLastSuffix })
            names.Add("button" + suffix);
        foreach (string bar in new string[] { "horizontalscrollbar", "horizontalslider" })
            names.Add(bar + GUIChoices.ScrollbarThumbSuffix);
        names.Add("horizontalscrollbar" + GUIChoices.HorizontalScrollbarLeftButtonSuffix);
        names.Add("horizontalscrollbar" + GUIChoices.HorizontalScrollbarRightButtonSuffix);
        foreach (string bar in new string[] { "verticalscrollbar", "verticalslider" })
            names.Add(bar + GUIChoices.ScrollbarThumbSuffix);
        names.Add("verticalscrollbar" + GUIChoices.VerticalScrollbarUpButtonSuffix);
        names.Add("verticalscrollbar" + GUIChoices.VerticalScrollbarDownButtonSuffix);
        List<string> missing = new List<string>();
        foreach (string name in names)
            if (s_Skin.FindStyle(name) == null)
                missing.Add(name);
        Trace.Add(names.Count + " names, missing: [" + string.Join(", ", missing.ToArray()) + "]");
        Trace.Add("font: " + Describe(s_Skin.font));
        Trace.Add("custom styles: " + s_Skin.customStyles.Length);
        return new double[0];
    }

    static void AddOffset(List<double> values, RectOffset o)
    {
        values.Add(o.left);
        values.Add(o.right);
        values.Add(o.top);
        values.Add(o.bottom);
    }

    // Style a[0] of the skin (the twenty built-in ones in field order, then
    // the custom ones): its native record's address, then the values its
    // fields hold, in the order the native test reads the record.
    public static double[] StyleValues(double[] a)
    {
        int index = (int)a[0];
        GUIStyle s = index < 20 ? s_Skin.FindStyle(GUIChoices.BuiltinStyleNames[index]) : s_Skin.customStyles[index - 20];
        List<double> values = new List<double>();
        values.Add(s.m_Ptr.ToInt64());
        AddOffset(values, s.border);
        AddOffset(values, s.padding);
        AddOffset(values, s.margin);
        AddOffset(values, s.overflow);
        values.Add(s.font != null ? s.font.GetInstanceID() : 0);
        values.Add((int)s.imagePosition);
        values.Add((int)s.alignment);
        values.Add(s.wordWrap ? 1 : 0);
        values.Add((int)s.clipping);
        values.Add(s.contentOffset.x);
        values.Add(s.contentOffset.y);
        values.Add(s.fixedWidth);
        values.Add(s.fixedHeight);
        values.Add(s.fontSize);
        values.Add((int)s.fontStyle);
        foreach (GUIStyleState state in new GUIStyleState[] { s.normal, s.hover, s.active, s.focused, s.onNormal,
                                                              s.onHover, s.onActive, s.onFocused })
        {
            values.Add(state.background != null ? state.background.GetInstanceID() : 0);
            values.Add(state.textColor.r);
            values.Add(state.textColor.g);
            values.Add(state.textColor.b);
            values.Add(state.textColor.a);
        }
        return values.ToArray();
    }
}
