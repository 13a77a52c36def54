using System;
using Object = ZorvaEngine.Object;
using System.Collections.Generic;
using ZorvaEngine;
using static ProbeObjects;

// Scripts' meshes, mesh filters, renderers and the small drawing behaviours,
// handed back as numbers for the native tests (exception codes as ProbeObjects gives them).
public static class MeshProbe
{
    public static double[] Cleanup(double[] unused)
    {
        return ProbeObjects.DestroyAll();
    }

    static Vector3[] Square()
    {
        return new Vector3[] { new Vector3(0, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0), new Vector3(1, 0, 0) };
    }

    static Mesh NewSquare()
    {
        Mesh mesh = Keep(new Mesh());
        mesh.vertices = Square();
        mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        return mesh;
    }

    static GameObject NewObject(string name, params string[] components)
    {
        GameObject go = Keep(new GameObject(name));
        foreach (string component in components)
            go.AddComponent(component);
        return go;
    }

    static void AddAll(List<double> o, int[] values)
    {
        o.Add(values.Length);
        foreach (int v in values)
            o.Add(v);
    }

    // ---------------------------------------------------------------- meshes

    // Counts of a new mesh's arrays (-1 for a null array), then its vertex
    // and submesh counts.
    public static double[] NewMeshArrays(double[] unused)
    {
        Mesh m = Keep(new Mesh());
        Array[] arrays = { m.vertices, m.normals, m.tangents, m.uv, m.uv2, m.uv1, m.colors, m.boneWeights,
                           m.bindposes, m.triangles, m.GetTriangleStrip(0) };
        List<double> o = new List<double>();
        foreach (Array a in arrays)
            o.Add(a == null ? -1 : a.Length);
        o.Add(m.vertexCount);
        o.Add(m.subMeshCount);
        return o.ToArray();
    }

    // Channel a[0] (0 normals, 1 tangents, 2 uv, 3 uv2, 4 colors, 5 bone
    // weights) set on a four-vertex mesh, then set again with a[1] elements:
    // (length after the first set, length after the second, first element
    // kept).
    public static double[] WrongLengthChannel(double[] a)
    {
        Mesh m = NewSquare();
        int channel = (int)a[0];
        int count = (int)a[1];
        Func<int> length = null;
        Func<float> first = null;
        Action<int, float> set = null;
        switch (channel)
        {
            case 0:
                set = (n, v) => { Vector3[] x = new Vector3[n]; if (n > 0) x[0] = new Vector3(v, 0, 0); m.normals = x; };
                length = () => m.normals.Length;
                first = () => m.normals[0].x;
                break;
            case 1:
                set = (n, v) => { Vector4[] x = new Vector4[n]; if (n > 0) x[0] = new Vector4(v, 0, 0, 0); m.tangents = x; };
                length = () => m.tangents.Length;
                first = () => m.tangents[0].x;
                break;
            case 2:
                set = (n, v) => { Vector2[] x = new Vector2[n]; if (n > 0) x[0] = new Vector2(v, 0); m.uv = x; };
                length = () => m.uv.Length;
                first = () => m.uv[0].x;
                break;
            case 3:
                set = (n, v) => { Vector2[] x = new Vector2[n]; if (n > 0) x[0] = new Vector2(v, 0); m.uv2 = x; };
                length = () => m.uv2.Length;
                first = () => m.uv2[0].x;
                break;
            case 4:
                set = (n, v) => { Color[] x = new Color[n]; if (n > 0) x[0] = new Color(v, 0, 0, 1); m.colors = x; };
                length = () => m.colors.Length;
                first = () => m.colors[0].r;
                break;
            default:
                set = (n, v) => { BoneWeight[] x = new BoneWeight[n]; if (n > 0) { x[0].influence0 = v; } m.boneWeights = x; };
                length = () => m.boneWeights.Length;
                first = () => m.boneWeights[0].influence0;
                break;
        }
        set(4, 0.2f);
        double before = length();
        set(count, 0.6f);
        double after = length();
        double kept = after > 0 ? first() : -1;
        return new double[] { before, after, kept };
    }

