using System;
using System.Collections.Generic;
using ZorvaEngine;

// The managed side of Benchmarks/Spawning.cpp: the wave spawner's spawn of
// one unit (the clone, the component lookup, the five fields, the listener
// registration) on a prefab whose walking unit has plain fields, and the
// full collection a wave's start forces with the level's tables and units
// alive. The level controller, the units' statistics, the spawn points and
// the walking unit are small stand-ins with the members the spawner reads.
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

public class GameController : MonoBehaviour
{
    [NonSerialized] public EventHub hub = new EventHub();
    [NonSerialized] public MapGrid grid = new MapGrid();
}

public static class WaveUnitStats
{
    public static int[] health = { 18, 40, 80, 352, 200, 1056, 3168, 32, 232, 600, 168, 34, 56, 184, 248 };
    public static float[] speed = { 1.8f, 1.7f, 2.2f, 1.5f, 4.0f, 1.5f, 1.5f, 1.5f, 1.2f, 4.0f, 2.2f, 1.1f, 1.1f, 1.1f, 6.0f };

    public static int SlotOfType(int unitType)
    {
        return unitType == 6 ? 0 : -1;
    }
}

public static class GameConstants
{
    public static Vector3 spawnPosition = new Vector3(-13.2f, 1.25f, 0f);
    public static readonly Vector3 secondSpawnPosition = new Vector3(-13.2f, 1.727f, 2.8f);
}

public class WaveUnit : MonoBehaviour, GameEventListener
{
    [NonSerialized] public WaveSpawner spawner;
    [NonSerialized] public int health;
    [NonSerialized] public float speed;
    [NonSerialized] public int unitType;
    [NonSerialized] public MapGrid grid;

    public void OnGameEvent(GameEvent e)
    {
    }
}
