/*
 * Joins meshes in several passes over the same input list. The first pass measures and validates,
 * the second expands the indices to triangle lists if some input is not a strip, and only then is
 * the output cleared, sized and filled, vertices before indices. Every pass skips null meshes and
 * keeps the input order, so the running offsets of one pass agree with those of another. The
 * arrays are sized once from the measured totals and then written by position, so a change to what
 * is written needs the same change in the counting.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Every output index is 16-bit.
const size_t kMaxCombinedVertices = 65535;

// The 3x3 part with each axis (column) normalised, so that scale leaves
// normals and tangents alone.
Matrix4x4f NormalizedRotationPart(const Matrix4x4f& m)
{
    // Starting from the identity leaves the translation part at zero; only the nine rotation
    // entries are replaced.
    Matrix4x4f out = IdentityMatrix4x4;
    for (int column = 0; column < 3; ++column)
    {
        const Vector3f axis(m.Get(0, column), m.Get(1, column), m.Get(2, column));
        // A column (0, 0, 2) has length 2 and becomes (0, 0, 1). A zero column is kept as it is,
        // which avoids a division by zero.
        const float length = Magnitude(axis);
        const Vector3f n = length > 0.0f ? axis / length : axis;
        out.Get(0, column) = n.x;
        out.Get(1, column) = n.y;
        out.Get(2, column) = n.z;
    }
    return out;
}

// Both arrays are required. A mesh with bone weights but no bind poses counts as unskinned,
// because its bone indices would have no poses to refer to.
bool HasSkin(const Mesh& mesh)
{
    return !mesh.GetBoneWeights().empty() && !mesh.GetBindposes().empty();
}

// A list submesh's own indices as 32-bit values.
void GetListIndices(const Mesh& mesh, int subMesh, std::vector<uint32_t>& out)
{
    // Widening to 32 bits lets meshes of either index width share one path; the values are
    // narrowed again only after the vertex offset has been added.
    const SubMesh& s = mesh.GetSubMesh(subMesh);
    const uint8_t* data = mesh.GetSubMeshIndexData(subMesh);
    out.resize(s.indexCount);
    for (uint32_t i = 0; i < s.indexCount; ++i)
        out[i] = mesh.Uses16BitIndices() ? reinterpret_cast<const uint16_t*>(data)[i]
                                         : reinterpret_cast<const uint32_t*>(data)[i];
}

bool SubMeshIndexInRange(const Mesh& mesh, int subMesh)
{
    return subMesh >= 0 && size_t(subMesh) < mesh.GetSubMeshCount();
}

// An empty strip fails this test but is still a strip: in the first pass it adds no indices and
// does not force the output to lists.
bool IsStripWithIndices(const SubMesh& s)
{
    return s.isTriStrip != 0 && s.indexCount != 0;
}
} // namespace

// Writes the output's arrays directly: the setters would check and notify
// for every channel.
struct MeshCombinerAccess
{
    static void Combine(const std::vector<CombineInstance>& input, Mesh& output, bool mergeSubMeshes, bool useMatrices);
};

// Each refusal returns before output.Clear(), which is what keeps the old contents on an error.
// Keep new checks above that call.
void MeshCombinerAccess::Combine(const std::vector<CombineInstance>& input, Mesh& output, bool mergeSubMeshes,
                                 bool useMatrices)
{
    // The skin caches go whatever happens next.
    output.ClearSkinCache();

    // Channels, totals and whether every input is a strip.
    bool hasNormals = false, hasTangents = false, hasUV = false, hasUV2 = false, hasColors = false, hasSkin = false;
    size_t totalVertices = 0, totalCollisionIndices = 0, totalBindPoses = 0, inputCount = 0;
    size_t stripTotal = 0;
    bool allStrips = true;
    for (const CombineInstance& in : input)
    {
        const Mesh* mesh = in.mesh;
        if (mesh == nullptr)
            continue;
        // The output is cleared before the inputs are copied, so an input that is also the output
        // would lose its data first.
        if (mesh == &output)
        {
            ErrorString("Output mesh can't be the same as one of the input meshes!");
            return;
        }
        hasNormals |= !mesh->GetNormals().empty();
        hasTangents |= !mesh->GetTangents().empty();
        hasUV |= !mesh->GetUV().empty();
        hasUV2 |= !mesh->GetUV2().empty();
        hasColors |= !mesh->GetColors().empty();
        // Bind poses are counted and appended by one rule, so the array is
        // never written past what was counted.
        if (HasSkin(*mesh))
        {
            hasSkin = true;
            totalBindPoses += mesh->GetBindposes().size();
        }
        totalVertices += mesh->GetVertexCount();
        totalCollisionIndices += mesh->GetCollisionTriangles().size();
        ++inputCount;
        // Index checks stop here once a list submesh is found. The list pass below then checks
        // every input, so no submesh index goes unchecked in either case.
        if (allStrips)
        {
            if (!SubMeshIndexInRange(*mesh, in.subMeshIndex))
            {
                ErrorString(FormatString("Submesh index out of range: %d!", in.subMeshIndex));
                return;
            }
            const SubMesh& s = mesh->GetSubMesh(in.subMeshIndex);
            if (IsStripWithIndices(s))
            {
                // Room for the joining indices, two after an even total and three after an odd
                // one. Strips of 5 and 4 indices need 5 + 3 + 4 = 12. The writing loop below
                // applies the same rule, and the index buffer is sized by this total.
                if (stripTotal != 0)
                    stripTotal += (stripTotal & 1) ? 3 : 2;
                stripTotal += s.indexCount;
            }
            else if (s.isTriStrip == 0)
                allStrips = false;
        }
    }
    // Larger totals would wrap the 16-bit indices.
    if (totalVertices > kMaxCombinedVertices)
    {
        // At the limit of 65535 vertices the highest index is 65534, which still fits into 16
        // bits.
        ErrorString(FormatString("Combined mesh would have %d vertices, more than 16-bit indices can address (%d)!",
                           int(totalVertices), int(kMaxCombinedVertices)));
        return;
    }

    // Everything as triangle lists.
    std::vector<std::vector<uint32_t> > lists;
    size_t triangleTotal = 0;
    // A submesh is either a strip or a list as a whole, so a single list input turns all the
    // strips into lists.
    if (!allStrips)
    {
        for (const CombineInstance& in : input)
        {
            if (in.mesh == nullptr)
                continue;
            if (!SubMeshIndexInRange(*in.mesh, in.subMeshIndex))
            {
                ErrorString("Submesh index out of range!");
                return;
            }
            // One entry per non-null input, in input order; the writing loop relies on this when
            // it steps through the entries with listSlot.
            lists.emplace_back();
            if (in.mesh->GetSubMesh(in.subMeshIndex).isTriStrip != 0)
                in.mesh->GetSubMeshTriangles(lists.back(), in.subMeshIndex);
            else
                GetListIndices(*in.mesh, in.subMeshIndex, lists.back());
            triangleTotal += lists.back().size();
        }
    }

    // Nothing was refused: the output starts over.
    output.Clear();
    output.m_Use16BitIndices = 1;

    // One merged submesh, or one per input.
    output.m_SubMeshes.assign(mergeSubMeshes ? 1 : inputCount, SubMesh());

    // Arrays sized for the totals.
    const size_t indexTotal = allStrips ? stripTotal : triangleTotal;
    output.m_Vertices.resize(totalVertices);
    output.m_CollisionTriangles.resize(totalCollisionIndices);
    // The buffer is measured in bytes, two for each 16-bit index.
    output.m_IndexBuffer.resize(indexTotal * 2);
    if (mergeSubMeshes)
    {
        SubMesh& s = output.m_SubMeshes[0];
        s.firstByte = 0;
        s.indexCount = uint32_t(indexTotal);
        s.isTriStrip = allStrips ? 1 : 0;
        // The triangle count of a merged strip is not known yet: it is set at the end, once the
        // joined indices have been written and can be counted.
        s.triangleCount = allStrips ? 0 : uint32_t(indexTotal / 3);
    }
    if (hasNormals)
        output.m_Normals.resize(totalVertices);
    if (hasTangents)
        output.m_Tangents.resize(totalVertices);
    if (hasUV)
        output.m_UV.resize(totalVertices);
    if (hasUV2)
        output.m_UV1.resize(totalVertices);
    if (hasColors)
        output.m_Colors.resize(totalVertices);
    if (hasSkin)
    {
        output.m_Skin.assign(totalVertices, BoneInfluence());
        // Vertices of inputs without a skin are not written later and keep these all-zero
        // influences.
        std::memset(output.m_Skin.data(), 0, sizeof(BoneInfluence) * totalVertices);
        output.m_BindPose.resize(totalBindPoses);
    }

    // Per-vertex channels, each input's block at its running vertex offset.
    size_t vertexOffset = 0, bindPoseOffset = 0;
    // A channel exists in the output if at least one input has it, so each block below fills in a
    // default for inputs that lack it.
    for (const CombineInstance& in : input)
    {
        if (in.mesh == nullptr)
            continue;
        const Mesh& mesh = *in.mesh;
        const size_t count = mesh.GetVertexCount();
        // Positions take the full matrix, while normals and tangents take only this part, without
        // translation or scale.
        const Matrix4x4f rotation = NormalizedRotationPart(in.transform);

        const Vector3f* positions = mesh.GetVertices().data();
        for (size_t v = 0; v < count; ++v)
            output.m_Vertices[vertexOffset + v] = useMatrices ? in.transform.MultiplyPoint3(positions[v]) : positions[v];

        if (hasNormals)
        {
            const bool has = !mesh.GetNormals().empty();
            for (size_t v = 0; v < count; ++v)
            {
                // The default normal is not rotated, even when matrices are used: it points up in
                // the space of the output.
                const Vector3f n = has ? mesh.GetNormals()[v] : Vector3f(0, 1, 0);
                output.m_Normals[vertexOffset + v] = has && useMatrices ? rotation.MultiplyVector3(n) : n;
            }
        }
        if (hasTangents)
        {
            const bool has = !mesh.GetTangents().empty();
            for (size_t v = 0; v < count; ++v)
            {
                Vector4f t = has ? mesh.GetTangents()[v] : Vector4f(1, 0, 0, 1);
                if (has && useMatrices)
                {
                    // Only x, y and z are a direction. The w component is carried over unchanged.
                    const Vector3f xyz = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    t = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
                }
                output.m_Tangents[vertexOffset + v] = t;
            }
        }
        const auto copyUV = [&](Mesh::MeshArray<Vector2f>& out, const Mesh::MeshArray<Vector2f>& from) {
            for (size_t v = 0; v < count; ++v)
                out[vertexOffset + v] = from.empty() ? Vector2f(0, 0) : from[v];
        };
        if (hasUV)
            copyUV(output.m_UV, mesh.GetUV());
        if (hasUV2)
            copyUV(output.m_UV1, mesh.GetUV2());
        if (hasColors)
        {
            const bool has = !mesh.GetColors().empty();
            for (size_t v = 0; v < count; ++v)
                output.m_Colors[vertexOffset + v] = has ? mesh.GetColors()[v] : ColorRGBA32(255, 255, 255, 255);
        }
        if (hasSkin && HasSkin(mesh))
        {
            for (size_t v = 0; v < count; ++v)
            {
                // The influence is copied, so the input mesh keeps its own indices. If the earlier
                // skinned inputs brought 20 bind poses, bone 3 of this mesh becomes bone 23.
                BoneInfluence b = mesh.GetBoneWeights()[v];
                for (int k = 0; k < 4; ++k)
                    b.boneIndex[k] += int32_t(bindPoseOffset);
                output.m_Skin[vertexOffset + v] = b;
            }
            const size_t poses = mesh.GetBindposes().size();
            std::copy(mesh.GetBindposes().begin(), mesh.GetBindposes().end(), output.m_BindPose.begin() + bindPoseOffset);
            // Moves on only for skinned inputs, the same rule by which totalBindPoses was counted.
            bindPoseOffset += poses;
        }
        vertexOffset += count;
    }

    // Indices, submeshes and collision triangles.
    uint16_t* indices = reinterpret_cast<uint16_t*>(output.m_IndexBuffer.data());
    // base repeats the vertex offsets of the loop above: it is the position of the current input's
    // first vertex in the output.
    size_t written = 0, base = 0, subMeshSlot = 0, listSlot = 0, collisionWritten = 0;
    output.m_CollisionVertexCount = 0;
    std::vector<uint32_t> strip;
    for (const CombineInstance& in : input)
    {
        if (in.mesh == nullptr)
            continue;
        const Mesh& mesh = *in.mesh;
        // Slots are used up only by non-null inputs, matching inputCount, by which the submesh
        // array was sized.
        SubMesh* own = mergeSubMeshes ? nullptr : &output.m_SubMeshes[subMeshSlot++];
        if (allStrips)
        {
            mesh.GetSubMeshTriangleStrip(strip, in.subMeshIndex);
            // Repeating the last and the next first index joins the strips through triangles
            // without area. After an odd count the first index is written once more, so that the
            // next strip starts at an even position and keeps its winding. With 5 indices ending
            // in vertex 4 and a base of 5, a strip starting at 0 is preceded by 4, 5, 5 and begins
            // at position 8.
            if (!strip.empty() && written != 0)
            {
                const bool odd = (written & 1) != 0;
                const uint16_t last = indices[written - 1];
                indices[written++] = last;
                indices[written++] = uint16_t(strip[0] + base);
                if (odd)
                    indices[written++] = uint16_t(strip[0] + base);
            }
            if (own != nullptr)
            {
                // Taken after the joining indices, so a submesh of its own starts at its real
                // first index: position 8 gives byte 16.
                own->firstByte = uint32_t(2 * written);
                own->indexCount = uint32_t(strip.size());
                own->isTriStrip = 1;
                own->firstVertex = uint32_t(base);
                own->vertexCount = uint32_t(mesh.GetVertexCount());
            }
            for (uint32_t index : strip)
                indices[written++] = uint16_t(index + base);
            // Has to follow the loop above, as it reads the indices just written. firstByte is
            // halved to get back to an index position.
            if (own != nullptr)
                own->triangleCount = uint32_t(CountStripTriangles(indices + own->firstByte / 2, int(strip.size())));
        }
        else
        {
            const std::vector<uint32_t>& list = lists[listSlot++];
            if (own != nullptr)
            {
                own->firstByte = uint32_t(2 * written);
                own->indexCount = uint32_t(list.size());
                own->isTriStrip = 0;
                own->triangleCount = uint32_t(list.size() / 3);
                own->firstVertex = uint32_t(base);
                own->vertexCount = uint32_t(mesh.GetVertexCount());
            }
            // The sum fits into 16 bits because the total vertex count was limited before anything
            // was written.
            for (uint32_t index : list)
                indices[written++] = uint16_t(index + base);
        }
        for (uint32_t index : mesh.GetCollisionTriangles())
        {
            const uint32_t shifted = uint32_t(index + base);
            output.m_CollisionTriangles[collisionWritten++] = shifted;
            // The count is the highest index used plus one: index 2 with a base of 100 is stored
            // as 102 and gives at least 103. Mesh::CollisionDataFits later requires every index to
            // lie below this count.
            output.m_CollisionVertexCount = std::max<int32_t>(output.m_CollisionVertexCount, int32_t(shifted + 1));
        }
        // Advances by all the vertices of the input, even if its submesh had no indices, since the
        // vertex loop copied them all.
        base += mesh.GetVertexCount();
    }

    // A merged submesh covers every vertex.
    if (mergeSubMeshes)
    {
        SubMesh& s = output.m_SubMeshes[0];
        s.firstVertex = 0;
        s.vertexCount = uint32_t(totalVertices);
        // Counts over the whole run, joining indices included, which is why it waits until every
        // input has been written.
        if (allStrips)
            s.triangleCount = uint32_t(CountStripTriangles(indices, int(written)));
    }

    // The derived data and the bounds follow the new arrays.
    output.ClearSkinCache();
    output.SetChannelsDirty(true, true);
    output.RecalculateBounds();
}

void CombineMeshes(const std::vector<CombineInstance>& input, Mesh& output, bool mergeSubMeshes, bool useMatrices)
{
    MeshCombinerAccess::Combine(input, output, mergeSubMeshes, useMatrices);
}
