using System.Runtime.CompilerServices;
using ZorvaEngine;

// The managed side of the immediate-mode and queued-mesh benchmark: one
// frame's GL vertices and one frame's DrawMesh calls.
public class ScreenGraphicsBench : MonoBehaviour
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Mesh BenchMesh();

    Mesh mesh;
    Material material;

    void Prepare()
    {
        if (mesh != null)
            return;
        mesh = BenchMesh();
        material = new Material("Shader \"Bench/Plain\" { SubShader { Pass { } } }");
    }

    // n vertices of triangles in one batch.
    public int Vertices(int n)
    {
        GL.Begin(4);
        for (int i = 0; i < n; ++i)
            GL.Vertex3(i & 255, i >> 8, 0);
        GL.End();
        return n;
    }

    // n meshes queued for every camera, each at its own place.
    public int QueueMeshes(int n)
    {
        Prepare();
        Quaternion rotation = Quaternion.identity;
        for (int i = 0; i < n; ++i)
            Graphics.DrawMesh(mesh, new Vector3(i & 31, i >> 5, 0), rotation, material, 0);
        return n;
    }
}
