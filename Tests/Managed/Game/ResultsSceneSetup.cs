using System.Globalization;
using ZorvaEngine;

// The results scene's stand-in for the level that ended: at awake it gives
// the keeper the outcome and the level, and the level's counters their
// lives and score, as the level scene leaves them. Every frame it logs
// "Results: " with the frame, the three value texts, which captions are
// on, each medal's state and the badge, for the native test.
public class ResultsSceneSetup : MonoBehaviour
{
    public string outcome = "won";
    public int level = 3;
    public int startingLives = 15;
    public int livesLost = 2;
    public int score = 2100;

    void Awake()
    {
        PersistentSettings keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        keeper.sceneMode = outcome == "won" ? GameConstants.wonMode : GameConstants.lostMode;
        keeper.chosenLevel = level;
        GameState.startingLives = startingLives;
        GameState.livesLost = livesLost;
        GameState.score = score;
    }

    void LateUpdate()
    {
        string[] values = { LevelResultsScreen.ScoreBonusTextName, LevelResultsScreen.LivesBonusTextName, LevelResultsScreen.TotalTextName };
        string[] captions = { LevelResultsScreen.ScoreBonusLabelName, LevelResultsScreen.LivesBonusLabelName, LevelResultsScreen.TotalLabelName };
        string line = "Results: frame " + Time.frameCount.ToString(CultureInfo.InvariantCulture) + " values";
        foreach (string name in values)
        {
            GUIText text = GameObject.Find(name).guiText;
            line += " " + (text.enabled && text.text != "" ? text.text : "-");
        }
        line += " captions";
        foreach (string name in captions)
            line += GameObject.Find(name).guiText.enabled ? " on" : " off";
        line += " medals";
        for (int i = 1; i <= 3; ++i)
        {
            ResultMedal medal = GameObject.Find("Medal" + i).GetComponent<ResultMedal>();
            line += " " + (medal.done ? "done" : medal.moving ? "moving" : "waiting");
        }
        line += " badge " + (GameObject.Find("NewBestBadge").renderer.enabled ? "on" : "off");
        Debug.Log(line);
    }
}
