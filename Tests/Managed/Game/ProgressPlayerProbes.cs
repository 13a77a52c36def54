using System.Globalization;
using ZorvaEngine;

// The progress scenes' probes in the player. Each logs "GameProgress: "
// lines, which the native test reads back.

// The first run: the level's events on both hubs (level 3 in mode 2), the
// end of the wave (a commit and a save), then the player quits.
public class ProgressSeriesProbe : MonoBehaviour
{
    void Start()
    {
        PersistentSettings keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        EventHub level = GameObject.Find(SavedProgress.ControllerObjectName).GetComponent<GameController>().hub;
        keeper.PublishLevelStarted();
        Board(level, GameEvent.Placed, 11, new Vector3(4.5f, -13.2f, 0.1f));
        Board(level, GameEvent.Placed, 11, new Vector3(-1.335f, 2.5905f, 2.6f));
        Board(level, GameEvent.Placed, 28, new Vector3(12.015f, -12.0865f, 2.6f));
        SavedProgress.Instance.CommitJournal();
        Board(level, GameEvent.Removed, 11, new Vector3(4.5f, -13.2f, 0.1f));
        Board(level, GameEvent.Replaced, 28, new Vector3(12.015f, -12.0865f, 2.6f), 20);
        SavedProgress.Instance.CommitJournal();
        GameEvent e = new GameEvent();
        e.type = GameEvent.LevelStarted;
        e.level = 3;
        level.Broadcast(e);
        e = new GameEvent();
        e.type = GameEvent.ModeChosen;
        e.mode = 2;
        level.Broadcast(e);
        e = new GameEvent();
        e.type = GameEvent.FundsChanged;
        e.amount = 640;
        level.Broadcast(e);
        GameStatics.Announce(keeper.hub, GameEvent.LevelRecordChanged, 3, 700);
        GameStatics.Announce(keeper.hub, GameEvent.LevelMedalsChanged, 3, 2);
        keeper.unlockedLevels = 4;
        keeper.Publish(GameEvent.LevelUnlocked);
        SavedProgress.Instance.Save();
        Debug.Log("GameProgress: saved");
        Application.Quit();
    }

    static void Board(EventHub hub, int type, int kind, Vector3 position, int newKind = 0)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        e.kind = kind;
        e.newKind = newKind;
        e.position = position;
        hub.Broadcast(e);
    }
}

// The second run: what the start-up loaded, whether the keeper shares the
// instance's record, and in frame 3 the record display's two texts with
// their screen rectangles.
public class ProgressStateProbe : MonoBehaviour
{
    void Start()
    {
        foreach (string line in SavedProgressTests.LoadedState().Split('\n'))
            Debug.Log("GameProgress: " + line);
        PersistentSettings keeper = GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
        Debug.Log("GameProgress: record shared " + ReferenceEquals(keeper.stats, SavedProgress.Instance.levelRecord));
    }

    void Update()
    {
        if (Time.frameCount != 3)
            return;
        foreach (string name in new string[] { LevelRecordDisplay.RecordTextName, LevelRecordDisplay.MedalsTextName })
        {
            GUIText text = GameObject.Find(name).guiText;
            Rect r = text.GetScreenRect();
            Debug.Log("GameProgress: text " + name + " '" + text.text + "' " + Num(r.x) + " " + Num(r.y) + " " + Num(r.width) + " " + Num(r.height));
        }
    }

    static string Num(float value)
    {
        return value.ToString("R", CultureInfo.InvariantCulture);
    }
}
