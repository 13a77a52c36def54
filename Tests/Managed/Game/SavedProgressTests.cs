using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

public static class SavedProgressTests
{
    // The play scene as the progress sees it: the keeper (which has loaded),
    // the level controller, the progress component listening on both hubs.
    class Scene
    {
        public PersistentSettings keeper;
        public GameController controller;
        public SavedProgress progress;

        public Scene(Checks c)
        {
            GameStatics.ResetProgress();
            keeper = GameStatics.NewKeeper(c.Make(SavedProgress.KeeperObjectName));
            controller = c.Make(SavedProgress.ControllerObjectName).AddComponent<GameController>();
            GameStatics.SetRunningController(controller);
            progress = c.Make("Progress").AddComponent<SavedProgress>();
            c.Same(progress, SavedProgress.Instance, "the scene component is the instance");
            KeeperEvent(GameEvent.ControllerReady, 0, 0);
        }

        public void KeeperEvent(int type, int level, int value)
        {
            GameStatics.Announce(keeper.hub, type, level, value);
        }

        public void Board(int type, int kind, int newKind, Vector3 position)
        {
            GameEvent e = new GameEvent();
            e.type = type;
            e.kind = kind;
            e.newKind = newKind;
            e.position = position;
            controller.hub.Broadcast(e);
        }

        // An event of the controller with one value in the field its type uses.
        public void Level(int type, int value)
        {
            controller.hub.Broadcast(GameStatics.EventWith(type, value));
        }
    }

    static Vector3 V(float x, float y, float z)
    {
        return new Vector3(x, y, z);
    }

    static string Positions(SavedProgress p, int k, int slots)
    {
        List<string> parts = new List<string>();
        for (int i = 0; i < slots; ++i)
        {
            Vector3 v = p.positions[k][i];
            parts.Add("(" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + ")");
        }
        return p.positionCounts[k] + ":" + string.Join("", parts.ToArray());
    }

    static string Num(float f)
    {
        return f.ToString("R", CultureInfo.InvariantCulture);
    }

    // The series whose store file the native test reads back: board changes,
    // waves, lives, funds, score, the level and mode, an unlock, records and
    // medals for levels 0, 3 and 10, a board change and an unknown type, then
    // the end of the wave's commit; Save follows.
    public static string ScriptedSeriesThenCommit()
    {
        Checks c = new Checks();
        PlayerPrefs.DeleteAll();
        Scene s = new Scene(c);
        c.Equal(0, s.progress.unlockedLevels, "a fresh store loads no unlocked levels");
        s.Level(GameEvent.LevelStarted, 3);
        s.Level(GameEvent.ModeChosen, 2);
        c.True(!s.progress.gameInProgress, "the level and mode start no game");
        s.Board(GameEvent.Placed, 11, 0, V(1, 2, 3));
        s.Board(GameEvent.Placed, 11, 0, V(4.5f, -13.2f, 0.1f));
        s.Board(GameEvent.Placed, 12, 0, V(0, 0, 0));
        s.Board(GameEvent.Replaced, 12, 13, V(0, 0, 0));
        s.Board(GameEvent.Removed, 11, 0, V(1, 2, 3));
        s.Board(GameEvent.Removed, 14, 0, V(7, 7, 7));
        s.Board(GameEvent.Placed, 28, 0, V(-12.5f, 6.75f, 2.6f));
        s.Board(GameEvent.Placed, 29, 0, V(9, 9, 9));
        s.Level(GameEvent.WavesChanged, 4);
        s.Level(GameEvent.LivesChanged, 17);
        s.Level(GameEvent.FundsChanged, 950);
        s.Level(GameEvent.ScoreChanged, 1234);
        s.KeeperEvent(GameEvent.LevelUnlocked, 4, 0);
        s.KeeperEvent(GameEvent.LevelRecordChanged, 0, 5);
        s.KeeperEvent(GameEvent.LevelRecordChanged, 3, 700);
        s.KeeperEvent(GameEvent.LevelRecordChanged, 10, 9);
        s.KeeperEvent(GameEvent.LevelMedalsChanged, 0, 1);
        s.KeeperEvent(GameEvent.LevelMedalsChanged, 3, 2);
        s.KeeperEvent(GameEvent.LevelMedalsChanged, 10, 1);
        s.Board(GameEvent.BoardChanged, 11, 0, V(4.5f, -13.2f, 0.1f));
        s.Level(99, 5);
        c.Equal(0, s.progress.positionCounts[0], "nothing is committed before the wave ends");
        c.True(!PlayerPrefs.HasKey(GameConstants.unitKindNames[0]), "no positions written before the commit");
        s.progress.CommitJournal();
        c.Equal(700, s.keeper.stats.GetForLevel(3), "the keeper shares the record");
        c.Equal("1:(4.5,-13.2,0.1)", Positions(s.progress, 0, 1), "kind 11");
        c.Equal("0:(0,0,0)", Positions(s.progress, 1, 1), "kind 12");
        c.Equal("1:(0,0,0)", Positions(s.progress, 2, 1), "kind 13");
        c.Equal("0:(0,0,0)", Positions(s.progress, 3, 1), "kind 14");
        c.Equal("1:(-12.5,6.75,2.6)", Positions(s.progress, 17, 1), "kind 28");
        c.Equal(0, GameStatics.JournalLength(s.progress), "the commit empties the journal");
        return c.Report();
    }

