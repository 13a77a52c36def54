using System;
using System.Collections.Generic;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// Scripts' mesh merging and static batching on small meshes the probe
// builds, handed back as numbers for the native tests; names and raised
// exceptions go to the trace.
public static class BatchingProbe
{
    const string kShader = "Shader \"Tests/BatchFlat\" { SubShader { Pass { } } }";
    static T Keep<T>(T o) where T : Object
    {
        return ProbeObjects.Keep(o);
    }

    public static double[] Cleanup(double[] unused)
    {
        return ProbeObjects.DestroyAll();
    }

    static void AddVector(List<double> o, Vector3 v)
    {
        o.Add(v.x);
        o.Add(v.y);
        o.Add(v.z);
    }

    // ---------------------------------------------------------------- fixtures

    // A unit cube of 24 vertices (four a face, faces +x, -x, +y, -y, +z, -z),
    // normals, first texture coordinates and one triangle list.
    static Mesh Cube()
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
        Mesh mesh = Keep(new Mesh());
        mesh.name = "Cube";
        mesh.vertices = vertices;
        mesh.normals = normals;
        mesh.uv = uv;
        mesh.triangles = triangles;
        return mesh;
    }

    // count vertices along x and, from three on, one triangle.
    static Mesh Row(int count, string name)
    {
        Vector3[] vertices = new Vector3[count];
        for (int i = 0; i < count; ++i)
            vertices[i] = new Vector3(i, 0, 0);
        Mesh mesh = Keep(new Mesh());
        mesh.name = name;
        mesh.vertices = vertices;
        if (count >= 3)
            mesh.triangles = new int[] { 0, 1, 2 };
        return mesh;
    }

    static Material NewMaterial()
    {
        return Keep(new Material(kShader));
    }

    // n materials in ascending instance ID, the order the batcher sorts by.
    static Material[] OrderedMaterials(int n)
    {
        Material[] materials = new Material[n];
        for (int i = 0; i < n; ++i)
            materials[i] = NewMaterial();
        Array.Sort(materials, (a, b) => a.GetInstanceID().CompareTo(b.GetInstanceID()));
        return materials;
    }

    static GameObject Drawn(string name, Mesh mesh, Material[] materials, Vector3 position, Transform parent)
    {
        GameObject g = Keep(new GameObject(name));
        if (parent != null)
            g.transform.parent = parent;
        g.transform.position = position;
        MeshFilter filter = (MeshFilter)g.AddComponent(typeof(MeshFilter));
        Renderer renderer = (Renderer)g.AddComponent("MeshRenderer");
        filter.sharedMesh = mesh;
        renderer.sharedMaterials = materials;
        return g;
    }

    static GameObject Root(string name, Vector3 position)
    {
        GameObject root = Keep(new GameObject(name));
        root.transform.position = position;
        return root;
    }

    static MeshFilter FilterOf(GameObject g)
    {
        return (MeshFilter)g.GetComponent(typeof(MeshFilter));
    }

    static void TraceMeshNames(GameObject[] objects)
    {
        foreach (GameObject g in objects)
        {
            Mesh mesh = FilterOf(g).sharedMesh;
            Trace.Add(mesh == null ? "null" : mesh.name);
        }
    }

    // ---------------------------------------------------------------- the merger

    static MeshMergeSource Source(Mesh mesh, Matrix4x4 matrix, Vector4 lightmap)
    {
        MeshMergeSource s = new MeshMergeSource();
        s.mesh = mesh;
        s.matrix = matrix;
        s.lightmapScaleOffset = lightmap;
        return s;
    }

    static SubsetMergeSource Subset(Mesh mesh, int baseVertex, bool mirrored)
    {
        SubsetMergeSource s = new SubsetMergeSource();
        s.mesh = mesh;
        s.baseVertex = baseVertex;
        s.sourceSubmesh = 0;
        s.mirrored = mirrored;
        return s;
    }

    // (mirrored, as strip, base vertex, indices...): one subset of a
    // four-vertex source whose submesh 0 holds the indices (as a strip when
    // asked), merged into a 20-vertex mesh; whether strips were used, then
    // the merged submesh's indices.
    public static double[] MergeOneSubset(double[] a)
    {
        bool mirrored = a[0] != 0, strip = a[1] != 0;
        int baseVertex = (int)a[2];
        int[] indices = new int[a.Length - 3];
        for (int i = 0; i < indices.Length; ++i)
            indices[i] = (int)a[3 + i];
        Mesh source = Row(4, "Source");
        if (strip)
            source.SetTriangleStrip(indices, 0);
        else
            source.SetTriangles(indices, 0);
        Mesh merged = Row(20, "Merged");
        MeshSubsetMerger.MergeSubsets(new SubsetMergeSource[] { Subset(source, baseVertex, mirrored) }, true, ref merged);
        int[] stripOut = merged.GetTriangleStrip(0);
        int[] result = stripOut.Length > 0 ? stripOut : merged.GetTriangles(0);
        List<double> o = new List<double>();
        o.Add(stripOut.Length > 0 ? 1 : 0);
        foreach (int i in result)
            o.Add(i);
        return o.ToArray();
    }

    // The three models of the sharing check: the cube; a strip of four
    // vertices with coordinates, colours and tangents; a triangle with
    // second coordinates only.
    static Mesh SharingModel(int which)
    {
        if (which == 0)
            return Cube();
        if (which == 1)
        {
            Mesh strip = Row(4, "Strip");
            strip.colors = new Color[] { new Color(1, 0, 0, 1), new Color(0, 1, 0, 1), new Color(0, 0, 1, 1), new Color(1, 1, 1, 0) };
            strip.tangents = new Vector4[] { new Vector4(1, 0, 0, 1), new Vector4(0, 1, 0, -1), new Vector4(0, 0, 1, 1),
                                             new Vector4(1, 0, 0, -1) };
            strip.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1) };
            strip.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 0);
            return strip;
        }
        Mesh triangle = Row(3, "Triangle");
        triangle.uv2 = new Vector2[] { new Vector2(0.1f, 0.2f), new Vector2(0.3f, 0.4f), new Vector2(0.5f, 0.6f) };
        return triangle;
    }

    static bool Same<T>(T[] x, T[] y)
    {
        if (x.Length != y.Length)
            return false;
        for (int i = 0; i < x.Length; ++i)
            if (!x[i].Equals(y[i]))
                return false;
        return true;
    }

    // (model of each source...): entry k places model a[k] (0 cube, 1 strip,
    // 2 triangle) at (k, 0, 0), mirrored in x when k is odd, with a lightmap
    // rectangle when k is a multiple of three. The sources are merged once
    // with one mesh per model, shared as listed, and once with a mesh of its
    // own for every source. Back: 1 when every channel and every submesh's
    // strip and list agree, then the merged vertex and submesh counts.
    public static double[] SharedMeshesMergeAsCopies(double[] a)
    {
        Mesh[] models = { SharingModel(0), SharingModel(1), SharingModel(2) };
        int n = a.Length;
        MeshMergeSource[] shared = new MeshMergeSource[n], own = new MeshMergeSource[n];
        SubsetMergeSource[] sharedSubsets = new SubsetMergeSource[n], ownSubsets = new SubsetMergeSource[n];
        int baseVertex = 0;
        for (int k = 0; k < n; ++k)
        {
            int model = (int)a[k];
            Mesh copy = SharingModel(model);
            Matrix4x4 placed = Matrix4x4.TRS(new Vector3(k, 0, 0), Quaternion.identity, new Vector3(k % 2 == 1 ? -1 : 1, 1, 2));
            Vector4 lightmap = k % 3 == 0 ? new Vector4(0.5f, 0.25f, 0.125f, 0.5f) : new Vector4(1, 1, 0, 0);
            shared[k] = Source(models[model], placed, lightmap);
            own[k] = Source(copy, placed, lightmap);
            sharedSubsets[k] = Subset(models[model], baseVertex, k % 2 == 1);
            ownSubsets[k] = Subset(copy, baseVertex, k % 2 == 1);
            baseVertex += copy.vertexCount;
        }
        Mesh fromShared = Keep(MeshSubsetMerger.MergeMeshes(shared, "Shared"));
        Mesh fromOwn = Keep(MeshSubsetMerger.MergeMeshes(own, "Own"));
        MeshSubsetMerger.MergeSubsets(sharedSubsets, true, ref fromShared);
        MeshSubsetMerger.MergeSubsets(ownSubsets, true, ref fromOwn);
        bool same = Same(fromShared.vertices, fromOwn.vertices) && Same(fromShared.normals, fromOwn.normals) &&
                    Same(fromShared.tangents, fromOwn.tangents) && Same(fromShared.uv, fromOwn.uv) &&
                    Same(fromShared.uv2, fromOwn.uv2) && Same(fromShared.colors, fromOwn.colors) &&
                    fromShared.subMeshCount == fromOwn.subMeshCount;
        for (int i = 0; same && i < fromShared.subMeshCount; ++i)
            same = Same(fromShared.GetTriangleStrip(i), fromOwn.GetTriangleStrip(i)) &&
                   Same(fromShared.GetTriangles(i), fromOwn.GetTriangles(i));
        return new double[] { same ? 1 : 0, fromShared.vertexCount, fromShared.subMeshCount };
    }

    // The placement of kind k for the source at index i: 0 at (i, 0, 0);
    // 1 turned a quarter round y there; 2 far away (1000 + i, -3, 7); 3
    // mirrored in x; 4 with -0 off the diagonal; 5 with a NaN in its linear
    // part; 6 scaled down to 1e-7.
    static Matrix4x4 Placement(int kind, int i)
    {
        Vector3 at = new Vector3(i, 0, 0);
        switch (kind)
        {
        case 1: return Matrix4x4.TRS(at, Quaternion.AngleAxis(90, new Vector3(0, 1, 0)), new Vector3(1, 1, 1));
        case 2: return Matrix4x4.TRS(new Vector3(1000 + i, -3, 7), Quaternion.identity, new Vector3(1, 1, 1));
        case 3: return Matrix4x4.TRS(at, Quaternion.identity, new Vector3(-1, 1, 1));
        case 4:
        {
            Matrix4x4 m = Matrix4x4.TRS(at, Quaternion.identity, new Vector3(1, 1, 1));
            m.m01 = -0.0f;
            m.m12 = -0.0f;
            m.m20 = -0.0f;
            return m;
        }
        case 5:
        {
            Matrix4x4 m = Matrix4x4.TRS(at, Quaternion.identity, new Vector3(1, 1, 1));
            m.m11 = float.NaN;
            return m;
        }
        case 6: return Matrix4x4.TRS(at, Quaternion.identity, new Vector3(1e-7f, 1e-7f, 1e-7f));
        default: return Matrix4x4.TRS(at, Quaternion.identity, new Vector3(1, 1, 1));
        }
    }

    // Four vertices whose normals test the turn: slanted, axial, zero and
    // with negative zeros.
    static Mesh NormalsModel()
    {
        Mesh mesh = Row(4, "Normals");
        mesh.normals = new Vector3[] { new Vector3(0.6f, 0.8f, 0), new Vector3(0, 0, -1), new Vector3(0, 0, 0),
                                       new Vector3(-0.0f, 1, -0.0f) };
        return mesh;
    }

    static bool SameBits(Vector3[] x, Vector3[] y)
    {
        if (x.Length != y.Length)
            return false;
        for (int i = 0; i < x.Length; ++i)
            if (BitConverter.SingleToInt32Bits(x[i].x) != BitConverter.SingleToInt32Bits(y[i].x) ||
                BitConverter.SingleToInt32Bits(x[i].y) != BitConverter.SingleToInt32Bits(y[i].y) ||
                BitConverter.SingleToInt32Bits(x[i].z) != BitConverter.SingleToInt32Bits(y[i].z))
                return false;
        return true;
    }

    // (placement kind of each source...): the cube and the normals model,
    // taking turns, each placed as its kind says; merged once with the two
    // meshes shared by all sources and once with a copy of its mesh for
    // each. Back: 1 when the merged normals agree bit for bit, then the
    // merged vertex count.
    public static double[] SharedPlacementsTurnNormalsAsCopies(double[] a)
    {
        Mesh[] models = { Cube(), NormalsModel() };
        int n = a.Length;
        MeshMergeSource[] shared = new MeshMergeSource[n], own = new MeshMergeSource[n];
        Vector4 unchanged = new Vector4(1, 1, 0, 0);
        for (int k = 0; k < n; ++k)
        {
            Matrix4x4 placed = Placement((int)a[k], k);
            shared[k] = Source(models[k % 2], placed, unchanged);
            own[k] = Source(k % 2 == 0 ? Cube() : NormalsModel(), placed, unchanged);
        }
        Mesh fromShared = Keep(MeshSubsetMerger.MergeMeshes(shared, "Shared"));
        Mesh fromOwn = Keep(MeshSubsetMerger.MergeMeshes(own, "Own"));
        return new double[] { SameBits(fromShared.normals, fromOwn.normals) ? 1 : 0, fromShared.vertexCount };
    }

    // Strips asked for, the first source a strip and the second a list:
    // the submesh count, then for each submesh whether it is a strip and its
    // index count.
    public static double[] StripsOffUnlessEverySourceHasThem(double[] unused)
    {
        Mesh withStrip = Row(4, "Strip");
        withStrip.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 0);
        Mesh withList = Row(4, "List");
        Mesh merged = Row(20, "Merged");
        MeshSubsetMerger.MergeSubsets(new SubsetMergeSource[] { Subset(withStrip, 0, false), Subset(withList, 4, false) },
                                      true, ref merged);
        List<double> o = new List<double>();
        o.Add(merged.subMeshCount);
        for (int i = 0; i < 2; ++i)
        {
            o.Add(merged.GetTriangleStrip(i).Length > 0 ? 1 : 0);
            o.Add(merged.GetTriangles(i).Length);
        }
        return o.ToArray();
    }

    // Two sources: three vertices with normals (1, 1, 0) / sqrt 2, red
    // colours and first coordinates, placed by (scale x, y, z) and a move of
    // (1, 0, 0); two vertices with first coordinates only, unplaced. Back:
    // positions, normals, colours, and the lengths of tangents and uv2.
    public static double[] MergeChannels(double[] a)
    {
        Mesh first = Row(3, "First");
        float h = (float)(1 / Math.Sqrt(2));
        first.normals = new Vector3[] { new Vector3(h, h, 0), new Vector3(h, h, 0), new Vector3(h, h, 0) };
        first.colors = new Color[] { new Color(1, 0, 0, 1), new Color(1, 0, 0, 1), new Color(1, 0, 0, 1) };
        first.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1) };
        Mesh second = Row(2, "Second");
        second.uv = new Vector2[] { new Vector2(0.5f, 0.5f), new Vector2(0.25f, 0.75f) };
        Matrix4x4 placed = Matrix4x4.TRS(new Vector3(1, 0, 0), Quaternion.identity,
                                         new Vector3((float)a[0], (float)a[1], (float)a[2]));
        Vector4 unchanged = new Vector4(1, 1, 0, 0);
        Mesh merged = Keep(MeshSubsetMerger.MergeMeshes(
            new MeshMergeSource[] { Source(first, placed, unchanged), Source(second, Matrix4x4.identity, unchanged) },
            "Merged"));
        Trace.Add(merged.name);
        List<double> o = new List<double>();
        foreach (Vector3 v in merged.vertices)
            AddVector(o, v);
        foreach (Vector3 n in merged.normals)
            AddVector(o, n);
        foreach (Color c in merged.colors)
        {
            o.Add(c.r);
            o.Add(c.g);
            o.Add(c.b);
            o.Add(c.a);
        }
        o.Add(merged.tangents.Length);
        o.Add(merged.uv2.Length);
        o.Add(merged.uv.Length);
        return o.ToArray();
    }

    // Three two-vertex sources: first coordinates (0.25, 0.5), (1, 0) with
    // the lightmap scale and offset given; the same with (1, 1, 0, 0); none
    // at all with (1, 1, 0, 0). Back: the merged second coordinates.
    public static double[] MergeLightmapCoordinates(double[] a)
    {
        Vector4 lightmap = new Vector4((float)a[0], (float)a[1], (float)a[2], (float)a[3]);
        Vector4 unchanged = new Vector4(1, 1, 0, 0);
        Mesh scaled = Row(2, "Scaled");
        scaled.uv = new Vector2[] { new Vector2(0.25f, 0.5f), new Vector2(1, 0) };
        Mesh plain = Row(2, "Plain");
        plain.uv = new Vector2[] { new Vector2(0.25f, 0.5f), new Vector2(1, 0) };
        Mesh bare = Row(2, "Bare");
        Mesh merged = Keep(MeshSubsetMerger.MergeMeshes(
            new MeshMergeSource[] { Source(scaled, Matrix4x4.identity, lightmap), Source(plain, Matrix4x4.identity, unchanged),
                                    Source(bare, Matrix4x4.identity, unchanged) },
            "Merged"));
        List<double> o = new List<double>();
        foreach (Vector2 uv in merged.uv2)
        {
            o.Add(uv.x);
            o.Add(uv.y);
        }
        return o.ToArray();
    }

    // Two sources placed by (scale x, y, z): two vertices with tangents
    // ((1, 1, 0) / sqrt 2, w 1) and ((0, 0, 1), w -1), one vertex without
    // tangents. Back: the merged tangents.
    public static double[] MergeTangents(double[] a)
    {
        Mesh with = Row(2, "With");
        float h = (float)(1 / Math.Sqrt(2));
        with.tangents = new Vector4[] { new Vector4(h, h, 0, 1), new Vector4(0, 0, 1, -1) };
        Mesh without = Row(1, "Without");
        Matrix4x4 placed = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3((float)a[0], (float)a[1], (float)a[2]));
        Vector4 unchanged = new Vector4(1, 1, 0, 0);
        Mesh merged = Keep(MeshSubsetMerger.MergeMeshes(
            new MeshMergeSource[] { Source(with, placed, unchanged), Source(without, placed, unchanged) }, "Merged"));
        List<double> o = new List<double>();
        foreach (Vector4 t in merged.tangents)
        {
            o.Add(t.x);
            o.Add(t.y);
            o.Add(t.z);
            o.Add(t.w);
        }
        return o.ToArray();
    }

    // ---------------------------------------------------------------- the batcher

    // Two cubes of one material under a root at (1, 2, 3), at world (0, 0, 0)
    // and (3, 0, 0). Back: whether both filters show one new mesh, its vertex
    // and submesh counts, whether both renderers carry the root as batch
    // root and report a batch index, the renderers' instance IDs, the first
    // vertex of each cube in the combined mesh. Its name goes to the trace.
    public static double[] TwoCubesUnderARoot(double[] unused)
    {
        Mesh cube = Cube();
        Material[] material = { NewMaterial() };
        GameObject root = Root("Board", new Vector3(1, 2, 3));
        GameObject a = Drawn("A", cube, material, new Vector3(0, 0, 0), root.transform);
        GameObject b = Drawn("B", cube, material, new Vector3(3, 0, 0), root.transform);
        StaticMeshBatcher.Combine(root);
        Mesh combined = FilterOf(a).sharedMesh;
        Keep(combined);
        Trace.Add(combined.name);
        List<double> o = new List<double>();
        o.Add(combined != cube && FilterOf(b).sharedMesh == combined ? 1 : 0);
        o.Add(combined.vertexCount);
        o.Add(combined.subMeshCount);
        o.Add(a.renderer.staticBatchRootTransform == root.transform && b.renderer.staticBatchRootTransform == root.transform ? 1 : 0);
        o.Add(a.renderer.staticBatchIndex != 0 && b.renderer.isPartOfStaticBatch ? 1 : 0);
        o.Add(a.renderer.GetInstanceID());
        o.Add(b.renderer.GetInstanceID());
        Vector3[] vertices = combined.vertices;
        AddVector(o, vertices[0]);
        AddVector(o, vertices[24]);
        o.Add(combined.GetTriangles(1)[0]);
        return o.ToArray();
    }

    // (combine): two cubes under a root, combined when asked. Back: the
    // two renderers' instance IDs.
    public static double[] TwoCubesToDraw(double[] a)
    {
        Mesh cube = Cube();
        Material[] material = { NewMaterial() };
        GameObject root = Root("Drawn", Vector3.zero);
        GameObject first = Drawn("A", cube, material, new Vector3(-1, 0, 5), root.transform);
        GameObject second = Drawn("B", cube, material, new Vector3(1, 0, 5), root.transform);
        if (a[0] != 0)
        {
            StaticMeshBatcher.Combine(root);
            Keep(FilterOf(first).sharedMesh);
        }
        return new double[] { first.renderer.GetInstanceID(), second.renderer.GetInstanceID() };
    }

    // (vertex counts...): one row mesh each, in that order of materials,
    // under a root "Grid", combined as an array. The name of the mesh each
    // filter shows afterwards goes to the trace.
    public static double[] CutAtTheVertexLimit(double[] a)
    {
        Material[] materials = OrderedMaterials(a.Length);
        GameObject root = Root("Grid", Vector3.zero);
        GameObject[] objects = new GameObject[a.Length];
        for (int i = 0; i < a.Length; ++i)
            objects[i] = Drawn("Row" + i, Row((int)a[i], "own" + i), new Material[] { materials[i] }, Vector3.zero,
                               root.transform);
        StaticMeshBatcher.Combine((GameObject[])objects.Clone(), root);
        foreach (GameObject g in objects)
            Keep(FilterOf(g).sharedMesh);
        TraceMeshNames(objects);
        return new double[0];
    }

    // Two cubes combined twice: the number of meshes after each run, and
    // whether the second run left the filters on the first combined mesh.
    public static double[] SecondRunSkipsTheBatched(double[] unused)
    {
        Mesh cube = Cube();
        Material[] material = { NewMaterial() };
        GameObject root = Root("Twice", Vector3.zero);
        GameObject a = Drawn("A", cube, material, Vector3.zero, root.transform);
        Drawn("B", cube, material, new Vector3(2, 0, 0), root.transform);
        double before = Object.FindObjectsOfType(typeof(Mesh)).Length;
        StaticMeshBatcher.Combine(root);
        Mesh first = Keep(FilterOf(a).sharedMesh);
        double afterFirst = Object.FindObjectsOfType(typeof(Mesh)).Length;
        StaticMeshBatcher.Combine(root);
        double afterSecond = Object.FindObjectsOfType(typeof(Mesh)).Length;
        return new double[] { afterFirst - before, afterSecond - afterFirst, FilterOf(a).sharedMesh == first ? 1 : 0 };
    }

    // Three cubes under a root: the first with two materials on its one
    // submesh, the second with none at all, the third with one. Back: the
    // combined vertex and submesh counts and, per cube, whether its filter
    // shows the combined mesh; what Combine raised goes to the trace.
    public static double[] MaterialSlotsOddities(double[] unused)
    {
        Mesh cube = Cube();
        Material[] two = OrderedMaterials(2);
        GameObject root = Root("Slots", Vector3.zero);
        GameObject[] objects = { Drawn("Two", cube, two, Vector3.zero, root.transform),
                                 Drawn("None", cube, new Material[0], new Vector3(2, 0, 0), root.transform),
                                 Drawn("One", cube, new Material[] { two[0] }, new Vector3(4, 0, 0), root.transform) };
        Trace.Add(Trace.Raised(delegate { StaticMeshBatcher.Combine(root); }));
        Mesh combined = null;
        foreach (GameObject g in objects)
            if (FilterOf(g).sharedMesh != cube)
                combined = Keep(FilterOf(g).sharedMesh);
        List<double> o = new List<double>();
        o.Add(combined == null ? 0 : combined.vertexCount);
        o.Add(combined == null ? 0 : combined.subMeshCount);
        foreach (GameObject g in objects)
            o.Add(combined != null && FilterOf(g).sharedMesh == combined ? 1 : 0);
        return o.ToArray();
    }

    // Four cubes: kept, renderer disabled, no mesh, kept. The mesh each
    // filter shows goes to the trace.
    public static double[] SkippedCandidatesKeepTheirMeshes(double[] unused)
    {
        Mesh cube = Cube();
        Material[] material = { NewMaterial() };
        GameObject root = Root("Skips", Vector3.zero);
        GameObject[] objects = { Drawn("Kept", cube, material, Vector3.zero, root.transform),
                                 Drawn("Disabled", cube, material, new Vector3(2, 0, 0), root.transform),
                                 Drawn("NoMesh", null, material, new Vector3(4, 0, 0), root.transform),
                                 Drawn("AlsoKept", cube, material, new Vector3(6, 0, 0), root.transform) };
        objects[1].renderer.enabled = false;
        StaticMeshBatcher.Combine(root);
        foreach (GameObject g in objects)
            if (FilterOf(g).sharedMesh != null)
                Keep(FilterOf(g).sharedMesh);
        TraceMeshNames(objects);
        return new double[0];
    }

    // Two cubes, the second scaled by (x, y, z): whether its combined
    // triangles are the cube's reversed, and whether they are the cube's in
    // order (each moved on by 24).
    public static double[] MirroredPlacementReversesWinding(double[] a)
    {
        Mesh cube = Cube();
        Material[] materials = OrderedMaterials(2);
        GameObject root = Root("Mirror", Vector3.zero);
        GameObject plain = Drawn("Plain", cube, new Material[] { materials[0] }, Vector3.zero, root.transform);
        GameObject scaled = Drawn("Scaled", cube, new Material[] { materials[1] }, new Vector3(3, 0, 0), root.transform);
        scaled.transform.localScale = new Vector3((float)a[0], (float)a[1], (float)a[2]);
        StaticMeshBatcher.Combine(new GameObject[] { scaled, plain }, root);
        Mesh combined = Keep(FilterOf(plain).sharedMesh);
        int[] source = cube.triangles;
        int[] merged = combined.GetTriangles(1);
        bool reversed = merged.Length == source.Length, forward = merged.Length == source.Length;
        for (int k = 0; k < source.Length && k < merged.Length; ++k)
        {
            reversed &= merged[k] == source[source.Length - 1 - k] + 24;
            forward &= merged[k] == source[k] + 24;
        }
        return new double[] { reversed ? 1 : 0, forward ? 1 : 0, StaticBatchBuilder.IsMirrored(scaled.transform) ? 1 : 0 };
    }

    // Three cubes given in the order of materials 2, 0, 1: the material
    // order of the array afterwards.
    public static double[] TheGivenArrayComesBackSorted(double[] unused)
    {
        Mesh cube = Cube();
        Material[] materials = OrderedMaterials(3);
        GameObject root = Root("Sorted", Vector3.zero);
        GameObject[] objects = { Drawn("M2", cube, new Material[] { materials[2] }, Vector3.zero, root.transform),
                                 Drawn("M0", cube, new Material[] { materials[0] }, new Vector3(2, 0, 0), root.transform),
                                 Drawn("M1", cube, new Material[] { materials[1] }, new Vector3(4, 0, 0), root.transform) };
        StaticMeshBatcher.Combine(objects, root);
        Keep(FilterOf(objects[0]).sharedMesh);
        List<double> o = new List<double>();
        foreach (GameObject g in objects)
            o.Add(Array.IndexOf(materials, g.renderer.sharedMaterial));
        return o.ToArray();
    }

    // Two cubes given with a null entry and a destroyed game object between
    // them: what Combine raised and the meshes the two cubes then show go to
    // the trace.
    public static double[] MissingEntriesAreSkipped(double[] unused)
    {
        Mesh cube = Cube();
        Material[] material = { NewMaterial() };
        GameObject root = Root("Gaps", Vector3.zero);
        GameObject gone = Drawn("Gone", cube, material, new Vector3(2, 0, 0), root.transform);
        GameObject[] objects = { Drawn("A", cube, material, Vector3.zero, root.transform), null, gone,
                                 Drawn("B", cube, material, new Vector3(4, 0, 0), root.transform) };
        GameObject a = objects[0], b = objects[3];
        Object.DestroyImmediate(gone);
        Trace.Add(Trace.Raised(delegate { StaticMeshBatcher.Combine(objects, root); }));
        Keep(FilterOf(a).sharedMesh);
        TraceMeshNames(new GameObject[] { a, b });
        return new double[0];
    }

    // Combine of a null array: what it raised goes to the trace.
    public static double[] NullArray(double[] unused)
    {
        Trace.Add(Trace.Raised(delegate { StaticMeshBatcher.Combine(null, Root("Nothing", Vector3.zero)); }));
        return new double[0];
    }

    // Two cubes at world (5, 0, 0) and (7, 0, 0) with no root: the combined
    // mesh's name to the trace, its first vertex of each cube back.
    public static double[] WithoutARoot(double[] unused)
    {
        Mesh cube = Cube();
        Material[] material = { NewMaterial() };
        GameObject a = Drawn("A", cube, material, new Vector3(5, 0, 0), null);
        Drawn("B", cube, material, new Vector3(7, 0, 0), null);
        StaticMeshBatcher.Combine((GameObject)null);
        Mesh combined = Keep(FilterOf(a).sharedMesh);
        Trace.Add(combined.name);
        List<double> o = new List<double>();
        AddVector(o, combined.vertices[0]);
        AddVector(o, combined.vertices[24]);
        o.Add(a.renderer.staticBatchRootTransform == null ? 1 : 0);
        return o.ToArray();
    }
}
