using System;
using ZorvaEngine;

// The small scene scripts' fixtures for the native tests, which drive the
// frames and the input axes: a main camera with a pan-and-zoom object, a
// rising text and a scene title.
public static class SceneScriptProbe
{
    static GameObject camera;
    static GameObject panner;
    static GameObject rising;
    static GameObject title;

    // "size" : the main camera at that orthographic size, the panner turned
    // 90 degrees about z at the origin.
    public static string MakeCamera(string size)
    {
        camera = new GameObject("Main Camera", typeof(Camera));
        camera.tag = "MainCamera";
        camera.camera.orthographic = true;
        camera.camera.orthographicSize = float.Parse(size, System.Globalization.CultureInfo.InvariantCulture);
        panner = new GameObject("Panner");
        panner.transform.rotation = Quaternion.FromEulerDegrees(0f, 0f, 90f);
        panner.AddComponent<CameraPanZoom>();
        return "";
    }

    // "size x y z" as round-trip floats.
    public static string CameraState(string unused)
    {
        Vector3 p = panner.transform.position;
        return R(camera.camera.orthographicSize) + " " + R(p.x) + " " + R(p.y) + " " + R(p.z);
    }

    public static string MakeRising(string unused)
    {
        rising = new GameObject("Rising");
        rising.AddComponent<RisingText>();
        return "";
    }

    // "gone", or "y age".
    public static string RisingState(string unused)
    {
        if (rising == null)
            return "gone";
        return R(rising.transform.position.y) + " " + R(rising.GetComponent<RisingText>().age);
    }

    public static string MakeTitle(string unused)
    {
        title = new GameObject("Title");
        title.AddComponent("TextMesh");
        title.GetComponent<TextMesh>().text = "unset";
        title.AddComponent<SceneTitleLabel>();
        return "";
    }

    // "text y".
    public static string TitleState(string unused)
    {
        return title.GetComponent<TextMesh>().text + " " + R(title.transform.position.y);
    }

    // The shared click: the last woken copy is the shared one; no copy, a
    // copy without a sound source or one already destroyed stay silent
    // without an error, through the settings object's click too.
    public static string ClickSoundIsTheLastWokenCopyAndAMissingOneIsSilent(string unused)
    {
        Checks c = new Checks();
        ClickSound.instance = null;
        // A later copy: it removes itself at the end of the frame and loads
        // nothing.
        bool kept = PersistentSettings.instanceExists;
        PersistentSettings.instanceExists = true;
        PersistentSettings settings = c.Make("Settings").AddComponent<PersistentSettings>();
        PersistentSettings.instanceExists = kept;
        c.True(Checks.Raised(ClickSound.PlayShared) == null && Checks.Raised(ClickSound.StopShared) == null, "no copy");
        ClickSound bare = c.Make("Bare").AddComponent<ClickSound>();
        c.Same(bare, ClickSound.instance, "woken");
        c.True(Checks.Raised(settings.PlayClick) == null && Checks.Raised(ClickSound.StopShared) == null, "no sound source");
        ClickSound first = c.Make("First", typeof(AudioSource)).AddComponent<ClickSound>();
        ClickSound second = c.Make("Second", typeof(AudioSource)).AddComponent<ClickSound>();
        c.Same(second, ClickSound.instance, "the last woken");
        c.True(Checks.Raised(settings.PlayClick) == null, "played");
        c.True(first.audio.clip == null && second.audio.clip == second.clip, "on the shared copy's source only");
        ZorvaEngine.Object.DestroyImmediate(second.gameObject);
        c.True(Checks.Raised(ClickSound.PlayShared) == null && Checks.Raised(ClickSound.StopShared) == null, "destroyed");
        c.DestroyMade();
        ClickSound.instance = null;
        return c.Report();
    }

    public static string TearDown(string unused)
    {
        foreach (GameObject go in new GameObject[] { camera, panner, rising, title })
            if (go != null)
                ZorvaEngine.Object.DestroyImmediate(go);
        return "";
    }

    static string R(float value)
    {
        return value.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
    }
}
