using System;
using ZorvaEngine;

public static class LevelRecordTests
{
    // Row: a level, the value set for it, what reading it gives afterwards
    // and whether the nine values changed.
    static readonly int[][] Rows = {
        new int[] { 0, 5, -1, 0 },
        new int[] { 1, 11, 11, 1 },
        new int[] { 3, 700, 700, 1 },
        new int[] { 9, -4, -4, 1 },
        new int[] { 10, 5, -1, 0 },
        new int[] { -1, 5, -1, 0 },
        new int[] { int.MaxValue, 5, -1, 0 },
    };

    static int[] Values(LevelRecord r)
    {
        return new int[] { r.level1, r.level2, r.level3, r.level4, r.level5, r.level6, r.level7, r.level8, r.level9 };
    }

    static int[] Values(MedalsHolder m)
    {
        return new int[] { m.level1, m.level2, m.level3, m.level4, m.level5, m.level6, m.level7, m.level8, m.level9 };
    }

    static string Text(int[] values)
    {
        return string.Join(",", Array.ConvertAll(values, v => v.ToString()));
    }

    public static string BothRecordsGetAndSetLevelsOneToNineOnly()
    {
        Checks c = new Checks();
        foreach (int[] row in Rows)
        {
            c.Row("level " + row[0]);
            LevelRecord record = new LevelRecord();
            MedalsHolder medals = new MedalsHolder();
            c.Equal("0,0,0,0,0,0,0,0,0", Text(Values(record)), "a new record is nine zeros");
            for (int level = 1; level <= 9; ++level)
            {
                record.SetForLevel(100 + level, level);
                medals.SetForLevel(200 + level, level);
            }
            record.SetForLevel(row[1], row[0]);
            medals.SetForLevel(row[1], row[0]);
            c.Equal(row[2] == -1 ? -1 : row[1], record.GetForLevel(row[0]), "the record read back");
            c.Equal(row[2] == -1 ? -1 : row[1], medals.GetForLevel(row[0]), "the medals read back");
            int[] expectedRecord = { 101, 102, 103, 104, 105, 106, 107, 108, 109 };
            int[] expectedMedals = { 201, 202, 203, 204, 205, 206, 207, 208, 209 };
            if (row[3] == 1)
            {
                expectedRecord[row[0] - 1] = row[1];
                expectedMedals[row[0] - 1] = row[1];
            }
            c.Equal(Text(expectedRecord), Text(Values(record)), "the record's nine values");
            c.Equal(Text(expectedMedals), Text(Values(medals)), "the medals' nine values");
            for (int level = 1; level <= 9; ++level)
                c.Equal(expectedRecord[level - 1], record.GetForLevel(level), "record level " + level);
        }
        return c.Report();
    }

    public static string AMedalsCopyIsAValueAndTheRecordIsShared()
    {
        Checks c = new Checks();
        PersistentSettings keeper = GameStatics.NewKeeper(c.Make(SavedProgress.KeeperObjectName));
        keeper.medals.SetForLevel(3, 2);
        MedalsHolder copy = keeper.medals;
        copy.SetForLevel(9, 2);
        c.Equal(3, keeper.medals.GetForLevel(2), "the keeper's medals after a copy changed");
        c.Equal(9, copy.GetForLevel(2), "the copy changed");
        LevelRecord shared = keeper.stats;
        shared.SetForLevel(500, 4);
        c.Equal(500, keeper.stats.GetForLevel(4), "the record is one object");
        return c.Report();
    }

    // The display's fixture: the keeper on its level, the two texts, the display.
    // "level record medals".
    public static string SetUpDisplay(string values)
    {
        string[] parts = values.Split(' ');
        int level = int.Parse(parts[0]), record = int.Parse(parts[1]), medals = int.Parse(parts[2]);
        GameObject keeperObject = new GameObject(SavedProgress.KeeperObjectName);
        PersistentSettings.instanceExists = false;
        PersistentSettings keeper = keeperObject.AddComponent<PersistentSettings>();
        keeper.chosenLevel = level;
        keeper.stats.SetForLevel(record, level);
        keeper.medals.SetForLevel(medals, level);
        GameObject recordText = new GameObject(LevelRecordDisplay.RecordTextName, typeof(GUIText));
        GameObject medalsText = new GameObject(LevelRecordDisplay.MedalsTextName, typeof(GUIText));
        recordText.guiText.text = "unset";
        medalsText.guiText.text = "unset";
        new GameObject("RecordDisplay").AddComponent<LevelRecordDisplay>();
        return "";
    }

    // The keeper's values change after the display started.
    public static string ChangeKeeper()
    {
        PersistentSettings keeper = GameObject.Find("PersistentSettings").GetComponent<PersistentSettings>();
        keeper.stats.SetForLevel(1, keeper.chosenLevel);
        keeper.medals.SetForLevel(1, keeper.chosenLevel);
        keeper.chosenLevel = 2;
        return "";
    }

    public static string DisplayedTexts()
    {
        return GameObject.Find(LevelRecordDisplay.RecordTextName).guiText.text + " " + GameObject.Find(LevelRecordDisplay.MedalsTextName).guiText.text;
    }

    public static string TearDownDisplay()
    {
        foreach (string name in new string[] { "PersistentSettings", LevelRecordDisplay.RecordTextName, LevelRecordDisplay.MedalsTextName, "RecordDisplay" })
            ZorvaEngine.Object.DestroyImmediate(GameObject.Find(name));
        return "";
    }
}
