using ZorvaEngine;

// Says that the demo's level is up and running.
public class DemoGreeter : MonoBehaviour
{
    void Start()
    {
        Debug.Log("Demo: started on " + name);
    }
}
