namespace ZorvaEngine
{
    // Builds one mesh from several placed source meshes, then gives it one
    // submesh per source submesh. Every channel is built here in a plain
    // array of its final length and handed to the engine once; a channel no
    // source has is set empty.
    public class MeshSubsetMerger
    {
        private const string kNoTexCoords = "A merged mesh source has no texture coords";

        public MeshSubsetMerger()
        {
        }

        public static Mesh MergeMeshes(MeshMergeSource[] sources, string name)
        {
            Vector4 unchangedLightmap = new Vector4(1, 1, 0, 0);
            int count = sources.Length;
            int[] vertexCounts = new int[count];
            int total = 0;
            for (int i = 0; i < count; ++i)
            {
                vertexCounts[i] = sources[i].mesh.vertexCount;
                total += vertexCounts[i];
            }

            // Each source's channels read once: presence, then the copies.
            Vector3[][] sourceNormals = new Vector3[count][];
            Vector4[][] sourceTangents = new Vector4[count][];
            Vector2[][] sourceUV = new Vector2[count][];
            Vector2[][] sourceUV2 = new Vector2[count][];
            Color[][] sourceColors = new Color[count][];
            bool hasNormals = false, hasTangents = false, hasUV = false, hasUV2 = false, hasColors = false;
            for (int i = 0; i < count; ++i)
            {
                Mesh mesh = sources[i].mesh;
                sourceNormals[i] = mesh.normals;
                sourceTangents[i] = mesh.tangents;
                sourceUV[i] = mesh.uv;
                sourceUV2[i] = mesh.uv2;
                sourceColors[i] = mesh.colors;
                hasNormals |= sourceNormals[i].Length > 0;
                hasTangents |= sourceTangents[i].Length > 0;
                hasUV |= sourceUV[i].Length > 0;
                hasUV2 |= sourceUV2[i].Length > 0 || !sources[i].lightmapScaleOffset.Equals(unchangedLightmap);
                hasColors |= sourceColors[i].Length > 0;
            }

            Vector3[] vertices = new Vector3[total];
            Vector3[] normals = new Vector3[hasNormals ? total : 0];
            Vector4[] tangents = new Vector4[hasTangents ? total : 0];
            Vector2[] uv = new Vector2[hasUV ? total : 0];
            Vector2[] uv2 = new Vector2[hasUV2 ? total : 0];
            Color[] colors = new Color[hasColors ? total : 0];

            int position = 0;
            for (int i = 0; i < count; ++i)
                CopyPositions(vertexCounts[i], sources[i].mesh.vertices, vertices, ref position, sources[i].matrix);

            if (hasNormals)
            {
                position = 0;
                for (int i = 0; i < count; ++i)
                    CopyNormals(vertexCounts[i], sourceNormals[i], normals, ref position,
                                sources[i].matrix.inverse.transpose);
            }

            // Tangents lie in the surface: they turn with the placement itself.
            if (hasTangents)
            {
                position = 0;
                for (int i = 0; i < count; ++i)
                    CopyTangents(vertexCounts[i], sourceTangents[i], tangents, ref position, sources[i].matrix);
            }

            if (hasUV)
            {
                position = 0;
                for (int i = 0; i < count; ++i)
                    CopyTexCoords(vertexCounts[i], sourceUV[i], uv, ref position);
            }

            // The lightmap set, from the first set where a source has none.
            if (hasUV2)
            {
                position = 0;
                for (int i = 0; i < count; ++i)
                {
                    int vertexCount = vertexCounts[i];
                    Vector2[] set = sourceUV2[i].Length > 0 ? sourceUV2[i] : sourceUV[i];
                    if (set.Length == 0)
                    {
                        Debug.LogError(kNoTexCoords);
                        position += vertexCount;
                    }
                    else if (!sources[i].lightmapScaleOffset.Equals(unchangedLightmap))
                        CopyScaledTexCoords(vertexCount, set, uv2, sources[i].lightmapScaleOffset, ref position);
                    else
                        CopyTexCoords(vertexCount, set, uv2, ref position);
                }
            }

            if (hasColors)
            {
                position = 0;
                for (int i = 0; i < count; ++i)
                    CopyColors(vertexCounts[i], sourceColors[i], colors, ref position);
            }

            Mesh merged = new Mesh();
            merged.name = name;
            merged.vertices = vertices;
            merged.normals = normals;
            merged.colors = colors;
            merged.uv = uv;
            merged.uv2 = uv2;
            merged.tangents = tangents;
            return merged;
        }

