using System.Collections;
using System.Globalization;
using ZorvaEngine;

// The end of a level: counts up the score bonus, the lives bonus and the
// total one after another, adds the total to the running score, raises the
// level's best and medals and announces them on the keeper's hub, flies in
// the earned medals one by one and shows the new-best badge last.
public class LevelResultsScreen : MonoBehaviour
{
    public GameObject medal1;
    public GameObject medal2;
    public GameObject medal3;
    public GameObject newBestBadge;
    public AudioClip tallyClip;
    public AudioClip newBestClip;
    [System.NonSerialized] public PersistentSettings keeper;
    [System.NonSerialized] public GUIText titleText;
    [System.NonSerialized] public GUIText scoreBonusText;
    [System.NonSerialized] public GUIText livesBonusText;
    [System.NonSerialized] public GUIText totalText;
    [System.NonSerialized] public GameObject scoreBonusLabel;
    [System.NonSerialized] public GameObject livesBonusLabel;
    [System.NonSerialized] public GameObject totalLabel;
    [System.NonSerialized] public int shownCount = -1;
    [System.NonSerialized] public int countStep = 0;
    [System.NonSerialized] public int scoreBonus = 0;
    [System.NonSerialized] public int livesBonus = 0;
    [System.NonSerialized] public int levelTotal = 0;
    [System.NonSerialized] public int medalCount = 1;
    [System.NonSerialized] public bool scoreBonusActive = false;
    [System.NonSerialized] public bool livesBonusActive = false;
    [System.NonSerialized] public bool totalActive = false;
    [System.NonSerialized] public bool tallyFinished = false;
    [System.NonSerialized] public int countDivisor = 50;
    [System.NonSerialized] public bool tallySoundStarted = false;
    [System.NonSerialized] public bool stopTallyLoop = false;
    [System.NonSerialized] public bool revealMedals = false;
    [System.NonSerialized] public bool medalsShown = false;
    [System.NonSerialized] public bool newBest = false;

    public const string TitleObjectName = "ResultTitle";
    public const string ScoreBonusLabelName = "ScoreBonusCaption";
    public const string LivesBonusLabelName = "LivesBonusCaption";
    public const string TotalLabelName = "TotalCaption";
    public const string ScoreBonusTextName = "ScoreBonusValue";
    public const string LivesBonusTextName = "LivesBonusValue";
    public const string TotalTextName = "TotalValue";
    public const string LogLead = "Results of level ";
    public const string LogMiddle = ", outcome ";
    // Targets above this count up; others show at once.
    public const int countUpAbove = 100;
    public const float passWait = 0.001f;

    public static readonly Vector3[] medalStarts = {
        new Vector3(3.009133f, 1.740775f, -8.723115f), new Vector3(5.16048f, 1.740775f, -8.723115f),
        new Vector3(7.201495f, 1.740775f, -8.723115f),
    };
    public static readonly Vector3[] medalEnds = {
        new Vector3(3.009133f, -0.7349941f, -5.77261f), new Vector3(5.16048f, -0.7349941f, -5.77261f),
        new Vector3(7.201495f, -0.7349941f, -5.77261f),
    };

    public void Start()
    {
        PlaceMedals();
        FindParts();
    }

    public void Update()
    {
        StartCoroutine(TallyTick());
    }

    public void FindParts()
    {
        keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        Debug.Log(LogLine(keeper));
        titleText = GameObject.Find(TitleObjectName).guiText;
        medalCount = ScoreRules.MedalCount(GameState.startingLives - GameState.livesLost, GameState.startingLives, keeper.sceneMode);
        AddMedals(medalCount, keeper.chosenLevel);
        scoreBonusLabel = GameObject.Find(ScoreBonusLabelName);
        livesBonusLabel = GameObject.Find(LivesBonusLabelName);
        totalLabel = GameObject.Find(TotalLabelName);
        scoreBonusText = GameObject.Find(ScoreBonusTextName).guiText;
        livesBonusText = GameObject.Find(LivesBonusTextName).guiText;
        totalText = GameObject.Find(TotalTextName).guiText;
        scoreBonusActive = true;
    }

    // The line the screen and each medal write when they start.
    public static string LogLine(PersistentSettings keeper)
    {
        return LogLead + keeper.chosenLevel.ToString(CultureInfo.InvariantCulture) + LogMiddle + keeper.sceneMode;
    }

    public IEnumerator TallyTick()
    {
        return new TallyTick(this);
    }

