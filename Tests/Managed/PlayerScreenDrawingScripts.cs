using ZorvaEngine;

// On its camera: after each render, a red triangle, a green quad (mode 7)
// and a white line in pixel coordinates; in the third frame the quality
// level goes up one, which the next run starts with.
public class PlayerScreenDrawing : MonoBehaviour
{
    const string kVertexColor =
        "Shader \"Tests/VertexColor\" { SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off } " +
        "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex } " +
        "SetTexture [_MainTex] { combine primary } } } }";

    Material m_Material;
    int m_Updates;

    void Start()
    {
        m_Material = new Material(kVertexColor);
        Debug.Log("PlayerScreenDrawing: starts at level " + (int)QualitySettings.currentLevel);
    }

    void Update()
    {
        ++m_Updates;
        if (m_Updates == 3)
        {
            QualitySettings.IncreaseLevel();
            Debug.Log("PlayerScreenDrawing: raised to level " + (int)QualitySettings.currentLevel);
        }
    }

    void OnPostRender()
    {
        if (!m_Material.SetPass(0))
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
