// Packing a mesh into a compressed record and unpacking it, and the
// records the unpacking refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Compared whole with the file of a captured log entry, which therefore carries no extension.
const char* const kCompressedSource = "Runtime/Filters/Mesh/CompressedMesh";

// Bone indices 10 to 13 follow the slots, so an unpacked index tells which slot it came from, and
// a 0 means that no index was stored for it.
BoneInfluence Weights(float w0, float w1, float w2, float w3)
{
    return BoneInfluence{ { w0, w1, w2, w3 }, { 10, 11, 12, 13 } };
}

// Unpacks every item of a vector. The check is an EXPECT because the fatal ASSERT macros cannot be
// used in a function that returns a value.
std::vector<uint32_t> Items(const PackedBitVectorInt& vector)
{
    std::vector<uint32_t> items(vector.m_NumItems);
    EXPECT_TRUE(vector.Unpack(items.data()));
    return items;
}

class CompressedMeshTest : public MeshTest
{
protected:
    // A mesh of n vertices on a little curved strip, with every channel.
    Mesh* FullMesh(uint32_t n)
    {
        std::vector<Vector3f> positions(n), normals(n);
        std::vector<Vector2f> uv(n), uv2(n);
        std::vector<Vector4f> tangents(n);
        std::vector<BoneInfluence> skin(n);
        std::vector<uint32_t> triangles;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Positions wind around a circle of radius 5 in x and z and climb 0.25 per vertex. The
            // sine shift of -2 keeps the axes from sharing one range.
            const float a = 0.3f * i;
            positions[i] = Vector3f(std::cos(a) * 5, i * 0.25f, std::sin(a) * 5 - 2);
            // z well away from 0, where it follows from x and y steeply.
            normals[i] = NormalizeVector3(Vector3f(0.5f * std::cos(a), 0.3f, i % 2 ? 0.8f : -0.8f));
            uv[i] = Vector2f(i / float(n), 0.5f * (i % 3));
            // The second set runs against the first, so a mix-up of the two sets would show in x.
            uv2[i] = Vector2f(1.0f - uv[i].x, 0.25f);
            // The sign of w alternates, as does that of the normal's z, so both sign streams carry
            // ones and zeros.
            tangents[i] = Vector4f(-std::sin(a), 0, std::cos(a), i % 2 ? 1.0f : -1.0f);
            // In 31sts, 0.75 becomes 23 and the rest 8, so each vertex takes two steps and two
            // bone indices. The checks for 23 / 31 and for 24 steps in the tests below rely on
            // these weights.
            skin[i] = BoneInfluence{ { 0.75f, 0.25f, 0, 0 }, { (int)(i % 3), 3, 0, 0 } };
            // Every vertex but the last two starts a triangle, which gives n - 2 of them. For n
            // below 3 there are none.
            if (i + 2 < n)
                triangles.insert(triangles.end(), { i, i + 1, i + 2 });
        }
        Mesh* mesh = NewMesh(positions, triangles);
        mesh->SetNormals(normals.data(), n);
        mesh->SetUV(uv.data(), n);
        mesh->SetUV2(uv2.data(), n);
        mesh->SetTangents(tangents.data(), n);
        mesh->SetBoneWeights(skin.data(), n);
        return mesh;
    }
};
} // namespace

