using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using ZorvaEngine;

// Scripts' screen, settings and own drawing, handed back as numbers for the
// native tests. A caught exception is a code: 1 null reference, 2
// ZorvaException, 3 any other, 0 none.
public static class ScreenGraphicsProbe
{
    // Objects the native test made for the script: a two-submesh mesh, a
    // material with the given number of passes (0: none), a camera.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Mesh TestMesh();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Material TestMaterial(int passes);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Camera TestCamera();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Texture2D TestTexture(int index);

    public static string lastMessage = "";

    static double Code(Action action)
    {
        lastMessage = "";
        try
        {
            action();
        }
        catch (NullReferenceException e)
        {
            lastMessage = e.Message;
            return 1;
        }
        catch (ZorvaException e)
        {
            lastMessage = e.Message;
            return 2;
        }
        catch (TargetInvocationException e)
        {
            lastMessage = e.InnerException != null ? e.InnerException.Message : "";
            if (e.InnerException is NullReferenceException)
                return 1;
            return e.InnerException is ZorvaException ? 2 : 3;
        }
        catch (Exception e)
        {
            lastMessage = e.Message;
            return 3;
        }
        return 0;
    }

    static double B(bool b)
    {
        return b ? 1 : 0;
    }

    static void AddMatrix(List<double> o, Matrix4x4 m)
    {
        for (int i = 0; i < 16; ++i)
            o.Add(m[i]);
    }

    static Matrix4x4 MatrixOf(double[] a, int first)
    {
        Matrix4x4 m = new Matrix4x4();
        for (int i = 0; i < 16; ++i)
            m[i] = (float)a[first + i];
        return m;
    }

    static void AddPlanes(List<double> o, Plane[] planes)
    {
        foreach (Plane p in planes)
        {
            o.Add(p.normal.x);
            o.Add(p.normal.y);
            o.Add(p.normal.z);
            o.Add(p.distance);
        }
    }

    // ---------------------------------------------------------------- Screen

    // Size, the current mode with its unnamed word, the mode lists.
    public static double[] ScreenModes(double[] unused)
    {
        Resolution current = Screen.currentResolution;
        object reserved = typeof(Resolution).GetField("m_Reserved", BindingFlags.NonPublic | BindingFlags.Instance)
                              .GetValue(current);
        Resolution[] modes = Screen.resolutions;
        Resolution[] again = Screen.resolutionList;
        return new double[] { Screen.width, Screen.height, current.width, current.height, current.refreshRate,
                              (int)reserved, modes == null ? -1 : modes.Length, again == null ? -1 : again.Length,
                              B(!object.ReferenceEquals(modes, again)) };
    }

    // The orientation before and after a request, which waits for the next update.
    public static double[] RequestOrientation(double[] a)
    {
        double before = (double)Screen.orientation;
        Screen.orientation = (ScreenOrientation)(int)a[0];
        return new double[] { before, (double)Screen.orientation };
    }

    public static double[] Orientation(double[] unused)
    {
        return new double[] { (double)Screen.orientation };
    }

    // Sets the four flags as given, reads them back.
    public static double[] Autorotation(double[] a)
    {
        Screen.autorotateToPortrait = a[0] != 0;
        Screen.autorotateToPortraitUpsideDown = a[1] != 0;
        Screen.autorotateToLandscapeLeft = a[2] != 0;
        Screen.autorotateToLandscapeRight = a[3] != 0;
        return new double[] { B(Screen.autorotateToPortrait), B(Screen.autorotateToPortraitUpsideDown),
                              B(Screen.autorotateToLandscapeLeft), B(Screen.autorotateToLandscapeRight) };
    }

    public static double[] SleepTimeout(double[] a)
    {
        Screen.sleepTimeout = (float)a[0];
        return new double[] { Screen.sleepTimeout };
    }

    public static double[] Cursor(double[] unused)
    {
        Screen.showCursor = false;
        Screen.lockCursor = true;
        return new double[] { B(Screen.showCursor), B(Screen.lockCursor) };
    }

    public static double[] RequestResolution(double[] a)
    {
        Screen.SetResolution((int)a[0], (int)a[1], a[2] != 0);
        return new double[0];
    }

    // ---------------------------------------------------------------- QualitySettings

    public static double[] SetLevel(double[] a)
    {
        QualitySettings.currentLevel = (QualityLevel)(int)a[0];
        return new double[] { (double)QualitySettings.currentLevel };
    }