    // The null and too-large refusals of vertices, tangents and the other
    // setters: (code of vertices = null, count after, code of tangents =
    // null, tangents after, code of normals = null, normals after, code of
    // 65001 vertices, count after, 65000 accepted count).
    public static double[] NullAndLargeVertices(double[] unused)
    {
        Mesh m = NewSquare();
        m.normals = new Vector3[4];
        m.tangents = new Vector4[4];
        List<double> o = new List<double>();
        o.Add(Code(() => m.vertices = null));
        o.Add(m.vertexCount);
        o.Add(Code(() => m.tangents = null));
        o.Add(m.tangents.Length);
        o.Add(Code(() => m.normals = null));
        o.Add(m.normals.Length);
        Mesh big = Keep(new Mesh());
        o.Add(Code(() => big.vertices = new Vector3[65536]));
        o.Add(big.vertexCount);
        big.vertices = new Vector3[65535];
        o.Add(big.vertexCount);
        return o.ToArray();
    }

    // Colours through bytes: each channel of a[] set on a one-vertex mesh,
    // read back.
    public static double[] ColorsRoundTrip(double[] a)
    {
        Mesh m = Keep(new Mesh());
        m.vertices = new Vector3[1];
        m.colors = new Color[] { new Color((float)a[0], (float)a[1], (float)a[2], (float)a[3]) };
        Color c = m.colors[0];
        return new double[] { c.r, c.g, c.b, c.a };
    }

    // uv1 and uv2 are one channel.
    public static double[] Uv1IsUv2(double[] unused)
    {
        Mesh m = NewSquare();
        m.uv1 = new Vector2[] { new Vector2(1, 2), new Vector2(3, 4), new Vector2(5, 6), new Vector2(7, 8) };
        double a = m.uv2[3].y;
        m.uv2 = new Vector2[] { new Vector2(9, 9), new Vector2(9, 9), new Vector2(9, 9), new Vector2(9, 10) };
        return new double[] { a, m.uv1[3].y, m.uv.Length };
    }

    // set_triangles on three submeshes: (submesh count before, after, the
    // triangles, submesh 0's triangles).
    public static double[] TrianglesOnThreeSubmeshes(double[] unused)
    {
        Mesh m = NewSquare();
        m.subMeshCount = 3;
        m.SetTriangles(new int[] { 0, 1, 2 }, 0);
        m.SetTriangles(new int[] { 0, 2, 3 }, 1);
        m.SetTriangleStrip(new int[] { 0, 1, 3, 2 }, 2);
        List<double> o = new List<double>();
        o.Add(m.subMeshCount);
        AddAll(o, m.triangles);
        m.triangles = new int[] { 3, 2, 1 };
        o.Add(m.subMeshCount);
        AddAll(o, m.triangles);
        AddAll(o, m.GetTriangles(0));
        return o.ToArray();
    }

    // Strips and lists per submesh: submesh 0 a list, 1 a strip, 2 a strip
    // set without rebuilding the collision triangles, 3 a list the same way;
    // each submesh's triangles and strip.
    public static double[] StripsAndListsPerSubmesh(double[] unused)
    {
        Mesh m = NewSquare();
        m.subMeshCount = 4;
        m.SetTriangles(new int[] { 0, 1, 2 }, 0);
        m.SetTriangleStrip(new int[] { 0, 1, 3, 2 }, 1);
        m.SetTrianglesDontRebuildCollisionTriangles(new int[] { 1, 2, 0, 3 }, true, 2);
        m.SetTrianglesDontRebuildCollisionTriangles(new int[] { 3, 2, 1 }, false, 3);
        List<double> o = new List<double>();
        for (int s = 0; s < 4; ++s)
        {
            AddAll(o, m.GetTriangles(s));
            AddAll(o, m.GetTriangleStrip(s));
        }
        return o.ToArray();
    }