TEST_F(CompressedMeshTest, SkinStepsAddUpTo31)
{
    struct Case
    {
        const char* what;
        BoneInfluence influence;
        std::vector<uint32_t> steps;
        size_t boneIndices;
        float decoded[4];
    };
    // Weights are stored as steps of 1/31. A vertex ends once its steps reach 31 or three are
    // stored; the fourth weight is then what remains. Four quarters store 7, 7, 7 and the last
    // decodes as 31 - 21 = 10. The weights 0.4, 0.3, 0.3 store 12, 9, 9, which leaves 1/31 for the
    // fourth slot although its weight was 0, so it needs a bone index too. A vertex without
    // weights stores 31 and comes back wholly on its first bone.
    const Case cases[] = {
        { "two halves", Weights(0.5f, 0.5f, 0, 0), { 15, 16 }, 2, { 15 / 31.0f, 16 / 31.0f, 0, 0 } },
        { "four quarters", Weights(0.25f, 0.25f, 0.25f, 0.25f), { 7, 7, 7 }, 4, { 7 / 31.0f, 7 / 31.0f, 7 / 31.0f, 10 / 31.0f } },
        { "three weights", Weights(0.4f, 0.3f, 0.3f, 0), { 12, 9, 9 }, 4, { 12 / 31.0f, 9 / 31.0f, 9 / 31.0f, 1 / 31.0f } },
        { "no weight", Weights(0, 0, 0, 0), { 31 }, 1, { 1, 0, 0, 0 } },
        { "one bone", Weights(1, 0, 0, 0), { 31 }, 1, { 1, 0, 0, 0 } },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = NewMesh(Points({ 0, 0, 0 }));
        mesh->SetBoneWeights(&test.influence, 1);
        CompressedMesh packed;
        packed.Pack(*mesh, 1);
        EXPECT_EQ(Items(packed.m_Weights), test.steps) << test.what;
        EXPECT_EQ(packed.m_BoneIndices.m_NumItems, test.boneIndices) << test.what;
        Mesh* back = NewMesh();
        packed.Unpack(*back);
        // A fatal check, because the first influence is read right after it.
        ASSERT_EQ(back->GetBoneWeights().size(), 1u) << test.what;
        const BoneInfluence& influence = back->GetBoneWeights()[0];
        for (size_t j = 0; j < 4; ++j)
        {
            EXPECT_FLOAT_EQ(influence.weight[j], test.decoded[j]) << test.what << ", weight " << j;
            // Stored indices come back as 10 + j. Slots after the last stored index must read bone
            // 0 and not the 11 to 13 they had before packing.
            EXPECT_EQ(influence.boneIndex[j], j < test.boneIndices ? 10 + (int)j : 0) << test.what << ", bone " << j;
        }
        DestroySingleObject(mesh);
        DestroySingleObject(back);
    }
}

TEST_F(CompressedMeshTest, TextureCoordinateSets)
{
    const Vector2f uv[2] = { Vector2f(0, 0), Vector2f(1, 0.5f) };
    const Vector2f uv2[2] = { Vector2f(0.25f, 0.75f), Vector2f(0.5f, 1) };
    struct Case
    {
        const char* what;
        bool first, second;
        uint32_t items;
        bool logged;
    };
    // Items are two coordinates per vertex and set: 2 vertices * 2 sets * 2 = 8. The record has no
    // way to say that only the second set is there, so that mesh loses it with a message.
    const Case cases[] = {
        { "both sets, one range", true, true, 8, false },
        { "the first set", true, false, 4, false },
        { "only the second set is dropped", false, true, 0, true },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 1, 1 }));
        mesh->SetUV(test.first ? uv : nullptr, test.first ? 2 : 0);
        mesh->SetUV2(test.second ? uv2 : nullptr, test.second ? 2 : 0);
        // Capture starts after the mesh is built and is counted before Unpack, so the message can
        // only come from Pack.
        LogCapture log;
        CompressedMesh packed;
        packed.Pack(*mesh, 2);
        EXPECT_EQ(packed.m_UV.m_NumItems, test.items) << test.what;
        ASSERT_EQ(log.Count(), test.logged ? 1u : 0u) << test.what;
        if (test.logged)
        {
            EXPECT_EQ(log.Entries()[0].message, "Mesh compression doesn't work on Meshes wich only have a UV1 channel but "
                                                "no UV0 channel. UVs will be dropped.");
            EXPECT_EQ(log.Entries()[0].file, kCompressedSource);
        }
        Mesh* back = NewMesh();
        packed.Unpack(*back);
        EXPECT_EQ(back->GetUV().size(), test.first ? 2u : 0u) << test.what;
        // The second set returns only along with the first; alone, it was already dropped in
        // packing.
        EXPECT_EQ(back->GetUV2().size(), test.first && test.second ? 2u : 0u) << test.what;
        if (test.first)
        {
            EXPECT_NEAR(back->GetUV()[1].y, 0.5f, 1e-4f) << test.what;
        }
        if (test.first && test.second)
        {
            EXPECT_NEAR(back->GetUV2()[0].y, 0.75f, 1e-4f) << test.what;
        }
        DestroySingleObject(mesh);
        DestroySingleObject(back);
    }
}

