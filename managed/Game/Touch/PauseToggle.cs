using ZorvaEngine;

// The pause toggle on the board: a touch flips the game's pause flag and
// shows the paused or the running look.
public partial class PauseToggle
{
    public Material pausedMaterial;
    public Material runningMaterial;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public bool released;
    [System.NonSerialized] public Ray ray;

    void Update()
    {
        if (TouchCheck.ToggleTouched(this, ref pressed, ref released, ref ray, out hits))
            Toggle();
        RestoreLook();
    }

    public void Toggle()
    {
        paused = !paused;
        renderer.material = paused ? pausedMaterial : runningMaterial;
    }

    // After a resume the running look comes back on the toggle's next frame.
    public void RestoreLook()
    {
        if (!resetLook)
            return;
        renderer.material = runningMaterial;
        resetLook = false;
    }
}
