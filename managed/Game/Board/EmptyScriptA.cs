using ZorvaEngine;

// Kept on board objects of the scenes; it does nothing.
public class EmptyScriptA : MonoBehaviour
{
    void Start()
    {
    }

    void Update()
    {
    }
}