TEST_F(CompressedMeshTest, EveryChannelComesBackQuantised)
{
    const uint32_t n = 40;
    Mesh* mesh = FullMesh(n);
    CompressedMesh packed;
    // Level 3 is the one that gives positions 20 bits and normals 8. The other tests in this file
    // pack at 1 or 2 and do not look at these widths.
    packed.Pack(*mesh, 3);
    EXPECT_EQ(packed.m_Vertices.m_NumItems, 3 * n);
    EXPECT_EQ(packed.m_Vertices.m_BitSize, 20);
    EXPECT_EQ(packed.m_Normals.m_BitSize, 8);
    // A normal stores x and y only. Its z is worked out from the unit length, which leaves the
    // sign open, so one sign per vertex is kept beside it.
    EXPECT_EQ(packed.m_NormalSigns.m_NumItems, n);
    // Tangents store two components as well, but need two signs a vertex: one for the z that is
    // worked out and one for w, which is only ever 1 or -1 here.
    EXPECT_EQ(packed.m_Tangents.m_NumItems, 2 * n);
    EXPECT_EQ(packed.m_TangentSigns.m_NumItems, 2 * n);
    EXPECT_EQ(packed.m_UV.m_NumItems, 4 * n);
    EXPECT_EQ(packed.m_BindPoses.m_NumItems, 0u) << "bind poses stay uncompressed";
    EXPECT_EQ(packed.m_Triangles.m_NumItems, (uint32_t)mesh->GetTotalIndexCount());

    Mesh* back = NewMesh();
    packed.Unpack(*back);
    // Indices are packed as whole numbers and must come back exactly, unlike the float channels
    // below.
    EXPECT_EQ(AllIndices(*back), AllIndices(*mesh));
    // The loop reads n entries of every unpacked channel, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(back->GetVertexCount(), n);
    // All three axes share one range, divided into 2^20 - 1 steps. Coordinates run from about -7
    // in z to 9.75 in y, so a step is about 0.000016.
    const float positionStep = packed.m_Vertices.m_Range / ((1 << 20) - 1);
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector3f p = mesh->GetVertices()[i], q = back->GetVertices()[i];
        EXPECT_NEAR(q.x, p.x, positionStep * 1.01f) << i;
        EXPECT_NEAR(q.y, p.y, positionStep * 1.01f) << i;
        EXPECT_NEAR(q.z, p.z, positionStep * 1.01f) << i;
        const Vector3f m = mesh->GetNormals()[i], r = back->GetNormals()[i];
        EXPECT_NEAR(r.x, m.x, 0.02f) << i;
        EXPECT_NEAR(r.y, m.y, 0.02f) << i;
        // The tolerance is wider than for x and y because z takes on the errors of both.
        EXPECT_NEAR(r.z, m.z, 0.03f) << i << ": z from the unit length, with its sign";
        // The w of a tangent travels as a sign alone, so it has to match exactly.
        EXPECT_EQ(back->GetTangents()[i].w, mesh->GetTangents()[i].w) << i;
        EXPECT_NEAR(back->GetUV2()[i].x, mesh->GetUV2()[i].x, 1e-4f) << i;
        // The original weight is 0.75; 23 / 31 is about 0.742, so the check is against the decoded
        // step and not against the source.
        EXPECT_NEAR(back->GetBoneWeights()[i].weight[0], 23 / 31.0f, 1e-6f) << i;
        EXPECT_EQ(back->GetBoneWeights()[i].boneIndex[0], (int)(i % 3)) << i;
    }
    DestroySingleObject(mesh);
    DestroySingleObject(back);
}