    // Index refusals, each on a fresh square: (a[0] 0 a count not a multiple
    // of 3, 1 an index past the vertices, 2 submesh 5, 3 GetTriangles(-1),
    // 4 a null list, 5 an empty list): submesh 0's triangles after.
    public static double[] TriangleRefusals(double[] a)
    {
        Mesh m = NewSquare();
        List<double> o = new List<double>();
        switch ((int)a[0])
        {
            case 0: m.SetTriangles(new int[] { 0, 1 }, 0); break;
            case 1: m.SetTriangles(new int[] { 0, 1, 4 }, 0); break;
            case 2: m.SetTriangles(new int[] { 0, 1, 2 }, 5); break;
            case 3: AddAll(o, m.GetTriangles(-1)); break;
            case 4: m.SetTriangles(null, 0); break;
            default: m.SetTriangles(new int[0], 0); break;
        }
        AddAll(o, m.GetTriangles(0));
        return o.ToArray();
    }

    // A negative submesh count is refused: (count after -1, after 2).
    public static double[] NegativeSubmeshCount(double[] unused)
    {
        Mesh m = NewSquare();
        m.subMeshCount = -1;
        double after = m.subMeshCount;
        m.subMeshCount = 2;
        return new double[] { after, m.subMeshCount, m.triangles.Length };
    }

    // Bounds: (recalculated centre and extents, then a set value read back).
    public static double[] BoundsRoundTrip(double[] unused)
    {
        Mesh m = NewSquare();
        m.RecalculateBounds();
        Bounds b = m.bounds;
        List<double> o = new List<double> { b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z };
        m.bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
        b = m.bounds;
        o.AddRange(new double[] { b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z });
        m.RecalculateNormals();
        o.Add(m.normals.Length);
        o.Add(m.normals[0].z);
        m.Clear();
        o.Add(m.vertexCount);
        o.Add(m.triangles.Length);
        return o.ToArray();
    }

    // Bone weights and bind poses: (count, bone1 and influence1 of vertex 2,
    // bind pose count and its m03).
    public static double[] SkinData(double[] unused)
    {
        Mesh m = NewSquare();
        BoneWeight[] weights = new BoneWeight[4];
        weights[2].bone1 = 3;
        weights[2].influence1 = 0.25f;
        m.boneWeights = weights;
        Matrix4x4 pose = Matrix4x4.identity;
        pose[0, 3] = 7;
        m.bindposes = new Matrix4x4[] { Matrix4x4.identity, pose };
        BoneWeight[] back = m.boneWeights;
        Matrix4x4[] poses = m.bindposes;
        m.bindposes = null;
        return new double[] { back.Length, back[2].bone1, back[2].influence1, poses.Length, poses[1][0, 3], m.bindposes.Length };
    }

    static CombineInstance Entry(Mesh mesh, int submesh, Vector3 offset)
    {
        CombineInstance c = new CombineInstance();
        c.sourceMesh = mesh;
        c.sourceSubmesh = submesh;
        c.placement = Matrix4x4.TRS(offset, Quaternion.identity, Vector3.one);
        return c;
    }

    // Two squares combined with a[0] merge and a[1] matrices (a[1] < 0: the
    // one-argument overload): (vertex count, submesh count, x of vertex 4,
    // triangles of each submesh).
    public static double[] Combine(double[] a)
    {
        Mesh first = NewSquare();
        Mesh second = NewSquare();
        Mesh output = Keep(new Mesh());
        CombineInstance[] entries = { Entry(first, 0, new Vector3(10, 0, 0)), Entry(second, 0, new Vector3(20, 0, 0)) };
        if (a[1] < 0)
            output.CombineMeshes(entries);
        else if (a[1] == 1)
            output.CombineMeshes(entries, a[0] != 0);
        else
            output.CombineMeshes(entries, a[0] != 0, false);
        List<double> o = new List<double>();
        o.Add(output.vertexCount);
        o.Add(output.subMeshCount);
        o.Add(output.vertexCount > 4 ? output.vertices[4].x : -1);
        for (int s = 0; s < output.subMeshCount; ++s)
            AddAll(o, output.GetTriangles(s));
        return o.ToArray();
    }

