using ZorvaEngine;

// A menu button to the scene of SceneName3.
public class SceneButtonC : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
        Application.LoadLevel(GameConstants.SceneName3);
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }
}
