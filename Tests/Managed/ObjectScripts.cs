using System;
using ZorvaEngine;

public class Finder : MonoBehaviour
{
    public void Count()
    {
        Trace.Add("Receivers:" + FindObjectsOfType(typeof(Receiver)).Length);
        Trace.Add("Finders:" + FindObjectsOfType(typeof(Finder)).Length);
        Trace.Add("Behaviours:" + FindObjectsOfTypeIncludingAssets(typeof(MonoBehaviour)).Length);
        ZorvaEngine.Object first = FindObjectOfType(typeof(Finder));
        Trace.Add("First:" + (first == this));
        Trace.Add("None:" + (FindObjectOfType(typeof(SecondReceiver)) == null));
    }

    public void Compare()
    {
        MonoBehaviour unbound = new Receiver();
        Trace.Add("unbound==null:" + (unbound == null));
        Trace.Add("this==null:" + (this == null));
        Trace.Add("equals-string:" + Equals("text"));
        Trace.Add("bool:" + (this ? "true" : "false"));
        try { unbound.Invoke("Count", 1f); }
        catch (NullReferenceException) { Trace.Add("unbound invoke raised"); }
    }

    public void Describe()
    {
        Trace.Add(ToString());
        Trace.Add("name:" + name);
        Trace.Add("id:" + (GetInstanceID() == GetHashCode()));
    }

    public void BadType()
    {
        ZorvaEngine.Object[] found = FindObjectsOfType(typeof(string));
        Trace.Add("bad:" + (found == null ? "null" : "array"));
    }
}

public class Settings : ScriptableObject
{
    public int value = 5;
    void OnEnable() { Trace.Add("Settings.OnEnable"); }
    void Awake() { Trace.Add("Settings.Awake"); }
    void OnDisable() { Trace.Add("Settings.OnDisable"); }
    void OnDestroy() { Trace.Add("Settings.OnDestroy"); }
}

public class SettingsMaker : MonoBehaviour
{
    public static Settings s_Made;

    public void MakeGeneric()
    {
        s_Made = ScriptableObject.CreateInstance<Settings>();
        Trace.Add("made:" + (s_Made != null) + ":" + s_Made.value);
    }

    public void MakeByName()
    {
        ScriptableObject made = ScriptableObject.CreateInstance("Settings");
        Trace.Add("byname:" + (made != null));
        Trace.Add("missing:" + (ScriptableObject.CreateInstance("NoSuchSettings") == null));
        Trace.Add("notscriptable:" + (ScriptableObject.CreateInstance("Receiver") == null));
    }

    public void MakeWithNew()
    {
        Settings made = new Settings();
        Trace.Add("new:" + (made != null) + ":" + made.value);
    }
}

public class Invoker : MonoBehaviour
{
    void Hit() { Trace.Add("Hit"); }
    void hit() { Trace.Add("lower hit"); }
    void Tick() { Trace.Add("Tick"); }
    void WithParameter(int x) { Trace.Add("WithParameter"); }

    public void Schedule(string what)
    {
        if (what == "once") Invoke("Hit", 0f);
        if (what == "later") Invoke("Hit", 0.1f);
        if (what == "repeat") InvokeRepeating("Tick", 0.01f, 0.05f);
        if (what == "rate0") InvokeRepeating("Hit", 0f, 0f);
        if (what == "missing") Invoke("NoSuchMethod", 0f);
        if (what == "parameter") Invoke("WithParameter", 0f);
    }

    public void TryRate(float rate)
    {
        try
        {
            InvokeRepeating("Tick", 0f, rate);
            Trace.Add("accepted");
        }
        catch (ZorvaException e)
        {
            Trace.Add("raised:" + e.Message);
        }
    }

    public void Query()
    {
        Trace.Add("IsInvoking(Hit):" + IsInvoking("Hit"));
        Trace.Add("IsInvoking(hit):" + IsInvoking("hit"));
        Trace.Add("IsInvoking():" + IsInvoking());
    }

    public void CancelName(string name)
    {
        CancelInvoke(name);
    }

    public void CancelAll()
    {
        CancelInvoke();
    }
}

public class Logger : MonoBehaviour
{
    public void LogAll()
    {
        Debug.Log("plain");
        Debug.LogWarn("careful");
        Debug.LogError("broken");
        Debug.Log("with context", this);
        Debug.Log(null);
        try { Debug.LogWarn(null); }
        catch (NullReferenceException) { Trace.Add("LogWarn(null) raised"); }
    }

    public void InstallHandler(bool threaded)
    {
        if (threaded)
            Application.SetLogHandlerThreaded(Handler);
        else
            Application.SetLogHandler(Handler);
    }

    public void RemoveHandler()
    {
        Application.SetLogHandler(null);
    }

    static void Handler(string message, string stackTrace, LogType type)
    {
        Trace.Add("handler:" + message + "/" + stackTrace + "/" + (int)type);
    }

    public void WriteConsole()
    {
        Console.Write("ab");
        Console.Write('c');
    }

    public void Raise()
    {
        throw new ZorvaException("raised by script");
    }
}

public class AppProbe : MonoBehaviour
{
    public void Facts()
    {
        Trace.Add("playing:" + Application.isPlaying + ",player:" + Application.isPlayer);
        Trace.Add("platform:" + (int)Application.platform);
        Trace.Add("version:" + Application.zorvaVersion);
        Trace.Add("editor:" + Application.isEditor + "," + Application.isWebPlayer + "," + Application.webSecurityEnabled);
        Trace.Add("levels:" + Application.levelCount + "," + Application.GetStreamProgressForLevel(-1) + "," +
                  Application.CanStreamedLevelBeLoaded(0) + "," + Application.GetStreamProgressForLevel("any"));
        Trace.Add("data:" + Application.dataPath);
        Trace.Add("debug:" + Debug.isDebugBuild);
        Application.targetFrameRate = 30;
        Trace.Add("rate:" + Application.targetFrameRate);
    }

