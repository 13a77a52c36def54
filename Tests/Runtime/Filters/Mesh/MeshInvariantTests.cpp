// Random sequences of edits keep the mesh's invariants.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
::testing::AssertionResult InvariantsHold(const Mesh& mesh)
{
    // The position array sets the count that the whole function measures against. The checks run
    // from the array sizes to the submeshes to the derived triangle lists, and the first broken
    // rule returns at once with a message naming the part at fault.
    const size_t vertexCount = mesh.GetVertexCount();
    struct Array
    {
        const char* name;
        size_t size;
    };
    const Array arrays[] = {
        { "skin", mesh.GetBoneWeights().size() }, { "uv", mesh.GetUV().size() },     { "uv2", mesh.GetUV2().size() },
        { "colors", mesh.GetColors().size() },    { "normals", mesh.GetNormals().size() },
        { "tangents", mesh.GetTangents().size() },
    };
    // An empty array means the mesh lacks that channel, which is allowed. One that is present
    // needs exactly one element per vertex.
    for (const Array& array : arrays)
        if (array.size != 0 && array.size != vertexCount)
            return ::testing::AssertionFailure() << array.name << " has " << array.size << " elements for " << vertexCount
                                                 << " vertices";

    const size_t stride = mesh.GetIndexStride();
    if (mesh.GetIndexBuffer().size() % stride != 0)
        return ::testing::AssertionFailure() << "the index buffer is not whole indices";
    size_t expectedTriangles = 0;
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        // Submeshes lie back to back in index order. With 2-byte indices, a submesh at byte 0 with
        // 6 indices ends at byte 12, so the next must start at 12, even if it is empty.
        if (s > 0)
        {
            const SubMesh& previous = mesh.GetSubMesh(s - 1);
            if (sub.firstByte != previous.firstByte + previous.indexCount * stride)
                return ::testing::AssertionFailure() << "submesh " << s << " does not follow submesh " << s - 1;
        }
        // The casts keep the sum in size_t. The range is checked before the indices are read out,
        // so a bad submesh is reported instead of followed.
        if (size_t(sub.firstByte) + size_t(sub.indexCount) * stride > mesh.GetIndexBuffer().size())
            return ::testing::AssertionFailure() << "submesh " << s << " reaches past the index buffer";
        const std::vector<uint32_t> indices = SubMeshIndices(mesh, s);
        for (uint32_t index : indices)
            if (index >= vertexCount)
                return ::testing::AssertionFailure() << "submesh " << s << " names vertex " << index;
        // A strip's triangles are counted from its indices, a list has one per three. The division
        // rounds down, so a list of 4 indices counts 1 triangle and passes here; the remainder
        // check below catches it.
        const uint32_t triangles =
            sub.isTriStrip ? (uint32_t)CountStripTriangles(indices.data(), (int)indices.size()) : sub.indexCount / 3;
        if (sub.triangleCount != triangles)
            return ::testing::AssertionFailure() << "submesh " << s << " counts " << sub.triangleCount << " triangles of "
                                                 << triangles;
        if (!sub.isTriStrip && sub.indexCount % 3 != 0)
            return ::testing::AssertionFailure() << "list submesh " << s << " holds a partial triangle";
        expectedTriangles += triangles;
    }
    // With no submeshes the loop above never runs, so leftover index bytes have to be looked for
    // separately.
    if (mesh.GetSubMeshCount() == 0 && !mesh.GetIndexBuffer().empty())
        return ::testing::AssertionFailure() << "indices without submeshes";
    if (mesh.GetSubMeshCount() != 0)
    {
        // The loop only proves that no submesh reaches too far. Ending exactly at the buffer's
        // size rules out stray bytes behind the last one.
        const SubMesh& last = mesh.GetSubMesh(mesh.GetSubMeshCount() - 1);
        if (size_t(last.firstByte) + size_t(last.indexCount) * stride != mesh.GetIndexBuffer().size())
            return ::testing::AssertionFailure() << "the index buffer holds bytes after the last submesh";
    }
    // The whole-mesh list holds three indices per triangle for strips too: a strip of 2 triangles
    // and a list of 1 must give 9 indices.
    Mesh::IndexList all;
    mesh.GetTriangles(all);
    if (all.size() != expectedTriangles * 3)
        return ::testing::AssertionFailure() << "GetTriangles gives " << all.size() / 3 << " triangles of "
                                             << expectedTriangles;
    // Collision indices are held against the count stored with them, not against vertexCount. The
    // cast to int64_t keeps the comparison signed, so a negative count could not turn into a huge
    // limit.
    for (uint32_t index : mesh.GetCollisionTriangles())
        if (int64_t(index) >= mesh.GetCollisionVertexCount())
            return ::testing::AssertionFailure() << "collision index " << index << " past the collision vertex count";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(MeshTest, RandomEditSequencesKeepTheInvariants)
{
    LogCapture quiet;  // refusals are part of the sequences
    // The fixed seed repeats the same run with one standard library. How uniform_int_distribution
    // maps the generator's output is left to the library, so another one may produce other
    // sequences.
    std::mt19937 random(20240611u);
    // Both ends are included: uniform(0, 13) can give 14 different values.
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto points = [&](size_t n) {
        std::vector<Vector3f> p(n);
        for (Vector3f& v : p)
            v = Vector3f((float)uniform(-50, 50), (float)uniform(-50, 50), (float)uniform(-50, 50));
        return p;
    };
    // The source for every CopyTransformed below; it has to outlive all the sequences.
    Mesh* other = NewMesh(points(6), { 0, 1, 2, 3, 4, 5 });
    // The sequences must reach the interesting states, not only refusals.
    int acceptedIndexEdits = 0, refusedIndexEdits = 0, stripSubmeshes = 0, multiSubmeshMeshes = 0;

    for (int sequence = 0; sequence < 40; ++sequence)
    {
        Mesh* mesh = NewMesh();
        // Only the operation numbers are kept, not their arguments; the last number is the step
        // that broke the mesh.
        std::string history;
        for (int step = 0; step < 60; ++step)
        {
            // Read anew at each step, because an earlier step may have changed it and the channels
            // below are sized by it.
            const size_t vertexCount = mesh->GetVertexCount();
            const int operation = uniform(0, 13);
            history += std::to_string(operation) + " ";
            switch (operation)
            {
            case 0:
            {
                // Zero points are possible too. A new count leaves the older channels and indices
                // for the mesh to reconcile.
                const std::vector<Vector3f> p = points((size_t)uniform(0, 12));
                mesh->SetVertices(p.data(), p.size());
                break;
            }
            case 1:
            {
                // One time in five there is one normal too many.
                const std::vector<Vector3f> n(vertexCount + (uniform(0, 4) == 0 ? 1 : 0), Vector3f::yAxis);
                mesh->SetNormals(n.data(), n.size());
                break;
            }
            case 2:
            {
                const std::vector<Vector2f> uv(vertexCount, Vector2f(0.25f, 0.75f));
                mesh->SetUV(uv.data(), uv.size());
                mesh->SetUV2(uv.data(), uniform(0, 1) ? uv.size() : 0);
                break;
            }
            case 3:
            {
                const std::vector<ColorRGBAf> c(vertexCount, ColorRGBAf(1, 0.5f, 0, 1));
                const std::vector<Vector4f> t(vertexCount, Vector4f(1, 0, 0, -1));
                mesh->SetColors(c.data(), c.size());
                mesh->SetTangents(t.data(), t.size());
                break;
            }
            case 4:
            {
                std::vector<BoneInfluence> skin(vertexCount);
                for (BoneInfluence& b : skin)
                    b = BoneInfluence{ { 0.5f, 0.5f, 0, 0 }, { uniform(0, 3), uniform(0, 3), 0, 0 } };
                mesh->SetBoneWeights(skin.data(), skin.size());
                break;
            }
            case 5:
                mesh->SetSubMeshCount((size_t)uniform(0, 4));
                break;
            case 6:
            case 7:
            case 8:
            {
                // Indices of either width, as a list or a strip, at times out of range.
                const bool strip = uniform(0, 1) != 0;
                // Strips take any length from 0 to 9. Lists take 0, 3, 6 or 9, and one time in
                // seven an extra index that leaves a partial triangle.
                const int count = strip ? uniform(0, 9) : uniform(0, 3) * 3 + (uniform(0, 6) == 0 ? 1 : 0);
                // One time in nine the range is a vertex too wide: with 5 vertices it becomes 6,
                // so index 5 can be drawn although 4 is the last.
                const int range = (int)vertexCount + (uniform(0, 8) == 0 ? 1 : 0);
                std::vector<uint32_t> indices32((size_t)count);
                // The distribution needs lo <= hi, so an empty range must not reach uniform(0,
                // -1). The indices are then 0, which names no vertex of an empty mesh.
                for (uint32_t& i : indices32)
                    i = range > 0 ? (uint32_t)uniform(0, range - 1) : 0;
                // Narrowing loses nothing, as the point arrays made here hold at most 12 vertices.
                const std::vector<uint16_t> indices16(indices32.begin(), indices32.end());
                const bool source16 = uniform(0, 1) != 0;
                int options = (strip ? kMeshIndicesStrip : 0) | (uniform(0, 1) ? kMeshRebuildCollision : 0);
                // This flag has to agree with the pointer passed below, since it tells SetIndices
                // the width of the elements.
                if (source16)
                    options |= kMeshIndices16Bit;
                // The upper end is the submesh count itself, one past the last submesh.
                const uint32_t submesh = (uint32_t)uniform(0, (int)mesh->GetSubMeshCount());
                if (mesh->SetIndices(source16 ? (const void*)indices16.data() : (const void*)indices32.data(),
                                     (uint32_t)count, submesh, options))
                    ++acceptedIndexEdits;
                else
                    ++refusedIndexEdits;
                break;
            }
            case 9:
                mesh->Clear();
                break;
            case 10:
                mesh->Optimize();
                break;
            case 11:
                mesh->RecalculateNormals();
                break;
            case 12:
            {
                Matrix4x4f m;
                m.SetScale(Vector3f(2, 1, 3));
                mesh->CopyTransformed(*other, m);
                break;
            }
            case 13:
                mesh->RebuildCollisionTriangles();
                break;
            }
            // A failed ASSERT leaves the test, so later steps never run on a broken mesh.
            ASSERT_TRUE(InvariantsHold(*mesh)) << "after operations " << history;
            // These tallies count states per step, so a strip that survives ten steps adds ten.
            for (size_t sub = 0; sub < mesh->GetSubMeshCount(); ++sub)
                stripSubmeshes += mesh->GetSubMesh(sub).isTriStrip != 0 && mesh->GetSubMesh(sub).indexCount > 3;
            multiSubmeshMeshes += mesh->GetSubMeshCount() > 1 && mesh->GetTotalIndexCount() > 6;
        }
        DestroySingleObject(mesh);
    }
    DestroySingleObject(other);
    // Of 2400 steps about 3 in 14, some 514, are index edits, which leaves room above both limits.
    EXPECT_GT(acceptedIndexEdits, 100);
    EXPECT_GT(refusedIndexEdits, 50);
    EXPECT_GT(stripSubmeshes, 100);
    EXPECT_GT(multiSubmeshMeshes, 100);
}
