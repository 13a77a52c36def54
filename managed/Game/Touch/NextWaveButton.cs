using ZorvaEngine;

// The button that calls the next wave early; it hides itself once used,
// and a hidden one does nothing.
public class NextWaveButton : MonoBehaviour
{
    [System.NonSerialized] public GameController controller;
    [System.NonSerialized] public RaycastHit[] hits;
    [System.NonSerialized] public bool pressed;
    [System.NonSerialized] public bool released;

    void Update()
    {
        Ray ray = new Ray();
        if (TouchCheck.ToggleTouched(this, ref pressed, ref released, ref ray, out hits))
            CallNextWave();
    }

    // The level controller hands itself over once it is set up.
    public void SetController(GameController owner)
    {
        controller = owner;
    }

    public void CallNextWave()
    {
        if (!renderer.enabled)
            return;
        // The running level's controller links its helper object by name on
        // the first call; without a level there is no wave to call.
        if (controller == null && GameController.Instance != null)
            GameController.Instance.SendMessage("LinkHelperObject", SendMessageOptions.ReceiverOptional);
        if (controller == null)
            return;
        ((MapGrid)controller.grid).FindSpawnPath(false);
        controller.readyForNextWave = true;
        renderer.enabled = false;
    }
}
