using System;
using System.Collections.Generic;
using System.Text;
using ZorvaEngine;

// What a C# test found wrong, one line per failed expectation; the native
// test program calls each test and reports the text (empty when all held).
public class Checks
{
    private readonly StringBuilder failures = new StringBuilder();
    private readonly List<string> context = new List<string>();
    private readonly List<GameObject> made = new List<GameObject>();

    public void Equal<T>(T expected, T actual, string what)
    {
        if (!EqualityComparer<T>.Default.Equals(expected, actual))
            Fail(what + ": expected " + Show(expected) + ", got " + Show(actual));
    }

    public void True(bool condition, string what)
    {
        if (!condition)
            Fail(what);
    }

    public void Same(object expected, object actual, string what)
    {
        if (!ReferenceEquals(expected, actual))
            Fail(what + ": not the same object");
    }

    // The error the action raised, or none.
    public static Exception Raised(Action action)
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            return e;
        }
        return null;
    }

    public void RaisesType(Type expected, Action action, string what)
    {
        Exception e = Raised(action);
        if (e == null || e.GetType() != expected)
            Fail(what + ": expected " + expected.Name + ", got " + (e == null ? "nothing" : e.GetType().Name + " (" + e.Message + ")"));
    }

    public void Fail(string what)
    {
        failures.Append(context.Count > 0 ? string.Join(" / ", context.ToArray()) + ": " : "");
        failures.Append(what).Append('\n');
    }

    // Names the row of a table that the following failures belong to.
    public void Row(string row)
    {
        context.Clear();
        context.Add(row);
    }

    // A game object that Report destroys.
    public GameObject Make(string name, params Type[] components)
    {
        GameObject go = new GameObject(name, components);
        made.Add(go);
        return go;
    }

    // An object made elsewhere that Report destroys too.
    public GameObject Keep(GameObject go)
    {
        made.Add(go);
        return go;
    }

    // Destroys the objects made so far.
    public void DestroyMade()
    {
        foreach (GameObject go in made)
            if (go != null)
                ZorvaEngine.Object.DestroyImmediate(go);
        made.Clear();
    }

    public string Report()
    {
        DestroyMade();
        return failures.ToString();
    }

    private static string Show<T>(T value)
    {
        if (value == null)
            return "none";
        if (value is string)
            return "\"" + value + "\"";
        if (value is float)
            return ((float)(object)value).ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        return value.ToString();
    }
}
