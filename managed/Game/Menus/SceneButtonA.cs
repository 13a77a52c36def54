using ZorvaEngine;

// A menu button to the scene of SceneName6; it also stops the menu music.
public class SceneButtonA : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
        Application.LoadLevel(GameConstants.SceneName6);
        MusicPlayer.StopMusic();
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }
}
