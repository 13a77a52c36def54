using ZorvaEngine;

// The text controls' scene script. It logs "PlayerIMGUIText: " lines: each
// control's value whenever it differs from the one logged last, and every
// pass in which the text field sets the changed flag. Beside the text field
// and the password field it draws their style, in repaints only, with the
// text each should show once the device script has typed it, and with the
// keyboard focus where the control has it: the typed line, and the mask of
// the password (of "abc", then of "abcxy" while the keyboard edits it).
public class PlayerIMGUIText : MonoBehaviour
{
    public static readonly Rect FieldRect = new Rect(20, 20, 200, 30);
    public static readonly Rect AreaRect = new Rect(20, 70, 200, 60);
    public static readonly Rect PasswordRect = new Rect(20, 150, 200, 30);
    // The references sit 240 pixels to the right.
    const float kReferenceOffset = 240;

    string m_Field = "";
    string m_Area = "first line\nsecond line";
    string m_Password = "abc";
    string m_LoggedField, m_LoggedArea, m_LoggedPassword;
    // The first control to take the keyboard focus: the tapped text field.
    int m_FieldControl;

    void OnGUI()
    {
        m_Field = GUI.TextField(FieldRect, m_Field);
        if (GUI.changed)
            Log("field changed in " + Event.current.type + " to '" + m_Field + "'");
        m_Area = GUI.TextArea(AreaRect, m_Area);
        m_Password = GUI.PasswordField(PasswordRect, m_Password, '*');

        LogIfNew("field", m_Field, ref m_LoggedField);
        LogIfNew("area", m_Area, ref m_LoggedArea);
        LogIfNew("password", m_Password, ref m_LoggedPassword);

        if (Event.current.type != EventType.Repaint)
            return;
        int focus = GUIUtility.keyboardControl;
        if (m_FieldControl == 0)
            m_FieldControl = focus;
        bool passwordFocused = focus != 0 && focus != m_FieldControl;
        GUI.skin.textField.Draw(Beside(FieldRect), new GUIContent("zorva"), false, false, false, focus == m_FieldControl);
        GUI.skin.textField.Draw(Beside(PasswordRect), new GUIContent(passwordFocused ? "*****" : "***"), false, false, false,
                                passwordFocused);
    }

    static Rect Beside(Rect r)
    {
        return new Rect(r.x + kReferenceOffset, r.y, r.width, r.height);
    }

    static void LogIfNew(string name, string value, ref string logged)
    {
        if (value == logged)
            return;
        logged = value;
        Log(name + " '" + value.Replace("\n", "\\n") + "'");
    }

    static void Log(string line)
    {
        Debug.Log("PlayerIMGUIText: " + line);
    }
}
