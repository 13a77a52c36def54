using System;
using System.Collections;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // Which parts of a terrain are drawn.
    [Flags]
    public enum TerrainDrawFlags
    {
        None = 0,
        Heightmap = 1,
        Trees = 2,
        Details = 4,
        All = 7,
    }

    // What changed in a terrain data, as "OnTerrainChanged" carries it.
    [Flags]
    public enum TerrainChangedFlags
    {
        None = 0,
        HeightsChanged = 1,
        TreesChanged = 2,
        HeightsChangedDelayedLod = 4,
        RebuildAll = 8,
        DirtyDetails = 16,
        DataDestroyed = 256,
    }

    // The native renderers one camera draws a terrain with.
    internal sealed class TerrainCameraRenderers
    {
        public Camera camera;
        public TerrainRenderer terrain;
        public TreeRenderer trees;
        public DetailRenderer details;
        // Time.renderedFrameCount when last handed out.
        public int lastUsedFrame;

        public TerrainCameraRenderers()
        {
        }
    }

    // Puts a terrain data asset into the scene and draws it: every camera's
    // cull calls CullAllTerrains, which runs the native render steps of each
    // enabled terrain for that camera, with one set of native renderers per
    // camera, kept while the camera uses it.
    public sealed class Terrain : MonoBehaviour
    {
        // A record not handed out for more frames than this is released.
        const int kRendererLifetime = 100;
        // Distances at or below this draw nothing.
        const float kMinimumDistance = 0.001f;

        [SerializeField] TerrainData m_TerrainData;
        [SerializeField] Terrain m_LeftNeighbor;
        [SerializeField] Terrain m_RightNeighbor;
        [SerializeField] Terrain m_BottomNeighbor;
        [SerializeField] Terrain m_TopNeighbor;
        [NonSerialized] List<TerrainCameraRenderers> m_Renderers = new List<TerrainCameraRenderers>();
        [SerializeField] float m_TreeDistance = 5000.0f;
        [SerializeField] float m_BillboardStart = 50.0f;
        [SerializeField] float m_CrossFadeLength = 5.0f;
        [SerializeField] int m_MaxMeshTrees = 50;
        [SerializeField] float m_DetailDistance = 80.0f;
        [SerializeField] float m_DetailDensity = 1.0f;
        [SerializeField] float m_PixelError = 5.0f;
        [SerializeField] float m_BaseMapDistance = 1000.0f;
        [SerializeField] int m_MaxLod = 0;
        [SerializeField] bool m_CastShadows = true;
        [SerializeField] int m_LightmapIndex = -1;
        [SerializeField] int m_LightmapSize = 1024;
        [NonSerialized] Vector3 m_LastPosition = new Vector3(0.0f, 0.0f, 0.0f);
        [SerializeField] bool m_DrawTreesAndDetails = true;
        [SerializeField] TerrainDrawFlags m_RenderFlags = TerrainDrawFlags.All;
        [NonSerialized] TerrainChangedFlags m_PendingChanges = TerrainChangedFlags.None;

        // Every enabled terrain, in the order they were enabled; the ones that
        // passed the layer test in the cull under way (cleared, never remade);
        // the terrain enabled last.
        static ArrayList s_ActiveTerrains = new ArrayList();
        static ArrayList s_CulledTerrains = new ArrayList();
        static Terrain s_ActiveTerrain;

        public Terrain()
        {
        }

        public TerrainData terrainData { get { return m_TerrainData; } set { m_TerrainData = value; } }
        public float treeDistance { get { return m_TreeDistance; } set { m_TreeDistance = value; } }
        public float billboardStart { get { return m_BillboardStart; } set { m_BillboardStart = value; } }
        public float crossFadeLength { get { return m_CrossFadeLength; } set { m_CrossFadeLength = value; } }
        public int maxMeshTrees { get { return m_MaxMeshTrees; } set { m_MaxMeshTrees = value; } }
        public float detailDistance { get { return m_DetailDistance; } set { m_DetailDistance = value; } }

        public float detailDensity
        {
            get { return m_DetailDensity; }
            set
            {
                float clamped = Mathf.Clamp(value, 0.0f, 1.0f);
                bool changed = clamped != m_DetailDensity;
                m_DetailDensity = clamped;
                if (!changed)
                    return;
                for (int i = 0; i < m_Renderers.Count; i++)
                    m_Renderers[i].details.ReloadAllDetails();
            }
        }

        public float pixelError { get { return m_PixelError; } set { m_PixelError = value; } }
        public int maxLod { get { return m_MaxLod; } set { m_MaxLod = value; } }
        public float baseMapDistance { get { return m_BaseMapDistance; } set { m_BaseMapDistance = value; } }
        public float splatDistance { get { return m_BaseMapDistance; } set { m_BaseMapDistance = value; } }
        public bool castShadows { get { return m_CastShadows; } set { m_CastShadows = value; } }

        public int lightmapIndex
        {
            get { return m_LightmapIndex; }
            set { SetLightmapIndex(value); }
        }

        public int lightmapSize
        {
            get { return m_LightmapSize; }
            set
            {
                m_LightmapSize = value > 0 ? value : 1;
                for (int i = 0; i < m_Renderers.Count; i++)
                    m_Renderers[i].terrain.SetLightmapSize(value);
            }
        }

        public TerrainDrawFlags renderFlags { get { return m_RenderFlags; } set { m_RenderFlags = value; } }

        public static Terrain activeTerrain
        {
            get { return s_ActiveTerrain; }
        }

        // The height of the surface under a world position, from the
        // terrain's origin.
        public float SampleHeight(Vector3 worldPosition)
        {
            Vector3 offset = worldPosition - GetPosition();
            Vector3 size = m_TerrainData.size;
            return m_TerrainData.GetInterpolatedHeight(offset.x / size.x, offset.z / size.z);
        }

        public static GameObject CreateTerrainGameObject(TerrainData assignTerrain)
        {
            GameObject created = new GameObject("Terrain", typeof(Terrain), typeof(TerrainCollider));
            created.isStatic = true;
            Terrain terrain = created.GetComponent(typeof(Terrain)) as Terrain;
            TerrainCollider collider = created.GetComponent(typeof(TerrainCollider)) as TerrainCollider;
            collider.terrainData = assignTerrain;
            terrain.terrainData = assignTerrain;
            // The engine enabled the component before it had data: now it
            // becomes the data's user.
            terrain.OnEnable();
            return created;
        }

        // After terrain data assets were replaced or reloaded: each enabled
        // terrain becomes its data's user again, or is switched off without data.
        public static void ReconnectTerrainData()
        {
            ArrayList terrains = new ArrayList(s_ActiveTerrains);
            foreach (Terrain terrain in terrains)
            {
                if (terrain.m_TerrainData == null)
                {
                    terrain.OnDisable();
                }
                else if (!terrain.m_TerrainData.HasUser(terrain.gameObject))
                {
                    terrain.OnDisable();
                    terrain.OnEnable();
                }
            }
        }

        public static void SetLightmapIndexOnAll(int lightmapIndex)
        {
            foreach (Terrain terrain in s_ActiveTerrains)
                terrain.SetLightmapIndex(lightmapIndex);
        }

        public void ApplyDelayedHeightChanges()
        {
            int[] patches = m_TerrainData.ComputeDelayedLod();
            if (patches.Length == 0)
                return;
            m_TerrainData.RecalculateTreePositions();
            for (int i = 0; i < m_Renderers.Count; i++)
            {
                TerrainCameraRenderers renderers = m_Renderers[i];
                renderers.terrain.ReloadPrecomputedError();
                renderers.terrain.ReloadBounds();
                renderers.details.ReloadAllDetails();
            }
        }

        // The changes of the data since the last cull, each kind once.
        internal void ApplyPendingChanges()
        {
            TerrainChangedFlags changes = m_PendingChanges;
            bool heights = (changes & TerrainChangedFlags.HeightsChanged) != 0;
            bool trees = heights || (changes & TerrainChangedFlags.TreesChanged) != 0;
            if ((changes & TerrainChangedFlags.HeightsChangedDelayedLod) != 0)
                for (int i = 0; i < m_Renderers.Count; i++)
                    m_Renderers[i].terrain.ReloadPrecomputedError();
            if (trees)
                for (int i = 0; i < m_Renderers.Count; i++)
                    m_Renderers[i].trees.ReloadTrees();
            if (heights)
                for (int i = 0; i < m_Renderers.Count; i++)
                    m_Renderers[i].details.ReloadAllDetails();
            if (heights)
                for (int i = 0; i < m_Renderers.Count; i++)
                    m_Renderers[i].terrain.ReloadAll();
            m_PendingChanges = TerrainChangedFlags.None;
        }

        // Every camera's cull, with its culling mask. The four passes run in
        // turn over all terrains the camera sees: patch choice, neighbours,
        // edge balancing, then drawing.
        public static void CullAllTerrains(int cullingMask)
        {
            s_CulledTerrains.Clear();
            int count = s_ActiveTerrains.Count;
            for (int i = 0; i < count; i++)
            {
                Terrain terrain = (Terrain)s_ActiveTerrains[i];
                int layer = terrain.gameObject.layer;
                if ((cullingMask & (1 << layer)) == 0)
                    continue;
                s_CulledTerrains.Add(terrain);
                Vector3 position = terrain.GetPosition();
                if (Vector3.NotApproximatelyEqual(position, terrain.m_LastPosition))
                {
                    terrain.m_LastPosition = position;
                    terrain.Flush();
                }
                terrain.CollectUnusedRenderers();
                terrain.ApplyPendingChanges();
                TerrainCameraRenderers renderers = terrain.GetRenderersForCurrentCamera();
                if (renderers == null)
                    continue;
                // Records outlive a data reference set to null until the next flush.
                if (!ReferenceEquals(terrain.m_TerrainData, null))
                    terrain.m_TerrainData.RecalculateBasemapIfDirty();
                if ((terrain.m_RenderFlags & TerrainDrawFlags.Heightmap) != 0)
                {
                    // Heightmap alone: the splat passes at every distance.
                    float baseMapDistance = terrain.m_RenderFlags == TerrainDrawFlags.Heightmap ? float.PositiveInfinity
                                                                                               : terrain.m_BaseMapDistance;
                    renderers.terrain.RenderStep1(renderers.camera, terrain.m_MaxLod, terrain.m_PixelError, baseMapDistance, layer);
                }
            }

            int culled = s_CulledTerrains.Count;
            for (int i = 0; i < culled; i++)
            {
                Terrain terrain = (Terrain)s_CulledTerrains[i];
                TerrainRenderer renderer = terrain.GetTerrainRendererForCurrentCamera();
                if (renderer == null || (terrain.m_RenderFlags & TerrainDrawFlags.Heightmap) == 0)
                    continue;
                renderer.SetNeighbors(NeighborRenderer(terrain.m_LeftNeighbor), NeighborRenderer(terrain.m_TopNeighbor),
                                      NeighborRenderer(terrain.m_RightNeighbor), NeighborRenderer(terrain.m_BottomNeighbor));
            }

            for (int i = 0; i < culled; i++)
            {
                Terrain terrain = (Terrain)s_CulledTerrains[i];
                TerrainRenderer renderer = terrain.GetTerrainRendererForCurrentCamera();
                if (renderer != null && (terrain.m_RenderFlags & TerrainDrawFlags.Heightmap) != 0)
                    renderer.RenderStep2();
            }

            for (int i = 0; i < culled; i++)
            {
                Terrain terrain = (Terrain)s_CulledTerrains[i];
                TerrainCameraRenderers renderers = terrain.GetRenderersForCurrentCamera();
                if (renderers != null)
                    terrain.Draw(renderers);
            }
        }

        void Draw(TerrainCameraRenderers renderers)
        {
            int layer = gameObject.layer;
            Camera camera = renderers.camera;
            if ((m_RenderFlags & TerrainDrawFlags.Heightmap) != 0)
                renderers.terrain.RenderStep3(camera, layer, m_CastShadows);
            if ((m_RenderFlags & TerrainDrawFlags.Details) != 0 && m_DrawTreesAndDetails && m_DetailDistance > kMinimumDistance)
                renderers.details.Render(camera, m_DetailDistance, layer, m_DetailDensity);
            if ((m_RenderFlags & TerrainDrawFlags.Trees) != 0 && m_DrawTreesAndDetails && m_TreeDistance > kMinimumDistance)
            {
                // Only the tree renderer takes the lights: a new array is made
                // only when trees are drawn.
                Light[] lights = Light.GetLights(LightType.Directional, layer);
                renderers.trees.Render(camera, lights, m_BillboardStart, m_TreeDistance, m_CrossFadeLength, m_MaxMeshTrees, layer);
            }
        }

        static TerrainRenderer NeighborRenderer(Terrain neighbor)
        {
            return neighbor != null ? neighbor.GetTerrainRendererForCurrentCamera() : null;
        }

        public static void CullAllTerrainsShadowCaster(Light light)
        {
            foreach (Terrain terrain in s_ActiveTerrains)
            {
                TerrainCameraRenderers renderers = terrain.GetRenderersForCurrentCamera();
                if (renderers == null || (terrain.m_RenderFlags & TerrainDrawFlags.Trees) == 0 || !terrain.m_DrawTreesAndDetails ||
                    !(terrain.m_TreeDistance > kMinimumDistance))
                    continue;
                renderers.trees.RenderShadowCasters(light, renderers.camera, Mathf.Min(terrain.m_BillboardStart, terrain.m_TreeDistance),
                                                    terrain.m_MaxMeshTrees, terrain.gameObject.layer);
            }
        }

        public void AddTreeInstance(TreeInstance instance)
        {
            bool hadTrees = m_TerrainData.HasTreeInstances();
            m_TerrainData.AddTree(ref instance);
            for (int i = 0; i < m_Renderers.Count; i++)
            {
                TerrainCameraRenderers renderers = m_Renderers[i];
                if (hadTrees)
                {
                    renderers.trees.InjectTree(ref instance);
                }
                else
                {
                    // A renderer made without trees has no place to put one.
                    renderers.trees.Cleanup();
                    renderers.trees = new TreeRenderer(m_TerrainData, GetPosition(), m_LightmapIndex);
                }
            }
        }

        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            m_LeftNeighbor = left;
            m_TopNeighbor = top;
            m_RightNeighbor = right;
            m_BottomNeighbor = bottom;
        }

        public Vector3 GetPosition()
        {
            return transform.position;
        }

        public void Flush()
        {
            for (int i = 0; i < m_Renderers.Count; i++)
            {
                TerrainCameraRenderers renderers = m_Renderers[i];
                renderers.trees.Cleanup();
                renderers.terrain.Dispose();
                renderers.details.Dispose();
            }
            m_Renderers = new List<TerrainCameraRenderers>();
        }

        // Releases the records of cameras that stopped drawing the terrain.
        internal void CollectUnusedRenderers()
        {
            int frame = Time.renderedFrameCount;
            for (int i = m_Renderers.Count - 1; i >= 0; i--)
            {
                TerrainCameraRenderers renderers = m_Renderers[i];
                int age = frame - renderers.lastUsedFrame;
                if (age > kRendererLifetime || age < 0 || renderers.camera == null)
                {
                    renderers.trees.Cleanup();
                    renderers.terrain.Dispose();
                    renderers.details.Dispose();
                    m_Renderers.RemoveAt(i);
                }
            }
        }

        internal void RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            if (m_TerrainData.RemoveTrees(position, radius, prototypeIndex) == 0)
                return;
            Vector3 widened = new Vector3(position.x, position.y, 0.0f);
            for (int i = 0; i < m_Renderers.Count; i++)
                m_Renderers[i].trees.RemoveTrees(widened, radius, prototypeIndex);
        }

        void OnTerrainChanged(TerrainChangedFlags flags)
        {
            if ((flags & TerrainChangedFlags.DirtyDetails) != 0)
                for (int i = 0; i < m_Renderers.Count; i++)
                    m_Renderers[i].details.ReloadDirtyDetails();
            if ((flags & TerrainChangedFlags.RebuildAll) != 0)
                Flush();
            else
                m_PendingChanges |= flags;
        }

        void SetLightmapIndex(int lightmapIndex)
        {
            m_LightmapIndex = lightmapIndex;
            for (int i = 0; i < m_Renderers.Count; i++)
            {
                TerrainCameraRenderers renderers = m_Renderers[i];
                renderers.terrain.lightmapIndex = lightmapIndex;
                renderers.trees.lightmapIndex = lightmapIndex;
                renderers.details.lightmapIndex = lightmapIndex;
            }
        }

        // A level's lightmaps joined the scene's after others: the renderers
        // learn of it with their next set.
        void ShiftLightmapIndex(int offset)
        {
            m_LightmapIndex += offset;
        }

        void OnEnable()
        {
            if (m_TerrainData != null)
                m_TerrainData.AddUser(gameObject);
            s_ActiveTerrain = this;
            if (!s_ActiveTerrains.Contains(this))
                s_ActiveTerrains.Add(this);
        }

        void OnDisable()
        {
            s_ActiveTerrains.Remove(this);
            if (s_ActiveTerrain == this)
                s_ActiveTerrain = null;
            if (m_TerrainData != null)
                m_TerrainData.RemoveUser(gameObject);
            Flush();
        }

        internal TerrainRenderer GetTerrainRendererForCurrentCamera()
        {
            Camera current = Camera.current;
            if ((current.cullingMask & (1 << gameObject.layer)) == 0)
                return null;
            for (int i = 0; i < m_Renderers.Count; i++)
                if (m_Renderers[i].camera == current)
                    return m_Renderers[i].terrain;
            return null;
        }

        internal TerrainCameraRenderers GetRenderersForCurrentCamera()
        {
            Camera current = Camera.current;
            GameObject owner = gameObject;
            if ((current.cullingMask & (1 << owner.layer)) == 0)
                return null;
            if (!current.IsFiltered(owner))
                return null;
            int frame = Time.renderedFrameCount;
            for (int i = 0; i < m_Renderers.Count; i++)
            {
                TerrainCameraRenderers found = m_Renderers[i];
                if (found.camera != current)
                    continue;
                // The asset the renderers were made for is gone: all are
                // remade from the current data, if there is any.
                if (found.terrain.terrainData == null)
                {
                    Flush();
                    break;
                }
                found.lastUsedFrame = frame;
                return found;
            }
            if (m_TerrainData == null)
                return null;
            TerrainCameraRenderers made = new TerrainCameraRenderers();
            made.camera = current;
            Vector3 position = GetPosition();
            made.terrain = new TerrainRenderer(owner.GetInstanceID(), m_TerrainData, position, m_LightmapIndex);
            made.terrain.SetLightmapSize(m_LightmapSize);
            made.trees = new TreeRenderer(m_TerrainData, position, m_LightmapIndex);
            made.details = new DetailRenderer(m_TerrainData, position, m_LightmapIndex);
            made.lastUsedFrame = frame;
            m_Renderers.Add(made);
            return made;
        }
    }
}
