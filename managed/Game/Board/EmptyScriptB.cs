using ZorvaEngine;

// Kept on board objects of the scenes; it does nothing.
public class EmptyScriptB : MonoBehaviour
{
    void Start()
    {
    }

    void Update()
    {
    }
}
