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

    private object current;
    private readonly GameController owner;
    private bool savedPlayOnAwake;
    private float savedVolume;
    private readonly int count;
    private int remaining;
    private int state;
    private readonly int resetCount;

    public LevelStartRoutine(int count, GameController owner)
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
                savedPlayOnAwake = SoundPartners.Flag(source, "playOnAwake");
                object volume = SoundPartners.Get(source, "volume");
                savedVolume = volume is float ? (float)volume : 1.0f;
                SoundPartners.Set(source, "playOnAwake", false);
                SoundPartners.Set(source, "volume", 1.0f);
                SoundPartners.Set(source, "clip", TickClip());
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
        owner.AnnounceLevelStart();
        owner.LinkWaveSpawner();
        owner.readyForNextWave = true;
        owner.setUpStarted = true;
        owner.ReadLevelChoice();
        owner.PublishLevelChoice();
        owner.ApplyLevelLook();
        owner.ApplyWaveCount();
        DifficultyRules.ApplyDifficulty(owner.level, owner.difficulty);
        owner.SetUpEntryAndExit();
        owner.BuildLevelMap();
        owner.RestoreSavedBoard();
        owner.FetchOwnComponents();
        owner.ComputeSpawnPath();
        owner.levelRunning = true;
    }

    // The next number, or the wait of a paused game, or the end.
    private bool Count()
    {
        if (remaining > 0)
        {
            if (PauseToggle.paused)
                return Wait(PauseWait, AfterPauseWait);
            ShowCountdown(true);
            GUIText text = CountdownText();
            if (text != null)
                text.text = remaining.ToString(CultureInfo.InvariantCulture);
            Component source = Source();
            SoundPartners.Set(source, "clip", TickClip());
            SoundPartners.Call(source, "Play");
            return Wait(TickWait, AfterTick);
        }
        Component sound = Source();
        SoundPartners.Set(sound, "playOnAwake", savedPlayOnAwake);
        SoundPartners.Set(sound, "volume", savedVolume);
        ShowCountdown(false);
        owner.waveSpawner.LoadWaveTables(owner.level);
        state = Finished;
        return false;
    }

    // The controller's own sound source: its members are reached by name,
    // since the scripts' audio source has none of its own yet.
    private Component Source()
    {
        return owner.ownComponentB;
    }

    private object TickClip()
    {
        return owner.countdownClip;
    }

    private GUIText CountdownText()
    {
        return owner.countdownText == null ? null : owner.countdownText.GetComponent<GUIText>();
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
