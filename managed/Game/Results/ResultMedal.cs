using ZorvaEngine;

// One medal of the results screen. Earned when the level's medal count
// reaches its threshold, it waits until the screen sets it moving, flies
// from its start to its end position (fast, then slowly over the last
// tenth), sounds once shortly before landing and is done when landed. An
// unearned medal is done at once and stays where the scene put it.
public class ResultMedal : MonoBehaviour
{
    [System.NonSerialized] public PersistentSettings keeper;
    [System.NonSerialized] public Vector3 startPosition;
    [System.NonSerialized] public Vector3 endPosition;
    public int threshold;
    [System.NonSerialized] public bool moving = false;
    [System.NonSerialized] public bool done = false;
    [System.NonSerialized] public float progress = 0.01f;
    [System.NonSerialized] public float progressStep = 0.1f;
    [System.NonSerialized] public bool soundPlayed = false;

    public const float slowFrom = 0.9f;
    public const float slowStep = 0.01f;

    public void Start()
    {
        keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        Debug.Log(LevelResultsScreen.LogLine(keeper));
    }

    public void Update()
    {
        int count = ScoreRules.MedalCount(GameState.startingLives - GameState.livesLost, GameState.startingLives, keeper.sceneMode);
        if (threshold > count)
            done = true;
        else
            MoveStep();
    }

    public void MoveStep()
    {
        if (!moving)
            return;
        gameObject.transform.position = Vector3.Lerp(startPosition, endPosition, progress);
        progress += progressStep;
        if (progress > slowFrom)
        {
            progressStep = slowStep;
            PlaySoundOnce();
        }
        if (progress > 1.0f)
        {
            moving = false;
            gameObject.transform.position = endPosition;
            done = true;
        }
    }

    public void PlaySoundOnce()
    {
        if (!soundPlayed)
        {
            audio.Play();
            soundPlayed = true;
        }
    }
}
