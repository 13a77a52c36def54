using ZorvaEngine;

// Reports every touch that comes down, moves, lifts or is taken away, in
// pixels from the bottom left of the screen, and clicks (a one-shot of its
// object's sound) for each touch that comes down. A touch that comes down
// also names the collider that the main camera's ray through it hits first,
// as the game's taps find the board.
public class TouchReporter : MonoBehaviour
{
    void Update()
    {
        for (int i = 0; i < Input.touchCount; i++)
        {
            Touch touch = Input.GetTouch(i);
            if (touch.phase == TouchStage.Hold)
                continue;
            AudioSource click = audio;
            if (touch.phase == TouchStage.Start && click != null)
                click.PlayOneShot(click.clip);
            Debug.Log("Demo: touch " + touch.touchId + " " + touch.phase + " at (" + (int)touch.position.x + ", " +
                      (int)touch.position.y + "), taps " + touch.tapCount);
            if (touch.phase == TouchStage.Start)
                ReportHit(touch);
        }
    }

    static void ReportHit(Touch touch)
    {
        Camera camera = Camera.main;
        RaycastHit hit;
        if (camera != null && Physics.Raycast(camera.ScreenPointToRay(touch.position), out hit))
            Debug.Log("Demo: touch " + touch.touchId + " hits " + hit.collider.name);
    }
}
