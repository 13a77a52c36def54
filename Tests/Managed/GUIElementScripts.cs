using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Scripts' GUI texts and textures, fonts, the camera's GUI layer and text
// meshes, handed back as numbers for the native tests. A caught exception
// is a code: 1 null reference, 4 any other, 0 none.
public static class GUIElementProbe
{
    // Made by the native test: the small bitmap font, a dynamic font, a
    // plain material, the camera (480 x 320 window, its rectangle the
    // lower-left quarter) with its GUI layer.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Font PixelFont();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Font DynamicFont();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Material PlainMaterial();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Camera QuarterCamera();
    // The registry's pending adds and removes take effect, as at a layer's render.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void ApplyPendingElements();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int RebuildCount(TextMesh textMesh);

    static readonly List<GameObject> made = new List<GameObject>();

    static GameObject Keep(GameObject go)
    {
        made.Add(go);
        return go;
    }

    public static double[] Cleanup(double[] unused)
    {
        foreach (GameObject go in made)
            if (go != null)
                Object.DestroyImmediate(go);
        made.Clear();
        return new double[0];
    }

    static double Code(Action action)
    {
        try
        {
            action();
        }
        catch (NullReferenceException)
        {
            return 1;
        }
        catch (Exception)
        {
            return 4;
        }
        return 0;
    }

    static double Same(object a, object b)
    {
        return ReferenceEquals(a, b) ? 1 : 0;
    }

    static void AddRect(List<double> o, Rect r)
    {
        o.Add(r.x);
        o.Add(r.y);
        o.Add(r.width);
        o.Add(r.height);
    }

    // ---------------------------------------------------------------- GUIText

    // Every member set from the arguments (alignment, anchor, line spacing,
    // tab size, font size, font style, pixel offset x, y), then read back;
    // the text's instance ID last, for the native side to read its fields.
    public static double[] TextRoundTrip(double[] a)
    {
        GUIText text = Keep(new GameObject("Text", typeof(GUIText))).guiText;
        text.text = "Score \u00e9\u263a 42";
        text.alignment = (TextAlignment)(int)a[0];
        text.anchor = (TextAnchor)(int)a[1];
        text.lineSpacing = (float)a[2];
        text.tabSize = (float)a[3];
        text.fontSize = (int)a[4];
        text.fontStyle = (FontStyle)(int)a[5];
        text.pixelOffset = new Vector2((float)a[6], (float)a[7]);
        Font font = PixelFont();
        text.font = font;
        List<double> o = new List<double>();
        o.Add(text.text == "Score \u00e9\u263a 42" ? 1 : 0);
        o.Add((int)text.alignment);
        o.Add((int)text.anchor);
        o.Add(text.lineSpacing);
        o.Add(text.tabSize);
        o.Add(text.fontSize);
        o.Add((int)text.fontStyle);
        o.Add(text.pixelOffset.x);
        o.Add(text.pixelOffset.y);
        o.Add(Same(font, text.font));
        o.Add(text.GetInstanceID());
        return o.ToArray();
    }

    // A null text is the empty text; without a font, and after setting null,
    // the font is the default one (none in this host).
    public static double[] TextNullsAndDefaultFont(double[] unused)
    {
        GUIText text = Keep(new GameObject("Text", typeof(GUIText))).guiText;
        List<double> o = new List<double>();
        o.Add(text.font == null ? 1 : 0);
        text.font = PixelFont();
        text.font = null;
        o.Add(text.font == null ? 1 : 0);
        text.text = "x";
        text.text = null;
        o.Add(text.text == "" ? 1 : 0);
        return o.ToArray();
    }

