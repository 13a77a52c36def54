using ZorvaEngine;

// The settings scenes' probes in the player. Each logs "GameSettings: "
// lines, which the native test reads back.

// The first level: what the settings object loaded, the unlocking of the
// highest level and of one below it, the values it is given, then the
// second level. A first run (three levels open) also announces a record
// and medals for level 3; a second run (four open) edits the store's
// unlocked count to 40 after its save, as a damaged store would hold it.
public class SettingsCarryFirstProbe : MonoBehaviour, GameEventListener
{
    public static int keptID;

    // In the first frame's update, once the scene's start-ups have run.
    void Update()
    {
        enabled = false;
        Debug.Log("GameSettings: title " + GameObject.Find("Title").GetComponent<TextMesh>().text + " in " + Application.loadedLevelName);
        PersistentSettings keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        keptID = keeper.GetInstanceID();
        int loaded = keeper.unlockedLevels;
        Debug.Log("GameSettings: loaded " + loaded + " shared " + ReferenceEquals(keeper.stats, SavedProgress.Instance.levelRecord)
                  + " record3 " + keeper.stats.GetForLevel(3) + " medals3 " + keeper.medals.GetForLevel(3));
        keeper.hub.AddListener(this);
        keeper.chosenLevel = 1;
        keeper.UnlockNextLevel();
        keeper.chosenLevel = keeper.unlockedLevels;
        keeper.UnlockNextLevel();
        Debug.Log("GameSettings: unlocked " + keeper.unlockedLevels);
        if (loaded == 3)
        {
            GameStatics.Announce(keeper.hub, GameEvent.LevelRecordChanged, 3, 700);
            GameStatics.Announce(keeper.hub, GameEvent.LevelMedalsChanged, 3, 2);
        }
        keeper.hub.RemoveListener(this);
        SavedProgress.Instance.Save();
        if (loaded == 4)
        {
            PlayerPrefs.SetInt("progress.unlockedLevels", 40);
            PlayerPrefs.Save();
        }
        keeper.chosenLevel = 6;
        keeper.difficulty = 3;
        keeper.sceneMode = GameConstants.resumeMode;
        keeper.returnScene = GameConstants.SceneName2;
        Application.LoadLevel(GameConstants.SceneName9);
    }

    public void OnGameEvent(GameEvent e)
    {
        if (e.type == GameEvent.LevelUnlocked)
            Debug.Log("GameSettings: event unlocked " + e.level);
    }
}

// The second level, one frame after its start: the settings objects there
// are and what the one kept holds; then the player quits.
public class SettingsCarrySecondProbe : MonoBehaviour
{
    int frames;

    void Update()
    {
        if (++frames < 2)
            return;
        Debug.Log("GameSettings: title " + GameObject.Find("Title").GetComponent<TextMesh>().text + " in " + Application.loadedLevelName);
        Object[] kept = FindObjectsOfType(typeof(PersistentSettings));
        Debug.Log("GameSettings: objects " + kept.Length);
        foreach (Object o in kept)
        {
            PersistentSettings keeper = (PersistentSettings)o;
            Debug.Log("GameSettings: kept " + (keeper.GetInstanceID() == SettingsCarryFirstProbe.keptID) + " level " + keeper.chosenLevel
                      + " difficulty " + keeper.difficulty + " mode " + (keeper.sceneMode == GameConstants.resumeMode)
                      + " return " + (keeper.returnScene == GameConstants.SceneName2));
        }
        Application.Quit();
        enabled = false;
    }
}

// The rising text's scene: after every update, "GameRising: <update> <y> <age>"
// while the text exists, "GameRising: <update> gone" once it is not.
public class RisingTextProbe : MonoBehaviour
{
    int updates;
    GameObject rising;

    void Start()
    {
        rising = GameObject.Find("Rising");
    }