    // a[0] increases then a[1] decreases, the level after each call.
    public static double[] StepLevels(double[] a)
    {
        List<double> o = new List<double>();
        for (int i = 0; i < (int)a[0]; ++i)
        {
            QualitySettings.IncreaseLevel();
            o.Add((double)QualitySettings.currentLevel);
        }
        for (int i = 0; i < (int)a[1]; ++i)
        {
            QualitySettings.DecreaseLevel();
            o.Add((double)QualitySettings.currentLevel);
        }
        return o.ToArray();
    }

    // Property a[0] set to a[1], read back.
    public static double[] QualityField(double[] a)
    {
        switch ((int)a[0])
        {
        case 0:
            QualitySettings.shadowCascades = (int)a[1];
            return new double[] { QualitySettings.shadowCascades };
        case 1:
            QualitySettings.shadowDistance = (float)a[1];
            return new double[] { QualitySettings.shadowDistance };
        case 2:
            QualitySettings.maxQueuedFrames = (int)a[1];
            return new double[] { QualitySettings.maxQueuedFrames };
        case 3:
            QualitySettings.pixelLightCount = (int)a[1];
            return new double[] { QualitySettings.pixelLightCount };
        case 4:
            QualitySettings.softVegetation = a[1] != 0;
            return new double[] { B(QualitySettings.softVegetation) };
        case 5:
            QualitySettings.anisotropicFiltering = (AnisotropicFiltering)(int)a[1];
            return new double[] { (double)QualitySettings.anisotropicFiltering };
        case 6:
            QualitySettings.masterTextureLimit = (int)a[1];
            return new double[] { QualitySettings.masterTextureLimit };
        case 7:
            QualitySettings.antiAliasing = (int)a[1];
            return new double[] { QualitySettings.antiAliasing };
        case 8:
            QualitySettings.vSyncCount = (int)a[1];
            return new double[] { QualitySettings.vSyncCount };
        default:
            QualitySettings.shadowProjection = (ShadowProjection)(int)a[1];
            return new double[] { (double)QualitySettings.shadowProjection };
        }
    }

    // ---------------------------------------------------------------- RenderSettings

    // Fog on with mode a[0], the colour (0.2, 0.3, 0.4, 1), density, start and end; read back.
    public static double[] Fog(double[] a)
    {
        RenderSettings.fogMode = (FogMode)(int)a[0];
        RenderSettings.fogColor = new Color(0.2f, 0.3f, 0.4f, 1);
        RenderSettings.fogDensity = (float)a[1];
        RenderSettings.fogStartDistance = (float)a[2];
        RenderSettings.fogEndDistance = (float)a[3];
        RenderSettings.fog = a[4] != 0;
        Color c = RenderSettings.fogColor;
        return new double[] { B(RenderSettings.fog), (double)RenderSettings.fogMode, c.r, c.g, c.b, c.a,
                              RenderSettings.fogDensity, RenderSettings.fogStartDistance,
                              RenderSettings.fogEndDistance };
    }

    public static double[] AmbientHaloFlareSkybox(double[] unused)
    {
        RenderSettings.ambientLight = new Color(0.5f, 0.25f, 1, 0.75f);
        RenderSettings.haloStrength = 0.7f;
        RenderSettings.flareStrength = -2;
        Material sky = TestMaterial(1);
        RenderSettings.skybox = sky;
        Color c = RenderSettings.ambientLight;
        double same = B(RenderSettings.skybox == sky);
        RenderSettings.skybox = null;
        return new double[] { c.r, c.g, c.b, c.a, RenderSettings.haloStrength, RenderSettings.flareStrength, same,
                              B(RenderSettings.skybox == null) };
    }

    // ---------------------------------------------------------------- LightmapSettings

    // Two reads of the native list: fresh arrays of fresh entries over the same textures.
    public static double[] ReadLightmaps(double[] unused)
    {
        LightmapData[] first = LightmapSettings.lightmaps;
        LightmapData[] second = LightmapSettings.lightmaps;
        List<double> o = new List<double>();
        o.Add(first.Length);
        o.Add(B(!object.ReferenceEquals(first, second)));
        for (int i = 0; i < first.Length; ++i)
        {
            o.Add(B(!object.ReferenceEquals(first[i], second[i])));
            o.Add(first[i].lightmap == null ? 0 : first[i].lightmap.GetInstanceID());
            o.Add(first[i].indirectLightmap == null ? 0 : first[i].indirectLightmap.GetInstanceID());
            o.Add(B(first[i].lightmap == second[i].lightmap));
        }
        // A changed element changes nothing until assigned back.
        if (first.Length > 0)
            first[0].lightmap = null;
        o.Add(LightmapSettings.lightmaps.Length > 0 && LightmapSettings.lightmaps[0].lightmap == null ? 1 : 0);
        return o.ToArray();
    }

