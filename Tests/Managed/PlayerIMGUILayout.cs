using ZorvaEngine;

// The immediate-mode layout level's script: a menu built with the
// automatic layout inside an area. In the first repaint it logs each
// control's laid-out rectangle on the screen; it logs "PlayerIMGUILayout:
// <frame> ..." lines for the buttons' clicks and the slider's changes.
public class PlayerIMGUILayout : MonoBehaviour
{
    public Texture2D picture;

    static readonly Rect kArea = new Rect(40, 20, 400, 280);

    float m_Volume = 3;
    bool m_RectsLogged;

    void OnGUI()
    {
        GUILayout.BeginArea(kArea);
        GUILayout.BeginVertical();
        GUILayout.Label("Layout menu");
        Note("label");
        GUILayout.BeginHorizontal();
        if (GUILayout.Button("Play"))
            Log("play clicked");
        Note("play");
        GUILayout.FlexibleSpace();
        if (GUILayout.Button("Quit"))
            Log("quit clicked");
        Note("quit");
        GUILayout.EndHorizontal();
        GUILayout.BeginHorizontal();
        GUILayout.Box("Scores", GUI.skin.box);
        Note("scores");
        GUILayout.FlexibleSpace();
        GUILayout.Box(picture);
        Note("picture");
        GUILayout.EndHorizontal();
        float volume = GUILayout.HorizontalSlider(m_Volume, 0, 10);
        Note("slider");
        if (volume != m_Volume)
            Log("volume " + volume);
        m_Volume = volume;
        GUILayout.FlexibleSpace();
        GUILayout.EndVertical();
        GUILayout.EndArea();
        if (Event.current.type == EventType.Repaint)
            m_RectsLogged = true;
    }

    // The last control's rectangle, from the area's clip to the screen.
    void Note(string name)
    {
        if (Event.current.type != EventType.Repaint || m_RectsLogged)
            return;
        Rect r = GUILayoutUtility.GetLastRect();
        Vector2 corner = GUIUtility.GUIToScreen(new Vector2(r.x, r.y));
        Debug.Log("PlayerIMGUILayout: rect " + name + " " + corner.x + " " + corner.y + " " + r.width + " " + r.height);
    }

    static void Log(string what)
    {
        Debug.Log("PlayerIMGUILayout: " + Time.frameCount + " " + what);
    }
}
