using ZorvaEngine;

// Asks once for a picture of the screen; it is taken when that frame is presented.
public class ScreenshotTaker : MonoBehaviour
{
    private int m_Frames;

    void Update()
    {
        m_Frames++;
        if (m_Frames != DemoTimeline.ScreenshotFrame)
            return;
        Application.CaptureScreenshot(DemoTimeline.ScreenshotFile);
        Debug.Log("Demo: screenshot " + DemoTimeline.ScreenshotFile + " requested at frame " + m_Frames);
    }
}