    // Row: an event type and whether it makes the game one in progress.
    static readonly object[][] InProgressRows = {
        new object[] { "Placed", true }, new object[] { "Replaced", true }, new object[] { "Removed", true },
        new object[] { "BoardChanged", false }, new object[] { "LevelStarted", false }, new object[] { "LevelUnlocked", false },
        new object[] { "WavesChanged", true }, new object[] { "LivesChanged", true }, new object[] { "FundsChanged", true },
        new object[] { "ControllerReady", false }, new object[] { "ScoreChanged", false }, new object[] { "ModeChosen", false },
        new object[] { "LevelRecordChanged", false }, new object[] { "LevelMedalsChanged", false }, new object[] { "unknown", false },
    };

    public static string EachEventTypeSetsTheGameInProgressAsItsColumnSays()
    {
        Checks c = new Checks();
        foreach (object[] row in InProgressRows)
        {
            string name = (string)row[0];
            c.Row(name);
            PlayerPrefs.DeleteAll();
            Scene s = new Scene(c);
            int type = name == "unknown" ? 0 : (int)typeof(GameEvent).GetField(name).GetValue(null);
            GameEvent e = new GameEvent();
            e.type = type;
            e.kind = 11;
            e.newKind = 12;
            e.level = 2;
            e.position = V(1, 1, 1);
            PlayerPrefs.SetInt("progress.inProgress", 5);
            bool keepers = type == GameEvent.LevelUnlocked || type == GameEvent.ControllerReady || type == GameEvent.LevelRecordChanged ||
                           type == GameEvent.LevelMedalsChanged;
            (keepers ? s.keeper.hub : s.controller.hub).Broadcast(e);
            c.Equal((bool)row[1], s.progress.gameInProgress, "in progress");
            c.Equal((bool)row[1] ? 1 : 0, PlayerPrefs.GetInt("progress.inProgress"), "every type writes every value");
            c.DestroyMade();
        }
        return c.Report();
    }

    // Row: committed positions of one kind, the wave's journal (+ placed,
    // - removed, in order) and the kind's count and first slots after the
    // commit.
    static readonly string[][] JournalRows = {
        new string[] { "placed and removed in one wave", "", "+a -a", "0:(0,0,0)(0,0,0)" },
        new string[] { "removed and placed back", "a", "-a +a", "1:(1,0,0)(0,0,0)" },
        new string[] { "the middle of three removed", "a b c", "-b", "2:(1,0,0)(3,0,0)(3,0,0)" },
        new string[] { "the first of three removed", "a b c", "-a", "2:(2,0,0)(3,0,0)(3,0,0)" },
        new string[] { "the last of three removed", "a b c", "-c", "2:(1,0,0)(2,0,0)(3,0,0)" },
        new string[] { "placements before removals", "a b", "-a +c", "2:(2,0,0)(3,0,0)(3,0,0)" },
        new string[] { "a removal of what is not there", "a b", "-c", "2:(1,0,0)(2,0,0)" },
        new string[] { "a position placed twice", "", "+a +a -a", "1:(1,0,0)(0,0,0)" },
        new string[] { "the lowest equal entry removed", "a b a", "-a", "2:(2,0,0)(1,0,0)(1,0,0)" },
        new string[] { "a negative zero equals zero", "z", "-n", "0:(0,0,0)" },
    };

