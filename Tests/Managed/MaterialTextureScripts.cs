using System;
using Object = ZorvaEngine.Object;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using ZorvaEngine;

// Scripts' materials, shaders, property blocks and textures, handed back as
// numbers for the native tests. A caught exception is a code: 1 null
// reference, 2 ZorvaException, 3 security, 4 any other, 0 none.
public static class MaterialTextureProbe
{
    public const string Tinted =
        "Shader \"Tests/ScriptTinted\" { Properties { _Color (\"Color\", Color) = (1, 0.5, 0.25, 1) " +
        "_Gloss (\"Gloss\", Float) = 2 _MainTex (\"Base\", 2D) = \"white\" { } } " +
        "SubShader { Pass { } } }";
    public const string Glossy =
        "Shader \"Tests/ScriptGlossy\" { Properties { _Color (\"Color\", Color) = (0, 0, 0, 1) " +
        "_Gloss (\"Gloss\", Float) = 10 } SubShader { Pass { } Pass { } } }";

    // The native block's used bytes, registered by the native test.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int BlockUsedBytes(MaterialPropertyBlock block);

    static T Keep<T>(T o) where T : Object
    {
        return ProbeObjects.Keep(o);
    }

    public static double[] Cleanup(double[] unused)
    {
        return ProbeObjects.DestroyAll();
    }

    static double Code(Action action)
    {
        return ProbeObjects.Code(action);
    }

    static void AddColor(List<double> o, Color c)
    {
        o.Add(c.r);
        o.Add(c.g);
        o.Add(c.b);
        o.Add(c.a);
    }

    // ---------------------------------------------------------------- materials

    // The defaults of a property the material lacks, then the shortcuts
    // against the by-name calls.
    public static double[] MissingAndShortcuts(double[] unused)
    {
        Material m = Keep(new Material(Tinted));
        List<double> o = new List<double>();
        o.Add(m.GetFloat("_Missing"));
        AddColor(o, m.GetColor("_Missing"));
        Matrix4x4 matrix = m.GetMatrix("_Missing");
        for (int i = 0; i < 16; ++i)
            o.Add(matrix[i]);
        Vector2 scale = m.GetTextureScale("_Missing");
        Vector2 offset = m.GetTextureOffset("_Missing");
        o.Add(scale.x);
        o.Add(scale.y);
        o.Add(offset.x);
        o.Add(offset.y);
        o.Add(m.GetTexture("_Missing") == null ? 1 : 0);
        o.Add(m.HasProperty("_Missing") ? 1 : 0);
        o.Add(m.HasProperty("_Gloss") ? 1 : 0);
        o.Add(m.GetFloat("_Gloss"));
        // Shortcuts and names are one value.
        m.primaryColor = new Color(0.1f, 0.2f, 0.3f, 0.4f);
        AddColor(o, m.GetColor("_Color"));
        m.primaryTextureScale = new Vector2(2, 1);
        Vector2 s = m.GetTextureScale("_MainTex");
        o.Add(s.x);
        o.Add(s.y);
        m.SetTextureOffset("_MainTex", new Vector2(0.25f, 0.5f));
        o.Add(m.primaryTextureOffset.x);
        o.Add(m.primaryTextureOffset.y);
        m.SetVector("_Color", new Vector4(0.5f, 2.5f, -1, 7));
        AddColor(o, m.primaryColor);
        Vector4 v = m.GetVector("_Color");
        o.Add(v.x);
        o.Add(v.w);
        Texture2D t = Keep(new Texture2D(4, 4));
        m.primaryTexture = t;
        o.Add(m.GetTexture("_MainTex") == t ? 1 : 0);
        o.Add(m.GetTag("NoSuchTag", false) == "" ? 1 : 0);
        o.Add(m.GetTag("NoSuchTag", true, "fallback") == "fallback" ? 1 : 0);
        // A null name is the empty name.
        m.SetFloat(null, 3);
        o.Add(m.GetFloat(""));
        return o.ToArray();
    }

