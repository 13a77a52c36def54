// When the demo does what: frames counted from the first Update of the
// level. Content/demo-events.txt is timed against these at 30 frames a
// second.
public static class DemoTimeline
{
    // The frame counter reports every this many frames.
    public const int LogEvery = 30;
    // The frame whose picture is stored in the Documents folder.
    public const int ScreenshotFrame = 60;
    public const string ScreenshotFile = "demo.png";
    // The demo ends itself here.
    public const int QuitFrame = 150;
}
