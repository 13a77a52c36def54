using ZorvaEngine;

// Rises one unit a second along its own up axis.
public class RiseUp : MonoBehaviour
{
    void Update()
    {
        transform.Translate(new Vector3(0, 1, 0) * Time.deltaTime);
    }
}
