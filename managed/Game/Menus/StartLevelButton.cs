using ZorvaEngine;

// A start button of the briefing (and of the pause overlay): it may choose
// a game mode, then starts the chosen level fresh in the play scene.
public class StartLevelButton : TouchButton
{
    // The keeper's mode stays as it is.
    public const int KeepMode = -1;

    public int gameMode = KeepMode;

    public override void OnPressed(RaycastHit hit)
    {
        StartLevel();
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }

    public void StartLevel()
    {
        MenuLinks.RemovePauseOverlay();
        Grow();
        PersistentSettings keeper = MenuLinks.Keeper();
        if (gameMode != KeepMode)
            keeper.difficulty = gameMode;
        keeper.sceneMode = GameConstants.StartFresh;
        keeper.returnScene = GameConstants.SceneName2;
        Application.LoadLevel(GameConstants.SceneName8);
        MusicPlayer.StopMusic();
    }

    void Grow()
    {
        Vector3 scale = transform.localScale;
        transform.localScale = new Vector3(scale.x + 0.05f, scale.y, scale.z + 0.05f);
    }
}
