using System;
using System.Collections.Generic;
using System.Reflection;
using ZorvaEngine;

// A listener that notes every event it gets, and may act on the hub first.
public class NotingListener : GameEventListener
{
    public readonly string name;
    public readonly List<string> log;
    public Action<GameEvent> action;
    public int received;

    public NotingListener(string name, List<string> log)
    {
        this.name = name;
        this.log = log;
    }

    public void OnGameEvent(GameEvent e)
    {
        ++received;
        log.Add(name + ":" + e.type);
        if (action != null)
            action(e);
    }
}

// A listener that is a script component, so that it can be destroyed.
public class ComponentListener : MonoBehaviour, GameEventListener
{
    [NonSerialized] public int received;

    public void OnGameEvent(GameEvent e)
    {
        ++received;
    }
}

public static class EventHubTests
{
    static GameEvent Event(int type)
    {
        GameEvent e = new GameEvent();
        e.type = type;
        return e;
    }

    public static string DeliversInRegistrationOrderToEveryCopy()
    {
        Checks c = new Checks();
        List<string> log = new List<string>();
        EventHub hub = new EventHub();
        hub.Broadcast(Event(1));
        c.Equal(0, log.Count, "an empty hub delivers nothing");

        NotingListener a = new NotingListener("a", log), b = new NotingListener("b", log), d = new NotingListener("d", log);
        hub.AddListener(a);
        hub.AddListener(b);
        hub.AddListener(d);
        hub.Broadcast(Event(7));
        c.Equal("a:7 b:7 d:7", string.Join(" ", log.ToArray()), "three listeners in the order added");

        log.Clear();
        hub.AddListener(a);
        hub.Broadcast(Event(2));
        c.Equal("a:2 b:2 d:2 a:2", string.Join(" ", log.ToArray()), "added twice, delivered twice");
        log.Clear();
        hub.RemoveListener(a);
        hub.Broadcast(Event(3));
        c.Equal("b:3 d:3 a:3", string.Join(" ", log.ToArray()), "one removal takes out the first copy only");

        log.Clear();
        hub.RemoveListener(new NotingListener("never", log));
        hub.RemoveListener(null);
        hub.RemoveListener("a text");
        hub.Broadcast(Event(4));
        c.Equal("b:4 d:4 a:4", string.Join(" ", log.ToArray()), "removing what is not there changes nothing");

        // The same event object reaches everyone: a change by one is seen by the next.
        log.Clear();
        b.action = e => e.amount = 42;
        int seen = 0;
        d.action = e => seen = e.amount;
        hub.Broadcast(Event(9));
        c.Equal(42, seen, "a later listener sees an earlier one's change");
        return c.Report();
    }

    // Row: what the second of three listeners does to the hub inside its handler.
    public static string AChangeOfTheListDuringABroadcastEndsItAtTheSender()
    {
        Checks c = new Checks();
        string[] rows = { "removes itself", "removes one never added", "adds a listener", "removes the first", "last removes itself" };
        foreach (string row in rows)
        {
            c.Row(row);
            List<string> log = new List<string>();
            EventHub hub = new EventHub();
            NotingListener first = new NotingListener("first", log);
            NotingListener changer = new NotingListener("changer", log);
            NotingListener after = new NotingListener("after", log);
            hub.AddListener(first);
            hub.AddListener(changer);
            if (row != "last removes itself")
                hub.AddListener(after);
            if (row == "removes itself" || row == "last removes itself")
                changer.action = e => hub.RemoveListener(changer);
            else if (row == "removes one never added")
                changer.action = e => hub.RemoveListener(new NotingListener("stranger", log));
            else if (row == "adds a listener")
                changer.action = e => hub.AddListener(new NotingListener("newcomer", log));
            else
                changer.action = e => hub.RemoveListener(first);
            Exception raised = Checks.Raised(() => hub.Broadcast(Event(5)));
            c.True(raised is InvalidOperationException, "the list-changed error reaches the sender, got " + (raised == null ? "nothing" : raised.GetType().Name));
            c.Equal("first:5 changer:5", string.Join(" ", log.ToArray()), "nobody after the change gets the event");
        }
        return c.Report();
    }

    public static string ChangingAnotherHubInsideAHandlerIsFine()
    {
        Checks c = new Checks();
        List<string> log = new List<string>();
        EventHub hub = new EventHub(), other = new EventHub();
        NotingListener a = new NotingListener("a", log), b = new NotingListener("b", log);
        NotingListener o = new NotingListener("o", log);
        other.AddListener(o);
        a.action = e => { other.AddListener(new NotingListener("o2", log)); other.RemoveListener(o); other.Broadcast(Event(8)); };
        hub.AddListener(a);
        hub.AddListener(b);
        c.Equal(null, Checks.Raised(() => hub.Broadcast(Event(6))), "no error");
        c.Equal("a:6 o2:8 b:6", string.Join(" ", log.ToArray()), "both broadcasts delivered in full");
        // A broadcast on the same hub from a handler changes nothing, so it is fine too.
        log.Clear();
        a.action = e => { if (e.type == 6) hub.Broadcast(Event(1)); };
        c.Equal(null, Checks.Raised(() => hub.Broadcast(Event(6))), "a nested broadcast on the same hub");
        c.Equal("a:6 a:1 b:1 b:6", string.Join(" ", log.ToArray()), "the nested one runs inside the first");
        return c.Report();
    }

