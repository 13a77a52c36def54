using System;
using System.Collections.Generic;
using ZorvaEngine;

// Stand-ins of the game scripts that the board's spawner and level start
// reach by name (the level controller's grid, set-up operations, clips and
// end of wave; the wave index; the units' statistics; the spawn points;
// the pause flag; the walking unit; the sound source), with the members
// those scripts use. Test code only.

public partial class GameController
{
    [NonSerialized] public MapGrid grid = new MapGrid();
    [NonSerialized] public int wavesFinished;
    // The spawner's count of finished units when it reported the wave's end.
    [NonSerialized] public float unitsDoneAtFinish = -1f;
    [NonSerialized] public WaveSpawner waveSpawner;

    public void OnWaveFinished()
    {
        ++wavesFinished;
        if (waveSpawner != null)
            unitsDoneAtFinish = waveSpawner.unitsDone;
        GameTrace.Add("finished " + wavesFinished + " at " + SpawnerProbe.Since());
    }
}

public static partial class GameState
{
    public static int waveIndex;
}

// The units' statistics by row: the row of unit kind k is its wave-table
// column less one.
public static class WaveUnitStats
{
    static readonly int[] columnOfKind = { 2, 6, 9, 8, 12, 1, 4, 15, 5, 10, 14, 3, 11, 7, 13 };
    public static int[] health = new int[15];
    public static float[] speed = new float[15];

    public static int SlotOfType(int unitType)
    {
        if (unitType < 1 || unitType > 15)
            return -1;
        return columnOfKind[unitType - 1] - 1;
    }

    // Rows told apart: health 100 + 10 x row, speed 1 + row / 4.
    public static void Distinct()
    {
        for (int row = 0; row < 15; ++row)
        {
            health[row] = 100 + 10 * row;
            speed[row] = 1f + row / 4f;
        }
    }
}

public static class GameConstants
{
    public static Vector3 spawnPosition = new Vector3(-13.2f, 0f, 0f);
    public static readonly Vector3 secondSpawnPosition = new Vector3(-13.2f, 1.727f, 2.8f);
}

public class PauseToggle : MonoBehaviour
{
    public static bool paused;
}

// The walking unit: notes the fields the spawner writes, in order, and the
// events the hub brings it.
public class WaveUnit : MonoBehaviour, GameEventListener
{
    [NonSerialized] public List<string> written = new List<string>();
    [NonSerialized] public int eventsHeard;
    private WaveSpawner spawnerField;
    private int healthField = 3;
    private float speedField;
    private int typeField;
    private MapGrid gridField;

    public WaveSpawner spawner { get { return spawnerField; } set { written.Add("spawner"); spawnerField = value; } }
    public int health { get { return healthField; } set { written.Add("health"); healthField = value; } }
    public float speed { get { return speedField; } set { written.Add("speed"); speedField = value; } }
    public MapGrid grid { get { return gridField; } set { written.Add("grid"); gridField = value; } }

    public int unitType
    {
        get { return typeField; }
        set
        {
            written.Add("unitType");
            typeField = value;
            GameTrace.Add("spawn " + value + " at " + SpawnerProbe.Since());
        }
    }

    public void OnGameEvent(GameEvent e)
    {
        ++eventsHeard;
    }
}

// The sound source's members the countdown and the alarm use.
public class SoundSource : MonoBehaviour
{
    [NonSerialized] public bool playOnAwake = true;
    [NonSerialized] public float volume = 0.35f;
    [NonSerialized] public object clip;
    [NonSerialized] public bool playing;
    [NonSerialized] public int plays;
    [NonSerialized] public int stops;

    public bool isPlaying { get { return playing; } }

    public void Play()
    {
        ++plays;
        playing = true;
        GameTrace.Add("play " + clip + " at " + SpawnerProbe.Since());
    }

    public void Stop()
    {
        ++stops;
        playing = false;
        GameTrace.Add("stop at " + SpawnerProbe.Since());
    }
}

// The controller's set-up operations, each noted in the trace, and the
// members the level start and the goal alarm read.
public partial class GameController
{
    [NonSerialized] public bool readyForNextWave;
    [NonSerialized] public bool setUpStarted;
    [NonSerialized] public bool levelRunning;
    [NonSerialized] public int level;
    [NonSerialized] public int difficulty;
    [NonSerialized] public int chosenLevel = 8;
    [NonSerialized] public int chosenDifficulty = 2;
    [NonSerialized] public GameObject countdownText;
    [NonSerialized] public object countdownClip = "tick";
    [NonSerialized] public object goalAlarmClip = "alarm";
    [NonSerialized] public Component ownComponentB;

    public static GameController Instance { get { return instance; } }

    void Note(string step)
    {
        GameTrace.Add(step);
    }

    public void AnnounceLevelStart() { Note("AnnounceLevelStart started " + setUpStarted); }
    public void LinkWaveSpawner()
    {
        waveSpawner = GameObject.Find("WaveSpawner").GetComponent<WaveSpawner>();
        waveSpawner.controller = this;
        Note("LinkWaveSpawner ready " + readyForNextWave + " started " + setUpStarted);
    }
    public void ReadLevelChoice()
    {
        level = chosenLevel;
        difficulty = chosenDifficulty;
        Note("ReadLevelChoice ready " + readyForNextWave + " started " + setUpStarted);
    }
    public void PublishLevelChoice() { Note("PublishLevelChoice"); }
    public void ApplyLevelLook() { Note("ApplyLevelLook"); }
    public void ApplyWaveCount() { Note("ApplyWaveCount"); }
    public void SetUpEntryAndExit() { Note("SetUpEntryAndExit"); }
    public void BuildLevelMap() { Note("BuildLevelMap"); }
    public void RestoreSavedBoard() { Note("RestoreSavedBoard"); }
    public void FetchOwnComponents()
    {
        ownComponentB = GetComponent<SoundSource>();
        Note("FetchOwnComponents");
    }
    public void ComputeSpawnPath() { Note("ComputeSpawnPath running " + levelRunning); }
}

public static class DifficultyRules
{
    public static void ApplyDifficulty(int level, int difficulty)
    {
        GameTrace.Add("ApplyDifficulty " + level + " " + difficulty);
    }
}
