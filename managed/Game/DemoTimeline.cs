// When the demo reports: frames counted from the first Update of the level.
// The screenshot and quit frames are the bundle's (Content/Game.bundle.txt),
// and Content/demo-events.txt is timed against them at 30 frames a second.
public static class DemoTimeline
{
    // The frame counter reports every this many frames.
    public const int LogEvery = 30;
}
