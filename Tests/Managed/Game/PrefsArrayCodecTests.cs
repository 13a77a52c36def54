using System;
using System.Globalization;
using System.Threading;
using ZorvaEngine;

public static class PrefsArrayCodecTests
{
    const string Key = "codec.key";

    // What a write answered and what the key holds after it.
    static string Stored(bool answer)
    {
        return answer + " [" + (PlayerPrefs.HasKey(Key) ? PlayerPrefs.GetString(Key) : "absent") + "]";
    }

    static string Before(string stored)
    {
        PlayerPrefs.DeleteKey(Key);
        if (stored != null)
            PlayerPrefs.SetString(Key, stored);
        return stored;
    }

    // The elements a read gave, each in a fixed invariant form, or its error.
    static string Read<T>(Func<T[]> read)
    {
        T[] values;
        try
        {
            values = read();
        }
        catch (Exception e)
        {
            return "!" + e.GetType().Name;
        }
        return "[" + string.Join(",", Array.ConvertAll(values, v => Element(v))) + "]";
    }

    static string Element(object v)
    {
        if (v is float)
            return ((float)v).ToString("R", CultureInfo.InvariantCulture);
        if (v is string)
            return "'" + v + "'";
        return Convert.ToString(v, CultureInfo.InvariantCulture);
    }

    static string Vector(Func<Vector3> read)
    {
        try
        {
            Vector3 v = read();
            return "(" + Element(v.x) + "," + Element(v.y) + "," + Element(v.z) + ")";
        }
        catch (Exception e)
        {
            return "!" + e.GetType().Name;
        }
    }

    struct Row
    {
        public string name;
        // What the key holds first (none: absent; an int when it starts with '#').
        public string before;
        public Func<string> run;
        public string expected;
    }

    static Row R(string name, string before, Func<string> run, string expected)
    {
        Row row = new Row();
        row.name = name;
        row.before = before;
        row.run = run;
        row.expected = expected;
        return row;
    }

