using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Threading;
using ZorvaEngine;

// What a call gave, or "raised <exception type>: <message>".
static class Outcome
{
    public static string Of(Func<object> call)
    {
        try
        {
            object result = call();
            if (result == null)
                return "null";
            if (result is float)
                return ((float)result).ToString("R", CultureInfo.InvariantCulture);
            return result.ToString();
        }
        catch (Exception e)
        {
            return "raised " + e.GetType().Name + ": " + e.Message;
        }
    }
}

// Preferences through the scripts' class: one trace entry per read.
public class PreferenceProbe : MonoBehaviour
{
    static void Read(string what, Func<object> read)
    {
        Trace.Add(what + "=" + Outcome.Of(read));
    }

    // Each row writes under its own key, then reads it back with every kind.
    public void TypeTable()
    {
        PlayerPrefs.SetInt("int", 3);
        Read("int:GetInt", () => PlayerPrefs.GetInt("int", 9));
        Read("int:GetFloat", () => PlayerPrefs.GetFloat("int", 1.5f));
        Read("int:GetString", () => PlayerPrefs.GetString("int", "fallback"));
        Read("int:HasKey", () => PlayerPrefs.HasKey("int"));

        PlayerPrefs.SetFloat("float", 2.5f);
        Read("float:GetFloat", () => PlayerPrefs.GetFloat("float", 0.0f));
        Read("float:GetInt", () => PlayerPrefs.GetInt("float", 7));
        Read("float:GetString", () => PlayerPrefs.GetString("float", "fallback"));
        Read("float:HasKey", () => PlayerPrefs.HasKey("float"));

        PlayerPrefs.SetString("string", "text");
        Read("string:GetString", () => PlayerPrefs.GetString("string", "fallback"));
        Read("string:GetInt", () => PlayerPrefs.GetInt("string"));
        Read("string:GetFloat", () => PlayerPrefs.GetFloat("string", 0.25f));
        Read("string:HasKey", () => PlayerPrefs.HasKey("string"));

        PlayerPrefs.SetInt("replaced", 1);
        PlayerPrefs.SetString("replaced", "now text");
        Read("replaced:GetInt", () => PlayerPrefs.GetInt("replaced", 5));
        Read("replaced:GetString", () => PlayerPrefs.GetString("replaced"));

        PlayerPrefs.SetInt("extreme", int.MinValue);
        Read("extreme:GetInt", () => PlayerPrefs.GetInt("extreme"));
        PlayerPrefs.SetString("unicode", "Grüße, 世界");
        Read("unicode:GetString", () => PlayerPrefs.GetString("unicode"));
    }

    public void MissingKeys()
    {
        Read("GetInt", () => PlayerPrefs.GetInt("missing"));
        Read("GetFloat", () => PlayerPrefs.GetFloat("missing"));
        Read("GetString", () => "[" + PlayerPrefs.GetString("missing") + "]" + (PlayerPrefs.GetString("missing") == null));
        Read("GetStringDefault", () => PlayerPrefs.GetString("missing", "given"));
        Read("GetStringNullDefault", () => "[" + PlayerPrefs.GetString("missing", null) + "]");
        Read("HasKey", () => PlayerPrefs.HasKey("missing"));
        PlayerPrefs.DeleteKey("missing");
        Read("afterDeleteKey", () => PlayerPrefs.HasKey("missing"));
    }

    // A null key is the empty key, and a null value the empty text.
    public void NullKeysAndValues()
    {
        PlayerPrefs.SetInt(null, 5);
        Read("emptyKey", () => PlayerPrefs.GetInt(""));
        Read("nullKeyHas", () => PlayerPrefs.HasKey(null));
        PlayerPrefs.SetString("nullValue", null);
        Read("nullValue", () => "[" + PlayerPrefs.GetString("nullValue", "fallback") + "]");
        PlayerPrefs.DeleteKey(null);
        Read("afterDelete", () => PlayerPrefs.HasKey(""));
    }