    // Combining into one of the inputs, with a submesh out of range, with a
    // null mesh entry: (vertex count of the output after each).
    public static double[] CombineRefusals(double[] unused)
    {
        Mesh first = NewSquare();
        Mesh second = NewSquare();
        List<double> o = new List<double>();
        first.CombineMeshes(new CombineInstance[] { Entry(first, 0, Vector3.zero), Entry(second, 0, Vector3.zero) });
        o.Add(first.vertexCount);
        Mesh output = Keep(new Mesh());
        output.CombineMeshes(new CombineInstance[] { Entry(second, 3, Vector3.zero) });
        o.Add(output.vertexCount);
        Mesh gone = NewSquare();
        Object.DestroyImmediate(gone);
        output.CombineMeshes(new CombineInstance[] { Entry(null, 0, Vector3.zero), Entry(gone, 0, Vector3.zero),
                                                     Entry(second, 0, Vector3.zero) });
        o.Add(output.vertexCount);
        output.CombineMeshes(null);
        o.Add(output.vertexCount);
        return o.ToArray();
    }

    // Plain reads (entered in the running state like every call) on a
    // destroyed mesh, renderer and filter: each raises the null-reference
    // exception into the script, which goes on. Back: the exceptions caught,
    // then a live mesh's vertex count read after them.
    public static double[] PlainReadsOfDestroyedReceiversRaise(double[] unused)
    {
        Mesh gone = NewSquare();
        GameObject g = Keep(new GameObject("Gone"));
        MeshFilter filter = (MeshFilter)g.AddComponent(typeof(MeshFilter));
        Renderer renderer = (Renderer)g.AddComponent("MeshRenderer");
        Object.DestroyImmediate(gone);
        Object.DestroyImmediate(g);
        System.Func<int>[] reads = {
            () => gone.vertexCount, () => gone.subMeshCount, () => filter.sharedMesh == null ? 0 : 1,
            () => renderer.enabled ? 1 : 0, () => renderer.sharedMaterial == null ? 0 : 1, () => renderer.lightmapIndex,
            () => (int)renderer.lightmapTilingOffset.x, () => renderer.staticBatchIndex,
        };
        int caught = 0;
        foreach (System.Func<int> read in reads)
        {
            try
            {
                read();
            }
            catch (System.NullReferenceException)
            {
                ++caught;
            }
        }
        return new double[] { caught, NewSquare().vertexCount };
    }

    // ---------------------------------------------------------------- bone weights

    static BoneWeight Weight(float w0, int b1)
    {
        BoneWeight w = new BoneWeight();
        w.influence0 = w0;
        w.influence1 = 1 - w0;
        w.bone0 = 2;
        w.bone1 = b1;
        return w;
    }

    // (==, Equals, !=, Equals of the boxed other, Equals of a boxed Vector4,
    // hash equal) for the weight pair a[0] (0 equal, 1 a weight 1e-7 off, 2
    // another bone, 3 a weight 0.01 off).
    public static double[] BoneWeightEquality(double[] a)
    {
        BoneWeight x = Weight(0.5f, 1);
        BoneWeight y = x;
        switch ((int)a[0])
        {
            case 1: y.influence0 = 0.5f + 1e-7f; break;
            case 2: y.bone1 = 4; break;
            case 3: y.influence0 = 0.51f; break;
        }
        object boxed = y;
        return new double[] { x == y ? 1 : 0, x.Equals(y) ? 1 : 0, x != y ? 1 : 0, x.Equals(boxed) ? 1 : 0,
                              x.Equals(new Vector4(0.5f, 0.5f, 0, 0)) ? 1 : 0,
                              x.GetHashCode() == y.GetHashCode() ? 1 : 0 };
    }

