using System;
using System.Globalization;
using System.Text;
using ZorvaEngine;

// Arrays of truth values, ints, floats and texts, and a Vector3, each kept
// as one text preference: the elements' texts joined by a separator. Nothing
// is escaped, so an element's text must not hold its separator. Numbers are
// written and read in the invariant culture, so that a save made under one
// region reads the same under another.
public static class PrefsArrayCodec
{
    // Joins truth values, ints and floats; none of their texts holds it.
    public const string NumberSeparator = "|";
    // Joins texts when the caller names no separator of its own.
    public const string TextSeparator = "^";

    private static readonly CultureInfo Invariant = CultureInfo.InvariantCulture;
    // Seven significant digits, fixed-point for decimal exponents from -5
    // to 6, exponent notation beyond.
    private const string FloatFormat = "G7";
    private static readonly StringBuilder builder = new StringBuilder();

    public static bool SetBoolArray(string key, bool[] values)
    {
        return StoreJoined(key, values, NumberSeparator, BoolText);
    }

    public static bool SetIntArray(string key, int[] values)
    {
        return StoreJoined(key, values, NumberSeparator, IntText);
    }

    public static bool SetFloatArray(string key, float[] values)
    {
        return StoreJoined(key, values, NumberSeparator, FloatText);
    }

    public static bool SetStringArraySeparated(string key, char separator, string[] values)
    {
        return StoreJoined(key, values, separator.ToString(), SameText);
    }

    public static bool SetStringArray(string key, string[] values)
    {
        return SetStringArraySeparated(key, TextSeparator[0], values);
    }

    // A part that does not read raises the class library's format or
    // overflow error; it passes to the caller.
    public static bool[] GetBoolArray(string key)
    {
        return ParseParts(key, ParseBool);
    }

    public static int[] GetIntArray(string key)
    {
        return ParseParts(key, ParseInt);
    }

    public static float[] GetFloatArray(string key)
    {
        return ParseParts(key, ParseFloat);
    }

    public static string[] GetStringArraySeparated(string key, char separator)
    {
        return ReadParts(key, separator);
    }

    public static string[] GetStringArray(string key)
    {
        return GetStringArraySeparated(key, TextSeparator[0]);
    }

    public static bool[] GetBoolArrayOrDefault(string key, bool defaultValue, int defaultSize)
    {
        if (PlayerPrefs.HasKey(key))
            return GetBoolArray(key);
        return Filled(defaultValue, defaultSize);
    }

    public static int[] GetIntArrayOrDefault(string key, int defaultValue, int defaultSize)
    {
        if (PlayerPrefs.HasKey(key))
            return GetIntArray(key);
        return Filled(defaultValue, defaultSize);
    }

    public static float[] GetFloatArrayOrDefault(string key, float defaultValue, int defaultSize)
    {
        if (PlayerPrefs.HasKey(key))
            return GetFloatArray(key);
        return Filled(defaultValue, defaultSize);
    }

    public static string[] GetStringArraySeparatedOrDefault(string key, char separator, string defaultValue, int defaultSize)
    {
        if (PlayerPrefs.HasKey(key))
            return GetStringArraySeparated(key, separator);
        return Filled(defaultValue, defaultSize);
    }

    public static string[] GetStringArrayOrDefault(string key, string defaultValue, int defaultSize)
    {
        return GetStringArraySeparatedOrDefault(key, TextSeparator[0], defaultValue, defaultSize);
    }

    public static bool SetVector3(string key, Vector3 value)
    {
        return SetFloatArray(key, new float[] { value.x, value.y, value.z });
    }

    // The zero vector when fewer than three values are stored; values past
    // the third are ignored.
    public static Vector3 GetVector3(string key)
    {
        float[] values = GetFloatArray(key);
        if (values.Length < 3)
            return Vector3.zero;
        return new Vector3(values[0], values[1], values[2]);
    }

    // One builder for every array: the saved progress writes its board on
    // every event. Main thread only.
    private static StringBuilder Builder()
    {
        builder.Length = 0;
        return builder;
    }

    private static readonly Func<bool, string> BoolText = value => value ? bool.TrueString : bool.FalseString;
    private static readonly Func<int, string> IntText = value => value.ToString(Invariant);
    private static readonly Func<float, string> FloatText = value => value.ToString(FloatFormat, Invariant);
    private static readonly Func<string, string> SameText = value => value;

    // The elements' texts with the separator between them, stored under the
    // key; false, touching nothing, for an empty array.
    private static bool StoreJoined<T>(string key, T[] values, string separator, Func<T, string> textOf)
    {
        if (values.Length == 0)
            return false;
        StringBuilder text = Builder();
        for (int i = 0; i < values.Length; ++i)
        {
            if (i > 0)
                text.Append(separator);
            text.Append(textOf(values[i]));
        }
        return Store(key, text.ToString());
    }

    // Any error of the store becomes the answer false.
    private static bool Store(string key, string text)
    {
        try
        {
            PlayerPrefs.SetString(key, text);
        }
        catch (Exception)
        {
            return false;
        }
        return true;
    }

    // True or False in any letter case, white space around ignored.
    private static readonly Func<string, bool> ParseBool = part => bool.Parse(part);
    // Optional white space around and a leading sign.
    private static readonly Func<string, int> ParseInt = part => int.Parse(part, NumberStyles.Integer, Invariant);
    // No group separators: a comma never reads as one.
    private static readonly Func<string, float> ParseFloat = part => float.Parse(part, NumberStyles.Float, Invariant);

    private static T[] ParseParts<T>(string key, Func<string, T> parse)
    {
        string[] parts = ReadParts(key, NumberSeparator[0]);
        T[] values = new T[parts.Length];
        for (int i = 0; i < parts.Length; ++i)
            values[i] = parse(parts[i]);
        return values;
    }

    // Empty parts count: an empty text is one empty part. An absent key
    // gives none.
    private static string[] ReadParts(string key, char separator)
    {
        if (!PlayerPrefs.HasKey(key))
            return new string[0];
        return PlayerPrefs.GetString(key).Split(separator);
    }

    private static T[] Filled<T>(T value, int size)
    {
        T[] values = new T[size];
        for (int i = 0; i < size; ++i)
            values[i] = value;
        return values;
    }
}
