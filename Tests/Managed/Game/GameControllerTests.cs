using System;
using System.Collections.Generic;
using ZorvaEngine;

// The level controller in the host, with the board's scripts: the set-up
// steps level by level, the restore of a saved board with its checks of
// damaged records, the per-frame step, the banking of a wave, the
// challenge factor's rule against the test's own model, the end of a
// level, the HUD, the grid lines and the cached effect pool.
public static class GameControllerTests
{
    // Entry and exit rows of levels 1 to 9.
    static readonly int[] entryRows = { 6, 7, 12, 8, 8, 9, 11, 12, 8 };
    static readonly int[] exitRows = { 8, 4, 6, 8, 3, 9, 8, 2, 8 };

    public class Level
    {
        public PersistentSettings keeper;
        public GameController controller;
        public GameRulesTests.Recorder recorder;
        public MapGrid grid;

        public Level(Checks c)
        {
            GameStatics.ResetProgress();
            PlayerPrefs.DeleteAll();
            WaveTables.WaveCount = 30;
            PauseToggle.paused = false;
            keeper = GameStatics.NewKeeper(c.Make(SavedProgress.KeeperObjectName));
            GameObject owner = c.Make(SavedProgress.ControllerObjectName);
            controller = owner.AddComponent<GameController>();
            GameStatics.SetRunningController(controller);
            grid = (MapGrid)controller.grid;
            recorder = new GameRulesTests.Recorder();
            controller.hub.AddListener(recorder);
            controller.livesText = c.Make("LivesText", typeof(GUIText));
            controller.moneyText = c.Make("MoneyText", typeof(GUIText));
            controller.waveText = c.Make("WaveText", typeof(GUIText));
            controller.countdownText = c.Make("CountdownText", typeof(GUIText));
        }
    }

    public static GameObject WithRenderer(GameObject go)
    {
        go.AddComponent("MeshRenderer");
        return go;
    }

    static float RowY(int row)
    {
        return (float)(((double)row + 0.5) * (double)1.727f - (double)12.95f);
    }

