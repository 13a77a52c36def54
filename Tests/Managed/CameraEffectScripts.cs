using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Image effects of a camera, drawn through a material of their own over the
// whole target; each traces what it was handed ("screen" for no texture).
public abstract class TracedEffect : MonoBehaviour
{
    Material m_Material;

    protected abstract string ShaderText { get; }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (m_Material == null)
            m_Material = new Material(ShaderText);
        Trace.Add(GetType().Name + " " + (source == null ? "screen" : "texture") + " to " +
                  (destination == null ? "screen" : "texture"));
        Graphics.Blit(source, destination, m_Material);
    }
}

// Every colour turned over: 1 - c.
public class InvertEffect : TracedEffect
{
    protected override string ShaderText
    {
        get
        {
            return "Shader \"Tests/Invert Effect\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } }\n" +
                   "SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine one - texture } } } }";
        }
    }
}

// Only the red channel kept.
public class RedEffect : TracedEffect
{
    protected override string ShaderText
    {
        get
        {
            return "Shader \"Tests/Red Effect\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } }\n" +
                   "SubShader { Pass { ZTest Always Cull Off ZWrite Off\n" +
                   "SetTexture [_MainTex] { constantColor (1, 0, 0, 1) combine texture * constant } } } }";
        }
    }
}

// Switches itself off as soon as it is on.
public class SelfDisablingEffect : InvertEffect
{
    void OnEnable()
    {
        enabled = false;
    }
}

// Throws instead of drawing.
public class ThrowingEffect : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Trace.Add("ThrowingEffect");
        throw new InvalidOperationException("no image today");
    }
}

// Clears each render of its camera in the next colour of the list.
public class ClearColourPerRender : MonoBehaviour
{
    public static Color[] colours = new Color[0];
    int m_Next;

    void OnPreRender()
    {
        Camera c = GetComponent<Camera>();
        c.backgroundColor = colours[m_Next % colours.Length];
        ++m_Next;
    }
}

// Scripts' camera renders on a real device, handed back as numbers.
public static class CameraDeviceProbe
{
    static Camera Probe()
    {
        return GameObject.Find("Probe").GetComponent<Camera>();
    }

    // The actual rendering path of camera "Probe" for each requested path.
    public static double[] ActualPaths(double[] requested)
    {
        Camera c = Probe();
        List<double> o = new List<double>();
        foreach (double path in requested)
        {
            c.renderingPath = (RenderingPath)(int)path;
            o.Add((int)c.actualRenderingPath);
        }
        return o.ToArray();
    }

    // Camera "Probe" renders into a new cube map of the given size with the
    // one-argument form: its result, then for each face the red, green and
    // blue of the pixel at its centre.
    public static double[] RenderIntoCubemap(double[] a)
    {
        int size = (int)a[0];
        ClearColourPerRender.colours = new Color[6];
        for (int face = 0; face < 6; ++face)
            ClearColourPerRender.colours[face] = new Color((float)a[1 + 3 * face], (float)a[2 + 3 * face], (float)a[3 + 3 * face], 1);
        Cubemap cubemap = new Cubemap(size, TextureFormat.ARGB32, false);
        List<double> o = new List<double>();
        o.Add(Probe().RenderToCubemap(cubemap) ? 1 : 0);
        for (int face = 0; face < 6; ++face)
        {
            Color[] pixels = cubemap.GetPixels((CubemapFace)face);
            Color centre = pixels[(size / 2) * size + size / 2];
            o.Add(centre.r);
            o.Add(centre.g);
            o.Add(centre.b);
        }
        Object.DestroyImmediate(cubemap);
        return o.ToArray();
    }

    // Camera "Probe" renders into a cube render texture of the given size:
    // whether it did.
    public static double[] RenderIntoCubeRenderTexture(double[] a)
    {
        RenderTexture texture = new RenderTexture((int)a[0], (int)a[0], 16);
        texture.isCubemap = true;
        double rendered = Probe().RenderToCubemap(texture) ? 1 : 0;
        Object.DestroyImmediate(texture);
        return new double[] { rendered };
    }
}