    static Vector3 Named(char name)
    {
        switch (name)
        {
            case 'a': return V(1, 0, 0);
            case 'b': return V(2, 0, 0);
            case 'c': return V(3, 0, 0);
            case 'z': return V(0, 0, 0);
            default: return V(-0.0f, 0, 0);
        }
    }

    public static string TheJournalCommitsPlacementsThenRemovalsKindByKind()
    {
        Checks c = new Checks();
        string name = GameConstants.unitKindNames[5];
        foreach (string[] row in JournalRows)
        {
            c.Row(row[0]);
            PlayerPrefs.DeleteAll();
            Scene s = new Scene(c);
            foreach (string p in row[1].Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries))
                s.progress.JournalPlaced(name, Named(p[0]));
            s.progress.CommitJournal();
            foreach (string step in row[2].Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries))
            {
                if (step[0] == '+')
                    s.Board(GameEvent.Placed, 16, 0, Named(step[1]));
                else
                    s.Board(GameEvent.Removed, 16, 0, Named(step[1]));
            }
            s.progress.CommitJournal();
            int slots = row[3].Split('(').Length - 1;
            c.Equal(row[3], Positions(s.progress, 5, slots), "the kind after the commit");
            c.Equal(0, GameStatics.JournalLength(s.progress), "the journal after the commit");
            for (int k = 0; k < SavedProgress.KindCount; ++k)
                if (k != 5)
                    c.Equal(0, s.progress.positionCounts[k], "kind " + (11 + k) + " untouched");
            c.DestroyMade();
        }

        c.Row("a replacement");
        PlayerPrefs.DeleteAll();
        Scene r = new Scene(c);
        r.progress.JournalPlaced(GameConstants.unitKindNames[0], V(1, 0, 0));
        r.progress.JournalPlaced(GameConstants.unitKindNames[0], V(2, 0, 0));
        r.progress.CommitJournal();
        r.Board(GameEvent.Replaced, 11, 20, V(1, 0, 0));
        r.progress.CommitJournal();
        c.Equal("1:(2,0,0)", Positions(r.progress, 0, 1), "gone from the old kind");
        c.Equal("1:(1,0,0)", Positions(r.progress, 9, 1), "appended to the new kind");
        r.Board(GameEvent.Placed, 11, 0, V(5, 0, 0));
        r.Board(GameEvent.Removed, 20, 0, V(5, 0, 0));
        r.Board(GameEvent.Placed, 10, 0, V(6, 0, 0));
        c.Equal(2, GameStatics.JournalLength(r.progress), "a journal per kind; codes of no kind journal nothing");
        r.progress.ClearJournal();
        c.Equal(0, GameStatics.JournalLength(r.progress), "ClearJournal empties every kind's lists");
        List<Vector3>[] before = GameStatics.Journal(r.progress, "placedJournal");
        r.Board(GameEvent.Placed, 11, 0, V(5, 0, 0));
        r.progress.CommitJournal();
        c.Same(before[0], GameStatics.Journal(r.progress, "placedJournal")[0], "the lists are emptied, not replaced");
        c.DestroyMade();
        return c.Report();
    }

    // 230 positions of one kind are kept and written; the 231st is refused.
    public static string AFullKindWritesAllItsPositionsAndRefusesOneMore()
    {
        Checks c = new Checks();
        PlayerPrefs.DeleteAll();
        Scene s = new Scene(c);
        string name = GameConstants.unitKindNames[17];
        for (int i = 0; i < SavedProgress.Capacity; ++i)
            s.progress.JournalPlaced(name, V(i, -i * 0.5f, 2.6f));
        s.progress.CommitJournal();
        s.progress.JournalPlaced(name, V(1000, 0, 0));
        s.progress.CommitJournal();
        c.Equal(SavedProgress.Capacity, s.progress.positionCounts[17], "the count stays at the capacity");
        c.Equal(SavedProgress.Capacity, s.progress.positions[17].Length, "the array is never replaced");
        s.progress.WriteAll();
        string[] numbers = PlayerPrefs.GetString(name).Split('|');
        c.Equal(3 * SavedProgress.Capacity, numbers.Length, "690 numbers");
        c.Equal("229", numbers[3 * 229], "the last position's x");
        c.Equal("-114.5", numbers[3 * 229 + 1], "the last position's y");
        c.Equal("2.6", numbers[3 * 229 + 2], "the last position's z");

        // A kind with count 0 writes nothing under its name, and a load does
        // not read it.
        PlayerPrefs.SetString(GameConstants.unitKindNames[4], "not numbers");
        s.progress.WriteAll();
        c.Equal("not numbers", PlayerPrefs.GetString(GameConstants.unitKindNames[4]), "an empty kind's key keeps what it held");
        s.progress.Load();
        c.Equal(0, s.progress.positionCounts[4], "an empty kind's key is not read");
        c.Equal(SavedProgress.Capacity, s.progress.positionCounts[17], "the full kind loads whole");
        return c.Report();
    }

    // The keys are 48 different texts, none a kind's name.
    public static string TheKeysAreDistinctFromEachOtherAndTheKindNames()
    {
        Checks c = new Checks();
        string[] keys = GameStatics.Keys();
        c.Equal(48, keys.Length, "48 keys");
        Dictionary<string, bool> seen = new Dictionary<string, bool>();
        foreach (string name in GameConstants.unitKindNames)
            seen[name] = true;
        foreach (string key in keys)
        {
            c.True(!seen.ContainsKey(key), "a key repeated or a kind's name: " + key);
            seen[key] = true;
        }
        return c.Report();
    }

    // The stored values before the start-up of the scene.
    static void StoreSave()
    {
        PlayerPrefs.DeleteAll();
        PlayerPrefs.SetInt("progress.unlockedLevels", 6);
        PlayerPrefs.SetInt("progress.level", 5);
        PlayerPrefs.SetInt("progress.mode", 3);
        PlayerPrefs.SetInt("progress.wavesDone", 12);
        PlayerPrefs.SetInt("progress.lives", 9);
        PlayerPrefs.SetInt("progress.funds", 1500);
        PlayerPrefs.SetInt("progress.score", 4321);
        PlayerPrefs.SetInt("progress.inProgress", 1);
        PlayerPrefs.SetString("progress.text", "kept");
        PlayerPrefs.SetInt("progress.record2", 880);
        PlayerPrefs.SetInt("progress.medals2", 3);
        PlayerPrefs.SetInt("progress.count1", 2);
        PlayerPrefs.SetString(GameConstants.unitKindNames[1], "1|2|3|4|5|6");
    }

    static void CheckSave(Checks c, SavedProgress p)
    {
        c.Equal(6, PlayerPrefs.GetInt("progress.unlockedLevels"), "unlocked levels in the store");
        c.Equal(5, PlayerPrefs.GetInt("progress.level"), "level in the store");
        c.Equal(1500, PlayerPrefs.GetInt("progress.funds"), "funds in the store");
        c.Equal(880, PlayerPrefs.GetInt("progress.record2"), "record in the store");
        c.Equal(3, PlayerPrefs.GetInt("progress.medals2"), "medals in the store");
        c.Equal(2, PlayerPrefs.GetInt("progress.count1"), "count in the store");
        c.Equal("kept", PlayerPrefs.GetString("progress.text"), "text in the store");
        c.Equal("1|2|3|4|5|6", PlayerPrefs.GetString(GameConstants.unitKindNames[1]), "positions in the store");
        c.Equal(10, PlayerPrefs.GetInt("progress.score"), "the event's own value written");
        c.Equal(6, p.unlockedLevels, "unlocked levels held");
        c.Equal(880, p.levelRecord.GetForLevel(2), "record held");
        c.Equal(3, p.medals.GetForLevel(2), "medals held");
    }

    public static string TheKeepersLoadBeforeRegistrationIsKept()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        StoreSave();
        SavedProgress placeholder = SavedProgress.Instance;
        PersistentSettings keeper = c.Make(SavedProgress.KeeperObjectName).AddComponent<PersistentSettings>();
        c.Same(placeholder.levelRecord, keeper.stats, "the keeper's load reached the placeholder");
        SavedProgress progress = c.Make("Progress").AddComponent<SavedProgress>();
        c.Same(progress, SavedProgress.Instance, "the component became the instance");
        c.Same(keeper.stats, progress.levelRecord, "the instance holds the keeper's record object");
        c.Equal(3, keeper.medals.GetForLevel(2), "the keeper copied the medals");
        c.Equal(2, progress.positionCounts[1], "the board taken over");
        c.Equal(4f, progress.positions[1][1].x, "the positions taken over");
        keeper.hub.Broadcast(ScoreEvent(10));
        CheckSave(c, progress);
        // A second component of a later scene changes nothing.
        SavedProgress later = c.Make("Progress2").AddComponent<SavedProgress>();
        c.Same(progress, SavedProgress.Instance, "a later component changes nothing");
        keeper.hub.Broadcast(ScoreEvent(10));
        c.Equal(1, later.unlockedLevels, "the later component keeps its construction values");
        c.True(!ReferenceEquals(later.levelRecord, keeper.stats), "the later component has a record of its own");
        return c.Report();
    }

    public static string TheRegistrationBeforeTheKeepersLoadIsKept()
    {
        Checks c = new Checks();
        PersistentSettings keeper;
        SavedProgress progress = RegisteredBeforeLoad(c, out keeper);
        GameStatics.LoadKeeper(keeper);
        c.Same(keeper.stats, progress.levelRecord, "the keeper shares the instance's record");
        keeper.hub.Broadcast(ScoreEvent(10));
        CheckSave(c, progress);
        return c.Report();
    }

    static GameEvent ScoreEvent(int score)
    {
        return GameStatics.EventWith(GameEvent.ScoreChanged, score);
    }

    // The stored save, a keeper that has not loaded yet and a registered
    // progress component: the keeper's own load on waking went to a
    // placeholder that is then dropped.
    static SavedProgress RegisteredBeforeLoad(Checks c, out PersistentSettings keeper)
    {
        GameStatics.ResetProgress();
        StoreSave();
        keeper = GameStatics.NewKeeper(c.Make(SavedProgress.KeeperObjectName));
        GameStatics.NewProgressPlaceholder();
        SavedProgress progress = c.Make("Progress").AddComponent<SavedProgress>();
        c.Same(progress, SavedProgress.Instance, "the component became the instance");
        return progress;
    }

    // Nobody loads: the events change the values held but write nothing.
    public static string AProgressNeverLoadedWritesNothing()
    {
        Checks c = new Checks();
        PersistentSettings keeper;
        SavedProgress progress = RegisteredBeforeLoad(c, out keeper);
        keeper.hub.Broadcast(ScoreEvent(77));
        progress.Save();
        c.Equal(77, progress.score, "the event's value held");
        c.Equal(4321, PlayerPrefs.GetInt("progress.score"), "the stored score untouched");
        c.Equal(6, PlayerPrefs.GetInt("progress.unlockedLevels"), "the stored unlocked levels untouched");
        return c.Report();
    }

    // What the saved progress held when the new game's events came.
    class ResetWatcher : GameEventListener
    {
        readonly SavedProgress progress;
        public readonly List<string> types = new List<string>();
        public int countsAtFirst = -1;
        public int journalAtFirst = -1;

        public ResetWatcher(SavedProgress progress)
        {
            this.progress = progress;
        }

        public void OnGameEvent(GameEvent e)
        {
            if (types.Count == 0)
            {
                countsAtFirst = 0;
                foreach (int count in progress.positionCounts)
                    countsAtFirst += count;
                journalAtFirst = GameStatics.JournalLength(progress);
            }
            types.Add(e.type == GameEvent.FundsChanged ? "funds" : e.type == GameEvent.ScoreChanged ? "score"
                      : e.type == GameEvent.WavesChanged ? "waves" : e.type == GameEvent.LivesChanged ? "lives" : e.type.ToString());
        }
    }

    // A fresh board: counts, then the counters' reset (announced on the
    // controller's hub), then the journal.
    public static string ResetBoardClearsCountsThenResetsTheCountersThenTheJournal()
    {
        Checks c = new Checks();
        PlayerPrefs.DeleteAll();
        Scene s = new Scene(c);
        s.progress.JournalPlaced(GameConstants.unitKindNames[2], V(1, 1, 1));
        s.progress.CommitJournal();
        s.Board(GameEvent.Placed, 13, 0, V(2, 2, 2));
        DifficultyRules.currentDifficulty = GameConstants.difficultyNormal;
        ResetWatcher watcher = new ResetWatcher(s.progress);
        s.controller.hub.AddListener(watcher);
        s.progress.ResetBoard();
        c.Equal("funds,score,waves,lives", string.Join(",", watcher.types.ToArray()), "the counters reset once, each announced");
        c.Equal(0, watcher.countsAtFirst, "the counts were cleared first");
        c.Equal(1, watcher.journalAtFirst, "the journal was still there");
        c.Equal(0, GameStatics.JournalLength(s.progress), "then the journal is empty");
        c.Equal(800, s.progress.funds, "the announced funds are kept");
        c.Equal(20, s.progress.lives, "the announced lives are kept");
        c.Equal(1f, s.progress.positions[2][0].x, "the positions themselves stay");
        c.Equal(800, PlayerPrefs.GetInt("progress.funds"), "and written");
        c.Equal(0, PlayerPrefs.GetInt("progress.count2"), "the cleared count written");
        s.progress.positionCounts[3] = 4;
        s.progress.ClearCounts();
        c.Equal(0, s.progress.positionCounts[3], "ClearCounts");
        return c.Report();
    }

    // Row: what one kind's keys hold (the count, then the text; an int
    // where the text should be when it starts with '#'), the count it
    // loads with and whether a log line says it loads empty.
    static readonly object[][] BadStoreRows = {
        new object[] { "negative count", "-5", "1|2|3", 0 },
        new object[] { "zero count", "0", "not read", 0 },
        new object[] { "count 230", "230", Numbers(690), 230 },
        new object[] { "count 231", "231", Numbers(693), 230 },
        new object[] { "count 2^31 - 1", "2147483647", "1|2|3", 1 },
        new object[] { "count beyond the triples", "3", "1|2|3|4|5|6|7", 2 },
        new object[] { "more numbers than the count", "1", "1|2|3|4|5|6", 1 },
        new object[] { "no text", "2", null, 0 },
        new object[] { "an empty text", "1", "", 0 },
        new object[] { "separators only", "1", "||", 0 },
        new object[] { "NaN", "1", "NaN|1|2", 0 },
        new object[] { "Infinity", "1", "1|Infinity|2", 0 },
        new object[] { "a NaN past the count", "1", "1|2|3|NaN", 1 },
        new object[] { "1e39", "1", "1|2|1e39", 0 },
        new object[] { "decimal commas", "1", "1,5|2,5|3", 0 },
        new object[] { "an int where the text belongs", "1", "#123", 0 },
        new object[] { "a text where the count belongs", "'3", "1|2|3", 0 },
        new object[] { "words", "2", "1|2|3|a|b|c", 0 },
    };

    static string Numbers(int n)
    {
        string[] parts = new string[n];
        for (int i = 0; i < n; ++i)
            parts[i] = (i * 0.25f).ToString(CultureInfo.InvariantCulture);
        return string.Join("|", parts);
    }

    // The bad kind is kind 11 + 4; its neighbours and the other values load.
    public static string ABadStoreLoadsWithinItsBoundsAndTheRestLoads()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        SavedProgress p = SavedProgress.Instance;
        string bad = GameConstants.unitKindNames[4];
        foreach (object[] row in BadStoreRows)
        {
            c.Row((string)row[0]);
            PlayerPrefs.DeleteAll();
            for (int k = 0; k < SavedProgress.KindCount; ++k)
                p.positions[k][0] = V(-1, -1, -1);
            PlayerPrefs.SetInt("progress.count3", 1);
            PlayerPrefs.SetString(GameConstants.unitKindNames[3], "7|8|9");
            PlayerPrefs.SetInt("progress.count5", 1);
            PlayerPrefs.SetString(GameConstants.unitKindNames[5], "4|5|6");
            string count = (string)row[1];
            if (count.StartsWith("'"))
                PlayerPrefs.SetString("progress.count4", count.Substring(1));
            else
                PlayerPrefs.SetInt("progress.count4", int.Parse(count));
            string text = (string)row[2];
            if (text != null && text.StartsWith("#"))
                PlayerPrefs.SetInt(bad, int.Parse(text.Substring(1)));
            else if (text != null)
                PlayerPrefs.SetString(bad, text);
            PlayerPrefs.SetInt("progress.funds", 321);
            PlayerPrefs.SetInt("progress.record9", 99);
            c.Equal(null, Checks.Raised(p.Load), "no error leaves the load");
            c.Equal((int)row[3], p.positionCounts[4], "the bad kind's count");
            c.Equal("1:(7,8,9)", Positions(p, 3, 1), "the kind before it");
            c.Equal("1:(4,5,6)", Positions(p, 5, 1), "the kind after it");
            c.Equal(321, p.funds, "the funds");
            c.Equal(99, p.levelRecord.GetForLevel(9), "the last record");
            for (int k = 0; k < SavedProgress.KindCount; ++k)
            {
                c.True(p.positionCounts[k] >= 0 && p.positionCounts[k] <= SavedProgress.Capacity, "count " + k + " in range");
                foreach (Vector3 v in p.positions[k])
                    c.True(!float.IsNaN(v.x + v.y + v.z) && !float.IsInfinity(v.x + v.y + v.z), "kind " + k + " finite");
            }
            if ((int)row[3] == 0)
                c.Equal("0:(-1,-1,-1)", Positions(p, 4, 1), "a kind that loads empty keeps its slots");
        }

        c.Row("in progress");
        foreach (int stored in new int[] { 1, 2, -1, 0 })
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("progress.inProgress", stored);
            PlayerPrefs.SetInt("progress.level", 2);
            PlayerPrefs.SetInt("progress.mode", 1);
            p.Load();
            c.Equal(stored == 1, p.gameInProgress, "stored " + stored);
        }
        PlayerPrefs.DeleteAll();
        p.Load();
        c.Equal(0, p.unlockedLevels, "a fresh store unlocks no level");
        c.Equal("", p.savedText, "a fresh store's text");
        return c.Report();
    }

    // A load into an object that held a bigger board keeps the slots past the
    // stored count.
    public static string ALoadKeepsTheSlotsPastTheCount()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        SavedProgress p = SavedProgress.Instance;
        PlayerPrefs.DeleteAll();
        PlayerPrefs.SetInt("progress.count0", 3);
        PlayerPrefs.SetString(GameConstants.unitKindNames[0], "1|1|1|2|2|2|3|3|3");
        p.Load();
        PlayerPrefs.SetInt("progress.count0", 1);
        PlayerPrefs.SetString(GameConstants.unitKindNames[0], "9|9|9");
        p.Load();
        c.Equal("1:(9,9,9)(2,2,2)(3,3,3)", Positions(p, 0, 3), "stale slots kept");
        return c.Report();
    }

    // What a load gave, for another process to compare: every value, then
    // each kind's count and its first count + 1 slots.
    public static string LoadedState()
    {
        SavedProgress p = SavedProgress.Instance;
        List<string> o = new List<string>();
        o.Add("unlocked " + p.unlockedLevels + " level " + p.currentLevel + " mode " + p.currentMode + " waves " + p.wavesDone +
              " lives " + p.lives + " funds " + p.funds + " score " + p.score + " reserved " + p.reserved1 + "," + p.reserved2 + "," + p.reserved3 +
              " text '" + p.savedText + "' inProgress " + p.gameInProgress);
        List<string> records = new List<string>();
        for (int level = 1; level <= 9; ++level)
            records.Add(p.levelRecord.GetForLevel(level) + "/" + p.medals.GetForLevel(level));
        o.Add("records " + string.Join(" ", records.ToArray()));
        for (int k = 0; k < SavedProgress.KindCount; ++k)
            o.Add("kind " + (11 + k) + " " + Positions(p, k, Math.Min(p.positionCounts[k] + 1, SavedProgress.Capacity)));
        return string.Join("\n", o.ToArray());
    }

    public static string Save()
    {
        SavedProgress.Instance.Save();
        return "";
    }

    public static string LoadFresh()
    {
        GameStatics.ResetProgress();
        SavedProgress.Instance.Load();
        return "";
    }
}
