using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// A button that traces what the base hands it: its set-up, each press with
// the mouse position of that frame, and the per-frame call of a frame in
// which it was pressed.
public class TracingTapButton : TouchButton
{
    bool pressedThisFrame;

    public override void OnPressed(RaycastHit hit)
    {
        pressedThisFrame = true;
        Vector3 mouse = Input.mousePosition;
        string own = hit.collider != null && hit.collider.gameObject == gameObject ? "" : " (not its own hit)";
        GameTrace.Add(name + " pressed at " + TapScene.Number(mouse.x) + "," + TapScene.Number(mouse.y) + own);
    }

    public override void OnFrame()
    {
        if (pressedThisFrame)
            GameTrace.Add(name + " frame");
        pressedThisFrame = false;
    }

    public override void OnSetUp()
    {
        GameTrace.Add(name + " set up");
    }
}

// A small physics scene of tap buttons for the native tap tests: a main
// camera at (0, 0, -10) looking along +z, so that the screen's centre ray
// runs down the z axis, and buttons with unit box colliders on it or
// beside it. Built from a text, one object per ';':
//   "camera" | "button NAME X Y Z [hidden] [bare] [source] [clip] [material] [kind CLASS]"
// hidden: renderer off; bare: no renderer; source: an audio source;
// clip: the native test's clip as clickSound; material: a press material.
public static class TapScene
{
    static readonly List<GameObject> s_Made = new List<GameObject>();
    static AudioClip s_Clip;

    public static string Number(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    // The clip the native test made, for buttons asked to carry one.
    public static void UseClip(AudioClip clip)
    {
        s_Clip = clip;
    }

    public static string Build(string spec)
    {
        foreach (string part in spec.Split(';'))
        {
            string[] w = part.Trim().Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            if (w.Length == 0)
                continue;
            if (w[0] == "camera")
            {
                GameObject cam = Made(new GameObject("Main Camera"));
                cam.transform.position = new Vector3(0, 0, -10);
                cam.AddComponent("Camera");
                cam.tag = "MainCamera";
                continue;
            }
            if (w[0] != "button" || w.Length < 5)
                return "bad part: " + part;
            List<string> flags = new List<string>(w);
            // A unit cube: its mesh, its renderer, and a box collider the size of the mesh.
            GameObject go = Made(new GameObject(w[1]));
            go.transform.position = new Vector3(float.Parse(w[2], CultureInfo.InvariantCulture),
                                                float.Parse(w[3], CultureInfo.InvariantCulture),
                                                float.Parse(w[4], CultureInfo.InvariantCulture));
            MeshFilter filter = (MeshFilter)go.AddComponent("MeshFilter");
            filter.mesh = UnitCube();
            go.AddComponent("MeshRenderer");
            go.AddComponent("BoxCollider");
            if (go.collider == null)
                return "the cube has no collider";
            if (flags.Contains("bare"))
                ZorvaEngine.Object.DestroyImmediate(go.renderer);
            if (flags.Contains("hidden"))
                go.renderer.enabled = false;
            if (flags.Contains("source"))
                go.AddComponent("AudioSource");
            int kind = flags.IndexOf("kind");
            Type type = kind > 0 ? ScriptType(w[kind + 1]) : typeof(TracingTapButton);
            TouchButton button = (TouchButton)go.AddComponent(type);
            if (flags.Contains("clip"))
                button.clickSound = s_Clip;
            if (flags.Contains("material"))
            {
                button.pressMaterial = new Material("Shader \"Tests/Pressed\" { SubShader { Pass { } } }");
                button.pressMaterial.name = "Pressed";
            }
        }
        return "";
    }

    // A script class of any loaded assembly, by name.
    public static Type ScriptType(string name)
    {
        foreach (System.Reflection.Assembly a in AppDomain.CurrentDomain.GetAssemblies())
        {
            Type t = a.GetType(name);
            if (t != null)
                return t;
        }
        throw new ArgumentException("no script class " + name);
    }

    static Mesh UnitCube()
    {
        Mesh mesh = new Mesh();
        Vector3[] corners = new Vector3[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = new Vector3((i & 1) - 0.5f, ((i >> 1) & 1) - 0.5f, ((i >> 2) & 1) - 0.5f);
        mesh.vertices = corners;
        mesh.triangles = new int[] { 0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7 };
        mesh.RecalculateBounds();
        return mesh;
    }

    static GameObject Made(GameObject go)
    {
        s_Made.Add(go);
        return go;
    }

    // What a press left on the button's object: armed flag, material and
    // the audio source's settings.
    public static string State(string name)
    {
        GameObject go = GameObject.Find(name);
        if (go == null)
            return "no " + name;
        TouchButton b = go.GetComponent<TouchButton>();
        string s = "armed " + b.armed;
        if (go.renderer != null)
            s += " material " + (go.renderer.sharedMaterial == null ? "none" : go.renderer.sharedMaterial.name);
        AudioSource source = go.audio;
        if (source != null)
            s += " playOnAwake " + source.playOnAwake + " volume " + Number(source.volume) +
                 " clip " + (source.clip == null ? "none" : "set");
        return s;
    }

    // Sets up a source's settings that a press must leave alone.
    public static string PresetSource(string name)
    {
        AudioSource source = GameObject.Find(name).audio;
        source.playOnAwake = true;
        source.volume = 0.7f;
        return "";
    }

    public static string Clear()
    {
        foreach (GameObject go in s_Made)
            if (go != null)
                ZorvaEngine.Object.DestroyImmediate(go);
        s_Made.Clear();
        s_Clip = null;
        return "";
    }
}