    static readonly Row[] Rows = {
        // Writing: the element forms, one element alone, empty parts kept.
        R("bools", null, () => Stored(PrefsArrayCodec.SetBoolArray(Key, new bool[] { true, false, true })), "True [True|False|True]"),
        R("ints", null, () => Stored(PrefsArrayCodec.SetIntArray(Key, new int[] { 1, -20, 300000, int.MinValue, int.MaxValue })),
          "True [1|-20|300000|-2147483648|2147483647]"),
        R("one int", null, () => Stored(PrefsArrayCodec.SetIntArray(Key, new int[] { 7 })), "True [7]"),
        R("floats", null, () => Stored(PrefsArrayCodec.SetFloatArray(Key, new float[] { 0.1f, -13.2f, 12.5f })), "True [0.1|-13.2|12.5]"),
        R("float forms", null, () => Stored(PrefsArrayCodec.SetFloatArray(Key, new float[] {
              1e7f, 1234567f, 12345678f, 0.0001f, 0.00001f, 1.5e-10f, 3.4028235e38f, 1f / 3f, -2.5e-5f, 1234.5678f })),
          "True [1E+07|1234567|1.234568E+07|0.0001|1E-05|1.5E-10|3.402823E+38|0.3333333|-2.5E-05|1234.568]"),
        R("non-finite floats", null, () => Stored(PrefsArrayCodec.SetFloatArray(Key, new float[] { float.NaN, float.PositiveInfinity, float.NegativeInfinity })),
          "True [NaN|Infinity|-Infinity]"),
        R("texts", null, () => Stored(PrefsArrayCodec.SetStringArray(Key, new string[] { "a", "", "b c" })), "True [a^^b c]"),
        R("one text", null, () => Stored(PrefsArrayCodec.SetStringArray(Key, new string[] { "one" })), "True [one]"),
        R("texts by a comma", null, () => Stored(PrefsArrayCodec.SetStringArraySeparated(Key, ',', new string[] { "x", "y", "" })), "True [x,y,]"),
        R("a vector", null, () => Stored(PrefsArrayCodec.SetVector3(Key, new Vector3(1.5f, -2f, 0.25f))), "True [1.5|-2|0.25]"),
        // An empty array is refused and the key keeps its old value.
        R("no bools", "old", () => Stored(PrefsArrayCodec.SetBoolArray(Key, new bool[0])), "False [old]"),
        R("no ints", "old", () => Stored(PrefsArrayCodec.SetIntArray(Key, new int[0])), "False [old]"),
        R("no floats", "old", () => Stored(PrefsArrayCodec.SetFloatArray(Key, new float[0])), "False [old]"),
        R("no texts", "old", () => Stored(PrefsArrayCodec.SetStringArray(Key, new string[0])), "False [old]"),
        R("no texts by a comma", null, () => Stored(PrefsArrayCodec.SetStringArraySeparated(Key, ',', new string[0])), "False [absent]"),

        // Reading.
        R("ints read", "1|-2| 3 |+4", () => Read(() => PrefsArrayCodec.GetIntArray(Key)), "[1,-2,3,4]"),
        R("one int read", "7", () => Read(() => PrefsArrayCodec.GetIntArray(Key)), "[7]"),
        R("two adjacent separators", "1||2", () => Read(() => PrefsArrayCodec.GetIntArray(Key)), "!FormatException"),
        R("an empty text", "", () => Read(() => PrefsArrayCodec.GetIntArray(Key)), "!FormatException"),
        R("an int out of range", "99999999999", () => Read(() => PrefsArrayCodec.GetIntArray(Key)), "!OverflowException"),
        R("ints absent", null, () => Read(() => PrefsArrayCodec.GetIntArray(Key)), "[]"),
        R("bools read", " true |FALSE|True", () => Read(() => PrefsArrayCodec.GetBoolArray(Key)), "[True,False,True]"),
        R("a word for a bool", "yes", () => Read(() => PrefsArrayCodec.GetBoolArray(Key)), "!FormatException"),
        R("floats read", "0.1|-13.2|12.5|1E+07|1e-05|NaN|-Infinity", () => Read(() => PrefsArrayCodec.GetFloatArray(Key)),
          "[0.1,-13.2,12.5,1E+07,1E-05,NaN,-Infinity]"),
        R("a decimal comma", "1,5", () => Read(() => PrefsArrayCodec.GetFloatArray(Key)), "!FormatException"),
        R("a float out of range", "1e39", () => Read(() => PrefsArrayCodec.GetFloatArray(Key)), "!OverflowException"),
        R("texts read", "a^^b", () => Read(() => PrefsArrayCodec.GetStringArray(Key)), "['a','','b']"),
        R("an empty text of texts", "", () => Read(() => PrefsArrayCodec.GetStringArray(Key)), "['']"),
        R("a separator alone", "^", () => Read(() => PrefsArrayCodec.GetStringArray(Key)), "['','']"),
        R("texts by a comma read", "x,y", () => Read(() => PrefsArrayCodec.GetStringArraySeparated(Key, ',')), "['x','y']"),
        R("an element holding the separator", null, () => {
              PrefsArrayCodec.SetStringArray(Key, new string[] { "a^b", "c" });
              return Read(() => PrefsArrayCodec.GetStringArray(Key));
          }, "['a','b','c']"),
        R("floats round trip", null, () => {
              PrefsArrayCodec.SetFloatArray(Key, new float[] { 0.1f, -13.2f, 12.5f, 1f / 3f });
              return Read(() => PrefsArrayCodec.GetFloatArray(Key));
          }, "[0.1,-13.2,12.5,0.3333333]"),

        // The or-default forms.
        R("ints or default, absent", null, () => Read(() => PrefsArrayCodec.GetIntArrayOrDefault(Key, 7, 3)), "[7,7,7]"),
        R("ints or default, present", "1|2", () => Read(() => PrefsArrayCodec.GetIntArrayOrDefault(Key, 7, 3)), "[1,2]"),
        R("ints or default, none", null, () => Read(() => PrefsArrayCodec.GetIntArrayOrDefault(Key, 7, 0)), "[]"),
        R("bools or default, absent", null, () => Read(() => PrefsArrayCodec.GetBoolArrayOrDefault(Key, true, 2)), "[True,True]"),
        R("bools or default, present", "False", () => Read(() => PrefsArrayCodec.GetBoolArrayOrDefault(Key, true, 2)), "[False]"),
        R("floats or default, absent", null, () => Read(() => PrefsArrayCodec.GetFloatArrayOrDefault(Key, 0.5f, 2)), "[0.5,0.5]"),
        R("floats or default, present", "2.25", () => Read(() => PrefsArrayCodec.GetFloatArrayOrDefault(Key, 0.5f, 2)), "[2.25]"),
        R("texts or default, absent", null, () => Read(() => PrefsArrayCodec.GetStringArrayOrDefault(Key, "d", 2)), "['d','d']"),
        R("texts or default, present", "p^q", () => Read(() => PrefsArrayCodec.GetStringArrayOrDefault(Key, "d", 2)), "['p','q']"),
        R("texts by a comma or default, absent", null, () => Read(() => PrefsArrayCodec.GetStringArraySeparatedOrDefault(Key, ',', "e", 1)), "['e']"),
        R("texts by a comma or default, present", "p,q", () => Read(() => PrefsArrayCodec.GetStringArraySeparatedOrDefault(Key, ',', "e", 1)), "['p','q']"),

        // Vectors from 0, 2, 3 and 4 stored values.
        R("a vector absent", null, () => Vector(() => PrefsArrayCodec.GetVector3(Key)), "(0,0,0)"),
        R("a vector of two", "1|2", () => Vector(() => PrefsArrayCodec.GetVector3(Key)), "(0,0,0)"),
        R("a vector of three", "1.5|-2|0.25", () => Vector(() => PrefsArrayCodec.GetVector3(Key)), "(1.5,-2,0.25)"),
        R("a vector of four", "1|2|3|4", () => Vector(() => PrefsArrayCodec.GetVector3(Key)), "(1,2,3)"),

        // A key that holds an int reads as one empty part.
        R("an int read as texts", "#5", () => Read(() => PrefsArrayCodec.GetStringArray(Key)), "['']"),
        R("an int read as ints", "#5", () => Read(() => PrefsArrayCodec.GetIntArray(Key)), "!FormatException"),
        R("an int read as floats", "#5", () => Read(() => PrefsArrayCodec.GetFloatArray(Key)), "!FormatException"),
        R("an int read as bools", "#5", () => Read(() => PrefsArrayCodec.GetBoolArray(Key)), "!FormatException"),
        R("an int read as a vector", "#5", () => Vector(() => PrefsArrayCodec.GetVector3(Key)), "!FormatException"),
    };

