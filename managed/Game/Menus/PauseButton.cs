using ZorvaEngine;

// The play scene's pause button: a tap on its collider (visible or not)
// raises the game's paused flag, puts the pause overlay into the scene and
// starts the menu music. A second tap while the overlay is there makes no
// second one and leaves the music alone.
public class PauseButton : MonoBehaviour
{
    public const string NotAGameObjectError = "The pause button's overlay prefab is not a game object; no overlay is shown.";
    public static readonly Vector3 OverlayPosition = new Vector3(0f, -6f, -5f);
    public static readonly Vector3 OverlayAngles = new Vector3(50f, 0f, 180f);

    public Object overlayPrefab;
    public RaycastHit[] hits;
    public bool armed;
    public Ray lastRay;

    // The overlay while it exists. It belongs to the class, so it outlives
    // the scene that made it; a scene change destroys the object, which then
    // compares equal to none.
    public static GameObject overlay;

    void Start()
    {
    }

    void Update()
    {
        CheckTouch();
    }

    public void CheckTouch()
    {
        if (TouchButton.ReducedTap(this, ref armed, ref hits, ref lastRay))
            Pause();
    }

    public void Pause()
    {
        PauseToggle.paused = true;
        if (overlay != null)
            return;
        // Only a game object can be the overlay: anything else (or none) is
        // refused before a clone is made, so no wrong object is kept.
        GameObject prefab = overlayPrefab as GameObject;
        if (prefab == null)
        {
            Debug.LogError(NotAGameObjectError);
            return;
        }
        overlay = (GameObject)Instantiate(prefab, OverlayPosition,
                                          Quaternion.FromEulerDegrees(OverlayAngles.x, OverlayAngles.y, OverlayAngles.z));
        MusicPlayer.PlayMusic();
    }
}