        // One submesh per record, in order. Strips only when every source
        // submesh has one; a mirrored placement turns every triangle round.
        public static void MergeSubsets(SubsetMergeSource[] subsets, bool useStrips, ref Mesh mesh)
        {
            int[][] strips = new int[subsets.Length][];
            bool stripsUsed = useStrips;
            for (int i = 0; i < subsets.Length && stripsUsed; ++i)
            {
                strips[i] = subsets[i].mesh.GetTriangleStrip(subsets[i].sourceSubmesh);
                stripsUsed = strips[i].Length > 0;
            }

            mesh.subMeshCount = subsets.Length;
            for (int i = 0; i < subsets.Length; ++i)
            {
                SubsetMergeSource subset = subsets[i];
                int[] src = stripsUsed ? strips[i] : subset.mesh.GetTriangles(subset.sourceSubmesh);
                int n = src.Length;
                int[] list;
                if (!subset.mirrored)
                {
                    list = new int[n];
                    for (int k = 0; k < n; ++k)
                        list[k] = src[k] + subset.baseVertex;
                }
                else if (stripsUsed)
                {
                    // The first index twice flips the winding of every triangle of the strip.
                    list = new int[n + 1];
                    list[0] = src[0] + subset.baseVertex;
                    for (int k = 0; k < n; ++k)
                        list[k + 1] = src[k] + subset.baseVertex;
                }
                else
                {
                    list = new int[n];
                    for (int k = 0; k < n; ++k)
                        list[k] = src[n - 1 - k] + subset.baseVertex;
                }
                mesh.SetTrianglesDontRebuildCollisionTriangles(list, stripsUsed, i);
            }
        }

        // Each copy writes the source's entries, then the fill (if any) up to
        // the vertex count, and moves the position on by the vertex count.

        public static void CopyPositions(int vertexCount, Vector3[] source, Vector3[] target, ref int position, Matrix4x4 m)
        {
            for (int i = 0; i < source.Length; ++i)
                target[position + i] = m.MultiplyPoint(source[i]);
            position += vertexCount;
        }

        public static void CopyNormals(int vertexCount, Vector3[] source, Vector3[] target, ref int position, Matrix4x4 m)
        {
            for (int i = 0; i < source.Length; ++i)
                target[position + i] = m.MultiplyVector(source[i]).normalized;
            for (int i = source.Length; i < vertexCount; ++i)
                target[position + i] = new Vector3(0, 1, 0);
            position += vertexCount;
        }

        // A mirroring placement (negative determinant) reverses the
        // bitangent, so w changes sign.
        public static void CopyTangents(int vertexCount, Vector4[] source, Vector4[] target, ref int position, Matrix4x4 m)
        {
            bool mirrors = Determinant3x3(m) < 0.0;
            for (int i = 0; i < source.Length; ++i)
            {
                Vector4 t = source[i];
                Vector3 d = m.MultiplyVector(new Vector3(t.x, t.y, t.z)).normalized;
                target[position + i] = new Vector4(d.x, d.y, d.z, mirrors ? -t.w : t.w);
            }
            for (int i = source.Length; i < vertexCount; ++i)
                target[position + i] = new Vector4(0, 0, 1, 0);
            position += vertexCount;
        }

        public static void CopyTexCoords(int vertexCount, Vector2[] source, Vector2[] target, ref int position)
        {
            for (int i = 0; i < source.Length; ++i)
                target[position + i] = source[i];
            position += vertexCount;
        }

        public static void CopyScaledTexCoords(int vertexCount, Vector2[] source, Vector2[] target, Vector4 scaleOffset,
                                               ref int position)
        {
            for (int i = 0; i < source.Length; ++i)
                target[position + i] = new Vector2((float)((double)source[i].x * scaleOffset.x + scaleOffset.z),
                                                   (float)((double)source[i].y * scaleOffset.y + scaleOffset.w));
            position += vertexCount;
        }

        public static void CopyColors(int vertexCount, Color[] source, Color[] target, ref int position)
        {
            for (int i = 0; i < source.Length; ++i)
                target[position + i] = source[i];
            for (int i = source.Length; i < vertexCount; ++i)
                target[position + i] = new Color(1, 1, 1, 1);
            position += vertexCount;
        }

        private static double Determinant3x3(Matrix4x4 m)
        {
            return (double)m.m00 * ((double)m.m11 * m.m22 - (double)m.m12 * m.m21) -
                   (double)m.m01 * ((double)m.m10 * m.m22 - (double)m.m12 * m.m20) +
                   (double)m.m02 * ((double)m.m10 * m.m21 - (double)m.m11 * m.m20);
        }
    }
}
