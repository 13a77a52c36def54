using System.Collections.Generic;
using System.Runtime.CompilerServices;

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
            Vector3[][] sourceVertices = new Vector3[count][];
            Vector3[][] sourceNormals = new Vector3[count][];
            Vector4[][] sourceTangents = new Vector4[count][];
            Vector2[][] sourceUV = new Vector2[count][];
            Vector2[][] sourceUV2 = new Vector2[count][];
            Color[][] sourceColors = new Color[count][];
            // Each mesh's channels are read once, in bulk; the sources that
            // place the same mesh again (a grid of one model) share them.
            Dictionary<Mesh, int> firstSourceOf = new Dictionary<Mesh, int>(SameMesh.Instance);
            int total = 0;
            for (int i = 0; i < count; ++i)
            {
                Mesh mesh = sources[i].mesh;
                int first;
                if ((object)mesh != null && firstSourceOf.TryGetValue(mesh, out first))
                {
                    vertexCounts[i] = vertexCounts[first];
                    sourceVertices[i] = sourceVertices[first];
                    sourceNormals[i] = sourceNormals[first];
                    sourceTangents[i] = sourceTangents[first];
                    sourceUV[i] = sourceUV[first];
                    sourceUV2[i] = sourceUV2[first];
                    sourceColors[i] = sourceColors[first];
                }
                else
                {
                    vertexCounts[i] = mesh.vertexCount;
                    sourceVertices[i] = mesh.vertices;
                    sourceNormals[i] = mesh.normals;
                    sourceTangents[i] = mesh.tangents;
                    sourceUV[i] = mesh.uv;
                    sourceUV2[i] = mesh.uv2;
                    sourceColors[i] = mesh.colors;
                    firstSourceOf.Add(mesh, i);
                }
                total += vertexCounts[i];
            }

            // Presence, then the copies.
            bool hasNormals = false, hasTangents = false, hasUV = false, hasUV2 = false, hasColors = false;
            for (int i = 0; i < count; ++i)
            {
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
                CopyPositions(vertexCounts[i], sourceVertices[i], vertices, ref position, sources[i].matrix);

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
            // Each source submesh's indices are read once; subsets of the same
            // mesh and submesh share them.
            Dictionary<Submesh, int[]> strips = new Dictionary<Submesh, int[]>();
            bool stripsUsed = useStrips;
            for (int i = 0; i < subsets.Length && stripsUsed; ++i)
                stripsUsed = ReadIndices(strips, subsets[i], true).Length > 0;

            Dictionary<Submesh, int[]> lists = new Dictionary<Submesh, int[]>();
            mesh.subMeshCount = subsets.Length;
            for (int i = 0; i < subsets.Length; ++i)
            {
                SubsetMergeSource subset = subsets[i];
                int[] src = stripsUsed ? ReadIndices(strips, subset, true) : ReadIndices(lists, subset, false);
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

        // Meshes compared as references: the engine's equality asks the
        // engine at every comparison.
        private sealed class SameMesh : IEqualityComparer<Mesh>
        {
            public static readonly SameMesh Instance = new SameMesh();

            public bool Equals(Mesh a, Mesh b)
            {
                return object.ReferenceEquals(a, b);
            }

            public int GetHashCode(Mesh mesh)
            {
                return RuntimeHelpers.GetHashCode(mesh);
            }
        }

        private struct Submesh : System.IEquatable<Submesh>
        {
            public Mesh mesh;
            public int index;

            public bool Equals(Submesh other)
            {
                return object.ReferenceEquals(mesh, other.mesh) && index == other.index;
            }

            public override bool Equals(object other)
            {
                return other is Submesh && Equals((Submesh)other);
            }

            public override int GetHashCode()
            {
                return RuntimeHelpers.GetHashCode(mesh) * 31 + index;
            }
        }

        // A subset's source indices, as a strip or a list, read on first use.
        private static int[] ReadIndices(Dictionary<Submesh, int[]> read, SubsetMergeSource subset, bool strip)
        {
            Submesh key = new Submesh();
            key.mesh = subset.mesh;
            key.index = subset.sourceSubmesh;
            int[] indices;
            if (read.TryGetValue(key, out indices))
                return indices;
            indices = strip ? subset.mesh.GetTriangleStrip(subset.sourceSubmesh) : subset.mesh.GetTriangles(subset.sourceSubmesh);
            read.Add(key, indices);
            return indices;
        }

        // Each copy writes the source's entries, then the fill (if any) up to
        // the vertex count, and moves the position on by the vertex count.

        // The two matrix copies are Matrix4x4.MultiplyPoint and MultiplyVector
        // written out, the same operations in the same order, with the matrix
        // read once instead of at every vertex.
        public static void CopyPositions(int vertexCount, Vector3[] source, Vector3[] target, ref int position, Matrix4x4 m)
        {
            double m00 = m.m00, m01 = m.m01, m02 = m.m02, m03 = m.m03;
            double m10 = m.m10, m11 = m.m11, m12 = m.m12, m13 = m.m13;
            double m20 = m.m20, m21 = m.m21, m22 = m.m22, m23 = m.m23;
            double m30 = m.m30, m31 = m.m31, m32 = m.m32, m33 = m.m33;
            for (int i = 0; i < source.Length; ++i)
            {
                double px = source[i].x, py = source[i].y, pz = source[i].z;
                float x = (float)(m00 * px + m01 * py + m02 * pz + m03);
                float y = (float)(m10 * px + m11 * py + m12 * pz + m13);
                float z = (float)(m20 * px + m21 * py + m22 * pz + m23);
                float w = (float)(m30 * px + m31 * py + m32 * pz + m33);
                w = (float)(1.0 / (double)w);
                target[position + i] = new Vector3((float)((double)x * (double)w), (float)((double)y * (double)w),
                                                   (float)((double)z * (double)w));
            }
            position += vertexCount;
        }

        public static void CopyNormals(int vertexCount, Vector3[] source, Vector3[] target, ref int position, Matrix4x4 m)
        {
            double m00 = m.m00, m01 = m.m01, m02 = m.m02;
            double m10 = m.m10, m11 = m.m11, m12 = m.m12;
            double m20 = m.m20, m21 = m.m21, m22 = m.m22;
            for (int i = 0; i < source.Length; ++i)
            {
                double vx = source[i].x, vy = source[i].y, vz = source[i].z;
                Vector3 turned = new Vector3((float)(m00 * vx + m01 * vy + m02 * vz), (float)(m10 * vx + m11 * vy + m12 * vz),
                                             (float)(m20 * vx + m21 * vy + m22 * vz));
                target[position + i] = Vector3.Normalize(turned);
            }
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
