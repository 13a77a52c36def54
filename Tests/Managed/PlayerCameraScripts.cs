using ZorvaEngine;

// Turns each press of the emulated mouse into the main camera's ray and
// logs both as float bits; renders the switched-off "Texture Camera" into
// a new render texture in its fifth Update and, after the main camera has
// drawn the screen again, logs three of the texture's pixels in the sixth;
// switches the main camera's background to red in its tenth Update.
public class PlayerCameraProbe : MonoBehaviour
{
    const int kTextureUpdate = 5;
    const int kRedUpdate = 10;
    const int kTextureSize = 64;
    int m_Updates;
    RenderTexture m_Target;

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

    void RenderIntoTexture()
    {
        Camera camera = GameObject.Find("Texture Camera").camera;
        m_Target = new RenderTexture(kTextureSize, kTextureSize, 16);
        camera.targetTexture = m_Target;
        camera.Render();
        Log("rendered, current " + (Camera.current == null ? "none" : Camera.current.name));
    }

    void ReadTexture()
    {
        RenderTexture.active = m_Target;
        Texture2D copy = new Texture2D(kTextureSize, kTextureSize, TextureFormat.ARGB32, false);
        copy.ReadPixels(new Rect(0, 0, kTextureSize, kTextureSize), 0, 0);
        RenderTexture.active = null;
        Color32[] pixels = copy.GetPixels32();
        string line = "texture";
        foreach (int i in new int[] { 0, kTextureSize * kTextureSize / 2 + kTextureSize / 2, kTextureSize * kTextureSize - 1 })
            line += " " + pixels[i].r + "," + pixels[i].g + "," + pixels[i].b;
        Log(line);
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
        if (m_Updates == kTextureUpdate)
            RenderIntoTexture();
        if (m_Updates == kTextureUpdate + 1)
            ReadTexture();
        if (m_Updates == kRedUpdate)
        {
            Camera.main.backgroundColor = new Color(1.0f, 0.0f, 0.0f, 1.0f);
            Log("red in Update " + m_Updates);
        }
    }
}
