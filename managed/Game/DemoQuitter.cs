using ZorvaEngine;

// Ends the demo: the player shuts down after the frame in which it asks.
public class DemoQuitter : MonoBehaviour
{
    // The frame to quit in; the bundle gives it (0: never).
    public int quitFrame;

    private int m_Frames;

    void Update()
    {
        m_Frames++;
        if (m_Frames != quitFrame)
            return;
        Debug.Log("Demo: quitting at frame " + m_Frames);
        Application.Quit();
    }
}
