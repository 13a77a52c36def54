// Easing.CountSteps: first, first + step, ... while at most last, as floats.
public sealed class CountStepSequence : RepeatableEaseGenerator<float>
{
    const int kCounting = 1;

    readonly int m_First;
    readonly int m_Last;
    readonly int m_Step;
    int m_Count;

    internal CountStepSequence(int first, int last, int step)
    {
        m_First = first;
        m_Last = last;
        m_Step = step;
    }

    protected override RepeatableEaseGenerator<float> Fresh()
    {
        return new CountStepSequence(m_First, m_Last, m_Step);
    }

    public override bool MoveNext()
    {
        switch (m_State)
        {
            case kStart:
                m_Count = m_First;
                break;
            case kCounting:
                m_Count = m_Count + m_Step;
                break;
            default:
                return false;
        }
        if (m_Count <= m_Last)
        {
            m_Current = (float)m_Count;
            m_State = kCounting;
            return true;
        }
        m_State = kFinished;
        return false;
    }
}
