using ZorvaEngine;

// The managed side of the basic controls' benchmark: one OnGUI of 100
// controls at fixed rectangles (buttons, toggles, repeat buttons, labels
// and boxes in turn) and 100 rectangles of the automatic layout, and the
// same 100 style draws made straight, without passes, IDs, events or
// layout.
public class GUIControlsBench : MonoBehaviour
{
    const int kControls = 100;

    GUIStyle m_Style;
    Rect[] m_Rects;
    GUIContent[] m_Contents;
    bool[] m_On;
    Rect m_Laid;
    public static int clicks;

    void Prepare()
    {
        if (m_Style != null)
            return;
        m_Style = new GUIStyle();
        Texture2D background = new Texture2D(16, 16);
        m_Style.normal.background = background;
        m_Style.hover.background = background;
        m_Style.active.background = background;
        m_Style.onNormal.background = background;
        m_Style.border = new RectOffset(4, 4, 4, 4);
        m_Style.padding = new RectOffset(6, 6, 3, 3);
        m_Style.alignment = TextAnchor.MiddleCenter;
        m_Rects = new Rect[kControls];
        m_Contents = new GUIContent[kControls];
        m_On = new bool[kControls];
        for (int i = 0; i < kControls; ++i)
        {
            m_Rects[i] = new Rect((i % 5) * 96, (i / 5) * 16, 92, 14);
            m_Contents[i] = new GUIContent("ab" + new string('c', 1 + i % 5) + "W");
        }
    }

    void OnGUI()
    {
        Prepare();
        for (int i = 0; i < kControls; ++i)
            m_Laid = GUILayoutUtility.GetRect(92, 14, m_Style);
        for (int i = 0; i < kControls; ++i)
        {
            switch (i % 5)
            {
            case 0:
                if (GUI.Button(m_Rects[i], m_Contents[i], m_Style))
                    ++clicks;
                break;
            case 1:
                m_On[i] = GUI.Toggle(m_Rects[i], m_On[i], m_Contents[i], m_Style);
                break;
            case 2:
                if (GUI.RepeatButton(m_Rects[i], m_Contents[i], m_Style))
                    ++clicks;
                break;
            case 3:
                GUI.Label(m_Rects[i], m_Contents[i], m_Style);
                break;
            default:
                GUI.Box(m_Rects[i], m_Contents[i], m_Style);
                break;
            }
        }
    }

    // The same draws the repaint makes, straight through the style.
    public int DrawDirect(int n)
    {
        Prepare();
        for (int i = 0; i < kControls; ++i)
            m_Style.Draw(m_Rects[i], m_Contents[i], false, false, m_On[i], false);
        return n;
    }

    public int Setup(int n)
    {
        Prepare();
        return n;
    }
}
