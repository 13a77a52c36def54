using ZorvaEngine;

// The immediate-mode windows scene's script: a list in a scroll area taller
// than the area, a group whose content runs past its edge, and two
// overlapping windows with drag handles along their tops. Every drawing is
// a solid-coloured style, so that the frames show which is where. At the
// frames the player test reads it logs "PlayerIMGUIWindows: " lines with
// what it drew, in GUI coordinates (pixels from the top left).
public class PlayerIMGUIWindows : MonoBehaviour
{
    static readonly int[] kLoggedFrames = { 10, 28, 45, 65 };

    GUIStyle m_RowA, m_RowB, m_Group, m_Inside, m_FirstWindow, m_SecondWindow;
    Vector2 m_Scroll;
    Rect m_First = new Rect(300, 30, 120, 100);
    Rect m_Second = new Rect(340, 80, 120, 100);
    readonly Rect m_Area = new Rect(20, 40, 150, 200);
    readonly Rect m_GroupRect = new Rect(200, 200, 80, 60);

    static GUIStyle Solid(Color color)
    {
        Texture2D texture = new Texture2D(4, 4);
        Color[] pixels = new Color[16];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = color;
        texture.SetPixels(pixels);
        texture.Apply();
        GUIStyle style = new GUIStyle();
        style.normal.background = texture;
        style.onNormal.background = texture;
        style.hover.background = texture;
        style.onHover.background = texture;
        return style;
    }

    static string R(Rect r)
    {
        return r.x.ToString("R") + " " + r.y.ToString("R") + " " + r.width.ToString("R") + " " + r.height.ToString("R");
    }

    void Start()
    {
        m_RowA = Solid(new Color(1, 0, 0, 1));
        m_RowB = Solid(new Color(0, 1, 0, 1));
        m_Group = Solid(new Color(0.5f, 0.5f, 0.5f, 1));
        m_Inside = Solid(new Color(0, 1, 1, 1));
        m_FirstWindow = Solid(new Color(0, 0, 1, 1));
        m_SecondWindow = Solid(new Color(1, 0, 1, 1));
    }

    void OnGUI()
    {
        if (m_RowA == null)
            return;
        Event evt = Event.current;
        bool repaint = evt.type == EventType.Repaint;

        // 20 rows of 30, each 28 high, alternating red and green.
        m_Scroll = GUI.OpenScrollArea(m_Area, m_Scroll, new Rect(0, 0, 130, 600));
        if (repaint)
            for (int i = 0; i < 20; ++i)
                (i % 2 == 0 ? m_RowA : m_RowB).Draw(new Rect(0, i * 30, 130, 28), false, false, false, false);
        GUI.CloseScrollArea();

        // A cyan box from the middle of a grey group to past its corner.
        GUI.BeginGroup(m_GroupRect, m_Group);
        if (repaint)
            m_Inside.Draw(new Rect(40, 30, 100, 100), false, false, false, false);
        GUI.EndGroup();

        m_First = GUI.Window(1, m_First, DrawWindow, "", m_FirstWindow);
        m_Second = GUI.Window(2, m_Second, DrawWindow, "", m_SecondWindow);

        if (repaint && System.Array.IndexOf(kLoggedFrames, Time.frameCount) >= 0)
            Log();
    }

    void DrawWindow(int id)
    {
        GUI.DragWindow(new Rect(0, 0, 120, 20));
    }

    void Log()
    {
        string frame = "PlayerIMGUIWindows: frame " + Time.frameCount + " ";
        GUIStyle bar = GUI.skin.verticalScrollbar;
        GUIStyle up = GUI.skin.GetStyle(bar.name + "upbutton");
        // The bar as the view places it: right of the clip narrowed by it.
        Rect barRect = new Rect(m_Area.x + m_Area.width - bar.fixedWidth, m_Area.y, bar.fixedWidth, m_Area.height);
        Debug.Log(frame + "area " + R(m_Area));
        Debug.Log(frame + "bar " + R(barRect) + " " + up.fixedHeight.ToString("R"));
        Debug.Log(frame + "scroll " + m_Scroll.y.ToString("R"));
        Debug.Log(frame + "group " + R(m_GroupRect));
        Debug.Log(frame + "window1 " + R(m_First));
        Debug.Log(frame + "window2 " + R(m_Second));
    }
}
