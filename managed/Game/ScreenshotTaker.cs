using ZorvaEngine;

// Asks once for a picture of the screen; it is taken when that frame is
// presented. The bundle gives the frame and the file name.
public class ScreenshotTaker : MonoBehaviour
{
    public int screenshotFrame;
    public string fileName;

    private int m_Frames;

    void Update()
    {
        m_Frames++;
        if (m_Frames != screenshotFrame || string.IsNullOrEmpty(fileName))
            return;
        Application.CaptureScreenshot(fileName);
        Debug.Log("Demo: screenshot " + fileName + " requested at frame " + m_Frames);
    }
}
