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

// A level controller whose set-up steps do nothing but say that the level
// began; the rest of its level is not in the scene.
public class PromptController : GameController
{
    void Update()
    {
    }

    public override void AnnounceLevelStart() { GameTrace.Add("level begun"); }
    public override void LinkWaveSpawner() { }
    public override void ReadLevelChoice() { }
    public override void PublishLevelChoice() { }
    public override void ApplyLevelLook() { }
    public override void ApplyWaveCount() { }
    public override void SetUpEntryAndExit() { }
    public override void BuildLevelMap() { }
    public override void RestoreSavedBoard() { }
    public override void FetchOwnComponents() { }
    public override void ComputeSpawnPath() { }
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
    // Scene loads in the trace also tell the music's state and the
    // keeper's origin scene at the moment of the request.
    static bool s_WatchLoads;
    static AudioClip s_Clip;

    // The engine's id of the object's collider, for the native test to
    // reshape it.
    public static string ColliderID(string name)
    {
        return GameObject.Find(name).collider.GetInstanceID().ToString(CultureInfo.InvariantCulture);
    }

    public static AudioClip Clip()
    {
        return s_Clip;
    }

    public static string Number(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }

    // The clip the native test made, for buttons asked to carry one.
    public static void UseClip(AudioClip clip)
    {
        s_Clip = clip;
    }

