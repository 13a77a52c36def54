using System;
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
        // Vector3.Normalize's: shorter vectors become zero.
        private const float kNormalizeEpsilon = 1e-5f;

        public MeshSubsetMerger()
        {
        }

        public static Mesh MergeMeshes(MeshMergeSource[] sources, string name)
        {
            int count = sources.Length;
            int[] vertexCounts = new int[count];
            // The first source of each source's mesh.
            int[] meshOwner = new int[count];
            bool[] lightmapScaled = new bool[count];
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
                    meshOwner[i] = first;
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
                    meshOwner[i] = i;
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
                lightmapScaled[i] = !IsUnchangedLightmap(sources[i].lightmapScaleOffset);
                hasUV2 |= sourceUV2[i].Length > 0 || lightmapScaled[i];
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

            // A source that turns its mesh's normals as the last source of that
            // mesh did (a grid of one model, all alike) gets a copy of them.
            if (hasNormals)
            {
                position = 0;
                // The inverses' linear parts are compared: they hold the
                // normal matrices' elements, transposed.
                int[] lastTurnedAt = new int[count];
                Matrix4x4[] lastInverse = new Matrix4x4[count];
                for (int i = 0; i < count; ++i)
                {
                    Matrix4x4 inverse = sources[i].matrix.inverse;
                    int owner = meshOwner[i];
                    if (owner != i && SameLinearPart(ref inverse, ref lastInverse[owner]))
                    {
                        Array.Copy(normals, lastTurnedAt[owner], normals, position, vertexCounts[i]);
                        position += vertexCounts[i];
                        continue;
                    }
                    lastTurnedAt[owner] = position;
                    lastInverse[owner] = inverse;
                    CopyNormals(vertexCounts[i], sourceNormals[i], normals, ref position, Transposed(inverse));
                }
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
                    else if (lightmapScaled[i])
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
            SubmeshIndices strips = new SubmeshIndices(true);
            bool stripsUsed = useStrips;
            for (int i = 0; i < subsets.Length && stripsUsed; ++i)
                stripsUsed = strips.Of(subsets[i].mesh, subsets[i].sourceSubmesh).Length > 0;

            SubmeshIndices lists = new SubmeshIndices(false);
            mesh.subMeshCount = subsets.Length;
            // The engine copies each list it is given, so one array serves
            // every list of its length.
            int[] list = null;
            for (int i = 0; i < subsets.Length; ++i)
            {
                SubsetMergeSource subset = subsets[i];
                int[] src = (stripsUsed ? strips : lists).Of(subset.mesh, subset.sourceSubmesh);
                int n = src.Length;
                int baseVertex = subset.baseVertex;
                if (!subset.mirrored)
                {
                    list = ListOfLength(list, n);
                    for (int k = 0; k < n; ++k)
                        list[k] = src[k] + baseVertex;
                }
                else if (stripsUsed)
                {
                    // The first index twice flips the winding of every triangle of the strip.
                    list = ListOfLength(list, n + 1);
                    list[0] = src[0] + baseVertex;
                    for (int k = 0; k < n; ++k)
                        list[k + 1] = src[k] + baseVertex;
                }
                else
                {
                    list = ListOfLength(list, n);
                    for (int k = 0; k < n; ++k)
                        list[k] = src[n - 1 - k] + baseVertex;
                }
                mesh.SetTrianglesDontRebuildCollisionTriangles(list, stripsUsed, i);
            }
        }

        private static int[] ListOfLength(int[] reused, int length)
        {
            return reused != null && reused.Length == length ? reused : new int[length];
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

        // (1, 1, 0, 0) exactly, as Vector4's Equals compares (NaN equal to
        // NaN, -0 to 0), without boxing the rectangle.
        private static bool IsUnchangedLightmap(Vector4 scaleOffset)
        {
            return scaleOffset.x.Equals(1.0f) && scaleOffset.y.Equals(1.0f) && scaleOffset.z.Equals(0.0f) &&
                   scaleOffset.w.Equals(0.0f);
        }

        // Whether the upper-left 3x3 parts, all that a normal's turn reads,
        // hold the same bits (so -0 differs from 0, and NaN is NaN).
        private static bool SameLinearPart(ref Matrix4x4 a, ref Matrix4x4 b)
        {
            return SameBits(a.m00, b.m00) && SameBits(a.m01, b.m01) && SameBits(a.m02, b.m02) &&
                   SameBits(a.m10, b.m10) && SameBits(a.m11, b.m11) && SameBits(a.m12, b.m12) &&
                   SameBits(a.m20, b.m20) && SameBits(a.m21, b.m21) && SameBits(a.m22, b.m22);
        }

        private static bool SameBits(float a, float b)
        {
            return BitConverter.SingleToInt32Bits(a) == BitConverter.SingleToInt32Bits(b);
        }

        // The transpose, element by element: the same floats as Matrix4x4's,
        // without a call into the engine.
        private static Matrix4x4 Transposed(Matrix4x4 m)
        {
            Matrix4x4 t;
            t.m00 = m.m00; t.m01 = m.m10; t.m02 = m.m20; t.m03 = m.m30;
            t.m10 = m.m01; t.m11 = m.m11; t.m12 = m.m21; t.m13 = m.m31;
            t.m20 = m.m02; t.m21 = m.m12; t.m22 = m.m22; t.m23 = m.m32;
            t.m30 = m.m03; t.m31 = m.m13; t.m32 = m.m23; t.m33 = m.m33;
            return t;
        }

        // Source submeshes' indices, as strips or as lists, each read on first
        // use; the last one asked for is kept at hand, since the subsets of
        // one mesh mostly follow each other.
        private sealed class SubmeshIndices
        {
            private readonly Dictionary<Submesh, int[]> m_Read = new Dictionary<Submesh, int[]>();
            private readonly bool m_Strips;
            private Mesh m_LastMesh;
            private int m_LastSubmesh;
            private int[] m_Last;

            public SubmeshIndices(bool strips)
            {
                m_Strips = strips;
            }

            public int[] Of(Mesh mesh, int submesh)
            {
                if (m_Last != null && object.ReferenceEquals(mesh, m_LastMesh) && submesh == m_LastSubmesh)
                    return m_Last;
                Submesh key = new Submesh();
                key.mesh = mesh;
                key.index = submesh;
                int[] indices;
                if (!m_Read.TryGetValue(key, out indices))
                {
                    indices = m_Strips ? mesh.GetTriangleStrip(submesh) : mesh.GetTriangles(submesh);
                    m_Read.Add(key, indices);
                }
                m_LastMesh = mesh;
                m_LastSubmesh = submesh;
                m_Last = indices;
                return indices;
            }
        }

        // Each copy writes the source's entries, then the fill (if any) up to
        // the vertex count, and moves the position on by the vertex count.

        // The two matrix copies are Matrix4x4.MultiplyPoint and MultiplyVector
        // (then Vector3.Normalize) written out: the same operations in the
        // same order, each float stored by the originals rounded as there, the
        // matrix read once instead of at every vertex and each result written
        // straight into its element.
        public static void CopyPositions(int vertexCount, Vector3[] source, Vector3[] target, ref int position, Matrix4x4 m)
        {
            double m00 = m.m00, m01 = m.m01, m02 = m.m02, m03 = m.m03;
            double m10 = m.m10, m11 = m.m11, m12 = m.m12, m13 = m.m13;
            double m20 = m.m20, m21 = m.m21, m22 = m.m22, m23 = m.m23;
            double m30 = m.m30, m31 = m.m31, m32 = m.m32, m33 = m.m33;
            int start = position;
            for (int i = 0; i < source.Length; ++i)
            {
                double px = source[i].x, py = source[i].y, pz = source[i].z;
                double w = (float)(1.0 / (float)(m30 * px + m31 * py + m32 * pz + m33));
                int at = start + i;
                target[at].x = (float)((float)(m00 * px + m01 * py + m02 * pz + m03) * w);
                target[at].y = (float)((float)(m10 * px + m11 * py + m12 * pz + m13) * w);
                target[at].z = (float)((float)(m20 * px + m21 * py + m22 * pz + m23) * w);
            }
            position += vertexCount;
        }

        public static void CopyNormals(int vertexCount, Vector3[] source, Vector3[] target, ref int position, Matrix4x4 m)
        {
            double m00 = m.m00, m01 = m.m01, m02 = m.m02;
            double m10 = m.m10, m11 = m.m11, m12 = m.m12;
            double m20 = m.m20, m21 = m.m21, m22 = m.m22;
            int start = position;
            for (int i = 0; i < source.Length; ++i)
            {
                double vx = source[i].x, vy = source[i].y, vz = source[i].z;
                double x = (float)(m00 * vx + m01 * vy + m02 * vz);
                double y = (float)(m10 * vx + m11 * vy + m12 * vz);
                double z = (float)(m20 * vx + m21 * vy + m22 * vz);
                float length = (float)Math.Sqrt((float)((x * x + y * y) + z * z));
                int at = start + i;
                if (length > kNormalizeEpsilon)
                {
                    double d = length;
                    target[at].x = (float)(x / d);
                    target[at].y = (float)(y / d);
                    target[at].z = (float)(z / d);
                }
                else
                {
                    target[at] = new Vector3(0, 0, 0);
                }
            }
            for (int i = source.Length; i < vertexCount; ++i)
                target[start + i] = new Vector3(0, 1, 0);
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
            if (FitsAt(source.Length, target.Length, position))
                Array.Copy(source, 0, target, position, source.Length);
            else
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
            if (FitsAt(source.Length, target.Length, position))
                Array.Copy(source, 0, target, position, source.Length);
            else
                for (int i = 0; i < source.Length; ++i)
                    target[position + i] = source[i];
            for (int i = source.Length; i < vertexCount; ++i)
                target[position + i] = new Color(1, 1, 1, 1);
            position += vertexCount;
        }

        // Whether count elements from position lie inside the target: then a
        // block copy writes what the element loop would; otherwise the loop
        // writes up to the end and fails there as before.
        private static bool FitsAt(int count, int targetLength, int position)
        {
            return position >= 0 && position <= targetLength - count;
        }

        private static double Determinant3x3(Matrix4x4 m)
        {
            return (double)m.m00 * ((double)m.m11 * m.m22 - (double)m.m12 * m.m21) -
                   (double)m.m01 * ((double)m.m10 * m.m22 - (double)m.m12 * m.m20) +
                   (double)m.m02 * ((double)m.m10 * m.m21 - (double)m.m11 * m.m20);
        }
    }
}
