using System;
using System.Collections.Generic;
using ZorvaEngine;

// What the game keeps between runs, in the player preferences: the unlocked
// levels, the game in progress with its board, and each level's record and
// medals. It listens on the keeper's hub and, once a level is up, on the
// level controller's; board changes wait in a journal until the controller
// commits them at the end of a wave, so the stored board is always the one
// of the last completed wave.
public class SavedProgress : MonoBehaviour, GameEventListener
{
    public const int KindCount = 18;
    public const int FirstKind = 11;
    public const int Capacity = 230;
    // The levels and game modes a stored game can be continued in.
    public const int LevelCount = 9;
    public const int ModeCount = 3;

    // The objects the keeper and the level controller sit on.
    public const string KeeperObjectName = "PersistentSettings";
    public const string ControllerObjectName = "GameController";

    // The preference keys, in the order WriteAll writes them; the board
    // positions go under the kinds' names instead.
    private const int UnlockedKey = 0;
    private const int LevelKey = 1;
    private const int ModeKey = 2;
    private const int WavesKey = 3;
    private const int LivesKey = 4;
    private const int FundsKey = 5;
    private const int ScoreKey = 6;
    private const int ReservedKey = 7;
    private const int TextKey = 10;
    private const int InProgressKey = 11;
    private const int CountKey = 12;
    private const int RecordKey = 30;
    private const int MedalsKey = 39;
    private static readonly string[] keys = {
        "progress.unlockedLevels", "progress.level", "progress.mode", "progress.wavesDone", "progress.lives",
        "progress.funds", "progress.score", "progress.reserved1", "progress.reserved2", "progress.reserved3",
        "progress.text", "progress.inProgress",
        "progress.count0", "progress.count1", "progress.count2", "progress.count3", "progress.count4",
        "progress.count5", "progress.count6", "progress.count7", "progress.count8", "progress.count9",
        "progress.count10", "progress.count11", "progress.count12", "progress.count13", "progress.count14",
        "progress.count15", "progress.count16", "progress.count17",
        "progress.record1", "progress.record2", "progress.record3", "progress.record4", "progress.record5",
        "progress.record6", "progress.record7", "progress.record8", "progress.record9",
        "progress.medals1", "progress.medals2", "progress.medals3", "progress.medals4", "progress.medals5",
        "progress.medals6", "progress.medals7", "progress.medals8", "progress.medals9",
    };

    private static SavedProgress instance;
    private static bool registered;
    // The kinds' names, by kind k = 0 to 17, once a unit-kind class answers.
    private static string[] kindNames;

    // Stored and restored; nothing else in the game uses it.
    [NonSerialized] public string savedText;
    // The committed board: entries 0 to count - 1 of each kind are valid.
    [NonSerialized] public Vector3[][] positions;
    // Shared with the keeper.
    [NonSerialized] public LevelRecord levelRecord;
    [NonSerialized] private List<Vector3>[] placedJournal;
    [NonSerialized] private List<Vector3>[] removedJournal;
    [NonSerialized] public int unlockedLevels;
    [NonSerialized] public int currentLevel;
    [NonSerialized] public int currentMode;
    [NonSerialized] public int wavesDone;
    [NonSerialized] public int lives;
    [NonSerialized] public int funds;
    [NonSerialized] public int score;
    [NonSerialized] public int reserved1;
    [NonSerialized] public int reserved2;
    [NonSerialized] public int reserved3;
    [NonSerialized] public int[] positionCounts;
    [NonSerialized] public MedalsHolder medals;
    [NonSerialized] public bool gameInProgress;
    // Set by a load, or taken over with a loaded state: until then nothing is
    // written, so default values never overwrite a player's save.
    [NonSerialized] private bool loaded;

    static SavedProgress()
    {
        instance = new SavedProgress();
        registered = false;
    }

    public SavedProgress()
    {
        savedText = null;
        positions = new Vector3[KindCount][];
        for (int k = 0; k < KindCount; ++k)
            positions[k] = new Vector3[Capacity];
        levelRecord = new LevelRecord();
        placedJournal = new List<Vector3>[KindCount];
        removedJournal = new List<Vector3>[KindCount];
        for (int k = 0; k < KindCount; ++k)
        {
            placedJournal[k] = new List<Vector3>();
            removedJournal[k] = new List<Vector3>();
        }
        unlockedLevels = 1;
        positionCounts = new int[KindCount];
    }

    public static SavedProgress Instance
    {
        get { return instance; }
    }

    // Registered on waking, so that it listens before any level's start-up
    // announces its controller.
    void Awake()
    {
        RegisterInstance();
    }

    // The first scene component to run this becomes the instance for the
    // rest of the run, taking over whatever the instance of that moment holds
    // (a load that reached the placeholder is kept).
    public void RegisterInstance()
    {
        if (registered)
            return;
        ListenToKeeper();
        registered = true;
        TakeOver(instance);
        instance = this;
    }

