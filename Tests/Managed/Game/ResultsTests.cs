using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The results screen and its medals in a scene of their own: the scoring
// rules as a table, the three lines counted pass by pass, the running
// score, the level's best and medals announced to the saved progress, the
// medals' flights and the new-best badge.
public static class ResultsTests
{
    // A results scene: the keeper (loaded from the store), the saved
    // progress listening on its hub, the screen with its texts, medals
    // with thresholds 1, 2 and 3, and the badge.
    public class Scene
    {
        public PersistentSettings keeper;
        public SavedProgress progress;
        public LevelResultsScreen screen;
        public ResultMedal[] medals = new ResultMedal[3];
        public GameObject badge;
        public GUIText[] captions = new GUIText[3];
        public GUIText[] values = new GUIText[3];
        public GUIText title;
        public int runningBefore;
        // Ticks started by the frame before, resumed in the next frame.
        IEnumerator waiting;

        public Scene(Checks c, string marker, int level, int startingLives, int livesLost, int score)
            : this(c, marker, level, startingLives, livesLost, score, int.MinValue, 0)
        {
        }

        // With a best and medals of the level in the store before the keeper
        // loads it (int.MinValue: the store as it is).
        public Scene(Checks c, string marker, int level, int startingLives, int livesLost, int score, int storedBest, int storedMedals)
        {
            if (level >= 1 && level <= 9 && storedBest != int.MinValue)
            {
                PlayerPrefs.SetInt("progress.record" + level, storedBest);
                PlayerPrefs.SetInt("progress.medals" + level, storedMedals);
            }
            GameStatics.ResetProgress();
            keeper = GameStatics.NewKeeper(c.Make(SavedProgress.KeeperObjectName));
            keeper.sceneMode = marker;
            keeper.chosenLevel = level;
            progress = c.Make("Progress").AddComponent<SavedProgress>();
            GameState.startingLives = startingLives;
            GameState.livesLost = livesLost;
            GameState.score = score;
            runningBefore = GameState.totalScore;
            title = c.Make(LevelResultsScreen.TitleObjectName, typeof(GUIText)).guiText;
            string[] captionNames = { LevelResultsScreen.ScoreBonusLabelName, LevelResultsScreen.LivesBonusLabelName,
                                      LevelResultsScreen.TotalLabelName };
            string[] valueNames = { LevelResultsScreen.ScoreBonusTextName, LevelResultsScreen.LivesBonusTextName,
                                    LevelResultsScreen.TotalTextName };
            for (int i = 0; i < 3; ++i)
            {
                captions[i] = c.Make(captionNames[i], typeof(GUIText)).guiText;
                captions[i].enabled = false;
                values[i] = c.Make(valueNames[i], typeof(GUIText)).guiText;
                values[i].enabled = false;
                values[i].text = "";
            }
            GameObject screenObject = c.Make("Results", typeof(AudioSource));
            screenObject.audio.loop = true;
            screen = screenObject.AddComponent<LevelResultsScreen>();
            for (int i = 0; i < 3; ++i)
            {
                GameObject medal = c.Make("Medal" + (i + 1), typeof(AudioSource));
                medal.transform.position = new Vector3(-20 - i, 0, 0);
                medals[i] = medal.AddComponent<ResultMedal>();
                medals[i].threshold = i + 1;
            }
            screen.medal1 = medals[0].gameObject;
            screen.medal2 = medals[1].gameObject;
            screen.medal3 = medals[2].gameObject;
            badge = c.Make("NewBest");
            badge.AddComponent("MeshRenderer");
            badge.renderer.enabled = false;
            screen.newBestBadge = badge;
        }

        public void Start()
        {
            screen.Start();
            foreach (ResultMedal medal in medals)
                medal.Start();
        }

        // One frame as the engine runs it: the per-frame messages (the
        // screen's starts a tick, whose first step runs at once), then the
        // coroutine pass, where the tick of the frame before runs its pass.
        public void Frame()
        {
            foreach (ResultMedal medal in medals)
                medal.Update();
            IEnumerator started = screen.TallyTick();
            if (started.MoveNext() && !(started.Current is WaitForSeconds))
                throw new InvalidOperationException("a tick's first step yields a wait");
            if (waiting != null && waiting.MoveNext())
                throw new InvalidOperationException("a tick ends after its pass");
            waiting = started;
        }
    }

