using System;
using System.Collections.Generic;

// What the game test scripts did, in order, for the native tests to read
// back (TakeGameTrace); the engine's test scripts keep a trace of their own.
public static class GameTrace
{
    static readonly List<string> s_Events = new List<string>();

    public static void Add(string what) { s_Events.Add(what); }

    // The events so far joined by "|", and a fresh start.
    public static string Take()
    {
        string joined = string.Join("|", s_Events.ToArray());
        s_Events.Clear();
        return joined;
    }

    // What the action raised, as "<exception class>(<message>)", or "none".
    public static string Raised(Action action)
    {
        Exception e = Checks.Raised(action);
        return e == null ? "none" : e.GetType().Name + "(" + e.Message + ")";
    }
}
