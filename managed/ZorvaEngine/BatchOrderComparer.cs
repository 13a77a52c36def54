using System.Collections;

namespace ZorvaEngine
{
    // Orders batching candidates by the instance ID of their first material,
    // then by lightmap index, both ascending. Game objects without a mesh
    // filter, renderer or material sort as material key 0 and lightmap key -1.
    public class BatchOrderComparer : IComparer
    {
        public BatchOrderComparer()
        {
        }

        public int Compare(object a, object b)
        {
            if (object.ReferenceEquals(a, b))
                return 0;
            Renderer left = GetRenderer(a as GameObject);
            Renderer right = GetRenderer(b as GameObject);
            int byMaterial = GetMaterialKey(left).CompareTo(GetMaterialKey(right));
            if (byMaterial != 0)
                return byMaterial;
            return GetLightmapKey(left).CompareTo(GetLightmapKey(right));
        }

        // A renderer without a first material sorts as none, so that one such
        // candidate cannot stop the whole sort.
        public static int GetMaterialKey(Renderer r)
        {
            if (r == null)
                return 0;
            Material material = r.sharedMaterial;
            return material == null ? 0 : material.GetInstanceID();
        }

        public static int GetLightmapKey(Renderer r)
        {
            return r == null ? -1 : r.lightmapIndex;
        }

        public static Renderer GetRenderer(GameObject g)
        {
            if (g == null)
                return null;
            MeshFilter filter = g.GetComponent(typeof(MeshFilter)) as MeshFilter;
            return filter == null ? null : filter.renderer;
        }
    }
}