TEST_F(CompressedMeshTest, AMeshWithoutVertices)
{
    Mesh* mesh = NewMesh();
    CompressedMesh packed;
    packed.Pack(*mesh, 1);
    EXPECT_EQ(packed.m_Vertices.m_NumItems, 0u);
    // These are the results of a search for minimum and maximum that met no value: the start stays
    // at plus infinity, and the range is minus infinity less plus infinity. Unpack must cope with
    // them when there are no items.
    EXPECT_EQ(packed.m_Vertices.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(packed.m_Vertices.m_Start, std::numeric_limits<float>::infinity());
    // The target starts with one vertex, so the test shows that an empty record empties the mesh
    // rather than leaving it alone.
    Mesh* back = NewMesh(Points({ 1, 2, 3 }));
    packed.Unpack(*back);
    EXPECT_EQ(back->GetVertexCount(), 0u);
    DestroySingleObject(mesh);
    DestroySingleObject(back);
}

TEST_F(CompressedMeshTest, RecordsThatDoNotFitTheirVerticesLoseThatChannel)
{
    // One way to damage a good record, with what must remain after unpacking: the number of
    // vertices and a flag for each channel that should still be there.
    struct Case
    {
        const char* what;
        std::function<void(CompressedMesh&)> damage;
        const char* logged;  // part of the first error; null for none
        size_t logCount;
        uint32_t vertices;
        bool normals, tangents, uv, skin, bindPoses;
    };
    // A good record has 12 vertices: 24 normal items with 12 signs, 48 texture coordinate items,
    // 24 skin steps and 24 bone indices. 26 normal or texture items would be 13 vertices. Each
    // skin step of 31 completes a vertex, so 13 of them also mean 13 vertices. A bind pose takes
    // 16 floats, so 20 are refused and 32 make two.
    const Case cases[] = {
        { "the record as packed", [](CompressedMesh&) {}, nullptr, 0, 12, true, true, true, true, false },
        { "one normal too many", [](CompressedMesh& c) { c.m_Normals.Pack(std::vector<float>(26, 0.5f).data(), 26, 8, false); },
          "normal", 1, 12, false, true, true, true, false },
        { "too few normal signs", [](CompressedMesh& c) { c.m_NormalSigns.Pack(std::vector<uint32_t>(11, 1).data(), 11); },
          "normal", 1, 12, false, true, true, true, false },
        { "tangent signs short of their bytes", [](CompressedMesh& c) { c.m_TangentSigns.m_Data.clear(); },
          "tangent", 1, 12, true, false, true, true, false },
        { "texture coordinates for 13 vertices", [](CompressedMesh& c) { c.m_UV.Pack(std::vector<float>(26, 0.5f).data(), 26, 16, true); },
          "texture coordinate", 1, 12, true, true, false, true, false },
        { "a skin of more steps than vertices",
          [](CompressedMesh& c) { c.m_Weights.Pack(std::vector<uint32_t>(13, 31).data(), 13); }, "skin weight", 1, 12, true,
          true, true, false, false },
        { "a skin short of bone indices",
          [](CompressedMesh& c) { c.m_BoneIndices.Pack(std::vector<uint32_t>(5, 1).data(), 5); }, "skin weight", 1, 12,
          true, true, true, false, false },
        { "bind poses of partial matrices",
          [](CompressedMesh& c) { c.m_BindPoses.Pack(std::vector<float>(20, 1.0f).data(), 20, 8, false); }, "bind pose", 1,
          12, true, true, true, true, false },
        { "whole bind poses", [](CompressedMesh& c) { c.m_BindPoses.Pack(std::vector<float>(32, 1.0f).data(), 32, 8, false); },
          nullptr, 0, 12, true, true, true, true, true },
        { "positions of 33 bits", [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 33; }, "positions", 5, 0, false, false,
          false, false, false },
        { "millions of zero-width positions",
          [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 3000000000u; c.m_Vertices.m_BitSize = 0; }, "positions", 5, 0,
          false, false, false, false, false },
        { "a position short of one item", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 35; }, "texture coordinate", 4, 11, false,
          false, false, false, false },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = FullMesh(12);
        CompressedMesh packed;
        packed.Pack(*mesh, 1);
        // Skin steps for 12 vertices of two weights: 24 steps.
        ASSERT_EQ(packed.m_Weights.m_NumItems, 24u);
        // The damage comes after packing, so exactly one part of an otherwise good record is wrong
        // and the other channels must survive it.
        test.damage(packed);
        Mesh* back = NewMesh();
        LogCapture log;
        packed.Unpack(*back);
        // A single damaged channel logs once. Refused positions log five times: once for
        // themselves, then once each for normals, tangents, texture coordinates and skin, which no
        // longer fit 0 vertices. With 35 position items the positions pass, and only those four
        // channels complain. The check is fatal because the first entry is read next.
        ASSERT_EQ(log.Count(), test.logCount) << test.what;
        if (test.logged != nullptr)
        {
            EXPECT_NE(log.Entries()[0].message.find(test.logged), std::string::npos) << test.what << ": " << log.Entries()[0].message;
            EXPECT_EQ(log.Entries()[0].file, kCompressedSource) << test.what;
        }
        // The vertex count comes from the position items alone, three to a vertex with the
        // remainder dropped: 36 give 12 and 35 give 11. Refused positions give 0.
        EXPECT_EQ(back->GetVertexCount(), test.vertices) << test.what;
        EXPECT_EQ(!back->GetNormals().empty(), test.normals) << test.what;
        EXPECT_EQ(!back->GetTangents().empty(), test.tangents) << test.what;
        EXPECT_EQ(!back->GetUV().empty(), test.uv) << test.what;
        EXPECT_EQ(!back->GetBoneWeights().empty(), test.skin) << test.what;
        EXPECT_EQ(back->GetBindposes().size(), test.bindPoses ? 2u : 0u) << test.what;
        DestroySingleObject(mesh);
        DestroySingleObject(back);
    }
}
