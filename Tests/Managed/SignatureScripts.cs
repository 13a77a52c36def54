using System.Collections;
using ZorvaEngine;

public class BadUpdate : MonoBehaviour
{
    void Update(int x) { }
}

public class CoroutineAwake : MonoBehaviour
{
    IEnumerator Awake() { yield break; }
}

public class CoroutineStartOnly : MonoBehaviour
{
    IEnumerator Start() { yield break; }
}

public class PlainStartOnly : MonoBehaviour
{
    void Start() { }
}

public class MessageSignatures : MonoBehaviour
{
    void OnCollisionEnter(int value) { }
    void OnApplicationPause(int value) { }
    void OnTriggerEnter(Component other) { }
    void OnApplicationQuit(int value) { }
    void OnLevelWasLoaded(int level, int extra) { }
}

public class GoodMessages : MonoBehaviour
{
    void OnApplicationPause(bool paused) { Trace.Add("Pause:" + paused); }
    void OnLevelWasLoaded(int level) { Trace.Add("Level:" + level); }
    void OnApplicationQuit() { Trace.Add("Quit"); }
    void OnWillRenderObject() { Trace.Add("WillRender"); }
    void OnTriggerEnter(Component other) { Trace.Add("Trigger:" + (other == null ? "null" : other.name)); }
}
