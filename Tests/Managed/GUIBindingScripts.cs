using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using ZorvaEngine;
using ZorvaEngineInternal;

// A skin for the styles' questions, with settings the tests choose.
public class ProbeSkin : IGUIStyleSkin
{
    public float speed;
    public Color cursor = new Color(0, 1, 0, 1);
    public Color selection = new Color(0, 0, 1, 1);
    public Dictionary<string, GUIStyle> styles = new Dictionary<string, GUIStyle>();
    public GUIStyle error = new GUIStyle();

    public GUIStyle GetStyle(string styleName)
    {
        GUIStyle style;
        return styles.TryGetValue(styleName, out style) ? style : error;
    }

    public float cursorFlashSpeed { get { return speed; } }
    public Color cursorColor { get { return cursor; } }
    public Color selectionColor { get { return selection; } }
}

// The GUI's managed classes over their internal calls, handed back as
// numbers for the native tests: booleans as 0 and 1, native records as their
// addresses.
public static class GUIBindingProbe
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Font TestFont();

    const BindingFlags kAny = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

    static object Invoke(Type type, string name, object target, params object[] arguments)
    {
        Type[] types = new Type[arguments.Length];
        for (int i = 0; i < arguments.Length; ++i)
            types[i] = arguments[i] != null ? arguments[i].GetType() : typeof(object);
        MethodInfo method = type.GetMethod(name, kAny, null, types, null);
        if (method == null)
            throw new MissingMethodException(type.Name, name);
        try
        {
            return method.Invoke(target, arguments);
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    static object Field(object target, string name)
    {
        return target.GetType().GetField(name, kAny).GetValue(target);
    }

    static void SetStatic(Type type, string name, object value)
    {
        type.GetField(name, kAny).SetValue(null, value);
    }

    static double Bool(bool b)
    {
        return b ? 1 : 0;
    }

    static double Record(GUIStyle style)
    {
        return (double)((IntPtr)Field(style, "m_Ptr")).ToInt64();
    }

    static string Text(double[] a, int from)
    {
        if (a.Length > from && a[from] < 0)
            return null;
        char[] chars = new char[a.Length - from];
        for (int i = from; i < a.Length; ++i)
            chars[i - from] = (char)a[i];
        return new string(chars);
    }

    static void ResetGUI()
    {
        Event.current = null;
        GUI.enabled = true;
        GUIClip.enabled = true;
        GUIUtility.hotControl = 0;
        GUIUtility.keyboardControl = 0;
        SetStatic(typeof(GUIStyle), "currentSkin", null);
    }

    // ------------------------------------------------ events

    // a: stored type, current, GUI enabled, mouse inside the clip, hot
    // control, keyboard control, control ID -> type, type for the control.
    public static double[] EventTypes(double[] a)
    {
        Event e = new Event();
        e.type = (EventType)(int)a[0];
        Event.current = a[1] != 0 ? e : null;
        GUI.enabled = a[2] != 0;
        GUIClip.enabled = a[3] != 0;
        GUIUtility.hotControl = (int)a[4];
        GUIUtility.keyboardControl = (int)a[5];
        double[] result = { (double)(int)e.type, (double)(int)e.GetTypeForControl((int)a[6]), (double)(int)e.rawType };
        ResetGUI();
        return result;
    }

    // A used repaint reads as used while the GUI is disabled.
    public static double[] UseWhileDisabled(double[] unused)
    {
        Event e = new Event();
        e.type = EventType.Repaint;
        Event.current = e;
        GUI.enabled = false;
        e.Use();
        double[] result = { (double)(int)e.type, Bool(e.isKey), Bool(e.isMouse) };
        ResetGUI();
        return result;
    }

    // a: property (0 shift, 1 control, 2 alt, 3 command, 4 caps lock,
    // 5 numeric), starting modifiers -> modifiers after setting it, after
    // clearing it, and what it read while set.
    public static double[] Modifiers(double[] a)
    {
        string[] names = { "shift", "control", "alt", "command", "capsLock", "numeric" };
        Event e = new Event();
        e.modifiers = (EventModifiers)(int)a[1];
        PropertyInfo property = typeof(Event).GetProperty(names[(int)a[0]]);
        property.SetValue(e, true, null);
        double set = (int)e.modifiers;
        double read = Bool((bool)property.GetValue(e, null));
        property.SetValue(e, false, null);
        return new double[] { set, (int)e.modifiers, read, Bool(property.GetValue(e, null).Equals(true)) };
    }

    public static double[] FunctionKey(double[] a)
    {
        Event e = new Event();
        e.modifiers = (EventModifiers)(int)a[0];
        return new double[] { Bool(e.functionKey), Bool(typeof(Event).GetProperty("functionKey").CanWrite) };
    }

    // The text's characters (-1: null) -> type, modifiers, key code, character.
    public static double[] ParseKey(double[] a)
    {
        Event e = Event.FromKeyDescription(Text(a, 0));
        return new double[] { (int)e.rawType, (int)e.modifiers, (int)e.keyCode, (int)e.character };
    }

    // Every name of the key table, as written, upper-cased and behind the
    // alt prefix: the entries whose parse differs from the entry.
    public static double[] KeyTable(double[] unused)
    {
        Type choices = typeof(GUIStyle).Assembly.GetType("ZorvaEngine.GUIChoices");
        Array table = (Array)choices.GetField("KeyNames").GetValue(null);
        List<double> wrong = new List<double>();
        Dictionary<string, bool> names = new Dictionary<string, bool>();
        for (int i = 0; i < table.Length; ++i)
        {
            object entry = table.GetValue(i);
            string name = (string)Field(entry, "name");
            names[name] = true;
            char character = (char)Field(entry, "character");
            KeyCode key = (KeyCode)Field(entry, "keyCode");
            int modifiers = (int)(EventModifiers)Field(entry, "modifiers");
            foreach (string text in new string[] { name, name.ToUpper(), "&" + name })
            {
                Event e = Event.FromKeyDescription(text);
                int expected = modifiers | (text[0] == '&' ? (int)EventModifiers.Alt : 0);
                if (e.rawType != EventType.KeyDown || e.keyCode != key || e.character != character || (int)e.modifiers != expected)
                    wrong.Add(i);
            }
        }
        List<double> result = new List<double> { table.Length, names.Count };
        result.AddRange(wrong);
        return result.ToArray();
    }

    public static double[] Equality(double[] unused)
    {
        Event a = Event.FromKeyDescription("^a");
        Event b = Event.FromKeyDescription("^a");
        Event plain = Event.FromKeyDescription("a");
        Event mouse = new Event();
        mouse.mousePosition = new Vector2(10, 20);
        Event mouseSame = new Event();
        mouseSame.mousePosition = new Vector2(10, 20);
        Event mouseOther = new Event();
        mouseOther.mousePosition = new Vector2(10, 20.01f);
        Event repaint = new Event();
        repaint.type = EventType.Repaint;
        Event repaintToo = new Event();
        repaintToo.type = EventType.Repaint;
        Hashtable table = new Hashtable();
        table[a] = "undo";
        Dictionary<Event, int> dictionary = new Dictionary<Event, int>();
        dictionary[Event.FromKeyDescription("#f2")] = 7;
        int found;
        return new double[] {
            Bool(a.Equals(b)), Bool(a.GetHashCode() == b.GetHashCode()), Bool("undo".Equals(table[b])),
            Bool(a.Equals(plain)), Bool(table.ContainsKey(plain)),
            Bool(mouse.Equals(mouseSame)), Bool(mouse.GetHashCode() == mouseSame.GetHashCode()), Bool(mouse.Equals(mouseOther)),
            Bool(repaint.Equals(repaintToo)), Bool(repaint.Equals(repaint)), Bool(a.Equals(null)), Bool(a.Equals("^a")),
            Bool(dictionary.TryGetValue(Event.FromKeyDescription("#F2"), out found) && found == 7),
            a.GetHashCode(), ((int)KeyCode.A * 37) | 2,
        };
    }

    // The command name through its native text: set, replaced, cleared, and
    // copied by the copy constructor as a text of the copy's own.
    public static double[] CommandName(double[] unused)
    {
        Event e = new Event();
        bool empty = e.commandName == "";
        e.commandName = "Copy";
        bool first = e.commandName == "Copy";
        e.commandName = "Pas\u00e9te \u263a";
        bool second = e.commandName == "Pas\u00e9te \u263a";
        Event copy = new Event(e);
        e.commandName = "Cut";
        bool copyKept = copy.commandName == "Pas\u00e9te \u263a";
        e.commandName = null;
        bool cleared = e.commandName == "";
        return new double[] { Bool(empty), Bool(first), Bool(second), Bool(copyKept), Bool(cleared), Bool(e.ToString() != "") };
    }

    // The clip stack rewrites the event's mouse values in place.
    public static double[] MouseRewrite(double[] unused)
    {
        Event e = new Event();
        e.type = EventType.MouseDrag;
        e.mousePosition = new Vector2(50, 60);
        GUIClip.Begin(e, EventType.MouseDrag);
        GUIClip.Push(e, EventType.MouseDrag, new Rect(10, 20, 100, 100), new Vector2(5, 0), Vector2.zero, false);
        double[] inside = { e.mousePosition.x, e.mousePosition.y, Bool(GUIClip.enabled) };
        GUIClip.Pop(e, EventType.MouseDrag);
        double[] after = { e.mousePosition.x, e.mousePosition.y };
        GUIClip.End(EventType.MouseDrag);
        return new double[] { inside[0], inside[1], inside[2], after[0], after[1] };
    }

    static double[] ClipSnapshot(Event e)
    {
        Rect top = GUIClip.topmostRect;
        Rect visible = GUIClip.visibleRect;
        Vector2 unclipped = GUIClip.Unclip(new Vector2(3, 4));
        Rect clippedRect = GUIClip.Clip(new Rect(30, 40, 5, 6));
        return new double[] { top.x, top.y, top.width, top.height, visible.x, visible.y, visible.width, visible.height,
                              e.mousePosition.x, e.mousePosition.y, unclipped.x, unclipped.y, clippedRect.x, clippedRect.y,
                              Bool(GUIClip.enabled) };
    }

    // a: rectangle, scroll offset -> the clip state after the short form,
    // then after the full form with the current event, zero render offset
    // and no reset.
    public static double[] ClipShortForms(double[] a)
    {
        Rect rect = new Rect((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        Vector2 scroll = new Vector2((float)a[4], (float)a[5]);
        bool withScroll = a[4] != 0 || a[5] != 0;
        List<double> result = new List<double>();
        for (int form = 0; form < 2; ++form)
        {
            Event e = new Event();
            e.type = EventType.MouseDown;
            e.mousePosition = new Vector2(42, 24);
            Event.current = e;
            GUIClip.Begin(e, e.type);
            if (form == 1)
                GUIClip.Push(e, e.type, rect, scroll, Vector2.zero, false);
            else if (withScroll)
                GUIClip.Push(rect, scroll);
            else
                GUIClip.Push(rect);
            result.AddRange(ClipSnapshot(e));
            GUIClip.Pop(e, e.type);
            GUIClip.End(e.type);
        }
        ResetGUI();
        return result.ToArray();
    }

    public static double[] Gizmo(double[] unused)
    {
        Gizmos.color = new Color(1, 0, 0, 0.5f);
        Color c = Gizmos.color;
        Gizmos.matrix = Matrix4x4.FromScale(new Vector3(2, 3, 4));
        Matrix4x4 m = Gizmos.matrix;
        Gizmos.DrawLine(Vector3.zero, new Vector3(1, 1, 1));
        Gizmos.DrawRay(new Ray(Vector3.zero, new Vector3(0, 0, 1)));
        Gizmos.DrawWireSphere(Vector3.zero, 1);
        Gizmos.DrawSphere(Vector3.zero, 1);
        Gizmos.DrawWireCube(Vector3.zero, new Vector3(1, 1, 1));
        Gizmos.DrawCube(Vector3.zero, new Vector3(1, 1, 1));
        Gizmos.DrawIcon(Vector3.zero, "flag");
        Gizmos.DrawGUITexture(new Rect(0, 0, 1, 1), null);
        Gizmos.DrawFrustum(Vector3.zero, 60, 10, 1, 1.5f);
        List<double> result = new List<double> { c.r, c.g, c.b, c.a };
        for (int i = 0; i < 16; ++i)
            result.Add(m[i]);
        return result.ToArray();
    }

    // ------------------------------------------------ styles

    static Texture2D s_Background;

    // Every setting given a value of its own -> the record, the texture's
    // and the font's instance IDs.
    public static double[] StyleSetters(double[] unused)
    {
        if (s_Background == null)
            s_Background = new Texture2D(2, 2);
        Font font = TestFont();
        GUIStyle style = new GUIStyle();
        GUIStyleState[] states = { style.normal, style.hover, style.active, style.focused,
                                   style.onNormal, style.onHover, style.onActive, style.onFocused };
        for (int i = 0; i < states.Length; ++i)
        {
            states[i].textColor = new Color(0.1f * (i + 1), 0.5f, 0.25f, 1);
            if (i == 5)
                states[i].background = s_Background;
        }
        RectOffset[] offsets = { style.border, style.margin, style.padding, style.overflow };
        for (int i = 0; i < offsets.Length; ++i)
        {
            offsets[i].left = 10 * i + 1;
            offsets[i].right = 10 * i + 2;
            offsets[i].top = 10 * i + 3;
            offsets[i].bottom = 10 * i + 4;
        }
        style.font = font;
        style.imagePosition = ImagePosition.TextOnly;
        style.alignment = TextAnchor.LowerRight;
        style.wordWrap = true;
        style.clipping = TextClipping.Overflow;
        style.contentOffset = new Vector2(1.5f, -2.5f);
        style.clipOffset = new Vector2(3.5f, 4.5f);
        style.fixedWidth = 120;
        style.fixedHeight = 30;
        style.fontSize = 14;
        style.fontStyle = FontStyle.Italic;
        Keep(style);
        return new double[] { Record(style), s_Background.GetInstanceID(), font.GetInstanceID() };
    }

    static readonly List<object> kept = new List<object>();

    static void Keep(object o)
    {
        kept.Add(o);
    }

    public static double[] Release(double[] unused)
    {
        kept.Clear();
        ResetGUI();
        return new double[0];
    }

    // A new style's record as the constructor applies it.
    public static double[] NewStyle(double[] unused)
    {
        GUIStyle style = new GUIStyle();
        Keep(style);
        return new double[] { Record(style), Bool(style.stretchWidth), Bool(style.stretchHeight), (int)style.clipping,
                              Bool(style.name == ""), Bool(style.normal.background == null), style.normal.textColor.a };
    }

    // Assigning states and offsets copies their values; the style keeps its
    // own objects, and the assigned ones stay unowned.
    public static double[] CopiesOnAssignment(double[] unused)
    {
        GUIStyle style = new GUIStyle();
        GUIStyleState state = new GUIStyleState();
        state.textColor = new Color(1, 0, 0, 1);
        style.hover = state;
        state.textColor = new Color(0, 1, 0, 1);
        RectOffset offset = new RectOffset(1, 2, 3, 4);
        style.padding = offset;
        offset.left = 99;
        Keep(style);
        return new double[] { Record(style), Bool(object.ReferenceEquals(style.hover, state)), style.hover.textColor.r,
                              style.padding.left, Bool(Field(state, "m_Owner") == null), Bool(Field(offset, "m_Owner") == null) };
    }

    // Every state and offset of a style, and of its copy, belongs to it.
    public static double[] Owners(double[] unused)
    {
        GUIStyle source = new GUIStyle();
        source.name = "source";
        source.normal.textColor = new Color(0.5f, 0.5f, 0.5f, 1);
        source.margin.top = 7;
        source.fontSize = 11;
        GUIStyle copy = new GUIStyle(source);
        int owned = 0, ownedByCopy = 0;
        foreach (GUIStyle style in new GUIStyle[] { source, copy })
        {
            object[] parts = { style.normal, style.hover, style.active, style.focused, style.onNormal, style.onHover,
                               style.onActive, style.onFocused, style.border, style.padding, style.margin, style.overflow };
            foreach (object part in parts)
            {
                if (!object.ReferenceEquals(Field(part, "m_Owner"), style))
                    continue;
                if (object.ReferenceEquals(style, source))
                    ++owned;
                else
                    ++ownedByCopy;
            }
        }
        copy.normal.textColor = new Color(0, 0, 1, 1);
        copy.margin.top = 8;
        Keep(source);
        Keep(copy);
        return new double[] { owned, ownedByCopy, Record(source), Record(copy), Bool(copy.name == "source"),
                              Bool(object.ReferenceEquals(copy.normal, source.normal)) };
    }

    // a: left, right, top, bottom, rectangle -> grown, then shrunk back,
    // then the two sums.
    public static double[] RectOffsets(double[] a)
    {
        RectOffset offset = new RectOffset((int)a[0], (int)a[1], (int)a[2], (int)a[3]);
        Rect start = new Rect((float)a[4], (float)a[5], (float)a[6], (float)a[7]);
        Rect grown = offset.Add(start);
        Rect back = offset.Remove(grown);
        return new double[] { grown.x, grown.y, grown.width, grown.height, back.x, back.y, back.width, back.height,
                              offset.horizontal, offset.vertical, Bool(offset.ToString().IndexOf(a[3].ToString()) >= 0) };
    }

    // a: fixed width, fixed height, padding left, right, top, bottom,
    // content width and height -> the screen size.
    public static double[] ScreenSize(double[] a)
    {
        GUIStyle style = new GUIStyle();
        style.fixedWidth = (float)a[0];
        style.fixedHeight = (float)a[1];
        style.padding = new RectOffset((int)a[2], (int)a[3], (int)a[4], (int)a[5]);
        Vector2 size = style.CalcScreenSize(new Vector2((float)a[6], (float)a[7]));
        return new double[] { size.x, size.y };
    }

    public static double[] HeightDependsOnWidth(double[] a)
    {
        GUIStyle style = new GUIStyle();
        style.fixedHeight = (float)a[0];
        style.wordWrap = a[1] != 0;
        style.imagePosition = (ImagePosition)(int)a[2];
        return new double[] { Bool(style.isHeightDependantOnWidth) };
    }

    // The line height with the test font as the default font, and the
    // record's own, unrounded.
    public static double[] LineHeight(double[] unused)
    {
        Invoke(typeof(GUIStyle), "SetDefaultFont", null, TestFont());
        GUIStyle style = new GUIStyle();
        Keep(style);
        return new double[] { style.lineHeight, Record(style) };
    }

    // a: blink period, last input, now -> the cursor colour (r, a).
    public static double[] CursorColour(double[] a)
    {
        ProbeSkin skin = a[0] < 0 ? null : new ProbeSkin();
        if (skin != null)
            skin.speed = (float)a[0];
        MethodInfo at = typeof(GUIStyle).GetMethod("CursorColorAt", kAny);
        Color c = (Color)at.Invoke(null, new object[] { (float)a[2], (float)a[1], skin });
        return new double[] { c.r, c.g, c.b, c.a };
    }

    public static double[] FlashOffset(double[] unused)
    {
        return new double[] { (float)typeof(GUIStyle).GetMethod("Internal_GetCursorFlashOffset", kAny).Invoke(null, null) };
    }

    // The conversion from a name: without a current skin the error style
    // after an error; with one, the skin's style of that name.
    public static double[] FromName(double[] unused)
    {
        ResetGUI();
        GUIStyle withoutSkin = "button";
        ProbeSkin skin = new ProbeSkin();
        GUIStyle button = new GUIStyle();
        skin.styles["button"] = button;
        SetStatic(typeof(GUIStyle), "currentSkin", skin);
        GUIStyle found = "button";
        GUIStyle missing = "nosuchstyle";
        ResetGUI();
        return new double[] { Bool(withoutSkin != null), Bool(object.ReferenceEquals(found, button)),
                              Bool(object.ReferenceEquals(missing, skin.error)), Bool(GUIStyle.none != null),
                              Bool(object.ReferenceEquals(GUIStyle.none, GUIStyle.none)), Bool(button.ToString().Contains("'")) };
    }

    public static double[] ContentTemporaries(double[] unused)
    {
        if (s_Background == null)
            s_Background = new Texture2D(2, 2);
        Type t = typeof(GUIContent);
        GUIContent first = (GUIContent)Invoke(t, "TempText", null, "first");
        GUIContent second = (GUIContent)Invoke(t, "TempText", null, "second");
        GUIContent image = (GUIContent)Invoke(t, "TempImage", null, (Texture)s_Background);
        GUIContent both = (GUIContent)Invoke(t, "TempTextImage", null, "both", (Texture)s_Background);
        GUIContent[] array = (GUIContent[])Invoke(t, "TempArray", null, (object)new string[] { "x", "y" });
        GUIContent[] again = (GUIContent[])Invoke(t, "TempArray", null, (object)new string[] { "x", "y" });
        int hashEmpty = (int)Invoke(t, "GetHash", new GUIContent(""));
        int hashNull = (int)Invoke(t, "GetHash", new GUIContent((string)null));
        int hashPlay = (int)Invoke(t, "GetHash", new GUIContent("Play"));
        int hashPlayToo = (int)Invoke(t, "GetHash", new GUIContent("Play", "tip"));
        GUIContent nothing = new GUIContent();
        return new double[] {
            Bool(object.ReferenceEquals(first, second)), Bool(second.text == "second"),
            Bool(image.image == s_Background), Bool(!object.ReferenceEquals(image, first)),
            Bool(both.text == "both" && both.image == s_Background), Bool(!object.ReferenceEquals(array[0], again[0])),
            Bool(array[1].text == "y"), hashEmpty, hashNull, Bool(hashPlay == hashPlayToo), Bool(hashPlay != 0),
            Bool(nothing.text == "" && nothing.tooltip == "" && nothing.image == null),
            Bool(new GUIContent((string)null).text == null),
        };
    }

    // The styles' static constructor makes the shared none style.
    public static double[] TouchStyles(double[] unused)
    {
        return new double[] { Record(GUIStyle.none) };
    }

    // Styles made and dropped at once.
    public static double[] DropStyles(double[] a)
    {
        for (int i = 0; i < (int)a[0]; ++i)
            new GUIStyle().fontSize = i;
        return new double[0];
    }

    // a: count, name length. Events given a command name, dropped at once.
    public static double[] DropNamedEvents(double[] a)
    {
        string name = new string('n', (int)a[1]);
        for (int i = 0; i < (int)a[0]; ++i)
            new Event().commandName = name;
        return new double[0];
    }

    // a: count, name length. Copies of one named event, dropped at once.
    public static double[] DropEventCopies(double[] a)
    {
        Event named = new Event();
        named.commandName = new string('c', (int)a[1]);
        for (int i = 0; i < (int)a[0]; ++i)
            new Event(named);
        return new double[0];
    }

    // ------------------------------------------------ the GUI, lists and skins

    // a: depth, enabled, colour r, background colour g, content colour b.
    public static double[] GUIState(double[] a)
    {
        double before = GUI.depth;
        GUI.depth = (int)a[0];
        GUI.enabled = a[1] != 0;
        GUI.color = new Color((float)a[2], 0, 0, 1);
        GUI.backgroundColor = new Color(0, (float)a[3], 0, 1);
        GUI.contentColor = new Color(0, 0, (float)a[4], 1);
        return new double[] { before, GUI.depth, Bool(GUI.enabled) };
    }

    static int Code(Action action, string expectedMessage)
    {
        try
        {
            action();
        }
        catch (NullReferenceException e)
        {
            return e.Message == expectedMessage ? 1 : 3;
        }
        catch (Exception)
        {
            return 4;
        }
        return 0;
    }

    // a: the native list's address -> two hints' IDs, the first again after
    // a reset, the second after skipping to it; then each call on a list
    // whose behaviour is gone.
    public static double[] IDLists(double[] a)
    {
        IntPtr native = new IntPtr((long)a[0]);
        int first = (int)Invoke(typeof(IDList), "CalculateNextFromHintList", null, native, 7);
        int second = (int)Invoke(typeof(IDList), "CalculateNextFromHintList", null, native, 9);
        Invoke(typeof(IDList), "ResetIdx", null, native);
        int firstAgain = (int)Invoke(typeof(IDList), "CalculateNextFromHintList", null, native, 7);
        Invoke(typeof(IDList), "ResetIdx", null, native);
        Invoke(typeof(IDList), "Internal_SkipToControlID", null, native, second);
        int secondAgain = (int)Invoke(typeof(IDList), "CalculateNextFromHintList", null, native, 9);
        IntPtr gone = IntPtr.Zero;
        return new double[] {
            first, second, firstAgain, secondAgain,
            Code(() => Invoke(typeof(IDList), "ResetIdx", null, gone), "ResetIDx accessing GUI state from destroyed monobehaviour"),
            Code(() => Invoke(typeof(IDList), "CalculateNextFromHintList", null, gone, 1),
                 "CalculateNextFromHintList accessing GUI state from destroyed monobehaviour"),
            Code(() => Invoke(typeof(IDList), "Internal_SkipToControlID", null, gone, 1),
                 "SkipToControlID accessing GUI state from destroyed monobehaviour"),
        };
    }

    // The skin of each mode, twice, and whether the two answers are the same.
    public static double[] LoadSkins(double[] unused)
    {
        List<double> result = new List<double>();
        foreach (int mode in new int[] { 0, 1, 2, -1, 3 })
        {
            object a = Invoke(typeof(GUIUtility), "Internal_LoadSkin", null, mode, typeof(ScriptableObject));
            object b = Invoke(typeof(GUIUtility), "Internal_LoadSkin", null, mode, typeof(ScriptableObject));
            result.Add(Bool(a == null));
            result.Add(Bool(object.ReferenceEquals(a, b)));
        }
        return result.ToArray();
    }

    public static double[] CopyBuffer(double[] unused)
    {
        bool startsEmpty = GUIUtility.systemCopyBuffer == "";
        GUIUtility.systemCopyBuffer = "Tower \u00e9\u263a 3";
        bool same = GUIUtility.systemCopyBuffer == "Tower \u00e9\u263a 3";
        GUIUtility.systemCopyBuffer = null;
        return new double[] { Bool(startsEmpty), Bool(same), Bool(GUIUtility.systemCopyBuffer == "") };
    }

    // a: keyboard direction, keyboard script, text-field input -> what the
    // flags read back; the mouse-used flag outside a repaint.
    public static double[] UtilityFlags(double[] a)
    {
        Type t = typeof(GUIUtility);
        Invoke(t, "SetKeyboardDirection", null, (int)a[0]);
        Invoke(t, "SetKeyboardScriptInstanceID", null, (int)a[1]);
        PropertyInfo textFieldInput = t.GetProperty("textFieldInput", kAny);
        textFieldInput.SetValue(null, a[2] != 0, null);
        Invoke(t, "SetHasKeyboardControl", null, false);
        Invoke(t, "SetDidGUIWindowsEatLastEvent", null, true);
        GUIUtility.mouseUsed = true;
        return new double[] { (int)Invoke(t, "GetKeyboardDirection", null), Bool((bool)textFieldInput.GetValue(null, null)),
                              Bool(GUIUtility.mouseUsed), Bool((bool)Invoke(t, "CurrentScriptHasKeyboardFocus", null)) };
    }

    // The mouse-event dispatcher asks the GUI whether it used the mouse.
    public static double[] DispatcherHook(double[] unused)
    {
        bool used = GUIUtility.mouseUsed;
        Func<bool> hook = (Func<bool>)typeof(MouseMessageDispatcher).GetField("mouseUsedByGUI", kAny).GetValue(null);
        return new double[] { Bool(hook != null), Bool(hook != null && hook() == used) };
    }

    // a: mouse x, y, hot control, keyboard control, mouse inside the clip,
    // GUI enabled, keyboard focus shown -> the flags a style draws control 5
    // at (10, 10, 50, 20) with: hover, active, keyboard focus.
    public static double[] ControlFlags(double[] a)
    {
        Event e = new Event();
        e.type = EventType.Repaint;
        e.mousePosition = new Vector2((float)a[0], (float)a[1]);
        Event.current = e;
        GUIUtility.hotControl = (int)a[2];
        GUIUtility.keyboardControl = (int)a[3];
        GUIClip.enabled = a[4] != 0;
        GUI.enabled = a[5] != 0;
        SetStatic(typeof(GUIStyle), "showKeyboardFocus", a[6] != 0);
        int flags = (int)Invoke(typeof(GUIStyle), "ControlDrawFlags", null, new Rect(10, 10, 50, 20), 5);
        SetStatic(typeof(GUIStyle), "showKeyboardFocus", true);
        ResetGUI();
        return new double[] { flags & 1, (flags >> 1) & 1, (flags >> 2) & 1 };
    }

    // The GUI's materials and fixed answers.
    public static double[] Materials(double[] unused)
    {
        Type gui = typeof(GUI);
        Invoke(gui, "InitializeGUIClipTexture", null);
        Material blend = (Material)gui.GetProperty("blendMaterial", kAny).GetValue(null, null);
        Material blit = (Material)gui.GetProperty("blitMaterial", kAny).GetValue(null, null);
        bool pageScrollbars = (bool)gui.GetProperty("usePageScrollbars", kAny).GetValue(null, null);
        return new double[] { blend != null ? blend.GetInstanceID() : 0, blit != null ? blit.GetInstanceID() : 0, Bool(pageScrollbars) };
    }

    // Drawn through the argument records: a background alone at an
    // unsnapped rectangle, a text below it, and a text selection's
    // background at the first rectangle.
    public static double[] DrawThroughRecords(double[] unused)
    {
        Texture2D background = new Texture2D(8, 8);
        GUIStyle style = new GUIStyle();
        style.normal.background = background;
        style.font = TestFont();
        Keep(style);
        Keep(background);
        Event e = new Event();
        e.type = EventType.Repaint;
        Event.current = e;
        style.Draw(new Rect(10.4f, 10.6f, 100.3f, 20.2f), false, false, false, false);
        style.Draw(new Rect(0, 40, 60, 12), "ab", false, false, false, false);
        style.DrawWithTextSelection(new Rect(10.4f, 10.6f, 100.3f, 20.2f), GUIContent.none, 3, 0, 0);
        ResetGUI();
        return new double[] { Record(style) };
    }
}
