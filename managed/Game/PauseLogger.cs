using ZorvaEngine;

// Reports the application losing and regaining focus.
public class PauseLogger : MonoBehaviour
{
    void OnApplicationPause(bool paused)
    {
        Debug.Log(paused ? "Demo: paused" : "Demo: resumed");
    }
}
