using ZorvaEngine;

// The GUI showcase scene's scripts. Each logs "PlayerGUI: " lines.

// Writes the frame count into its GUI text every frame, and logs its text's
// screen rectangle in frame 3.
public class PlayerGUICounter : MonoBehaviour
{
    void Update()
    {
        guiText.text = "Frame " + Time.frameCount;
        if (Time.frameCount == 3)
            PlayerGUILog.Rect(guiElement);
    }
}

// Logs its element's screen rectangle in frame 3.
public class PlayerGUIRectReporter : MonoBehaviour
{
    void Update()
    {
        if (Time.frameCount == 3)
            PlayerGUILog.Rect(guiElement);
    }
}

// Changes its text mesh's text in frame 2 and logs it; in frame 3 logs the
// world bounds its renderer gives the new text (x, then y, least first).
public class PlayerGUITextMeshChanger : MonoBehaviour
{
    void Update()
    {
        if (Time.frameCount == 3)
        {
            Bounds b = renderer.bounds;
            Debug.Log("PlayerGUI: text mesh bounds " + b.min.x.ToString("R") + " " + b.max.x.ToString("R") + " " +
                      b.min.y.ToString("R") + " " + b.max.y.ToString("R"));
        }
        if (Time.frameCount != 2)
            return;
        TextMesh mesh = GetComponent<TextMesh>();
        mesh.text = "Wave 2";
        Debug.Log("PlayerGUI: text mesh " + mesh.text);
    }
}

// Holds the camera's GUI layer through a field the bundle sets; on a tap,
// logs what the layer finds under the mouse.
public class PlayerGUITapProbe : MonoBehaviour
{
    public GUILayer layer;

    void Update()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        Vector3 mouse = Input.mousePosition;
        GUIElement hit = layer.HitTest(mouse);
        Debug.Log("PlayerGUI: tap at " + mouse.x + " " + mouse.y + " hits " + (hit == null ? "nothing" : hit.name));
    }
}

public static class PlayerGUILog
{
    public static void Rect(GUIElement element)
    {
        Rect r = element.GetScreenRect();
        Debug.Log("PlayerGUI: rect " + element.name + " " + r.x + " " + r.y + " " + r.width + " " + r.height);
    }
}