    // The list replaced by (texture 1, null), (null, texture 0); the
    // assignments of a null array and of a null element raise.
    public static double[] ReplaceLightmaps(double[] unused)
    {
        LightmapData one = new LightmapData();
        one.mainLightmap = TestTexture(1);
        LightmapData two = new LightmapData();
        two.indirectLightmap = TestTexture(0);
        LightmapSettings.lightmaps = new LightmapData[] { one, two };
        // Later changes of the given elements stay out of the list.
        one.lightmap = TestTexture(0);
        double nullArray = Code(() => LightmapSettings.lightmaps = null);
        double nullElement = Code(() => LightmapSettings.lightmaps = new LightmapData[] { two, null });
        LightmapSettings.lightmapsMode = LightmapsMode.Dual;
        return new double[] { nullArray, nullElement, (double)LightmapSettings.lightmapsMode };
    }

    public static double[] LightmapAliases(double[] unused)
    {
        LightmapData data = new LightmapData();
        Texture2D a = TestTexture(0);
        Texture2D b = TestTexture(1);
        data.mainLightmap = a;
        double first = B(data.lightmap == a);
        data.lightmap = b;
        double second = B(data.mainLightmap == b);
        return new double[] { first, second, B(data.indirectLightmap == null) };
    }

    // ---------------------------------------------------------------- GeometryUtility

    // The planes of the 16 given elements (column-major).
    public static double[] FrustumPlanes(double[] a)
    {
        List<double> o = new List<double>();
        AddPlanes(o, GeometryUtility.CalculateFrustumPlanes(MatrixOf(a, 0)));
        return o.ToArray();
    }

    // The planes of the test camera, then whether a null camera throws the
    // null-reference exception.
    public static double[] CameraFrustumPlanes(double[] unused)
    {
        List<double> o = new List<double>();
        AddPlanes(o, GeometryUtility.CalculateFrustumPlanes(TestCamera()));
        try
        {
            GeometryUtility.CalculateFrustumPlanes((Camera)null);
            o.Add(0);
        }
        catch (System.NullReferenceException)
        {
            o.Add(1);
        }
        return o.ToArray();
    }

