using ZorvaEngine;

// A board object whose renderer is off from the start.
public class HiddenAtStart : MonoBehaviour
{
    // Kept with the scenes; nothing reads them.
    public float firstSetting = 3.0f;
    public float secondSetting = 2.0f;

    void Start()
    {
        GetComponent<Renderer>().enabled = false;
    }
}
