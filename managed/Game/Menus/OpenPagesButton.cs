using ZorvaEngine;

// The menu's button to the help pages: they are entered from the menu,
// which makes them show all four pages.
public class OpenPagesButton : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
        MenuLinks.Keeper().returnScene = GameConstants.SceneName4;
        Application.LoadLevel(GameConstants.SceneName7);
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }
}