    // On the keeper's hub exactly once.
    public void ListenToKeeper()
    {
        EventHub hub = GamePartners.HubOf(GameObject.Find(KeeperObjectName), GamePartners.KeeperClass);
        hub.RemoveListener(this);
        hub.AddListener(this);
    }

    public void ListenToController()
    {
        EventHub hub = GamePartners.HubOf(GameObject.Find(ControllerObjectName), GamePartners.ControllerClass);
        hub.AddListener(this);
    }

    public void OnGameEvent(GameEvent e)
    {
        int type = e.type;
        if (type == GameEvent.Placed)
        {
            JournalPlaced(GamePartners.KindNameOf(e.kind), e.position);
            gameInProgress = true;
        }
        else if (type == GameEvent.Replaced)
        {
            JournalRemoved(GamePartners.KindNameOf(e.kind), e.position);
            JournalPlaced(GamePartners.KindNameOf(e.newKind), e.position);
            gameInProgress = true;
        }
        else if (type == GameEvent.Removed)
        {
            JournalRemoved(GamePartners.KindNameOf(e.kind), e.position);
            gameInProgress = true;
        }
        else if (type == GameEvent.LevelStarted)
            currentLevel = e.level;
        else if (type == GameEvent.ModeChosen)
            currentMode = e.mode;
        else if (type == GameEvent.LevelUnlocked)
            unlockedLevels = e.level;
        else if (type == GameEvent.WavesChanged)
        {
            wavesDone = e.waves;
            gameInProgress = true;
        }
        else if (type == GameEvent.LivesChanged)
        {
            lives = e.livesLeft;
            gameInProgress = true;
        }
        else if (type == GameEvent.FundsChanged)
        {
            funds = e.amount;
            gameInProgress = true;
        }
        else if (type == GameEvent.ScoreChanged)
            score = e.amount;
        else if (type == GameEvent.LevelRecordChanged)
            SetLevelRecord(e.value, e.level);
        else if (type == GameEvent.LevelMedalsChanged)
            SetLevelMedals(e.value, e.level);
        else if (type == GameEvent.ControllerReady)
            ListenToController();
        WriteAll();
    }

    // A placement that undoes a pending removal of the same position takes
    // it out; any other is journalled. A name of no kind records nothing.
    public void JournalPlaced(string kindName, Vector3 position)
    {
        int k = KindOfName(kindName);
        if (k < 0)
            return;
        if (!TakeOut(removedJournal[k], position))
            placedJournal[k].Add(position);
    }

    public void JournalRemoved(string kindName, Vector3 position)
    {
        int k = KindOfName(kindName);
        if (k < 0)
            return;
        if (!TakeOut(placedJournal[k], position))
            removedJournal[k].Add(position);
    }

    // Kind by kind, its placements and then its removals.
    public void CommitJournal()
    {
        for (int k = 0; k < KindCount; ++k)
        {
            string name = NameOfKind(k);
            List<Vector3> placed = placedJournal[k];
            if (placed.Count > 0)
            {
                for (int i = 0; i < placed.Count; ++i)
                    AppendPosition(name, placed[i]);
                placed.Clear();
            }
            List<Vector3> removed = removedJournal[k];
            if (removed.Count > 0)
            {
                for (int i = 0; i < removed.Count; ++i)
                    RemovePosition(name, removed[i]);
                removed.Clear();
            }
        }
    }

    public void ClearJournal()
    {
        for (int k = 0; k < KindCount; ++k)
        {
            placedJournal[k].Clear();
            removedJournal[k].Clear();
        }
    }

    // The positions themselves stay.
    public void ClearCounts()
    {
        for (int k = 0; k < KindCount; ++k)
            positionCounts[k] = 0;
    }

    // A fresh board: no positions, the level's counters back at their start
    // values (each announced on the controller's hub), an empty journal.
    public void ResetBoard()
    {
        ClearCounts();
        GamePartners.ResetCounters();
        ClearJournal();
    }

    public void SetLevelRecord(int value, int level)
    {
        levelRecord.SetForLevel(value, level);
    }

    public void SetLevelMedals(int value, int level)
    {
        medals.SetForLevel(value, level);
    }