    // Values another program wrote with its own number types.
    public void ReadForeign()
    {
        foreach (string key in new string[] { "bool", "longlong", "ushort", "double" })
        {
            string k = key;
            Read(k + ":GetInt", () => PlayerPrefs.GetInt(k, -1));
            Read(k + ":GetFloat", () => PlayerPrefs.GetFloat(k, -1.0f));
        }
    }

    public void WriteProgress()
    {
        PlayerPrefs.SetInt("level", 4);
        PlayerPrefs.SetFloat("volume", 0.75f);
        PlayerPrefs.SetString("player", "Ada");
    }

    public void DeleteAll()
    {
        PlayerPrefs.DeleteAll();
        foreach (string key in new string[] { "level", "volume", "player", "foreign" })
        {
            string k = key;
            Read(k, () => PlayerPrefs.HasKey(k));
        }
    }

    public void Save()
    {
        PlayerPrefs.Save();
    }

    public void ExceptionType()
    {
        PreferenceWriteException e = new PreferenceWriteException("refused");
        Trace.Add(e.Message + ":" + (e is Exception) + ":0x" + e.HResult.ToString("X8"));
    }
}

// The device and graphics facts as one line.
public class SystemInfoProbe : MonoBehaviour
{
    public void Facts()
    {
        Trace.Add("os=" + SystemInfo.operatingSystem);
        Trace.Add("cpu=" + SystemInfo.processorType);
        Trace.Add("cpus=" + SystemInfo.processorCount);
        Trace.Add("memory=" + SystemInfo.systemMemorySize);
        Trace.Add("id=" + SystemInfo.deviceUniqueIdentifier);
        Trace.Add("name=" + SystemInfo.deviceName);
        Trace.Add("model=" + SystemInfo.deviceModel);
    }

    public void Graphics()
    {
        Trace.Add("gmemory=" + SystemInfo.graphicsMemorySize);
        Trace.Add("gname=" + SystemInfo.graphicsDeviceName);
        Trace.Add("gvendor=" + SystemInfo.graphicsDeviceVendor);
        Trace.Add("gid=" + SystemInfo.graphicsDeviceID);
        Trace.Add("gvendorid=" + SystemInfo.graphicsDeviceVendorID);
        Trace.Add("gversion=" + SystemInfo.graphicsDeviceVersion);
        Trace.Add("level=" + SystemInfo.graphicsShaderLevel);
        Trace.Add("fillrate=" + SystemInfo.graphicsPixelFillrate);
        Trace.Add("shadows=" + SystemInfo.supportsShadows);
        Trace.Add("rt=" + SystemInfo.supportsRenderTextures);
        Trace.Add("effects=" + SystemInfo.supportsImageEffects);
        Trace.Add("vp=" + SystemInfo.supportsVertexPrograms);
        string formats = "";
        for (int format = -1; format <= 8; format++)
            formats += SystemInfo.SupportsRenderTextureFormat((RenderTextureFormat)format) ? "1" : "0";
        Trace.Add("formats=" + formats);
    }
}

public class TowerMarker : MonoBehaviour
{
}

public class BalanceSheet : ScriptableObject
{
    public int towers = 3;
}

// Resources, scriptable objects, layer names and the stubs.
public class ResourceProbe : MonoBehaviour
{
    static string Names(ZorvaEngine.Object[] found)
    {
        string text = found.GetType().GetElementType().Name + "[";
        for (int i = 0; i < found.Length; i++)
            text += (i == 0 ? "" : ",") + found[i].name + ":" + found[i].GetType().Name;
        return text + "]";
    }

    static string Name(ZorvaEngine.Object found)
    {
        return found == null ? "null" : found.name + ":" + found.GetType().Name;
    }

