using System;
using Object = ZorvaEngine.Object;
using System.Collections.Generic;
using ZorvaEngine;

// What the probes of the native tests share: the objects a probe made, kept
// until the test's clean-up destroys them, and exceptions as codes: 1 null
// reference, 2 ZorvaException, 3 security, 4 any other, 0 none.
public static class ProbeObjects
{
    static readonly List<Object> made = new List<Object>();

    public static T Keep<T>(T o) where T : Object
    {
        made.Add(o);
        return o;
    }

    public static double[] DestroyAll()
    {
        foreach (Object o in made)
            if (o != null)
                Object.DestroyImmediate(o);
        made.Clear();
        return new double[0];
    }

    public static double Code(Action action)
    {
        try
        {
            action();
        }
        catch (NullReferenceException)
        {
            return 1;
        }
        catch (ZorvaException)
        {
            return 2;
        }
        catch (System.Security.SecurityException)
        {
            return 3;
        }
        catch (Exception)
        {
            return 4;
        }
        return 0;
    }
}
