using System;
using System.Collections.Generic;
using ZorvaEngine;

// The managed side of Benchmarks/Spawning.cpp: the wave spawner's spawn of
// one unit (the clone, the component lookup, the five fields, the listener
// registration) on a prefab whose walking unit has plain fields, and the
// full collection a wave's start forces with the level's tables and units
// alive, on the game's own controller, statistics, spawn points and walking
// unit.
public class SpawningBench : MonoBehaviour
{
    static GameController controller;
    static WaveSpawner spawner;
    static readonly List<GameObject> clones = new List<GameObject>();

    static void SetUp()
    {
        if (spawner != null)
            return;
        controller = new GameObject("Controller", typeof(GameController)).GetComponent<GameController>();
        spawner = new GameObject("WaveSpawner", typeof(WaveSpawner)).GetComponent<WaveSpawner>();
        spawner.controller = controller;
        GameObject prefab = new GameObject("Unit prefab", typeof(WaveUnit));
        prefab.active = false;
        spawner.kindPrefab6 = prefab;
        WaveUnitStats.ResetForLevel(9, 1);
        spawner.LoadWaveTables(9);
    }

    public int PrefabID(int unused)
    {
        SetUp();
        return spawner.kindPrefab6.GetInstanceID();
    }

    public int SpawnUnits(int n)
    {
        SetUp();
        for (int i = 0; i < n; ++i)
            clones.Add(spawner.SpawnUnit(6).gameObject);
        return clones.Count;
    }

    // The clones destroyed and taken off the hub, untimed.
    public int Clear(int unused)
    {
        foreach (GameObject clone in clones)
            DestroyImmediate(clone);
        clones.Clear();
        controller.hub = new EventHub();
        return 0;
    }

    // With 26 units on the board.
    public int FullCollection(int n)
    {
        SetUp();
        if (clones.Count == 0)
            SpawnUnits(26);
        for (int i = 0; i < n; ++i)
            GC.Collect();
        return n;
    }
}