    // Every stored value into the preference store's memory; only Save
    // writes the store's file.
    public void WriteAll()
    {
        if (!loaded)
        {
            Debug.LogError("Saved progress: nothing written, the progress was never loaded");
            return;
        }
        PlayerPrefs.SetInt(keys[UnlockedKey], unlockedLevels);
        PlayerPrefs.SetInt(keys[LevelKey], currentLevel);
        PlayerPrefs.SetInt(keys[ModeKey], currentMode);
        PlayerPrefs.SetInt(keys[WavesKey], wavesDone);
        PlayerPrefs.SetInt(keys[LivesKey], lives);
        PlayerPrefs.SetInt(keys[FundsKey], funds);
        PlayerPrefs.SetInt(keys[ScoreKey], score);
        PlayerPrefs.SetInt(keys[ReservedKey], reserved1);
        PlayerPrefs.SetInt(keys[ReservedKey + 1], reserved2);
        PlayerPrefs.SetInt(keys[ReservedKey + 2], reserved3);
        PlayerPrefs.SetString(keys[TextKey], savedText ?? "");
        PlayerPrefs.SetInt(keys[InProgressKey], gameInProgress ? 1 : 0);
        for (int k = 0; k < KindCount; ++k)
            PlayerPrefs.SetInt(keys[CountKey + k], positionCounts[k]);
        for (int level = 1; level <= 9; ++level)
            PlayerPrefs.SetInt(keys[RecordKey + level - 1], levelRecord.GetForLevel(level));
        for (int level = 1; level <= 9; ++level)
            PlayerPrefs.SetInt(keys[MedalsKey + level - 1], medals.GetForLevel(level));
        if (!KnowsKindNames())
            return;
        for (int k = 0; k < KindCount; ++k)
            WritePositions(kindNames[k], positions[k], positionCounts[k]);
    }

    // WriteAll, then the store's one atomic write of its file.
    public void Save()
    {
        WriteAll();
        if (loaded)
            PlayerPrefs.Save();
    }

    // Every stored value, absent keys as their defaults. The stored board is
    // outside input: each count is kept within 0 to the capacity and within
    // the positions stored, and a kind whose positions do not read as finite
    // numbers loads empty (said in the log) while the rest loads.
    public void Load()
    {
        unlockedLevels = PlayerPrefs.GetInt(keys[UnlockedKey]);
        currentLevel = PlayerPrefs.GetInt(keys[LevelKey]);
        currentMode = PlayerPrefs.GetInt(keys[ModeKey]);
        wavesDone = PlayerPrefs.GetInt(keys[WavesKey]);
        lives = PlayerPrefs.GetInt(keys[LivesKey]);
        funds = PlayerPrefs.GetInt(keys[FundsKey]);
        score = PlayerPrefs.GetInt(keys[ScoreKey]);
        gameInProgress = PlayerPrefs.GetInt(keys[InProgressKey]) == 1;
        reserved1 = PlayerPrefs.GetInt(keys[ReservedKey]);
        reserved2 = PlayerPrefs.GetInt(keys[ReservedKey + 1]);
        reserved3 = PlayerPrefs.GetInt(keys[ReservedKey + 2]);
        savedText = PlayerPrefs.GetString(keys[TextKey]);
        for (int level = 1; level <= 9; ++level)
            levelRecord.SetForLevel(PlayerPrefs.GetInt(keys[RecordKey + level - 1]), level);
        for (int level = 1; level <= 9; ++level)
            medals.SetForLevel(PlayerPrefs.GetInt(keys[MedalsKey + level - 1]), level);
        for (int k = 0; k < KindCount; ++k)
            positionCounts[k] = Math.Min(Math.Max(PlayerPrefs.GetInt(keys[CountKey + k]), 0), Capacity);
        bool named = KnowsKindNames();
        for (int k = 0; k < KindCount; ++k)
            positionCounts[k] = named ? ReadPositions(kindNames[k], positions[k], positionCounts[k]) : 0;
        DropGameOfNoLevelOrMode();
        loaded = true;
    }

    // The store is outside input: a game in progress whose level or mode is
    // none of the game's cannot be continued (it would be played as no
    // level, or won with a record and medals after one wave), so it is
    // dropped as positions off the board are.
    private void DropGameOfNoLevelOrMode()
    {
        if (!gameInProgress || (currentLevel >= 1 && currentLevel <= LevelCount && currentMode >= 1 && currentMode <= ModeCount))
            return;
        Debug.LogError("Saved progress: the saved game's level " + currentLevel + " and mode " + currentMode +
                       " are not the game's; it is not continued");
        gameInProgress = false;
    }

    // A kind's committed positions as one float-array text; a count of 0
    // writes nothing, and a later load does not read the key.
    private void WritePositions(string kindName, Vector3[] kindPositions, int count)
    {
        if (count <= 0)
            return;
        PrefsArrayCodec.SetFloatArray(kindName, FlattenPositions(kindPositions, count));
    }

    // x, y, z of entries 0 to count - 1; none for no entries.
    private static float[] FlattenPositions(Vector3[] kindPositions, int count)
    {
        if (count <= 0)
            return null;
        float[] values = new float[3 * count];
        for (int i = 0; i < count; ++i)
        {
            values[3 * i] = kindPositions[i].x;
            values[3 * i + 1] = kindPositions[i].y;
            values[3 * i + 2] = kindPositions[i].z;
        }
        return values;
    }

