using ZorvaEngine;

// A button of the pause overlay that goes back to the game: a tap on its
// collider clears the paused flag, removes the overlay and stops the music
// (also when no overlay was there).
public class ResumeButton : MonoBehaviour
{
    public RaycastHit[] hits;
    public bool armed;
    public Ray lastRay;

    void Start()
    {
    }

    void Update()
    {
        if (TouchButton.ReducedTap(this, ref armed, ref hits, ref lastRay))
            Resume();
    }

    public void Resume()
    {
        PauseToggle.paused = false;
        MenuLinks.RemovePauseOverlay();
        MusicPlayer.StopMusic();
    }
}
