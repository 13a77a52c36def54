using System;
using System.Collections.Generic;
using ZorvaEngine;

// The game's rules as tables: prices and bounties, the wave units' health
// under the challenge factor, the game state's setters and new game, the
// difficulty rules and the shared constants. Expectations are the rule
// tables' figures as literals, and the test's own sums for each formula.
public static class GameRulesTests
{
    // Every event a hub delivers, as "type:level,mode,waves,livesLeft,amount,value".
    public class Recorder : GameEventListener
    {
        public readonly List<string> events = new List<string>();

        public void OnGameEvent(GameEvent e)
        {
            events.Add(Show(e));
        }

        public static string Show(GameEvent e)
        {
            return e.type + ":" + e.kind + "," + e.newKind + "," + e.level + "," + e.mode + "," + e.waves + "," + e.livesLeft + ","
                   + e.amount + "," + e.value;
        }

        public string Take()
        {
            string joined = string.Join(" ", events.ToArray());
            events.Clear();
            return joined;
        }
    }

    // A running controller with a recording listener on its hub.
    public static Recorder RunningController(Checks c)
    {
        GameController controller = c.Make(SavedProgress.ControllerObjectName).AddComponent<GameController>();
        GameStatics.SetRunningController(controller);
        Recorder recorder = new Recorder();
        controller.hub.AddListener(recorder);
        return recorder;
    }

    // The wave-unit type and the bounty, from the price table's row.
    static readonly int[,] bounties = {
        { 1, 60 }, { 2, 400 }, { 3, 2800 }, { 4, 2000 }, { 5, 4400 }, { 6, 20 }, { 7, 250 }, { 8, 10000 }, { 9, 500 },
        { 10, 1000 }, { 11, 1500 }, { 12, 150 }, { 13, 3400 }, { 14, 1000 }, { 15, 5500 },
    };

    // Kind, cost, invested value (-1: none).
    static readonly int[,] prices = {
        { 1, 100, -1 }, { 2, 300, -1 }, { 3, 100, -1 }, { 4, 150, -1 }, { 5, 400, -1 }, { 6, 600, -1 },
        { 11, 100, 100 }, { 12, 500, 500 }, { 13, 2000, 2500 }, { 14, 15000, 15000 }, { 15, 30000, 45000 },
        { 16, 400, 400 }, { 17, 4000, 4000 }, { 18, 20000, 24000 }, { 19, 40000, 40000 }, { 20, 60000, 100000 },
        { 21, 1000, 1000 }, { 22, 10000, 10000 }, { 23, 50000, 60000 }, { 24, 5000, 5000 }, { 25, 25000, 30000 },
        { 26, 400, 400 }, { 27, 400, 800 }, { 28, 400, 1200 },
        // Around and outside the tables.
        { 0, -1, -1 }, { 7, -1, -1 }, { 10, -1, -1 }, { 29, -1, -1 }, { -1, -1, -1 }, { 99, -1, -1 },
        { int.MinValue, -1, -1 }, { int.MaxValue, -1, -1 },
    };

    static void ResetState()
    {
        GameState.money = 0;
        GameState.moneyThisWave = 0;
        GameState.pointsThisWave = 0;
        GameState.unitsKilled = 0;
        GameState.livesLost = 0;
        GameState.livesLostThisWave = 0;
        GameState.score = 0;
        GameState.waveIndex = 0;
        GameState.startingLives = 10;
    }

