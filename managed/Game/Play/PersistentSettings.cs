using System;
using ZorvaEngine;

// The one script object that survives scene loads: the player's choices
// carried from the menus into a level and back, the records it shares with
// the saved progress, and its own hub for level starts and unlocks.
public class PersistentSettings : MonoBehaviour
{
    // Levels beyond the last have no map, look or entry.
    public const int LastLevel = 9;

    public string label = "carried";
    public string sceneMode = "boot";
    [NonSerialized] public LevelRecord stats = new LevelRecord();
    [NonSerialized] public EventHub hub = new EventHub();
    public string returnScene = "MainMenu";
    public int chosenLevel = 1;
    public int unlockedLevels = 1;
    public int difficulty = GameConstants.difficultyEasy;
    [NonSerialized] public MedalsHolder medals;

    public static bool instanceExists = false;

    // The first object is kept across loads and loads the progress; any
    // later one (a scene's own copy) removes itself.
    void Awake()
    {
        if (!instanceExists)
        {
            instanceExists = true;
            DontDestroyOnLoad(gameObject);
            SavedProgress.Instance.Load();
            LoadUnlockedLevels();
            LoadRecords();
        }
        else
        {
            // Switched off at once, so that what looks the keeper up by
            // name in this frame finds the kept one, not this copy.
            gameObject.active = false;
            Destroy(gameObject);
        }
    }

    void Start()
    {
    }

    // A store that never held a count gives the first three levels; a
    // count beyond the last level (an edited store) gives all of them.
    public void LoadUnlockedLevels()
    {
        unlockedLevels = SavedProgress.Instance.unlockedLevels;
        if (unlockedLevels < 1)
            unlockedLevels = 3;
        if (unlockedLevels > LastLevel)
            unlockedLevels = LastLevel;
    }

    // The record is shared with the progress; the medals are a copy.
    public void LoadRecords()
    {
        stats = SavedProgress.Instance.levelRecord;
        medals = SavedProgress.Instance.medals;
    }

    public void PublishLevelStarted()
    {
        GameEvent e = new GameEvent();
        e.type = GameEvent.ControllerReady;
        hub.Broadcast(e);
    }

    // Winning the highest unlocked level opens the next, up to the last.
    public void UnlockNextLevel()
    {
        if (chosenLevel != unlockedLevels || unlockedLevels >= LastLevel)
            return;
        unlockedLevels += 1;
        Publish(GameEvent.LevelUnlocked);
    }

    public void Publish(int code)
    {
        GameEvent e = new GameEvent();
        e.type = code;
        e.level = unlockedLevels;
        hub.Broadcast(e);
    }

    public EventHub get_hub()
    {
        return hub;
    }

    public void PlayClick()
    {
        ClickSound.PlayShared();
    }
}