    static string Show(int n)
    {
        return n.ToString(CultureInfo.InvariantCulture);
    }

    // The numbers a line shows, pass by pass, for a target: at once up to
    // 100, else counted by target / 50 and ended on the target itself.
    static List<string> Shown(int target)
    {
        List<string> shown = new List<string>();
        if (target > 100)
        {
            int step = target / 50;
            for (int v = step; ; v += step)
            {
                shown.Add(Show(v));
                if (v >= target)
                    break;
            }
        }
        shown.Add(Show(target));
        return shown;
    }

    static string Marker(string which)
    {
        return which == "won" ? GameConstants.wonMode : which == "lost" ? GameConstants.lostMode : "otherMode";
    }

    public static string TheScoringRulesOverOutcomesStartingLivesAndMedalBoundaries()
    {
        Checks c = new Checks();
        int running = GameState.totalScore;
        try
        {
            // Starting lives, the fewest lives left for three and for two medals.
            int[,] bounds = { { 15, 13, 8 }, { 20, 17, 10 }, { 25, 21, 13 } };
            int[] scores = { 0, 19, 1999, 2000, 2020, 3000, 123456 };
            foreach (string which in new string[] { "won", "lost", "other" })
            {
                string marker = Marker(which);
                for (int b = 0; b < bounds.GetLength(0); ++b)
                {
                    int starting = bounds[b, 0];
                    int three = bounds[b, 1];
                    int two = bounds[b, 2];
                    foreach (int left in new int[] { starting, three, three - 1, two, two - 1, 1, 0 })
                    {
                        c.Row(which + ", " + starting + " starting lives, " + left + " left");
                        int medals = which != "won" ? 0 : left >= three ? 3 : left >= two ? 2 : left >= 1 ? 1 : 0;
                        c.Equal(medals, ScoreRules.MedalCount(left, starting, marker), "medals");
                        foreach (int score in scores)
                        {
                            GameState.score = score;
                            int scoreBonus = which == "other" ? 0 : score / 20;
                            c.Equal(scoreBonus, ScoreRules.ScoreBonus(marker), "score bonus of " + score);
                            int livesBonus = which == "won" ? left * (scoreBonus / 10) : 0;
                            c.Equal(livesBonus, ScoreRules.LivesBonus(left, marker, scoreBonus), "lives bonus of " + score);
                            int before = GameState.totalScore;
                            int total = which == "won" ? scoreBonus + livesBonus : which == "lost" ? scoreBonus : 0;
                            GameState.lastLevelScore = -1;
                            c.Equal(total, ScoreRules.LevelTotal(scoreBonus, livesBonus, marker), "total of " + score);
                            c.Equal(before + total, GameState.totalScore, "the running score of " + score);
                            c.Equal(which == "other" ? -1 : total, GameState.lastLevelScore, "the last level's score of " + score);
                        }
                    }
                }
            }
            c.Row("medal examples worked out by hand");
            string won = GameConstants.wonMode;
            int[,] examples = { { 15, 13, 3 }, { 15, 12, 2 }, { 15, 8, 2 }, { 15, 7, 1 }, { 15, 0, 0 }, { 20, 16, 2 }, { 20, 17, 3 } };
            for (int i = 0; i < examples.GetLength(0); ++i)
                c.Equal(examples[i, 2], ScoreRules.MedalCount(examples[i, 1], examples[i, 0], won),
                        examples[i, 1] + " of " + examples[i, 0] + " lives");
            c.Equal(45, ScoreRules.LivesBonus(3, won, 150), "150 score bonus and 3 lives left");
            c.Equal(0, ScoreRules.MedalCount(3, 3, null), "no marker");
        }
        finally
        {
            GameState.totalScore = running;
            GameState.lastLevelScore = 0;
            GameState.score = 0;
        }
        return c.Report();
    }

