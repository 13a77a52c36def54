using ZorvaEngine;

// The managed side of the static-batching benchmark: a grid of 500 cubes
// under a root, made afresh before each timed call, combined by the
// script-side batcher or, as the reference, by the engine's mesh combine of
// the same meshes and placements.
public class StaticBatchingBench : MonoBehaviour
{
    const int kCubes = 500;
    Mesh cube;
    Material material;
    GameObject root;
    GameObject[] cubes;

    // A unit cube of 24 vertices with normals, coordinates and one list.
    static Mesh MakeCube()
    {
        Vector3[] axes = { new Vector3(1, 0, 0), new Vector3(-1, 0, 0), new Vector3(0, 1, 0),
                           new Vector3(0, -1, 0), new Vector3(0, 0, 1), new Vector3(0, 0, -1) };
        Vector3[] vertices = new Vector3[24];
        Vector3[] normals = new Vector3[24];
        Vector2[] uv = new Vector2[24];
        int[] triangles = new int[36];
        for (int f = 0; f < 6; ++f)
        {
            Vector3 n = axes[f];
            Vector3 u = f < 2 ? new Vector3(0, 1, 0) : new Vector3(1, 0, 0);
            Vector3 v = Vector3.CrossProduct(n, u);
            for (int k = 0; k < 4; ++k)
            {
                float su = (k & 1) == 0 ? -0.5f : 0.5f, sv = (k & 2) == 0 ? -0.5f : 0.5f;
                vertices[f * 4 + k] = n * 0.5f + u * su + v * sv;
                normals[f * 4 + k] = n;
                uv[f * 4 + k] = new Vector2(su + 0.5f, sv + 0.5f);
            }
            int[] quad = { 0, 1, 2, 2, 1, 3 };
            for (int k = 0; k < 6; ++k)
                triangles[f * 6 + k] = f * 4 + quad[k];
        }
        Mesh mesh = new Mesh();
        mesh.vertices = vertices;
        mesh.normals = normals;
        mesh.uv = uv;
        mesh.triangles = triangles;
        return mesh;
    }

    // A fresh grid (the previous one and its combined meshes destroyed).
    public int MakeGrid(int unused)
    {
        if (cube == null)
        {
            cube = MakeCube();
            material = new Material("Shader \"Bench/Flat\" { SubShader { Pass { } } }");
        }
        if (root != null)
        {
            foreach (GameObject g in cubes)
            {
                Mesh shown = ((MeshFilter)g.GetComponent(typeof(MeshFilter))).sharedMesh;
                if (shown != cube)
                    Object.DestroyImmediate(shown);
            }
            Object.DestroyImmediate(root);
        }
        root = new GameObject("Grid");
        cubes = new GameObject[kCubes];
        for (int i = 0; i < kCubes; ++i)
        {
            GameObject g = new GameObject("Cube");
            g.transform.parent = root.transform;
            g.transform.position = new Vector3(i % 25 * 2, 0, i / 25 * 2);
            ((MeshFilter)g.AddComponent(typeof(MeshFilter))).sharedMesh = cube;
            ((Renderer)g.AddComponent("MeshRenderer")).sharedMaterial = material;
            cubes[i] = g;
        }
        return kCubes;
    }

    public int Combine(int unused)
    {
        StaticMeshBatcher.Combine(root);
        return ((MeshFilter)cubes[0].GetComponent(typeof(MeshFilter))).sharedMesh.vertexCount;
    }

    public int CombineMeshes(int unused)
    {
        CombineInstance[] combine = new CombineInstance[kCubes];
        Matrix4x4 toRoot = root.transform.worldToLocalMatrix;
        for (int i = 0; i < kCubes; ++i)
        {
            combine[i].sourceMesh = cube;
            combine[i].placement = toRoot * cubes[i].transform.localToWorldMatrix;
        }
        Mesh combined = new Mesh();
        combined.CombineMeshes(combine, false, true);
        int count = combined.vertexCount;
        Object.DestroyImmediate(combined);
        return count;
    }
}
