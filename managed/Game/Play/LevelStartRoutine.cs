using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using ZorvaEngine;

// The level controller's set-up coroutine: its set-up operations in their
// fixed order, then a countdown of one number a second with a tick each,
// held while the game is paused, and last the wave spawner's tables.
public class LevelStartRoutine : IEnumerator<object>, IEnumerator, IDisposable
{
    private const int Finished = -1;
    private const int Begin = 0;
    private const int AfterPauseWait = 1;
    private const int AfterTick = 2;
    private const float PauseWait = 0.1f;
    private const float TickWait = 1.0f;
    private const string PauseClass = "PauseToggle";
    private const string RulesClass = "DifficultyRules";

    private object current;
    private readonly MonoBehaviour owner;
    private bool savedPlayOnAwake;
    private float savedVolume;
    private readonly int count;
    private int remaining;
    private int state;
    private readonly int resetCount;

    public LevelStartRoutine(int count, MonoBehaviour owner)
    {
        this.count = count;
        resetCount = count;
        this.owner = owner;
        state = Begin;
    }

    public object Current { get { return current; } }
    object IEnumerator.Current { get { return current; } }
    // The count it was made with, kept apart from the one counted down.
    public int StartCount { get { return resetCount; } }

    public bool MoveNext()
    {
        switch (state)
        {
            case Begin:
                SetUp();
                ShowCountdown(true);
                Component source = Source();
                savedPlayOnAwake = BoardPartners.Flag(source, "playOnAwake");
                object volume = BoardPartners.Get(source, "volume");
                savedVolume = volume is float ? (float)volume : 1.0f;
                BoardPartners.Set(source, "playOnAwake", false);
                BoardPartners.Set(source, "volume", 1.0f);
                BoardPartners.Set(source, "clip", TickClip());
                remaining = count;
                return Count();
            case AfterPauseWait:
                ShowCountdown(false);
                return Count();
            case AfterTick:
                remaining = remaining - 1;
                return Count();
        }
        return false;
    }

    // Steps 1 to 14 of the set-up, in one frame.
    private void SetUp()
    {
        BoardPartners.Call(owner, "AnnounceLevelStart");
        BoardPartners.Call(owner, "LinkWaveSpawner");
        BoardPartners.Set(owner, "readyForNextWave", true);
        BoardPartners.Set(owner, "setUpStarted", true);
        BoardPartners.Call(owner, "ReadLevelChoice");
        BoardPartners.Call(owner, "PublishLevelChoice");
        BoardPartners.Call(owner, "ApplyLevelLook");
        BoardPartners.Call(owner, "ApplyWaveCount");
        BoardPartners.Call(RulesClass, "ApplyDifficulty", Level(), BoardPartners.Int(owner, "difficulty", 0));
        BoardPartners.Call(owner, "SetUpEntryAndExit");
        BoardPartners.Call(owner, "BuildLevelMap");
        BoardPartners.Call(owner, "RestoreSavedBoard");
        BoardPartners.Call(owner, "FetchOwnComponents");
        BoardPartners.Call(owner, "ComputeSpawnPath");
        BoardPartners.Set(owner, "levelRunning", true);
    }

    // The next number, or the wait of a paused game, or the end.
    private bool Count()
    {
        if (remaining > 0)
        {
            if (BoardPartners.Flag(PauseClass, "paused"))
                return Wait(PauseWait, AfterPauseWait);
            ShowCountdown(true);
            GUIText text = CountdownText();
            if (text != null)
                text.text = remaining.ToString(CultureInfo.InvariantCulture);
            Component source = Source();
            BoardPartners.Set(source, "clip", TickClip());
            BoardPartners.Call(source, "Play");
            return Wait(TickWait, AfterTick);
        }
        Component sound = Source();
        BoardPartners.Set(sound, "playOnAwake", savedPlayOnAwake);
        BoardPartners.Set(sound, "volume", savedVolume);
        ShowCountdown(false);
        WaveSpawner spawner = BoardPartners.Get(owner, "waveSpawner") as WaveSpawner;
        spawner.LoadWaveTables(Level());
        state = Finished;
        return false;
    }

    private int Level()
    {
        return BoardPartners.Int(owner, "level", 0);
    }

    private Component Source()
    {
        return (Component)BoardPartners.Get(owner, "ownComponentB");
    }

    private object TickClip()
    {
        return BoardPartners.Get(owner, "countdownClip");
    }

    private GUIText CountdownText()
    {
        GameObject text = BoardPartners.Get(owner, "countdownText") as GameObject;
        return text == null ? null : text.GetComponent<GUIText>();
    }

    private void ShowCountdown(bool shown)
    {
        GUIText text = CountdownText();
        if (text != null)
            text.enabled = shown;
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
