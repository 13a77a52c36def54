using ZorvaEngine;

// The pause overlay's button to the menu: it removes the overlay and opens
// the menu scene, leaving the paused flag set and the music playing; the
// next level start clears the flag.
public class MenuButton : TouchButton
{
    public override void OnPressed(RaycastHit hit)
    {
        Leave();
    }

    public override void OnFrame()
    {
    }

    public override void OnSetUp()
    {
    }

    public void Leave()
    {
        MenuLinks.RemovePauseOverlay();
        Grow();
        Application.LoadLevel(GameConstants.SceneName4);
    }

    void Grow()
    {
        Vector3 scale = transform.localScale;
        transform.localScale = new Vector3(scale.x + 0.05f, scale.y, scale.z + 0.05f);
    }
}
