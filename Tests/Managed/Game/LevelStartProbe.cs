using System;
using System.Collections.Generic;
using ZorvaEngine;

// Drives the level start and the goal alarm for the native tests: the
// controller stand-in with its sound source and countdown text, the
// spawner's object, and what the countdown shows frame by frame.
public static class LevelStartProbe
{
    // The objects of a build, destroyed by the next build or a clear.
    static readonly Checks made = new Checks();
    public static TestController controller;
    static string shown = "";

    static GameObject Make(string name, params Type[] components)
    {
        return made.Make(name, components);
    }

    // "playOnAwake volume" of the sound source before the level starts.
    public static string Build(string source)
    {
        Clear();
        string[] words = source.Split(' ');
        controller = Make("Controller", typeof(TestController), typeof(SoundSource)).GetComponent<TestController>();
        // Objects that stand for the two clips, told apart by name.
        controller.countdownClip = Make("tick");
        controller.goalAlarmClip = Make("alarm");
        GameStatics.SetRunningController(controller);
        WaveUnitStats.challengeFactor = 0f;
        controller.readyForNextWave = false;
        SoundSource sound = controller.GetComponent<SoundSource>();
        sound.playOnAwake = words[0] == "true";
        sound.volume = float.Parse(words[1], System.Globalization.CultureInfo.InvariantCulture);
        controller.countdownText = Make("Countdown", typeof(GUIText));
        controller.countdownText.GetComponent<GUIText>().enabled = false;
        Make("WaveSpawner", typeof(WaveSpawner));
        PauseToggle.paused = false;
        SpawnerProbe.start = Time.time;
        shown = "hide";
        GameTrace.Take();
        return "";
    }

    // "begin N", "pause on|off", "alarm" (on a new unit), "alarm and go"
    // (the unit destroyed in the same step), "play" (the source busy).
    public static string Do(string command)
    {
        string[] words = command.Split(' ');
        switch (words[0])
        {
            case "begin":
                controller.StartSetUp(int.Parse(words[1]));
                break;
            case "pause":
                PauseToggle.paused = words[1] == "on";
                break;
            case "alarm":
            {
                SoundSource sound = controller.GetComponent<SoundSource>();
                controller.ownComponentB = sound;
                WaveUnit unit = Make("Unit", typeof(WaveUnit)).GetComponent<WaveUnit>();
                // An air unit without speed: it needs no route and stays in play.
                unit.unitType = WaveUnit.type9;
                unit.StartCoroutine(new GoalAlarmRoutine());
                GameTrace.Add("clip " + SoundSource.NameOf(sound.clip));
                if (words.Length > 1)
                    ZorvaEngine.Object.Destroy(unit.gameObject);
                break;
            }
            case "play":
                controller.GetComponent<SoundSource>().playing = true;
                break;
            case "state":
                GameTrace.Add(State());
                break;
            default:
                return "no command " + command;
        }
        return "";
    }

    // Notes a change of the countdown's text or visibility.
    public static string Frame()
    {
        GUIText text = controller.countdownText.GetComponent<GUIText>();
        string now = text.enabled ? "show " + text.text : "hide";
        if (now != shown)
            GameTrace.Add(now + " at " + SpawnerProbe.Since());
        shown = now;
        WaveSpawner spawner = controller.waveSpawner;
        if (spawner != null && spawner.tableA != null && spawner.tableB != null && !loaded)
        {
            GameTrace.Add("tables at " + SpawnerProbe.Since());
            loaded = true;
        }
        return "";
    }

    static bool loaded;

    public static string State()
    {
        SoundSource sound = controller.GetComponent<SoundSource>();
        return "playOnAwake " + sound.playOnAwake + " volume " + sound.volume.ToString("R") +  " clip " + SoundSource.NameOf(sound.clip) + " plays " + sound.plays +
               " stops " + sound.stops + " ready " + controller.readyForNextWave + " started " + controller.setUpStarted + " running " +
               controller.levelRunning + " level " + controller.level;
    }

    public static string Clear()
    {
        made.DestroyMade();
        PauseToggle.paused = false;
        loaded = false;
        return "";
    }
}
