/*
 * Runs small meshes through CombineMeshes and compares the output mesh with expected arrays.
 * Vertices are appended in input order, so a mesh's indices and collision triangles have to be
 * shifted by the vertices before them, and bone indices by the bind poses before them. The third
 * argument of CombineMeshes merges the inputs into one submesh, or keeps one per non-null input
 * when false. The fourth decides whether the instance matrices are applied. A refused call must
 * log one message and leave the output as it was.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include <gtest/gtest.h>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kCombinerSource = "Runtime/Filters/Mesh/MeshCombiner";

// Points lie one unit apart along x, starting at 0, so a vertex can be told by its x and its
// source mesh by y.
std::vector<Vector3f> Row(int count, float y)
{
    std::vector<Vector3f> points;
    for (int i = 0; i < count; ++i)
        points.push_back(Vector3f(float(i), y, 0.0f));
    return points;
}

class MeshCombinerTest : public MeshTest
{
protected:
    // A mesh of count vertices with one strip submesh over its indices.
    Mesh* NewStrip(const std::vector<uint16_t>& strip, int vertexCount, float y = 0.0f)
    {
        Mesh* mesh = NewMesh(Row(vertexCount, y));
        // Submesh 0 takes the indices, and the last argument marks them as a strip instead of a
        // triangle list.
        EXPECT_TRUE(mesh->SetIndices16(strip.data(), (uint32_t)strip.size(), 0, true));
        return mesh;
    }
    // The mesh may be null and the submesh index out of range; later tests pass both on purpose.
    CombineInstance Input(Mesh* mesh, int subMesh = 0, const Matrix4x4f& matrix = IdentityMatrix4x4)
    {
        return CombineInstance{mesh, subMesh, matrix};
    }
};

// merged is the whole expected index buffer: the first strip, the bridging indices, then the
// second strip moved past the first one's vertices.
struct StripJoinCase
{
    std::vector<uint16_t> first, second;
    std::vector<uint32_t> merged;
};

// The join repeats the last index of the first strip and the first index of the second. Winding
// alternates along a strip, so the second one must begin at an even position or its faces would
// flip. After four indices the two repeats put it at position 6. After five they would put it at
// 7, so its first index is repeated once more and it begins at 8.
TEST_F(MeshCombinerTest, StripsAreJoinedByRepeatedIndicesOnAnEvenStart)
{
    const StripJoinCase cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 4, 5, 5, 5, 6, 7, 8}},
    };
    for (const StripJoinCase& c : cases)
    {
        Mesh* a = NewStrip(c.first, (int)c.first.size());
        Mesh* b = NewStrip(c.second, (int)c.second.size(), 1.0f);
        Mesh* out = NewMesh();
        CombineMeshes({Input(a), Input(b)}, *out, true, false);
        EXPECT_EQ(c.merged, AllIndices(*out));
        ASSERT_EQ(1u, out->GetSubMeshCount());
        const SubMesh& s = out->GetSubMesh(0);
        EXPECT_NE(0u, s.isTriStrip);
        EXPECT_EQ(c.merged.size(), s.indexCount);
        EXPECT_EQ(0u, s.firstVertex);
        EXPECT_EQ(out->GetVertexCount(), s.vertexCount);
        // CountStripTriangles is given 16-bit indices, so the expected values are narrowed; the
        // largest is 8, so nothing is lost.
        const std::vector<uint16_t> bytes(c.merged.begin(), c.merged.end());
        EXPECT_EQ(uint32_t(CountStripTriangles(bytes.data(), (int)bytes.size())), s.triangleCount);
        // No visible triangle is added: the join's triangles are all degenerate.
        EXPECT_EQ(uint32_t(CountStripTriangles(c.first.data(), (int)c.first.size()) +
                           CountStripTriangles(c.second.data(), (int)c.second.size())),
                  s.triangleCount);

        // Kept apart, each strip is its own submesh behind the join.
        Mesh* separate = NewMesh();
        CombineMeshes({Input(a), Input(b)}, *separate, false, false);
        ASSERT_EQ(2u, separate->GetSubMeshCount());
        const SubMesh& second = separate->GetSubMesh(1);
        // At two bytes per index the second strip starts at byte 2 * (10 - 4) = 12 in the first
        // case and 2 * (12 - 4) = 16 in the second. The bridge is therefore written even when the
        // submeshes stay apart.
        EXPECT_EQ(2 * (c.merged.size() - c.second.size()), second.firstByte);
        EXPECT_EQ(c.second.size(), second.indexCount);
        EXPECT_EQ(c.first.size(), second.firstVertex);
        EXPECT_EQ(c.second.size(), second.vertexCount);
        EXPECT_EQ(std::vector<uint32_t>(c.merged.end() - c.second.size(), c.merged.end()), SubMeshIndices(*separate, 1));
    }
}

// With a list among the inputs the output uses lists throughout, merged or not. The strip 0, 1, 2,
// 2, 3, 4 spans four triangles, but the two that contain 2 twice have no area, which leaves two to
// keep.
TEST_F(MeshCombinerTest, AStripBesideAListMakesBothListsWithoutDegenerateTriangles)
{
    Mesh* strip = NewStrip({0, 1, 2, 2, 3, 4}, 5);
    Mesh* list = NewMesh(Row(3, 1.0f), {0, 1, 2});
    Mesh* out = NewMesh();
    CombineMeshes({Input(strip), Input(list)}, *out, false, false);
    ASSERT_EQ(2u, out->GetSubMeshCount());
    EXPECT_EQ(0u, out->GetSubMesh(0).isTriStrip);
    Mesh::IndexList expected;
    // The expected list is the strip's own expansion, so the combiner has to match its order and
    // winding too.
    strip->GetSubMeshTriangles(expected, 0);
    EXPECT_EQ(std::vector<uint32_t>(expected.begin(), expected.end()), SubMeshIndices(*out, 0));
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 7}), SubMeshIndices(*out, 1));
    EXPECT_EQ(expected.size() / 3, out->GetSubMesh(0).triangleCount);
    EXPECT_EQ(5u, out->GetSubMesh(1).firstVertex);
    EXPECT_EQ(3u, out->GetSubMesh(1).vertexCount);
    EXPECT_EQ(2 * expected.size(), out->GetSubMesh(1).firstByte);

    Mesh* merged = NewMesh();
    CombineMeshes({Input(strip), Input(list)}, *merged, true, false);
    ASSERT_EQ(1u, merged->GetSubMeshCount());
    EXPECT_EQ(0u, merged->GetSubMesh(0).isTriStrip);
    // Two visible strip triangles give 6 indices and the list adds 3, so the count is (6 + 3) / 3
    // = 3.
    EXPECT_EQ((expected.size() + 3) / 3, merged->GetSubMesh(0).triangleCount);
    EXPECT_EQ(8u, merged->GetSubMesh(0).vertexCount);
}

// One input with a channel is enough for the output to have it; the other inputs get default
// values. Vertices 0 and 1 come from a, 2 to 4 from b and 5 from c. The checks sit near those
// borders, where a fill of the wrong length would overwrite or shift a neighbour's data.
TEST_F(MeshCombinerTest, MissingChannelsAreFilledForExactlyTheirOwnVertices)
{
    Mesh* a = NewMesh(Row(2, 0.0f), {0, 1, 0});
    Mesh* b = NewMesh(Row(3, 1.0f), {0, 1, 2});
    Mesh* c = NewMesh(Row(1, 2.0f), {0, 0, 0});
    const std::vector<Vector3f> normalsA = {Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
    const std::vector<Vector3f> normalsC = {Vector3f(-1, 0, 0)};
    a->SetNormals(normalsA.data(), normalsA.size());
    c->SetNormals(normalsC.data(), normalsC.size());
    const std::vector<Vector2f> uvB = {Vector2f(1, 2), Vector2f(3, 4), Vector2f(5, 6)};
    b->SetUV(uvB.data(), uvB.size());
    const std::vector<ColorRGBA32> colorsC = {ColorRGBA32(1, 2, 3, 4)};
    c->SetColorsRGBA32(colorsC.data(), colorsC.size());
    const std::vector<Vector4f> tangentsA = {Vector4f(0, 1, 0, -1), Vector4f(0, 0, 1, -1)};
    a->SetTangents(tangentsA.data(), tangentsA.size());

    Mesh* out = NewMesh();
    CombineMeshes({Input(a), Input(b), Input(c)}, *out, true, false);
    ASSERT_EQ(6u, out->GetVertexCount());
    const std::vector<Vector3f> normals(out->GetNormals().begin(), out->GetNormals().end());
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(0, 1, 0),
                                     Vector3f(0, 1, 0), Vector3f(-1, 0, 0)}),
              normals);
    ASSERT_EQ(6u, out->GetUV().size());
    EXPECT_EQ(Vector2f(0, 0), out->GetUV()[1]);
    EXPECT_EQ(Vector2f(1, 2), out->GetUV()[2]);
    EXPECT_EQ(Vector2f(5, 6), out->GetUV()[4]);
    EXPECT_EQ(Vector2f(0, 0), out->GetUV()[5]);
    ASSERT_EQ(6u, out->GetColors().size());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), out->GetColors()[0]);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), out->GetColors()[5]);
    ASSERT_EQ(6u, out->GetTangents().size());
    EXPECT_EQ(Vector4f(0, 0, 1, -1), out->GetTangents()[1]);
    // The tangents of a have w = -1, so they can't be mistaken for this fill, whose w is 1.
    EXPECT_EQ(Vector4f(1, 0, 0, 1), out->GetTangents()[2]);
    // No input has these channels, so they stay empty instead of being filled with defaults.
    EXPECT_TRUE(out->GetUV2().empty());
    EXPECT_TRUE(out->GetBoneWeights().empty());
}

// Normals and tangents take only the turn: they keep length 1 despite the scale of 3, and the move
// does not touch them. A tangent's w passes through unchanged. The same mesh may be given twice,
// so vertices 2 and 3 repeat 0 and 1.
TEST_F(MeshCombinerTest, MatricesMovePointsAndTurnNormalsWithoutScalingThem)
{
    Mesh* a = NewMesh(Row(2, 0.0f), {0, 1, 0});
    const std::vector<Vector3f> normals = {Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    a->SetNormals(normals.data(), normals.size());
    const std::vector<Vector4f> tangents = {Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1)};
    a->SetTangents(tangents.data(), tangents.size());
    // Scale 3, a quarter turn about z, then a move by (10, 0, 0).
    Matrix4x4f m = IdentityMatrix4x4;
    // Elements are stored by column: m[0] to m[2] say where the x axis goes and m[12] to m[14]
    // hold the move. The point (1, 0, 0) becomes (0, 3, 0) and then (10, 3, 0).
    m[0] = 0;  m[1] = 3;
    m[4] = -3; m[5] = 0;
    m[10] = 3;
    m[12] = 10;

    Mesh* moved = NewMesh();
    CombineMeshes({Input(a, 0, m), Input(a, 0, m)}, *moved, true, true);
    ASSERT_EQ(4u, moved->GetVertexCount());
    EXPECT_EQ(Vector3f(10, 0, 0), moved->GetVertices()[0]);
    EXPECT_EQ(Vector3f(10, 3, 0), moved->GetVertices()[1]);
    EXPECT_EQ(Vector3f(10, 3, 0), moved->GetVertices()[3]);
    EXPECT_EQ(Vector3f(0, 1, 0), moved->GetNormals()[0]);
    EXPECT_EQ(Vector3f(-1, 0, 0), moved->GetNormals()[1]);
    EXPECT_EQ(Vector4f(0, 1, 0, -1), moved->GetTangents()[0]);
    EXPECT_EQ(Vector4f(-1, 0, 0, 1), moved->GetTangents()[3]);
    // The bounds cover the moved points: y runs from 0 to 3, hence the centre at 1.5.
    EXPECT_EQ(Vector3f(10, 1.5f, 0), moved->GetBounds().GetCenter());

    Mesh* copied = NewMesh();
    // With the last argument false the matrix is ignored, although the instance carries one.
    CombineMeshes({Input(a, 0, m)}, *copied, true, false);
    EXPECT_EQ(Vector3f(1, 0, 0), copied->GetVertices()[1]);
    EXPECT_EQ(Vector3f(1, 0, 0), copied->GetNormals()[0]);
}

// Bind poses are appended skin by skin, so the first skin keeps its indices and the second moves
// by the 3 poses before it: bone 4 becomes 7, and bone 0 becomes 3.
TEST_F(MeshCombinerTest, SkinsMoveBoneIndicesPastTheEarlierBindPoses)
{
    const auto skinned = [&](int vertices, int poses, int bone) {
        Mesh* mesh = NewMesh(Row(vertices, 0.0f), {0, 1, 0});
        std::vector<BoneInfluence> weights(vertices, BoneInfluence{{0.5f, 0.5f, 0, 0}, {bone, 0, 0, 0}});
        mesh->SetBoneWeights(weights.data(), weights.size());
        std::vector<Matrix4x4f> bindPoses(poses, IdentityMatrix4x4);
        // The x translation marks each pose with its origin: 30 to 32 belong to three, 50 to 54 to
        // five.
        for (int i = 0; i < poses; ++i)
            bindPoses[i][12] = float(poses * 10 + i);
        mesh->SetBindposes(bindPoses.data(), bindPoses.size());
        return mesh;
    };
    Mesh* three = skinned(2, 3, 2);
    Mesh* five = skinned(2, 5, 4);
    Mesh* plain = NewMesh(Row(2, 0.0f), {0, 1, 0});
    // Bind poses without weights are no skin: they are neither counted nor appended.
    Mesh* posesOnly = NewMesh(Row(1, 0.0f), {0, 0, 0});
    const std::vector<Matrix4x4f> stray(7, IdentityMatrix4x4);
    // If these seven poses counted, the output would hold 15 and the bones of five would move by
    // 10 instead of 3.
    posesOnly->SetBindposes(stray.data(), stray.size());

    Mesh* out = NewMesh();
    CombineMeshes({Input(three), Input(plain), Input(posesOnly), Input(five)}, *out, true, false);
    ASSERT_EQ(8u, out->GetBindposes().size());
    EXPECT_EQ(30.0f, out->GetBindposes()[0][12]);
    EXPECT_EQ(50.0f, out->GetBindposes()[3][12]);
    EXPECT_EQ(54.0f, out->GetBindposes()[7][12]);
    ASSERT_EQ(7u, out->GetBoneWeights().size());
    EXPECT_EQ(2, out->GetBoneWeights()[0].boneIndex[0]);
    EXPECT_EQ(0, out->GetBoneWeights()[0].boneIndex[1]);
    // Vertices 2 and 3 come from plain and 4 from posesOnly. They have no weights, so they are
    // filled with zero influences.
    for (int v : {2, 3, 4})
    {
        EXPECT_EQ(0.0f, out->GetBoneWeights()[v].weight[0]);
        EXPECT_EQ(0, out->GetBoneWeights()[v].boneIndex[0]);
    }
    EXPECT_EQ(7, out->GetBoneWeights()[5].boneIndex[0]);
    EXPECT_EQ(3, out->GetBoneWeights()[5].boneIndex[1]);  // every slot moves, weighted or not
    EXPECT_EQ(0.5f, out->GetBoneWeights()[6].weight[1]);
    EXPECT_EQ(7, out->GetMaxBoneIndex());
}

// A null input is passed over without a check of its submesh index, so the 5 causes no refusal,
// and it leaves no empty submesh behind. The vertices of b start at 3, which turns 0, 1, 3 into 3,
// 4, 6 in the index buffer and the collision triangles alike.
TEST_F(MeshCombinerTest, NullInputsAreSkippedAndCollisionTrianglesFollowTheirVertices)
{
    Mesh* a = NewMesh(Row(3, 0.0f), {0, 1, 2});
    Mesh* b = NewMesh(Row(4, 1.0f), {0, 1, 3});
    a->RebuildCollisionTriangles();
    b->RebuildCollisionTriangles();
    Mesh* out = NewMesh();
    CombineMeshes({Input(nullptr), Input(a), Input(nullptr, 5), Input(b)}, *out, false, false);
    ASSERT_EQ(2u, out->GetSubMeshCount());
    EXPECT_EQ(7u, out->GetVertexCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 6}), AllIndices(*out));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 6}),
              std::vector<uint32_t>(out->GetCollisionTriangles().begin(), out->GetCollisionTriangles().end()));
    EXPECT_EQ(7, out->GetCollisionVertexCount());
    EXPECT_TRUE(out->Uses16BitIndices());
}

TEST_F(MeshCombinerTest, RefusalsLogTheirMessageAndLeaveTheOutputAlone)
{
    Mesh* strip = NewStrip({0, 1, 2, 3}, 4);
    Mesh* list = NewMesh(Row(3, 0.0f), {0, 1, 2});
    Mesh* big = NewMesh(Row(40000, 0.0f), {0, 1, 2});
    Mesh* out = NewMesh(Row(3, 5.0f), {2, 1, 0});
    struct Refusal
    {
        const char* what;
        std::vector<CombineInstance> input;
        const char* message;
    };
    // The range message names the index in two cases but not where the bad index follows a list,
    // so each text is compared whole.
    const Refusal refusals[] = {
        {"output among the inputs", {Input(list), Input(out)}, "Output mesh can't be the same as one of the input meshes!"},
        {"index equal to the count", {Input(strip), Input(list, 1)}, "Submesh index out of range: 1!"},
        {"negative index", {Input(list, -1)}, "Submesh index out of range: -1!"},
        {"bad index after a list", {Input(list), Input(strip, 3)}, "Submesh index out of range!"},
        {"more vertices than 16-bit indices reach", {Input(big), Input(big)},
         "Combined mesh would have 80000 vertices, more than 16-bit indices can address (65535)!"},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.what);
        // A new capture in each round keeps the count to that round's messages. The output mesh is
        // shared by the rounds, so damage done by one would also show in the next.
        LogCapture capture;
        CombineMeshes(r.input, *out, true, false);
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ(r.message, capture.Entries()[0].message);
        EXPECT_EQ(kCombinerSource, capture.Entries()[0].file);
        EXPECT_EQ(3u, out->GetVertexCount());
        EXPECT_EQ(Vector3f(0, 5, 0), out->GetVertices()[0]);
        EXPECT_EQ((std::vector<uint32_t>{2, 1, 0}), AllIndices(*out));
    }
    // Exactly the 16-bit limit is fine.
    Mesh* limit = NewMesh(Row(65535 - 40000, 0.0f), {0, 1, 2});
    LogCapture capture;
    CombineMeshes({Input(big), Input(limit)}, *out, true, false);
    EXPECT_EQ(0u, capture.Count());
    EXPECT_EQ(65535u, out->GetVertexCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 40000, 40001, 40002}), AllIndices(*out));
}
} // namespace
