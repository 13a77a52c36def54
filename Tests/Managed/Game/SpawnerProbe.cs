using System;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// Drives the wave spawner for the native timeline tests: a controller
// stand-in, the spawner with a prefab per unit kind, waves of the test's
// own making, and commands between frames. Spawns and ends of waves are
// traced with their times since the build.
public static class SpawnerProbe
{
    // The objects of a build and the units it spawned, destroyed by the next
    // build or a clear: a unit left walking would run on into the next
    // build's timeline.
    static readonly Checks made = new Checks();
    public static TestController controller;
    public static WaveSpawner spawner;
    static WaveEndNote ends;
    public static float start;

    // Seconds since the build, in whole frames of 1/32 s.
    public static string Since()
    {
        double frames = Math.Round(((double)Time.time - (double)start) * 32.0);
        return (frames / 32.0).ToString("R", CultureInfo.InvariantCulture);
    }

    static GameObject Make(string name, params Type[] components)
    {
        return made.Make(name, components);
    }

    public static void Spawned(GameObject clone)
    {
        made.Keep(clone);
    }

    // "A B" waves, each "kind x count @ interval" entries joined by ",", or
    // "tables" for the real wave tables. Both tables get a fresh list per
    // wave index; A's and B's are the same waves unless "A|B" is given.
    // Options after ";": "missing K" (no prefab for kind K), "bare K" (its
    // prefab has no walking unit).
    public static string Build(string spec)
    {
        Clear();
        string[] parts = spec.Split(';');
        controller = Make("Controller", typeof(TestController)).GetComponent<TestController>();
        spawner = Make("WaveSpawner", typeof(WaveSpawner)).GetComponent<WaveSpawner>();
        spawner.controller = controller;
        controller.waveSpawner = spawner;
        // A level with lives left and waves to come, whose controller banks
        // each finished wave and announces the next.
        GameStatics.ResetProgress();
        GameStatics.SetRunningController(controller);
        GameState.startingLives = 20;
        GameState.livesLost = 0;
        GameState.livesLostThisWave = 0;
        ends = new WaveEndNote();
        ends.spawner = spawner;
        controller.hub.AddListener(ends);
        GameState.waveIndex = 0;
        WaveTables.WaveCount = 80;
        WaveSpawner.DelayFactor = 1.0f;
        PauseToggle.paused = false;
        DistinctStatistics();
        GameConstants.spawnPosition = new Vector3(-13.2f, 1.25f, 0f);
        // The open board's route, which every ground unit walks from its start.
        MapGrid grid = controller.grid as MapGrid;
        grid.AttachToController(controller);
        grid.StartPosition = MapGrid.CellToWorld(new Vector2(0, 7));
        grid.GoalPosition = MapGrid.CellToWorld(new Vector2(19, 7));
        grid.FindSpawnPath(false);
        List<int> missing = new List<int>(), bare = new List<int>();
        for (int i = 1; i < parts.Length; ++i)
        {
            string[] words = parts[i].Trim().Split(' ');
            (words[0] == "missing" ? missing : bare).Add(int.Parse(words[1]));
        }
        for (int kind = 1; kind <= 15; ++kind)
        {
            if (missing.Contains(kind))
                continue;
            // Awake, so that the note of each clone's waking is its spawn.
            GameObject prefab = bare.Contains(kind) ? Make("Prefab" + kind) : Make("Prefab" + kind, typeof(WaveUnit), typeof(SpawnNote));
            // The prefab lies in the scene: an air unit without speed, it
            // needs no route and stays where it is.
            if (!bare.Contains(kind))
            {
                WaveUnit still = prefab.GetComponent<WaveUnit>();
                still.unitType = WaveUnit.type9;
                still.speed = 0;
            }
            typeof(WaveSpawner).GetField("kindPrefab" + kind).SetValue(spawner, prefab);
        }
        string waves = parts[0].Trim();
        if (waves == "tables")
        {
            spawner.LoadWaveTables(3);
        }
        else
        {
            string[] ab = waves.Split('|');
            spawner.tableA = Table(ab[0]);
            spawner.tableB = Table(ab[ab.Length - 1]);
        }
        start = Time.time;
        GameTrace.Take();
        return "";
    }

    // Rows told apart: health 100 + 10 x row, speed 1 + row / 4.
    public static void DistinctStatistics()
    {
        for (int row = 0; row < 15; ++row)
        {
            WaveUnitStats.health[row] = 100 + 10 * row;
            WaveUnitStats.speed[row] = 1f + row / 4f;
        }
    }

    static WaveEntryList[] Table(string wave)
    {
        WaveEntryList[] table = new WaveEntryList[80];
        string[] entries = wave.Split(',');
        for (int w = 0; w < 80; ++w)
        {
            table[w] = new WaveEntryList(entries.Length);
            foreach (string entry in entries)
            {
                string[] kc = entry.Split('x', '@');
                table[w].Add(int.Parse(kc[0]), int.Parse(kc[1]), float.Parse(kc[2], CultureInfo.InvariantCulture));
            }
        }
        return table;
    }

    // "start N", "rest" (a later wave), "fast on|off", "pause on|off",
    // "done N" (N unit reports), "stats" (change the statistics).
    public static string Do(string command)
    {
        string[] words = command.Split(' ');
        switch (words[0])
        {
            case "start":
                spawner.StartWaveRoutine(int.Parse(words[1]));
                break;
            case "rest":
                spawner.firstWave = false;
                break;
            case "fast":
                WaveSpawner.DelayFactor = words[1] == "on" ? 0.5f : 1.0f;
                break;
            case "pause":
                PauseToggle.paused = words[1] == "on";
                break;
            case "done":
                for (int i = int.Parse(words[1]); i > 0; --i)
                    spawner.CountUnitDone();
                GameTrace.Add("units done " + spawner.unitsDone.ToString("R") + " of " + spawner.unitsInWave);
                break;
            case "stats":
                for (int row = 0; row < 15; ++row)
                    WaveUnitStats.health[row] += 1000;
                break;
            default:
                return "no command " + command;
        }
        return "";
    }

    // The units on the board: each one's kind, position, statistics, links
    // and whether a board change on the controller's hub reached it.
    public static string Units()
    {
        GameEvent change = new GameEvent();
        change.type = GameEvent.BoardChanged;
        controller.hub.Broadcast(change);
        List<string> lines = new List<string>();
        foreach (object listener in (List<object>)GameStatics.Private(controller.hub, "listeners"))
        {
            WaveUnit unit = listener as WaveUnit;
            if (unit == null)
                continue;
            Vector3 p = unit.GetComponent<SpawnNote>().spawnedAt;
            lines.Add(unit.unitType + " (" + p.x.ToString("R") + ", " + p.y.ToString("R") + ", " + p.z.ToString("R") + ") health " +
                      unit.health + " speed " + unit.speed.ToString("R") + (unit.spawner == spawner ? " spawner" : " other spawner") +
                      (unit.grid == controller.grid ? " grid" : " other grid") + (unit.repathRequested ? " repath" : ""));
        }
        return string.Join("\n", lines.ToArray());
    }

    public static string State()
    {
        return "units " + spawner.unitsInWave + " done " + spawner.unitsDone.ToString("R") + " finished " + ends.wavesFinished +
               " done at finish " + ends.unitsDoneAtFinish.ToString("R");
    }

    public static string Clear()
    {
        made.DestroyMade();
        PauseToggle.paused = false;
        WaveSpawner.DelayFactor = 1.0f;
        return "";
    }
}