    void LateUpdate()
    {
        ++updates;
        if (rising == null)
        {
            Debug.Log("GameRising: " + updates + " gone");
            return;
        }
        Debug.Log("GameRising: " + updates + " " + rising.transform.position.y.ToString("R", System.Globalization.CultureInfo.InvariantCulture) + " "
                  + rising.GetComponent<RisingText>().age.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
    }
}

// The pointer test's scene: in every frame a finger is down,
// "GamePointer: <pointer x> <pointer y> <world x> <world y> <on board>".
public class PointerBoardProbe : MonoBehaviour
{
    void Update()
    {
        if (!Input.GetMouseButton(0))
            return;
        GameController controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        Vector3 pointer = Input.mousePosition;
        Vector3 p = Camera.main.ScreenToWorldPoint(new Vector3(pointer.x, pointer.y, 10f));
        System.Globalization.CultureInfo invariant = System.Globalization.CultureInfo.InvariantCulture;
        Debug.Log("GamePointer: " + pointer.x.ToString("R", invariant) + " " + pointer.y.ToString("R", invariant) + " "
                  + p.x.ToString("R", invariant) + " " + p.y.ToString("R", invariant) + " " + controller.IsPointerOnBoard());
    }
}

// The resumed level's scene: the level begins, its set-up steps run in
// their order (by the level start routine when one is loaded, else here in
// its place), and in the third frame "GameLevel: " lines give the HUD's
// texts, the counters and every restored unit; the player quits after the
// fourth.
public class LevelPlayProbe : MonoBehaviour
{
    int frames;
    GameController controller;

    void Start()
    {
        controller = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>();
        controller.BeginLevel();
        if (controller.levelRunning)
            return;
        controller.AnnounceLevelStart();
        controller.LinkWaveSpawner();
        controller.readyForNextWave = true;
        controller.ReadLevelChoice();
        controller.PublishLevelChoice();
        controller.ApplyLevelLook();
        controller.ApplyWaveCount();
        DifficultyRules.ApplyDifficulty(controller.level, controller.difficulty);
        controller.SetUpEntryAndExit();
        controller.BuildLevelMap();
        controller.RestoreSavedBoard();
        controller.FetchOwnComponents();
        controller.ComputeSpawnPath();
        controller.levelRunning = true;
    }

    void LateUpdate()
    {
        ++frames;
        if (frames == 3)
            Report();
        if (frames == 4)
            Application.Quit();
    }

    void Report()
    {
        Debug.Log("GameLevel: hud " + controller.livesText.guiText.text + " " + controller.waveText.guiText.text + " "
                  + controller.moneyText.guiText.text);
        Debug.Log("GameLevel: state lives " + GameState.GetLivesLeft() + " money " + GameState.money + " score " + GameState.score
                  + " wave " + GameState.waveIndex + " paused " + PauseToggle.paused + " sound "
                  + (controller.ownComponentB is AudioSource) + " effects " + (controller.GetCachedComponent() != null));
        System.Collections.Generic.List<string> units = new System.Collections.Generic.List<string>();
        foreach (Object o in FindObjectsOfType(typeof(PlacedUnit)))
        {
            PlacedUnit unit = (PlacedUnit)o;
            Vector3 p = unit.transform.position;
            Vector3 nose = unit.transform.Find("Nose").position;
            int shown = 0;
            foreach (string marker in new string[] { "RangeArea", "Highlight", "PriceTag", "BeamGlow" })
            {
                Transform t = unit.transform.Find(marker);
                if (t != null && t.gameObject.renderer.enabled)
                    ++shown;
            }
            Vector2 cell = BoardCells.WorldToCell(new Vector2(p.x, p.y));
            bool blocked = BoardCells.IsBlockedAt(controller, new Vector2(p.x, p.y));
            units.Add("unit " + unit.GetType() + " cell " + cell.x + "," + cell.y + " nose " + (nose.x < p.x ? "-x" : "+x")
                      + " markers shown " + shown + " blocked " + blocked);
        }
        units.Sort(System.StringComparer.Ordinal);
        foreach (string line in units)
            Debug.Log("GameLevel: " + line);
    }
}
