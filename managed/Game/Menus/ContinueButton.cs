using ZorvaEngine;

// The menu's button that resumes the saved game: it shows whether there is
// one every frame, and a tap while there is one puts its level and mode
// into the keeper with the restore start and opens the play scene at once.
public class ContinueButton : TouchButton
{
    public Material noSaveMaterial;
    public Material saveMaterial;

    public override void OnPressed(RaycastHit hit)
    {
        SavedProgress progress = SavedProgress.Instance;
        if (!progress.gameInProgress)
            return;
        PersistentSettings keeper = MenuLinks.Keeper();
        keeper.sceneMode = GameConstants.resumeMode;
        keeper.chosenLevel = progress.currentLevel;
        keeper.difficulty = progress.currentMode;
        Application.LoadLevel(GameConstants.SceneName8);
    }

    public override void OnFrame()
    {
        renderer.material = SavedProgress.Instance.gameInProgress ? saveMaterial : noSaveMaterial;
    }

    public override void OnSetUp()
    {
    }
}