    // Marker, level, starting lives, lives lost, score, stored best, stored
    // medals; expected score bonus, lives bonus, total, medals, new best.
    static readonly object[][] runs = {
        new object[] { "won", 3, 15, 2, 3000, 100, 1, 150, 195, 345, 3, true },
        new object[] { "won", 4, 15, 12, 3000, 0, 0, 150, 45, 195, 1, true },
        new object[] { "won", 5, 20, 4, 2020, 500, 0, 101, 160, 261, 2, false },
        new object[] { "won", 9, 25, 24, 1999, 108, 4, 99, 9, 108, 1, false },
        new object[] { "won", 2, 15, 15, 4000, 0, 2, 200, 0, 200, 0, true },
        new object[] { "won", 1, 20, 0, 600, 0, 0, 30, 60, 90, 3, true },
        new object[] { "lost", 4, 15, 15, 2500, 0, 3, 125, 0, 125, 0, true },
        new object[] { "lost", 6, 20, 20, 1000, 50, 0, 50, 0, 50, 0, false },
        new object[] { "other", 7, 15, 3, 5000, 0, 0, 0, 0, 0, 0, false },
        new object[] { "other", 8, 15, 3, 5000, -5, 0, 0, 0, 0, 0, true },
        new object[] { "won", 0, 15, 0, 40, 0, 0, 2, 0, 2, 3, true },
    };

    public static string EachRunCountsItsLinesInTurnRecordsItsBestAndMedalsAndShowsTheBadgeLast()
    {
        Checks c = new Checks();
        int running = GameState.totalScore;
        try
        {
            foreach (object[] run in runs)
            {
                string which = (string)run[0];
                int level = (int)run[1];
                c.Row(which + " level " + level + " lives " + run[2] + "-" + run[3] + " score " + run[4] + " best " + run[5]);
                PlayerPrefs.DeleteAll();
                Scene s = new Scene(c, Marker(which), level, (int)run[2], (int)run[3], (int)run[4], (int)run[5], (int)run[6]);
                if (level >= 1 && level <= 9)
                    c.Equal((int)run[5], s.keeper.stats.GetForLevel(level), "the keeper loaded the stored best");
                int[] targets = { (int)run[7], (int)run[8], (int)run[9] };
                int medalCount = (int)run[10];
                bool best = (bool)run[11];
                bool inRange = level >= 1 && level <= 9;
                int storedMedals = inRange ? (int)run[6] : -1;
                s.Start();
                c.Equal(medalCount, s.screen.medalCount, "medal count at start");
                c.Equal(inRange ? storedMedals + medalCount : -1, s.keeper.medals.GetForLevel(level), "the keeper's medals after start");
                if (inRange)
                    c.Equal(storedMedals + medalCount, s.progress.medals.GetForLevel(level), "the progress holds the medals");
                c.Equal(s.runningBefore, GameState.totalScore, "nothing scored before the total's line");

                // Each line's numbers as they must appear.
                List<string>[] expected = new List<string>[3];
                for (int i = 0; i < 3; ++i)
                    expected[i] = Shown(targets[i]);
                List<string>[] seen = { new List<string>(), new List<string>(), new List<string>() };
                bool[] captionOn = new bool[3];
                bool loopOffSeen = false;
                int badgeFrame = -1;
                int lastLanding = -1;
                int totalDoneFrame = -1;
                string wantTitle = which == "won" ? GameConstants.ResultTitleWon : which == "lost" ? GameConstants.ResultTitleLost : "";
                for (int frame = 1; frame <= 400; ++frame)
                {
                    s.Frame();
                    c.Equal(wantTitle, s.title.text, "the title in frame " + frame);
                    for (int i = 0; i < 3; ++i)
                    {
                        if (s.captions[i].enabled && !captionOn[i])
                        {
                            captionOn[i] = true;
                            for (int j = 0; j < i; ++j)
                                c.True(seen[j].Count == expected[j].Count, "line " + i + "'s caption only after line " + j + " ended");
                        }
                        c.Equal(captionOn[i], s.values[i].enabled, "line " + i + "'s value text on with its caption, frame " + frame);
                        string text = s.values[i].text;
                        if (text != "" && (seen[i].Count == 0 || seen[i][seen[i].Count - 1] != text ||
                                           (seen[i].Count < expected[i].Count && expected[i][seen[i].Count] == text)))
                            seen[i].Add(text);
                    }
                    if (totalDoneFrame < 0 && seen[2].Count == expected[2].Count)
                        totalDoneFrame = frame;
                    bool loop = s.screen.audio.loop;
                    if (!loop)
                        loopOffSeen = true;
                    c.True(loop == (totalDoneFrame < 0), "looping on while the lines count, off after the total, frame " + frame);
                    for (int m = 0; m < 3; ++m)
                        if (s.medals[m].threshold <= medalCount && s.medals[m].done && lastLanding < frame &&
                            s.medals[m].transform.position == LevelResultsScreen.medalEnds[m] && m == medalCount - 1 && lastLanding < 0)
                            lastLanding = frame;
                    if (s.badge.renderer.enabled && badgeFrame < 0)
                    {
                        badgeFrame = frame;
                        for (int m = 0; m < medalCount; ++m)
                            c.True(s.medals[m].done, "medal " + (m + 1) + " landed before the badge");
                    }
                }
                for (int i = 0; i < 3; ++i)
                    c.Equal(string.Join(" ", expected[i].ToArray()), string.Join(" ", seen[i].ToArray()), "line " + i + " shows");
                c.True(loopOffSeen, "the tally's looping switched off");
                c.True(s.screen.tallySoundStarted, "the tally sound started");
                c.Equal(best, badgeFrame > 0, "the badge only on a new best");
                if (best && medalCount > 0)
                    c.True(badgeFrame >= lastLanding, "the badge after the last medal landed");
                int scored = which == "other" ? 0 : targets[2];
                c.Equal(s.runningBefore + scored, GameState.totalScore, "the running score");
                int record = s.keeper.stats.GetForLevel(level);
                c.Equal(!inRange ? -1 : best ? targets[2] : (int)run[5], record, "the level's best");
                if (inRange)
                {
                    c.Equal(record, s.progress.levelRecord.GetForLevel(level), "the progress holds the best");
                    c.Equal(record, PlayerPrefs.GetInt("progress.record" + level), "the best in the store's memory");
                    c.Equal(storedMedals + medalCount, PlayerPrefs.GetInt("progress.medals" + level), "the medals in the store's memory");
                }
                for (int m = 0; m < 3; ++m)
                {
                    bool earned = m < medalCount;
                    Vector3 rest = earned ? LevelResultsScreen.medalEnds[m] : new Vector3(-20 - m, 0, 0);
                    c.True(s.medals[m].done, "medal " + (m + 1) + " done");
                    c.True(s.medals[m].transform.position == rest, "medal " + (m + 1) + " at " + rest + ": " + s.medals[m].transform.position);
                    c.Equal(earned, s.medals[m].soundPlayed, "medal " + (m + 1) + " sounded");
                }
                c.DestroyMade();
            }
        }
        finally
        {
            GameState.totalScore = running;
            GameStatics.ResetProgress();
            PlayerPrefs.DeleteAll();
        }
        return c.Report();
    }

