using System;
using System.Collections.Generic;
using ZorvaEngine;

// The spawner's lookups and choices without the clock: the table a draw
// picks, when a wave may start, the air pause's once per wave, the units'
// prefabs, statistics and spawn points, the coroutine object.
public static class WaveSpawnerTests
{
    // An even draw of 1 to 10 from the shared generator takes table A's
    // wave, an odd one table B's; the same seed, the same waves.
    public static string TheDrawsParityChoosesTheTable()
    {
        Checks c = new Checks();
        SpawnerProbe.Build("tables");
        WaveSpawner spawner = SpawnerProbe.spawner;
        foreach (int seed in new int[] { 1, 80, 12345 })
        {
            ZorvaEngine.Random.seed = seed;
            List<int> draws = new List<int>();
            for (int i = 0; i < 40; ++i)
                draws.Add(ZorvaEngine.Random.Range(1, 11));
            ZorvaEngine.Random.seed = seed;
            int fromA = 0;
            for (int i = 0; i < 40; ++i)
            {
                int index = (i * 7) % 80;
                WaveEntryList picked = spawner.PickWave(index);
                WaveEntryList expected = draws[i] % 2 == 0 ? spawner.tableA[index] : spawner.tableB[index];
                c.Same(expected, picked, "seed " + seed + " draw " + i + " (" + draws[i] + ") at wave " + index);
                if (draws[i] % 2 == 0)
                    ++fromA;
            }
            c.True(fromA > 5 && fromA < 35, "seed " + seed + ": both tables drawn, " + fromA + " from A");
        }
        // Wave 0: two units of kind 6 at 0.7 s from A, one of kind 1 from B.
        ZorvaEngine.Random.seed = 7;
        for (int i = 0; i < 20; ++i)
        {
            WaveEntryList wave = spawner.PickWave(0);
            int units = spawner.CountWaveUnits(wave);
            string entries = wave.entries[0].kind + "x" + wave.entries[0].count + "@" + wave.entries[0].interval.ToString("R");
            c.True((units == 2 && entries == "6x2@0.7" && wave.entries.Length == 1) || (units == 1 && entries == "1x1@0.8"),
                   "wave 0 drawn as " + entries + ", " + units + " units");
        }
        SpawnerProbe.Clear();
        return c.Report();
    }

    public static string AWaveMayStartWithBothTablesBelowTheWaveCount()
    {
        Checks c = new Checks();
        SpawnerProbe.Build("6x1@1");
        WaveSpawner spawner = SpawnerProbe.spawner;
        int[,] table = { { 0, 30, 1 }, { 29, 30, 1 }, { 30, 30, 0 }, { 31, 30, 0 }, { 49, 50, 1 }, { 79, 80, 1 }, { 80, 80, 0 }, { 2, 3, 1 } };
        for (int i = 0; i < table.GetLength(0); ++i)
        {
            GameState.waveIndex = table[i, 0];
            WaveTables.WaveCount = table[i, 1];
            c.Equal(table[i, 2] == 1, spawner.CanStartWave(), "wave " + table[i, 0] + " of " + table[i, 1]);
        }
        GameState.waveIndex = 0;
        WaveSpawner fresh = c.Make("Fresh", typeof(WaveSpawner)).GetComponent<WaveSpawner>();
        c.True(!fresh.CanStartWave(), "no tables");
        c.True(fresh.firstWave && fresh.waveDelay == 4.0f && fresh.unitsInWave == 0 && fresh.unitsDone == 0f && fresh.tables != null,
               "a new spawner's values");
        fresh.tableA = spawner.tableA;
        c.True(!fresh.CanStartWave(), "table A only");
        fresh.LoadWaveTables(4);
        c.True(fresh.CanStartWave(), "both tables loaded");
        c.True(fresh.tableA != fresh.tableB && fresh.tableA.Length == 80 && fresh.tableA[0].entries[0].kind == 6, "A then B");
        WaveEntryList[] first = fresh.tableA;
        fresh.LoadWaveTables(4);
        c.True(first != fresh.tableA, "a new load, new tables");
        SpawnerProbe.Clear();
        return c.Report();
    }

