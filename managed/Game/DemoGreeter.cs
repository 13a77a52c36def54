using ZorvaEngine;

// Says that the demo's level is up and running, and which behaviour counts its frames.
public class DemoGreeter : MonoBehaviour
{
    // The bundle points it at the level's frame counter.
    public FrameCounter counter;

    void Start()
    {
        Debug.Log("Demo: started on " + name + ", frames counted on " + (counter ? counter.name : "nothing"));
    }
}
