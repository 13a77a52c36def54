using ZorvaEngine;

// The immediate-mode controls level's script. It draws the basic controls
// at fixed rectangles with the game skin below a column of three layout
// rectangles (a label, a box and a button of the skin's styles), logs each
// rectangle in the first repaint, and logs "PlayerIMGUI: <frame> ..." lines
// for what the controls report: a click, a toggle's new value, each repaint
// in which the repeat button is held, and whether the GUI used the mouse
// when a press began.
public class PlayerIMGUIControls : MonoBehaviour
{
    public Texture2D picture;

    static readonly Rect kLabel = new Rect(160, 20, 120, 30);
    static readonly Rect kBox = new Rect(300, 20, 140, 40);
    static readonly Rect kButton = new Rect(20, 130, 120, 40);
    static readonly Rect kRepeat = new Rect(160, 130, 120, 40);
    static readonly Rect kToggle = new Rect(300, 130, 140, 40);
    static readonly Rect kStretch = new Rect(20, 200, 120, 40);
    static readonly Rect kCrop = new Rect(160, 200, 120, 40);
    static readonly Rect kFit = new Rect(300, 200, 120, 40);

    bool m_On;
    bool m_RectsLogged;

    void Update()
    {
        if (Input.GetMouseButtonDown(0))
            Log("press, mouse used " + GUIUtility.mouseUsed);
    }

    void OnGUI()
    {
        bool repaint = Event.current.type == EventType.Repaint;
        // The column: the layout event measures it, the later ones place it.
        Rect listed = GUILayoutUtility.GetRect(120, 24, GUI.skin.label);
        GUI.Label(listed, "Listed");
        Rect framed = GUILayoutUtility.GetRect(120, 30, GUI.skin.box);
        GUI.Box(framed, "Framed");
        Rect stacked = GUILayoutUtility.GetRect(120, 30, GUI.skin.button);
        if (GUI.Button(stacked, "Stacked"))
            Log("stacked clicked");
        if (repaint && !m_RectsLogged)
        {
            m_RectsLogged = true;
            LogRect("column-label", listed);
            LogRect("column-box", framed);
            LogRect("column-button", stacked);
            LogRect("label", kLabel);
            LogRect("box", kBox);
            LogRect("button", kButton);
            LogRect("repeat", kRepeat);
            LogRect("toggle", kToggle);
            LogRect("stretch", kStretch);
            LogRect("crop", kCrop);
            LogRect("fit", kFit);
        }

        GUI.Label(kLabel, "Label");
        GUI.Box(kBox, "Box");
        if (GUI.Button(kButton, "Button"))
            Log("button clicked");
        if (GUI.RepeatButton(kRepeat, "Repeat") && repaint)
            Log("repeat held");
        bool on = GUI.Toggle(kToggle, m_On, "Toggle");
        if (on != m_On)
            Log("toggle " + on);
        m_On = on;
        GUI.DrawTexture(kStretch, picture, ScaleMode.StretchToFill);
        GUI.DrawTexture(kCrop, picture, ScaleMode.ScaleAndCrop);
        GUI.DrawTexture(kFit, picture, ScaleMode.ScaleToFit);
        if (repaint)
            Log("repaint");
    }

    static void Log(string what)
    {
        Debug.Log("PlayerIMGUI: " + Time.frameCount + " " + what);
    }

    static void LogRect(string name, Rect r)
    {
        Debug.Log("PlayerIMGUI: rect " + name + " " + r.x + " " + r.y + " " + r.width + " " + r.height);
    }
}
