using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using ZorvaEngine;
using Object = ZorvaEngine.Object;

// A user of a terrain data that is not a terrain: traces the change flags
// the data tells it.
public class TerrainChangeListener : MonoBehaviour
{
    void OnTerrainChanged(TerrainChangedFlags flags)
    {
        Trace.Add("changed " + (int)flags);
    }
}

// Any scriptable object, for a tree component's data.
public class TerrainTreeData : ScriptableObject
{
}

// Scripts' terrains on the script host. The native test culls the cameras
// it made ("Eye", "Other") and reads the native renderers through the
// addresses these probes give; the terrains' private state is read through
// reflection. Terrains are "T0", "T1", ... at x = 64 i, each 64 x 20 x 64.
public static class TerrainProbe
{
    const BindingFlags kAny = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;
    public const float kSide = 64.0f, kHeight = 20.0f;

    static List<Object> s_Made = new List<Object>();
    static List<Terrain> s_Terrains = new List<Terrain>();
    static GameObject s_TreePrefab;

    static T Keep<T>(T made) where T : Object
    {
        s_Made.Add(made);
        return made;
    }

    static FieldInfo FieldOf(Type type, string name)
    {
        for (Type t = type; t != null; t = t.BaseType)
        {
            FieldInfo field = t.GetField(name, kAny);
            if (field != null)
                return field;
        }
        throw new MissingFieldException(type.Name, name);
    }

    public static object Private(object owner, string name)
    {
        return FieldOf(owner.GetType(), name).GetValue(owner);
    }

    public static void SetPrivate(object owner, string name, object value)
    {
        FieldOf(owner.GetType(), name).SetValue(owner, value);
    }

    static object Static(string name)
    {
        return typeof(Terrain).GetField(name, kAny).GetValue(null);
    }

    // A handle's native address as a number (0 once cleared, -1 for no handle).
    public static double Address(object handle)
    {
        if (handle == null)
            return -1;
        return ((IntPtr)Private(handle, "m_Ptr")).ToInt64();
    }

    static double B(bool value)
    {
        return value ? 1 : 0;
    }

    static Camera CameraNamed(string name)
    {
        GameObject go = GameObject.Find(name);
        return go != null ? go.GetComponent<Camera>() : null;
    }

    // The waves of the tests' terrains, in 0..1 over normalised (u, v).
    public static float Wave(float u, float v)
    {
        return 0.5f + 0.3f * Mathf.Sin(u * 2.0f * (float)Math.PI * 2.0f) * Mathf.Cos(v * 2.0f * (float)Math.PI * 1.5f);
    }

    public static TerrainData MakeData(int resolution, bool waves)
    {
        TerrainData data = Keep(new TerrainData());
        data.heightmapResolution = resolution;
        data.size = new Vector3(kSide, kHeight, kSide);
        if (waves)
        {
            int n = data.heightmapWidth;
            float[,] heights = new float[n, n];
            for (int y = 0; y < n; y++)
                for (int x = 0; x < n; x++)
                    heights[y, x] = Wave(x / (float)(n - 1), y / (float)(n - 1));
            data.SetHeights(0, 0, heights);
        }
        return data;
    }

