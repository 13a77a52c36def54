using ZorvaEngine;

// Touch buttons of the board's scenes that say why they leave in the log
// and then load a scene of their own; the two differ only in their
// settings.
public abstract class LogAndLoadButton : TouchButton
{
    public string logLine;
    public string sceneName;

    protected LogAndLoadButton(string line, string scene)
    {
        logLine = line;
        sceneName = scene;
    }

    public override void OnPressed(RaycastHit hit)
    {
        Debug.Log(logLine);
        Application.LoadLevel(sceneName);
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }
}

public class NoteThenLoadButton : LogAndLoadButton
{
    public NoteThenLoadButton() : base("Load menu", "LevelSelect")
    {
    }
}

public class LogThenLoadButton : LogAndLoadButton
{
    public LogThenLoadButton() : base("Restart", "TitleScreen")
    {
    }
}

// A touch button with nothing of its own: only the click and the pressed
// look of every touch button.
public class InertTouchButton : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }
}