    // (queue, queue after a shader change) for a script's queue of a[0].
    public static double[] QueueAcrossShaderChange(double[] a)
    {
        Material m = Keep(new Material(Tinted));
        Material other = Keep(new Material(Glossy));
        double before = m.renderQueue;
        m.renderQueue = (int)a[0];
        double set = m.renderQueue;
        m.shader = other.shader;
        return new double[] { before, set, m.renderQueue, m.passCount };
    }

    // SetPass of each pass in a on a two-pass material.
    public static double[] SetPasses(double[] a)
    {
        Material m = Keep(new Material(Glossy));
        List<double> o = new List<double>();
        foreach (double pass in a)
            o.Add(m.SetPass((int)pass) ? 1 : 0);
        return o.ToArray();
    }

    // (gloss, colour red) after Lerp at t = a[0] between gloss 2 / red 1 and
    // gloss 10 / red 0.
    public static double[] Lerp(double[] a)
    {
        Material start = Keep(new Material(Tinted));
        Material end = Keep(new Material(Glossy));
        Material m = Keep(new Material(start));
        m.Lerp(start, end, (float)a[0]);
        return new double[] { m.GetFloat("_Gloss"), m.GetColor("_Color").r };
    }

    // The copy is independent; a null copy source changes nothing; missing
    // arguments raise.
    public static double[] CopiesAndNulls(double[] unused)
    {
        Material source = Keep(new Material(Tinted));
        Material copy = Keep(new Material(source));
        copy.primaryColor = new Color(0, 1, 0, 1);
        List<double> o = new List<double>();
        o.Add(source.primaryColor.g);
        o.Add(copy.primaryColor.g);
        o.Add(copy.name == source.name ? 1 : 0);
        copy.SetFloat("_Gloss", 9);
        o.Add(Code(() => copy.CopyPropertiesFromMaterial(null)));
        o.Add(copy.GetFloat("_Gloss"));
        copy.CopyPropertiesFromMaterial(source);
        o.Add(copy.GetFloat("_Gloss"));
        o.Add(Code(() => new Material((Material)null)));
        o.Add(Code(() => new Material((Shader)null)));
        o.Add(Code(() => copy.Lerp(null, source, 0.5f)));
        Material nullMaterial = null;
        o.Add(Code(() => nullMaterial.SetFloat("_Gloss", 1)));
        Material gone = new Material(Tinted);
        Object.DestroyImmediate(gone);
        o.Add(Code(() => gone.SetFloat("_Gloss", 1)));
        return o.ToArray();
    }

    // (isSupported, passCount, name is the shader's) of a material from a
    // text that parses and one that does not.
    public static double[] FromShaderText(double[] unused)
    {
        Material good = Keep(new Material(Tinted));
        Material bad = Keep(Material.Create("Shader \"Tests/Broken\" { SubShader { Pass { Nonsense } }"));
        return new double[] {
            good.shader.isSupported ? 1 : 0, good.passCount, good.name == "Tests/ScriptTinted" ? 1 : 0,
            bad.shader.isSupported ? 1 : 0
        };
    }

    // ---------------------------------------------------------------- shaders

    // Find by each name of a; 1 when found and named a's first name.
    public static double[] FindShaders(double[] unused)
    {
        Shader current = Shader.Find("Diffuse");
        Shader old = Shader.Find(" Diffuse");
        Shader none = Shader.Find("Tests/NoSuchShader");
        return new double[] { current != null ? 1 : 0, old == current ? 1 : 0, none == null ? 1 : 0 };
    }

    public static double[] Keywords(double[] a)
    {
        Shader.EnableKeyword("TESTS_KEYWORD_A");
        Shader.EnableKeyword("TESTS_KEYWORD_A");
        Shader.EnableKeyword("TESTS_KEYWORD_B");
        Shader.DisableKeyword("TESTS_KEYWORD_B");
        Shader.DisableKeyword("TESTS_KEYWORD_NEVER_ON");
        return new double[] { Shader.PropertyToID("_Color"), Shader.PropertyToID(new string('p', 300)) };
    }