    // The hash of the weight with the fields of a[] (four weights, four bones).
    public static double[] BoneWeightHash(double[] a)
    {
        BoneWeight w = new BoneWeight();
        w.influence0 = (float)a[0];
        w.influence1 = (float)a[1];
        w.influence2 = (float)a[2];
        w.influence3 = (float)a[3];
        w.bone0 = (int)a[4];
        w.bone1 = (int)a[5];
        w.bone2 = (int)a[6];
        w.bone3 = (int)a[7];
        object boxed = w;
        return new double[] { w.GetHashCode(), boxed.GetHashCode() };
    }

    // ---------------------------------------------------------------- mesh filters

    // (mesh of a filter without one: not null, its vertex count, same on
    // the second read, shared mesh is it; a shared mesh's copy: name, not
    // the shared one, same on the second read, sharedMesh then the copy,
    // the original untouched).
    public static double[] FilterInstantiatesOnce(double[] unused)
    {
        List<double> o = new List<double>();
        GameObject empty = NewObject("Holder", "MeshFilter");
        MeshFilter emptyFilter = (MeshFilter)empty.GetComponent(typeof(MeshFilter));
        Mesh made = emptyFilter.mesh;
        Keep(made);
        o.Add(made != null ? 1 : 0);
        o.Add(made.vertexCount);
        o.Add(emptyFilter.mesh == made ? 1 : 0);
        o.Add(emptyFilter.sharedMesh == made ? 1 : 0);
        o.Add(made.name == "Holder" ? 1 : 0);

        Mesh shared = NewSquare();
        shared.name = "Square";
        GameObject go = NewObject("Shape", "MeshFilter");
        MeshFilter filter = (MeshFilter)go.GetComponent(typeof(MeshFilter));
        filter.sharedMesh = shared;
        o.Add(filter.sharedMesh == shared ? 1 : 0);
        o.Add(filter.sharedMesh == shared ? 1 : 0);
        Mesh copy = filter.mesh;
        Keep(copy);
        o.Add(copy.name == "Square Instance" ? 1 : 0);
        o.Add(copy != shared ? 1 : 0);
        o.Add(filter.mesh == copy ? 1 : 0);
        o.Add(filter.sharedMesh == copy ? 1 : 0);
        copy.vertices = new Vector3[] { Vector3.one, Vector3.one, Vector3.one, Vector3.one };
        o.Add(shared.vertices[0].x);
        o.Add(copy.vertexCount);
        filter.mesh = shared;
        o.Add(filter.sharedMesh == shared ? 1 : 0);
        filter.sharedMesh = null;
        o.Add(filter.sharedMesh == null ? 1 : 0);
        return o.ToArray();
    }

    // ---------------------------------------------------------------- renderers

    static Renderer NewRenderer(string name)
    {
        return NewObject(name, "MeshFilter", "MeshRenderer").renderer;
    }

    static double Count(Renderer r)
    {
        return r.sharedMaterials.Length;
    }

    // An empty renderer: (sharedMaterial null, material's name is the
    // default's instance, slots after, second read the same, sharedMaterial
    // is that instance, materials of a two-slot renderer named, sharedMaterials
    // then those instances).
    public static double[] EmptyRendererMaterials(double[] unused)
    {
        Renderer r = NewRenderer("Empty");
        r.sharedMaterials = new Material[0];
        List<double> o = new List<double>();
        o.Add(r.sharedMaterial == null ? 1 : 0);
        o.Add(Count(r));
        Material instance = r.material;
        Keep(instance);
        o.Add(instance != null && instance.name == "Default-Diffuse.mat (Instance)" ? 1 : 0);
        o.Add(Count(r));
        o.Add(r.material == instance ? 1 : 0);
        o.Add(r.sharedMaterial == instance ? 1 : 0);
        return o.ToArray();
    }

