using ZorvaEngine;

// Easing.TimeSteps: 0, then elapsed game time summed frame by frame (read
// at each request) until the first sum that reaches the duration.
public sealed class TimeStepSequence : RepeatableEaseGenerator<float>
{
    const int kSumming = 1;
    const int kLast = 2;

    readonly float m_Duration;
    float m_Elapsed;

    internal TimeStepSequence(float duration)
    {
        m_Duration = duration;
    }

    protected override RepeatableEaseGenerator<float> Fresh()
    {
        return new TimeStepSequence(m_Duration);
    }

    public override bool MoveNext()
    {
        switch (m_State)
        {
            case kStart:
                m_Elapsed = 0.0f;
                if (m_Elapsed < m_Duration)
                {
                    m_Current = m_Elapsed;
                    m_State = kSumming;
                    return true;
                }
                break;
            case kSumming:
                m_Elapsed = (float)((double)m_Elapsed + (double)Time.deltaTime);
                m_Current = m_Elapsed;
                m_State = m_Elapsed >= m_Duration ? kLast : kSumming;
                return true;
            case kLast:
                break;
            default:
                return false;
        }
        m_State = kFinished;
        return false;
    }
}