    // Row: the second element of the list; the third never gets the event.
    public static string ABadElementOrAFailingHandlerEndsTheBroadcastWithItsError()
    {
        Checks c = new Checks();
        object[][] rows = {
            new object[] { "a text", typeof(InvalidCastException) },
            new object[] { new object(), typeof(InvalidCastException) },
            new object[] { null, typeof(NullReferenceException) },
            new object[] { "handler raises", typeof(ArgumentOutOfRangeException) },
        };
        foreach (object[] row in rows)
        {
            c.Row(row[0] == null ? "null element" : row[0].ToString());
            List<string> log = new List<string>();
            EventHub hub = new EventHub();
            hub.AddListener(new NotingListener("first", log));
            if ((row[0] as string) == "handler raises")
            {
                NotingListener raiser = new NotingListener("raiser", log);
                raiser.action = e => { throw new ArgumentOutOfRangeException("payload"); };
                hub.AddListener(raiser);
            }
            else
                hub.AddListener(row[0]);
            hub.AddListener(new NotingListener("third", log));
            Exception raised = Checks.Raised(() => hub.Broadcast(Event(3)));
            c.Equal((Type)row[1], raised == null ? null : raised.GetType(), "the error at the sender");
            c.True(!log.Contains("third:3"), "the element after it got nothing");
            c.True(log.Contains("first:3"), "the one before it got the event");
        }
        return c.Report();
    }

    public static string ADestroyedComponentListenerIsFoundByItsOwnReference()
    {
        Checks c = new Checks();
        List<string> log = new List<string>();
        EventHub hub = new EventHub();
        GameObject go = new GameObject("DoomedListener");
        ComponentListener doomed = go.AddComponent<ComponentListener>();
        NotingListener plain = new NotingListener("plain", log);
        hub.AddListener(plain);
        hub.AddListener(doomed);
        hub.Broadcast(Event(1));
        c.Equal(1, doomed.received, "a live component listens");
        ZorvaEngine.Object.DestroyImmediate(go);
        c.True(doomed == null, "the destroyed component equals none");
        hub.Broadcast(Event(2));
        c.Equal(2, doomed.received, "a destroyed component stays in the list until removed");
        hub.RemoveListener(doomed);
        hub.Broadcast(Event(3));
        c.Equal(2, doomed.received, "removed by its own reference");
        c.Equal(3, plain.received, "the plain listener stays");
        // A plain object is not taken out by none.
        hub.RemoveListener(null);
        hub.Broadcast(Event(4));
        c.Equal(4, plain.received, "none does not match a plain object");

        // A live component is found by a second reference to it.
        GameObject live = c.Make("LiveListener");
        ComponentListener listener = live.AddComponent<ComponentListener>();
        hub.AddListener(listener);
        hub.RemoveListener(live.GetComponent<ComponentListener>());
        hub.Broadcast(Event(5));
        c.Equal(0, listener.received, "removed through another reference to the same component");
        return c.Report();
    }

    static readonly string[] EventFields = { "type", "kind", "newKind", "position", "level", "mode", "waves", "livesLeft", "amount", "value" };
    static readonly string[] TypeNames = {
        "Placed", "Replaced", "Removed", "BoardChanged", "LevelStarted", "LevelUnlocked", "WavesChanged",
        "LivesChanged", "FundsChanged", "ControllerReady", "ScoreChanged", "ModeChosen", "LevelRecordChanged", "LevelMedalsChanged",
    };

    public static string TheEventRecordStartsAtZeroAndItsTypesAreStaticFields()
    {
        Checks c = new Checks();
        GameEvent e = new GameEvent();
        c.Equal(0, e.type + e.kind + e.newKind + e.level + e.mode + e.waves + e.livesLeft + e.amount + e.value, "the ints are zero");
        c.True(e.position.x == 0 && e.position.y == 0 && e.position.z == 0, "the position is zero");

        PropertyInfo[] properties = typeof(GameEvent).GetProperties(BindingFlags.Instance | BindingFlags.Public);
        c.Equal(EventFields.Length, properties.Length, "ten accessors");
        for (int i = 0; i < EventFields.Length && i < properties.Length; ++i)
        {
            c.Equal(EventFields[i], properties[i].Name, "accessor " + i);
            c.True(properties[i].CanRead && properties[i].CanWrite, properties[i].Name + " is read and written");
        }
        e.kind = 11; e.newKind = 12; e.position = new Vector3(1, 2, 3); e.level = 4; e.mode = 5; e.waves = 6; e.livesLeft = 7; e.amount = 8; e.value = 9;
        c.Equal("11 12 1 2 3 4 5 6 7 8 9", e.kind + " " + e.newKind + " " + e.position.x + " " + e.position.y + " " + e.position.z + " " + e.level + " " + e.mode + " " + e.waves + " " +
                e.livesLeft + " " + e.amount + " " + e.value, "each accessor keeps its own value");

        FieldInfo[] constants = typeof(GameEvent).GetFields(BindingFlags.Static | BindingFlags.Public);
        c.Equal(TypeNames.Length, constants.Length, "fourteen type constants");
        for (int i = 0; i < TypeNames.Length && i < constants.Length; ++i)
        {
            c.Equal(TypeNames[i], constants[i].Name, "constant " + (i + 1));
            c.True(!constants[i].IsLiteral, constants[i].Name + " is not a literal");
            c.Equal(typeof(int), constants[i].FieldType, constants[i].Name + " is an int");
            c.Equal(i + 1, (int)constants[i].GetValue(null), constants[i].Name + "'s value");
        }
        // The constants are set by the class's static initialisation.
        c.True(typeof(GameEvent).TypeInitializer != null, "the class has a static initialiser");
        return c.Report();
    }
}