    public void LoadByPath()
    {
        Trace.Add("capitals=" + Name(Resources.Load("Prefabs/TOWER")));
        Trace.Add("component=" + Name(Resources.Load("prefabs/tower", typeof(TowerMarker))));
        Trace.Add("gameObject=" + Name(Resources.Load("prefabs/tower", typeof(GameObject))));
        Trace.Add("noComponent=" + Name(Resources.Load("prefabs/wall", typeof(TowerMarker))));
        Trace.Add("missing=" + Name(Resources.Load("prefabs/nothing")));
        Trace.Add("nullType=" + Outcome.Of(() => Resources.Load("prefabs/tower", null)));
        Trace.Add("atPath=" + Name(Resources.LoadAssetAtPath("Assets/Resources/prefabs/tower.prefab", typeof(GameObject))));
    }

    public void LoadAllInFolders()
    {
        Trace.Add("folder=" + Names(Resources.LoadAll("Prefabs", typeof(GameObject))));
        Trace.Add("components=" + Names(Resources.LoadAll("prefabs", typeof(TowerMarker))));
        Trace.Add("sibling=" + Names(Resources.LoadAll("prefabsextra", typeof(GameObject))));
        Trace.Add("partial=" + Names(Resources.LoadAll("prefabs/tow", typeof(GameObject))));
        Trace.Add("everything=" + Names(Resources.LoadAll("", typeof(TowerMarker))));
        Trace.Add("all=" + Names(Resources.LoadAll("", typeof(GameObject))));
        Trace.Add("untyped=" + Resources.LoadAll("prefabs/wall").Length);
        Trace.Add("nullType=" + Outcome.Of(() => Resources.LoadAll("", null)));
    }

    public void Unload()
    {
        AsyncOperation operation = Resources.UnloadUnusedAssets();
        Trace.Add("operation=" + (operation != null) + ":" + operation.isDone);
        StartCoroutine(WaitForUnload(operation));
    }

    IEnumerator WaitForUnload(AsyncOperation operation)
    {
        yield return operation;
        Trace.Add("unloaded=" + operation.isDone + ":" + operation.progress.ToString(CultureInfo.InvariantCulture));
    }

    public void CreateScriptableObjects()
    {
        BalanceSheet sheet = ScriptableObject.CreateInstance<BalanceSheet>();
        Trace.Add("generic=" + (sheet != null) + ":" + sheet.towers);
        ScriptableObject byName = ScriptableObject.CreateInstance("BalanceSheet");
        Trace.Add("byName=" + (byName != null));
        Trace.Add("nullType=" + (ScriptableObject.CreateInstance((Type)null) == null));
        Trace.Add("noScript=" + (ScriptableObject.CreateInstance(typeof(Hashtable)) == null));
        Trace.Add("notScriptable=" + (ScriptableObject.CreateInstance(typeof(ResourceProbe)) == null));
        Trace.Add("notScriptableByName=" + (ScriptableObject.CreateInstance("ResourceProbe") == null));
        Trace.Add("cast=" + Outcome.Of(() => ScriptableObject.CreateInstance<ScriptableObject>()));
        BalanceSheet made = new BalanceSheet();
        Trace.Add("new=" + (made != null) + ":" + made.towers);
        sheet.SetDirty();
        Trace.Add("dirty");
        ZorvaEngine.Object.DestroyImmediate(sheet, false);
        Trace.Add("destroyedDirty=" + Outcome.Of(() => { sheet.SetDirty(); return "no exception"; }));
        // Nothing made here outlives the call, so later tests count only their own assets.
        ZorvaEngine.Object.DestroyImmediate(byName, false);
        ZorvaEngine.Object.DestroyImmediate(made, false);
    }

    public void LayerNames()
    {
        foreach (int layer in new int[] { -1, 0, 4, 31, 32 })
            Trace.Add(layer + "=[" + LayerMask.LayerToName(layer) + "]");
        foreach (string name in new string[] { "Default", "Water", "water", "No Such Layer", "" })
            Trace.Add("[" + name + "]=" + LayerMask.NameToLayer(name));
    }

