using System;
using System.Collections;
using ZorvaEngine;

public class CoroutineHost : MonoBehaviour
{
    public static Coroutine s_Shared;
    public static Coroutine s_Handle;

    IEnumerator YieldNull()
    {
        Trace.Add("null:0");
        yield return null;
        Trace.Add("null:1");
        yield return null;
        Trace.Add("null:2");
    }

    IEnumerator WaitSeconds(float seconds)
    {
        Trace.Add("wait:0");
        yield return new WaitForSeconds(seconds);
        Trace.Add("wait:1");
    }

    IEnumerator FixedWait()
    {
        Trace.Add("fixed:0");
        yield return new WaitForFixedUpdate();
        Trace.Add("fixed:1");
    }

    IEnumerator EndOfFrame()
    {
        Trace.Add("eof:0");
        yield return new WaitForEndOfFrame();
        Trace.Add("eof:1");
    }

    IEnumerator Finishes()
    {
        Trace.Add("finishes");
        yield break;
    }

    IEnumerator Inner()
    {
        Trace.Add("inner:0");
        yield return null;
        Trace.Add("inner:1");
    }

    IEnumerator Outer()
    {
        Trace.Add("outer:0");
        yield return StartCoroutine("Inner");
        Trace.Add("outer:1");
    }

    IEnumerator YieldsFinished()
    {
        Coroutine done = StartCoroutine(Enumerate());
        Trace.Add("finished:" + (done == null ? "null" : "handle"));
        s_Handle = StartCoroutine(OneFrame());
        yield return null;
        yield return null;
        Trace.Add("before");
        yield return s_Handle;
        Trace.Add("after");
    }

    IEnumerator OneFrame()
    {
        yield return null;
    }

    IEnumerator Enumerate()
    {
        yield break;
    }

    IEnumerator LongShared()
    {
        yield return null;
        yield return null;
        Trace.Add("shared:end");
    }

    IEnumerator FirstWaiter()
    {
        yield return s_Shared;
        Trace.Add("first:resumed");
    }

    IEnumerator SecondWaiter()
    {
        yield return s_Shared;
        Trace.Add("second:resumed");
    }

    public void StartTwoWaiters()
    {
        s_Shared = StartCoroutine(LongShared());
        StartCoroutine(FirstWaiter());
        StartCoroutine(SecondWaiter());
    }

    IEnumerator Forever(string label)
    {
        while (true)
        {
            Trace.Add(label);
            yield return null;
        }
    }

    public void StartForeverByEnumerator()
    {
        Coroutine handle = StartCoroutine(Forever("enum"));
        Trace.Add("handle:" + (handle == null ? "null" : "set"));
    }

    public void StartNull()
    {
        Coroutine handle = StartCoroutine((IEnumerator)null);
        Trace.Add("nullroutine:" + (handle == null ? "null" : "set"));
    }

    public void StopByName(string name)
    {
        StopCoroutine(name);
    }

    public void StopAll()
    {
        StopAllCoroutines();
    }

    IEnumerator Throws()
    {
        Trace.Add("throws:0");
        yield return null;
        throw new InvalidOperationException("in coroutine");
    }

    IEnumerator YieldsString()
    {
        Trace.Add("string:0");
        yield return "text";
        Trace.Add("string:1");
    }

    void ReturnsNothing()
    {
        Trace.Add("ran once");
    }

    void Update()
    {
        Trace.Add("Update");
    }

    void LateUpdate()
    {
        Trace.Add("LateUpdate");
    }

    void FixedUpdate()
    {
        Trace.Add("FixedUpdate");
    }

    public void CollectGarbage()
    {
        s_Shared = null;
        s_Handle = null;
        for (int i = 0; i < 3; ++i)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }
}

// A WaitForSeconds of its own class is still a WaitForSeconds.
public class LongWait : WaitForSeconds
{
    public LongWait(float seconds) : base(seconds) { }
}

public class SubclassWaiter : MonoBehaviour
{
    IEnumerator Start()
    {
        Trace.Add("sub:0");
        yield return new LongWait(0.05f);
        Trace.Add("sub:1");
    }
}

public class OperationWaiter : MonoBehaviour
{
    IEnumerator WaitFor(AsyncOperation operation)
    {
        Trace.Add("op:0:" + operation.isDone);
        yield return operation;
        Trace.Add("op:1:" + operation.isDone);
    }

    public void LoadMissingLevel()
    {
        AsyncOperation load = Application.LoadLevelAsync("Nowhere");
        Trace.Add("load:" + (load == null ? "null" : "operation"));
        Trace.Add("known:" + Application.CanStreamedLevelBeLoaded("Nowhere") + ",loading:" + Application.isLoadingLevel);
    }
}
