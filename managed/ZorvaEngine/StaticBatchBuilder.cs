using System;
using System.Collections.Generic;

namespace ZorvaEngine
{
    // Collects the game objects to batch, orders them, cuts them into
    // batches of at most 64000 vertices and turns each batch of two or more
    // meshes into one combined mesh whose submeshes the renderers draw.
    public class StaticBatchBuilder
    {
        private const int kMaxBatchVertices = 64000;
        private const string kTooManyMaterials = "Static batch: materials (";
        private const string kTooManyMaterialsMiddle = ") over submesh (";
        private const string kTooManyMaterialsEnd = ")";
        private const string kNamePrefix = "Static batch ";
        private const string kNameUnder = "(under: ";
        private const string kNameNoRoot = "world";
        private const string kNameEnd = ")";
        private const string kNameNumberSeparator = " ";

        public StaticBatchBuilder()
        {
        }

        // Every game object below the root, static or not.
        public static void CombineStaticRenderersUnderRoot(GameObject root, bool useStrips)
        {
            CombineRenderersUnderRoot(root, false, useStrips);
        }

        public static void CombineRenderersUnderRoot(GameObject root, bool onlyStatic, bool useStrips)
        {
            GameObject[] all = (GameObject[])Object.FindObjectsOfType(typeof(GameObject));
            List<GameObject> kept = new List<GameObject>(all.Length);
            // Nothing in the walk changes the root: it is tested and read once.
            bool rooted = root != null;
            Transform rootTransform = rooted ? root.transform : null;
            foreach (GameObject g in all)
            {
                if (rooted && !g.transform.IsChildOf(rootTransform))
                    continue;
                if (onlyStatic && !g.isStatic)
                    continue;
                kept.Add(g);
            }
            CombineGameObjects(kept.ToArray(), root, useStrips);
        }

        // Sorts the caller's array in place.
        public static void CombineGameObjects(GameObject[] gos, GameObject root, bool useStrips)
        {
            Matrix4x4 batchSpace = Matrix4x4.identity;
            Transform rootTransform = null;
            if (root != null)
            {
                batchSpace = root.transform.worldToLocalMatrix;
                rootTransform = root.transform;
            }

            int batchNumber = 0;
            int openVertices = 0;

            SortForBatching(gos);

            // Room for one source and, commonly, one subset per candidate.
            List<MeshMergeSource> sources = new List<MeshMergeSource>(gos.Length);
            List<SubsetMergeSource> subsets = new List<SubsetMergeSource>(gos.Length);

            foreach (GameObject g in gos)
            {
                if (g == null)
                    continue;
                MeshFilter filter = g.GetComponent(typeof(MeshFilter)) as MeshFilter;
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                if (mesh == null)
                    continue;
                Renderer renderer = filter.renderer;
                if (renderer == null || !renderer.enabled || renderer.staticBatchIndex != 0)
                    continue;

                // The cut comes before the object, also when it builds nothing.
                int vertexCount = mesh.vertexCount;
                if (openVertices + vertexCount > kMaxBatchVertices)
                {
                    MakeBatch(sources, subsets, rootTransform, batchNumber, useStrips);
                    batchNumber++;
                    sources.Clear();
                    subsets.Clear();
                    openVertices = 0;
                }

                Transform placed = filter.transform;
                MeshMergeSource source = new MeshMergeSource();
                source.mesh = mesh;
                source.renderer = renderer;
                source.matrix = batchSpace * placed.localToWorldMatrix;
                source.lightmapScaleOffset = renderer.lightmapTilingOffset;
                sources.Add(source);

                bool mirrored = IsMirrored(placed);

                Material[] materials = renderer.sharedMaterials;
                int subMeshCount = mesh.subMeshCount;
                if (materials.Length > subMeshCount)
                    Debug.LogWarn(kTooManyMaterials + materials.Length + kTooManyMaterialsMiddle + subMeshCount +
                                  kTooManyMaterialsEnd);

                int drawn = Math.Min(materials.Length, subMeshCount);
                for (int m = 0; m < drawn; ++m)
                {
                    SubsetMergeSource subset = new SubsetMergeSource();
                    subset.mesh = mesh;
                    subset.baseVertex = openVertices;
                    subset.gameObject = g;
                    subset.sourceSubmesh = m;
                    subset.mirrored = mirrored;
                    subsets.Add(subset);
                }

                openVertices += vertexCount;
            }

            MakeBatch(sources, subsets, rootTransform, batchNumber, useStrips);
        }

        // The order of BatchOrderComparer, with each object's two keys read
        // once instead of at every comparison: the material key in the high
        // half, the lightmap key moved to unsigned in the low half.
        private static void SortForBatching(GameObject[] gos)
        {
            if (gos == null)
                throw new ArgumentNullException("gos");
            long[] keys = new long[gos.Length];
            for (int i = 0; i < gos.Length; ++i)
            {
                Renderer renderer = BatchOrderComparer.GetRenderer(gos[i]);
                long material = BatchOrderComparer.GetMaterialKey(renderer);
                long lightmap = (long)BatchOrderComparer.GetLightmapKey(renderer) - int.MinValue;
                keys[i] = (material << 32) | lightmap;
            }
            Array.Sort(keys, gos);
        }

        // Nothing for fewer than two meshes. Each subset's renderer slot then
        // draws its submesh of the combined mesh.
        public static void MakeBatch(List<MeshMergeSource> meshes, List<SubsetMergeSource> subsets, Transform rootTransform,
                                     int batchNumber, bool useStrips)
        {
            if (meshes.Count < 2)
                return;
            MeshMergeSource[] sourceArray = meshes.ToArray();
            SubsetMergeSource[] subsetArray = subsets.ToArray();

            string name = kNamePrefix + kNameUnder + (rootTransform != null ? rootTransform.name : kNameNoRoot) + kNameEnd;
            if (batchNumber > 0)
                name += kNameNumberSeparator + (batchNumber + 1);

            Mesh combined = MeshSubsetMerger.MergeMeshes(sourceArray, name);
            MeshSubsetMerger.MergeSubsets(subsetArray, useStrips, ref combined);

            for (int i = 0; i < subsetArray.Length; ++i)
            {
                GameObject g = subsetArray[i].gameObject;
                Renderer renderer = g.renderer;
                renderer.SetSubsetIndex(subsetArray[i].sourceSubmesh, i);
                renderer.staticBatchRootTransform = rootTransform;
                ((MeshFilter)g.GetComponent(typeof(MeshFilter))).sharedMesh = combined;
                renderer.enabled = false;
                renderer.enabled = true;
            }
        }

        // An odd number of negative scale axes; -0 and NaN are not negative.
        public static bool IsMirrored(Transform t)
        {
            Vector3 scale = t.lossyScale;
            return (scale.x < 0.0f) ^ (scale.y < 0.0f) ^ (scale.z < 0.0f);
        }
    }
}
