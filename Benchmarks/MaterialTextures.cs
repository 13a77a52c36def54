using System.Runtime.CompilerServices;
using ZorvaEngine;

// The managed side of the material and texture benchmark: property setters
// by name and whole-level pixel copies of a 256 x 256 texture.
public class MaterialTextureBench : MonoBehaviour
{
    Material material;
    Texture2D texture;
    Color32[] pixels;

    void Prepare()
    {
        if (material != null)
            return;
        material = new Material("Shader \"Bench/Tinted\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) " +
                                "_Gloss (\"Gloss\", Float) = 1 } SubShader { Pass { } } }");
        texture = new Texture2D(256, 256, TextureFormat.ARGB32, false);
        pixels = new Color32[256 * 256];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = new Color32((byte)i, (byte)(i >> 8), 7, 255);
    }

    public int SetColorByName(int n)
    {
        Prepare();
        Color c = new Color(0.5f, 0.25f, 0.125f, 1.0f);
        for (int i = 0; i < n; ++i)
            material.SetColor("_Color", c);
        return n;
    }

    public int SetFloatByName(int n)
    {
        Prepare();
        for (int i = 0; i < n; ++i)
            material.SetFloat("_Gloss", i);
        return n;
    }

    // The same setters by property ID, registered by the benchmark program.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void SetColorByID(Material material, int nameID, ref Color color);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void SetFloatByID(Material material, int nameID, float value);

    public int SetColorByIDLoop(int n)
    {
        Prepare();
        Color c = new Color(0.5f, 0.25f, 0.125f, 1.0f);
        int id = Shader.PropertyToID("_Color");
        for (int i = 0; i < n; ++i)
            SetColorByID(material, id, ref c);
        return n;
    }

    public int SetFloatByIDLoop(int n)
    {
        Prepare();
        int id = Shader.PropertyToID("_Gloss");
        for (int i = 0; i < n; ++i)
            SetFloatByID(material, id, i);
        return n;
    }

    public int SetPixels32(int n)
    {
        Prepare();
        for (int i = 0; i < n; ++i)
            texture.SetPixels32(pixels);
        return n;
    }

    public int GetPixels32(int n)
    {
        Prepare();
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += texture.GetPixels32()[i & 0xFFFF].r;
        return sum;
    }
}
