using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;

// What the easing library's generators share: a state (not yet enumerated,
// running at a resume point, finished) and the value last yielded. A
// finished or disposed generator answers false and keeps its value.
// Resetting is not supported.
public abstract class EaseGenerator<TValue> : IEnumerator<TValue>
{
    protected const int kNotEnumerated = -2;
    protected const int kFinished = -1;
    protected const int kStart = 0;

    protected int m_State;
    protected TValue m_Current;

    protected EaseGenerator(int state)
    {
        m_State = state;
    }

    public TValue Current
    {
        get { return m_Current; }
    }

    object IEnumerator.Current
    {
        get { return m_Current; }
    }

    // Runs from the resume point of m_State to the next yield (true, with
    // m_Current and the next resume point set) or to the end (false).
    public abstract bool MoveNext();

    // MoveNext of a generator that holds an inner enumerator: a step that
    // raises finishes the generator and disposes what it holds.
    protected bool GuardedStep()
    {
        bool stepped = false;
        try
        {
            bool more = Step();
            stepped = true;
            return more;
        }
        finally
        {
            if (!stepped)
                Dispose();
        }
    }

    // The step GuardedStep runs.
    protected virtual bool Step()
    {
        return false;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }

    public virtual void Dispose()
    {
        m_State = kFinished;
    }
}

// A generator that is its own sequence: the first request for an enumerator
// claims the object itself, later ones get a fresh generator made from the
// same arguments.
public abstract class RepeatableEaseGenerator<TValue> : EaseGenerator<TValue>, IEnumerable<TValue>
{
    protected RepeatableEaseGenerator() : base(kNotEnumerated)
    {
    }

    public IEnumerator<TValue> GetEnumerator()
    {
        if (Interlocked.CompareExchange(ref m_State, kStart, kNotEnumerated) == kNotEnumerated)
            return this;
        RepeatableEaseGenerator<TValue> fresh = Fresh();
        fresh.m_State = kStart;
        return fresh;
    }

    IEnumerator IEnumerable.GetEnumerator()
    {
        return GetEnumerator();
    }

    // A new generator of the same arguments.
    protected abstract RepeatableEaseGenerator<TValue> Fresh();
}

// The step enumerator an eased path holds from its first point until it
// ends, is disposed or raises.
public struct HeldSteps
{
    IEnumerator<float> m_Enumerator;

    public void Take(IEnumerable<float> steps)
    {
        m_Enumerator = steps.GetEnumerator();
    }

    // The next step; at the end the enumerator is let go.
    public bool Next(out float step)
    {
        if (m_Enumerator != null && m_Enumerator.MoveNext())
        {
            step = m_Enumerator.Current;
            return true;
        }
        Release();
        step = 0.0f;
        return false;
    }

    public void Release()
    {
        IEnumerator<float> held = m_Enumerator;
        m_Enumerator = null;
        if (held != null)
            held.Dispose();
    }
}
