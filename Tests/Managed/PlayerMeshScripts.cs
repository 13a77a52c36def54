using ZorvaEngine;

// Builds its scene in Start: a textured quad of its own mesh (vertices, uv,
// triangles and red vertex colours) at (-2.5, 0, 0), a cube primitive at
// (2.5, 0, 0), two quads sharing one blue material at (-2.5, 2.5, 0) and
// (2.5, 2.5, 0), a hidden white quad at (0, -2.5, 0) that the camera's
// PlayerMeshDrawer draws by hand, and a green line 0.4 wide from
// (-6, -4.5, 0) to (6, -4.5, 0). In its fifth Update the right-hand blue
// quad's own material turns yellow; the probe quits in its twelfth.
public class PlayerMeshProbe : MonoBehaviour
{
    public static Renderer hidden;
    public static Material hiddenMaterial;
    int m_Frame;
    Renderer m_Right;

    const string kFlat = "Shader \"Tests/Flat\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } " +
                         "SubShader { Pass { Lighting Off Cull Off Color [_Color] } } }";
    const string kVertexColoured = "Shader \"Tests/VertexColoured\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } " +
                                   "SubShader { Pass { Lighting Off Cull Off " +
                                   "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord } " +
                                   "SetTexture [_MainTex] { combine texture * primary } } } }";

    static Mesh Quad()
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0), new Vector3(1, -1, 0) };
        mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
        mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        mesh.RecalculateBounds();
        return mesh;
    }

    static Renderer Place(string name, Mesh mesh, Material material, Vector3 position)
    {
        GameObject go = new GameObject(name);
        go.transform.position = position;
        MeshFilter filter = (MeshFilter)go.AddComponent("MeshFilter");
        filter.sharedMesh = mesh;
        Renderer renderer = (Renderer)go.AddComponent("MeshRenderer");
        renderer.sharedMaterial = material;
        return renderer;
    }

    void Start()
    {
        Mesh textured = Quad();
        Color red = new Color(1, 0, 0, 1);
        textured.colors = new Color[] { red, red, red, red };
        Texture2D white = new Texture2D(2, 2);
        white.SetPixels32(new Color32[] { new Color32(255, 255, 255, 255), new Color32(255, 255, 255, 255),
                                          new Color32(255, 255, 255, 255), new Color32(255, 255, 255, 255) }, 0);
        white.Apply(false, false);
        Material vertexColoured = new Material(kVertexColoured);
        vertexColoured.SetTexture("_MainTex", white);
        Place("Textured", textured, vertexColoured, new Vector3(-2.5f, 0, 0));

        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        cube.transform.position = new Vector3(2.5f, 0, 0);

        Material blue = new Material(kFlat);
        blue.SetColor("_Color", new Color(0, 0, 1, 1));
        Mesh shared = Quad();
        Place("Left", shared, blue, new Vector3(-2.5f, 2.5f, 0));
        m_Right = Place("Right", shared, blue, new Vector3(2.5f, 2.5f, 0));

        hiddenMaterial = new Material(kFlat);
        hidden = Place("Hidden", Quad(), hiddenMaterial, new Vector3(0, -2.5f, 0));
        hidden.enabled = false;

        GameObject lineObject = new GameObject("Line");
        LineRenderer line = (LineRenderer)lineObject.AddComponent("LineRenderer");
        line.sharedMaterial = vertexColoured;
        line.useWorldSpace = true;
        line.SetVertexCount(2);
        line.SetPosition(0, new Vector3(-6, -4.5f, 0));
        line.SetPosition(1, new Vector3(6, -4.5f, 0));
        line.SetWidth(0.4f, 0.4f);
        Color green = new Color(0, 1, 0, 1);
        line.SetColors(green, green);
        Debug.Log("PlayerMeshProbe: built " + cube.name + " " + cube.renderer.sharedMaterial.name);
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 5)
        {
            m_Right.material.SetColor("_Color", new Color(1, 1, 0, 1));
            Debug.Log("PlayerMeshProbe: " + m_Right.material.name + " " + m_Right.sharedMaterial.name);
        }
        if (m_Frame == 12)
            Application.Quit();
    }
}

// On the camera: draws the probe's hidden quad by hand after the camera's
// own drawing.
public class PlayerMeshDrawer : MonoBehaviour
{
    void OnPostRender()
    {
        if (PlayerMeshProbe.hidden == null)
            return;
        PlayerMeshProbe.hiddenMaterial.SetPass(0);
        PlayerMeshProbe.hidden.Render(0);
    }
}
