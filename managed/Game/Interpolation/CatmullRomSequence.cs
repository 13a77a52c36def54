using System.Collections;
using ZorvaEngine;

// Easing.CatmullRomAlong: a Catmull-Rom spline through the nodes, open or
// looping, slices + 1 points a segment.
public sealed class CatmullRomSequence<T> : RepeatableEaseGenerator<Vector3>
{
    const int kSegments = 1;
    const int kInSegment = 2;

    readonly IList m_Nodes;
    readonly PointOf<T> m_PointOf;
    readonly int m_Slices;
    readonly bool m_Loop;
    int m_Last;
    int m_Segment;
    int m_Previous;
    int m_Start;
    int m_End;
    int m_Next;
    int m_StepCount;
    int m_StepNumber;

    internal CatmullRomSequence(IList nodes, PointOf<T> pointOf, int slices, bool loop)
    {
        m_Nodes = nodes;
        m_PointOf = pointOf;
        m_Slices = slices;
        m_Loop = loop;
    }

    protected override RepeatableEaseGenerator<Vector3> Fresh()
    {
        return new CatmullRomSequence<T>(m_Nodes, m_PointOf, m_Slices, m_Loop);
    }

    Vector3 PointAt(int index)
    {
        return m_PointOf((T)m_Nodes[index]);
    }

    public override bool MoveNext()
    {
        switch (m_State)
        {
            case kStart:
                if (m_Nodes.Count < 2)
                {
                    m_State = kFinished;
                    return false;
                }
                m_Current = PointAt(0);
                m_State = kSegments;
                return true;
            case kSegments:
                m_Last = m_Nodes.Count - 1;
                m_Segment = 0;
                if (!BeginSegment())
                    return false;
                break;
            case kInSegment:
                m_StepNumber = m_StepNumber + 1;
                break;
            default:
                return false;
        }
        // The segment's next step, or the first step of the next segment
        // that has one.
        while (m_StepNumber > m_StepCount)
        {
            m_Segment = m_Segment + 1;
            if (!BeginSegment())
                return false;
        }
        Debug.Log("Catmull-Rom step " + m_StepNumber);
        m_Current = Easing.CatmullRomPoint(PointAt(m_Previous), PointAt(m_Start), PointAt(m_End), PointAt(m_Next),
                                           (float)m_StepNumber, (float)m_StepCount);
        m_State = kInSegment;
        return true;
    }

    // The four nodes of the segment m_Segment and its first step; false (and
    // finished) when an open path has no segment left.
    bool BeginSegment()
    {
        if (!m_Loop && m_Segment >= m_Last)
        {
            m_State = kFinished;
            return false;
        }
        if (m_Loop && m_Segment > m_Last)
            m_Segment = 0;
        if (m_Segment == 0)
            m_Previous = m_Loop ? m_Last : m_Segment;
        else
            m_Previous = m_Segment - 1;
        m_Start = m_Segment;
        if (m_Segment == m_Last)
            m_End = m_Loop ? 0 : m_Segment;
        else
            m_End = m_Segment + 1;
        if (m_End == m_Last)
            m_Next = m_Loop ? 0 : m_End;
        else
            m_Next = m_End + 1;
        m_StepCount = m_Slices + 1;
        m_StepNumber = 1;
        return true;
    }
}
