using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Traces the current camera's name from each camera's pre-render.
public class CurrentCameraTrace : MonoBehaviour
{
    void OnPreRender()
    {
        Camera current = Camera.current;
        Trace.Add("PreRender " + name + " current " + (current == null ? "null" : current.name));
    }
}

// Scripts' cameras and lights, handed back as numbers for the native tests.
// The native test makes the game objects; the probe finds them by name. A
// caught exception is a code: 1 null reference, 2 ZorvaException, 4 any
// other, 0 none.
public static class CameraLightProbe
{
    static double Code(Action action)
    {
        try
        {
            action();
        }
        catch (NullReferenceException)
        {
            return 1;
        }
        catch (ZorvaException)
        {
            return 2;
        }
        catch (Exception)
        {
            return 4;
        }
        return 0;
    }

    static Camera CameraOf(string name)
    {
        return GameObject.Find(name).camera;
    }

    static Light LightOf(string name)
    {
        return GameObject.Find(name).light;
    }

    static void Add(List<double> o, Vector3 v)
    {
        o.Add(v.x);
        o.Add(v.y);
        o.Add(v.z);
    }

    static void Add(List<double> o, Rect r)
    {
        o.Add(r.x);
        o.Add(r.y);
        o.Add(r.width);
        o.Add(r.height);
    }

    static void Add(List<double> o, Color c)
    {
        o.Add(c.r);
        o.Add(c.g);
        o.Add(c.b);
        o.Add(c.a);
    }

    static void Add(List<double> o, Matrix4x4 m)
    {
        for (int i = 0; i < 16; ++i)
            o.Add(m[i]);
    }

    static void Add(List<double> o, Ray r)
    {
        Add(o, r.origin);
        Add(o, r.direction);
    }

    // ---------------------------------------------------------------- cameras

    // Writes the float or int setting `which` of camera "Probe" through the
    // property, then reads it back through the property and its alias (the
    // alias reads the property itself when it has none).
    public static double[] SetAndRead(double[] a)
    {
        Camera c = CameraOf("Probe");
        int which = (int)a[0];
        float v = (float)a[1];
        switch (which)
        {
            case 0: c.fieldOfView = v; return new double[] { c.fieldOfView, c.viewAngle };
            case 1: c.viewAngle = v; return new double[] { c.fieldOfView, c.viewAngle };
            case 2: c.nearClipPlane = v; return new double[] { c.nearClipPlane, c.nearPlane };
            case 3: c.nearPlane = v; return new double[] { c.nearClipPlane, c.nearPlane };
            case 4: c.farClipPlane = v; return new double[] { c.farClipPlane, c.farPlane };
            case 5: c.farPlane = v; return new double[] { c.farClipPlane, c.farPlane };
            case 6: c.orthographic = v != 0; return new double[] { c.orthographic ? 1 : 0, c.orthographicView ? 1 : 0 };
            case 7: c.orthographicView = v != 0; return new double[] { c.orthographic ? 1 : 0, c.orthographicView ? 1 : 0 };
            case 8: c.orthographicSize = v; return new double[] { c.orthographicSize, c.orthographicSize };
            case 9: c.renderingPath = (RenderingPath)(int)v; return new double[] { (int)c.renderingPath, (int)c.renderingPath };
            case 10: c.clearFlags = (CameraClearFlags)(int)v; return new double[] { (int)c.clearFlags, (int)c.clearFlags };
            case 11: c.depthTextureMode = (DepthTextureMode)(int)v; return new double[] { (int)c.depthTextureMode, (int)c.depthTextureMode };
            case 12: c.cullingMask = (int)a[1]; return new double[] { c.cullingMask, c.cullingMask };
            case 13: c.depth = v; return new double[] { c.depth, c.depth };
            case 14: c.aspect = v; return new double[] { c.aspect, c.aspect };
        }
        return new double[0];
    }

