using ZorvaEngine;

// The managed side of the physics script benchmarks: the game's all-hits
// ray through a row of boxes, and a handler of resting contacts.
public class PhysicsScriptBench : MonoBehaviour
{
    public static Collision s_Last;
    public static int s_Stays;
    public static int s_Points;

    // n rays along +x at heights that step through the boxes; answers the
    // hits counted.
    public int RaycastAllRow(int n)
    {
        int hits = 0;
        Vector3 direction = new Vector3(1, 0, 0);
        for (int i = 0; i < n; ++i)
        {
            Vector3 origin = new Vector3(0, ((i % 16) - 7.5f) * 0.04f, 0);
            hits += Physics.RaycastAll(new Ray(origin, direction), float.PositiveInfinity).Length;
        }
        return hits;
    }

    // What a handler of resting contacts does: reads its contacts.
    void OnCollisionStay(Collision collision)
    {
        s_Last = collision;
        ++s_Stays;
        s_Points += collision.contacts.Length;
    }
}

// The same handler without a parameter: delivered without a Collision.
public class PhysicsScriptBareBench : MonoBehaviour
{
    public static int s_Stays;

    void OnCollisionStay()
    {
        ++s_Stays;
    }
}
