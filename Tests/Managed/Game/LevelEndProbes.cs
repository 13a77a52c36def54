using ZorvaEngine;

// The level-end scenes' probes in the player. Each logs "LevelEnd: " lines
// with the frame number, which the native test reads back.

// In the level, at `endFrame`: every life lost, or, when the test's store
// says so ("probe.levelEnd" 1), the last wave finished as the spawner
// reports it; then the frame in which the settings object's scene mode
// turned to a result mode.
public class LevelEndProbe : MonoBehaviour
{
    public const string EndingKey = "probe.levelEnd";
    public int endFrame = 45;
    PersistentSettings keeper;
    string mode;

    void Start()
    {
        keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        mode = keeper.sceneMode;
    }

    void Update()
    {
        if (Time.frameCount != endFrame)
            return;
        if (PlayerPrefs.GetInt(EndingKey, 0) == 1)
        {
            GameState.SetWave(WaveTables.WaveCount - 1);
            Debug.Log("LevelEnd: last wave done at frame " + Time.frameCount);
            GameController.Instance.OnWaveFinished();
            return;
        }
        while (GameState.startingLives - GameState.livesLost - GameState.livesLostThisWave > 0)
            GameState.LoseLife();
        Debug.Log("LevelEnd: lives gone at frame " + Time.frameCount);
    }

    void LateUpdate()
    {
        if (keeper.sceneMode == mode)
            return;
        mode = keeper.sceneMode;
        Debug.Log("LevelEnd: left at frame " + Time.frameCount + " mode " + mode + " in " + Application.loadedLevelName);
    }
}

// In the result scene: which scene it is, the settings object kept with
// the mode the level gave it, the level's controller gone and the click
// kept; half a second later the settings object's click, as a menu button
// plays it; quits a second after it started.
public class ResultSceneProbe : MonoBehaviour
{
    int started;
    PersistentSettings keeper;

    void Start()
    {
        started = Time.frameCount;
        Object[] kept = FindObjectsOfType(typeof(PersistentSettings));
        keeper = kept.Length == 1 ? (PersistentSettings)kept[0] : null;
        Debug.Log("LevelEnd: result " + Application.loadedLevelName + " at frame " + Time.frameCount + " settings " + kept.Length
                  + " mode " + (keeper != null ? keeper.sceneMode : "none") + " controller " + (GameController.Instance != null)
                  + " click " + (ClickSound.instance != null) + " unlocked " + (keeper != null ? keeper.unlockedLevels : 0));
    }

    void Update()
    {
        if (Time.frameCount == started + 15)
        {
            keeper.PlayClick();
            Debug.Log("LevelEnd: click played at frame " + Time.frameCount);
        }
        if (Time.frameCount >= started + 30)
            Application.Quit();
    }
}