    // Only a wave's first air entry is paused for, and each wave list once.
    public static string TheAirPauseComesOncePerWaveBeforeItsFirstAirEntry()
    {
        Checks c = new Checks();
        SpawnerProbe.Build("6x1@1");
        WaveSpawner spawner = SpawnerProbe.spawner;
        WaveEntryList wave = new WaveEntryList(4), other = new WaveEntryList(1);
        wave.Add(6, 1, 0.7f);
        wave.Add(9, 2, 0.8f);
        wave.Add(10, 1, 1f);
        wave.Add(11, 1, 0.7f);
        other.Add(10, 1, 1f);
        bool[] expected = { false, true, false, false };
        for (int i = 0; i < 4; ++i)
            c.Equal(expected[i], spawner.NeedsAirPause(wave, wave.entries[i]), "entry " + i);
        c.Same(wave, spawner.lastAirPauseWave, "the wave paused for");
        c.True(!spawner.NeedsAirPause(wave, wave.entries[1]), "the same wave again");
        c.True(spawner.NeedsAirPause(other, other.entries[0]), "another wave");
        c.Same(other, spawner.lastAirPauseWave, "the other wave paused for");
        SpawnerProbe.Clear();
        return c.Report();
    }

    // Each kind's prefab field, its statistics' row (the kind's wave-table
    // column less one) and its spawn point; other kinds have none.
    public static string EachKindHasItsPrefabStatisticsAndSpawnPoint()
    {
        Checks c = new Checks();
        SpawnerProbe.Build("6x1@1");
        WaveSpawner spawner = SpawnerProbe.spawner;
        int[] columnOfKind = { 2, 6, 9, 8, 12, 1, 4, 15, 5, 10, 14, 3, 11, 7, 13 };
        for (int kind = -1; kind <= 16; ++kind)
        {
            c.Row("kind " + kind);
            bool known = kind >= 1 && kind <= 15;
            object field = known ? typeof(WaveSpawner).GetField("kindPrefab" + kind).GetValue(spawner) : null;
            c.Same(field, spawner.PrefabForKind(kind), "prefab");
            c.True(!known || spawner.PrefabForKind(kind).name == "Prefab" + kind, "the kind's own prefab");
            int row = known ? columnOfKind[kind - 1] - 1 : -1;
            c.Equal(known ? 100 + 10 * row : -1, spawner.HitPointsForKind(kind), "hit points");
            c.Equal(known ? 1f + row / 4f : -1f, spawner.SpeedForKind(kind), "speed");
            bool air = kind == 9 || kind == 10 || kind == 11;
            c.Equal(air ? new Vector3(-13.2f, 1.727f, 2.8f) : new Vector3(-13.2f, 1.25f, 0f), spawner.SpawnPointForKind(kind), "spawn point");
        }
        c.Row("statistics now");
        WaveUnitStats.health[0] = 4321;
        c.Equal(4321, spawner.HitPointsForKind(6), "kind 6 reads row 0 when asked");
        SpawnerProbe.Clear();
        return c.Report();
    }

    public static string TheWaveCoroutineIsBoundAndCannotBeReset()
    {
        Checks c = new Checks();
        SpawnerProbe.Build("6x1@1");
        SpawnWaveCoroutine routine = SpawnerProbe.spawner.SpawnWave(3);
        c.True(routine != null && routine.Current == null, "a new coroutine");
        c.RaisesType(typeof(NotSupportedException), delegate { routine.Reset(); }, "reset");
        routine.Dispose();
        c.True(!routine.MoveNext(), "a disposed coroutine ends");
        c.Equal(0, SpawnerProbe.spawner.unitsInWave, "and counted no wave");
        // Starting a wave collects the heap fully first, and says so in the
        // log once the wave is drawn.
        int collections = GC.CollectionCount(GC.MaxGeneration);
        List<string> lines = BoardSupport.LogLines(delegate { SpawnerProbe.spawner.StartWaveRoutine(5); });
        c.True(GC.CollectionCount(GC.MaxGeneration) > collections, "a full collection when a wave starts");
        string line = string.Join(" | ", lines.ToArray());
        c.True(line == "Log: Wave spawner: wave 5 starts with 1 units from table A" ||
               line == "Log: Wave spawner: wave 5 starts with 1 units from table B", "the wave's start: " + line);
        SpawnerProbe.spawner.firstWave = true;
        SpawnWaveCoroutine live = SpawnerProbe.spawner.SpawnWave(3);
        c.True(live.MoveNext() && live.Current is WaitForSeconds, "the first step spawns and waits the interval");
        c.True(live.LastUnit is WaveUnit && live.LastClone == live.LastUnit.gameObject && live.LastClone.name == "Prefab6(Clone)",
               "the last clone and its unit");
        c.Equal(1, SpawnerProbe.spawner.unitsInWave, "the wave counted");
        c.True(!SpawnerProbe.spawner.firstWave, "the first wave taken");
        SpawnerProbe.Clear();
        return c.Report();
    }
}
