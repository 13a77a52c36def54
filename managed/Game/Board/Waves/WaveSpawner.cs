using System;
using ZorvaEngine;

// Turns one wave of the wave tables into walking units on the board: draws
// the wave from table A or B, clones one prefab per unit at its spawn point,
// gives each its statistics and its links back to the game, spaces them in
// time, and tells the level controller when every unit of the wave is done.
public partial class WaveSpawner : MonoBehaviour
{

    public GameObject kindPrefab1;
    public GameObject kindPrefab2;
    public GameObject kindPrefab3;
    public GameObject kindPrefab4;
    public GameObject kindPrefab5;
    public GameObject kindPrefab6;
    public GameObject kindPrefab7;
    public GameObject kindPrefab8;
    public GameObject kindPrefab9;
    public GameObject kindPrefab10;
    public GameObject kindPrefab11;
    public GameObject kindPrefab12;
    public GameObject kindPrefab13;
    public GameObject kindPrefab14;
    public GameObject kindPrefab15;
    // The level's controller, which stores itself here when it finds the
    // spawner.
    [NonSerialized] public GameController controller;
    [NonSerialized] public WaveTables tables = new WaveTables();
    [NonSerialized] public WaveEntryList[] tableA;
    [NonSerialized] public WaveEntryList[] tableB;
    // The wave whose air pause was taken last.
    [NonSerialized] public WaveEntryList lastAirPauseWave;
    [NonSerialized] public Vector3 spawnPosition = GroundSpawnPoint();
    public float waveDelay = 4.0f;
    [NonSerialized] public int unitsInWave;
    [NonSerialized] public float unitsDone;
    [NonSerialized] public bool firstWave = true;
    // A wave's units are being counted: from its count until it is finished.
    [NonSerialized] private bool counting;

    public void LoadWaveTables(int level)
    {
        tableA = tables.Load(level, WaveTables.TableA);
        tableB = tables.Load(level, WaveTables.TableB);
    }

    public bool CanStartWave()
    {
        return tableA != null && tableB != null && GameState.waveIndex < WaveTables.WaveCount;
    }

    // A full collection first, then the wave's coroutine, whose first step
    // runs inside this call.
    public void StartWaveRoutine(int waveIndex)
    {
        GC.Collect();
        StartCoroutine(SpawnWave(waveIndex));
    }

    public SpawnWaveCoroutine SpawnWave(int waveIndex)
    {
        return new SpawnWaveCoroutine(this, waveIndex);
    }

    // One report per unit that leaves play. The wave ends when the count
    // reaches or passes the wave's units: one report too many or too few
    // must not hold the level. Reports while no wave is counted (after the
    // wave ended, before the next one's count) are left out.
    public void CountUnitDone()
    {
        if (!counting)
        {
            Debug.LogWarn("Wave spawner: a unit reported done while no wave is counted; left out");
            return;
        }
        unitsDone = unitsDone + 1.0f;
        if (unitsDone >= (float)unitsInWave)
            FinishWave();
    }

    public void FinishWave()
    {
        counting = false;
        controller.OnWaveFinished();
        unitsDone = 0.0f;
    }

    // Called by the wave's coroutine when it has counted the wave.
    internal void BeginCounting(WaveEntryList wave)
    {
        unitsInWave = CountWaveUnits(wave);
        counting = true;
    }

    // One unit of the kind at its spawn point: the clone of the kind's
    // prefab with its walking unit given, in order, this spawner, its hit
    // points and speed of this moment, its kind and the controller's grid,
    // and registered on the controller's hub. A unit that cannot be made (no
    // prefab for its kind, no walking unit on the clone) is said in the log
    // and counted as done at once, so that the wave can still end; the
    // answer is then none.
    public WaveUnit SpawnUnit(int kind)
    {
        spawnPosition = SpawnPointForKind(kind);
        GameObject prefab = PrefabForKind(kind);
        if (prefab == null)
        {
            Debug.LogError("Wave spawner: no prefab for unit kind " + kind + "; the unit counts as done");
            CountUnitDone();
            return null;
        }
        GameObject clone = (GameObject)Instantiate(prefab, spawnPosition, Quaternion.FromEulerDegrees(0f, 0f, 0f));
        WaveUnit unit = clone.GetComponent<WaveUnit>();
        if (unit == null)
        {
            Debug.LogError("Wave spawner: the clone of unit kind " + kind + " has no walking unit; the unit counts as done");
            Destroy(clone);
            CountUnitDone();
            return null;
        }
        unit.spawner = this;
        unit.health = HitPointsForKind(kind);
        unit.speed = SpeedForKind(kind);
        unit.unitType = kind;
        unit.grid = controller.grid as MapGrid;
        controller.hub.AddListener(unit);
        return unit;
    }

    // An even draw from 1 to 10 takes table A's wave, an odd one table B's.
    public WaveEntryList PickWave(int waveIndex)
    {
        int r = ZorvaEngine.Random.Range(1, 11);
        return r % 2 == 0 ? tableA[waveIndex] : tableB[waveIndex];
    }

    public int CountWaveUnits(WaveEntryList wave)
    {
        int units = 0;
        for (int i = 0; i < wave.entries.Length; ++i)
            units += wave.entries[i].count;
        return units;
    }

    // The first air entry of a wave, once.
    public bool NeedsAirPause(WaveEntryList wave, WaveEntry entry)
    {
        if (lastAirPauseWave != null && ReferenceEquals(lastAirPauseWave, wave))
            return false;
        if (IsAirKind(entry.kind))
        {
            lastAirPauseWave = wave;
            return true;
        }
        return false;
    }

    public static bool IsAirKind(int kind)
    {
        return kind == 9 || kind == 10 || kind == 11;
    }

    public Vector3 SpawnPointForKind(int kind)
    {
        if (IsAirKind(kind))
            return AirSpawnPoint();
        return GroundSpawnPoint();
    }

    public GameObject PrefabForKind(int kind)
    {
        switch (kind)
        {
            case 1: return kindPrefab1;
            case 2: return kindPrefab2;
            case 3: return kindPrefab3;
            case 4: return kindPrefab4;
            case 5: return kindPrefab5;
            case 6: return kindPrefab6;
            case 7: return kindPrefab7;
            case 8: return kindPrefab8;
            case 9: return kindPrefab9;
            case 10: return kindPrefab10;
            case 11: return kindPrefab11;
            case 12: return kindPrefab12;
            case 13: return kindPrefab13;
            case 14: return kindPrefab14;
            case 15: return kindPrefab15;
        }
        return null;
    }

    // The kind's current hit points and its speed from the wave units'
    // statistics at this moment; -1 for a kind they have no row for.
    public int HitPointsForKind(int kind)
    {
        int slot = WaveUnitStats.SlotOfType(kind);
        return slot < 0 ? -1 : WaveUnitStats.health[slot];
    }

    public float SpeedForKind(int kind)
    {
        int slot = WaveUnitStats.SlotOfType(kind);
        return slot < 0 ? -1.0f : WaveUnitStats.speed[slot];
    }

    internal static bool GamePaused()
    {
        return PauseToggle.paused;
    }

    private static Vector3 GroundSpawnPoint()
    {
        return GameConstants.spawnPosition;
    }

    private static Vector3 AirSpawnPoint()
    {
        return GameConstants.secondSpawnPosition;
    }
}