    // Slot views on a renderer whose slots a[] holds (1 a named material, 0
    // an empty slot).
    public static double[] MaterialSlots(double[] unused)
    {
        Material red = Keep(new Material("Shader \"Tests/MeshRed\" { SubShader { Pass { } } }"));
        red.name = "Red";
        Material blue = Keep(new Material(red));
        blue.name = "Blue";
        Renderer r = NewRenderer("Slots");
        List<double> o = new List<double>();
        r.sharedMaterials = new Material[] { red, null, blue };
        o.Add(Count(r));
        r.sharedMaterial = blue;
        o.Add(Count(r));
        Material[] shared = r.sharedMaterials;
        o.Add(shared[0] == blue && shared[1] == null && shared[2] == blue ? 1 : 0);
        // A returned array is a copy.
        shared[1] = red;
        o.Add(r.sharedMaterials[1] == null ? 1 : 0);
        // Setters never instantiate.
        r.material = red;
        o.Add(r.sharedMaterial == red ? 1 : 0);
        Material[] own = r.materials;
        foreach (Material m in own)
            Keep(m);
        o.Add(own.Length);
        o.Add(own[0].name == "Red (Instance)" ? 1 : 0);
        o.Add(own[1].name == "Default-Diffuse.mat (Instance)" ? 1 : 0);
        o.Add(own[2].name == "Blue (Instance)" ? 1 : 0);
        Material[] after = r.sharedMaterials;
        o.Add(after[0] == own[0] && after[1] == own[1] && after[2] == own[2] ? 1 : 0);
        o.Add(r.materials[2] == own[2] ? 1 : 0);
        o.Add(red.name == "Red" ? 1 : 0);
        // Empty and null arrays.
        r.materials = new Material[0];
        o.Add(Count(r));
        o.Add(r.sharedMaterials != null ? 1 : 0);
        r.sharedMaterials = new Material[] { red };
        o.Add(Code(() => r.materials = null));
        o.Add(Code(() => r.sharedMaterials = null));
        o.Add(Count(r));
        return o.ToArray();
    }

    // The message of the null-array exception.
    public static double[] NullMaterialArrayMessage(double[] unused)
    {
        Renderer r = NewRenderer("Null");
        try
        {
            r.sharedMaterials = null;
        }
        catch (NullReferenceException e)
        {
            return new double[] { e.Message == "material array is null" ? 1 : 0 };
        }
        return new double[] { -1 };
    }

    // Each value of a[] stored as the lightmap index, read back.
    public static double[] LightmapIndices(double[] a)
    {
        Renderer r = NewRenderer("Lightmapped");
        List<double> o = new List<double>();
        foreach (double v in a)
        {
            r.lightmapIndex = (int)v;
            o.Add(r.lightmapIndex);
        }
        return o.ToArray();
    }

    // Tiling and offset set twice, shadows and enabled flags.
    public static double[] TilingShadowsEnabled(double[] unused)
    {
        Renderer r = NewRenderer("Flags");
        List<double> o = new List<double>();
        Vector4 t = r.lightmapTilingOffset;
        o.AddRange(new double[] { t.x, t.y, t.z, t.w });
        r.lightmapTilingOffset = new Vector4(2, 3, 0.25f, 0.5f);
        t = r.lightmapTilingOffset;
        o.AddRange(new double[] { t.x, t.y, t.z, t.w });
        r.castShadows = false;
        r.receiveShadows = false;
        o.Add(r.castShadows ? 1 : 0);
        o.Add(r.receiveShadows ? 1 : 0);
        r.castShadows = true;
        o.Add(r.castShadows ? 1 : 0);
        r.enabled = false;
        o.Add(r.enabled ? 1 : 0);
        r.enabled = true;
        o.Add(r.enabled ? 1 : 0);
        o.Add(r.isVisible ? 1 : 0);
        return o.ToArray();
    }

