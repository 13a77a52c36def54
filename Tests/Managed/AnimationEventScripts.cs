using System.Collections;
using System.Globalization;
using ZorvaEngine;

// Receives animation events: each handler records its name and argument;
// Signal also logs its text, so that the test host can act on the state or
// the component from inside the handler.
public class AnimationEventReceiver : MonoBehaviour
{
    public string label = "A";
    // Driven by a float curve of the playing clip.
    public float driven;

    void Hit() { Trace.Add(label + ".Hit"); }
    void HitInt(int value) { Trace.Add(label + ".HitInt:" + value); }
    void HitFloat(float value) { Trace.Add(label + ".HitFloat:" + value.ToString(CultureInfo.InvariantCulture)); }
    void HitString(string value) { Trace.Add(label + ".HitString:" + value); }
    void HitEnum(ThreadPriority value) { Trace.Add(label + ".HitEnum:" + value); }
    void HitObject(Object value) { Trace.Add(label + ".HitObject:" + (value == null ? "null" : value.name)); }
    void HitBool(bool value) { Trace.Add(label + ".HitBool"); }
    void HitDouble(double value) { Trace.Add(label + ".HitDouble"); }
    void HitGeneral(object value) { Trace.Add(label + ".HitGeneral"); }
    void HitTwo(string a, int b) { Trace.Add(label + ".HitTwo"); }

    void Throws()
    {
        Trace.Add(label + ".Throws");
        throw new System.InvalidOperationException("the handler failed");
    }

    IEnumerator Runs()
    {
        Trace.Add(label + ".Runs:start");
        yield return null;
        Trace.Add(label + ".Runs:resumed");
    }

    void Signal(string what)
    {
        Trace.Add(label + ".Signal:" + what);
        Debug.Log(what);
    }

    void ReportDriven()
    {
        Trace.Add("driven:" + driven.ToString(CultureInfo.InvariantCulture));
    }

    void MakeGarbage()
    {
        for (int i = 0; i < 20000; ++i)
            new object[16].GetHashCode();
    }
}
