using System;

namespace ZorvaEngine
{
    // The tree renderer's settings of one call, in this order.
    public struct RenderArguments
    {
        internal Camera m_Camera;
        internal Light[] m_Lights;
        internal float m_BillboardStart;
        internal float m_TreeDistance;
        internal float m_CrossFadeLength;
        internal int m_MaxMeshTrees;
        internal int m_Layer;

        public Camera camera { get { return m_Camera; } set { m_Camera = value; } }
        public Light[] lights { get { return m_Lights; } set { m_Lights = value; } }
        public float billboardStart { get { return m_BillboardStart; } set { m_BillboardStart = value; } }
        public float treeDistance { get { return m_TreeDistance; } set { m_TreeDistance = value; } }
        public float crossFadeLength { get { return m_CrossFadeLength; } set { m_CrossFadeLength = value; } }
        public int maxMeshTrees { get { return m_MaxMeshTrees; } set { m_MaxMeshTrees = value; } }
        public int layer { get { return m_Layer; } set { m_Layer = value; } }
    }

    // Owns one native renderer of a terrain's heightmap patches, from its
    // constructor to Dispose.
    public sealed partial class TerrainRenderer
    {
        // The native renderer's address; zero once disposed.
#pragma warning disable 649, 169
        IntPtr m_Ptr;
#pragma warning restore 649, 169

        public TerrainRenderer(int instanceID, TerrainData terrainData, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_TerrainRenderer(this, instanceID, terrainData, ref position, lightmapIndex);
        }

        public void RenderStep1(Camera camera, int maxLod, float pixelError, float baseMapDistance, int layer)
        {
            Internal_RenderStep1(camera, maxLod, pixelError, baseMapDistance, layer);
        }
    }

    // Owns one native renderer of a terrain's detail patches, from its
    // constructor to Dispose.
    public sealed partial class DetailRenderer
    {
#pragma warning disable 649, 169
        IntPtr m_Ptr;
#pragma warning restore 649, 169

        public DetailRenderer(TerrainData terrainData, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_DetailRenderer(this, terrainData, ref position, lightmapIndex);
        }
    }

    // Owns one native renderer of a terrain's trees, from its constructor to
    // Cleanup.
    public sealed partial class TreeRenderer
    {
#pragma warning disable 649, 169
        IntPtr m_Ptr;
#pragma warning restore 649, 169

        public TreeRenderer(TerrainData terrainData, Vector3 position, int lightmapIndex)
        {
            INTERNAL_CALL_TreeRenderer(this, terrainData, ref position, lightmapIndex);
        }

        public void Render(Camera camera, Light[] lights, float billboardStart, float treeDistance, float crossFadeLength,
                           int maxMeshTrees, int layer)
        {
            RenderArguments arguments = new RenderArguments();
            arguments.m_Camera = camera;
            arguments.m_Lights = lights;
            arguments.m_BillboardStart = billboardStart;
            arguments.m_TreeDistance = treeDistance;
            arguments.m_CrossFadeLength = crossFadeLength;
            arguments.m_MaxMeshTrees = maxMeshTrees;
            arguments.m_Layer = layer;
            Render(ref arguments);
        }

        public void RemoveTrees(Vector3 position, float radius, int prototypeIndex)
        {
            INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }
    }
}
