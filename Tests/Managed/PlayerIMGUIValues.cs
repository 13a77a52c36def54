using ZorvaEngine;

// The immediate-mode value controls level's script. It draws a horizontal
// and a vertical slider, a scrollbar with arrows 20 pixels long, a toolbar
// and a selection grid at fixed rectangles with the game skin, logs each
// rectangle in the first repaint, and logs "PlayerIMGUIValues: <frame>
// <control> <value> <real time>" whenever a control's value changes.
public class PlayerIMGUIValues : MonoBehaviour
{
    static readonly Rect kSlider = new Rect(20, 40, 200, 12);
    static readonly Rect kVerticalSlider = new Rect(440, 20, 12, 200);
    static readonly Rect kScrollbar = new Rect(20, 100, 240, 14);
    static readonly Rect kToolbar = new Rect(20, 150, 300, 30);
    static readonly Rect kGrid = new Rect(20, 200, 300, 60);
    static readonly string[] kTrees = new string[] { "Oak", "Elm", "Yew" };
    static readonly string[] kShrubs = new string[] { "Ash", "Birch", "Cedar", "Fir", "Larch", "Pine" };

    float m_Slider;
    float m_VerticalSlider = 100;
    float m_Scrollbar;
    int m_Toolbar;
    int m_Grid = -1;
    bool m_RectsLogged;

    void OnGUI()
    {
        // The game skin's arrows have no length of their own: these are 20
        // pixels long.
        GUI.skin.horizontalScrollbarLeftButton.fixedWidth = 20;
        GUI.skin.horizontalScrollbarRightButton.fixedWidth = 20;
        if (Event.current.type == EventType.Repaint && !m_RectsLogged)
        {
            m_RectsLogged = true;
            LogRect("slider", kSlider);
            LogRect("vslider", kVerticalSlider);
            LogRect("scrollbar", kScrollbar);
            LogRect("toolbar", kToolbar);
            LogRect("grid", kGrid);
        }

        m_Slider = Changed("slider", m_Slider, GUI.HorizontalSlider(kSlider, m_Slider, 0, 100));
        m_VerticalSlider = Changed("vslider", m_VerticalSlider,
                                   GUI.VerticalSlider(kVerticalSlider, m_VerticalSlider, 100, 0));
        m_Scrollbar = Changed("scrollbar", m_Scrollbar, GUI.HorizontalScrollbar(kScrollbar, m_Scrollbar, 10, 0, 100));
        m_Toolbar = (int)Changed("toolbar", m_Toolbar, GUI.Toolbar(kToolbar, m_Toolbar, kTrees));
        m_Grid = (int)Changed("grid", m_Grid, GUI.SelectionGrid(kGrid, m_Grid, kShrubs, 3));
    }

    static float Changed(string control, float before, float after)
    {
        if (after != before)
            Debug.Log("PlayerIMGUIValues: " + Time.frameCount + " " + control + " " + after + " " +
                      Time.realtimeSinceStartup.ToString("R"));
        return after;
    }

    static void LogRect(string name, Rect r)
    {
        Debug.Log("PlayerIMGUIValues: rect " + name + " " + r.x + " " + r.y + " " + r.width + " " + r.height);
    }
}