    // Two count-up examples as literal sequences worked out by hand, the shared
    // counters back at rest between lines, and a tick's own ends.
    public static string TheCountUpExamplesAndTheTicksEnds()
    {
        Checks c = new Checks();
        try
        {
            object[][] rows = {
                new object[] { 1999, "99" },
                new object[] { 2020, "2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36 38 40 42 44 46 48 50 52 54 56 58 60 62 64 66 68 70 72 74 76 78 80 82 84 86 88 90 92 94 96 98 100 102 101" },
            };
            foreach (object[] row in rows)
            {
                c.Row("score " + row[0]);
                PlayerPrefs.DeleteAll();
                Scene s = new Scene(c, GameConstants.lostMode, 4, 15, 15, (int)row[0]);
                s.Start();
                List<string> seen = new List<string>();
                int passes = 0;
                while (s.screen.scoreBonusActive && passes < 100)
                {
                    s.screen.TallyScoreBonus();
                    ++passes;
                    if (s.values[0].text != "")
                        seen.Add(s.values[0].text);
                }
                c.Equal((string)row[1], string.Join(" ", seen.ToArray()), "the score bonus line");
                c.Equal(-1, s.screen.shownCount, "the shared count back at -1");
                c.Equal(0, s.screen.countStep, "the step back at 0");
                c.True(s.screen.livesBonusActive, "the next line switched on");
                c.DestroyMade();
            }

            c.Row("a tick");
            PlayerPrefs.DeleteAll();
            Scene t = new Scene(c, GameConstants.wonMode, 1, 15, 0, 100);
            t.Start();
            IEnumerator<object> tick = (IEnumerator<object>)t.screen.TallyTick();
            c.RaisesType(typeof(NotSupportedException), () => tick.Reset(), "reset is not supported");
            c.True(tick.MoveNext(), "the first step yields");
            c.True(tick.Current is WaitForSeconds && FireRoutineTests.Seconds(tick.Current) == 0.001f, "a wait of 0.001 s");
            c.Same(tick.Current, ((IEnumerator)tick).Current, "both current accessors");
            c.Equal(GameConstants.ResultTitleWon, t.title.text, "the title set by the first step");
            c.Equal(false, t.screen.tallySoundStarted, "no pass yet");
            tick.Dispose();
            c.Equal(false, tick.MoveNext(), "disposed: ends without its pass");
            c.Equal(false, t.screen.tallySoundStarted, "still no pass");
            IEnumerator again = t.screen.TallyTick();
            again.MoveNext();
            c.Equal(false, again.MoveNext(), "the second step ends");
            c.True(t.screen.tallySoundStarted, "after running one pass");
            c.Equal(false, again.MoveNext(), "and stays ended");
            c.DestroyMade();
        }
        finally
        {
            GameStatics.ResetProgress();
            PlayerPrefs.DeleteAll();
        }
        return c.Report();
    }

