using ZorvaEngine;

public class BenchMarkA : MonoBehaviour
{
}

public class BenchMarkB : MonoBehaviour
{
}

public class BenchMarkC : MonoBehaviour
{
}

// The managed side of the scene-object benchmark. Setup builds a chain of
// four transforms and a game object of five components (a transform, three
// scripts and this class); each loop runs n calls of one shape and returns
// a sum that depends on every call. Results are tested by reference, so no
// further internal call of the equality operators is timed with them.
public class SceneBench : MonoBehaviour
{
    static Transform s_Deep;
    static SceneBench s_Attached;
    static GameObject s_Holder;
    static Object s_Object;

    public int Setup(int n)
    {
        Transform parent = null;
        for (int level = 0; level < 4; level++)
        {
            Transform t = new GameObject("Level" + level).transform;
            t.parent = parent;
            t.localPosition = new Vector3(1.0f, 2.0f, 3.0f);
            t.localRotation = Quaternion.FromEulerDegrees(10.0f * level, 20.0f, 30.0f);
            t.localScale = new Vector3(1.0f, 1.5f, 1.0f);
            parent = t;
        }
        s_Deep = parent;
        s_Holder = new GameObject("Holder", typeof(BenchMarkA), typeof(BenchMarkB), typeof(BenchMarkC), typeof(SceneBench));
        s_Attached = s_Holder.GetComponent<SceneBench>();
        s_Object = s_Holder;
        return s_Holder.GetComponents(typeof(Component)).Length;
    }

    // One position read and one write of the fourth transform of the chain.
    public int PositionGetSet(int n)
    {
        Transform t = s_Deep;
        Vector3 p = t.position;
        for (int i = 0; i < n; ++i)
        {
            p = t.position;
            p.x += 0.0001f;
            t.position = p;
        }
        return (int)p.x;
    }

    // The bare instance internal call: a behaviour's enabled flag.
    public int BareCalls(int n)
    {
        SceneBench attached = s_Attached;
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if (attached.enabled)
                ++sum;
        return sum;
    }

    public int GameObjectTransform(int n)
    {
        SceneBench attached = s_Attached;
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if ((object)attached.gameObject.transform != null)
                ++sum;
        return sum;
    }

    public int ComponentGameObject(int n)
    {
        SceneBench attached = s_Attached;
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if ((object)attached.gameObject != null)
                ++sum;
        return sum;
    }

    public int ComponentTransform(int n)
    {
        SceneBench attached = s_Attached;
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if ((object)attached.transform != null)
                ++sum;
        return sum;
    }

    public int Truth(int n)
    {
        Object o = s_Object;
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if (o)
                ++sum;
        return sum;
    }

    // The first component: the transform.
    public int GetEngineComponent(int n)
    {
        GameObject holder = s_Holder;
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if ((object)holder.GetComponent<Transform>() != null)
                ++sum;
        return sum;
    }

    // The last of the five.
    public int GetScriptComponent(int n)
    {
        GameObject holder = s_Holder;
        int sum = 0;
        for (int i = 0; i < n; ++i)
            if ((object)holder.GetComponent<SceneBench>() != null)
                ++sum;
        return sum;
    }
}
