using System;
using System.Collections.Generic;

// The publish-subscribe hub of the game scripts: a list of listeners, each
// handed every broadcast event synchronously, in the order they were added.
public class EventHub
{
    private const string ListChanged = "Collection was modified; enumeration operation may not execute.";

    // Objects of any type: only delivery checks that they are listeners.
    private readonly List<object> listeners = new List<object>();
    // Raised by every add and remove, also the removal of an object that is
    // not there, so that a broadcast notices any change made under it.
    private int changes;

    public void AddListener(object listener)
    {
        listeners.Add(listener);
        ++changes;
    }

    // Takes out the first equal entry; nothing else when there is none.
    public void RemoveListener(object listener)
    {
        ++changes;
        for (int i = 0; i < listeners.Count; ++i)
        {
            if (SameListener(listeners[i], listener))
            {
                listeners.RemoveAt(i);
                return;
            }
        }
    }

    // Every error (a listener of another type, a null entry, a change of the
    // list by a handler, whatever a handler raises) passes to the sender, and
    // the listeners after it get nothing.
    public void Broadcast(GameEvent e)
    {
        int changesAtStart = changes;
        int next = 0;
        while (true)
        {
            if (changes != changesAtStart)
                throw new InvalidOperationException(ListChanged);
            if (next >= listeners.Count)
                return;
            GameEventListener listener = (GameEventListener)listeners[next++];
            listener.OnGameEvent(e);
        }
    }

    // Engine objects compare by their engine identity (a destroyed one is
    // equal to none), everything else by reference.
    private static bool SameListener(object entry, object listener)
    {
        ZorvaEngine.Object entryObject = entry as ZorvaEngine.Object;
        ZorvaEngine.Object listenerObject = listener as ZorvaEngine.Object;
        bool entryIsObject = !ReferenceEquals(entryObject, null);
        bool listenerIsObject = !ReferenceEquals(listenerObject, null);
        if (entryIsObject || listenerIsObject)
        {
            if ((entryIsObject || entry == null) && (listenerIsObject || listener == null))
                return entryObject == listenerObject;
            return false;
        }
        return ReferenceEquals(entry, listener);
    }
}