    public static string Build(string description)
    {
        foreach (string part in description.Split(';'))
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
            if (w[0] == "keeper")
            {
                GameStatics.ResetProgress();
                PlayerPrefs.DeleteAll();
                PersistentSettings keeper = GameStatics.NewKeeper(Made(new GameObject(SavedProgress.KeeperObjectName)));
                foreach (string setting in w)
                    SetKeeper(keeper, setting);
                continue;
            }
            if (w[0] == "progress")
            {
                SavedProgress progress = SavedProgress.Instance;
                progress.gameInProgress = w[1] == "saved";
                progress.currentLevel = int.Parse(w[2]);
                progress.currentMode = int.Parse(w[3]);
                continue;
            }
            if (w[0] == "briefing")
            {
                Made(new GameObject(LevelBriefingTexts.HeadingObjectName, typeof(GUIText)));
                Made(new GameObject(LevelBriefingTexts.DescriptionObjectName, typeof(GUIText)));
                Made(new GameObject("Briefing", typeof(LevelBriefingTexts)));
                continue;
            }
            if (w[0] == "controller")
            {
                GameObject owner = Made(new GameObject(SavedProgress.ControllerObjectName));
                owner.AddComponent("AudioSource");
                PromptController controller = owner.AddComponent<PromptController>();
                controller.livesText = Made(new GameObject("LivesText", typeof(GUIText)));
                controller.moneyText = Made(new GameObject("MoneyText", typeof(GUIText)));
                controller.waveText = Made(new GameObject("WaveText", typeof(GUIText)));
                controller.countdownText = Made(new GameObject("CountdownText", typeof(GUIText)));
                foreach (GameObject text in new GameObject[] { controller.livesText, controller.moneyText, controller.waveText, controller.countdownText })
                    text.GetComponent<GUIText>().enabled = false;
                continue;
            }
            if (w[0] == "pages")
            {
                GameObject display = Cube(PageViewer.DisplayObjectName, new Vector3(0, 3, 0));
                display.renderer.material = NamedMaterial("first");
                PageViewer viewer = display.AddComponent<PageViewer>();
                viewer.page1Material = NamedMaterial("page1");
                viewer.page2Material = NamedMaterial("page2");
                viewer.page3Material = NamedMaterial("page3");
                viewer.page4Material = NamedMaterial("page4");
                continue;
            }
            if (w[0] == "slides")
            {
                GameObject slide = Cube("Slide", new Vector3(100, 100, 100));
                IntroSlideshow show = Made(new GameObject("Slideshow")).AddComponent<IntroSlideshow>();
                show.slidePrefab = slide;
                show.slide1Material = NamedMaterial("slide1");
                show.slide2Material = NamedMaterial("slide2");
                show.slide3Material = NamedMaterial("slide3");
                continue;
            }
            if (w[0] == "list")
            {
                Made(new GameObject("List", typeof(ScrollListScreen)));
                continue;
            }
            if (w[0] == "loader")
            {
                Made(new GameObject("Loader", typeof(StartSceneLoader)));
                continue;
            }
            if (w[0] == "music")
            {
                GameObject player = Made(new GameObject("Music"));
                player.AddComponent("AudioSource");
                player.audio.playOnAwake = false;
                player.AddComponent<MusicPlayer>().clip = s_Clip;
                continue;
            }
            if (w[0] == "logs")
            {
                Application.SetLogHandler(TraceLog);
                continue;
            }
            if (w[0] == "overlay")
            {
                // The overlay prefab: a game object of the scene, off to the side.
                GameObject template = Made(new GameObject("Overlay"));
                template.transform.position = new Vector3(100, 100, 100);
                continue;
            }
            if (w[0] == "tile")
            {
                // Made asleep so that the tile wakes with its number set.
                GameObject tile = Cube("Tile" + w[1], new Vector3(float.Parse(w[2], CultureInfo.InvariantCulture), 0, 0));
                tile.active = false;
                LevelTileState state = tile.AddComponent<LevelTileState>();
                if (w[1] != "unset")
                    state.levelNumber = int.Parse(w[1]);
                state.unlockedMaterial = NamedMaterial("unlocked");
                state.lockedMaterial = NamedMaterial("locked");
                tile.AddComponent<LevelTileButton>();
                tile.active = true;
                continue;
            }
            if (w[0] != "button" || w.Length < 5)
                return "bad part: " + part;
            List<string> flags = new List<string>(w);
            GameObject go = Cube(w[1], new Vector3(float.Parse(w[2], CultureInfo.InvariantCulture),
                                                   float.Parse(w[3], CultureInfo.InvariantCulture),
                                                   float.Parse(w[4], CultureInfo.InvariantCulture)));
            if (flags.Contains("owncam"))
                go.AddComponent("Camera");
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
            Component script = go.AddComponent(type);
            PauseButton pause = script as PauseButton;
            if (pause != null)
                pause.overlayPrefab = flags.Contains("badprefab") ? (ZorvaEngine.Object)NamedMaterial("NotAnOverlay") : GameObject.Find("Overlay");
            ContinueButton resume = script as ContinueButton;
            if (resume != null)
            {
                resume.noSaveMaterial = NamedMaterial("noSave");
                resume.saveMaterial = NamedMaterial("save");
            }
            int mode = flags.IndexOf("mode");
            if (mode > 0)
                ((StartLevelButton)script).gameMode = int.Parse(w[mode + 1]);
            TouchButton button = script as TouchButton;
            if (button == null)
                continue;
            if (flags.Contains("clip"))
                button.clickSound = s_Clip;
            if (flags.Contains("material"))
                button.pressMaterial = NamedMaterial("Pressed");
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

    // A unit cube there: its mesh, its renderer, and a box collider the
    // size of the mesh.
    static GameObject Cube(string name, Vector3 position)
    {
        GameObject go = Made(new GameObject(name));
        go.transform.position = position;
        MeshFilter filter = (MeshFilter)go.AddComponent("MeshFilter");
        filter.mesh = UnitCube();
        go.AddComponent("MeshRenderer");
        go.AddComponent("BoxCollider");
        return go;
    }

    // "level=N", "mode=N", "unlocked=N", "marker=fresh|restore|TEXT", "origin=TEXT"
    static void SetKeeper(PersistentSettings keeper, string setting)
    {
        int eq = setting.IndexOf('=');
        if (eq < 0)
            return;
        string key = setting.Substring(0, eq), value = setting.Substring(eq + 1);
        switch (key)
        {
            case "level": keeper.chosenLevel = int.Parse(value); break;
            case "mode": keeper.difficulty = int.Parse(value); break;
            case "unlocked": keeper.unlockedLevels = int.Parse(value); break;
            case "origin": keeper.returnScene = value; break;
            case "marker":
                keeper.sceneMode = value == "fresh" ? GameConstants.StartFresh : value == "restore" ? GameConstants.resumeMode : value;
                break;
        }
    }

    // The keeper's level, mode, start marker (fresh, restore or its text)
    // and origin scene.
    public static string KeeperState(string unused)
    {
        PersistentSettings k = MenuLinks.Keeper();
        string marker = k.sceneMode == GameConstants.StartFresh ? "fresh" : k.sceneMode == GameConstants.resumeMode ? "restore" : k.sceneMode;
        return "level " + k.chosenLevel + " mode " + k.difficulty + " marker " + marker + " origin " + k.returnScene;
    }

    // The object's renderer: "on" or "off" and its material's name.
    public static string Look(string name)
    {
        GameObject go = GameObject.Find(name);
        if (go == null)
            return "gone";
        Renderer r = go.renderer;
        return (r.enabled ? "on " : "off ") + (r.sharedMaterial == null ? "none" : r.sharedMaterial.name);
    }

    public static string Text(string name)
    {
        return GameObject.Find(name).GetComponent<GUIText>().text;
    }

    // Whether each HUD text of the level is shown.
    public static string Hud(string unused)
    {
        string s = "";
        foreach (string name in new string[] { "LivesText", "MoneyText", "WaveText" })
            s += (s.Length > 0 ? " " : "") + name + " " + GameObject.Find(name).GetComponent<GUIText>().enabled;
        return s;
    }

    // The list's scroll position (y) and coasting speed.
    public static string ListState(string unused)
    {
        ScrollListScreen list = GameObject.Find("List").GetComponent<ScrollListScreen>();
        return Number(list.scrollPosition.y) + " " + Number(list.scrollVelocity);
    }

    public static string SetProgress(string saved)
    {
        SavedProgress.Instance.gameInProgress = saved == "saved";
        return "";
    }

    public static Material NamedMaterial(string name)
    {
        Material m = new Material("Shader \"Tests/" + name + "\" { SubShader { Pass { } } }");
        m.name = name;
        return m;
    }

    // Log lines in the game trace: a scene load that found no scene of
    // that name (the host's bundle has none) as "load NAME", errors as
    // "error: ", plain lines as they are.
    static void TraceLog(string message, string stackTrace, LogType type)
    {
        const string LevelStart = "Level '";
        if (message.StartsWith(LevelStart, StringComparison.Ordinal) && message.IndexOf("couldn't be loaded", StringComparison.Ordinal) > 0)
        {
            int end = message.IndexOf('\'', LevelStart.Length);
            string load = "load " + message.Substring(LevelStart.Length, end - LevelStart.Length);
            if (s_WatchLoads)
            {
                GameObject music = GameObject.Find("Music");
                load += " music " + (music.audio.isPlaying ? "playing" : "still") + " origin " + MenuLinks.Keeper().returnScene +
                        " overlay " + (PauseButton.overlay != null ? "set" : "none");
            }
            GameTrace.Add(load);
            return;
        }
        GameTrace.Add((type == LogType.Error ? "error: " : "") + message);
    }

    // Where the object's centre shows on the device's screen, in points
    // from the top left, as the native test reports touches.
    public static string ScreenPoint(string name)
    {
        Vector3 p = Camera.main.WorldToScreenPoint(GameObject.Find(name).transform.position);
        return Number(p.x) + " " + Number(Screen.height - p.y);
    }

    // Starts the music, gives the keeper an origin of no scene of the game
    // and has loads traced with both.
    public static string StartMusicAndWatch(string unused)
    {
        MusicPlayer.PlayMusic();
        MenuLinks.Keeper().returnScene = "Elsewhere";
        s_WatchLoads = true;
        return "";
    }

    public static string StopMusic(string unused)
    {
        MusicPlayer.StopMusic();
        return "";
    }

    public static string Scale(string name)
    {
        Vector3 scale = GameObject.Find(name).transform.localScale;
        return Number(scale.x) + " " + Number(scale.y) + " " + Number(scale.z);
    }

    // Destroys the object now, as a scene change would, leaving every
    // reference to it in place.
    public static string DestroyNow(string name)
    {
        ZorvaEngine.Object.DestroyImmediate(GameObject.Find(name));
        return "";
    }

    // The object's position and rotation (as Euler angles in degrees),
    // each to four places.
    public static string Pose(string name)
    {
        GameObject go = GameObject.Find(name);
        if (go == null)
            return "no " + name;
        Vector3 p = go.transform.position;
        Vector3 e = go.transform.eulerDegrees;
        return Four(p.x) + " " + Four(p.y) + " " + Four(p.z) + " / " + Four(e.x) + " " + Four(e.y) + " " + Four(e.z);
    }

    static string Four(float v)
    {
        double r = Math.Round(v, 4);
        return (r == 0 ? 0 : r).ToString(CultureInfo.InvariantCulture);
    }

    // The music player's source, the game's paused flag and the pause
    // overlay's reference and the clones of the overlay in the scene.
    public static string PauseState(string unused)
    {
        GameObject music = GameObject.Find("Music");
        string s = "paused " + PauseToggle.paused + " overlay " + (PauseButton.overlay != null ? "set" : "none");
        int clones = 0;
        foreach (ZorvaEngine.Object o in ZorvaEngine.Object.FindObjectsOfType(typeof(Transform)))
            if (((Transform)o).name == "Overlay(Clone)")
                ++clones;
        s += " clones " + clones;
        if (music != null)
            s += " music " + (music.audio.isPlaying ? "playing" : "still") + (music.audio.clip != null ? " with clip" : "");
        return s;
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

    // A tile's look, whether its collider is on and what it holds.
    public static string Tile(string name)
    {
        GameObject go = GameObject.Find(name);
        LevelTileState state = go.GetComponent<LevelTileState>();
        return Look(name) + " collider " + (go.collider.enabled ? "on" : "off") + " unlocked " + state.unlocked +
               " keeper " + (state.keeper == MenuLinks.Keeper());
    }

    // Presses the tile's button as the base does after a hit it counted.
    public static string PressTile(string name)
    {
        GameObject.Find(name).GetComponent<LevelTileButton>().TryOpen();
        return "";
    }

    // The buttons of the scene that are still armed, by name.
    public static string Disarmed(string unused)
    {
        string armed = "";
        foreach (GameObject go in s_Made)
        {
            TouchButton b = go == null ? null : go.GetComponent<TouchButton>();
            if (b != null && b.armed)
                armed += go.name + " armed ";
        }
        return armed;
    }

    // The hits of the button's last tap ray by object name ("none" before
    // its first test frame). Kept apart from State, whose form the board's
    // tests read too.
    public static string Hits(string name)
    {
        TouchButton b = GameObject.Find(name).GetComponent<TouchButton>();
        if (b.hits == null)
            return "none";
        string s = "";
        foreach (RaycastHit h in b.hits)
            s += (s.Length > 0 ? " " : "") + (h.collider == null ? "gone" : h.collider.name);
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
        Application.SetLogHandler(null);
        s_WatchLoads = false;
        if (PauseButton.overlay != null)
            ZorvaEngine.Object.DestroyImmediate(PauseButton.overlay);
        PauseButton.overlay = null;
        PauseToggle.paused = false;
        return "";
    }
}
