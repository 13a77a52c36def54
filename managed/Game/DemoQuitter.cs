using ZorvaEngine;

// Ends the demo: the player shuts down after the frame in which it asks.
public class DemoQuitter : MonoBehaviour
{
    private int m_Frames;

    void Update()
    {
        m_Frames++;
        if (m_Frames != DemoTimeline.QuitFrame)
            return;
        Debug.Log("Demo: quitting at frame " + m_Frames);
        Application.Quit();
    }
}