    // Two wins of one level in two runs: the second keeper loads the first
    // run's medals from the store and adds to them.
    public static string MedalsAccumulateOverTwoWins()
    {
        Checks c = new Checks();
        try
        {
            PlayerPrefs.DeleteAll();
            int[] after = new int[2];
            for (int runIndex = 0; runIndex < 2; ++runIndex)
            {
                c.Row("win " + (runIndex + 1));
                Scene s = new Scene(c, GameConstants.wonMode, 6, 20, 1, 2000 + 100 * runIndex);
                s.Start();
                for (int frame = 0; frame < 300; ++frame)
                    s.Frame();
                after[runIndex] = s.keeper.medals.GetForLevel(6);
                s.progress.Save();
                c.DestroyMade();
            }
            c.Row("both");
            c.Equal(3, after[0], "three medals after the first win");
            c.Equal(6, after[1], "six after the second");
            c.Equal(6, PlayerPrefs.GetInt("progress.medals6"), "stored");
            // Score 2100 -> bonus 105, lives bonus 19 * 10: total 295, above the first's 290.
            c.Equal(295, PlayerPrefs.GetInt("progress.record6"), "the second, higher total is the best");
        }
        finally
        {
            GameStatics.ResetProgress();
        }
        return c.Report();
    }

    // A run of the first table row saved to the store file, for the native
    // test to read back.
    public static string WinLevelThreeAndSave()
    {
        Checks c = new Checks();
        try
        {
            PlayerPrefs.DeleteAll();
            Scene s = new Scene(c, GameConstants.wonMode, 3, 15, 2, 3000);
            s.Start();
            for (int frame = 0; frame < 300; ++frame)
                s.Frame();
            s.progress.Save();
        }
        finally
        {
            c.DestroyMade();
            GameStatics.ResetProgress();
        }
        return c.Report();
    }

    // The test's own flight: single-precision progress, drawn before it
    // grows, slowing after 0.9, landing after 1.
    static List<float> Flight(out int soundFrame)
    {
        List<float> drawn = new List<float>();
        float progress = 0.01f;
        float step = 0.1f;
        soundFrame = -1;
        while (true)
        {
            drawn.Add(progress);
            progress += step;
            if (progress > 0.9f)
            {
                step = 0.01f;
                if (soundFrame < 0)
                    soundFrame = drawn.Count;
            }
            if (progress > 1.0f)
                return drawn;
        }
    }