    // Global properties and the levels of detail.
    public static double[] Globals(double[] unused)
    {
        Shader.SetGlobalFloat("_TestsGlobalFloat", 1.5f);
        Shader.SetGlobalColor("_TestsGlobalColor", new Color(1, 2, 3, 4));
        Shader.SetGlobalColor("_TestsGlobalVector", new Vector4(5, 6, 7, 8));
        Shader.SetGlobalMatrix("_TestsGlobalMatrix", Matrix4x4.identity);
        Shader.SetGlobalTexGenMode("_TestsGlobalTex", TexGenMode.CubeReflect);
        Shader.globalMaximumLOD = 300;
        Material m = Keep(new Material(Tinted));
        m.shader.maximumLOD = 200;
        return new double[] {
            Shader.globalMaximumLOD, m.shader.maximumLOD, Code(() => Shader.SetGlobalTexture("_TestsGlobalTex", null))
        };
    }

    // ---------------------------------------------------------------- property blocks

    // The used bytes after each addition of a[0] entries of kind a[1]
    // (0 float, 1 vector, 2 colour, 3 matrix), then the used bytes after
    // five vectors and a matrix, and five vectors, a float and a matrix.
    public static double[] BlockCapacity(double[] a)
    {
        MaterialPropertyBlock block = new MaterialPropertyBlock();
        List<double> o = new List<double>();
        for (int i = 0; i < (int)a[0]; ++i)
        {
            switch ((int)a[1])
            {
                case 0: block.AddFloat("_Gloss", i); break;
                case 1: block.AddVector("_Color", new Vector4(i, 0, 0, 0)); break;
                case 2: block.AddColor(Shader.PropertyToID("_Color"), new Color(i, 0, 0, 0)); break;
                default: block.AddMatrix("_Matrix", Matrix4x4.identity); break;
            }
            o.Add(BlockUsedBytes(block));
        }
        block.Clear();
        o.Add(BlockUsedBytes(block));
        return o.ToArray();
    }

    public static double[] BlockMixes(double[] unused)
    {
        MaterialPropertyBlock block = new MaterialPropertyBlock();
        List<double> o = new List<double>();
        for (int i = 0; i < 5; ++i)
            block.AddVector("_V", Vector4.zero);
        block.AddMatrix("_M", Matrix4x4.identity);
        o.Add(BlockUsedBytes(block));
        block.Clear();
        for (int i = 0; i < 5; ++i)
            block.AddVector("_V", Vector4.zero);
        block.AddFloat("_F", 1);
        block.AddMatrix("_M", Matrix4x4.identity);
        o.Add(BlockUsedBytes(block));
        while (BlockUsedBytes(block) + 12 <= 192)
            block.AddFloat("_F", 1);
        o.Add(BlockUsedBytes(block));
        return o.ToArray();
    }

    static MaterialPropertyBlock released;

    // A block whose native side is released: every call raises.
    public static double[] ReleasedBlock(double[] unused)
    {
        released = new MaterialPropertyBlock();
        typeof(MaterialPropertyBlock).GetMethod("DestroyBlock", BindingFlags.NonPublic | BindingFlags.Instance)
            .Invoke(released, null);
        return new double[] {
            Code(() => released.AddFloat(1, 1)), Code(() => released.AddColor(1, Color.red)),
            Code(() => released.AddMatrix(1, Matrix4x4.identity)), Code(() => released.Clear())
        };
    }

    // Blocks left to the collector.
    public static double[] DropBlocks(double[] a)
    {
        for (int i = 0; i < (int)a[0]; ++i)
            new MaterialPropertyBlock().AddFloat(1, 1);
        return new double[0];
    }

    // ---------------------------------------------------------------- textures

    // Creation with (width, height, format, mipmap): the exception code, then
    // (format, mip count, width, height) when made.
    public static double[] CreateTexture(double[] a)
    {
        Texture2D t = null;
        double code = Code(() => { t = new Texture2D((int)a[0], (int)a[1], (TextureFormat)(int)a[2], a[3] != 0); });
        if (t == null || code != 0)
            return new double[] { code };
        Keep(t);
        return new double[] { code, (int)t.format, t.mipmapCount, t.width, t.height };
    }

