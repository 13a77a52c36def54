using System.IO;
using ZorvaEngine;

// Changes the lit quad of Tests/Fixtures/Player/LitQuadScene.bundle.txt at
// known Updates: its material colour in the 5th, the sun's colour and
// intensity in the 10th, its texture in the 15th (a texture it makes and
// fills with SetPixels32); each logged with the Update's number.
public class PlayerLitQuadProbe : MonoBehaviour
{
    public const int kColourUpdate = 5;
    public const int kLightUpdate = 10;
    public const int kTextureUpdate = 15;
    public const int kReadUpdate = 20;
    public static int updates;

    static void Log(string what)
    {
        Debug.Log("PlayerLitQuad: " + what);
    }

    void Update()
    {
        ++updates;
        Material material = GameObject.Find("Lit Quad").renderer.sharedMaterial;
        if (updates == kColourUpdate)
        {
            material.SetColor("_Color", new Color(1.0f, 0.5f, 0.25f, 1.0f));
            Log("colour in Update " + updates);
        }
        if (updates == kLightUpdate)
        {
            Light sun = GameObject.Find("Sun").light;
            sun.color = new Color(0.4f, 0.8f, 1.0f, 1.0f);
            sun.intensity = 0.75f;
            Log("light in Update " + updates);
        }
        if (updates == kTextureUpdate)
        {
            // 8 x 8 in squares of 4: green at the bottom left and top right, magenta elsewhere.
            Texture2D texture = new Texture2D(8, 8, TextureFormat.RGBA32, false);
            texture.filterMode = FilterMode.Point;
            Color32[] pixels = new Color32[64];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    pixels[y * 8 + x] = (x / 4 + y / 4) % 2 == 0 ? new Color32(40, 200, 90, 255) : new Color32(210, 60, 180, 255);
            texture.SetPixels32(pixels);
            texture.Apply();
            material.SetTexture("_MainTex", texture);
            Log("texture in Update " + updates);
        }
    }
}

// On the camera: in the probe's 20th Update, after the camera has drawn,
// reads the whole screen back and writes it as a PNG into Documents.
public class PlayerLitQuadReader : MonoBehaviour
{
    void OnPostRender()
    {
        if (PlayerLitQuadProbe.updates != PlayerLitQuadProbe.kReadUpdate)
            return;
        Texture2D shot = new Texture2D(Screen.width, Screen.height, TextureFormat.RGB24, false);
        shot.ReadPixels(new Rect(0, 0, Screen.width, Screen.height), 0, 0);
        shot.Apply();
        byte[] png = shot.EncodeToPNG();
        File.WriteAllBytes(Path.Combine(Application.persistentDataPath, "read.png"), png);
        Debug.Log("PlayerLitQuad: read " + Screen.width + "x" + Screen.height + " in Update " + PlayerLitQuadProbe.updates);
    }
}
