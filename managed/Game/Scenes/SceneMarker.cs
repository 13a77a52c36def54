using ZorvaEngine;

// Marks objects of a scene; it does nothing itself.
public class SceneMarker : MonoBehaviour
{
    void Awake()
    {
    }

    void Start()
    {
    }
}
