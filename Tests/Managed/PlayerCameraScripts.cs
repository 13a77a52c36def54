using ZorvaEngine;

// Turns each press of the emulated mouse into the main camera's ray and
// logs both as float bits; switches the main camera's background to red
// in its tenth Update.
public class PlayerCameraProbe : MonoBehaviour
{
    const int kRedUpdate = 10;
    int m_Updates;

    static void Log(string what)
    {
        Debug.Log("PlayerCameraProbe: " + what);
    }

    void Start()
    {
        Camera main = Camera.main;
        Log("main " + main.name + " screen " + PlayerMathProbe.Hex(main.pixelWidth) + " " +
            PlayerMathProbe.Hex(main.pixelHeight));
    }

    void Update()
    {
        ++m_Updates;
        if (Input.GetMouseButtonDown(0))
        {
            Vector3 mouse = Input.mousePosition;
            Ray ray = Camera.main.ScreenPointToRay(mouse);
            Log("tap " + PlayerMathProbe.Hex(mouse) + " ray " + PlayerMathProbe.Hex(ray.origin) + " " +
                PlayerMathProbe.Hex(ray.direction));
        }
        if (m_Updates == kRedUpdate)
        {
            Camera.main.backgroundColor = new Color(1.0f, 0.0f, 0.0f, 1.0f);
            Log("red in Update " + m_Updates);
        }
    }
}