    public void ProfilerAndReproduction()
    {
        Trace.Add("supported=" + Profiler.supported);
        Profiler.enabled = true;
        Trace.Add("enabled=" + Profiler.enabled);
        Profiler.logFile = "profile.log";
        Trace.Add("logFile=" + (Profiler.logFile == null ? "null" : Profiler.logFile));
        Profiler.BeginSample("sample");
        Profiler.EndSample();
        Trace.Add("heap=" + Profiler.usedHeapSize);
        Trace.Add("capture=" + Outcome.Of(() => { ZorvaEngineInternal.Reproduction.CaptureScreenshot(); return "no exception"; }));
    }
}

// The page calls: every external call reaches the log as "External Call: ...".
public class PageCallProbe : MonoBehaviour
{
    static List<string> s_Calls = new List<string>();

    static void Collect(string message, string stackTrace, LogType type)
    {
        const string prefix = "External Call: ";
        if (message.StartsWith(prefix))
            s_Calls.Add(message.Substring(prefix.Length));
    }

    static string Sent(Action call)
    {
        s_Calls.Clear();
        Application.SetLogHandler(Collect);
        try
        {
            call();
        }
        catch (Exception e)
        {
            s_Calls.Add("raised " + e.GetType().Name);
        }
        finally
        {
            Application.SetLogHandler(null);
        }
        return string.Join("~", s_Calls.ToArray());
    }

    // One value per call, so each row shows its own literal.
    public void Literals()
    {
        CultureInfo previous = Thread.CurrentThread.CurrentCulture;
        Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
        try
        {
            object[] values =
            {
                null, "plain", "say \"hi\"", "two\nlines", "back\\slash", "mixed \\\"\n", 42, -7, (short)-3, 7u, (ushort)8,
                (byte)255, 123456789012L, 2.5f, -0.125f, 1e10f, 2.5, 1.0 / 3.0, 'x', '"', '\\', '\n', true, (sbyte)-1,
                1.5m, new List<object> { 1, "a", new int[] { 2, 3 } }, new int[0], new ArrayList { null, 'q' },
            };
            foreach (object value in values)
            {
                object v = value;
                Trace.Add(Sent(() => Application.ExternalCall("f", v)));
            }
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = previous;
        }
    }

    public void Calls()
    {
        Trace.Add(Sent(() => Application.ExternalCall("noArguments")));
        Trace.Add(Sent(() => Application.ExternalCall("two", 1, "b")));
        Trace.Add(Sent(() => Application.ExternalCall("nullArray", (object[])null)));
        Trace.Add(Sent(() => Application.ExternalScript("a;")));
        Trace.Add(Sent(() => Application.ExternalScript("a")));
        Trace.Add(Sent(() => Application.ExternalScript("")));
    }
}

// The bridge to the limits assembly and the collection surrogates.
public class BridgeAndSurrogateProbe : MonoBehaviour
{
    public void Bridge()
    {
        List<int> full = new List<int>(new int[3000]);
        Trace.Add("list=" + ReflectionBridge.Call(new List<int> { 1, 2 }, 2998));
        Trace.Add("tooMany=" + ReflectionBridge.Call(new List<int> { 1, 2 }, 2999));
        Trace.Add("full=" + ReflectionBridge.Call(full, 0) + "," + ReflectionBridge.Call(full, 1));
        Trace.Add("limit=" + ReflectionBridge.Call("abc", 2, 5) + "," + ReflectionBridge.Call("abc", 3, 5));
        Trace.Add("null=" + ReflectionBridge.Call(null, 10, 10));
        Trace.Add("type=" + ReflectionBridge.FindType("ZorvaLimits.SizeLimit", "ZorvaLimits").FullName);
        Trace.Add("noAssembly=" + Outcome.Of(() => ReflectionBridge.FindType("ZorvaLimits.SizeLimit", "NoSuchAssembly")));
        Trace.Add("noType=" + Outcome.Of(() => ReflectionBridge.FindType("ZorvaLimits.Nothing", "ZorvaLimits")));
        Trace.Add("noMethod=" + Outcome.Of(() => ReflectionBridge.FindMethod("Nothing")));
    }

