using System;
using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// One run of a wave: the rest before it (except a scene's first wave), then
// every entry's units one after the other, the air pause before the wave's
// first air entry, each unit held while the game is paused and followed by
// its entry's interval. Every wait is scaled by the spawner's delay factor
// as it is when the wait begins, except the one-second pause poll.
public class SpawnWaveCoroutine : IEnumerator<object>, IEnumerator, IDisposable
{
    private const int Finished = -1;
    private const int Start = 0;
    private const int AfterRest = 1;
    private const int AfterAirPause = 2;
    private const int AfterPausePoll = 3;
    private const int AfterInterval = 4;

    private readonly WaveSpawner spawner;
    private readonly int waveIndex;
    private WaveEntryList wave;
    private int entryIndex;
    private WaveEntry entry;
    private int unitIndex;
    private float airPause;
    private GameObject clone;
    private WaveUnit unit;
    private object current;
    private int state;

    public SpawnWaveCoroutine(WaveSpawner spawner, int waveIndex)
    {
        this.spawner = spawner;
        this.waveIndex = waveIndex;
        state = Start;
    }

    public object Current { get { return current; } }
    object IEnumerator.Current { get { return current; } }
    // The last unit spawned and its object (none when it could not be made).
    public GameObject LastClone { get { return clone; } }
    public WaveUnit LastUnit { get { return unit; } }

    public bool MoveNext()
    {
        switch (state)
        {
            case Start:
                if (!spawner.firstWave)
                    return Wait(spawner.waveDelay * WaveSpawner.DelayFactor, AfterRest);
                spawner.firstWave = false;
                return BeginWave();
            case AfterRest:
                return BeginWave();
            case AfterAirPause:
                unitIndex = 0;
                return NextUnit();
            case AfterPausePoll:
                return NextUnit();
            case AfterInterval:
                ++unitIndex;
                return NextUnit();
        }
        return false;
    }

    private bool BeginWave()
    {
        wave = spawner.PickWave(waveIndex);
        spawner.BeginCounting(wave);
        Debug.Log("Wave spawner: wave " + waveIndex + " starts with " + spawner.unitsInWave + " units from table " +
                  (ReferenceEquals(wave, spawner.tableA[waveIndex]) ? "A" : "B"));
        entryIndex = 0;
        return EnterEntry();
    }

    private bool EnterEntry()
    {
        if (entryIndex >= wave.entries.Length)
        {
            state = Finished;
            return false;
        }
        entry = wave.entries[entryIndex];
        if (spawner.NeedsAirPause(wave, entry))
        {
            // 7 s below wave 40, 11 s between 40 and 50, 15 s above 50;
            // waves 40 and 50 themselves keep the 7 s.
            airPause = 7.0f;
            if (waveIndex < 40)
                airPause = 7.0f;
            else if (waveIndex > 40 && waveIndex < 50)
                airPause = 11.0f;
            else if (waveIndex > 50)
                airPause = 15.0f;
            return Wait(airPause * WaveSpawner.DelayFactor, AfterAirPause);
        }
        unitIndex = 0;
        return NextUnit();
    }

    private bool NextUnit()
    {
        if (unitIndex >= entry.count)
        {
            ++entryIndex;
            return EnterEntry();
        }
        if (WaveSpawner.GamePaused())
            return Wait(1.0f, AfterPausePoll);
        SpawnUnit();
        return Wait(entry.interval * WaveSpawner.DelayFactor, AfterInterval);
    }

    private void SpawnUnit()
    {
        clone = null;
        unit = spawner.SpawnUnit(entry.kind);
        if (unit != null)
            clone = unit.gameObject;
    }

    private bool Wait(float seconds, int resumeAt)
    {
        current = new WaitForSeconds(seconds);
        state = resumeAt;
        return true;
    }

    public void Dispose()
    {
        state = Finished;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }
}
