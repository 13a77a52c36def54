using ZorvaEngine;

// The managed side of the automatic layout's benchmark: a menu of 100
// controls over three behaviours and one window (each behaviour ten rows
// of a button, a toggle and a label in an area; the window five buttons
// and five boxes), laid out by GUILayout, and the same controls at fixed
// rectangles through GUI.
// The benchmark's host has no game skin: both menus draw with one style,
// made here, with a picture in every state they use.
public static class MenuBenchStyle
{
    static GUIStyle s_Style;

    public static GUIStyle Get()
    {
        if (s_Style != null)
            return s_Style;
        s_Style = new GUIStyle();
        Texture2D background = new Texture2D(16, 16);
        s_Style.normal.background = background;
        s_Style.hover.background = background;
        s_Style.active.background = background;
        s_Style.onNormal.background = background;
        s_Style.border = new RectOffset(4, 4, 4, 4);
        s_Style.padding = new RectOffset(4, 4, 2, 2);
        s_Style.alignment = TextAnchor.MiddleCenter;
        return s_Style;
    }
}

public class LayoutMenuBench : MonoBehaviour
{
    public static int clicks;
    static Rect s_Window = new Rect(300, 20, 170, 200);
    static readonly string[] s_Texts = { "Play", "Sound", "Wave 3", "Towers", "Quit" };
    public int part;
    bool[] m_On = new bool[10];

    void OnGUI()
    {
        GUIStyle style = MenuBenchStyle.Get();
        GUILayout.BeginArea(new Rect(part * 100, 0, 96, 320));
        GUILayout.BeginVertical();
        for (int row = 0; row < 10; ++row)
        {
            GUILayout.BeginHorizontal();
            if (GUILayout.Button(s_Texts[row % 5], style))
                ++clicks;
            m_On[row] = GUILayout.Toggle(m_On[row], s_Texts[(row + 1) % 5], style);
            GUILayout.Label(s_Texts[(row + 2) % 5], style);
            GUILayout.EndHorizontal();
        }
        GUILayout.EndVertical();
        GUILayout.EndArea();
        if (part == 0)
            s_Window = GUILayout.Window(1, s_Window, DoWindow, "Menu", style);
    }

    static void DoWindow(int id)
    {
        for (int i = 0; i < 5; ++i)
        {
            if (GUILayout.Button(s_Texts[i], MenuBenchStyle.Get()))
                ++clicks;
            GUILayout.Box(s_Texts[(i + 3) % 5], MenuBenchStyle.Get());
        }
    }

    public int SetPart(int n)
    {
        part = n;
        return n;
    }
}

public class FixedMenuBench : MonoBehaviour
{
    public static int clicks;
    static Rect s_Window = new Rect(300, 20, 170, 200);
    static readonly string[] s_Texts = { "Play", "Sound", "Wave 3", "Towers", "Quit" };
    public int part;
    bool[] m_On = new bool[10];

    void OnGUI()
    {
        GUIStyle style = MenuBenchStyle.Get();
        float x = part * 100;
        for (int row = 0; row < 10; ++row)
        {
            float y = row * 24;
            if (GUI.Button(new Rect(x, y, 32, 20), s_Texts[row % 5], style))
                ++clicks;
            m_On[row] = GUI.Toggle(new Rect(x + 32, y, 32, 20), m_On[row], s_Texts[(row + 1) % 5], style);
            GUI.Label(new Rect(x + 64, y, 32, 20), s_Texts[(row + 2) % 5], style);
        }
        if (part == 0)
            s_Window = GUI.Window(2, s_Window, DoWindow, "Menu", style);
    }

    static void DoWindow(int id)
    {
        for (int i = 0; i < 5; ++i)
        {
            if (GUI.Button(new Rect(4, 20 + i * 36, 160, 16), s_Texts[i], MenuBenchStyle.Get()))
                ++clicks;
            GUI.Box(new Rect(4, 38 + i * 36, 160, 16), s_Texts[(i + 3) % 5], MenuBenchStyle.Get());
        }
    }

    public int SetPart(int n)
    {
        part = n;
        return n;
    }
}