    // Two reads of the material with one set: the same instance, not the
    // shared material; then what happens without any material.
    public static double[] TextMaterial(double[] unused)
    {
        GUIText text = Keep(new GameObject("Text", typeof(GUIText))).guiText;
        Material shared = PlainMaterial();
        text.material = shared;
        Material first = text.material;
        Material second = text.material;
        List<double> o = new List<double>();
        o.Add(first != null ? 1 : 0);
        o.Add(Same(first, second));
        o.Add(Same(first, shared));
        o.Add(first.GetInstanceID());
        o.Add(shared.GetInstanceID());
        GUIText bare = Keep(new GameObject("Bare", typeof(GUIText))).guiText;
        o.Add(bare.material == null ? 1 : 0);
        o.Add(text.GetInstanceID());
        o.Add(bare.GetInstanceID());
        return o.ToArray();
    }

    // ---------------------------------------------------------------- GUITexture

    // Colour and inset from the arguments (r, g, b, a, x, y, w, h), a new
    // texture, then every member read back; then the texture set to null.
    public static double[] TextureRoundTrip(double[] a)
    {
        GUITexture box = Keep(new GameObject("Box", typeof(GUITexture))).guiTexture;
        box.color = new Color((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        box.pixelInset = new Rect((float)a[4], (float)a[5], (float)a[6], (float)a[7]);
        Texture2D picture = new Texture2D(16, 8);
        box.texture = picture;
        List<double> o = new List<double>();
        Color c = box.color;
        o.Add(c.r);
        o.Add(c.g);
        o.Add(c.b);
        o.Add(c.a);
        AddRect(o, box.pixelInset);
        o.Add(Same(picture, box.texture));
        o.Add(box.GetInstanceID());
        box.texture = null;
        o.Add(box.texture == null ? 1 : 0);
        Object.DestroyImmediate(picture);
        return o.ToArray();
    }

    // ---------------------------------------------------------------- GUIElement

    // A box over inset pixels (x, y, w, h) at scale 0; its rectangle for no
    // camera and for the quarter camera, then the hit tests at the points
    // (x, y) that follow, with z 1000, each with and without a camera and
    // against the quarter camera.
    public static double[] ElementRectsAndHits(double[] a)
    {
        GameObject go = Keep(new GameObject("Box", typeof(GUITexture)));
        go.transform.position = new Vector3(0.5f, 0.5f, 0);
        go.transform.localScale = new Vector3(0, 0, 0);
        GUITexture box = go.guiTexture;
        box.pixelInset = new Rect((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        Camera quarter = QuarterCamera();
        List<double> o = new List<double>();
        AddRect(o, box.GetScreenRect());
        AddRect(o, box.GetScreenRect(null));
        AddRect(o, box.GetScreenRect(quarter));
        for (int i = 4; i + 1 < a.Length; i += 2)
        {
            Vector3 p = new Vector3((float)a[i], (float)a[i + 1], 1000);
            o.Add(box.HitTest(p) ? 1 : 0);
            o.Add(box.HitTest(p, null) ? 1 : 0);
            o.Add(box.HitTest(p, quarter) ? 1 : 0);
        }
        return o.ToArray();
    }

    // ---------------------------------------------------------------- GUILayer

    // Two boxes over the same 40 x 40 pixels at (20, 20) of the quarter
    // camera, at z 1 and 2; the layer's answers (0 none, 1 near, 2 far) at
    // (20, 20) before the pending changes took effect, after, outside the
    // camera's viewport, and after the near one was disabled (before and
    // after the next render).
    public static double[] LayerHits(double[] unused)
    {
        GUILayer layer = QuarterCamera().GetComponent<GUILayer>();
        GUITexture far = NewBox("Far", 1);
        GUITexture near = NewBox("Near", 2);
        Func<Vector3, double> answer = p =>
        {
            GUIElement hit = layer.HitTest(p);
            return hit == null ? 0 : hit == near ? 1 : hit == far ? 2 : 3;
        };
        List<double> o = new List<double>();
        o.Add(answer(new Vector3(20, 20, 0)));
        ApplyPendingElements();
        o.Add(answer(new Vector3(20, 20, 0)));
        o.Add(answer(new Vector3(300, 20, 0)));
        near.enabled = false;
        o.Add(answer(new Vector3(20, 20, 0)));
        ApplyPendingElements();
        o.Add(answer(new Vector3(20, 20, 0)));
        return o.ToArray();
    }

    static GUITexture NewBox(string name, float z)
    {
        GameObject go = Keep(new GameObject(name, typeof(GUITexture)));
        go.transform.position = new Vector3(0, 0, z);
        go.transform.localScale = new Vector3(0, 0, 0);
        GUITexture box = go.guiTexture;
        box.pixelInset = new Rect(20, 20, 40, 40);
        return box;
    }

    // ---------------------------------------------------------------- Font

    // The pixel font's material set and read, its names, names refused for a
    // baked font and taken by a dynamic one (a null array as none), and
    // HasCharacter of 'a', 'z' and U+263A on both.
    public static double[] FontMembers(double[] unused)
    {
        Font pixel = PixelFont();
        Font dynamic = DynamicFont();
        Material material = PlainMaterial();
        List<double> o = new List<double>();
        pixel.material = material;
        o.Add(Same(material, pixel.material));
        pixel.material = null;
        o.Add(pixel.material == null ? 1 : 0);
        o.Add(pixel.fontNames.Length);
        pixel.fontNames = new string[] { "Other" };
        o.Add(pixel.fontNames.Length);
        dynamic.fontNames = new string[] { "Serif", "Sans \u00e9" };
        string[] names = dynamic.fontNames;
        o.Add(names.Length == 2 && names[0] == "Serif" && names[1] == "Sans \u00e9" ? 1 : 0);
        dynamic.fontNames = null;
        o.Add(dynamic.fontNames.Length);
        foreach (Font font in new Font[] { pixel, dynamic })
        {
            o.Add(font.HasCharacter('a') ? 1 : 0);
            o.Add(font.HasCharacter('z') ? 1 : 0);
            o.Add(font.HasCharacter('\u263a') ? 1 : 0);
        }
        return o.ToArray();
    }

    // ---------------------------------------------------------------- TextMesh

    // Each setter twice with one value and once with another: the rebuilds
    // after each of the three writes, per property in the order text, font,
    // font size, font style, offset z, character size, line spacing, tab
    // size, alignment, anchor; then the values read back.
    public static double[] TextMeshRebuilds(double[] unused)
    {
        GameObject go = Keep(new GameObject("Label"));
        TextMesh mesh = go.AddComponent<TextMesh>();
        Font pixel = PixelFont();
        List<double> o = new List<double>();
        List<Action> writes = new List<Action>
        {
            () => mesh.text = "ab", () => mesh.text = "ab", () => mesh.text = "a\u00e9",
            () => mesh.font = pixel, () => mesh.font = pixel, () => mesh.font = null,
            () => mesh.fontSize = 12, () => mesh.fontSize = 12, () => mesh.fontSize = 14,
            () => mesh.fontStyle = FontStyle.Bold, () => mesh.fontStyle = FontStyle.Bold,
            () => mesh.fontStyle = FontStyle.Italic,
            () => mesh.offsetZ = 0.5f, () => mesh.offsetZ = 0.5f, () => mesh.offsetZ = -1,
            () => mesh.characterSize = 2, () => mesh.characterSize = 2, () => mesh.characterSize = 3,
            () => mesh.lineSpacing = 1.5f, () => mesh.lineSpacing = 1.5f, () => mesh.lineSpacing = 2,
            () => mesh.tabSize = 8, () => mesh.tabSize = 8, () => mesh.tabSize = 2,
            // 65538 cut to 16 bits is the 2 just stored.
            () => mesh.alignment = TextAlignment.Right, () => mesh.alignment = (TextAlignment)65538,
            () => mesh.alignment = TextAlignment.Center,
            () => mesh.anchor = TextAnchor.LowerRight, () => mesh.anchor = (TextAnchor)(8 + 65536),
            () => mesh.anchor = TextAnchor.MiddleCenter,
        };
        int before = RebuildCount(mesh);
        foreach (Action write in writes)
        {
            write();
            int now = RebuildCount(mesh);
            o.Add(now - before);
            before = now;
        }
        o.Add(mesh.text == "a\u00e9" ? 1 : 0);
        o.Add(mesh.font == null ? 1 : 0);
        o.Add(mesh.fontSize);
        o.Add((int)mesh.fontStyle);
        o.Add(mesh.offsetZ);
        o.Add(mesh.characterSize);
        o.Add(mesh.lineSpacing);
        o.Add(mesh.tabSize);
        o.Add((int)mesh.alignment);
        o.Add((int)mesh.anchor);
        mesh.font = pixel;
        o.Add(Same(pixel, mesh.font));
        o.Add(mesh.GetInstanceID());
        return o.ToArray();
    }

    // ---------------------------------------------------------------- receivers

    // Every member of every class on a destroyed receiver, then the static
    // forms on null: the exception code of each.
    public static double[] DeadReceivers(double[] unused)
    {
        GUIText text = new GameObject("Text", typeof(GUIText)).guiText;
        GUITexture box = new GameObject("Box", typeof(GUITexture)).guiTexture;
        GameObject meshObject = new GameObject("Label");
        TextMesh mesh = meshObject.AddComponent<TextMesh>();
        GameObject layerObject = new GameObject("Layer");
        GUILayer layer = layerObject.AddComponent<GUILayer>();
        Font font = PixelFont();
        Object.DestroyImmediate(text.gameObject);
        Object.DestroyImmediate(box.gameObject);
        Object.DestroyImmediate(meshObject);
        Object.DestroyImmediate(layerObject);
        Vector3 p = new Vector3(1, 1, 0);
        List<Action> calls = new List<Action>
        {
            () => { string s = text.text; }, () => text.text = "x", () => { var v = text.alignment; },
            () => text.alignment = TextAlignment.Left, () => { var v = text.anchor; },
            () => text.anchor = TextAnchor.UpperLeft, () => { var v = text.lineSpacing; }, () => text.lineSpacing = 1,
            () => { var v = text.tabSize; }, () => text.tabSize = 1, () => { var v = text.fontSize; },
            () => text.fontSize = 1, () => { var v = text.fontStyle; }, () => text.fontStyle = FontStyle.Normal,
            () => { var v = text.pixelOffset; }, () => text.pixelOffset = Vector2.zero, () => { var v = text.font; },
            () => text.font = font, () => { var v = text.material; }, () => text.material = null,
            () => { var v = box.color; }, () => box.color = Color.white, () => { var v = box.pixelInset; },
            () => box.pixelInset = new Rect(), () => { var v = box.texture; }, () => box.texture = null,
            () => box.GetScreenRect(), () => box.HitTest(p),
            () => { string s = mesh.text; }, () => mesh.text = "x", () => { var v = mesh.font; }, () => mesh.font = null,
            () => { var v = mesh.fontSize; }, () => mesh.fontSize = 1, () => { var v = mesh.fontStyle; },
            () => mesh.fontStyle = FontStyle.Bold, () => { var v = mesh.offsetZ; }, () => mesh.offsetZ = 1,
            () => { var v = mesh.characterSize; }, () => mesh.characterSize = 1, () => { var v = mesh.lineSpacing; },
            () => mesh.lineSpacing = 1, () => { var v = mesh.tabSize; }, () => mesh.tabSize = 1,
            () => { var v = mesh.alignment; }, () => mesh.alignment = TextAlignment.Center,
            () => { var v = mesh.anchor; }, () => mesh.anchor = TextAnchor.LowerLeft,
            () => layer.HitTest(p),
        };
        List<double> o = new List<double>();
        foreach (Action call in calls)
            o.Add(Code(call));
        GUIText nullText = null;
        GUITexture nullBox = null;
        GUILayer nullLayer = null;
        Font nullFont = null;
        List<Action> onNull = new List<Action>
        {
            () => nullText.pixelOffset = Vector2.one, () => nullBox.HitTest(p), () => nullLayer.HitTest(p),
            () => { var v = nullFont.material; }, () => nullFont.HasCharacter('a'),
        };
        foreach (Action call in onNull)
            o.Add(Code(call));
        return o.ToArray();
    }
}
