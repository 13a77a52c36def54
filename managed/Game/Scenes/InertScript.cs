using ZorvaEngine;

// A script without behaviour: scene content keeps a reference on it that
// no code reads.
public class InertScript : MonoBehaviour
{
#pragma warning disable 649
    public ZorvaEngine.Object reference;
#pragma warning restore 649

    void Start()
    {
    }

    void Update()
    {
    }
}
