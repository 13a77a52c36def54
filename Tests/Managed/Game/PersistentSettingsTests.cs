using System;
using ZorvaEngine;

// The settings kept across scenes: the first object loads the progress and
// takes its unlocked count and records, a later copy removes itself, and
// unlocking and the level start are announced on its own hub.
public static class PersistentSettingsTests
{
    const string UnlockedKey = "progress.unlockedLevels";

    public static string TheUnlockedCountAndRecordsComeFromTheStore()
    {
        Checks c = new Checks();
        // Stored count (int.MinValue: never stored) -> the count.
        int[,] rows = { { int.MinValue, 3 }, { 0, 3 }, { -2, 3 }, { 1, 1 }, { 4, 4 }, { 9, 9 }, { 10, 9 }, { 1000, 9 } };
        for (int i = 0; i < rows.GetLength(0); ++i)
        {
            int stored = rows[i, 0];
            c.Row("stored " + (stored == int.MinValue ? "nothing" : stored.ToString()));
            GameStatics.ResetProgress();
            PlayerPrefs.DeleteAll();
            if (stored != int.MinValue)
                PlayerPrefs.SetInt(UnlockedKey, stored);
            PlayerPrefs.SetInt("progress.record3", 700);
            PlayerPrefs.SetInt("progress.medals3", 2);
            PersistentSettings keeper = GameStatics.NewKeeper(c.Make(SavedProgress.KeeperObjectName));
            c.True(PersistentSettings.instanceExists, "the first object is kept");
            c.Equal(rows[i, 1], keeper.unlockedLevels, "unlocked levels");
            c.Same(SavedProgress.Instance.levelRecord, keeper.stats, "the record shared with the progress");
            c.Equal(700, keeper.stats.GetForLevel(3), "the stored record");
            c.Equal(2, keeper.medals.GetForLevel(3), "the stored medals");
            keeper.medals.SetForLevel(5, 3);
            c.Equal(2, SavedProgress.Instance.medals.GetForLevel(3), "the medals are a copy");
            c.Report();
        }
        return c.Report();
    }

    static PersistentSettings first;
    static PersistentSettings second;

    // Two settings objects, the second waking while the first is kept.
    public static string MakeTwo()
    {
        GameStatics.ResetProgress();
        PlayerPrefs.DeleteAll();
        first = GameStatics.NewKeeper(new GameObject(SavedProgress.KeeperObjectName));
        first.chosenLevel = 6;
        first.difficulty = 3;
        second = new GameObject(SavedProgress.KeeperObjectName).AddComponent<PersistentSettings>();
        return second == null ? "the second copy is gone before the end of its frame" : "";
    }

    public static string CheckTwo()
    {
        Checks c = new Checks();
        c.True(second == null, "the second copy destroyed itself");
        c.True(first != null, "the first is still there");
        c.True(first.chosenLevel == 6 && first.difficulty == 3, "with its values");
        c.Same(first, GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>(), "and is the one found by name");
        if (first != null)
            ZorvaEngine.Object.DestroyImmediate(first.gameObject);
        return c.Report();
    }

    public static string UnlockingAndTheLevelStartAreAnnounced()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        PlayerPrefs.DeleteAll();
        PersistentSettings keeper = GameStatics.NewKeeper(c.Make(SavedProgress.KeeperObjectName));
        GameRulesTests.Recorder recorder = new GameRulesTests.Recorder();
        keeper.hub.AddListener(recorder);
        c.Same(keeper.hub, keeper.get_hub(), "get_hub");
        // Chosen, unlocked -> unlocked after, events.
        object[][] rows = {
            new object[] { 4, 4, 5, "6:0,0,5,0,0,0,0,0" }, new object[] { 2, 4, 4, "" }, new object[] { 8, 8, 9, "6:0,0,9,0,0,0,0,0" },
            new object[] { 9, 9, 9, "" }, new object[] { 5, 3, 3, "" }, new object[] { 1, 1, 2, "6:0,0,2,0,0,0,0,0" },
        };
        foreach (object[] row in rows)
        {
            c.Row("level " + row[0] + " won with " + row[1] + " unlocked");
            keeper.chosenLevel = (int)row[0];
            keeper.unlockedLevels = (int)row[1];
            keeper.UnlockNextLevel();
            c.Equal((int)row[2], keeper.unlockedLevels, "unlocked after");
            c.Equal((string)row[3], recorder.Take(), "events");
        }
        c.Row("announcements");
        keeper.PublishLevelStarted();
        c.Equal("10:0,0,0,0,0,0,0,0", recorder.Take(), "the level start carries nothing");
        keeper.unlockedLevels = 7;
        keeper.Publish(GameEvent.LevelUnlocked);
        c.Equal("6:0,0,7,0,0,0,0,0", recorder.Take(), "Publish carries the unlocked count");
        return c.Report();
    }
}
