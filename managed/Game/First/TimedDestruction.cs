using ZorvaEngine;

// Removes its game object a set time of game time after start-up; with
// detachChildren the children stay in the scene, at the top level, where
// they were in the world.
public class TimedDestruction : MonoBehaviour
{
    public float delay = 1.0f;
    public bool detachChildren = false;

    void Start()
    {
        Begin();
    }

    public void Begin()
    {
        Invoke("DestroyNow", delay);
    }

    // The delayed call; the game object goes at the end of that frame.
    public void DestroyNow()
    {
        if (detachChildren)
            transform.DetachChildren();
        DestroyObject(gameObject);
    }
}