    public static string PricesCostsAndSellValuesFollowTheTables()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        for (int i = 0; i < prices.GetLength(0); ++i)
        {
            int kind = prices[i, 0], cost = prices[i, 1], invested = prices[i, 2];
            c.Row("kind " + kind);
            c.Equal(cost, PriceTable.CostOf(kind), "cost");
            // The ratio is the float 0.6, the product formed in double.
            c.Equal((int)((double)invested * (double)0.6f), PriceTable.SellValueOf(kind), "sell value");
        }
        c.Row("the price table's examples");
        int[,] examples = { { 11, 60 }, { 13, 1500 }, { 20, 60000 }, { 28, 720 }, { 5, 0 }, { 99, 0 } };
        for (int i = 0; i < examples.GetLength(0); ++i)
            c.Equal(examples[i, 1], PriceTable.SellValueOf(examples[i, 0]), "sell value of " + examples[i, 0]);
        return c.Report();
    }

    public static string AffordingPayingAndRefundingUseTheWavesMoneyOnly()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        Recorder recorder = RunningController(c);
        for (int i = 0; i < prices.GetLength(0); ++i)
        {
            int kind = prices[i, 0], cost = prices[i, 1], invested = prices[i, 2];
            c.Row("kind " + kind);
            ResetState();
            if (cost == -1)
            {
                GameState.money = int.MaxValue / 2;
                GameState.moneyThisWave = int.MaxValue / 2;
                c.True(!PriceTable.CanAfford(kind), "no cost: never affordable");
                continue;
            }
            // Split between the banked money and the wave's.
            GameState.money = cost / 3;
            GameState.moneyThisWave = cost - cost / 3;
            c.True(PriceTable.CanAfford(kind), "affordable at exactly the cost");
            GameState.moneyThisWave -= 1;
            c.True(!PriceTable.CanAfford(kind), "not one below");
            GameState.moneyThisWave = 50;
            GameState.money = 7;
            PriceTable.Pay(kind);
            c.Equal(50 - cost, GameState.moneyThisWave, "paid from the wave's money");
            PriceTable.Refund(kind);
            int sell = invested < 0 ? 0 : (int)((double)invested * (double)0.6f);
            c.Equal(50 - cost + sell, GameState.moneyThisWave, "refunded into the wave's money");
            c.Equal(7, GameState.money, "the banked money untouched");
        }
        c.Row("the price table's example");
        ResetState();
        GameState.money = 1500;
        GameState.moneyThisWave = 500;
        c.True(PriceTable.CanAfford(13), "2000 affords kind 13");
        GameState.moneyThisWave = 499;
        c.True(!PriceTable.CanAfford(13), "1999 does not");
        c.Row("events");
        c.Equal("", recorder.Take(), "paying and refunding publish nothing");
        return c.Report();
    }

    public static string KillsCountAndPayTheirBounty()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        Recorder recorder = RunningController(c);
        for (int type = -1; type <= 16; ++type)
        {
            c.Row("wave-unit type " + type);
            ResetState();
            GameState.moneyThisWave = 5;
            GameState.pointsThisWave = 9;
            GameState.unitsKilled = 2;
            int bounty = 0;
            for (int i = 0; i < bounties.GetLength(0); ++i)
                if (bounties[i, 0] == type)
                    bounty = bounties[i, 1];
            PriceTable.AwardKill(type);
            c.Equal(3, GameState.unitsKilled, "the kill counted");
            c.Equal(5 + bounty, GameState.moneyThisWave, "the wave's money");
            c.Equal(9 + bounty, GameState.pointsThisWave, "the wave's points");
            c.Equal(0, GameState.money, "the banked money untouched");
        }
        c.Row("events");
        c.Equal("", recorder.Take(), "kills publish nothing");
        return c.Report();
    }

    // Base health and speed by row.
    static readonly int[] baseHealth = { 18, 40, 80, 352, 200, 1056, 3168, 32, 232, 600, 168, 34, 56, 184, 248 };
    static readonly float[] speeds = { 1.8f, 1.7f, 2.2f, 1.5f, 4.0f, 1.5f, 1.5f, 1.5f, 1.2f, 4.0f, 2.2f, 1.1f, 1.1f, 1.1f, 6.0f };

    public static string WaveUnitHealthFollowsTheChallengeFactor()
    {
        Checks c = new Checks();
        float saved = WaveUnitStats.challengeFactor;
        List<float> factors = new List<float>();
        for (int step = 0; step <= 20; ++step)
            factors.Add((float)(step * 0.05));
        factors.Add(0.1f);
        factors.Add(0.9f);
        factors.Add(0.3f);
        foreach (float f in factors)
        {
            WaveUnitStats.challengeFactor = f;
            WaveUnitStats.Recompute();
            for (int k = 0; k < 15; ++k)
            {
                c.Row("factor " + f.ToString("R") + " row " + k);
                int expected = k < 2 ? baseHealth[k] : (int)((double)baseHealth[k] * (double)f);
                c.Equal(expected, WaveUnitStats.health[k], "health");
                c.Equal(baseHealth[k], WaveUnitStats.baseHealth[k], "base health unchanged");
                c.Equal(speeds[k], WaveUnitStats.speed[k], "speed");
            }
        }
        c.Row("the edge factors");
        WaveUnitStats.challengeFactor = 0.1f;
        WaveUnitStats.Recompute();
        c.Equal(8, WaveUnitStats.health[2], "0.1: row 2");
        c.Equal(3, WaveUnitStats.health[7], "0.1: row 7 (3.2 truncated)");
        WaveUnitStats.challengeFactor = 0.9f;
        WaveUnitStats.Recompute();
        c.Equal(316, WaveUnitStats.health[3], "0.9: row 3 (316.8 truncated)");
        c.Equal(71, WaveUnitStats.health[2], "0.9: row 2, the double product just below 72");
        c.Row("a level's start");
        WaveUnitStats.ResetForLevel(7, 99);
        c.Equal(0.3f, WaveUnitStats.challengeFactor, "the start factor whatever the level and difficulty");
        c.Equal(24, WaveUnitStats.health[2], "row 2");
        c.Equal(950, WaveUnitStats.health[6], "row 6 (950.4 truncated)");
        c.Equal(18, WaveUnitStats.health[0], "row 0");
        c.Equal(40, WaveUnitStats.health[1], "row 1");
        c.Equal(0.1f, WaveUnitStats.minFactor, "the smallest factor");
        c.Equal(0.9f, WaveUnitStats.maxFactor, "the largest factor");
        WaveUnitStats.challengeFactor = saved;
        WaveUnitStats.Recompute();
        return c.Report();
    }

    public static string EachWaveUnitTypeReadsTheRowOfItsTableColumn()
    {
        Checks c = new Checks();
        // The wave tables' columns 1 to 15 hold these types.
        int[] columnTypes = { 6, 1, 12, 7, 9, 2, 14, 4, 3, 10, 13, 5, 15, 11, 8 };
        for (int type = -1; type <= 16; ++type)
        {
            int expected = Array.IndexOf(columnTypes, type);
            c.Equal(expected, WaveUnitStats.SlotOfType(type), "type " + type);
        }
        WaveEntry entry = new WaveEntry();
        c.True(entry.kind == 0 && entry.count == 0 && entry.interval == 0f, "a new wave entry is empty");
        return c.Report();
    }

    public static string EverySetterPublishesItsOneField()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        Recorder recorder = RunningController(c);
        ResetState();
        GameState.startingLives = 20;
        GameState.SetLives(12);
        c.Equal(8, GameState.livesLost, "SetLives (12) of 20");
        c.Equal("8:0,0,0,0,0,12,0,0", recorder.Take(), "SetLives publishes the lives left");
        GameState.LoseLife();
        c.Equal(9, GameState.livesLost, "LoseLife");
        c.Equal("8:0,0,0,0,0,11,0,0", recorder.Take(), "LoseLife");
        GameState.SetMoney(640);
        c.Equal("9:0,0,0,0,0,0,640,0", recorder.Take(), "SetMoney");
        GameState.AddMoney(-40);
        c.Equal(600, GameState.money, "AddMoney");
        c.Equal("9:0,0,0,0,0,0,600,0", recorder.Take(), "AddMoney");
        GameState.SetScore(12345);
        c.Equal("11:0,0,0,0,0,0,12345,0", recorder.Take(), "SetScore");
        GameState.SetWave(6);
        c.Equal("7:0,0,0,0,6,0,0,0", recorder.Take(), "SetWave");
        GameState.NextWave();
        c.Equal(7, GameState.waveIndex, "NextWave");
        c.Equal("7:0,0,0,0,7,0,0,0", recorder.Take(), "NextWave");
        GameState.Publish(GameEvent.BoardChanged);
        c.Equal("4:0,0,0,0,0,0,0,0", recorder.Take(), "another code carries nothing");
        GameState.AddMoneyThisWave(30);
        GameState.AddPointsThisWave(70);
        c.Equal(30, GameState.moneyThisWave, "AddMoneyThisWave");
        c.Equal(70, GameState.pointsThisWave, "AddPointsThisWave");
        c.Equal("", recorder.Take(), "the wave's amounts publish nothing");
        c.Equal(11, GameState.GetLivesLeft(), "GetLivesLeft");
        c.Equal(600, GameState.GetMoney(), "GetMoney");
        c.Equal(12345, GameState.GetScore(), "GetScore");
        c.Equal(7, GameState.GetWaveIndex(), "GetWaveIndex");
        GameState.lastLevelScore = 0;
        GameState.totalScore = 100;
        GameState.RecordLevelScore(250);
        c.Equal(250, GameState.lastLevelScore, "RecordLevelScore: the last");
        c.Equal(350, GameState.totalScore, "RecordLevelScore: the total");
        GameState.ResetWave();
        c.True(GameState.livesLostThisWave == 0 && GameState.moneyThisWave == 0 && GameState.pointsThisWave == 0,
               "ResetWave clears the wave's lives, money and points");
        return c.Report();
    }

    public static string NothingIsPublishedWithoutALiveController()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        Recorder recorder = RunningController(c);
        GameController controller = GameController.Instance;
        GameStatics.SetRunningController(null);
        GameState.SetMoney(5);
        c.Equal(5, GameState.money, "the field changes without a controller");
        c.Equal("", recorder.Take(), "but nothing is published");
        GameStatics.SetRunningController(controller);
        ZorvaEngine.Object.DestroyImmediate(controller.gameObject);
        GameState.SetScore(9);
        GameState.NewGame();
        c.Equal(0, GameState.score, "NewGame ran on the fields");
        c.Equal("", recorder.Take(), "a controller whose object is gone is none");
        return c.Report();
    }

    public static string ANewGameStartsTheRecordForTheDifficulty()
    {
        Checks c = new Checks();
        GameStatics.ResetProgress();
        Recorder recorder = RunningController(c);
        int[,] rows = { { 1, 15 }, { 2, 20 }, { 3, 25 }, { 0, -1 }, { 4, -1 }, { -1, -1 } };
        for (int i = 0; i < rows.GetLength(0); ++i)
        {
            int difficulty = rows[i, 0], lives = rows[i, 1];
            c.Row("difficulty " + difficulty);
            GameState.unitsKilled = 4;
            GameState.livesLost = 3;
            GameState.livesLostThisWave = 2;
            GameState.moneyThisWave = 70;
            GameState.pointsThisWave = 900;
            GameState.score = 5;
            GameState.waveIndex = 8;
            SpeedToggle.fastMode = true;
            WaveUnit.speedFactor = 2f;
            PlacedUnit.shotTimeFactor = 0.5f;
            WaveSpawner.DelayFactor = 0.5f;
            PauseToggle.paused = true;
            PauseToggle.resetLook = false;
            DifficultyRules.currentDifficulty = difficulty;
            DifficultyRules.startingMoney = 800;
            GameState.NewGame();
            c.Equal("9:0,0,0,0,0,0,800,0 11:0,0,0,0,0,0,0,0 7:0,0,0,0,0,0,0,0 8:0,0,0,0,0," + lives + ",0,0", recorder.Take(),
                    "money, score, wave, lives in that order");
            c.Equal(lives, GameState.startingLives, "starting lives");
            c.Equal(0, GameState.livesLost, "no lives lost");
            c.Equal(0, GameState.unitsKilled, "no kills");
            c.Equal(800, GameState.money, "money");
            c.True(GameState.livesLostThisWave == 0 && GameState.moneyThisWave == 0, "the wave's lives and money");
            c.Equal(0, GameState.pointsThisWave, "the wave's points (a level left mid-wave brings none along)");
            c.True(!SpeedToggle.fastMode && WaveUnit.speedFactor == 1f && PlacedUnit.shotTimeFactor == 1f && WaveSpawner.DelayFactor == 1f,
                   "normal speed again");
            c.True(!PauseToggle.paused && PauseToggle.resetLook, "not paused, the toggle's running look asked for");
            c.Equal(lives, DifficultyRules.startingLivesForLevel, "the starting lives kept");
        }
        return c.Report();
    }

    public static string TheDifficultySetsTheLivesAndStartsTheFactorAgain()
    {
        Checks c = new Checks();
        int[,] rows = { { 1, 15 }, { 2, 20 }, { 3, 25 }, { 5, -1 } };
        for (int i = 0; i < rows.GetLength(0); ++i)
        {
            c.Row("difficulty " + rows[i, 0]);
            WaveUnitStats.challengeFactor = 0.8f;
            WaveUnitStats.Recompute();
            GameState.startingLives = 3;
            DifficultyRules.ApplyDifficulty(4, rows[i, 0]);
            c.Equal(rows[i, 0], DifficultyRules.currentDifficulty, "the difficulty kept");
            c.Equal(rows[i, 1], DifficultyRules.startingLivesForLevel, "its lives");
            c.Equal(rows[i, 1], GameState.startingLives, "the game's starting lives");
            c.Equal(0.3f, WaveUnitStats.challengeFactor, "the factor starts again");
            c.Equal(24, WaveUnitStats.health[2], "and the health follows");
            DifficultyRules.startingLivesForLevel = 0;
            c.Equal(rows[i, 1], DifficultyRules.StartingLivesFor(), "StartingLivesFor");
            c.Equal(rows[i, 1], DifficultyRules.startingLivesForLevel, "StartingLivesFor keeps its answer");
        }
        return c.Report();
    }

    public static string ConstantsAndNameLookups()
    {
        Checks c = new Checks();
        string[] names = GameConstants.buildItemNames;
        int[] codes = { 3, 5, 11, 16, 21, 26 };
        c.Equal(6, names.Length, "six build items");
        for (int i = 0; i < 6; ++i)
        {
            c.Row("build item " + i);
            c.Equal(codes[i], GameConstants.ItemCodeForName(names[i]), "code of its name");
            c.Equal(names[i], GameConstants.NameForItemCode(codes[i]), "name of its code");
            c.Equal(-1, GameConstants.ItemCodeForName(names[i].ToUpperInvariant()), "upper case");
            c.Equal(-1, GameConstants.ItemCodeForName(names[i].ToLowerInvariant()), "lower case");
            c.Equal(-1, GameConstants.ItemCodeForName(names[i] + " "), "a trailing space");
        }
        c.Row("others");
        c.Equal(-1, GameConstants.ItemCodeForName(""), "the empty name");
        c.Equal(-1, GameConstants.ItemCodeForName(null), "no name");
        foreach (int code in new int[] { 4, 0, -1, 1, 2, 6, 12, 27, 28 })
            c.Equal("", GameConstants.NameForItemCode(code), "name of code " + code);
        c.Equal(new Color(0f, 1f, 0f, 0.3f).ToString(), GameConstants.PlaceableTint().ToString(), "placeable tint");
        c.Equal(new Color(1f, 0f, 0f, 0.3f).ToString(), GameConstants.BlockedTint().ToString(), "blocked tint");
        c.Equal(0.3f, GameConstants.PlaceableTint().a, "placeable alpha");
        c.Equal(1f, GameConstants.BlockedTint().r, "blocked red");
        c.Equal(1, GameConstants.difficultyEasy, "easy");
        c.Equal(2, GameConstants.difficultyNormal, "normal");
        c.Equal(3, GameConstants.difficultyHard, "hard");
        c.Equal(0, GameConstants.routeCodeA, "route A");
        c.Equal(1, GameConstants.routeCodeB, "route B");
        c.Equal(2, GameConstants.routeCodeC, "route C");
        c.Equal(1.25f, GameConstants.unitSpeedBoost, "speed boost");
        c.Equal("(-13.2, 1.727, 2.8)", Show(GameConstants.secondSpawnPosition), "the air units' spawn position");
        c.Equal(18, GameConstants.unitKindNames.Length, "18 kind names");
        c.Equal(18, Distinct(GameConstants.unitKindNames), "all different");
        foreach (string key in GameStatics.Keys())
            c.True(Array.IndexOf(GameConstants.unitKindNames, key) < 0, "no kind name is a key of the saved progress: " + key);
        string[] modes = { GameConstants.wonMode, GameConstants.lostMode, GameConstants.StartFresh, GameConstants.resumeMode };
        c.Equal(4, Distinct(modes), "four different scene modes");
        return c.Report();
    }

    static int Distinct(string[] texts)
    {
        List<string> seen = new List<string>();
        foreach (string t in texts)
            if (!seen.Contains(t))
                seen.Add(t);
        return seen.Count;
    }

    static string Show(Vector3 v)
    {
        return "(" + v.x.ToString("R") + ", " + v.y.ToString("R") + ", " + v.z.ToString("R") + ")";
    }

    public static string ChildSearchesLookAtDirectChildrenOnly()
    {
        Checks c = new Checks();
        GameObject parent = c.Make("SearchParent");
        GameObject first = c.Make("Alpha");
        GameObject second = c.Make("Beta");
        GameObject grandchild = c.Make("Gamma");
        GameObject twin = c.Make("Beta");
        first.transform.parent = parent.transform;
        second.transform.parent = parent.transform;
        twin.transform.parent = parent.transform;
        grandchild.transform.parent = first.transform;
        c.True(GameConstants.FindChildNamed("SearchParent", "Beta") == second, "the first child of the name");
        c.True(GameConstants.FindChildNamed("SearchParent", "Gamma") == null, "a grandchild is not found");
        c.True(GameConstants.FindChildNamed("SearchParent", "beta") == null, "names compare exactly");
        c.True(GameConstants.FindChildNamed("NoSuchParent", "Beta") == null, "no parent, no child");
        c.True(GameConstants.FindChildNamedLogged(parent, "Alpha") == first, "logged: the child");
        c.True(GameConstants.FindChildNamedLogged(parent, "Gamma") == null, "logged: no grandchild");
        return c.Report();
    }
}
