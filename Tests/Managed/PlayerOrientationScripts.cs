using ZorvaEngine;

// Logs what the screen and the main camera say in the first level's Start
// and in its 60th Update: the screen's size and orientation, the camera's
// pixel rectangle and aspect, and where a point 10 units straight ahead of
// it lands on the screen; logs the first touch with the Update that sees it;
// and has the camera clear each frame with a colour that spells the
// Update's number: red the low 5 bits, green the next 6.
public class PlayerOrientationProbe : MonoBehaviour
{
    const int kProbeUpdate = 60;
    int m_Updates;
    bool m_Touched;

    static void Log(string what)
    {
        Debug.Log("PlayerOrientationProbe: " + what);
    }

    static void LogScreen(string when)
    {
        Camera main = Camera.main;
        Rect r = main.pixelRect;
        Transform t = main.transform;
        Vector3 ahead = main.WorldToScreenPoint(t.position + t.rotation * new Vector3(0.0f, 0.0f, 10.0f));
        Log(when + " screen " + Screen.width + " " + Screen.height + " orientation " + (int)Screen.orientation +
            " pixel rect " + r.x + " " + r.y + " " + r.width + " " + r.height + " aspect " +
            PlayerMathProbe.Hex(main.aspect) + " ahead " + PlayerMathProbe.Hex(ahead));
    }

    void Start()
    {
        LogScreen("start");
    }

    void Update()
    {
        int n = ++m_Updates;
        Camera.main.backgroundColor = new Color((n & 31) / 31.0f, ((n >> 5) & 63) / 63.0f, 0.0f, 1.0f);
        if (!m_Touched && Input.touchCount > 0)
        {
            m_Touched = true;
            Vector2 p = Input.GetTouch(0).position;
            Log("touch in Update " + n + " at " + p.x + " " + p.y);
        }
        if (n == kProbeUpdate)
            LogScreen("update " + n);
    }
}