    public static string MedalsFlyInNineteenFramesSoundInTheNinthAndUnearnedOnesStayDone()
    {
        Checks c = new Checks();
        try
        {
            int soundFrame;
            List<float> flight = Flight(out soundFrame);
            c.Equal(19, flight.Count, "the test's flight lands in its 19th frame");
            c.Equal(9, soundFrame, "and sounds in its 9th");
            // Marker, lives lost of 15, threshold; whether it flies.
            object[][] rows = {
                new object[] { "won", 0, 3, true }, new object[] { "won", 5, 3, false }, new object[] { "won", 5, 2, true },
                new object[] { "lost", 15, 1, false }, new object[] { "lost", 15, 0, true }, new object[] { "other", 0, -2, true },
                new object[] { "won", 15, 1, false },
            };
            foreach (object[] row in rows)
            {
                c.Row(row[0] + ", " + row[1] + " lives lost, threshold " + row[2]);
                PlayerPrefs.DeleteAll();
                Scene s = new Scene(c, Marker((string)row[0]), 2, 15, (int)row[1], 0);
                ResultMedal medal = s.medals[0];
                medal.threshold = (int)row[2];
                medal.Start();
                Vector3 start = new Vector3(1, 2, 3);
                Vector3 end = new Vector3(-4, 0.5f, 7);
                medal.startPosition = start;
                medal.endPosition = end;
                Vector3 placed = medal.transform.position;
                bool flies = (bool)row[3];
                medal.Update();
                c.Equal(!flies, medal.done, "done at once unless earned");
                c.True(medal.transform.position == placed, "no move before it is set moving");
                medal.moving = true;
                for (int frame = 1; frame <= 25; ++frame)
                {
                    medal.Update();
                    Vector3 at = medal.transform.position;
                    if (!flies)
                    {
                        c.True(at == placed, "an unearned medal stays, frame " + frame);
                        c.Equal(false, medal.soundPlayed, "and is silent");
                        continue;
                    }
                    Vector3 want = frame < flight.Count ? FireRoutineTests.Lerp(start, end, flight[frame - 1]) : end;
                    if ((at - want).squaredLength > 1e-10f)
                        c.Fail("frame " + frame + ": expected " + want.ToString("R") + ", got " + at.ToString("R"));
                    c.Equal(frame >= soundFrame, medal.soundPlayed, "sounded by frame " + frame);
                    c.Equal(frame >= flight.Count, medal.done, "landed by frame " + frame);
                    c.Equal(frame < flight.Count, medal.moving, "moving in frame " + frame);
                    // The screen keeps setting a landed medal moving: it stays at its end, silent.
                    if (frame > flight.Count)
                        medal.moving = true;
                }
                c.DestroyMade();
            }
        }
        finally
        {
            GameStatics.ResetProgress();
            PlayerPrefs.DeleteAll();
        }
        return c.Report();
    }

    // Medal k + 1 moves only once medal k is done, and the medals are
    // reported shown once the last earned one is done.
    public static string EachMedalStartsOnlyWhenThePreviousOneIsDone()
    {
        Checks c = new Checks();
        try
        {
            foreach (int lost in new int[] { 0, 5, 12 })
            {
                PlayerPrefs.DeleteAll();
                Scene s = new Scene(c, GameConstants.wonMode, 3, 15, lost, 0);
                s.Start();
                int count = s.screen.medalCount;
                c.Row(count + " medals");
                int[] firstMoving = { -1, -1, -1 };
                int[] landed = { -1, -1, -1 };
                int shownAt = -1;
                for (int frame = 1; frame <= 200; ++frame)
                {
                    s.Frame();
                    for (int m = 0; m < 3; ++m)
                    {
                        if (firstMoving[m] < 0 && s.medals[m].transform.position != new Vector3(-20 - m, 0, 0))
                            firstMoving[m] = frame;
                        if (landed[m] < 0 && s.medals[m].done && m < count)
                            landed[m] = frame;
                    }
                    if (shownAt < 0 && s.screen.medalsShown)
                        shownAt = frame;
                }
                for (int m = 0; m < 3; ++m)
                {
                    if (m >= count)
                    {
                        c.Equal(-1, firstMoving[m], "medal " + (m + 1) + " never moves");
                        continue;
                    }
                    c.True(firstMoving[m] > 0, "medal " + (m + 1) + " flies");
                    if (m > 0)
                        c.True(firstMoving[m] > landed[m - 1], "medal " + (m + 1) + " after medal " + m + " landed");
                    c.Equal(18, landed[m] - firstMoving[m], "medal " + (m + 1) + " lands 18 frames after its first move");
                }
                c.True(shownAt > 0 && (count == 0 || shownAt >= landed[count - 1]), "shown once the last earned medal is done");
                c.DestroyMade();
            }
        }
        finally
        {
            GameStatics.ResetProgress();
            PlayerPrefs.DeleteAll();
        }
        return c.Report();
    }
}