    // Static-batch data: (index and flag before, root null, root set, slot
    // count after SetSubsetIndex(a[0], a[1]), then cleared root).
    public static double[] StaticBatch(double[] a)
    {
        Renderer r = NewRenderer("Batched");
        r.sharedMaterials = new Material[1];
        List<double> o = new List<double>();
        o.Add(r.staticBatchIndex);
        o.Add(r.isPartOfStaticBatch ? 1 : 0);
        o.Add(r.staticBatchRootTransform == null ? 1 : 0);
        GameObject root = NewObject("Root");
        r.staticBatchRootTransform = root.transform;
        o.Add(r.staticBatchRootTransform == root.transform ? 1 : 0);
        r.SetSubsetIndex((int)a[0], (int)a[1]);
        o.Add(Count(r));
        o.Add(r.isPartOfStaticBatch == (r.staticBatchIndex != 0) ? 1 : 0);
        r.staticBatchRootTransform = null;
        o.Add(r.staticBatchRootTransform == null ? 1 : 0);
        return o.ToArray();
    }

    // Matrices and bounds of a renderer at (a[0], a[1], a[2]) drawing a
    // square: (localToWorld m03, m13, worldToLocal m03, bounds centre, extents).
    public static double[] MatricesAndBounds(double[] a)
    {
        GameObject go = NewObject("Placed", "MeshFilter", "MeshRenderer");
        go.transform.position = new Vector3((float)a[0], (float)a[1], (float)a[2]);
        MeshFilter filter = (MeshFilter)go.GetComponent(typeof(MeshFilter));
        filter.sharedMesh = NewSquare();
        Renderer r = go.renderer;
        Matrix4x4 l2w = r.localToWorldMatrix;
        Matrix4x4 w2l = r.worldToLocalMatrix;
        Bounds b = r.bounds;
        return new double[] { l2w[0, 3], l2w[1, 3], w2l[0, 3], b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y };
    }

    // Render with subset a[0] on a square's renderer, after SetPass when
    // a[1] is 1.
    public static double[] RenderOnce(double[] a)
    {
        GameObject go = NewObject("Drawn", "MeshFilter", "MeshRenderer");
        ((MeshFilter)go.GetComponent(typeof(MeshFilter))).sharedMesh = NewSquare();
        if (a[1] == 1)
        {
            Material m = Keep(new Material("Shader \"Tests/MeshPass\" { SubShader { Pass { } } }"));
            m.SetPass(0);
        }
        go.renderer.Render((int)a[0]);
        return new double[0];
    }

    // ---------------------------------------------------------------- skinned mesh, projector, flare, skybox

