using ZorvaEngine;

// The play scene's start prompt. A fresh first level waits for the player
// to tap the prompt (its renderer, off in the scene, is switched on);
// every other start, and a continued first level, begins at once. Beginning
// the level happens once: the prompt then removes itself.
public class LevelStartPrompt : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
        Begin();
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
        PersistentSettings keeper = MenuLinks.Keeper();
        if (keeper.chosenLevel == 1 && keeper.sceneMode != GameConstants.resumeMode)
        {
            renderer.enabled = true;
            return;
        }
        Begin();
    }

    public void Begin()
    {
        MenuLinks.Controller().BeginLevel();
        Destroy(gameObject);
    }
}
