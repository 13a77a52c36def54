using System;
using System.Reflection;

namespace ZorvaEngine
{
    // The engine recognises the wait instructions by class and reads their
    // first field, so names and field order are fixed.

    // Resumes the coroutine once the seconds have passed, never in the same frame.
    public class WaitForSeconds
    {
        internal float delaySeconds;

        public WaitForSeconds(float seconds)
        {
            delaySeconds = seconds;
        }
    }

    // Resumes the coroutine after the next fixed step.
    public class WaitForFixedUpdate
    {
        public WaitForFixedUpdate()
        {
        }
    }

    // Resumes the coroutine at the end of this frame, after rendering.
    public class WaitForEndOfFrame
    {
        public WaitForEndOfFrame()
        {
        }
    }

    // The handle of a running coroutine; yielding it waits for that coroutine
    // to end. Only the engine creates these and stores the record pointer.
    public sealed partial class Coroutine
    {
#pragma warning disable 649
        internal IntPtr nativePtr;
#pragma warning restore 649

        public Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }

    // Called by the engine by name when a script method must be called with an
    // argument the engine cannot pass directly: the reflective call's binder
    // converts it.
    internal class SetupCoroutine
    {
        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
                args = new object[] { variable };
            const BindingFlags flags = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.InvokeMethod;
            return behaviour.GetType().InvokeMember(name, flags, null, behaviour, args, null, null, null);
        }

        public static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
                args = new object[] { variable };
            const BindingFlags flags = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.InvokeMethod;
            return klass.InvokeMember(name, flags, null, null, args, null, null, null);
        }
    }
}
