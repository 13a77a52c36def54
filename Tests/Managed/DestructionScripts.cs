using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using ZorvaEngine;

// Internal calls the destruction tests register themselves: they reach the
// game object of a component, which scripts cannot name yet.
public static class GameObjectProbe
{
    // Destroy(gameObject).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyGameObjectOf(Component component);

    // DestroyImmediate(gameObject).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyGameObjectImmediateOf(Component component);
}

// Update disables it; its OnDisable destroys it at once.
public class DisablesThenDestroysItself : MonoBehaviour
{
    void Update()
    {
        Trace.Add("Update");
        enabled = false;
        Trace.Add("back in Update");
    }
    void OnDisable()
    {
        Trace.Add("OnDisable");
        DestroyImmediate(this);
    }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}

public class DestroysItsGameObjectOnDisable : MonoBehaviour
{
    void OnDisable()
    {
        Trace.Add("OnDisable");
        GameObjectProbe.DestroyGameObjectImmediateOf(this);
    }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}

public class DestroysItsGameObjectInAwake : MonoBehaviour
{
    void Awake()
    {
        Trace.Add("Awake");
        GameObjectProbe.DestroyGameObjectImmediateOf(this);
    }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}

public class DestroysItsGameObjectOnPause : MonoBehaviour
{
    void OnApplicationPause(bool paused)
    {
        Trace.Add("OnApplicationPause");
        GameObjectProbe.DestroyGameObjectImmediateOf(this);
    }
}

public class DestroysItselfInAwake : MonoBehaviour
{
    void Awake()
    {
        Trace.Add("Awake");
        DestroyImmediate(this);
    }
    void OnEnable() { Trace.Add("OnEnable"); }
    void OnDisable() { Trace.Add("OnDisable"); }
}

public class DestroysItselfInStart : MonoBehaviour
{
    void Start()
    {
        Trace.Add("Start");
        DestroyImmediate(this);
    }
    void Update() { Trace.Add("Update"); }
}

// Destroy themselves in a call whose enumerator would start a coroutine:
// by name, and as the handler of an engine message.
public class DestroysItselfAndYields : MonoBehaviour
{
    public IEnumerator Vanish()
    {
        Trace.Add("Vanish");
        DestroyImmediate(this);
        return Steps();
    }
    IEnumerator OnApplicationQuit()
    {
        Trace.Add("OnApplicationQuit");
        DestroyImmediate(this);
        return Steps();
    }
    IEnumerator Steps()
    {
        Trace.Add("step");
        yield return null;
        Trace.Add("step");
    }
}

public class DisableTracer : MonoBehaviour
{
    void OnDisable() { Trace.Add("Tracer.OnDisable"); }
    void OnDestroy() { Trace.Add("Tracer.OnDestroy"); }
}

public class DestroysOthers : MonoBehaviour
{
    public void DestroyBehaviour(MonoBehaviour target)
    {
        Trace.Add("Destroy");
        Destroy(target);
        Trace.Add("gone:" + (target == null));
    }

    public void DestroyGameObjectOf(MonoBehaviour target)
    {
        Trace.Add("Destroy");
        GameObjectProbe.DestroyGameObjectOf(target);
        Trace.Add("gone:" + (target == null));
    }
}

// Keeps objects in a dictionary while one of them is destroyed.
public class IdentityKeeper : MonoBehaviour
{
    public void DestroyWhileKept(MonoBehaviour other)
    {
        int id = other.GetInstanceID();
        int hash = other.GetHashCode();
        Dictionary<Object, string> kept = new Dictionary<Object, string>();
        kept[other] = "other";
        kept[this] = "self";
        DestroyImmediate(other);
        Trace.Add("gone:" + (other == null));
        Trace.Add("id:" + (other.GetInstanceID() == id && id != 0));
        Trace.Add("hash:" + (other.GetHashCode() == hash));
        string found;
        Trace.Add("found:" + (kept.TryGetValue(other, out found) ? found : "none"));
        Trace.Add("removed:" + kept.Remove(other));
        Trace.Add("left:" + kept.Count);
    }
}
