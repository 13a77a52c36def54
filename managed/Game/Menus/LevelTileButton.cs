using ZorvaEngine;

// The tap on a level tile: an open tile chooses its level for a fresh
// start and opens the briefing scene; a locked one does nothing after the
// click.
public class LevelTileButton : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
        TryOpen();
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }

    public void TryOpen()
    {
        LevelTileState tile = GetComponent<LevelTileState>();
        if (!tile.unlocked)
            return;
        Grow();
        SelectLevel(tile.levelNumber);
    }

    public static void SelectLevel(int level)
    {
        PersistentSettings keeper = MenuLinks.Keeper();
        keeper.chosenLevel = level;
        keeper.sceneMode = GameConstants.StartFresh;
        Application.LoadLevel(GameConstants.SceneName2);
    }

    void Grow()
    {
        Vector3 scale = transform.localScale;
        transform.localScale = new Vector3(scale.x + 0.05f, scale.y, scale.z + 0.05f);
    }
}