    // A tree of two crossed quads, 2 wide and 6 high, on the terrain tree shaders.
    static GameObject TreePrefab()
    {
        if (s_TreePrefab != null)
            return s_TreePrefab;
        Mesh mesh = Keep(new Mesh());
        mesh.vertices = new Vector3[] { new Vector3(-1, 0, 0), new Vector3(-1, 6, 0), new Vector3(1, 6, 0), new Vector3(1, 0, 0),
                                        new Vector3(0, 0, -1), new Vector3(0, 6, -1), new Vector3(0, 6, 1), new Vector3(0, 0, 1) };
        mesh.normals = new Vector3[] { new Vector3(0, 0, -1), new Vector3(0, 0, -1), new Vector3(0, 0, -1), new Vector3(0, 0, -1),
                                       new Vector3(1, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 0, 0) };
        mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0),
                                  new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
        mesh.subMeshCount = 2;
        mesh.SetTriangles(new int[] { 0, 1, 2, 2, 3, 0 }, 0);
        mesh.SetTriangles(new int[] { 4, 5, 6, 6, 7, 4 }, 1);
        s_TreePrefab = Keep(new GameObject("TreePrefab", typeof(MeshFilter)));
        s_TreePrefab.GetComponent<MeshFilter>().sharedMesh = mesh;
        Renderer renderer = (Renderer)s_TreePrefab.AddComponent("MeshRenderer");
        renderer.sharedMaterials =
            new Material[] { Keep(new Material(Shader.Find("Zorva/Terrain/Tree Bark"))),
                             Keep(new Material(Shader.Find("Zorva/Terrain/Tree Leaves"))) };
        s_TreePrefab.active = false;
        return s_TreePrefab;
    }

    static void AddTreesAndDetails(TerrainData data, int treeCount)
    {
        TreePrototype tree = new TreePrototype();
        tree.prefab = TreePrefab();
        data.treePrototypes = new TreePrototype[] { tree };
        for (int i = 0; i < treeCount; i++)
        {
            TreeInstance instance = new TreeInstance();
            instance.position = new Vector3(0.1f + 0.8f * (i % 4) / 3.0f, 0, 0.1f + 0.8f * (i / 4) / 3.0f);
            instance.widthScale = 1;
            instance.heightScale = 1;
            instance.color = Color.white;
            instance.lightmapColor = Color.white;
            data.AddTree(ref instance);
        }
        Texture2D grass = Keep(new Texture2D(4, 4));
        DetailPrototype detail = new DetailPrototype();
        detail.prototypeTexture = grass;
        detail.renderMode = DetailDrawMode.WavingBillboard;
        data.detailPrototypes = new DetailPrototype[] { detail };
        data.SetDetailResolution(64, 16);
        int[,] densities = new int[64, 64];
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                densities[y, x] = 4;
        data.SetDetailLayer(0, 0, 0, densities);
    }

    // (count, resolution, trees in the first) -> nothing: terrains T0 (waves)
    // and, with a count of 2, T1 (flat) beside it on +x, each the other's
    // neighbour.
    public static double[] Scene(double[] a)
    {
        int count = (int)a[0];
        for (int i = 0; i < count; i++)
        {
            TerrainData data = MakeData((int)a[1], i == 0);
            if (i == 0 && a[2] > 0)
                AddTreesAndDetails(data, (int)a[2]);
            GameObject go = Keep(Terrain.CreateTerrainGameObject(data));
            go.name = "T" + i;
            go.transform.position = new Vector3(kSide * i, 0, 0);
            s_Terrains.Add(go.GetComponent<Terrain>());
        }
        if (count == 2)
        {
            s_Terrains[0].SetNeighbors(null, null, s_Terrains[1], null);
            s_Terrains[1].SetNeighbors(s_Terrains[0], null, null, null);
        }
        return new double[0];
    }

    // -> the enabled terrains left after everything made is destroyed.
    public static double[] Forget(double[] unused)
    {
        for (int i = s_Made.Count - 1; i >= 0; i--)
            if (s_Made[i] != null)
                Object.DestroyImmediate(s_Made[i]);
        s_Made.Clear();
        s_Terrains.Clear();
        s_TreePrefab = null;
        s_Data = null;
        s_Listener = null;
        s_Terrain = null;
        s_Trees = null;
        s_Details = null;
        return new double[] { ((ArrayList)Static("s_ActiveTerrains")).Count };
    }

    static Terrain T(double index)
    {
        return s_Terrains[(int)index];
    }

    // (terrain) -> record count, then per record: camera instance ID, last
    // used frame, the terrain, tree and detail renderers' addresses.
    public static double[] Records(double[] a)
    {
        IList records = (IList)Private(T(a[0]), "m_Renderers");
        List<double> result = new List<double>();
        result.Add(records.Count);
        foreach (TerrainCameraRenderers r in records)
        {
            result.Add(r.camera != null ? r.camera.GetInstanceID() : 0);
            result.Add(r.lastUsedFrame);
            result.Add(Address(r.terrain));
            result.Add(Address(r.trees));
            result.Add(Address(r.details));
        }
        return result.ToArray();
    }

    // A static list of terrains: its count, then each terrain's index (-1
    // for one made by an earlier test).
    static List<double> Indices(string list)
    {
        ArrayList terrains = (ArrayList)Static(list);
        List<double> result = new List<double>();
        result.Add(terrains.Count);
        foreach (Terrain t in terrains)
            result.Add(s_Terrains.IndexOf(t));
        return result;
    }

    // -> the terrains culled by the last cull (the list is only cleared by
    // the next cull).
    public static double[] Culled(double[] unused)
    {
        return Indices("s_CulledTerrains").ToArray();
    }

    // -> the enabled terrains in their order, then the active one (-1: none).
    public static double[] Active(double[] unused)
    {
        List<double> result = Indices("s_ActiveTerrains");
        Terrain current = Terrain.activeTerrain;
        result.Add(current == null ? -1 : s_Terrains.IndexOf(current));
        return result.ToArray();
    }

    // (terrain) -> its pending change flags.
    public static double[] Pending(double[] a)
    {
        return new double[] { (int)(TerrainChangedFlags)Private(T(a[0]), "m_PendingChanges") };
    }

    // (terrain, flags) -> nothing: the engine message with the flags.
    public static double[] Notify(double[] a)
    {
        T(a[0]).gameObject.SendMessage("OnTerrainChanged", (TerrainChangedFlags)(int)a[1]);
        return new double[0];
    }

    // (terrain, x, y, z) -> nothing.
    public static double[] Move(double[] a)
    {
        T(a[0]).transform.position = new Vector3((float)a[1], (float)a[2], (float)a[3]);
        return new double[0];
    }

    // (terrain, layer) -> nothing.
    public static double[] Layer(double[] a)
    {
        T(a[0]).gameObject.layer = (int)a[1];
        return new double[0];
    }

    // (terrain, enabled) -> nothing.
    public static double[] Enable(double[] a)
    {
        T(a[0]).enabled = a[1] != 0;
        return new double[0];
    }

    // (terrain, renderFlags, baseMapDistance, billboardStart, treeDistance,
    // detailDistance, drawTreesAndDetails) -> nothing.
    public static double[] Configure(double[] a)
    {
        Terrain t = T(a[0]);
        t.renderFlags = (TerrainDrawFlags)(int)a[1];
        t.baseMapDistance = (float)a[2];
        t.billboardStart = (float)a[3];
        t.treeDistance = (float)a[4];
        t.detailDistance = (float)a[5];
        SetPrivate(t, "m_DrawTreesAndDetails", a[6] != 0);
        return new double[0];
    }

    // A new terrain component's settings, then the setters' rules.
    public static double[] Defaults(double[] unused)
    {
        GameObject bare = Keep(new GameObject("Bare", typeof(Terrain)));
        Terrain t = bare.GetComponent<Terrain>();
        List<double> r = new List<double>();
        r.Add(B(t.terrainData == null));
        r.Add(t.treeDistance);
        r.Add(t.billboardStart);
        r.Add(t.crossFadeLength);
        r.Add(t.maxMeshTrees);
        r.Add(t.detailDistance);
        r.Add(t.detailDensity);
        r.Add(t.pixelError);
        r.Add(t.baseMapDistance);
        r.Add(t.maxLod);
        r.Add(B(t.castShadows));
        r.Add(t.lightmapIndex);
        r.Add(t.lightmapSize);
        r.Add((int)t.renderFlags);
        r.Add(B((bool)Private(t, "m_DrawTreesAndDetails")));
        r.Add((int)(TerrainChangedFlags)Private(t, "m_PendingChanges"));
        r.Add(((IList)Private(t, "m_Renderers")).Count);
        r.Add(B(Terrain.activeTerrain == t));
        // The setters.
        t.detailDensity = 1.5f;
        r.Add(t.detailDensity);
        t.detailDensity = -0.5f;
        r.Add(t.detailDensity);
        foreach (int size in new int[] { 0, -3, 7 })
        {
            t.lightmapSize = size;
            r.Add(t.lightmapSize);
        }
        t.splatDistance = 123.5f;
        r.Add(t.baseMapDistance);
        t.baseMapDistance = 77;
        r.Add(t.splatDistance);
        t.lightmapIndex = 4;
        r.Add(t.lightmapIndex);
        bare.SendMessage("ShiftLightmapIndex", 3);
        r.Add(t.lightmapIndex);
        t.pixelError = -2;
        t.maxLod = 99;
        t.treeDistance = float.NaN;
        r.Add(t.pixelError);
        r.Add(t.maxLod);
        r.Add(B(float.IsNaN(t.treeDistance)));
        // Without data: the sample and the tree raise, the set-ups do not.
        Trace.Add(Trace.Raised(() => t.SampleHeight(Vector3.zero)));
        Trace.Add(Trace.Raised(() => t.AddTreeInstance(new TreeInstance())));
        // A made terrain object: its name, static, both components on one data.
        TerrainData data = MakeData(33, true);
        GameObject made = Keep(Terrain.CreateTerrainGameObject(data));
        Terrain madeTerrain = made.GetComponent<Terrain>();
        TerrainCollider collider = made.GetComponent<TerrainCollider>();
        Trace.Add(made.name);
        r.Add(B(made.isStatic));
        r.Add(B(madeTerrain.terrainData == data));
        r.Add(B(collider != null && collider.terrainData == data));
        r.Add(B(data.HasUser(made)));
        r.Add(B(Terrain.activeTerrain == madeTerrain));
        r.Add(((ArrayList)Static("s_ActiveTerrains")).Count);
        return r.ToArray();
    }

    // (terrain, x, z) -> SampleHeight at the world point (x, 1000, z), the
    // data's interpolated height there, the ray down's hit: found, height,
    // texture coordinate, collider is the terrain's.
    public static double[] Sample(double[] a)
    {
        Terrain t = T(a[0]);
        Vector3 p = new Vector3((float)a[1], 1000, (float)a[2]);
        Vector3 origin = t.GetPosition();
        Vector3 size = t.terrainData.size;
        float interpolated = t.terrainData.GetInterpolatedHeight((p.x - origin.x) / size.x, (p.z - origin.z) / size.z);
        RaycastHit hit;
        bool found = Physics.Raycast(p, new Vector3(0, -1, 0), out hit);
        return new double[] { t.SampleHeight(p), interpolated, B(found), hit.point.y, hit.textureCoord.x, hit.textureCoord.y,
                              B(found && hit.collider == t.GetComponent<TerrainCollider>()) };
    }

    // (terrain, how, value) -> the lightmap index and size after the value
    // was given through the property (0, the size too: a hundred times
    // the value), the engine's "SetLightmapIndex" (1) or its
    // "ShiftLightmapIndex" (2).
    public static double[] Lightmap(double[] a)
    {
        Terrain t = T(a[0]);
        int value = (int)a[2];
        if (a[1] == 0)
        {
            t.lightmapIndex = value;
            t.lightmapSize = value * 100;
        }
        else
        {
            t.gameObject.SendMessage(a[1] == 1 ? "SetLightmapIndex" : "ShiftLightmapIndex", value);
        }
        return new double[] { t.lightmapIndex, t.lightmapSize };
    }

    // (terrain, x, z) -> whether the data had trees, and its tree count after
    // a tree at normalised (x, 0.7, z) was added; the caller's record kept.
    public static double[] AddTree(double[] a)
    {
        Terrain t = T(a[0]);
        bool had = t.terrainData.HasTreeInstances();
        TreeInstance instance = new TreeInstance();
        instance.position = new Vector3((float)a[1], 0.7f, (float)a[2]);
        instance.widthScale = 1;
        instance.heightScale = 1;
        instance.color = Color.white;
        instance.lightmapColor = Color.white;
        t.AddTreeInstance(instance);
        TreeInstance[] trees = t.terrainData.treeInstances;
        TreeInstance last = trees[trees.Length - 1];
        return new double[] { B(had), trees.Length, instance.position.y, last.position.y,
                              t.terrainData.GetInterpolatedHeight((float)a[1], (float)a[2]) / kHeight };
    }

    // (terrain, tree prototypes) -> nothing: a prototype list of that many
    // entries of the tree prefab, no trees.
    public static double[] TreePrototypes(double[] a)
    {
        TreePrototype[] prototypes = new TreePrototype[(int)a[1]];
        for (int i = 0; i < prototypes.Length; i++)
        {
            prototypes[i] = new TreePrototype();
            prototypes[i].prefab = TreePrefab();
        }
        T(a[0]).terrainData.treePrototypes = prototypes;
        return new double[0];
    }

    // (x, z) -> RemoveTrees through the terrain's internal entry at (x, z)
    // with radius 0.2 and any prototype: the trees left.
    public static double[] RemoveTrees(double[] a)
    {
        Terrain t = T(0);
        MethodInfo remove = typeof(Terrain).GetMethod("RemoveTrees", kAny);
        remove.Invoke(t, new object[] { new Vector2((float)a[0], (float)a[1]), 0.2f, -1 });
        return new double[] { t.terrainData.treeInstances.Length };
    }

    // -> whether each step of the terrains' reconnection did what it should.
    public static double[] Reconnect(double[] unused)
    {
        Terrain first = T(0), second = T(1);
        // A terrain no longer its data's user becomes one again.
        first.terrainData.RemoveUser(first.gameObject);
        Terrain.ReconnectTerrainData();
        bool userAgain = first.terrainData.HasUser(first.gameObject);
        // A terrain without data is switched off.
        second.terrainData = null;
        Terrain.ReconnectTerrainData();
        ArrayList active = (ArrayList)Static("s_ActiveTerrains");
        return new double[] { B(userAgain), active.Count, B(active.Contains(first)), B(active.Contains(second)),
                              B(second.enabled) };
    }

    // (terrain, x, z, width, height) -> the heights written as a hill of 0.9
    // over the area (normalised x, z and size), through SetHeights.
    public static double[] Hill(double[] a)
    {
        TerrainData data = T(a[0]).terrainData;
        int n = data.heightmapWidth;
        int x0 = (int)(a[1] * (n - 1)), y0 = (int)(a[2] * (n - 1));
        int w = (int)(a[3] * (n - 1)), h = (int)(a[4] * (n - 1));
        float[,] heights = new float[h, w];
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                heights[y, x] = 0.9f;
        data.SetHeights(x0, y0, heights);
        return new double[] { x0, y0, w, h };
    }

    // ------------------------------------------------------------------ handles

    static TerrainRenderer s_Terrain;
    static TreeRenderer s_Trees;
    static DetailRenderer s_Details;

    // (terrain, lightmap index) -> the three handles made directly on the
    // terrain's data at its position: their addresses and lightmap indices.
    public static double[] MakeHandles(double[] a)
    {
        Terrain t = T(a[0]);
        int lightmap = (int)a[1];
        s_Terrain = new TerrainRenderer(t.gameObject.GetInstanceID(), t.terrainData, t.GetPosition(), lightmap);
        s_Trees = new TreeRenderer(t.terrainData, t.GetPosition(), lightmap);
        s_Details = new DetailRenderer(t.terrainData, t.GetPosition(), lightmap);
        s_Terrain.SetLightmapSize(-7);
        return new double[] { Address(s_Terrain), Address(s_Trees), Address(s_Details), s_Terrain.lightmapIndex,
                              s_Trees.lightmapIndex, s_Details.lightmapIndex, B(s_Terrain.terrainData == t.terrainData) };
    }

    // (camera is "Eye": 1, null: 0, destroyed: -1, density) -> nothing: one
    // frame of the handles' steps with the detail density given; what each
    // raised goes to the trace.
    public static double[] DrawHandles(double[] a)
    {
        Camera camera = a[0] > 0 ? CameraNamed("Eye") : null;
        if (a[0] < 0)
        {
            GameObject gone = new GameObject("Gone", typeof(Camera));
            camera = gone.GetComponent<Camera>();
            Object.DestroyImmediate(gone);
        }
        float density = (float)a[1];
        List<string> raised = new List<string>();
        raised.Add(Trace.Raised(() => s_Terrain.RenderStep1(camera, 0, 5, 1000, 0)));
        raised.Add(Trace.Raised(() => s_Terrain.RenderStep2()));
        raised.Add(Trace.Raised(() => s_Terrain.RenderStep3(camera, 0, false)));
        raised.Add(Trace.Raised(() => s_Details.Render(camera, 80, 0, density)));
        raised.Add(Trace.Raised(() => s_Trees.Render(camera, new Light[0], 50, 5000, 5, 50, 0)));
        Trace.Add(string.Join(",", raised.ToArray()));
        return new double[0];
    }

    // (light count) -> nothing: the tree renderer drawn for "Eye" with that
    // many directional lights made for it (one array of all of them).
    public static double[] DrawTreesWithLights(double[] a)
    {
        Light[] lights = new Light[(int)a[0]];
        for (int i = 0; i < lights.Length; i++)
        {
            GameObject go = Keep(new GameObject("Light" + i, typeof(Light)));
            lights[i] = go.GetComponent<Light>();
            lights[i].type = LightType.Directional;
            lights[i].intensity = 0.1f * (i + 1);
        }
        Trace.Add(Trace.Raised(() => s_Trees.Render(CameraNamed("Eye"), lights, 50, 5000, 5, 50, 0)));
        Trace.Add(Trace.Raised(() => s_Trees.Render(CameraNamed("Eye"), null, 50, 5000, 5, 50, 0)));
        return new double[0];
    }

    // -> the handles' addresses after Dispose, Cleanup and Dispose, then what
    // a later call on each raised (traced); a second Dispose too.
    public static double[] ReleaseHandles(double[] unused)
    {
        s_Terrain.Dispose();
        s_Trees.Cleanup();
        s_Details.Dispose();
        double[] addresses = { Address(s_Terrain), Address(s_Trees), Address(s_Details) };
        List<string> raised = new List<string>();
        raised.Add(Trace.Raised(() => s_Terrain.ReloadAll()));
        raised.Add(Trace.Raised(() => { int i = s_Terrain.lightmapIndex; }));
        raised.Add(Trace.Raised(() => s_Terrain.SetLightmapSize(1)));
        raised.Add(Trace.Raised(() => s_Trees.ReloadTrees()));
        raised.Add(Trace.Raised(() => s_Trees.Cleanup()));
        raised.Add(Trace.Raised(() => s_Details.ReloadAllDetails()));
        raised.Add(Trace.Raised(() => s_Details.Dispose()));
        Trace.Add(string.Join(",", raised.ToArray()));
        return addresses;
    }

    // A light and "Eye" for the shadow casters' entry: what each form raised.
    public static double[] ShadowCasters(double[] unused)
    {
        Terrain t = T(0);
        TreeRenderer trees = new TreeRenderer(t.terrainData, t.GetPosition(), -1);
        Light light = Keep(new GameObject("Sun", typeof(Light))).GetComponent<Light>();
        Camera eye = CameraNamed("Eye");
        List<string> raised = new List<string>();
        raised.Add(Trace.Raised(() => trees.RenderShadowCasters(light, eye, 50, 10, 0)));
        raised.Add(Trace.Raised(() => trees.RenderShadowCasters(null, eye, 50, 10, 0)));
        raised.Add(Trace.Raised(() => trees.RenderShadowCasters(light, null, 50, 10, 0)));
        raised.Add(Trace.Raised(() => Terrain.CullAllTerrainsShadowCaster(light)));
        trees.Cleanup();
        Trace.Add(string.Join(",", raised.ToArray()));
        return new double[0];
    }

    // ------------------------------------------------------------------ records

    // The managed records' sizes and field offsets, for the layout test.
    public static double[] Layouts(double[] unused)
    {
        List<double> r = new List<double>();
        r.Add(Marshal.SizeOf(typeof(TreeInstance)));
        foreach (string name in new string[] { "m_Position", "m_WidthScale", "m_HeightScale", "m_Color", "m_LightmapColor",
                                               "m_Index", "m_SortDistance" })
            r.Add(Marshal.OffsetOf(typeof(TreeInstance), name).ToInt32());
        return r.ToArray();
    }

    // A tree record's 36 bytes as the engine keeps them: the array's first
    // element written by the native side, read field by field here.
    public static double[] TreeBlock(double[] unused)
    {
        TerrainData data = MakeData(33, false);
        TreePrototype prototype = new TreePrototype();
        data.treePrototypes = new TreePrototype[] { prototype, prototype, prototype };
        TreeInstance tree = new TreeInstance();
        tree.position = new Vector3(0.25f, 0.5f, 0.75f);
        tree.widthScale = 1.5f;
        tree.heightScale = 2.5f;
        tree.color = new Color32(10, 20, 30, 40);
        tree.lightmapColor = new Color32(50, 60, 70, 80);
        tree.index = 2;
        tree.sortDistance = 9.5f;
        data.treeInstances = new TreeInstance[] { tree, tree };
        TreeInstance back = data.treeInstances[1];
        Color32 c = back.color, l = back.lightmapColor;
        return new double[] { data.treeInstances.Length, back.position.x, back.position.y, back.position.z, back.widthScale,
                              back.heightScale, c.r, c.g, c.b, c.a, l.r, l.g, l.b, l.a, back.index, back.sortDistance };
    }

    // The prototypes' and instances' defaults and conversions.
    public static double[] PrototypeDefaults(double[] unused)
    {
        List<double> r = new List<double>();
        TreePrototype tree = new TreePrototype();
        r.Add(B(tree.prefab == null));
        r.Add(tree.bendFactor);
        DetailPrototype detail = new DetailPrototype();
        r.Add(B(detail.prototype == null));
        r.Add(B(detail.prototypeTexture == null));
        Color healthy = detail.healthyColor, dry = detail.dryColor;
        r.AddRange(new double[] { healthy.r, healthy.g, healthy.b, healthy.a, dry.r, dry.g, dry.b, dry.a });
        r.AddRange(new double[] { detail.minWidth, detail.maxWidth, detail.minHeight, detail.maxHeight, detail.noiseSpread,
                                  detail.bendFactor, (int)detail.renderMode, B(detail.usePrototypeMesh) });
        detail.usePrototypeMesh = true;
        r.Add((int)FieldOf(typeof(DetailPrototype), "m_UsePrototypeMesh").GetValue(detail));
        r.Add(B(FieldOf(typeof(DetailPrototype), "m_UsePrototypeMesh").FieldType == typeof(int)));
        SetPrivate(detail, "m_UsePrototypeMesh", 7);
        r.Add(B(detail.usePrototypeMesh));
        SplatPrototype splat = new SplatPrototype();
        r.AddRange(new double[] { B(splat.texture == null), splat.tileSize.x, splat.tileSize.y, splat.tileOffset.x,
                                  splat.tileOffset.y });
        TreeInstance instance = new TreeInstance();
        Color none = instance.color;
        r.AddRange(new double[] { none.r, none.g, none.b, none.a, instance.index, instance.widthScale });
        // Colours go through 8-bit channels: 0.5 is 128 and back 128 / 255.
        instance.color = new Color(0.5f, 1.2f, -0.1f, 0.25f);
        Color read = instance.color;
        Color32 bytes = (Color32)FieldOf(typeof(TreeInstance), "m_Color").GetValue(instance);
        r.AddRange(new double[] { bytes.r, bytes.g, bytes.b, bytes.a, read.r, read.g, read.b, read.a });
        return r.ToArray();
    }

    // Each prototype class through a terrain data and back, every field.
    public static double[] PrototypeRoundTrips(double[] unused)
    {
        TerrainData data = MakeData(33, false);
        List<double> r = new List<double>();
        GameObject prefab = TreePrefab();
        Texture2D texture = Keep(new Texture2D(4, 4));

        TreePrototype tree = new TreePrototype();
        tree.prefab = prefab;
        tree.bendFactor = 0.75f;
        data.treePrototypes = new TreePrototype[] { tree, new TreePrototype() };
        TreePrototype[] trees = data.treePrototypes;
        r.AddRange(new double[] { trees.Length, B(trees[0].prefab == prefab), trees[0].bendFactor, B(trees[1].prefab == null),
                                  B(trees[0] != tree), B(data.treePrototypes[0] != trees[0]) });

        DetailPrototype detail = new DetailPrototype();
        detail.prototype = prefab;
        detail.prototypeTexture = texture;
        detail.healthyColor = new Color(0.1f, 0.2f, 0.3f, 0.4f);
        detail.dryColor = new Color(0.5f, 0.6f, 0.7f, 0.8f);
        detail.minWidth = 1.25f;
        detail.maxWidth = 2.5f;
        detail.minHeight = 0.5f;
        detail.maxHeight = 3.5f;
        detail.noiseSpread = 0.375f;
        detail.bendFactor = 0.625f;
        detail.renderMode = DetailDrawMode.VertexLit;
        detail.usePrototypeMesh = true;
        data.detailPrototypes = new DetailPrototype[] { detail };
        DetailPrototype d = data.detailPrototypes[0];
        r.AddRange(new double[] { data.detailPrototypes.Length, B(d.prototype == prefab), B(d.prototypeTexture == texture),
                                  d.healthyColor.r, d.healthyColor.g, d.healthyColor.b, d.healthyColor.a,
                                  d.dryColor.r, d.dryColor.g, d.dryColor.b, d.dryColor.a,
                                  d.minWidth, d.maxWidth, d.minHeight, d.maxHeight, d.noiseSpread, d.bendFactor,
                                  (int)d.renderMode, B(d.usePrototypeMesh) });

        SplatPrototype splat = new SplatPrototype();
        splat.texture = texture;
        splat.tileSize = new Vector2(3, 4);
        splat.tileOffset = new Vector2(0.5f, 0.25f);
        data.splatPrototypes = new SplatPrototype[] { splat, new SplatPrototype() };
        SplatPrototype[] splats = data.splatPrototypes;
        r.AddRange(new double[] { splats.Length, B(splats[0].texture == texture), splats[0].tileSize.x, splats[0].tileSize.y,
                                  splats[0].tileOffset.x, splats[0].tileOffset.y, B(splats[1].texture == null),
                                  splats[1].tileSize.x, data.alphamapLayers });

        // Null arrays and null elements raise and change nothing.
        Trace.Add(Trace.Raised(() => data.treePrototypes = null));
        Trace.Add(Trace.Raised(() => data.treePrototypes = new TreePrototype[] { tree, null }));
        Trace.Add(Trace.Raised(() => data.detailPrototypes = new DetailPrototype[] { null }));
        Trace.Add(Trace.Raised(() => data.splatPrototypes = null));
        Trace.Add(Trace.Raised(() => data.treeInstances = null));
        r.AddRange(new double[] { data.treePrototypes.Length, data.detailPrototypes.Length, data.splatPrototypes.Length });
        return r.ToArray();
    }

    // ------------------------------------------------------------------ terrain data

    static TerrainData s_Data;

    // (resolution request) -> the adjusted size, then the data's width,
    // height, resolution and scale once it is set; then its size.
    public static double[] Resolution(double[] a)
    {
        TerrainData data = MakeData(33, false);
        int request = (int)a[0];
        int adjusted = data.GetAdjustedSize(request);
        data.heightmapResolution = request;
        data.size = new Vector3(100, 30, 50);
        Vector3 scale = data.heightmapScale, size = data.size;
        return new double[] { adjusted, data.heightmapWidth, data.heightmapHeight, data.heightmapResolution, scale.x,
                              scale.y, scale.z, size.x, size.y, size.z };
    }

    static TerrainData Data33()
    {
        if (s_Data == null)
            s_Data = MakeData(33, false);
        return s_Data;
    }

    // (value) -> what a height written as the value reads back: the
    // normalised value, GetHeight in world units (height 30).
    public static double[] Quantise(double[] a)
    {
        TerrainData data = Data33();
        data.size = new Vector3(32, 30, 32);
        data.SetHeights(3, 4, new float[,] { { (float)a[0] } });
        return new double[] { data.GetHeights(3, 4, 1, 1)[0, 0], data.GetHeight(3, 4) };
    }

    // The orientation: a 2 x 3 block at (xBase 5, yBase 7) lands [row = y,
    // column = x]; what is read around it.
    public static double[] Orientation(double[] unused)
    {
        TerrainData data = Data33();
        data.SetHeights(0, 0, new float[33, 33]);
        float[,] block = { { 0.1f, 0.2f, 0.3f }, { 0.4f, 0.5f, 0.6f } };
        data.SetHeights(5, 7, block);
        float[,] read = data.GetHeights(4, 6, 5, 4);
        List<double> r = new List<double>();
        r.Add(read.GetLength(0));
        r.Add(read.GetLength(1));
        for (int y = 0; y < read.GetLength(0); y++)
            for (int x = 0; x < read.GetLength(1); x++)
                r.Add(Math.Round(read[y, x] * 32766));
        r.Add(Math.Round(data.GetHeight(7, 8) / data.size.y * 32766));
        return r.ToArray();
    }

    // (xBase, yBase, width, height) -> what GetHeights raised, traced, and
    // the array's shape when it did not.
    public static double[] GetArea(double[] a)
    {
        TerrainData data = Data33();
        float[,] read = null;
        Trace.Add(Trace.Raised(() => read = data.GetHeights((int)a[0], (int)a[1], (int)a[2], (int)a[3])));
        return read == null ? new double[0] : new double[] { read.GetLength(0), read.GetLength(1) };
    }

    // (xBase, yBase, width, height) -> what SetHeights of a block of 0.75
    // raised (traced); whether any sample changed.
    public static double[] SetArea(double[] a)
    {
        TerrainData data = Data33();
        data.SetHeights(0, 0, new float[33, 33]);
        float[,] block = new float[(int)a[3], (int)a[2]];
        for (int y = 0; y < block.GetLength(0); y++)
            for (int x = 0; x < block.GetLength(1); x++)
                block[y, x] = 0.75f;
        Trace.Add(Trace.Raised(() => data.SetHeights((int)a[0], (int)a[1], block)));
        float[,] all = data.GetHeights(0, 0, 33, 33);
        int changed = 0;
        foreach (float h in all)
            if (h != 0)
                changed++;
        return new double[] { changed };
    }

    // The alpha maps: the layer check and a round trip, the textures.
    public static double[] Alphamaps(double[] unused)
    {
        TerrainData data = MakeData(33, false);
        List<double> r = new List<double>();
        r.Add(data.alphamapTextures.Length);
        SplatPrototype[] splats = { new SplatPrototype(), new SplatPrototype() };
        splats[0].texture = Keep(new Texture2D(4, 4));
        splats[1].texture = splats[0].texture;
        data.splatPrototypes = splats;
        data.alphamapResolution = 8;
        r.Add(data.alphamapResolution);
        data.alphamapResolution = 32;
        r.AddRange(new double[] { data.alphamapLayers, data.alphamapWidth, data.alphamapHeight, data.alphamapTextureCount,
                                  data.alphamapTextures.Length, B(data.alphamapTextures[0] == data.GetAlphamapTexture(0)),
                                  B(data.GetAlphamapTexture(5) == null), B(data.GetAlphamapTexture(-1) == null) });
        // A fresh map: all weight on the first layer.
        float[,,] fresh = data.GetAlphamaps(0, 0, 32, 32);
        r.AddRange(new double[] { fresh.GetLength(0), fresh.GetLength(1), fresh.GetLength(2), fresh[3, 5, 0], fresh[3, 5, 1] });
        // [row, column, layer]: a 2 x 3 block at (x 4, y 6).
        float[,,] block = new float[2, 3, 2];
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++)
            {
                block[y, x, 0] = 0.25f;
                block[y, x, 1] = 0.75f;
            }
        data.SetAlphamaps(4, 6, block);
        float[,,] back = data.GetAlphamaps(4, 6, 3, 2);
        r.AddRange(new double[] { back[1, 2, 0], back[1, 2, 1], data.GetAlphamaps(7, 6, 1, 1)[0, 0, 0] });
        // The layer check: nothing written.
        float[,,] wrong = new float[2, 2, 3];
        Trace.Add(Trace.Raised(() => data.SetAlphamaps(0, 0, wrong)));
        r.Add(data.GetAlphamaps(0, 0, 1, 1)[0, 0, 0]);
        data.baseMapResolution = 5000;
        r.Add(data.baseMapResolution);
        return r.ToArray();
    }

    // Detail layers and settings: a round trip, the supported layers, the
    // resolution rules, the waving grass.
    public static double[] Details(double[] unused)
    {
        TerrainData data = MakeData(33, false);
        List<double> r = new List<double>();
        DetailPrototype one = new DetailPrototype(), two = new DetailPrototype();
        data.detailPrototypes = new DetailPrototype[] { one, two };
        data.SetDetailResolution(100, 16);
        r.AddRange(new double[] { data.detailResolution, data.detailWidth, data.detailHeight, data.detailResolutionPerPatch });
        data.SetDetailResolution(64, 4);
        r.AddRange(new double[] { data.detailResolution, data.detailResolutionPerPatch });
        data.SetDetailResolution(64, 16);
        int[,] layer = new int[3, 5];
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++)
                layer[y, x] = 1 + x + 10 * y;
        data.SetDetailLayer(20, 14, 1, layer);
        int[,] back = data.GetDetailLayer(19, 14, 7, 4, 1);
        r.AddRange(new double[] { back.GetLength(0), back.GetLength(1), back[0, 0], back[0, 1], back[2, 5], back[3, 1] });
        int[] supported = data.GetSupportedLayers(16, 0, 16, 16);
        r.Add(supported.Length);
        foreach (int s in supported)
            r.Add(s);
        r.Add(data.GetSupportedLayers(40, 40, 8, 8).Length);
        data.wavingGrassStrength = 0.3f;
        data.wavingGrassAmount = 0.6f;
        data.wavingGrassSpeed = 0.9f;
        data.wavingGrassTint = new Color(0.1f, 0.2f, 0.3f, 0.4f);
        Color tint = data.wavingGrassTint;
        r.AddRange(new double[] { data.wavingGrassStrength, data.wavingGrassAmount, data.wavingGrassSpeed, tint.r, tint.g, tint.b,
                                  tint.a });
        return r.ToArray();
    }

    // Trees through the data: add, replace, remove by radius and prototype,
    // recalculate, the editor-only removal.
    public static double[] Trees(double[] unused)
    {
        TerrainData data = MakeData(33, true);
        List<double> r = new List<double>();
        TreePrototype p = new TreePrototype();
        data.treePrototypes = new TreePrototype[] { p, p };
        r.Add(B(data.HasTreeInstances()));
        TreeInstance[] trees = new TreeInstance[4];
        float[] xs = { 0.5f, 0.7f, 0.5f, 0.9f };
        for (int i = 0; i < 4; i++)
        {
            trees[i].position = new Vector3(xs[i], 0.9f, 0.5f);
            trees[i].index = i % 2;
            trees[i].widthScale = 1;
        }
        data.treeInstances = trees;
        TreeInstance[] back = data.treeInstances;
        // Each height recomputed from the terrain under the tree.
        r.AddRange(new double[] { back.Length, back[1].position.x,
                                  back[1].position.y - data.GetInterpolatedHeight(0.7f, 0.5f) / data.size.y, back[1].index,
                                  B(data.HasTreeInstances()) });
        // At the radius exactly it goes; only prototype 1.
        r.Add(data.RemoveTrees(new Vector2(0.5f, 0.5f), 0.2f, 1));
        r.Add(data.treeInstances.Length);
        r.Add(data.RemoveTrees(new Vector2(0.5f, 0.5f), 0.2f, -1));
        r.Add(data.treeInstances.Length);
        r.Add(data.treeInstances[0].position.x);
        // Heights changed under the tree: its y follows once recalculated.
        data.SetHeightsDelayLOD(0, 0, new float[33, 33]);
        r.Add(data.treeInstances[0].position.y);
        data.RecalculateTreePositions();
        r.Add(data.treeInstances[0].position.y);
        data.RemoveTreePrototype(0);
        data.RemoveDetailPrototype(0);
        r.Add(data.treePrototypes.Length);
        return r.ToArray();
    }

    // Heights written with the level of detail delayed: the patches to
    // recompute, once.
    public static double[] DelayedLod(double[] unused)
    {
        TerrainData data = MakeData(65, false);
        List<double> r = new List<double>();
        r.Add(data.ComputeDelayedLod().Length);
        float[,] bump = new float[3, 3];
        bump[1, 1] = 1;
        data.SetHeightsDelayLOD(40, 40, bump);
        int[] patches = data.ComputeDelayedLod();
        r.Add(patches.Length);
        r.Add(data.ComputeDelayedLod().Length);
        r.Add(data.GetHeights(41, 41, 1, 1)[0, 0]);
        r.Add(data.GetSteepness(0.1f, 0.1f));
        Vector3 normal = data.GetInterpolatedNormal(0.1f, 0.1f);
        r.AddRange(new double[] { normal.x, normal.y, normal.z });
        return r.ToArray();
    }

    static GameObject s_Listener;

    // -> nothing: a data with a user script on an object of its own.
    public static double[] Listen(double[] unused)
    {
        s_Data = MakeData(33, false);
        s_Listener = Keep(new GameObject("Listener", typeof(TerrainChangeListener)));
        s_Data.AddUser(s_Listener);
        return new double[] { B(s_Data.HasUser(s_Listener)) };
    }

    // (change) -> nothing: one change of the data that tells its users.
    public static double[] Change(double[] a)
    {
        TerrainData data = s_Data;
        switch ((int)a[0])
        {
        case 0: data.SetHeights(1, 1, new float[,] { { 0.5f } }); break;
        case 1: data.heightmapResolution = 65; break;
        case 2: data.size = new Vector3(10, 10, 10); break;
        case 3: data.SetHeightsDelayLOD(1, 1, new float[,] { { 0.5f } }); break;
        case 4:
            data.treePrototypes = new TreePrototype[] { new TreePrototype() };
            TreeInstance tree = new TreeInstance();
            data.AddTree(ref tree);
            break;
        case 5: data.treeInstances = new TreeInstance[0]; break;
        case 6: data.RefreshPrototypes(); break;
        case 7: data.detailPrototypes = new DetailPrototype[] { new DetailPrototype() }; break;
        case 8:
            data.SetDetailResolution(32, 16);
            data.SetDetailLayer(0, 0, 0, new int[,] { { 3 } });
            break;
        case 9: Object.DestroyImmediate(data); s_Data = null; break;
        case 10: data.RemoveUser(s_Listener); break;
        case 11: data.AddUser(s_Listener); break;
        }
        return new double[0];
    }

    // ------------------------------------------------------------------ colliders, wind, trees, text

    // (action) -> the ray down at the middle of T0: hit, height; the
    // collider's data is T0's (0), another data (1), null (2), T0's again
    // (3), as it is (4); the collider's instance ID.
    public static double[] ColliderData(double[] a)
    {
        TerrainCollider collider = T(0).GetComponent<TerrainCollider>();
        switch ((int)a[0])
        {
        case 0: collider.terrainData = T(0).terrainData; break;
        case 1:
            TerrainData other = MakeData(33, false);
            other.size = new Vector3(kSide, kHeight, kSide);
            other.SetHeights(0, 0, FilledHeights(33, 0.25f));
            collider.terrainData = other;
            break;
        case 2: collider.terrainData = null; break;
        case 3: collider.terrainData = T(0).terrainData; break;
        }
        RaycastHit hit;
        bool found = Physics.Raycast(new Vector3(kSide * 0.5f, 1000, kSide * 0.5f), new Vector3(0, -1, 0), out hit);
        return new double[] { B(found), found ? hit.point.y : 0, B(collider.terrainData == null), collider.GetInstanceID() };
    }

    static float[,] FilledHeights(int n, float value)
    {
        float[,] heights = new float[n, n];
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                heights[y, x] = value;
        return heights;
    }

    // A wind zone's defaults, then values stored as given.
    public static double[] Wind(double[] unused)
    {
        WindZone zone = Keep(new GameObject("Wind", typeof(WindZone))).GetComponent<WindZone>();
        List<double> r = new List<double>();
        r.AddRange(new double[] { (int)zone.mode, zone.radius, zone.windMain, zone.windTurbulence, zone.windPulseMagnitude,
                                  zone.windPulseFrequency, B(zone.enabled) });
        zone.mode = (WindZoneMode)7;
        zone.radius = -5;
        zone.windMain = 1e6f;
        zone.windTurbulence = -2;
        zone.windPulseMagnitude = float.PositiveInfinity;
        zone.windPulseFrequency = -0.25f;
        r.AddRange(new double[] { (int)zone.mode, zone.radius, zone.windMain, zone.windTurbulence,
                                  B(float.IsPositiveInfinity(zone.windPulseMagnitude)), zone.windPulseFrequency });
        zone.mode = WindZoneMode.WithinRadius;
        r.Add((int)zone.mode);
        return r.ToArray();
    }

    // A tree component's data: null whatever was set.
    public static double[] TreeData(double[] unused)
    {
        GameObject go = Keep(new GameObject("TreeComponent", typeof(Tree)));
        Tree tree = go.GetComponent<Tree>();
        double before = B(tree.data == null);
        tree.data = Keep(ScriptableObject.CreateInstance<TerrainTreeData>());
        return new double[] { before, B(tree.data == null) };
    }

    // (index) -> the raw text asset "texts/<name>": its text's length, its
    // bytes' length and sum, and whether two reads gave two arrays; the text
    // traced between brackets.
    public static double[] RawText(double[] a)
    {
        string[] names = { "valid", "invalid", "zero", "empty" };
        TextAsset asset = (TextAsset)Resources.Load("texts/" + names[(int)a[0]], typeof(TextAsset));
        if (asset == null)
            return new double[] { -1 };
        byte[] bytes = asset.bytes;
        double sum = 0;
        foreach (byte b in bytes)
            sum += b;
        Trace.Add("[" + asset.text + "]");
        return new double[] { asset.text.Length, bytes.Length, sum, B(!ReferenceEquals(bytes, asset.bytes)) };
    }

    // What each destroyed receiver raised, traced: a terrain data, a
    // collider, a wind zone and a tree component.
    public static double[] Destroyed(double[] unused)
    {
        TerrainData data = new TerrainData();
        GameObject go = new GameObject("Doomed", typeof(TerrainCollider), typeof(WindZone), typeof(Tree));
        TerrainCollider collider = go.GetComponent<TerrainCollider>();
        WindZone zone = go.GetComponent<WindZone>();
        Tree tree = go.GetComponent<Tree>();
        Object.DestroyImmediate(data);
        Object.DestroyImmediate(go);
        List<string> raised = new List<string>();
        raised.Add(Trace.Raised(() => { int w = data.heightmapWidth; }));
        raised.Add(Trace.Raised(() => data.SetHeights(0, 0, new float[1, 1])));
        raised.Add(Trace.Raised(() => { TreeInstance[] t = data.treeInstances; }));
        raised.Add(Trace.Raised(() => { TerrainData d = collider.terrainData; }));
        raised.Add(Trace.Raised(() => { float r = zone.radius; }));
        raised.Add(Trace.Raised(() => { ScriptableObject s = tree.data; }));
        TerrainData unset = null;
        raised.Add(Trace.Raised(() => { int w = unset.heightmapWidth; }));
        Trace.Add(string.Join(",", raised.ToArray()));
        return new double[0];
    }

    // ------------------------------------------------------------------ bad areas

    // (case) -> nothing: one bad area call on a 33 x 33 data with two
    // layers of alpha maps (32 x 32), a detail prototype (detail grid 32)
    // and two tree prototypes; what it raised goes to the trace.
    public static double[] BadArea(double[] a)
    {
        TerrainData data = MakeData(33, false);
        data.splatPrototypes = new SplatPrototype[] { new SplatPrototype(), new SplatPrototype() };
        data.alphamapResolution = 32;
        data.detailPrototypes = new DetailPrototype[] { new DetailPrototype() };
        data.SetDetailResolution(32, 16);
        data.treePrototypes = new TreePrototype[] { new TreePrototype(), new TreePrototype() };
        const int big = int.MaxValue, small = int.MinValue;
        Action call = null;
        switch ((int)a[0])
        {
        // Heights read.
        case 0: call = () => data.GetHeights(-1, 0, 2, 2); break;
        case 1: call = () => data.GetHeights(0, 0, -2, 2); break;
        case 2: call = () => data.GetHeights(0, 0, 2, -2); break;
        case 3: call = () => data.GetHeights(32, 0, 2, 1); break;
        case 4: call = () => data.GetHeights(0, 1, 1, big); break;
        case 5: call = () => data.GetHeights(big, big, big, big); break;
        // Heights written.
        case 6: call = () => data.SetHeights(small, 0, new float[1, 1]); break;
        case 7: call = () => data.SetHeights(big, 0, new float[1, 1]); break;
        case 8: call = () => data.Internal_SetHeights(0, 0, 3, 3, new float[2, 2]); break;
        case 9: call = () => data.Internal_SetHeights(0, 0, 2, 8, new float[4, 4]); break;
        case 10: call = () => data.Internal_SetHeights(0, 0, -1, 1, new float[1, 1]); break;
        case 11: call = () => data.Internal_SetHeights(31, 31, big, big, new float[2, 2]); break;
        case 12: call = () => data.SetHeightsDelayLOD(32, 32, new float[2, 2]); break;
        case 13: call = () => data.SetHeightsDelayLOD(-5, -5, new float[2, 2]); break;
        case 14: call = () => data.Internal_SetHeightsDelayLOD(0, 0, 4, 1, new float[1, 3]); break;
        case 15: call = () => data.Internal_SetHeights(0, 0, 1, 1, null); break;
        case 16:
            float[,] nan = new float[2, 2];
            nan[0, 0] = float.NaN;
            nan[1, 1] = float.PositiveInfinity;
            nan[0, 1] = float.NegativeInfinity;
            call = () => data.SetHeights(0, 0, nan);
            break;
        // Alpha maps.
        case 17: call = () => data.GetAlphamaps(-1, 0, 1, 1); break;
        case 18: call = () => data.GetAlphamaps(31, 31, 2, 2); break;
        case 19: call = () => data.GetAlphamaps(0, 0, big, 1); break;
        case 20: call = () => data.GetAlphamaps(0, 0, 1, -1); break;
        case 21: call = () => data.SetAlphamaps(31, 0, new float[1, 2, 2]); break;
        case 22: call = () => data.SetAlphamaps(small, small, new float[1, 1, 2]); break;
        case 23: call = () => data.Internal_SetAlphamaps(0, 0, 4, 4, new float[2, 2, 2]); break;
        case 24: call = () => data.Internal_SetAlphamaps(0, 0, 2, 2, new float[2, 2, 1]); break;
        case 25: call = () => data.Internal_SetAlphamaps(0, 0, 1, 1, null); break;
        // Detail layers: negative sizes and short arrays refused, the rest clamped.
        case 26: call = () => data.GetDetailLayer(0, 0, -1, 4, 0); break;
        case 27: call = () => data.GetDetailLayer(-10, -10, 20, 20, 0); break;
        case 28: call = () => data.GetDetailLayer(30, 30, 20, 20, 0); break;
        case 29: call = () => data.Internal_SetDetailLayer(0, 0, 8, 8, 0, new int[2, 2]); break;
        case 30: call = () => data.Internal_SetDetailLayer(0, 0, 2, -2, 0, new int[2, 2]); break;
        case 31: call = () => data.SetDetailLayer(28, 28, 0, new int[8, 8]); break;
        case 32: call = () => data.SetDetailLayer(small, big, 0, new int[2, 2]); break;
        case 33: call = () => data.GetSupportedLayers(big, big, big, big); break;
        case 34: call = () => data.GetSupportedLayers(0, 0, -4, 4); break;
        case 35: call = () => data.SetDetailLayer(0, 0, 5, new int[2, 2]); break;
        case 36: call = () => data.GetDetailLayer(0, 0, 2, 2, -1); break;
        // Trees outside the prototypes.
        case 37:
            TreeInstance stray = new TreeInstance();
            stray.index = 9;
            // Kept, and drawn as no tree.
            call = () =>
            {
                data.treeInstances = new TreeInstance[] { stray };
                TreeRenderer trees = new TreeRenderer(data, Vector3.zero, -1);
                trees.Render(CameraNamed("Eye"), new Light[0], 50, 5000, 5, 50, 0);
                trees.Cleanup();
            };
            break;
        case 38:
            TreeInstance negative = new TreeInstance();
            negative.index = -3;
            call = () => data.AddTree(ref negative);
            break;
        // Sizes.
        case 39: call = () => data.heightmapResolution = big; break;
        case 40: call = () => data.heightmapResolution = small; break;
        case 41: call = () => data.SetDetailResolution(32, 0); break;
        case 42: call = () => data.SetDetailResolution(160, big); break;
        case 43: call = () => data.SetDetailResolution(-64, -16); break;
        case 44: call = () => data.alphamapResolution = big; break;
        case 45: call = () => data.baseMapResolution = small; break;
        case 46: call = () => data.GetHeight(big, small); break;
        case 47: call = () => data.GetInterpolatedHeight(float.NaN, 1e30f); break;
        case 48: call = () => data.GetAlphamapTexture(big); break;
        case 49: call = () => data.RemoveTrees(new Vector2(float.NaN, 0), float.PositiveInfinity, big); break;
        }
        Trace.Add(Trace.Raised(call));
        // The data is still whole: its sizes and one read of each kind.
        List<double> r = new List<double>();
        r.AddRange(new double[] { data.heightmapWidth, data.alphamapResolution, data.detailResolution,
                                  data.treeInstances.Length });
        r.Add(data.GetHeights(0, 0, data.heightmapWidth, data.heightmapHeight).Length);
        r.Add(data.GetAlphamaps(0, 0, data.alphamapResolution, data.alphamapResolution).Length);
        if (data.detailResolution > 0)
            r.Add(data.GetDetailLayer(0, 0, data.detailResolution, data.detailResolution, 0).Length);
        return r.ToArray();
    }
}
