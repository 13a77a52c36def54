using ZorvaEngine;

// On its camera at (0, 0, -10), seeing 41.6 pixels a unit at the origin:
// - every frame, a blue quad queued at (0, 2, 0), fogged yellow from the
//   fourth frame on; in the second frame only, a blue quad at (0, -2, 0);
// - every frame, a magenta blit into a temporary render texture that a quad
//   at (2.5, -2, 0) shows;
// - after each render, a red triangle, a green quad (mode 7) and a white
//   line in pixel coordinates;
// - in the third frame the quality level goes up one, which the next run
//   starts with.
public class PlayerScreenDrawing : MonoBehaviour
{
    const string kVertexColor =
        "Shader \"Tests/VertexColor\" { SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off } " +
        "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex } " +
        "SetTexture [_MainTex] { combine primary } } } }";
    const string kConstant =
        "Shader \"Tests/Constant\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } " +
        "SubShader { Pass { Cull Off Lighting Off " +
        "SetTexture [_MainTex] { constantColor [_Color] combine constant } } } }";
    // The blit's own: the level's fog stays out of the texture.
    const string kUnfogged =
        "Shader \"Tests/Unfogged\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } " +
        "SubShader { Pass { Cull Off Lighting Off Fog { Mode Off } " +
        "SetTexture [_MainTex] { constantColor [_Color] combine constant } } } }";
    const string kTextured =
        "Shader \"Tests/Textured\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } " +
        "SubShader { Pass { Cull Off Lighting Off Fog { Mode Off } SetTexture [_MainTex] { combine texture } } } }";

    public Mesh quad;

    Material m_Lines;
    Material m_Blue;
    Material m_Magenta;
    Material m_Shown;
    RenderTexture m_Target;
    int m_Updates;

    void Start()
    {
        m_Lines = new Material(kVertexColor);
        m_Blue = new Material(kConstant);
        m_Blue.SetColor("_Color", new Color(0, 0, 1, 1));
        m_Magenta = new Material(kUnfogged);
        m_Magenta.SetColor("_Color", new Color(1, 0, 1, 1));
        m_Shown = new Material(kTextured);
        m_Target = RenderTexture.GetTemporary(64, 64);
        m_Shown.SetTexture("_MainTex", m_Target);
        Debug.Log("PlayerScreenDrawing: starts at level " + (int)QualitySettings.currentLevel);
    }

    void Update()
    {
        ++m_Updates;
        Quaternion upright = Quaternion.identity;
        Graphics.DrawMesh(quad, new Vector3(0, 2, 0), upright, m_Blue, 0);
        if (m_Updates == 2)
            Graphics.DrawMesh(quad, new Vector3(0, -2, 0), upright, m_Blue, 0);
        Graphics.Blit(null, m_Target, m_Magenta);
        RenderTexture.active = null;
        Graphics.DrawMesh(quad, new Vector3(2.5f, -2, 0), upright, m_Shown, 0);
        if (m_Updates == 3)
        {
            QualitySettings.IncreaseLevel();
            Debug.Log("PlayerScreenDrawing: raised to level " + (int)QualitySettings.currentLevel);
        }
        if (m_Updates == 4)
        {
            RenderSettings.fogMode = FogMode.Linear;
            RenderSettings.fogColor = new Color(1, 1, 0, 1);
            RenderSettings.fogStartDistance = 0;
            RenderSettings.fogEndDistance = 1;
            RenderSettings.fog = true;
        }
    }

    void OnPostRender()
    {
        if (!m_Lines.SetPass(0))
            return;
        GL.PushMatrix();
        GL.LoadPixelMatrix();
        GL.Begin(4);
        GL.Color(new Color(1, 0, 0, 1));
        GL.Vertex3(20, 20, 0);
        GL.Vertex3(120, 20, 0);
        GL.Vertex3(20, 120, 0);
        GL.End();
        GL.Begin(7);
        GL.Color(new Color(0, 1, 0, 1));
        GL.Vertex3(200, 300, 0);
        GL.Vertex3(300, 300, 0);
        GL.Vertex3(300, 400, 0);
        GL.Vertex3(200, 400, 0);
        GL.End();
        GL.Begin(1);
        GL.Color(new Color(1, 1, 1, 1));
        GL.Vertex3(0, 240.5f, 0);
        GL.Vertex3(320, 240.5f, 0);
        GL.End();
        GL.PopMatrix();
    }
}
