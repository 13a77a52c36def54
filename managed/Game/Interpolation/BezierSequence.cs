using System.Collections;
using System.Collections.Generic;
using ZorvaEngine;

// Easing.BezierAlong: an eased Bezier path through the nodes, each point
// made from the nodes as they are at that moment.
public sealed class BezierSequence<T> : RepeatableEaseGenerator<Vector3>
{
    const int kStepping = 1;

    readonly EaseFunction m_Curve;
    readonly IList m_Nodes;
    readonly PointOf<T> m_PointOf;
    readonly float m_MaximumStep;
    readonly IEnumerable<float> m_Steps;
    Vector3[] m_Points;
    HeldSteps m_Held;

    internal BezierSequence(EaseFunction curve, IList nodes, PointOf<T> pointOf, float maximumStep, IEnumerable<float> steps)
    {
        m_Curve = curve;
        m_Nodes = nodes;
        m_PointOf = pointOf;
        m_MaximumStep = maximumStep;
        m_Steps = steps;
    }

    protected override RepeatableEaseGenerator<Vector3> Fresh()
    {
        return new BezierSequence<T>(m_Curve, m_Nodes, m_PointOf, m_MaximumStep, m_Steps);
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
                if (m_Nodes.Count < 2)
                {
                    m_State = kFinished;
                    return false;
                }
                m_Points = new Vector3[m_Nodes.Count];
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
            // BezierPoint overwrites the points, and Transform nodes move.
            for (int i = 0; i < m_Nodes.Count; ++i)
                m_Points[i] = m_PointOf((T)m_Nodes[i]);
            m_Current = Easing.BezierPoint(m_Curve, m_Points, step, m_MaximumStep);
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
