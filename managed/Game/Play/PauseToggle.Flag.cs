using ZorvaEngine;

// The game's pause flag, which every per-frame script of a level reads,
// and the resume that a new game asks for; the toggle's touch handling is
// the rest of the class.
public partial class PauseToggle : MonoBehaviour
{
    public static bool paused = false;
    // The toggle shows its running look again on its next frame.
    public static bool resetLook = false;

    public static void Resume()
    {
        paused = false;
        resetLook = true;
    }
}
