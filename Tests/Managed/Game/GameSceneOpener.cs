using System.Globalization;
using ZorvaEngine;

// Opens one scene of the default game's build straight from its boot
// scene, for the tests that look at a scene the menus do not lead to by
// taps alone (the results after a level). What to open, and the level's end
// it stands in for, come from the device's preferences store, which the
// test writes beforehand: the scene index, the outcome ("won", "lost" or
// none), the level, its starting and lost lives and its score. Kept across
// loads; it opens in its first frame, after the boot's own loader.
public class GameSceneOpener : MonoBehaviour
{
    public const string SceneKey = "tests.scene";
    public const string OutcomeKey = "tests.outcome";
    public const string LevelKey = "tests.level";
    public const string StartingLivesKey = "tests.startingLives";
    public const string LivesLostKey = "tests.livesLost";
    public const string ScoreKey = "tests.score";

    bool opened;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    void Update()
    {
        if (opened)
            return;
        opened = true;
        int scene = PlayerPrefs.GetInt(SceneKey, -1);
        if (scene < 0)
            return;
        PersistentSettings keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        string outcome = PlayerPrefs.GetString(OutcomeKey, "");
        if (outcome == "won")
            keeper.sceneMode = GameConstants.wonMode;
        else if (outcome == "lost")
            keeper.sceneMode = GameConstants.lostMode;
        keeper.chosenLevel = PlayerPrefs.GetInt(LevelKey, keeper.chosenLevel);
        GameState.startingLives = PlayerPrefs.GetInt(StartingLivesKey, GameState.startingLives);
        GameState.livesLost = PlayerPrefs.GetInt(LivesLostKey, GameState.livesLost);
        GameState.score = PlayerPrefs.GetInt(ScoreKey, GameState.score);
        Debug.Log("Opener: scene " + scene.ToString(CultureInfo.InvariantCulture));
        Application.LoadLevel(scene);
    }
}
