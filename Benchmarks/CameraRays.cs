using ZorvaEngine;

// The managed side of the camera benchmark: the main camera and the ray
// through a screen point, as scripts ask for them per touch.
public class CameraRayBench : MonoBehaviour
{
    public int MainAndRay(int n)
    {
        float sum = 0.0f;
        Vector3 point = new Vector3(100.0f, 50.0f, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            Ray ray = Camera.main.ScreenPointToRay(point);
            sum += ray.direction.x;
        }
        return sum > 0.0f ? 1 : 0;
    }
}
