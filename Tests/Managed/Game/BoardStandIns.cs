using System;
using System.Collections.Generic;
using ZorvaEngine;

// Stand-ins that record what the board's scripts are asked: a spawner
// whose operations the level controller calls, and a controller whose
// set-up operations the level start runs, with a sound source of the
// members the countdown and the goal alarm use (scripts have no audio
// source yet). Test code only.

// The spawner's operations the controller calls, on the game's spawner class.
public class TestSpawner : WaveSpawner
{
    public new GameController controller;
    public bool tablesLoaded;
    public readonly List<string> calls = new List<string>();

    public new bool CanStartWave()
    {
        return tablesLoaded && GameState.waveIndex < WaveTables.WaveCount;
    }

    public new void StartWaveRoutine(int waveIndex)
    {
        calls.Add("StartWaveRoutine " + waveIndex);
    }

    public new void LoadWaveTables(int level)
    {
        tablesLoaded = true;
        calls.Add("LoadWaveTables " + level);
    }
}

// The controller with its set-up operations noted in the trace in place of
// their scene work; the spawner linked and the sound source fetched as the
// controller's own do.
public class TestController : GameController
{
    [NonSerialized] public int chosenLevel = 8;
    [NonSerialized] public int chosenDifficulty = 2;

    void Note(string step)
    {
        GameTrace.Add(step);
    }

    // No per-frame step: the level's scene is not there.
    void Update()
    {
    }

    public override void AnnounceLevelStart() { Note("AnnounceLevelStart started " + setUpStarted); }
    public override void LinkWaveSpawner()
    {
        waveSpawner = GameObject.Find(SpawnerObjectName).GetComponent<WaveSpawner>();
        waveSpawner.controller = this;
        Note("LinkWaveSpawner ready " + readyForNextWave + " started " + setUpStarted);
    }
    public override void ReadLevelChoice()
    {
        level = chosenLevel;
        difficulty = chosenDifficulty;
        Note("ReadLevelChoice ready " + readyForNextWave + " started " + setUpStarted);
    }
    public override void PublishLevelChoice() { Note("PublishLevelChoice"); }
    public override void ApplyLevelLook() { Note("ApplyLevelLook"); }
    public override void ApplyWaveCount() { Note("ApplyWaveCount"); }
    public override void SetUpEntryAndExit() { Note("SetUpEntryAndExit factor " + WaveUnitStats.challengeFactor.ToString("R")); }
    public override void BuildLevelMap() { Note("BuildLevelMap"); }
    public override void RestoreSavedBoard() { Note("RestoreSavedBoard"); }
    public override void FetchOwnComponents()
    {
        ownComponentB = GetComponent<AudioSource>();
        Note("FetchOwnComponents");
    }
    public override void ComputeSpawnPath() { Note("ComputeSpawnPath running " + levelRunning); }
}

// Notes in the trace each walking unit that wakes, by its prefab's kind
// ("Prefab6(Clone)" is of kind 6), with its time.
public class SpawnNote : MonoBehaviour
{
    // Where the clone woke: the unit walks off from there.
    [NonSerialized] public Vector3 spawnedAt;

    void Awake()
    {
        spawnedAt = transform.position;
        string name = gameObject.name;
        if (name.EndsWith("(Clone)"))
        {
            GameTrace.Add("spawn " + name.Substring(6, name.Length - 6 - 7) + " at " + SpawnerProbe.Since());
            SpawnerProbe.Spawned(gameObject);
        }
    }
}

// Notes the end of each wave as the controller announces it (the next wave
// number on its hub), with the spawner's count of finished units then.
public class WaveEndNote : GameEventListener
{
    public WaveSpawner spawner;
    public int wavesFinished;
    public float unitsDoneAtFinish = -1f;

    public void OnGameEvent(GameEvent e)
    {
        if (e.type != GameEvent.WavesChanged)
            return;
        ++wavesFinished;
        unitsDoneAtFinish = spawner.unitsDone;
        GameTrace.Add("finished " + wavesFinished + " at " + SpawnerProbe.Since());
    }
}
