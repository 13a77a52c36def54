using System;
using System.Collections;
using ZorvaEngine;

public class LifeCycle : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void OnEnable() { Trace.Add("OnEnable"); }
    void Start() { Trace.Add("Start"); }
    void FixedUpdate() { Trace.Add("FixedUpdate"); }
    void Update() { Trace.Add("Update"); }
    void LateUpdate() { Trace.Add("LateUpdate"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}

// Without OnEnable, Awake waits for the first delayed-call pass.
public class AwakeAndUpdate : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void Start() { Trace.Add("Start"); }
    void Update() { Trace.Add("Update"); }
}

public class DisablesInAwake : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); enabled = false; }
    void OnEnable() { Trace.Add("OnEnable"); }
    void Start() { Trace.Add("Start"); }
    void OnDisable() { Trace.Add("OnDisable"); }
}

public class MainAndStart : MonoBehaviour
{
    void Main() { Trace.Add("Main"); }
    void Start() { Trace.Add("Start"); }
}

public class CoroutineStart : MonoBehaviour
{
    IEnumerator Start()
    {
        Trace.Add("Start0");
        yield return null;
        Trace.Add("Start1");
    }
    void Update() { Trace.Add("Update"); }
}

public class BaseUpdater : MonoBehaviour
{
    void Update() { Trace.Add("Base.Update"); }
}

public class DerivedUpdater : BaseUpdater
{
    void Update() { Trace.Add("Derived.Update"); }
}

public class Thrower : MonoBehaviour
{
    void Update()
    {
        Trace.Add("Thrower.Update");
        throw new InvalidOperationException("boom");
    }
}

public class Counter : MonoBehaviour
{
    void Update() { Trace.Add("Counter.Update"); }
}

// Destroys its own script instance's binding from inside a call.
public class SelfDisabler : MonoBehaviour
{
    void OnEnable() { Trace.Add("OnEnable"); }
    void Update() { Trace.Add("Update"); enabled = false; }
    void OnDisable() { Trace.Add("OnDisable"); }
}

public abstract class AbstractScript : MonoBehaviour
{
}

public class PlainClass
{
}