    // The background colour and normalized rectangle set, then read.
    public static double[] ColorAndRect(double[] a)
    {
        Camera c = CameraOf("Probe");
        c.backgroundColor = new Color((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        c.rect = new Rect((float)a[4], (float)a[5], (float)a[6], (float)a[7]);
        List<double> o = new List<double>();
        Add(o, c.backgroundColor);
        Add(o, c.rect);
        return o.ToArray();
    }

    // The pixel rectangle, its width and height; with four arguments it is
    // set first.
    public static double[] PixelRect(double[] a)
    {
        Camera c = CameraOf("Probe");
        if (a.Length == 4)
            c.pixelRect = new Rect((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        List<double> o = new List<double>();
        Add(o, c.pixelRect);
        o.Add(c.pixelWidth);
        o.Add(c.pixelHeight);
        Add(o, c.rect);
        return o.ToArray();
    }

    // The names of allCameras, as indexes of the names given.
    public static double[] AllCameras(double[] unused)
    {
        Camera[] all = Camera.allCameras;
        double[] o = new double[all.Length];
        for (int i = 0; i < all.Length; ++i)
            o[i] = double.Parse(all[i].name);
        return o;
    }

    // Sets the depth of camera "<a[0]>" to a[1].
    public static double[] SetDepthOf(double[] a)
    {
        CameraOf(((int)a[0]).ToString()).depth = (float)a[1];
        return new double[0];
    }

    // The main camera's name as a number, or -1 when there is none; then
    // whether mainInstance is the same.
    public static double[] Main(double[] unused)
    {
        Camera main = Camera.main;
        return new double[] { main == null ? -1 : double.Parse(main.name), main == Camera.mainInstance ? 1 : 0 };
    }

    // Aspect set, then read after the native test changes the screen, then reset.
    public static double[] SetAspect(double[] a)
    {
        Camera c = CameraOf("Probe");
        c.aspect = (float)a[0];
        return new double[] { c.aspect };
    }

    public static double[] ReadAspect(double[] unused)
    {
        return new double[] { CameraOf("Probe").aspect };
    }

    public static double[] ResetAspect(double[] unused)
    {
        Camera c = CameraOf("Probe");
        c.ResetAspect();
        return new double[] { c.aspect };
    }

    // The three matrices as read now.
    public static double[] Matrices(double[] unused)
    {
        Camera c = CameraOf("Probe");
        List<double> o = new List<double>();
        Add(o, c.projectionMatrix);
        Add(o, c.worldToCameraMatrix);
        Add(o, c.cameraToWorldMatrix);
        return o.ToArray();
    }

    // Sets the projection and view matrices to the 32 values given.
    public static double[] SetMatrices(double[] a)
    {
        Camera c = CameraOf("Probe");
        Matrix4x4 p = new Matrix4x4();
        Matrix4x4 v = new Matrix4x4();
        for (int i = 0; i < 16; ++i)
        {
            p[i] = (float)a[i];
            v[i] = (float)a[16 + i];
        }
        c.projectionMatrix = p;
        c.worldToCameraMatrix = v;
        return new double[0];
    }

    public static double[] ResetMatrices(double[] unused)
    {
        Camera c = CameraOf("Probe");
        c.ResetProjectionMatrix();
        c.ResetWorldToCameraMatrix();
        return new double[0];
    }

    // Sets layerCullDistances to an array of a[0] elements (i + 1) or to
    // null for -1; the exception code, then the 32 distances read back, then
    // whether two reads give separate arrays.
    public static double[] LayerCullDistances(double[] a)
    {
        Camera c = CameraOf("Probe");
        int length = (int)a[0];
        float[] given = null;
        if (length >= 0)
        {
            given = new float[length];
            for (int i = 0; i < length; ++i)
                given[i] = i + 1;
        }
        List<double> o = new List<double>();
        o.Add(Code(() => c.layerCullDistances = given));
        float[] read = c.layerCullDistances;
        o.Add(read.Length);
        foreach (float f in read)
            o.Add(f);
        if (given != null && given.Length > 0)
            given[0] = 99;
        o.Add(c.layerCullDistances[0]);
        o.Add(Object.ReferenceEquals(read, c.layerCullDistances) ? 0 : 1);
        return o.ToArray();
    }

    // CopyFrom null and the null cube maps: codes, results and the field of
    // view afterwards.
    public static double[] NullArguments(double[] unused)
    {
        Camera c = CameraOf("Probe");
        List<double> o = new List<double>();
        o.Add(Code(() => c.CopyFrom(null)));
        o.Add(c.fieldOfView);
        bool a = true, b = true, d = true, e = true;
        o.Add(Code(() => a = c.RenderToCubemap((Cubemap)null)));
        o.Add(Code(() => b = c.RenderToCubemap((Cubemap)null, 3)));
        o.Add(Code(() => d = c.RenderToCubemap((RenderTexture)null)));
        o.Add(Code(() => e = c.RenderToCubemap((RenderTexture)null, 3)));
        o.Add(a ? 1 : 0);
        o.Add(b ? 1 : 0);
        o.Add(d ? 1 : 0);
        o.Add(e ? 1 : 0);
        o.Add(c.IsFiltered(null) ? 1 : 0);
        return o.ToArray();
    }

    // CopyFrom camera "Source": the field of view, depth and clear flags after.
    public static double[] CopyFromSource(double[] unused)
    {
        Camera c = CameraOf("Probe");
        c.CopyFrom(CameraOf("Source"));
        return new double[] { c.fieldOfView, (int)c.clearFlags, c.orthographicSize };
    }

    // A destroyed camera's members and a null receiver: the exception codes.
    public static double[] DeadReceivers(double[] unused)
    {
        Camera c = CameraOf("Doomed");
        Object.DestroyImmediate(c);
        Camera none = null;
        return new double[] {
            Code(() => { float f = c.fieldOfView; }),
            Code(() => { Rect r = c.pixelRect; }),
            Code(() => c.ScreenPointToRay(Vector3.zero)),
            Code(() => { float f = none.depth; }),
            Code(() => none.ScreenPointToRay(Vector3.zero)),
        };
    }

    // Point conversions of camera "Probe" at the point given: six points,
    // then the two rays.
    public static double[] Conversions(double[] a)
    {
        Camera c = CameraOf("Probe");
        Vector3 p = new Vector3((float)a[0], (float)a[1], (float)a[2]);
        List<double> o = new List<double>();
        Add(o, c.WorldToScreenPoint(p));
        Add(o, c.WorldToViewportPoint(p));
        Add(o, c.ViewportToWorldPoint(p));
        Add(o, c.ScreenToWorldPoint(p));
        Add(o, c.ScreenToViewportPoint(p));
        Add(o, c.ViewportToScreenPoint(p));
        Add(o, c.ScreenPointToRay(p));
        Add(o, c.ViewportPointToRay(p));
        return o.ToArray();
    }

    public static double[] ActualRenderingPath(double[] a)
    {
        Camera c = CameraOf("Probe");
        c.renderingPath = (RenderingPath)(int)a[0];
        return new double[] { (int)c.actualRenderingPath, (int)c.renderingPath };
    }

    public static double[] ScreenSize(double[] unused)
    {
        return new double[] { Camera.GetScreenWidth(), Camera.GetScreenHeight() };
    }

    // Renders camera "Probe" from the script and reports the current camera
    // afterwards (1 "Probe", 0 another, -1 none) for Render and
    // RenderDontRestore, each from no current camera, then for SetupCurrent
    // with the camera and with null.
    public static double[] RendersAndCurrent(double[] unused)
    {
        Camera c = CameraOf("Probe");
        List<double> o = new List<double>();
        SetupCurrentNull();
        c.Render();
        o.Add(CurrentName());
        SetupCurrentNull();
        c.RenderDontRestore();
        o.Add(CurrentName());
        Camera.SetupCurrent(c);
        o.Add(CurrentName());
        SetupCurrentNull();
        o.Add(CurrentName());
        return o.ToArray();
    }

    static void SetupCurrentNull()
    {
        Camera.SetupCurrent(null);
    }

    static double CurrentName()
    {
        Camera current = Camera.current;
        return current == null ? -1 : (current.name == "Probe" ? 1 : 0);
    }

    // ---------------------------------------------------------------- lights

    // Sets setting `which` of light "Lamp" to a[1] and reads it back.
    public static double[] LightSetAndRead(double[] a)
    {
        Light l = LightOf("Lamp");
        float v = (float)a[1];
        switch ((int)a[0])
        {
            case 0: l.intensity = v; return new double[] { l.intensity };
            case 1: l.range = v; return new double[] { l.range };
            case 2: l.shadowStrength = v; return new double[] { l.shadowStrength };
            case 3: l.shadowBias = v; return new double[] { l.shadowBias };
            case 4: l.shadowSoftness = v; return new double[] { l.shadowSoftness };
            case 5: l.shadowSoftnessFade = v; return new double[] { l.shadowSoftnessFade };
            case 6: l.shadows = (LightShadows)(int)v; return new double[] { (int)l.shadows };
            case 7: l.renderMode = (LightRenderMode)(int)v; return new double[] { (int)l.renderMode };
            case 8: l.cullingMask = (int)a[1]; return new double[] { l.cullingMask };
            case 9: l.type = (LightType)(int)v; return new double[] { (int)l.type };
            case 10: l.spotAngle = v; return new double[] { l.spotAngle };
            case 11: l.inertValueA = v; return new double[] { l.inertValueA };
            case 12: l.inertValueB = v; return new double[] { l.inertValueB };
            case 13: l.inertFlag = v != 0; return new double[] { l.inertFlag ? 1 : 0 };
        }
        return new double[0];
    }

    public static double[] LightColor(double[] a)
    {
        Light l = LightOf("Lamp");
        l.color = new Color((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        List<double> o = new List<double>();
        Add(o, l.color);
        return o.ToArray();
    }

    // Gives light "Lamp" of type a[0] the texture named "Cookie<a[1]>"
    // (none for -1); whether the light keeps it.
    public static double[] Cookie(double[] a)
    {
        Light l = LightOf("Lamp");
        l.type = (LightType)(int)a[0];
        Texture cookie = null;
        if (a[1] >= 0)
            foreach (Texture t in Object.FindObjectsOfType(typeof(Texture)))
                if (t.name == "Cookie" + (int)a[1])
                    cookie = t;
        l.cookie = cookie;
        return new double[] { l.cookie == null ? 0 : 1, l.cookie == cookie ? 1 : 0 };
    }

    // Flare "Glint" set, read, cleared.
    public static double[] LightFlare(double[] unused)
    {
        Light l = LightOf("Lamp");
        Flare glint = null;
        foreach (Flare f in Object.FindObjectsOfType(typeof(Flare)))
            if (f.name == "Glint")
                glint = f;
        l.flare = glint;
        double kept = l.flare == glint && glint != null ? 1 : 0;
        l.flare = null;
        return new double[] { kept, l.flare == null ? 1 : 0 };
    }

    // The names of GetLights (type, layer) as numbers.
    public static double[] GetLights(double[] a)
    {
        Light[] found = Light.GetLights((LightType)(int)a[0], (int)a[1]);
        double[] o = new double[found.Length];
        for (int i = 0; i < found.Length; ++i)
            o[i] = double.Parse(found[i].name);
        return o;
    }

    public static double[] PixelLightCount(double[] a)
    {
        if (a.Length > 0)
            Light.pixelLightCount = (int)a[0];
        return new double[] { Light.pixelLightCount };
    }
}