    public static double[] CreateCubemap(double[] a)
    {
        Cubemap c = null;
        double code = Code(() => { c = new Cubemap((int)a[0], (TextureFormat)(int)a[1], a[2] != 0); });
        return c == null || code != 0 ? new double[] { code } : new double[] { code, (int)Keep(c).format, c.width };
    }

    public static double[] TwoArgumentTexture(double[] unused)
    {
        Texture2D t = Keep(new Texture2D(4, 4));
        return new double[] { (int)t.format, t.mipmapCount, Code(() => t.width = 8), t.width };
    }

    // Whole levels of a 4 x 16 texture: SetPixels at level 3 writes a 1 x 2
    // block; GetPixels at level 32 asks for level 0's size.
    public static double[] WholeLevels(double[] unused)
    {
        Texture2D t = Keep(new Texture2D(4, 16, TextureFormat.ARGB32, true));
        List<double> o = new List<double>();
        o.Add(Code(() => t.SetPixels(new Color[] { Color.red, Color.green }, 3)));
        Color[] level3 = t.GetPixels(3);
        o.Add(level3.Length);
        o.Add(level3[0].r);
        o.Add(level3[1].g);
        Color[] level32 = t.GetPixels(32);
        o.Add(level32.Length);
        o.Add(t.GetPixels32(2).Length);
        Color32[] level10 = t.GetPixels32(10);
        o.Add(level10.Length);
        o.Add(level10[0].r + level10[0].g + level10[0].b + level10[0].a);
        return o.ToArray();
    }

    // Blocks: a[0..4] = x, y, width, height, level; the result's length or -1 for null.
    public static double[] Block(double[] a)
    {
        Texture2D t = Keep(new Texture2D(8, 8, TextureFormat.ARGB32, true));
        Color[] block = t.GetPixels((int)a[0], (int)a[1], (int)a[2], (int)a[3], (int)a[4]);
        return new double[] { block == null ? -1 : block.Length };
    }

    // Level a[3] of an a[1] x a[2] texture of format a[0], written with a
    // pattern and read twice: whether each read is a Color32[] of the
    // level's size, the pixels that differ from the pattern in either, and
    // whether the two reads are two arrays.
    public static double[] PixelRoundTrip(double[] a)
    {
        Texture2D t = Keep(new Texture2D((int)a[1], (int)a[2], (TextureFormat)(int)a[0], true));
        int level = (int)a[3];
        int width = Math.Max((int)a[1] >> level, 1), height = Math.Max((int)a[2] >> level, 1);
        Color32[] pattern = new Color32[width * height];
        for (int i = 0; i < pattern.Length; ++i)
            pattern[i] = new Color32((byte)i, (byte)(i >> 8), (byte)(i * 7), (byte)(255 - i));
        t.SetPixels32(pattern, level);
        Color32[] first = t.GetPixels32(level);
        Color32[] second = t.GetPixels32(level);
        bool alpha = t.format != TextureFormat.RGB24;
        int differing = 0;
        foreach (Color32[] read in new Color32[][] { first, second })
            for (int i = 0; i < pattern.Length; ++i)
            {
                Color32 p = pattern[i], r = read[i];
                if (p.r != r.r || p.g != r.g || p.b != r.b || r.a != (alpha ? p.a : 255))
                    ++differing;
            }
        return new double[] { first.GetType() == typeof(Color32[]) ? 1 : 0, first.Length, second.Length, differing,
                              (object)first != (object)second ? 1 : 0 };
    }

    // SetPixels32 of a level with an array of a[1] colours (-1 null) at level a[0].
    public static double[] SetPixels32(double[] a)
    {
        Texture2D t = Keep(new Texture2D(4, 4, TextureFormat.ARGB32, true));
        t.SetPixels32(new Color32[16]);
        Color32[] colors = null;
        if (a[1] >= 0)
        {
            colors = new Color32[(int)a[1]];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = new Color32(200, 100, 50, 255);
        }
        double code = Code(() => t.SetPixels32(colors, (int)a[0]));
        Color32[] after = t.GetPixels32((int)a[0] >= 0 && (int)a[0] < t.mipmapCount ? (int)a[0] : 0);
        return new double[] { code, after[0].r };
    }