    public static string TheWaveCountFollowsTheDifficulty()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        int[,] rows = { { 1, 30 }, { 2, 50 }, { 3, 80 }, { 0, 7 }, { 4, 7 }, { -1, 7 } };
        for (int i = 0; i < rows.GetLength(0); ++i)
        {
            WaveTables.WaveCount = 7;
            l.controller.difficulty = rows[i, 0];
            l.controller.ApplyWaveCount();
            c.Equal(rows[i, 1], WaveTables.WaveCount, "difficulty " + rows[i, 0]);
        }
        return c.Report();
    }

    public static string EntryExitAndLayoutOfEveryLevel()
    {
        Checks c = new Checks();
        for (int level = 0; level <= 10; ++level)
        {
            c.Row("level " + level);
            Level l = new Level(c);
            l.controller.level = level;
            l.controller.SetUpEntryAndExit();
            bool known = level >= 1 && level <= 9;
            float entryY = known ? RowY(entryRows[level - 1]) : 0f;
            float exitY = known ? RowY(exitRows[level - 1]) : 0f;
            c.Equal(-13.2f, l.grid.StartPosition.x, "start x");
            c.Equal(entryY, l.grid.StartPosition.y, "start y");
            c.Equal(12.5f, l.grid.GoalPosition.x, "goal x");
            c.Equal(exitY, l.grid.GoalPosition.y, "goal y");
            Vector3 spawn = GameConstants.spawnPosition;
            c.True(spawn.x == -13.2f && spawn.y == entryY && spawn.z == 0f, "the shared spawn position");
            c.Same(l.controller, l.grid.Owner, "the grid is attached");
            l.controller.BuildLevelMap();
            c.True(l.controller.levelMaps is LevelMaps, "the layouts over the grid");
            // The walls of the level's layout.
            int[] walls = { 142, 153, 162, 163, 176, 148, 199, 192, 64 };
            c.Equal(known ? walls[level - 1] : 0, BoardCells.Blocked(l.controller), "exactly the layout's cells");
            c.Report();
        }
        return c.Report();
    }

    public static string TheLookOfEveryLevel()
    {
        Checks c = new Checks();
        for (int level = 0; level <= 10; ++level)
        {
            c.Row("level " + level);
            Level l = new Level(c);
            Material[] materials = new Material[17];
            for (int i = 0; i < 17; ++i)
            {
                materials[i] = new Material("Shader \"Tests/Look" + i + "\" { SubShader { Pass { } } }");
                materials[i].name = "look" + i;
            }
            l.controller.levelMaterials = materials;
            GameObject ground = WithRenderer(c.Make(GameController.GroundObjectName));
            GameObject overlay = WithRenderer(c.Make(GameController.OverlayObjectName));
            GameObject hidden = WithRenderer(c.Make(GameConstants.hiddenLookObjectName));
            overlay.renderer.enabled = level == 9;
            l.controller.level = level;
            l.controller.ApplyLevelLook();
            c.True(!hidden.renderer.enabled, "the third look object is off");
            Material groundMaterial = ground.renderer.sharedMaterial;
            Material overlayMaterial = overlay.renderer.sharedMaterial;
            if (level >= 1 && level <= 8)
            {
                c.Equal("look" + (2 * (level - 1)), groundMaterial == null ? "none" : groundMaterial.name, "ground");
                c.Equal("look" + (2 * (level - 1) + 1), overlayMaterial == null ? "none" : overlayMaterial.name, "overlay");
                c.True(overlay.renderer.enabled, "the overlay shown");
            }
            else if (level == 9)
            {
                c.Equal("look16", groundMaterial == null ? "none" : groundMaterial.name, "ground");
                c.True(!overlay.renderer.enabled, "no overlay");
            }
            else
            {
                c.True(groundMaterial == null && overlayMaterial == null, "nothing more changes");
                c.True(!overlay.renderer.enabled, "the overlay as it was");
            }
            foreach (Material m in materials)
                ZorvaEngine.Object.DestroyImmediate(m);
            c.Report();
        }
        return c.Report();
    }

    public static string TheHudShowsLivesWaveAndMoneyWithTheWavesAmounts()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        GameState.startingLives = 20;
        GameState.livesLost = 3;
        GameState.livesLostThisWave = 2;
        GameState.waveIndex = 0;
        GameState.money = 640;
        GameState.moneyThisWave = 35;
        WaveTables.WaveCount = 50;
        l.controller.RefreshHud();
        c.Equal("15", l.controller.livesText.guiText.text, "lives left less the wave's losses");
        c.Equal("1/50", l.controller.waveText.guiText.text, "the first of 50 waves");
        c.Equal("$675", l.controller.moneyText.guiText.text, "money and the wave's money");
        GameState.livesLost = 30;
        GameState.moneyThisWave = -1000;
        GameState.waveIndex = 12344;
        l.controller.RefreshHud();
        c.Equal("-12", l.controller.livesText.guiText.text, "below zero");
        c.Equal("12345/50", l.controller.waveText.guiText.text, "a large index");
        c.Equal("$-360", l.controller.moneyText.guiText.text, "a debt");
        return c.Report();
    }

    // The challenge factor's rule as the test reads it: the lost share in
    // double, the progress rounded to float before the comparison, each
    // step of the factor rounded to float.
    static float ModelFactor(float f, int lostInWave, int livesLeft, int startingLives, int waveIndex, int waveCount)
    {
        double lostShare = 100.0 - (double)livesLeft / startingLives * 100.0;
        float progress = (float)((waveIndex + 1) / (double)waveCount * 100.0);
        if (lostShare <= 80.0)
        {
            if (progress >= lostShare)
                return Math.Min((float)(f + (double)0.1f), 0.9f);
            float lowered = f;
            if (lostInWave == 1)
                lowered = (float)(f - (double)0.1f);
            else if (lostInWave == 2)
                lowered = (float)(f - (double)0.2f);
            else if (lostInWave >= 3)
                lowered = (float)(f - (double)0.3f);
            return lowered < 0.1f ? 0.1f : lowered;
        }
        if (lostInWave <= 0)
            return f;
        return f >= 0.7f ? 0.5f : f >= 0.4f ? 0.3f : 0.1f;
    }

    public static string TheChallengeFactorRuleOverLivesWavesAndDifficulties()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        int[,] difficulties = { { 15, 30 }, { 20, 50 }, { 25, 80 } };
        float[] starts = { 0.1f, 0.2f, 0.3f, 0.35f, 0.4f, 0.5f, 0.65f, 0.7f, 0.8f, 0.85f, 0.9f };
        int checkedCases = 0;
        for (int d = 0; d < difficulties.GetLength(0); ++d)
        {
            int lives = difficulties[d, 0], waves = difficulties[d, 1];
            GameState.startingLives = lives;
            WaveTables.WaveCount = waves;
            for (int lost = 0; lost <= 5; ++lost)
                for (int left = 0; left <= lives; ++left)
                    for (int wave = 0; wave < waves; wave += (wave < 3 || wave > waves - 4) ? 1 : 7)
                        foreach (float start in starts)
                        {
                            WaveUnitStats.challengeFactor = start;
                            l.controller.UpdateScoreMultiplier(lost, left, wave);
                            float expected = ModelFactor(start, lost, left, lives, wave, waves);
                            if (WaveUnitStats.challengeFactor != expected)
                                c.Fail("lives " + lives + " waves " + waves + " lost " + lost + " left " + left + " wave " + wave + " from "
                                       + start.ToString("R") + ": expected " + expected.ToString("R") + ", got "
                                       + WaveUnitStats.challengeFactor.ToString("R"));
                            ++checkedCases;
                        }
        }
        c.True(checkedCases > 10000, "the table ran");
        c.Row("the edge cases");
        // A lost share of exactly 80 with progress at least 80 raises it.
        GameState.startingLives = 20;
        WaveTables.WaveCount = 50;
        WaveUnitStats.challengeFactor = 0.85f;
        l.controller.UpdateScoreMultiplier(1, 4, 44);
        c.Equal(0.9f, WaveUnitStats.challengeFactor, "share 80, progress 90: up to the largest");
        // Three or more lost with the progress behind: 0.3 down, never below 0.1.
        WaveUnitStats.challengeFactor = 0.5f;
        l.controller.UpdateScoreMultiplier(5, 10, 0);
        c.Equal((float)(0.5f - (double)0.3f), WaveUnitStats.challengeFactor, "five lost: 0.3 down");
        WaveUnitStats.challengeFactor = 0.3f;
        l.controller.UpdateScoreMultiplier(4, 10, 0);
        c.Equal(0.1f, WaveUnitStats.challengeFactor, "never below the smallest");
        WaveUnitStats.challengeFactor = 0.7f;
        l.controller.UpdateScoreMultiplier(1, 2, 0);
        c.Equal(0.5f, WaveUnitStats.challengeFactor, "share 90 with a loss: 0.7 becomes 0.5");
        c.Equal(40, WaveUnitStats.health[2], "the health follows the new factor (80 x 0.5)");
        return c.Report();
    }

    public static string BankingAWaveFoldsItsAmountsInOrder()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        GameState.startingLives = 20;
        GameState.livesLost = 2;
        GameState.livesLostThisWave = 3;
        GameState.money = 1000;
        GameState.moneyThisWave = 250;
        GameState.score = 700;
        GameState.pointsThisWave = 333;
        GameState.waveIndex = 4;
        WaveTables.WaveCount = 30;
        WaveUnitStats.challengeFactor = 0.3f;
        l.controller.BankWave();
        // 15 left: share 25 > progress 16.7 with 3 lost, so 0.3 - 0.3 -> 0.1.
        float factor = 0.1f;
        c.Equal(factor, WaveUnitStats.challengeFactor, "the factor moved before the score");
        int score = (int)(700.0 + 333.0 * (double)factor);
        c.Equal("8:0,0,0,0,0,15,0,0 9:0,0,0,0,0,0,1250,0 11:0,0,0,0,0,0," + score + ",0", l.recorder.Take(),
                "lives, money, then the score scaled by the new factor");
        c.Equal(5, GameState.livesLost, "the wave's losses banked");
        c.True(GameState.livesLostThisWave == 0 && GameState.moneyThisWave == 0 && GameState.pointsThisWave == 0, "the wave's amounts cleared");
        c.Equal(1250, GameState.money, "money");
        c.Equal(score, GameState.score, "score");
        return c.Report();
    }

    public static string TheLevelEndsLostAtOnceAndWonOnlyWhenAsked()
    {
        Checks c = new Checks();
        // Lives left, wave index, wave count, checkWin -> ended, mode.
        object[][] rows = {
            new object[] { 0, 0, 30, false, true, "lost" }, new object[] { -2, 29, 30, false, true, "lost" },
            new object[] { 0, 29, 30, true, true, "lost" }, new object[] { 0, 30, 30, true, false, "" },
            new object[] { 1, 29, 30, false, false, "" }, new object[] { 1, 29, 30, true, true, "won" },
            new object[] { 1, 28, 30, true, false, "" }, new object[] { 5, 30, 30, true, true, "won" },
            new object[] { 5, 0, 1, true, true, "won" }, new object[] { 5, 3, 30, false, false, "" },
        };
        foreach (object[] row in rows)
        {
            int left = (int)row[0], wave = (int)row[1], count = (int)row[2];
            bool checkWin = (bool)row[3], ended = (bool)row[4];
            string mode = (string)row[5];
            c.Row("left " + left + " wave " + wave + " of " + count + (checkWin ? " at a wave's end" : " in a frame"));
            Level l = new Level(c);
            GameStatics.LoadKeeper(l.keeper);
            SavedProgress.Instance.gameInProgress = true;
            l.keeper.chosenLevel = 2;
            l.keeper.unlockedLevels = 2;
            l.keeper.sceneMode = "playing";
            GameState.startingLives = 10;
            GameState.livesLost = 10 - left - 1;
            GameState.livesLostThisWave = 1;
            GameState.waveIndex = wave;
            WaveTables.WaveCount = count;
            c.Equal(ended, l.controller.CheckLevelEnd(checkWin), "ended");
            string expectedMode = mode == "lost" ? GameConstants.lostMode : mode == "won" ? GameConstants.wonMode : "playing";
            c.Equal(expectedMode, l.keeper.sceneMode, "the scene mode");
            c.Equal(!ended, SavedProgress.Instance.gameInProgress, "the level in progress");
            c.Equal(mode == "won" ? 3 : 2, l.keeper.unlockedLevels, "a win unlocks the next level");
            c.Equal(ended ? 0 : 1, PlayerPrefs.GetInt("progress.inProgress", 1), "saved at the end");
            c.Report();
        }
        return c.Report();
    }

    public static string WavesStartOnlyWhenReadyUnpausedAndLoaded()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        GameStatics.LoadKeeper(l.keeper);
        l.controller.hub.AddListener(SavedProgress.Instance);
        TestSpawner spawner = c.Make(GameController.SpawnerObjectName).AddComponent<TestSpawner>();
        l.controller.LinkWaveSpawner();
        c.Same(spawner, l.controller.waveSpawner, "the spawner linked");
        c.Same(l.controller, spawner.controller, "and told its controller");
        GameState.startingLives = 15;
        GameState.livesLost = 0;
        GameState.livesLostThisWave = 0;
        GameState.waveIndex = 0;
        l.controller.Tick();
        c.Equal("", string.Join(" ", spawner.calls.ToArray()), "nothing before the level runs");
        l.controller.levelRunning = true;
        l.controller.Tick();
        c.Equal("", string.Join(" ", spawner.calls.ToArray()), "no wave before the tables are loaded");
        c.Equal("15", l.controller.livesText.guiText.text, "the HUD kept up meanwhile");
        spawner.tablesLoaded = true;
        PauseToggle.paused = true;
        l.controller.Tick();
        c.Equal("", string.Join(" ", spawner.calls.ToArray()), "none while paused");
        PauseToggle.paused = false;
        l.controller.Tick();
        l.controller.Tick();
        c.Equal("StartWaveRoutine 0", string.Join(" ", spawner.calls.ToArray()), "one wave, the current index");
        c.True(l.controller.waveRunning && !l.controller.readyForNextWave, "running, not ready");
        l.recorder.Take();
        l.controller.OnWaveFinished();
        c.True(!l.controller.waveRunning && l.controller.readyForNextWave, "ready again");
        c.Equal(1, GameState.waveIndex, "the next wave");
        string events = l.recorder.Take();
        c.True(events.EndsWith("7:0,0,0,0,1,0,0,0"), "the wave's change published last: " + events);
        c.Equal(1, PlayerPrefs.GetInt("progress.wavesDone"), "saved");
        l.controller.Tick();
        c.Equal("StartWaveRoutine 0 StartWaveRoutine 1", string.Join(" ", spawner.calls.ToArray()), "the next wave starts");
        return c.Report();
    }

    public static string TheLastWaveEndsTheLevelWonWithoutAdvancing()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        GameStatics.LoadKeeper(l.keeper);
        GameState.startingLives = 15;
        GameState.livesLost = 0;
        GameState.livesLostThisWave = 0;
        GameState.waveIndex = 29;
        WaveTables.WaveCount = 30;
        l.controller.OnWaveFinished();
        c.Equal(29, GameState.waveIndex, "the index stays");
        c.Equal(GameConstants.wonMode, l.keeper.sceneMode, "won");
        c.Equal(3, l.keeper.unlockedLevels, "the next level unlocked");
        // The last life lost during the final wave: lost at the next frame.
        c.DestroyMade();
        Level m = new Level(c);
        GameStatics.LoadKeeper(m.keeper);
        GameState.startingLives = 15;
        GameState.livesLost = 14;
        GameState.livesLostThisWave = 1;
        GameState.waveIndex = 29;
        m.controller.levelRunning = true;
        m.controller.Tick();
        c.Equal(GameConstants.lostMode, m.keeper.sceneMode, "lost in the frame");
        return c.Report();
    }

    // A unit prefab: the unit's script and its three markers, with or
    // without the optional fourth.
    public static GameObject UnitPrefab(Checks c, string name, bool fourth)
    {
        GameObject prefab = c.Make(name);
        prefab.AddComponent<PlacedUnit>();
        List<string> markers = new List<string>(GameController.MarkerNames);
        if (fourth)
            markers.Add(GameController.OptionalMarkerName);
        foreach (string marker in markers)
        {
            GameObject child = WithRenderer(c.Make(marker));
            child.transform.parent = prefab.transform;
        }
        return prefab;
    }

    public static BoardPrefabs Prefabs(Checks c, GameObject plain, GameObject withFourth)
    {
        GameStatics.ResetBoardPrefabs();
        BoardPrefabs prefabs = c.Make("Prefabs").AddComponent<BoardPrefabs>();
        prefabs.prefab11 = plain;
        prefabs.prefab13 = withFourth;
        prefabs.prefab28 = plain;
        return prefabs;
    }

    public static Vector3 Cell(int x, int y)
    {
        Vector2 w = BoardCells.CellToWorld(x, y);
        return new Vector3(w.x, w.y, 2.6f);
    }

    // Level 9 (entry and exit in row 8, walls round the board only) set up
    // to its layout, with the saved record.
    static Level ResumedLevel(Checks c, int funds, int score, int lives, int wave)
    {
        Level l = new Level(c);
        GameStatics.LoadKeeper(l.keeper);
        l.keeper.sceneMode = GameConstants.resumeMode;
        l.controller.level = 9;
        l.controller.SetUpEntryAndExit();
        l.controller.BuildLevelMap();
        SavedProgress p = SavedProgress.Instance;
        p.funds = funds;
        p.score = score;
        p.lives = lives;
        p.wavesDone = wave;
        GameState.startingLives = 15;
        DifficultyRules.currentDifficulty = GameConstants.difficultyEasy;
        l.recorder.Take();
        return l;
    }

    public static string ASavedBoardIsRestoredTurnedWithItsMarkersHidden()
    {
        Checks c = new Checks();
        GameObject plain = UnitPrefab(c, "PlainUnit", false);
        GameObject withFourth = UnitPrefab(c, "FourMarkerUnit", true);
        Prefabs(c, plain, withFourth);
        Level l = ResumedLevel(c, 640, 1200, 9, 4);
        int walls = BoardCells.Blocked(l.controller);
        SavedProgress p = SavedProgress.Instance;
        p.positionCounts[0] = 2;
        p.positions[0][0] = Cell(12, 5);
        p.positions[0][1] = Cell(4, 10);
        p.positionCounts[2] = 1;
        p.positions[2][0] = Cell(14, 11);
        p.JournalPlaced(GameConstants.unitKindNames[0], Cell(7, 7));
        PauseToggle.paused = true;
        GameState.livesLostThisWave = 2;
        GameState.moneyThisWave = 90;
        GameState.pointsThisWave = 55;
        l.controller.RestoreSavedBoard();
        c.True(GameState.livesLostThisWave == 0 && GameState.moneyThisWave == 0, "the wave's lives and money cleared");
        c.Equal(0, GameState.pointsThisWave, "no unbanked points carried into the resumed level");
        c.Equal("9:0,0,0,0,0,0,640,0 11:0,0,0,0,0,0,1200,0 8:0,0,0,0,0,9,0,0 7:0,0,0,0,4,0,0,0", l.recorder.Take(),
                "money, score, lives, wave in that order");
        c.Equal(0, GameStatics.JournalLength(p), "the journal cleared first");
        c.True(!PauseToggle.paused, "the pause cleared");
        c.Equal(6, GameState.livesLost, "15 starting lives, 9 left");
        ZorvaEngine.Object[] units = ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit));
        List<string> restored = new List<string>();
        foreach (ZorvaEngine.Object o in units)
        {
            PlacedUnit unit = (PlacedUnit)o;
            if (unit.gameObject.name.IndexOf("(Clone)", StringComparison.Ordinal) < 0)
                continue;
            Vector3 at = unit.transform.position;
            Quaternion q = unit.transform.rotation, half = Quaternion.FromEulerDegrees(0f, 0f, 180f);
            double dot = (double)q.x * half.x + (double)q.y * half.y + (double)q.z * half.z + (double)q.w * half.w;
            Vector2 cell = BoardCells.WorldToCell(new Vector2(at.x, at.y));
            restored.Add(unit.GetType() + "@" + cell.x + "," + cell.y);
            c.True(Math.Abs(dot) > 0.99999, "turned (0, 0, 180): " + q);
            foreach (Transform child in unit.transform)
                c.True(!child.gameObject.renderer.enabled, "marker " + child.gameObject.name + " hidden on kind " + unit.GetType());
            c.Equal(unit.GetType() == 13 ? 4 : 3, unit.transform.childCount, "its markers");
            c.True(l.grid.IsCellBlockedAt(new Vector2(at.x, at.y)), "its cell taken");
        }
        restored.Sort(StringComparer.Ordinal);
        c.Equal("11@12,5 11@4,10 13@14,11", string.Join(" ", restored.ToArray()), "the units at their cells");
        c.Equal(walls + 3, BoardCells.Blocked(l.controller), "no other cell taken");
        return c.Report();
    }

    public static string DamagedSavedRecordsStillGiveALevelThatCanEnd()
    {
        Checks c = new Checks();
        // The prefabs outlive the rows' objects.
        Checks kept = new Checks();
        GameObject plain = UnitPrefab(kept, "PlainUnit", false);
        Prefabs(kept, plain, plain);
        // Funds, lives, wave -> a fresh level, the wave restored.
        object[][] records = {
            new object[] { 500, 0, 3, true, 0 }, new object[] { 500, -4, 3, true, 0 }, new object[] { -1, 5, 3, true, 0 },
            new object[] { 500, 5, 30, false, 29 }, new object[] { 500, 5, 2000000000, false, 29 },
            new object[] { 500, 5, -7, false, 0 }, new object[] { 0, 1, 29, false, 29 },
        };
        foreach (object[] r in records)
        {
            int funds = (int)r[0], lives = (int)r[1], wave = (int)r[2];
            bool fresh = (bool)r[3];
            c.Row("funds " + funds + " lives " + lives + " wave " + wave);
            Level l = ResumedLevel(c, funds, 0, lives, wave);
            l.controller.RestoreSavedBoard();
            if (fresh)
            {
                c.Equal("9:0,0,0,0,0,0,800,0 11:0,0,0,0,0,0,0,0 7:0,0,0,0,0,0,0,0 8:0,0,0,0,0,15,0,0", l.recorder.Take(),
                        "a fresh level's record");
            }
            else
            {
                c.Equal((int)r[4], GameState.waveIndex, "the wave within the level's waves");
                c.Equal(lives, GameState.GetLivesLeft(), "the lives kept");
            }
            c.True(GameState.GetLivesLeft() > 0 && GameState.waveIndex < WaveTables.WaveCount, "a level that can still end");
            c.Report();
        }
        c.Row("damaged positions");
        Level m = ResumedLevel(c, 500, 0, 5, 0);
        SavedProgress p = SavedProgress.Instance;
        // The entry and exit are in row 8: a wall in column 10 with one gap
        // at row 4; a unit there would close the route.
        for (int row = 0; row < 15; ++row)
            if (row != 4)
                m.grid.BlockCell(new Vector2(10, row));
        Vector3[] saved = {
            new Vector3(float.NaN, 0f, 0f), new Vector3(0f, float.PositiveInfinity, 0f), new Vector3(40f, 0f, 0f),
            new Vector3(-13.4f, 0f, 0f), new Vector3(0f, 13.0f, 0f), Cell(10, 3), Cell(10, 4), Cell(5, 5), Cell(5, 5),
        };
        for (int i = 0; i < saved.Length; ++i)
            p.positions[0][i] = saved[i];
        // A count past the stored positions.
        p.positionCounts[0] = SavedProgress.Capacity + 5;
        m.controller.RestoreSavedBoard();
        List<string> restored = new List<string>();
        foreach (ZorvaEngine.Object o in ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)))
        {
            PlacedUnit unit = (PlacedUnit)o;
            if (unit.gameObject.name.IndexOf("(Clone)", StringComparison.Ordinal) < 0)
                continue;
            Vector2 cell = BoardCells.WorldToCell(new Vector2(unit.transform.position.x, unit.transform.position.y));
            restored.Add(cell.x + "," + cell.y);
        }
        restored.Sort(StringComparer.Ordinal);
        // The slots past the saved ones hold (0, 0, 0), in the wall's cell (10, 7).
        c.Equal("5,5", string.Join(" ", restored.ToArray()), "only the one good position, once");
        m.controller.ComputeSpawnPath();
        c.True(m.grid.CurrentPath != null, "a route from entry to exit");
        string report = c.Report();
        kept.Report();
        return report;
    }

    // Stores a player could not have saved, loaded and then restored as a
    // resumed level: each still sets up a level that can end.
    public static string BadStoresStillSetUpALevelThatCanEnd()
    {
        Checks c = new Checks();
        string wall = "";
        for (int row = 0; row < 15; ++row)
        {
            Vector3 p = Cell(5, row);
            wall += (row > 0 ? "|" : "") + p.x.ToString("R") + "|" + p.y.ToString("R") + "|2.6";
        }
        // Key suffixes and values: ints, or texts for the kinds' positions.
        object[][] stores = {
            new object[] { "lives", 0 }, new object[] { "lives", -5 }, new object[] { "lives", int.MaxValue },
            new object[] { "funds", -1 }, new object[] { "funds", int.MinValue }, new object[] { "wavesDone", int.MaxValue },
            new object[] { "wavesDone", -3 }, new object[] { "count0", 230, 0, "0|0|0" },
            new object[] { "count0", 2, 0, "100|100|0|-100|-100|0" }, new object[] { "count4", 15, 4, wall },
            new object[] { "count17", 3, 17, "1|1|1|1|1|1|1|1|1" }, new object[] { "count2", 1, 2, "NaN|0|0" },
        };
        foreach (object[] store in stores)
        {
            c.Row(store[0] + " " + store[1] + (store.Length > 2 ? " " + store[3] : ""));
            GameStatics.NewProgressPlaceholder();
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("progress.lives", 5);
            PlayerPrefs.SetInt("progress.funds", 300);
            PlayerPrefs.SetInt("progress.wavesDone", 2);
            PlayerPrefs.SetInt("progress." + store[0], (int)store[1]);
            if (store.Length > 2)
                PlayerPrefs.SetString(GameConstants.unitKindNames[(int)store[2]], (string)store[3]);
            SavedProgress.Instance.Load();
            c.Equal("", LevelRestoreProbe.RestoreLoaded(""), "the level");
        }
        c.Row("a wall of saved units");
        int freeInColumn = LevelRestoreProbe.FreeCellsOfColumn(5);
        GameStatics.NewProgressPlaceholder();
        PlayerPrefs.DeleteAll();
        PlayerPrefs.SetInt("progress.lives", 5);
        PlayerPrefs.SetInt("progress.count4", 15);
        PlayerPrefs.SetString(GameConstants.unitKindNames[4], wall);
        SavedProgress.Instance.Load();
        c.Equal("", LevelRestoreProbe.RestoreLoaded(""), "the level");
        int units = 0;
        foreach (ZorvaEngine.Object o in ZorvaEngine.Object.FindObjectsOfType(typeof(PlacedUnit)))
            if (((PlacedUnit)o).gameObject.name.IndexOf("(Clone)", StringComparison.Ordinal) >= 0)
                ++units;
        c.Equal(freeInColumn - 1, units, "every free cell of the column but the one that would close the route");
        return c.Report();
    }

    // The stored-progress fuzz target restores a level again and again on
    // one controller: each restore's grid takes the last one's place on the
    // hub, so that no restore keeps the ones before it (and their boards).
    public static string RestoresOneAfterAnotherLeaveOneGridOnTheHub()
    {
        Checks c = new Checks();
        for (int restore = 1; restore <= 3; ++restore)
        {
            c.Row("restore " + restore);
            GameStatics.NewProgressPlaceholder();
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("progress.lives", 5);
            PlayerPrefs.SetInt("progress.count0", 1);
            PlayerPrefs.SetString(GameConstants.unitKindNames[0], "0|0|2.6");
            SavedProgress.Instance.Load();
            c.Equal("", LevelRestoreProbe.RestoreLoaded(""), "the level");
            c.Equal(1, LevelRestoreProbe.GridsOnTheHub(), "grids on the hub");
        }
        LevelRestoreProbe.FreeCellsOfColumn(5);
        c.Equal(1, LevelRestoreProbe.GridsOnTheHub(), "grids on the hub after the layout's probe");
        return c.Report();
    }

    public static string AFreshStartResetsTheBoard()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        GameStatics.LoadKeeper(l.keeper);
        l.keeper.sceneMode = GameConstants.StartFresh;
        DifficultyRules.currentDifficulty = GameConstants.difficultyHard;
        SavedProgress.Instance.positionCounts[3] = 4;
        GameState.pointsThisWave = 55;
        l.controller.RestoreSavedBoard();
        c.Equal("9:0,0,0,0,0,0,800,0 11:0,0,0,0,0,0,0,0 7:0,0,0,0,0,0,0,0 8:0,0,0,0,0,25,0,0", l.recorder.Take(), "a new game");
        c.Equal(0, SavedProgress.Instance.positionCounts[3], "the stored board cleared");
        c.Equal(0, GameState.pointsThisWave, "no points carried over");
        return c.Report();
    }

    public static string SetUpStepsOnTheirObjects()
    {
        Checks c = new Checks();
        Level l = new Level(c);
        GameStatics.LoadKeeper(l.keeper);
        GameRulesTests.Recorder keeperEvents = new GameRulesTests.Recorder();
        l.keeper.hub.AddListener(keeperEvents);
        l.controller.AnnounceLevelStart();
        c.Equal("10:0,0,0,0,0,0,0,0", keeperEvents.Take(), "the level start on the keeper's hub");
        l.keeper.chosenLevel = 7;
        l.keeper.difficulty = 3;
        l.controller.ReadLevelChoice();
        c.True(l.controller.level == 7 && l.controller.difficulty == 3, "the choice read");
        l.controller.PublishLevelChoice();
        c.Equal("5:0,0,7,0,0,0,0,0 12:0,0,0,3,0,0,0,0", l.recorder.Take(), "level, then difficulty");
        NextWaveHelperProbe helper = c.Make(GameController.HelperObjectName).AddComponent<NextWaveHelperProbe>();
        l.controller.LinkHelperObject();
        l.controller.LinkHelperObject();
        c.Equal(1, helper.calls, "the helper linked once");
        c.Same(l.controller, helper.controller, "with this controller");
        c.True(l.controller.GetCachedComponent() == null, "no effect pool yet");
        EffectPool pool = l.controller.gameObject.AddComponent<EffectPool>();
        c.Same(pool, l.controller.GetCachedComponent(), "fetched");
        EffectPool other = l.controller.gameObject.AddComponent<EffectPool>();
        c.Same(pool, l.controller.GetCachedComponent(), "kept");
        ZorvaEngine.Object.DestroyImmediate(pool);
        c.Same(other, l.controller.GetCachedComponent(), "fetched again once the kept one is gone");
        l.controller.FetchOwnComponents();
        c.True(l.controller.ownComponentB == null, "no audio source on the object");
        AudioSource source = l.controller.gameObject.AddComponent<AudioSource>();
        l.controller.FetchOwnComponents();
        c.Same(source, l.controller.ownComponentB, "the audio source");
        l.controller.level = 9;
        l.controller.SetUpEntryAndExit();
        c.True(l.grid.CurrentPath == null, "no route stored before");
        l.controller.ComputeSpawnPath();
        c.True(l.grid.CurrentPath != null, "the spawn path stored");
        return c.Report();
    }

    // The line prefab and the 42 lines, whose widths and points the native
    // test reads.
    public static string DrawLines()
    {
        GameController controller = new GameObject(SavedProgress.ControllerObjectName).AddComponent<GameController>();
        controller.transform.position = new Vector3(1f, 2f, 3f);
        controller.linePrefab = new GameObject("GridLine", typeof(LineRenderer));
        controller.DrawGridLines();
        return "";
    }
}

// The next-wave button's stand-in: remembers its controller.
public class NextWaveHelperProbe : MonoBehaviour
{
    public int calls;
    public GameController controller;

    public void SetController(GameController c)
    {
        controller = c;
        ++calls;
    }
}