    // One pass of the tally, run a frame after its coroutine started.
    public void TallyPass()
    {
        if (!tallySoundStarted)
        {
            audio.clip = tallyClip;
            audio.Play();
            tallySoundStarted = true;
        }
        if (scoreBonusActive)
            TallyScoreBonus();
        if (livesBonusActive)
            TallyLivesBonus();
        if (totalActive)
            TallyTotal();
        if (stopTallyLoop)
            audio.loop = false;
        if (revealMedals)
            RevealMedals(3);
        if (medalsShown && newBest)
        {
            newBest = false;
            newBestBadge.renderer.enabled = true;
            audio.PlayOneShot(newBestClip);
        }
    }

    public void TallyScoreBonus()
    {
        if (TallyLine(scoreBonusLabel, scoreBonusText, ref scoreBonus, 0))
        {
            scoreBonusActive = false;
            livesBonusActive = true;
        }
    }

    public void TallyLivesBonus()
    {
        if (TallyLine(livesBonusLabel, livesBonusText, ref livesBonus, 1))
        {
            livesBonusActive = false;
            totalActive = true;
        }
    }

    public void TallyTotal()
    {
        if (TallyLine(totalLabel, totalText, ref levelTotal, 2))
        {
            totalActive = false;
            tallyFinished = true;
            stopTallyLoop = true;
            revealMedals = true;
        }
    }

    // One step of a line; true on its last step.
    bool TallyLine(GameObject label, GUIText value, ref int target, int line)
    {
        label.GetComponent<GUIText>().enabled = true;
        value.enabled = true;
        if (shownCount == -1)
        {
            target = LineTarget(line);
            shownCount = 0;
            return false;
        }
        if (target > countUpAbove && shownCount < target)
        {
            if (countStep == 0)
                countStep = target / countDivisor;
            shownCount += countStep;
            value.text = shownCount.ToString(CultureInfo.InvariantCulture);
            return false;
        }
        shownCount = target;
        value.text = shownCount.ToString(CultureInfo.InvariantCulture);
        shownCount = -1;
        countStep = 0;
        return true;
    }

    int LineTarget(int line)
    {
        string marker = keeper.sceneMode;
        if (line == 0)
            return ScoreRules.ScoreBonus(marker);
        if (line == 1)
            return ScoreRules.LivesBonus(GameState.startingLives - GameState.livesLost, marker, scoreBonus);
        int total = ScoreRules.LevelTotal(scoreBonus, livesBonus, marker);
        // The best is recorded once the target is known, before the count.
        levelTotal = total;
        RecordBestScore(total, keeper.chosenLevel);
        return total;
    }

    public string TitleForOutcome()
    {
        string marker = keeper.sceneMode;
        if (string.Equals(marker, GameConstants.wonMode))
            return GameConstants.ResultTitleWon;
        if (string.Equals(marker, GameConstants.lostMode))
            return GameConstants.ResultTitleLost;
        return "";
    }

    public void RevealMedals(int count)
    {
        if (medalsShown)
            return;
        ResultMedal first = medal1.GetComponent<ResultMedal>();
        first.moving = true;
        if (count < 2 || !first.done)
        {
            medalsShown = first.done;
            return;
        }
        ResultMedal second = medal2.GetComponent<ResultMedal>();
        second.moving = true;
        if (count < 3 || !second.done)
        {
            medalsShown = second.done;
            return;
        }
        ResultMedal third = medal3.GetComponent<ResultMedal>();
        third.moving = true;
        medalsShown = third.done;
    }

    public void PlaceMedals()
    {
        GameObject[] medals = { medal1, medal2, medal3 };
        for (int i = 0; i < medals.Length; ++i)
        {
            ResultMedal medal = medals[i].GetComponent<ResultMedal>();
            medal.startPosition = medalStarts[i];
            medal.endPosition = medalEnds[i];
        }
    }

    // A level outside 1 to 9 reads -1: any total from 0 is a new best there,
    // though nothing is stored.
    public void RecordBestScore(int total, int level)
    {
        if (keeper.stats.GetForLevel(level) < total)
        {
            keeper.stats.SetForLevel(total, level);
            AnnounceLevelValue(GameEvent.LevelRecordChanged, total, level);
            newBest = true;
        }
    }

    public void AddMedals(int count, int level)
    {
        if (count <= 0)
            return;
        int value = count + keeper.medals.GetForLevel(level);
        keeper.medals.SetForLevel(value, level);
        AnnounceLevelValue(GameEvent.LevelMedalsChanged, value, level);
    }

    public void AnnounceLevelValue(int type, int value, int level)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        e.level = level;
        e.value = value;
        keeper.hub.Broadcast(e);
    }
}
