/*
 * Converts a mesh to bit-packed vectors and back. Packing quantises positions, texture coordinates
 * and the x and y of normals and tangents, keeps the signs needed to rebuild the rest, and writes
 * skin weights as a variable number of integer steps a vertex. Unpacking treats the record as
 * possibly damaged: it settles the vertex count from the positions first, then measures the other
 * vertex channels against it and drops those that do not fit. The skin has no per-vertex counts,
 * so packing, checking and unpacking must all follow the same rule for where a vertex ends.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Bit widths of every compression level.
const int kPositionBits = 20;
const int kUVBits = 16;
const int kNormalBits = 8;
const int kTangentBits = 8;
// Skin weights are stored in 31 steps a vertex.
const uint32_t kWeightSteps = 31;
// Counts a record may claim whatever its bytes: zero-width items take no
// bytes, so without a bound a few bytes could ask for gigabytes. A mesh
// has fewer than 65536 vertices.
const uint32_t kMaxVertexCount = 65535;
const uint32_t kMaxItemCount = 1u << 24;

// Only logs. The callers skip the channel themselves, before anything of it is written to the
// mesh.
void ReportDropped(const Mesh& mesh, const char* what, uint32_t items, uint32_t vertexCount)
{
    ErrorString(FormatString("The compressed mesh '%s' holds %u %s items that do not fit its %u vertices; they are dropped.",
                             mesh.GetName(), items, what, vertexCount));
}

// A unit direction from its x and y, z on the side its sign says; an x, y
// already longer than 1 is shortened to unit length with z 0.
Vector3f DirectionFromXY(float x, float y, bool positiveZ)
{
    Vector3f direction(x, y, 0.0f);
    // For x 0.6 and y 0 this is 0.64, so z is 0.8, or -0.8 without the positive sign. Quantised x
    // and y can come out slightly too long, which makes it negative; a square root would then give
    // NaN.
    const float zz = 1.0f - x * x - y * y;
    if (zz >= 0.0f)
        direction.z = std::sqrt(zz);
    else
        direction = direction / Magnitude(direction);
    if (!positiveZ)
        direction.z = -direction.z;
    return direction;
}

// The skin's steps and bone indices walked as the unpacking walks them,
// without writing: whether they make exactly vertexCount vertices.
bool SkinFitsVertices(const std::vector<uint32_t>& steps, size_t boneCount, uint32_t vertexCount)
{
    // A vertex ends when its steps reach 31 or after its third step. In the second case one more
    // bone index follows, for the fourth weight that has no step of its own. Steps 12, 9, 6 add up
    // to 27 and so take four bone indices, while a single step of 31 takes one.
    uint32_t vertex = 0, slot = 0, sum = 0;
    size_t bone = 0;
    for (uint32_t step : steps)
    {
        if (vertex >= vertexCount || bone >= boneCount)
            return false;
        ++bone;
        sum += step;
        ++slot;
        if (sum > kWeightSteps - 1)
        {
            ++vertex;
            slot = sum = 0;
        }
        else if (slot == 3)
        {
            if (bone >= boneCount)
                return false;
            ++bone;
            ++vertex;
            slot = sum = 0;
        }
    }
    // Steps and bone indices must both be used up exactly, with no vertex left half filled (slot
    // 0).
    return vertex == vertexCount && slot == 0 && bone == boneCount;
}
} // namespace

void CompressedMesh::Pack(const Mesh& mesh, int)
{
    // Levels 1 to 3 share their widths; higher levels are taken as level 3.
    const uint32_t n = (uint32_t)mesh.m_Vertices.size();
    // The vertices are read as one run of floats, x, y, z after each other, under a single range.
    // An empty mesh has no first element to point at, hence the null.
    m_Vertices.Pack(n ? &mesh.m_Vertices[0].x : nullptr, n * 3, kPositionBits, false);

    // The index buffer holds raw bytes, so its size is divided by the index width to get the item
    // count.
    if (mesh.m_Use16BitIndices)
        m_Triangles.Pack(reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()), (uint32_t)(mesh.m_IndexBuffer.size() / 2));
    else
        m_Triangles.Pack(reinterpret_cast<const uint32_t*>(mesh.m_IndexBuffer.data()), (uint32_t)(mesh.m_IndexBuffer.size() / 4));

    // An empty channel is absent and its vectors in the record stay untouched, so the record
    // should be a fresh one. A channel that is present must hold at least n elements, as n are
    // read from it.
    if (!mesh.m_UV.empty())
    {
        // Both sets share one range: the first set's 2n floats, then the second's.
        std::vector<float> uv(&mesh.m_UV[0].x, &mesh.m_UV[0].x + 2 * n);
        if (!mesh.m_UV1.empty())
            uv.insert(uv.end(), &mesh.m_UV1[0].x, &mesh.m_UV1[0].x + 2 * n);
        m_UV.Pack(uv.data(), (uint32_t)uv.size(), kUVBits, true);
    }
    else if (!mesh.m_UV1.empty())
    {
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be dropped.");
    }

    if (!mesh.m_Normals.empty())
    {
        std::vector<float> xy(2 * size_t(n));
        std::vector<uint32_t> signs(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vector3f& normal = mesh.m_Normals[i];
            xy[2 * i] = normal.x;
            xy[2 * i + 1] = normal.y;
            // Only the side of z is kept, as its size follows from the unit length; a z of exactly
            // 0 counts as negative.
            signs[i] = normal.z > 0.0f ? 1 : 0;
        }
        m_Normals.Pack(xy.data(), 2 * n, kNormalBits, false);
        m_NormalSigns.Pack(signs.data(), n);
    }

    if (!mesh.m_Tangents.empty())
    {
        std::vector<float> xy(2 * size_t(n));
        std::vector<uint32_t> signs(2 * size_t(n));
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vector4f& tangent = mesh.m_Tangents[i];
            xy[2 * i] = tangent.x;
            xy[2 * i + 1] = tangent.y;
            signs[2 * i] = tangent.z > 0.0f ? 1 : 0;
            // Two signs a vertex, z at the even place and w at the odd one. Of w nothing else is
            // kept, so it comes back as 1 or -1.
            signs[2 * i + 1] = tangent.w > 0.0f ? 1 : 0;
        }
        m_Tangents.Pack(xy.data(), 2 * n, kTangentBits, false);
        m_TangentSigns.Pack(signs.data(), 2 * n);
    }

    if (!mesh.m_Skin.empty())
    {
        std::vector<uint32_t> weights, bones;
        weights.reserve(size_t(n) * 3);
        bones.reserve(size_t(n) * 4);
        for (const BoneInfluence& influence : mesh.m_Skin)
        {
            // The last slot with a weight. Zero weights before it still get a step, because slots
            // are told apart by position alone.
            const int last = influence.weight[3] != 0.0f ? 3 : influence.weight[2] != 0.0f ? 2 : influence.weight[1] != 0.0f ? 1 : 0;
            uint32_t sum = 0;
            int written = 0;
            // Ends early once the steps reach 31, since the unpacking starts the next vertex
            // there. At least one step is written for every vertex, so weights.back() below
            // belongs to this one.
            for (int j = 0; j < 3 && j <= last && sum <= kWeightSteps - 1; ++j)
            {
                const uint32_t step = (uint32_t)(influence.weight[j] * (float)kWeightSteps);
                weights.push_back(step);
                bones.push_back((uint32_t)influence.boneIndex[j]);
                sum += step;
                ++written;
            }
            // Truncation loses parts of steps: weights 0.5 and 0.5 give 15 and 15, and the last is
            // raised to 16 so that the sum of 31 marks the end of the vertex. After three steps no
            // such mark is needed; with a sum below 31 a fourth bone index must follow whatever
            // weight[3] is, because the unpacking reads one there.
            if (written < 3)
            {
                // The steps of a vertex add up to 31.
                if (sum <= kWeightSteps - 1)
                    weights.back() += kWeightSteps - sum;
            }
            else if (sum <= kWeightSteps - 1)
            {
                // The fourth weight is what the three leave of 31.
                bones.push_back((uint32_t)influence.boneIndex[3]);
            }
        }
        m_Weights.Pack(weights.data(), (uint32_t)weights.size());
        m_BoneIndices.Pack(bones.data(), (uint32_t)bones.size());
    }
}

// The mesh's m_Use16BitIndices must be set before the call, as it decides how wide the indices are
// written.
void CompressedMesh::Unpack(Mesh& mesh) const
{
    // Indices, at the mesh's width.
    if (!m_Triangles.IsReadable() || m_Triangles.m_NumItems > kMaxItemCount)
    {
        ErrorString(FormatString("The compressed mesh '%s' holds damaged indices; it is read without triangles.", mesh.GetName()));
        mesh.m_IndexBuffer.clear();
    }
    else if (mesh.m_Use16BitIndices)
    {
        mesh.m_IndexBuffer.resize(size_t(m_Triangles.m_NumItems) * 2);
        m_Triangles.Unpack(reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data()));
    }
    else
    {
        mesh.m_IndexBuffer.resize(size_t(m_Triangles.m_NumItems) * 4);
        m_Triangles.Unpack(reinterpret_cast<uint32_t*>(mesh.m_IndexBuffer.data()));
    }

    // Positions: three items a vertex.
    uint32_t n = m_Vertices.m_NumItems / 3;
    // With n set to 0, each vertex channel below that holds items is reported and dropped, while
    // indices and bind poses do not depend on it.
    if (!m_Vertices.IsReadable() || n > kMaxVertexCount)
    {
        ErrorString(FormatString("The compressed mesh '%s' holds damaged positions; it is read without vertices.", mesh.GetName()));
        n = 0;
    }
    mesh.m_Vertices.resize(n);
    if (n != 0)
        m_Vertices.Unpack(&mesh.m_Vertices[0].x, 0, int64_t(n) * 3);

    // Texture coordinates: the first set, or both sets under one range.
    if (m_UV.m_NumItems != 0)
    {
        const uint32_t items = m_UV.m_NumItems;
        // The item count alone tells one set from two: for 100 vertices, 200 floats are one set
        // and 400 are two. The second set starts at item 2 * n.
        if (!m_UV.IsReadable() || n == 0 || (items != 2 * n && items != 4 * n))
        {
            ReportDropped(mesh, "texture coordinate", items, n);
        }
        else
        {
            mesh.m_UV.resize(n);
            m_UV.Unpack(&mesh.m_UV[0].x, 0, int64_t(2) * n);
            if (items == 4 * n)
            {
                mesh.m_UV1.resize(n);
                m_UV.Unpack(&mesh.m_UV1[0].x, 2 * n, int64_t(2) * n);
            }
        }
    }

    if (m_BindPoses.m_NumItems != 0)
    {
        const uint32_t items = m_BindPoses.m_NumItems;
        // A matrix takes 16 floats, so 32 items make two bind poses. The count is neither 0 nor a
        // broken multiple here, so element 0 exists after the resize.
        if (!m_BindPoses.IsReadable() || items % 16 != 0 || items > kMaxItemCount)
        {
            ReportDropped(mesh, "bind pose", items, n);
        }
        else
        {
            mesh.m_BindPose.resize(items / 16);
            m_BindPoses.Unpack(mesh.m_BindPose[0].GetPtr(), 0, items);
        }
    }

    // Normals: x and y, z from the unit length and its sign.
    if (m_Normals.m_NumItems != 0)
    {
        // A sign count above n leaves this buffer empty, so a damaged count cannot ask for a huge
        // allocation. The count tests below must stay ahead of the Unpack call, which would
        // otherwise write past the buffer.
        std::vector<uint32_t> signs(m_NormalSigns.m_NumItems <= n ? m_NormalSigns.m_NumItems : 0);
        if (n == 0 || m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n || !m_Normals.IsReadable() ||
            !m_NormalSigns.Unpack(signs.data()))
        {
            ReportDropped(mesh, "normal", m_Normals.m_NumItems, n);
        }
        else
        {
            std::vector<float> xy(2 * size_t(n));
            m_Normals.Unpack(xy.data());
            mesh.m_Normals.resize(n);
            for (uint32_t i = 0; i < n; ++i)
                mesh.m_Normals[i] = DirectionFromXY(xy[2 * i], xy[2 * i + 1], signs[i] != 0);
        }
    }

    // Tangents: the same, with a second sign for w.
    if (m_Tangents.m_NumItems != 0)
    {
        // Sized and tested like the normal signs, with 2 * n as the limit.
        std::vector<uint32_t> signs(m_TangentSigns.m_NumItems <= 2 * n ? m_TangentSigns.m_NumItems : 0);
        if (n == 0 || m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n || !m_Tangents.IsReadable() ||
            !m_TangentSigns.Unpack(signs.data()))
        {
            ReportDropped(mesh, "tangent", m_Tangents.m_NumItems, n);
        }
        else
        {
            std::vector<float> xy(2 * size_t(n));
            m_Tangents.Unpack(xy.data());
            mesh.m_Tangents.resize(n);
            for (uint32_t i = 0; i < n; ++i)
                mesh.m_Tangents[i] =
                    Vector4f(DirectionFromXY(xy[2 * i], xy[2 * i + 1], signs[2 * i] != 0), signs[2 * i + 1] != 0 ? 1.0f : -1.0f);
        }
    }

    // Skin: one to three steps and one to four bone indices a vertex.
    if (m_Weights.m_NumItems != 0)
    {
        // A vertex has at most three steps and four bone indices. Larger counts leave the vectors
        // empty, and the size comparisons below then refuse the record before either is unpacked.
        std::vector<uint32_t> steps(m_Weights.m_NumItems <= 3 * n ? m_Weights.m_NumItems : 0);
        std::vector<uint32_t> bones(m_BoneIndices.m_NumItems <= 4 * n ? m_BoneIndices.m_NumItems : 0);
        if (n == 0 || steps.size() != m_Weights.m_NumItems || bones.size() != m_BoneIndices.m_NumItems ||
            !m_Weights.Unpack(steps.data()) || !m_BoneIndices.Unpack(bones.data()) || !SkinFitsVertices(steps, bones.size(), n))
        {
            ReportDropped(mesh, "skin weight", m_Weights.m_NumItems, n);
        }
        else
        {
            mesh.m_Skin.assign(n, BoneInfluence{ { 0, 0, 0, 0 }, { 0, 0, 0, 0 } });
            uint32_t vertex = 0, slot = 0, sum = 0;
            size_t bone = 0;
            // No bounds are tested in this loop: SkinFitsVertices has already walked the same
            // steps. A change to where a vertex ends has to be made there and in Pack as well.
            for (uint32_t step : steps)
            {
                BoneInfluence& influence = mesh.m_Skin[vertex];
                influence.weight[slot] = (float)(step / (double)kWeightSteps);
                influence.boneIndex[slot] = (int32_t)bones[bone++];
                sum += step;
                ++slot;
                // The steps reached 31, so the vertex has no further weights and the next step
                // opens a new one.
                if (sum > kWeightSteps - 1)
                {
                    for (; slot < 4; ++slot)
                    {
                        influence.weight[slot] = 0.0f;
                        influence.boneIndex[slot] = 0;
                    }
                    ++vertex;
                    slot = sum = 0;
                }
                else if (slot == 3)
                {
                    // The remainder becomes the fourth weight: weights 0.4, 0.3, 0.2 and 0.1 were
                    // stored as 12, 9 and 6, which leaves 4 of 31, about 0.129.
                    influence.weight[3] = (float)((kWeightSteps - sum) / (double)kWeightSteps);
                    influence.boneIndex[3] = (int32_t)bones[bone++];
                    ++vertex;
                    slot = sum = 0;
                }
            }
        }
    }
}