    // Apply twice keeps the texture readable; Apply(false, true) ends that.
    public static double[] Readability(double[] unused)
    {
        Texture2D t = Keep(new Texture2D(8, 8));
        List<double> o = new List<double>();
        t.Apply();
        t.Apply();
        o.Add(Code(() => t.GetPixel(0, 0)));
        t.Apply(false, true);
        o.Add(Code(() => t.GetPixel(0, 0)));
        o.Add(Code(() => t.GetPixels()));
        o.Add(Code(() => t.SetPixel(0, 0, Color.red)));
        o.Add(Code(() => t.SetPixels32(new Color32[64])));
        o.Add(Code(() => t.Apply()));
        o.Add(Code(() => t.EncodeToPNG()));
        o.Add(Code(() => t.Resize(4, 4)));
        o.Add(Code(() => t.Resize(4, 4, TextureFormat.ARGB32, false)));
        o.Add(t.width);
        return o.ToArray();
    }

    static Texture2D lent;

    // A texture for the native side to change; its instance ID comes back.
    public static double[] LendTexture(double[] a)
    {
        lent = Keep(new Texture2D((int)a[0], (int)a[1], TextureFormat.ARGB32, false));
        return new double[] { lent.GetInstanceID() };
    }

    // Reads and writes of the lent texture: (get code, set code, PNG code).
    public static double[] UseLentTexture(double[] unused)
    {
        return new double[] {
            Code(() => lent.GetPixel(0, 0)), Code(() => lent.SetPixel(0, 0, Color.red)),
            Code(() => lent.EncodeToPNG()), Code(() => lent.ReadPixels(new Rect(0, 0, 1, 1), 0, 0))
        };
    }

    public static double[] Resize(double[] unused)
    {
        Texture2D t = Keep(new Texture2D(4, 4));
        bool resized = t.Resize(8, 8);
        return new double[] { resized ? 1 : 0, t.width, t.height, (int)t.format,
                              t.Resize(2, 2, TextureFormat.DXT1, false) ? 1 : 0, t.width };
    }

    // A 3 x 2 picture in ARGB32 (row 0 first, red increasing) encoded; the
    // PNG bytes come back.
    public static double[] EncodePicture(double[] a)
    {
        Texture2D t = Keep(new Texture2D(3, 2, (TextureFormat)(int)a[0], false));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                t.SetPixel(x, y, new Color(x / 2.0f, y, 0.5f, 1));
        t.Apply();
        byte[] png = t.EncodeToPNG();
        if (png == null)
            return new double[] { -1 };
        double[] o = new double[png.Length];
        for (int i = 0; i < png.Length; ++i)
            o[i] = png[i];
        return o;
    }

    // LoadImage of the bytes in a: (result, width, height, format).
    public static double[] LoadImage(double[] a)
    {
        byte[] data = new byte[a.Length];
        for (int i = 0; i < a.Length; ++i)
            data[i] = (byte)a[i];
        Texture2D t = Keep(new Texture2D(2, 2));
        bool loaded = t.LoadImage(data);
        return new double[] { loaded ? 1 : 0, t.width, t.height, (int)t.format, t.GetPixel(0, 0).r };
    }

