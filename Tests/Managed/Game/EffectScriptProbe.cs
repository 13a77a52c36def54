using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Reads and sets the fields of the effect scripts on its own game object
// for the native tests; booleans as 0 and 1.
public class EffectScriptProbe : MonoBehaviour
{
    // (delay, detachChildren) as found; with arguments, then sets them.
    public double[] TimedFields(double[] a)
    {
        TimedDestruction timed = GetComponent<TimedDestruction>();
        double[] found = { timed.delay, timed.detachChildren ? 1 : 0 };
        if (a.Length == 2)
        {
            timed.delay = (float)a[0];
            timed.detachChildren = a[1] != 0;
        }
        return found;
    }

    // The emission window's fields in their order (the materials by name
    // hash: 1 first, 2 second, 0 none); with four arguments, then sets the
    // four delays.
    public double[] WindowFields(double[] a)
    {
        EmissionWindow window = GetComponent<EmissionWindow>();
        double[] found = {
            Named(window.firstMaterial), Named(window.secondMaterial), window.minStartDelay, window.maxStartDelay,
            window.minStopDelay, window.maxStopDelay, window.startTime, window.stopTime, window.savedEmit ? 1 : 0,
        };
        if (a.Length == 4)
        {
            window.minStartDelay = (float)a[0];
            window.maxStartDelay = (float)a[1];
            window.minStopDelay = (float)a[2];
            window.maxStopDelay = (float)a[3];
        }
        return found;
    }

    static double Named(Material m)
    {
        if (m == null)
            return 0;
        return m.name == "First" ? 1 : (m.name == "Second" ? 2 : -1);
    }

    // Puts the materials named "First" and "Second" on the emission window.
    public double[] UseMaterials(double[] a)
    {
        EmissionWindow window = GetComponent<EmissionWindow>();
        foreach (Object o in Object.FindObjectsOfTypeAll(typeof(Material)))
        {
            if (o.name == "First")
                window.firstMaterial = (Material)o;
            if (o.name == "Second")
                window.secondMaterial = (Material)o;
        }
        return new double[0];
    }

    // The renderer's first material (1 first, 2 second, 0 none).
    public double[] RendererMaterial(double[] a)
    {
        return new double[] { Named(renderer.sharedMaterial) };
    }

    public double[] SetSeed(double[] a)
    {
        Random.seed = (int)a[0];
        return new double[0];
    }
}