    public void QuitNow() { Application.Quit(); }
    public void Screenshot(string fileName) { Application.CaptureScreenshot(fileName); }
    public void CancelNow() { Application.CancelQuit(); }
    public void DestroyTarget(ZorvaEngine.Object target) { Destroy(target); }
    public void DestroyTargetNow(ZorvaEngine.Object target) { DestroyImmediate(target); }
    public void DestroyNull() { Destroy(null); DestroyImmediate(null); Trace.Add("null destroyed"); }

    public void CloneTarget(ZorvaEngine.Object target)
    {
        ZorvaEngine.Object clone = Instantiate(target);
        Trace.Add("clone:" + clone.name);
        try { Instantiate(null); }
        catch (ArgumentException) { Trace.Add("Instantiate(null) raised"); }
    }
}

public interface IProbeTarget
{
}

public class ProbeTarget : MonoBehaviour, IProbeTarget
{
}

// A scriptable object that stands for a built-in resource.
public class TestSkin : ScriptableObject
{
}

// Asks for components by type, through itself (a component) and through a
// game object, and traces what each query gave.
public class ComponentFinder : MonoBehaviour
{
    static string One(object found)
    {
        return found == null ? "null" : found.GetType().Name;
    }

    static string Many(Array found)
    {
        return found == null ? "null" : found.GetType().Name + ":" + found.Length;
    }

    string Queries(Func<Type, Component> get, Func<Type, Component[]> getAll, Func<Type, Array> getTyped,
                   ProbeTarget generic, ProbeTarget[] genericAll, Settings genericMissing)
    {
        string[] results = {
            "target:" + One(get(typeof(ProbeTarget))),
            "same:" + (get(typeof(ProbeTarget)) == generic),
            "generic:" + One(generic),
            "interface:" + One(get(typeof(IProbeTarget))),
            "engine:" + (get(typeof(Behaviour)) == this),
            "missing:" + One(get(typeof(Settings))),
            "genericMissing:" + One(genericMissing),
            "notObject:" + One(get(typeof(string))),
            "nullType:" + One(get(null)),
            "all:" + Many(getAll(typeof(MonoBehaviour))),
            "allGeneric:" + Many(genericAll),
            "allInterface:" + Many(getTyped(typeof(IProbeTarget))),
            "allMissing:" + Many(getAll(typeof(Settings))),
            "allNullType:" + Many(getAll(null)) + "," + Many(getTyped(null)),
        };
        return string.Join("|", results);
    }

    public void OnSelf()
    {
        Trace.Add(Queries(GetComponent, GetComponents, GetComponentsWithCorrectReturnType,
                          GetComponent<ProbeTarget>(), GetComponents<ProbeTarget>(), GetComponent<Settings>()));
    }

    public void OnGameObject(GameObject gameObject)
    {
        Trace.Add(Queries(gameObject.GetComponent, gameObject.GetComponents, gameObject.GetComponentsWithCorrectReturnType,
                          gameObject.GetComponent<ProbeTarget>(), gameObject.GetComponents<ProbeTarget>(),
                          gameObject.GetComponent<Settings>()));
    }

    // A query through a component that is not attached, or is gone.
    public void OnOther(Component other)
    {
        try
        {
            other.GetComponent(typeof(ProbeTarget));
            Trace.Add("answered");
        }
        catch (Exception e)
        {
            Trace.Add(e.GetType().Name + ":" + e.Message);
        }
    }
}

// Searches every object the engine holds, and its built-in resources.
public class WideFinder : MonoBehaviour
{
    public void CountAll()
    {
        ZorvaEngine.Object[] all = Resources.FindObjectsOfTypeAll(typeof(Receiver));
        ZorvaEngine.Object[] viaObject = FindObjectsOfTypeAll(typeof(Receiver));
        bool same = all.Length == viaObject.Length;
        for (int i = 0; same && i < all.Length; ++i)
            same = all[i] == viaObject[i];
        Trace.Add("scene:" + FindObjectsOfType(typeof(Receiver)).Length);
        Trace.Add("assets:" + FindObjectsOfTypeIncludingAssets(typeof(Receiver)).Length);
        Trace.Add("all:" + all.GetType().Name + ":" + all.Length);
        Trace.Add("same:" + same);
        Trace.Add("bad:" + (FindObjectsOfTypeAll(typeof(string)) == null ? "null" : "array"));
    }

    static string Found(ZorvaEngine.Object found)
    {
        return found == null ? "null" : found.GetType().Name;
    }

    public void Builtin()
    {
        const string skin = "GameSkin/GameSkin.guiskin";
        Trace.Add("skin:" + Found(Resources.GetBuiltinResource(typeof(TestSkin), skin)));
        Trace.Add("base:" + Found(Resources.GetBuiltinResource(typeof(ScriptableObject), skin)));
        Trace.Add("other:" + Found(Resources.GetBuiltinResource(typeof(Settings), skin)));
        Trace.Add("unknown:" + Found(Resources.GetBuiltinResource(typeof(TestSkin), "NoSuchSkin.guiskin")));
        Trace.Add("notObject:" + Found(Resources.GetBuiltinResource(typeof(string), skin)));
        Trace.Add("nullType:" + Found(Resources.GetBuiltinResource(null, skin)));
    }
}
