using ZorvaEngine;

// A menu button to the scene of SceneName9.
public class SceneButtonB : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
        Application.LoadLevel(GameConstants.SceneName9);
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }
}
