using System.Collections.Generic;
using ZorvaEngine;

// Easing.EaseAlong: the straight path from one vector to another, eased at
// each value of its steps; its own single enumerator, its points boxed.
public sealed class EaseSequence : EaseGenerator<object>
{
    const int kStepping = 1;

    readonly EaseFunction m_Curve;
    readonly Vector3 m_From;
    readonly Vector3 m_To;
    readonly float m_Total;
    readonly IEnumerable<float> m_Steps;
    Vector3 m_Distance;
    HeldSteps m_Held;

    internal EaseSequence(EaseFunction curve, Vector3 from, Vector3 to, float total, IEnumerable<float> steps) : base(kStart)
    {
        m_Curve = curve;
        m_From = from;
        m_To = to;
        m_Total = total;
        m_Steps = steps;
    }

    public override bool MoveNext()
    {
        return GuardedStep();
    }

    protected override bool Step()
    {
        switch (m_State)
        {
            case kStart:
                m_Distance = Vector3.Subtract(m_To, m_From);
                m_Held.Take(m_Steps);
                m_State = kStepping;
                break;
            case kStepping:
                break;
            default:
                return false;
        }
        float step;
        if (m_Held.Next(out step))
        {
            m_Current = Easing.EaseVector(m_Curve, m_From, m_Distance, step, m_Total);
            return true;
        }
        m_State = kFinished;
        return false;
    }

    public override void Dispose()
    {
        m_State = kFinished;
        m_Held.Release();
    }
}
