using System;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// Small stand-ins of the game scripts that the progress scripts talk to
// (the settings keeper, the level controller, the game state and the unit
// kinds), with the members those scripts reach by name. Test code only.

// The keeper: its hub, the level chosen, the record it shares with the saved
// progress and its own copy of the medals. On waking it loads the progress
// of that moment, as the game's keeper does, unless told not to.
public class PersistentSettings : MonoBehaviour
{
    public static bool loadOnAwake = true;

    [NonSerialized] public EventHub hub = new EventHub();
    [NonSerialized] public LevelRecord stats = new LevelRecord();
    [NonSerialized] public MedalsHolder medals;
    public int chosenLevel = 1;

    void Awake()
    {
        if (loadOnAwake)
            LoadProgress();
    }

    public void LoadProgress()
    {
        SavedProgress.Instance.Load();
        stats = SavedProgress.Instance.levelRecord;
        medals = SavedProgress.Instance.medals;
    }

    public void Publish(int type, int level, int value)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        e.level = level;
        e.value = value;
        hub.Broadcast(e);
    }
}

// The level controller: its hub, reachable as the running controller.
public partial class GameController : MonoBehaviour
{
    public static GameController instance;

    [NonSerialized] public EventHub hub = new EventHub();

    void Awake()
    {
        instance = this;
    }
}

// The game state's new-game reset: the start values of the level, each
// announced on the running controller's hub (funds, score, waves, lives).
public static partial class GameState
{
    public const int StartFunds = 800;
    public const int StartLives = 20;

    public static int newGames;
    // What the saved progress held when the reset was asked for.
    public static int countsAtNewGame;
    public static int journalAtNewGame;

    public static void NewGame()
    {
        ++newGames;
        SavedProgress progress = SavedProgress.Instance;
        countsAtNewGame = 0;
        foreach (int count in progress.positionCounts)
            countsAtNewGame += count;
        journalAtNewGame = GameStatics.JournalLength(progress);
        if (GameController.instance == null)
            return;
        EventHub hub = GameController.instance.hub;
        hub.Broadcast(GameStatics.EventWith(GameEvent.FundsChanged, StartFunds));
        hub.Broadcast(GameStatics.EventWith(GameEvent.ScoreChanged, 0));
        hub.Broadcast(GameStatics.EventWith(GameEvent.WavesChanged, 0));
        hub.Broadcast(GameStatics.EventWith(GameEvent.LivesChanged, StartLives));
    }
}

// The names of board-object kinds 11 to 28.
public static class PlacedUnit
{
    public static readonly string[] unitKindNames = {
        "Pebble", "Twin", "Needle", "Hammer", "Frost", "Spark", "Beacon", "Thorn", "Lance",
        "Drum", "Prism", "Anvil", "Comet", "Ember", "Gale", "Hive", "Quill", "Vault",
    };

    public static string KindName(int kind)
    {
        if (kind >= 11 && kind <= 28)
            return unitKindNames[kind - 11];
        return "";
    }
}

// The progress scripts' class state, put back between tests.
public static class GameStatics
{
    private const BindingFlags Statics = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
    private const BindingFlags Fields = BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public;

    // A fresh placeholder, nothing registered; the stand-ins' state cleared.
    public static void ResetProgress()
    {
        typeof(SavedProgress).GetField("registered", Statics).SetValue(null, false);
        typeof(SavedProgress).GetField("instance", Statics).SetValue(null, new SavedProgress());
        PersistentSettings.loadOnAwake = true;
        GameController.instance = null;
        GameState.newGames = 0;
        GameState.countsAtNewGame = -1;
        GameState.journalAtNewGame = -1;
    }

    public static void ResetBoardPrefabs()
    {
        typeof(BoardPrefabs).GetField("registered", Statics).SetValue(null, false);
        typeof(BoardPrefabs).GetField("instance", Statics).SetValue(null, new BoardPrefabs());
    }

    // An event of the type with the value in the one field the type uses.
    public static GameEvent EventWith(int type, int value)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        if (type == GameEvent.LevelStarted || type == GameEvent.LevelUnlocked)
            e.level = value;
        else if (type == GameEvent.ModeChosen)
            e.mode = value;
        else if (type == GameEvent.WavesChanged)
            e.waves = value;
        else if (type == GameEvent.LivesChanged)
            e.livesLeft = value;
        else
            e.amount = value;
        return e;
    }

    public static object Private(object owner, string name)
    {
        return owner.GetType().GetField(name, Fields).GetValue(owner);
    }

    public static List<Vector3>[] Journal(SavedProgress progress, string name)
    {
        return (List<Vector3>[])Private(progress, name);
    }

    // Pending placements and removals of every kind.
    public static int JournalLength(SavedProgress progress)
    {
        int length = 0;
        foreach (List<Vector3> list in Journal(progress, "placedJournal"))
            length += list.Count;
        foreach (List<Vector3> list in Journal(progress, "removedJournal"))
            length += list.Count;
        return length;
    }

    public static string[] Keys()
    {
        return (string[])typeof(SavedProgress).GetField("keys", Statics).GetValue(null);
    }
}
