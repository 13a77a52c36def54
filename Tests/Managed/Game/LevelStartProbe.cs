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
        controller = Make("Controller", typeof(TestController), typeof(AudioSource)).GetComponent<TestController>();
        GameStatics.SetRunningController(controller);
        WaveUnitStats.challengeFactor = 0f;
        controller.readyForNextWave = false;
        AudioSource sound = controller.audio;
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
    // (the unit destroyed in the same step), "alarm silent" (the controller
    // without a sound source).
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
                bool silent = words.Length > 1 && words[1] == "silent";
                controller.ownComponentB = silent ? null : controller.audio;
                WaveUnit unit = Make("Unit", typeof(WaveUnit)).GetComponent<WaveUnit>();
                // An air unit without speed: it needs no route and stays in play.
                unit.unitType = WaveUnit.type9;
                unit.StartCoroutine(Noted(new GoalAlarmRoutine()));
                GameTrace.Add("alarm at " + SpawnerProbe.Since());
                if (words.Length > 1 && words[1] == "and")
                    ZorvaEngine.Object.Destroy(unit.gameObject);
                break;
            }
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

    // The alarm as the unit runs it, with the time it ends noted.
    static System.Collections.IEnumerator Noted(GoalAlarmRoutine alarm)
    {
        while (alarm.MoveNext())
            yield return alarm.Current;
        GameTrace.Add("alarm over at " + SpawnerProbe.Since());
    }

    public static string State()
    {
        AudioSource sound = controller.audio;
        return "playOnAwake " + sound.playOnAwake + " volume " + sound.volume.ToString("R") + " ready " + controller.readyForNextWave + " started " + controller.setUpStarted + " running " +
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
