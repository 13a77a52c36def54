using System;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// The progress scripts' class state, put back between tests.
public static class GameStatics
{
    private const BindingFlags Statics = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
    private const BindingFlags Fields = BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public;

    private struct Start
    {
        public FieldInfo field;
        public object value;
    }

    private static List<Start> s_Starts;

    // Every class variable of the game's assemblies back at the value it had
    // before the first test, as a program that runs one test sees them:
    // arrays get their first contents again, a kept object (the saved
    // progress) is a new one.
    public static string ResetClassState()
    {
        if (s_Starts == null)
        {
            s_Starts = new List<Start>();
            foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
            {
                string name = assembly.GetName().Name;
                if (name != "Game.First" && name != "Game.Second" && name != "Game")
                    continue;
                foreach (Type type in assembly.GetTypes())
                {
                    if (type.ContainsGenericParameters)
                        continue;
                    foreach (FieldInfo field in type.GetFields(Statics | BindingFlags.DeclaredOnly))
                    {
                        if (field.IsLiteral)
                            continue;
                        object value = field.GetValue(null);
                        Array array = value as Array;
                        Start start;
                        start.field = field;
                        start.value = array != null ? array.Clone() : value;
                        s_Starts.Add(start);
                    }
                }
            }
        }
        foreach (Start start in s_Starts)
        {
            Array first = start.value as Array;
            if (first != null)
            {
                Array now = start.field.GetValue(null) as Array;
                if (start.field.IsInitOnly && now != null && now.Length == first.Length)
                    Array.Copy(first, now, first.Length);
                else if (!start.field.IsInitOnly)
                    start.field.SetValue(null, first.Clone());
            }
            else if (!start.field.IsInitOnly)
            {
                start.field.SetValue(null, start.value);
            }
        }
        NewProgressPlaceholder();
        return "";
    }

    // A fresh placeholder, nothing registered, no settings object kept and
    // no running controller.
    public static void ResetProgress()
    {
        NewProgressPlaceholder();
        PersistentSettings.instanceExists = false;
        SetRunningController(null);
    }

    // The saved progress back at a fresh placeholder, nothing registered.
    public static void NewProgressPlaceholder()
    {
        typeof(SavedProgress).GetField("registered", Statics).SetValue(null, false);
        typeof(SavedProgress).GetField("instance", Statics).SetValue(null, new SavedProgress());
    }

    // The controller GameState publishes on, as a level's set-up makes it.
    public static void SetRunningController(GameController controller)
    {
        typeof(GameController).GetField("instance", Statics).SetValue(null, controller);
    }

    // The settings object on the object, as the first of a run (it loads
    // the progress of that moment on waking).
    public static PersistentSettings NewKeeper(GameObject owner)
    {
        PersistentSettings.instanceExists = false;
        return owner.AddComponent<PersistentSettings>();
    }

    // What the settings object does on waking as the first of a run.
    public static void LoadKeeper(PersistentSettings keeper)
    {
        SavedProgress.Instance.Load();
        keeper.LoadUnlockedLevels();
        keeper.LoadRecords();
    }

    // An event with a level and a value, as the result screen announces
    // records and medals on a hub.
    public static void Announce(EventHub hub, int type, int level, int value)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        e.level = level;
        e.value = value;
        hub.Broadcast(e);
    }

    public static void ResetBoardPrefabs()
    {
        typeof(BoardPrefabs).GetField("registered", Statics).SetValue(null, false);
        typeof(BoardPrefabs).GetField("instance", Statics).SetValue(null, new BoardPrefabs());
    }

    // An event of the type with the value in the one field the type uses.
    public static GameEvent EventWith(int type, int value)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        if (type == GameEvent.LevelStarted || type == GameEvent.LevelUnlocked)
            e.level = value;
        else if (type == GameEvent.ModeChosen)
            e.mode = value;
        else if (type == GameEvent.WavesChanged)
            e.waves = value;
        else if (type == GameEvent.LivesChanged)
            e.livesLeft = value;
        else
            e.amount = value;
        return e;
    }

    public static object Private(object owner, string name)
    {
        return owner.GetType().GetField(name, Fields).GetValue(owner);
    }

    public static List<Vector3>[] Journal(SavedProgress progress, string name)
    {
        return (List<Vector3>[])Private(progress, name);
    }

    // Pending placements and removals of every kind.
    public static int JournalLength(SavedProgress progress)
    {
        int length = 0;
        foreach (List<Vector3> list in Journal(progress, "placedJournal"))
            length += list.Count;
        foreach (List<Vector3> list in Journal(progress, "removedJournal"))
            length += list.Count;
        return length;
    }

    public static string[] Keys()
    {
        return (string[])typeof(SavedProgress).GetField("keys", Statics).GetValue(null);
    }
}