    static T RoundTrip<T>(T value, out SerializationInfo written)
    {
        BinaryFormatter formatter = new BinaryFormatter();
        formatter.SurrogateSelector = new CollectionSurrogateSelector();
        MemoryStream stream = new MemoryStream();
        formatter.Serialize(stream, value);
        stream.Position = 0;
        T read = (T)formatter.Deserialize(stream);
        written = new SerializationInfo(typeof(T), new FormatterConverter());
        ISurrogateSelector selector;
        new CollectionSurrogateSelector().GetSurrogate(typeof(T), new StreamingContext(), out selector)
            .GetObjectData(value, written, new StreamingContext());
        return read;
    }

    static string Entries(SerializationInfo info)
    {
        string text = "";
        foreach (SerializationEntry entry in info)
            text += (text.Length == 0 ? "" : ",") + entry.Name;
        return text;
    }

    public void Surrogates()
    {
        SerializationInfo written;
        List<string> names = new List<string> { "ash", "birch", "cedar" };
        List<string> namesBack = RoundTrip(names, out written);
        Trace.Add("list=" + string.Join(",", namesBack.ToArray()) + ":" + (namesBack != names) + ":" + Entries(written) +
                  ":version " + written.GetInt32("_version") + ":" + written.GetValue("_items", typeof(object)).GetType().Name);

        List<int> empty = RoundTrip(new List<int>(), out written);
        Trace.Add("empty=" + empty.Count + ":" + Entries(written));

        Dictionary<string, int> scores = new Dictionary<string, int>(StringComparer.OrdinalIgnoreCase);
        scores["Ada"] = 3;
        scores["Bo"] = 5;
        Dictionary<string, int> scoresBack = RoundTrip(scores, out written);
        Trace.Add("dictionary=" + scoresBack.Count + ":" + scoresBack["ADA"] + ":" + scoresBack["bo"] + ":" +
                  StringComparer.OrdinalIgnoreCase.Equals(scoresBack.Comparer) + ":" + Entries(written));

        Dictionary<int, string> none = RoundTrip(new Dictionary<int, string>(), out written);
        Trace.Add("emptyDictionary=" + none.Count + ":" + Entries(written));

        ISurrogateSelector next;
        CollectionSurrogateSelector selector = new CollectionSurrogateSelector();
        Trace.Add("plain=" + (selector.GetSurrogate(typeof(string), new StreamingContext(), out next) == null) + ":" + (next == null));
        Trace.Add("otherGeneric=" + (selector.GetSurrogate(typeof(Queue<int>), new StreamingContext(), out next) == null) + ":" + (next == null));
        Trace.Add("chain=" + Outcome.Of(() => { selector.ChainSelector(null); return "no exception"; }));
        Trace.Add("next=" + Outcome.Of(() => selector.GetNextSelector()));

        // A count larger than the stored items.
        SerializationInfo shortInfo = new SerializationInfo(typeof(List<int>), new FormatterConverter());
        shortInfo.AddValue("_size", 3);
        shortInfo.AddValue("_items", new int[] { 1, 2 });
        shortInfo.AddValue("_version", 0);
        Trace.Add("short=" + Outcome.Of(() => GenericListSurrogate.sharedInstance.SetObjectData(new List<int>(), shortInfo, new StreamingContext(), null)));
        Trace.Add("notAList=" + Outcome.Of(() => { GenericListSurrogate.sharedInstance.GetObjectData("text", shortInfo, new StreamingContext()); return "no exception"; }));
    }
}
