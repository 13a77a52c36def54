using ZorvaEngine;

// Combines the meshes under its root in Start when combine is set, logs
// what the root's mesh filters then show (name and vertex count of each
// distinct mesh, in child order), and quits in its quitFrame-th Update.
public class PlayerStaticBatch : MonoBehaviour
{
    public GameObject root;
    public bool combine;
    public int quitFrame = 6;
    int m_Updates;

    static void Log(string what)
    {
        Debug.Log("PlayerStaticBatch: " + what);
    }

    void Start()
    {
        if (combine)
            StaticMeshBatcher.Combine(root);
        string shown = "";
        Mesh last = null;
        foreach (Transform child in root.transform)
        {
            Mesh mesh = ((MeshFilter)child.GetComponent(typeof(MeshFilter))).sharedMesh;
            if (mesh != last)
                shown += (shown.Length > 0 ? ", " : "") + mesh.name + " " + mesh.vertexCount;
            last = mesh;
        }
        Log("meshes " + shown);
    }

    void Update()
    {
        if (++m_Updates == quitFrame)
            Application.Quit();
    }
}
