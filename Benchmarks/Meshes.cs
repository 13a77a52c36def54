using ZorvaEngine;

// The managed side of the mesh and renderer benchmark: whole-channel copies
// of a 65,000-vertex mesh, and the renderer's material reads beside a
// component's transform read.
public class MeshBench : MonoBehaviour
{
    const int kVertices = 65000;
    Mesh mesh;
    Vector3[] positions;
    Vector2[] coordinates;
    Renderer drawn;

    void Prepare()
    {
        if (mesh != null)
            return;
        mesh = new Mesh();
        positions = new Vector3[kVertices];
        coordinates = new Vector2[kVertices];
        for (int i = 0; i < kVertices; ++i)
        {
            positions[i] = new Vector3(i, i * 0.5f, 1);
            coordinates[i] = new Vector2(i * 0.001f, 1);
        }
        mesh.vertices = positions;
        GameObject go = new GameObject("Drawn");
        go.AddComponent("MeshFilter");
        drawn = (Renderer)go.AddComponent("MeshRenderer");
        drawn.sharedMaterial = new Material("Shader \"Bench/Plain\" { SubShader { Pass { } } }");
        // The first read instantiates; the timed reads find the instance.
        Material first = drawn.material;
        if (first == null)
            throw new System.Exception("no material instance");
    }

    // n sets and gets of the positions.
    public int Vertices(int n)
    {
        Prepare();
        int sum = 0;
        for (int i = 0; i < n; ++i)
        {
            mesh.vertices = positions;
            sum += mesh.vertices.Length;
        }
        return sum;
    }

    public int Uv(int n)
    {
        Prepare();
        int sum = 0;
        for (int i = 0; i < n; ++i)
        {
            mesh.uv = coordinates;
            sum += mesh.uv.Length;
        }
        return sum;
    }

    public int SharedMaterial(int n)
    {
        Prepare();
        int found = 0;
        for (int i = 0; i < n; ++i)
            if ((object)drawn.sharedMaterial != null)
                ++found;
        return found;
    }

    public int OwnMaterial(int n)
    {
        Prepare();
        int found = 0;
        for (int i = 0; i < n; ++i)
            if ((object)drawn.material != null)
                ++found;
        return found;
    }

    public int ComponentTransform(int n)
    {
        Prepare();
        int found = 0;
        for (int i = 0; i < n; ++i)
            if ((object)drawn.transform != null)
                ++found;
        return found;
    }
}
