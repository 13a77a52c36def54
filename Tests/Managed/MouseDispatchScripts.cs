using System;
using System.Reflection;
using ZorvaEngine;

// Traces each mouse message its game object receives, with the object's name.
public class MouseRecorder : MonoBehaviour
{
    void OnPressDown() { Trace.Add(name + " press"); }
    void OnPressHeld() { Trace.Add(name + " held"); }
    void OnPressCompletion() { Trace.Add(name + " click"); }
    void OnPressUp() { Trace.Add(name + " release"); }
    void OnHoverStart() { Trace.Add(name + " arrive"); }
    void OnHoverStay() { Trace.Add(name + " hover"); }
    void OnHoverEnds() { Trace.Add(name + " leave"); }
}

// Runs the mouse-event dispatcher for the native test, with a switch for the
// GUI's use of the mouse.
public static class MouseDispatchProbe
{
    static bool s_MouseUsed;

    static void SetSeam(string field, object value)
    {
        typeof(MouseMessageDispatcher).GetField(field, BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, value);
    }

    public static double[] InstallGUI(double[] unused)
    {
        SetSeam("mouseUsedByGUI", new Func<bool>(() => s_MouseUsed));
        s_MouseUsed = false;
        return new double[0];
    }

    public static double[] SetMouseUsed(double[] a)
    {
        s_MouseUsed = a[0] != 0;
        return new double[0];
    }

    public static double[] Dispatch(double[] unused)
    {
        MouseMessageDispatcher.DispatchMouseMessages();
        return new double[0];
    }
}