    // A box (centre x, y, z, size x, y, z) against the identity's planes,
    // an empty array and a null one.
    public static double[] BoxAgainstIdentityPlanes(double[] a)
    {
        Plane[] planes = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.identity);
        Bounds box = new Bounds(new Vector3((float)a[0], (float)a[1], (float)a[2]),
                                new Vector3((float)a[3], (float)a[4], (float)a[5]));
        return new double[] { B(GeometryUtility.TestPlanesAABB(planes, box)),
                              B(GeometryUtility.TestPlanesAABB(new Plane[0], box)),
                              B(GeometryUtility.TestPlanesAABB(null, box)) };
    }

    // The extraction is private and refuses arrays that cannot hold six
    // planes before it writes: code, then whether the short array was kept.
    public static double[] ExtractIntoBadArrays(double[] unused)
    {
        MethodInfo extract = typeof(GeometryUtility).GetMethod("Internal_ExtractPlanes",
                                                               BindingFlags.NonPublic | BindingFlags.Static);
        MethodInfo internalCall = typeof(GeometryUtility).GetMethod("INTERNAL_CALL_Internal_ExtractPlanes",
                                                                    BindingFlags.NonPublic | BindingFlags.Static);
        double isPublic = typeof(GeometryUtility).GetMethod("Internal_ExtractPlanes") != null ? 1 : 0;
        Plane[] shortArray = new Plane[5];
        double nullCode = Code(() => extract.Invoke(null, new object[] { null, Matrix4x4.identity }));
        double shortCode = Code(() => extract.Invoke(null, new object[] { shortArray, Matrix4x4.identity }));
        string shortMessage = lastMessage;
        Matrix4x4 m = Matrix4x4.identity;
        double internalNull = Code(() => internalCall.Invoke(null, new object[] { null, m }));
        bool untouched = true;
        foreach (Plane p in shortArray)
            untouched = untouched && p.normal == Vector3.zero && p.distance == 0;
        Plane[] longArray = new Plane[7];
        double longCode = Code(() => extract.Invoke(null, new object[] { longArray, Matrix4x4.identity }));
        return new double[] { isPublic, B(extract != null && extract.IsPrivate), nullCode, shortCode,
                              shortMessage.Length > 0 ? 1 : 0, internalNull, B(untouched), longCode,
                              longArray[0].distance, longArray[6].distance };
    }

    // ---------------------------------------------------------------- Graphics

    // Queued draws: a[0] chooses the form.
    public static double[] QueueMesh(double[] a)
    {
        Mesh mesh = TestMesh();
        Material material = TestMaterial(1);
        Vector3 position = new Vector3(1, 2, 3);
        Quaternion rotation = Quaternion.identity;
        Matrix4x4 matrix = Matrix4x4.identity;
        matrix[0, 3] = 4;
        switch ((int)a[0])
        {
        case 0:
            Graphics.DrawMesh(mesh, position, rotation, material, 5);
            break;
        case 1:
            Graphics.DrawMesh(mesh, position, rotation, material, 6, TestCamera(), 1);
            break;
        case 2:
            Graphics.DrawMesh(mesh, matrix, material, 7);
            break;
        case 3:
            Graphics.DrawMesh(mesh, matrix, material, 8, TestCamera(), 1, null, false, true);
            break;
        default:
            {
                MaterialPropertyBlock block = new MaterialPropertyBlock();
                block.AddFloat(3, 2.5f);
                Graphics.DrawMesh(mesh, position, rotation, material, 9, null, 0, block, true, false);
                // Later changes of the block stay out of the queued draw.
                block.Clear();
                block.AddFloat(4, 1);
                block.AddFloat(5, 1);
                break;
            }
        }
        return new double[0];
    }

    // Drawn now: a[0] pass to set first (-1 none), a[1] the submesh (-2: the default).
    public static double[] DrawMeshNow(double[] a)
    {
        Mesh mesh = TestMesh();
        if (a[0] >= 0)
            TestMaterial(2).SetPass((int)a[0]);
        Matrix4x4 matrix = Matrix4x4.identity;
        matrix[1, 3] = 2;
        if (a[1] == -2)
            Graphics.DrawMeshNow(mesh, matrix);
        else
            Graphics.DrawMeshNow(mesh, new Vector3(0, 2, 0), Quaternion.identity, (int)a[1]);
        double nullMesh = a[0] >= 0 ? Code(() => Graphics.DrawMeshNow(null, matrix)) : 0;
        return new double[] { nullMesh };
    }

    // Blit with a material of a[0] passes (0: null) and pass a[1].
    public static double[] Blit(double[] a)
    {
        Material material = a[0] > 0 ? TestMaterial((int)a[0]) : null;
        RenderTexture target = RenderTexture.GetTemporary(32, 32);
        if (a[1] == -2)
            Graphics.Blit(TestTexture(0), target, material);
        else
            Graphics.Blit(TestTexture(0), target, material, (int)a[1]);
        RenderTexture.active = null;
        RenderTexture.ReleaseTemporary(target);
        return new double[0];
    }

    public static double[] BlitMultiTap(double[] a)
    {
        Material material = a[0] > 0 ? TestMaterial((int)a[0]) : null;
        Graphics.BlitMultiTap(TestTexture(0), null, material, new Vector2[] { new Vector2(1, 0), new Vector2(0, 1) });
        return new double[0];
    }

    // a[0]: 0 the material form, 1 with a colour, 2 the shortest form with a null texture.
    public static double[] DrawTexture(double[] a)
    {
        Rect screen = new Rect(10, 20, 64, 32);
        switch ((int)a[0])
        {
        case 0:
            Graphics.DrawTexture(screen, TestTexture(0), TestMaterial(1));
            break;
        case 1:
            Graphics.DrawTexture(screen, TestTexture(0), new Rect(0, 0, 0.5f, 0.5f), 0, 0, 0, 0, new Color(1, 0, 0, 1),
                                 TestMaterial(1));
            break;
        default:
            Graphics.DrawTexture(screen, null);
            break;
        }
        return new double[0];
    }

    // The ambient colour, then an array with a null light.
    public static double[] VertexLights(double[] unused)
    {
        RenderSettings.ambientLight = new Color(0.5f, 0.25f, 1, 0.75f);
        Graphics.SetupVertexLights(new Light[] { null });
        return new double[0];
    }

    // ---------------------------------------------------------------- render textures

    // Two borrowed at once differ; a released one comes back for the same request.
    public static double[] Temporaries(double[] unused)
    {
        RenderTexture a = RenderTexture.GetTemporary(64, 64);
        RenderTexture b = RenderTexture.GetTemporary(64, 64);
        double different = B(a != b);
        string nameB = b.name;
        RenderTexture.ReleaseTemporary(b);
        RenderTexture c = RenderTexture.GetTemporary(64, 64);
        double reused = B(c == b);
        RenderTexture d = RenderTexture.GetTemporary(64, 64, 16);
        double otherDepth = B(d != b && d != a);
        RenderTexture e = RenderTexture.GetTemporary(64, 64, 0, RenderTextureFormat.ARGB32);
        double named = B(a.name.StartsWith("TempBuffer ") && nameB.StartsWith("TempBuffer ") && a.name != nameB);
        foreach (RenderTexture t in new RenderTexture[] { a, c, d, e })
            RenderTexture.ReleaseTemporary(t);
        return new double[] { different, reused, otherDepth, named,
                              B(e != null && e.format == RenderTextureFormat.ARGB32 && e.depth == 0) };
    }

    // ---------------------------------------------------------------- GL

    // Begin with mode a[0], a[1] vertices, End; the exception code.
    public static double[] Primitive(double[] a)
    {
        double code = Code(() => GL.Begin((int)a[0]));
        string message = lastMessage;
        if (code != 0)
            return new double[] { code, message == "Invalid mode for GL.Begin" ? 1 : 0 };
        GL.Color(new Color(1, 0, 0, 1));
        GL.TexCoord2(0.25f, 0.75f);
        GL.MultiTexCoord3(1, 1, 2, 3);
        for (int i = 0; i < (int)a[1]; ++i)
        {
            if (i % 2 == 0)
                GL.Vertex3(i, 2 * i, 0);
            else
                GL.Vertex(new Vector3(i, 2 * i, 0));
        }
        GL.End();
        return new double[] { code, 1 };
    }

    public static double[] Push(double[] a)
    {
        for (int i = 0; i < (int)a[0]; ++i)
            GL.PushMatrix();
        return new double[0];
    }

    public static double[] Pop(double[] a)
    {
        for (int i = 0; i < (int)a[0]; ++i)
            GL.PopMatrix();
        return new double[0];
    }

    // The world matrix after two MultMatrix calls with the same matrix, then the modelview.
    public static double[] MultMatrixTwice(double[] a)
    {
        GL.LoadIdentity();
        Matrix4x4 m = MatrixOf(a, 0);
        GL.MultMatrix(m);
        GL.MultMatrix(m);
        List<double> o = new List<double>();
        AddMatrix(o, GL.modelview);
        return o.ToArray();
    }

    // The modelview set: it becomes the view matrix.
    public static double[] SetModelview(double[] a)
    {
        GL.modelview = MatrixOf(a, 0);
        return new double[0];
    }

    public static double[] GPUProjection(double[] a)
    {
        List<double> o = new List<double>();
        AddMatrix(o, GL.GetGPUProjectionMatrix(MatrixOf(a, 0), a[16] != 0));
        return o.ToArray();
    }

    // a[0]: 0 the four-value form over (0, 320, 0, 480), 1 the current camera's, 2 the ortho.
    public static double[] PixelMatrixForm(double[] a)
    {
        if (a[0] == 0)
            GL.LoadPixelMatrix(0, 320, 0, 480);
        else if (a[0] == 1)
            GL.LoadPixelMatrix();
        else
            GL.LoadOrtho();
        return new double[0];
    }

    public static double[] Clear(double[] a)
    {
        GL.Clear(a[0] != 0, a[1] != 0, new Color(0.5f, 0.25f, 0, 1));
        return new double[0];
    }

    public static double[] Viewport(double[] a)
    {
        GL.Viewport(new Rect((float)a[0], (float)a[1], (float)a[2], (float)a[3]));
        return new double[0];
    }

    public static double[] InvalidateAndFlip(double[] a)
    {
        GL.SetRevertBackfacing(a[0] != 0);
        GL.InvalidateState();
        return new double[0];
    }
}