    public static double[] SkinnedAccessors(double[] unused)
    {
        GameObject go = NewObject("Skinned", "SkinnedMeshRenderer");
        SkinnedMeshRenderer s = (SkinnedMeshRenderer)go.GetComponent(typeof(SkinnedMeshRenderer));
        List<double> o = new List<double>();
        o.Add(s.bones.Length);
        GameObject bone = NewObject("Bone");
        s.bones = new Transform[] { bone.transform, null };
        Transform[] bones = s.bones;
        o.Add(bones.Length);
        o.Add(bones[0] == bone.transform && bones[1] == null ? 1 : 0);
        s.bones = null;
        o.Add(s.bones.Length);
        s.normalSkinning = false;
        o.Add(s.normalSkinning ? 1 : 0);
        s.quality = SkinQuality.Bone2;
        o.Add((int)s.quality);
        s.updateWhenOffscreen = true;
        o.Add(s.updateWhenOffscreen ? 1 : 0);
        Mesh mesh = NewSquare();
        s.sharedMesh = mesh;
        o.Add(s.sharedMesh == mesh ? 1 : 0);
        s.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 4, 4));
        Bounds b = s.localBounds;
        o.AddRange(new double[] { b.center.x, b.center.z, b.extents.y });
        return o.ToArray();
    }

    public static double[] ProjectorAccessors(double[] unused)
    {
        GameObject go = NewObject("Projecting", "Projector");
        Projector p = (Projector)go.GetComponent(typeof(Projector));
        List<double> o = new List<double>();
        p.nearClipPlane = 0.5f;
        p.farClipPlane = 50;
        p.fieldOfView = 45;
        p.aspectRatio = 2;
        p.orthographicSize = 3;
        p.ignoreLayers = -2;
        o.AddRange(new double[] { p.nearClipPlane, p.farClipPlane, p.fieldOfView, p.aspectRatio, p.orthographicSize,
                                  p.ignoreLayers, p.orthographicSizeAlias });
        p.orthographic = true;
        o.Add(p.orthographicAlias ? 1 : 0);
        p.orthographicAlias = false;
        o.Add(p.orthographic ? 1 : 0);
        p.orthographicSizeAlias = 7;
        o.Add(p.orthographicSize);
        Material m = Keep(new Material("Shader \"Tests/MeshProjected\" { SubShader { Pass { } } }"));
        p.material = m;
        o.Add(p.material == m ? 1 : 0);
        p.material = null;
        o.Add(p.material == null ? 1 : 0);
        return o.ToArray();
    }

    public static double[] FlareAndSkyboxAccessors(double[] unused)
    {
        GameObject go = NewObject("Flaring", "LensFlare", "Skybox");
        LensFlare f = (LensFlare)go.GetComponent(typeof(LensFlare));
        Skybox s = (Skybox)go.GetComponent(typeof(Skybox));
        List<double> o = new List<double>();
        o.Add(f.flare == null ? 1 : 0);
        f.brightness = 2.5f;
        o.Add(f.brightness);
        f.color = new Color(0.25f, 0.5f, 0.75f, 1);
        Color c = f.color;
        o.AddRange(new double[] { c.r, c.g, c.b, c.a });
        o.Add(s.material == null ? 1 : 0);
        Material m = Keep(new Material("Shader \"Tests/MeshSky\" { SubShader { Pass { } } }"));
        s.material = m;
        o.Add(s.material == m ? 1 : 0);
        return o.ToArray();
    }

    public static double[] OcclusionAreaBox(double[] unused)
    {
        GameObject go = NewObject("Area", "OcclusionArea");
        OcclusionArea area = (OcclusionArea)go.GetComponent(typeof(OcclusionArea));
        area.center = new Vector3(1, 2, 3);
        area.size = new Vector3(-4, 5, 6);
        return new double[] { area.center.x, area.center.y, area.center.z, area.size.x, area.size.y, area.size.z };
    }

    // ---------------------------------------------------------------- primitives

    // CreatePrimitive(a[0]): (null, name is a[1]'s row, has a filter, the
    // filter's mesh name matches, renderer slots, the slot's material name
    // is the default's).
    public static double[] Primitive(double[] a)
    {
        string[] names = { "Sphere", "Capsule", "Cylinder", "Cube", "Plane" };
        string[] meshes = { "New-Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx", "Cube.fbx", "New-Plane.fbx" };
        int type = (int)a[0];
        GameObject go = GameObject.CreatePrimitive((PrimitiveType)type);
        if (go == null)
            return new double[] { 1 };
        Keep(go);
        List<double> o = new List<double>();
        o.Add(0);
        o.Add(go.name == names[type] ? 1 : 0);
        MeshFilter filter = (MeshFilter)go.GetComponent(typeof(MeshFilter));
        o.Add(filter != null ? 1 : 0);
        Mesh mesh = filter != null ? filter.sharedMesh : null;
        o.Add(mesh == null ? 0 : mesh.name == meshes[type] ? 1 : -1);
        Renderer r = go.renderer;
        o.Add(r != null ? Count(r) : -1);
        o.Add(r != null && r.sharedMaterial != null && r.sharedMaterial.name == "Default-Diffuse.mat" ? 1 : 0);
        return o.ToArray();
    }
}