    // Reads up to count positions into the kind's array and answers how many
    // it took: no more than the stored triples, and none when the text does
    // not read or holds a number that is not finite. Entries past the answer
    // keep their values; values past the count are ignored.
    private int ReadPositions(string kindName, Vector3[] kindPositions, int count)
    {
        if (count <= 0)
            return 0;
        float[] values;
        try
        {
            values = PrefsArrayCodec.GetFloatArray(kindName);
        }
        catch (FormatException)
        {
            Debug.LogError("Saved progress: the positions of " + kindName + " do not read as numbers; the kind loads empty");
            return 0;
        }
        catch (OverflowException)
        {
            Debug.LogError("Saved progress: the positions of " + kindName + " hold a number out of range; the kind loads empty");
            return 0;
        }
        int stored = Math.Min(count, values.Length / 3);
        for (int i = 0; i < 3 * stored; ++i)
        {
            if (float.IsNaN(values[i]) || float.IsInfinity(values[i]))
            {
                Debug.LogError("Saved progress: the positions of " + kindName + " hold a number that is not finite; the kind loads empty");
                return 0;
            }
        }
        for (int i = 0; i < stored; ++i)
            kindPositions[i] = new Vector3(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
        return stored;
    }

    private void AppendPosition(string kindName, Vector3 position)
    {
        int k = KindOfName(kindName);
        if (k < 0)
            return;
        int count = positionCounts[k];
        if (count >= Capacity)
        {
            Debug.LogError("Saved progress: " + kindName + " already holds " + Capacity + " positions; the placement at " + position + " is not kept");
            return;
        }
        positions[k][count] = position;
        positionCounts[k] = count + 1;
    }

    // The later entries move down one place; the old last slot keeps its
    // value. A position that is not there changes nothing.
    private void RemovePosition(string kindName, Vector3 position)
    {
        int k = KindOfName(kindName);
        if (k < 0)
            return;
        Vector3[] kindPositions = positions[k];
        int count = positionCounts[k];
        int found = -1;
        for (int i = 0; i < count; ++i)
        {
            if (SamePosition(kindPositions[i], position))
            {
                found = i;
                break;
            }
        }
        if (found < 0)
            return;
        for (int j = found; j < count - 1; ++j)
            kindPositions[j] = kindPositions[j + 1];
        positionCounts[k] = count - 1;
    }

    // Everything the other object holds, the record object and the journal
    // themselves included, and whether it was loaded.
    private void TakeOver(SavedProgress other)
    {
        if (ReferenceEquals(other, null) || ReferenceEquals(other, this))
            return;
        savedText = other.savedText;
        positions = other.positions;
        levelRecord = other.levelRecord;
        placedJournal = other.placedJournal;
        removedJournal = other.removedJournal;
        unlockedLevels = other.unlockedLevels;
        currentLevel = other.currentLevel;
        currentMode = other.currentMode;
        wavesDone = other.wavesDone;
        lives = other.lives;
        funds = other.funds;
        score = other.score;
        reserved1 = other.reserved1;
        reserved2 = other.reserved2;
        reserved3 = other.reserved3;
        positionCounts = other.positionCounts;
        medals = other.medals;
        gameInProgress = other.gameInProgress;
        loaded = other.loaded;
    }

    // The first entry equal to the position leaves the list.
    private static bool TakeOut(List<Vector3> journal, Vector3 position)
    {
        for (int i = 0; i < journal.Count; ++i)
        {
            if (SamePosition(journal[i], position))
            {
                journal.RemoveAt(i);
                return true;
            }
        }
        return false;
    }

    // Coordinate by coordinate as floats, with no tolerance.
    private static bool SamePosition(Vector3 a, Vector3 b)
    {
        return a.x.Equals(b.x) && a.y.Equals(b.y) && a.z.Equals(b.z);
    }

    private static bool KnowsKindNames()
    {
        if (kindNames != null)
            return true;
        if (!GamePartners.HasKindNames())
            return false;
        string[] names = new string[KindCount];
        for (int k = 0; k < KindCount; ++k)
            names[k] = GamePartners.KindNameOf(FirstKind + k);
        kindNames = names;
        return true;
    }

    // Exact text equality, kinds tried in order; -1 for none.
    private static int KindOfName(string kindName)
    {
        if (!KnowsKindNames())
            return -1;
        for (int k = 0; k < KindCount; ++k)
        {
            if (string.Equals(kindNames[k], kindName))
                return k;
        }
        return -1;
    }

    private static string NameOfKind(int k)
    {
        return KnowsKindNames() ? kindNames[k] : null;
    }
}
