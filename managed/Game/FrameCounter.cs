using ZorvaEngine;

// Counts the frames it is updated in and reports every DemoTimeline.LogEvery of them.
public class FrameCounter : MonoBehaviour
{
    private int m_Frames;

    void Update()
    {
        m_Frames++;
        if (m_Frames % DemoTimeline.LogEvery == 0)
            Debug.Log("Demo: frame " + m_Frames);
    }
}