    // Three textures, the second unreadable, packed with padding a[0].
    public static double[] Pack(double[] a)
    {
        Texture2D big = Keep(new Texture2D(64, 64, TextureFormat.ARGB32, false));
        Texture2D hidden = Keep(new Texture2D(32, 32, TextureFormat.ARGB32, false));
        Texture2D small = Keep(new Texture2D(64, 64, TextureFormat.ARGB32, false));
        Color[] reds = new Color[64 * 64];
        for (int i = 0; i < reds.Length; ++i)
            reds[i] = Color.red;
        small.SetPixels(reds);
        small.Apply();
        hidden.Apply(false, true);
        Texture2D atlas = Keep(new Texture2D(4, 4));
        Rect[] rects = atlas.PackTextures(new Texture2D[] { big, hidden, small, big }, (int)a[0]);
        List<double> o = new List<double>();
        o.Add(atlas.width);
        o.Add(atlas.height);
        foreach (Rect r in rects)
        {
            o.Add(r.x);
            o.Add(r.y);
            o.Add(r.width);
            o.Add(r.height);
        }
        Rect s = rects[2];
        o.Add(atlas.GetPixel((int)(s.x * atlas.width) + 1, (int)(s.y * atlas.height) + 1).r);
        return o.ToArray();
    }

    // Faces of a 16-texel cube map: each face set to its own red, then read.
    public static double[] CubemapFaces(double[] unused)
    {
        Cubemap c = Keep(new Cubemap(16, TextureFormat.ARGB32, true));
        List<double> o = new List<double>();
        for (int face = 0; face < 6; ++face)
        {
            Color[] colors = new Color[256];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = new Color(face / 5.0f, 0, 0, 1);
            c.SetPixels(colors, (CubemapFace)face);
        }
        c.SetPixel(CubemapFace.NegativeY, 3, 4, Color.green);
        c.Apply();
        for (int face = 0; face < 6; ++face)
            o.Add(c.GetPixels((CubemapFace)face)[0].r);
        o.Add(c.GetPixel(CubemapFace.NegativeY, 3, 4).g);
        o.Add(c.GetPixels(CubemapFace.PositiveX, 3).Length);
        return o.ToArray();
    }

    // Compress in either quality leaves the texture as it was: its format,
    // its pixels and its readability; a destroyed texture raises.
    public static double[] Compress(double[] unused)
    {
        Texture2D t = Keep(new Texture2D(4, 4, TextureFormat.ARGB32, false));
        t.SetPixel(1, 2, new Color(1, 0.5f, 0, 1));
        t.Apply(false, false);
        List<double> o = new List<double>();
        o.Add(Code(() => t.Compress(false)));
        o.Add(Code(() => t.Compress(true)));
        o.Add((int)t.format);
        Color c = t.GetPixel(1, 2);
        o.Add(Math.Round(c.g * 255));
        o.Add(Code(() => t.GetPixels32(0)));
        Texture2D gone = new Texture2D(2, 2);
        Object.DestroyImmediate(gone);
        o.Add(Code(() => gone.Compress(true)));
        return o.ToArray();
    }

    // ---------------------------------------------------------------- render textures

    // The instance ID of a render texture the script's constructor made.
    public static double[] NewRenderTexture(double[] unused)
    {
        return new double[] { Keep(new RenderTexture(16, 16, 0)).GetInstanceID() };
    }

    public static double[] RenderTextureSettings(double[] a)
    {
        RenderTexture rt = Keep(new RenderTexture(64, 32, 16));
        List<double> o = new List<double>();
        o.Add(rt.depth);
        o.Add((int)rt.format);
        o.Add(rt.IsCreated() ? 1 : 0);
        foreach (int bits in new int[] { 8, 32, 0, 16, 24, -5 })
        {
            rt.depth = bits;
            o.Add(rt.depth);
        }
        o.Add(rt.isPowerOfTwo ? 1 : 0);
        rt.isPowerOfTwo = false;
        o.Add(rt.isPowerOfTwo ? 1 : 0);
        rt.depth = 24;
        o.Add(rt.Create() ? 1 : 0);
        o.Add(rt.IsCreated() ? 1 : 0);
        rt.width = 128;
        rt.depth = 0;
        rt.useMipMap = true;
        o.Add(rt.width);
        o.Add(rt.depth);
        o.Add(rt.useMipMap ? 1 : 0);
        rt.Release();
        o.Add(rt.IsCreated() ? 1 : 0);
        rt.width = 128;
        o.Add(rt.width);
        return o.ToArray();
    }
}
