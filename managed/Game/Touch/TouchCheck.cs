using ZorvaEngine;

// The board's touch check: the pointer as a ray from the script's own
// camera, else the main camera, and the objects that the ray's hits
// belong to. Each script keeps its own flags and applies its own test to
// the hits.
public static class TouchCheck
{
    // The game object of the hit's collider, or none when it is gone.
    public static GameObject ObjectOf(RaycastHit hit)
    {
        Collider collider = hit.collider;
        if (collider == null)
            return null;
        return collider.gameObject;
    }
}