    static void Run(Checks c, string culture)
    {
        foreach (Row row in Rows)
        {
            c.Row(culture + ": " + row.name);
            PlayerPrefs.DeleteKey(Key);
            if (row.before != null && row.before.StartsWith("#"))
                PlayerPrefs.SetInt(Key, int.Parse(row.before.Substring(1)));
            else
                Before(row.before);
            c.Equal(row.expected, row.run(), "the result");
        }
        PlayerPrefs.DeleteKey(Key);
    }

    public static string EveryOperationStoresAndReadsTheExactTextInEveryCulture()
    {
        Checks c = new Checks();
        CultureInfo saved = Thread.CurrentThread.CurrentCulture;
        try
        {
            Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
            Run(c, "invariant");
            // A decimal comma and a dot for groups.
            CultureInfo comma = (CultureInfo)CultureInfo.InvariantCulture.Clone();
            comma.NumberFormat.NumberDecimalSeparator = ",";
            comma.NumberFormat.NumberGroupSeparator = ".";
            Thread.CurrentThread.CurrentCulture = comma;
            c.Row("comma culture");
            c.Equal("0,5", 0.5f.ToString(), "the culture writes a decimal comma");
            Run(c, "comma");
            Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
            Run(c, "de-DE");
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = saved;
        }
        return c.Report();
    }
}
