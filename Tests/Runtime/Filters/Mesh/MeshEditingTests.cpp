// The operations that change a mesh: their refusals, byte moves and edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// File name that the refusal test expects in a captured log entry, written without an extension.
const char* const kMeshSource = "Runtime/Filters/Mesh/LodMesh";

// Everything an editing operation may change, to show a refusal left the mesh alone.
struct MeshSnapshot
{
    // The index buffer, the submesh records and the collision triangles are kept by content, so a
    // single changed byte or index shows up.
    std::vector<uint8_t> indexBuffer;
    std::vector<uint8_t> submeshes;
    // The per-vertex arrays are recorded by length only: these numbers show that an array was not
    // resized, emptied or filled, and say nothing about its values.
    size_t vertices, normals, tangents, uv, uv2, colors, skin;
    std::vector<uint32_t> collision;
    // A field added to the snapshot has to be added to this chain too, or a change in it goes
    // unnoticed.
    bool operator==(const MeshSnapshot& o) const
    {
        return indexBuffer == o.indexBuffer && submeshes == o.submeshes && vertices == o.vertices && normals == o.normals &&
               tangents == o.tangents && uv == o.uv && uv2 == o.uv2 && colors == o.colors && skin == o.skin &&
               collision == o.collision;
    }
};

// Copies everything out of the mesh, so the result stays as it was while the mesh is edited and
// can be compared with a second snapshot afterwards.
MeshSnapshot Snapshot(const Mesh& mesh)
{
    MeshSnapshot s;
    s.indexBuffer.assign(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end());
    for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        // A submesh is taken as raw bytes, which covers all its fields without naming them.
        // Padding is included, so the comparison suits the same mesh before and after a call
        // rather than two meshes built separately.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&mesh.GetSubMesh(i));
        s.submeshes.insert(s.submeshes.end(), bytes, bytes + sizeof(SubMesh));
    }
    s.vertices = mesh.GetVertexCount();
    s.normals = mesh.GetNormals().size();
    s.tangents = mesh.GetTangents().size();
    s.uv = mesh.GetUV().size();
    s.uv2 = mesh.GetUV2().size();
    s.colors = mesh.GetColors().size();
    s.skin = mesh.GetBoneWeights().size();
    s.collision.assign(mesh.GetCollisionTriangles().begin(), mesh.GetCollisionTriangles().end());
    return s;
}

// Reads a submesh back as a triangle list, whatever way it is stored: a strip 0, 1, 2, 3 comes out
// as 0, 1, 2, 2, 1, 3. The copy into a std::vector lets the tests compare it with a literal.
std::vector<uint32_t> Triangles(const Mesh& mesh, size_t submesh)
{
    Mesh::IndexList list;
    mesh.GetSubMeshTriangles(list, submesh);
    return std::vector<uint32_t>(list.begin(), list.end());
}

// Four corners as x, y, z triples, counter-clockwise in the plane z = 0. The lists 0, 1, 2 and 2,
// 3, 0 cover the unit square, whose centre is (0.5, 0.5, 0).
const std::vector<float> kSquare = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };
} // namespace

// Runs each refused call on a new four-vertex mesh and requires a false result, exactly one error
// entry, an unchanged snapshot and no event to the mesh's user.
TEST_F(MeshTest, RefusalsLogTheirMessageAndChangeNothing)
{
    const std::vector<Vector3f> three = Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 });
    // Two normals against four vertices give the size mismatch. The vector of three is only passed
    // with a count of 0 below, so none of its values are read.
    const std::vector<Vector3f> normals(3, Vector3f::zAxis), tooFewNormals(2, Vector3f::zAxis);
    const std::vector<Vector2f> uv(2);
    // Five colours, and seven influences further down, are more than the four vertices: too many
    // entries are refused just as too few are.
    const std::vector<ColorRGBAf> colors(5);
    const std::vector<ColorRGBA32> colors32(4);
    const std::vector<Vector4f> tangents(2);
    const std::vector<BoneInfluence> skin(7);
    // With four vertices 3 is the highest valid index, so this array passes the range check and
    // lets the cases using it fail for another reason. The next array goes one past, to 4.
    const uint32_t inRange[3] = { 0, 1, 3 };
    const uint32_t outOfRange[3] = { 0, 1, 4 };
    // The bad index sits in the middle, so a check of only the first or last index would miss it.
    const uint16_t outOfRange16[3] = { 0, 4, 1 };
    struct Case
    {
        const char* what;
        std::function<bool(Mesh&)> call;
        // The whole text is compared, so the wording is part of what callers can rely on,
        // including the name Mesh.uv1 in the message from SetUV2.
        const char* message;
    };
    // Where a call breaks two rules, the message shows which check comes first.
    // SetIndices(nullptr, 4, 9, 0) has neither an array nor a valid submesh and reports the
    // missing array; a count of 2 for submesh 1 reports the submesh. Reordering the checks in the
    // setters changes these messages.
    const Case cases[] = {
        { "normals", [&](Mesh& m) { return m.SetNormals(tooFewNormals.data(), 2); },
          "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "tangents", [&](Mesh& m) { return m.SetTangents(tangents.data(), 2); },
          "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "tangents from no array", [&](Mesh& m) { return m.SetTangents(nullptr, 4); },
          "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "uv", [&](Mesh& m) { return m.SetUV(uv.data(), 2); },
          "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "uv2", [&](Mesh& m) { return m.SetUV2(uv.data(), 2); },
          "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "float colours", [&](Mesh& m) { return m.SetColors(colors.data(), 5); },
          "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "byte colours", [&](Mesh& m) { return m.SetColorsRGBA32(colors32.data(), 3); },
          "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "bone weights", [&](Mesh& m) { return m.SetBoneWeights(skin.data(), 7); },
          "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "bone weights from no array", [&](Mesh& m) { return m.SetBoneWeights(nullptr, 4); },
          "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array." },
        { "too many vertices", [&](Mesh& m) { std::vector<Vector3f> p(65536); return m.SetVertices(p.data(), p.size()); },
          "Mesh.vertices is too large. A mesh may not have more than 65000 vertices." },
        { "fewer vertices than the triangles use", [&](Mesh& m) { return m.SetVertices(three.data(), 3); },
          "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array." },
        { "no triangles array", [&](Mesh& m) { return m.SetIndices(nullptr, 3, 0, 0); },
          "failed setting triangles. triangles is NULL" },
        { "no array is checked before the submesh", [&](Mesh& m) { return m.SetIndices(nullptr, 4, 9, 0); },
          "failed setting triangles. triangles is NULL" },
        { "submesh out of bounds", [&](Mesh& m) { return m.SetTrianglesFromScript(inRange, 3, 1, false); },
          "Failed setting triangles. Submesh index is out of bounds." },
        { "the submesh is checked before the count", [&](Mesh& m) { return m.SetTrianglesFromScript(inRange, 2, 1, false); },
          "Failed setting triangles. Submesh index is out of bounds." },
        { "not whole triangles", [&](Mesh& m) { return m.SetTrianglesFromScript(inRange, 2, 0, false); },
          "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3." },
        { "the count is checked before the range", [&](Mesh& m) { return m.SetTrianglesFromScript(outOfRange, 2, 0, false); },
          "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3." },
        { "32-bit index out of range", [&](Mesh& m) { return m.SetTrianglesFromScript(outOfRange, 3, 0, false); },
          "Failed setting triangles. Some indices are referencing out of bounds vertices." },
        { "16-bit index out of range", [&](Mesh& m) { return m.SetIndices16(outOfRange16, 3, 0, true); },
          "Failed setting triangles. Some indices are referencing out of bounds vertices." },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = NewMesh(Points(kSquare), { 0, 1, 2, 2, 3, 0 });
        mesh->SetNormals(normals.data(), 0);
        // Taken before the user is attached and the call is made, so it holds the state that the
        // refusal must leave behind.
        const MeshSnapshot before = Snapshot(*mesh);
        MeshUser* user = NewUser("u");
        mesh->AddObjectUser(user->node);
        // Drops whatever was heard during the setup, so that an event found later can only come
        // from the call under test.
        MeshEvents().clear();
        LogCapture log;
        EXPECT_FALSE(test.call(*mesh)) << test.what;
        const std::vector<CapturedLogEntry> entries = log.Entries();
        // An ASSERT, because the checks below read entries[0] and would run past the end of an
        // empty vector.
        ASSERT_EQ(entries.size(), 1u) << test.what;
        EXPECT_EQ(entries[0].message, test.message) << test.what;
        EXPECT_EQ(entries[0].file, kMeshSource) << test.what;
        EXPECT_EQ(entries[0].mode, kLogModeError) << test.what;
        // A refusal is logged with instance ID 0, unlike the edit mode message of
        // InstantiateForOwner, which carries the ID of the owner.
        EXPECT_EQ(entries[0].instanceID, 0) << test.what;
        EXPECT_TRUE(Snapshot(*mesh) == before) << test.what;
        EXPECT_TRUE(MeshEvents().empty()) << test.what;
        DestroySingleObject(mesh);
        DestroySingleObject(user);
    }
}

// Covers the three ways SetVertices can go by count: the same number of vertices, more of them and
// fewer of them, after a check of the largest count.
TEST_F(MeshTest, SetVerticesEdgeCases)
{
    {
        // With 65535 vertices the highest index is 65534, which a uint16_t holds. One vertex more
        // is refused in the test above.
        std::vector<Vector3f> many(65535, Vector3f::one);
        Mesh* mesh = NewMesh();
        EXPECT_TRUE(mesh->SetVertices(many.data(), many.size())) << "65535 vertices fit 16-bit indices";
        DestroySingleObject(mesh);
    }
    {
        // The same count again skips every check and keeps the bounds.
        Mesh* mesh = NewMesh(Points(kSquare), { 0, 1, 2, 2, 3, 0 });
        // A copy, not a reference, so the comparison after SetVertices is with the old bounds and
        // not with the mesh's current ones.
        const AABB bounds = mesh->GetBounds();
        EXPECT_EQ(bounds.GetCenter(), Vector3f(0.5f, 0.5f, 0));
        // Bounds recalculated from these positions would be centred on (5.5, 5.5, 5), so the
        // checks below can tell kept bounds from new ones.
        const std::vector<Vector3f> moved = Points({ 5, 5, 5, 6, 5, 5, 6, 6, 5, 5, 6, 5 });
        LogCapture log;
        EXPECT_TRUE(mesh->SetVertices(moved.data(), moved.size()));
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(mesh->GetVertices()[2], Vector3f(6, 6, 5));
        EXPECT_EQ(mesh->GetBounds().GetCenter(), bounds.GetCenter());
        EXPECT_EQ(mesh->GetBounds().GetExtent(), bounds.GetExtent());
        DestroySingleObject(mesh);
    }
    {
        // Growing: every per-vertex array follows, the first positions set the bounds.
        Mesh* mesh = NewMesh();
        // The positions span 0 to 2 in x and y, which puts the centre at (1, 1, 0).
        const std::vector<Vector3f> three = Points({ 0, 0, 0, 2, 0, 0, 0, 2, 0 });
        ASSERT_TRUE(mesh->SetVertices(three.data(), 3));
        EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f(1, 1, 0));
        const Vector3f normals[3] = { Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis };
        const ColorRGBA32 colors[3] = { ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12) };
        const Vector2f uv[3] = { Vector2f(0.1f, 0.2f), Vector2f(0.3f, 0.4f), Vector2f(0.5f, 0.6f) };
        // Only the last tangent has w = -1, so finding -1 in the new entries proves that they were
        // copied from the last one and not from an earlier one.
        const Vector4f tangents[3] = { Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, 1), Vector4f(0, 0, 1, -1) };
        // Each influence holds four weights followed by four bone indices. Only the last one has a
        // non-zero second bone, index 4, which is the value looked for after growing.
        const BoneInfluence skin[3] = { { { 1, 0, 0, 0 }, { 1, 0, 0, 0 } }, { { 1, 0, 0, 0 }, { 2, 0, 0, 0 } },
                                        { { 0.5f, 0.5f, 0, 0 }, { 3, 4, 0, 0 } } };
        mesh->SetNormals(normals, 3);
        mesh->SetColorsRGBA32(colors, 3);
        mesh->SetUV(uv, 3);
        mesh->SetUV2(uv, 3);
        mesh->SetTangents(tangents, 3);
        mesh->SetBoneWeights(skin, 3);
        mesh->GetSkinInfluences(1);
        // The first position, (9, 9, 9), lies far outside the current bounds. Recalculating would
        // move the centre to (4.5, 4.5, 4.5), so a centre still at (1, 1, 0) shows that growing
        // leaves the bounds alone.
        const std::vector<Vector3f> five = Points({ 9, 9, 9, 0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 1, 1 });
        ASSERT_TRUE(mesh->SetVertices(five.data(), 5));
        // Entries 3 and 4 are the ones added when the count went from 3 to 5. Directions and skin
        // repeat the last entry, while colours and texture coordinates get a fixed default.
        for (size_t i = 3; i < 5; ++i)
        {
            EXPECT_EQ(mesh->GetNormals()[i], Vector3f::zAxis) << "normals copy the last one";
            EXPECT_EQ(mesh->GetColors()[i], ColorRGBA32(255, 255, 255, 255)) << "new colours are white";
            EXPECT_EQ(mesh->GetUV()[i], Vector2f(0, 0));
            EXPECT_EQ(mesh->GetUV2()[i], Vector2f(0, 0));
            EXPECT_EQ(mesh->GetTangents()[i].w, -1.0f) << "tangents copy the last one";
            EXPECT_EQ(mesh->GetBoneWeights()[i].boneIndex[1], 4) << "the skin copies the last influence";
        }
        EXPECT_EQ(mesh->GetNormals()[2], Vector3f::zAxis);
        EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f(1, 1, 0)) << "bounds stay after the first positions";
        // Shrinking cuts at the end.
        ASSERT_TRUE(mesh->SetVertices(three.data(), 3));
        EXPECT_EQ(mesh->GetColors().size(), 3u);
        // The third colour is still the one set for vertex 2, so the two entries that went were
        // the last two.
        EXPECT_EQ(mesh->GetColors()[2], ColorRGBA32(9, 10, 11, 12));
        DestroySingleObject(mesh);
    }
}

// The setters take an empty or missing array as a request to drop the channel in some cases, and
// differ in whom they tell and what they mark as changed. The cases share one mesh and run in
// order.
TEST_F(MeshTest, PerVertexSettersReplaceOrEmpty)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }), { 0, 1, 2 });
    MeshUser* user = NewUser("u");
    mesh->AddObjectUser(user->node);
    const Vector3f normals[3] = { Vector3f::zAxis, Vector3f::zAxis, Vector3f::zAxis };
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    // Receives an output of GetSharedVBO that these tests do not look at; the call is made for its
    // effect on the dirty state.
    uint32_t missing = 0;
    mesh->GetSharedVBO(kChannelMaskVertex, missing);

    struct Case
    {
        const char* what;
        std::function<bool()> call;
        // The exact events expected, in order; an empty list means that the user must hear
        // nothing.
        std::vector<std::string> heard;
        bool vertexDataDirty;
    };
    const ColorRGBAf floatColors[3] = { ColorRGBAf(-1, 0.5f, 2, 1), ColorRGBAf(0.2f, 0.998f, 0.001f, 0),
                                        ColorRGBAf(1, 1, 1, 1) };
    const BoneInfluence skin[3] = {};
    // Emptying a channel succeeds, tells nobody and leaves the vertex data clean. Bone weights
    // tell the users without marking the vertex data, whereas colours do both. A null array
    // empties the uv even with a count of 3, while tangents and bone weights refuse a null array
    // whose count matches the vertices.
    const Case cases[] = {
        { "normals emptied by an empty array", [&] { return mesh->SetNormals(normals, 0); }, {}, false },
        { "uv emptied by no array", [&] { return mesh->SetUV(nullptr, 3); }, {}, false },
        { "colours from floats", [&] { return mesh->SetColors(floatColors, 3); }, { "u:OnDidModifyMesh" }, true },
        { "the skin only tells the users", [&] { return mesh->SetBoneWeights(skin, 3); }, { "u:OnDidModifyMesh" }, false },
        { "tangents emptied by a count of 0", [&] { return mesh->SetTangents(nullptr, 0); }, {}, false },
    };
    for (const Case& test : cases)
    {
        // Brings the shared buffer up to date, which clears the vertex dirty flag. Without it the
        // flag set by the colour case would still be up in the skin case, which expects it down.
        mesh->GetSharedVBO(kChannelMaskVertex, missing);
        MeshEvents().clear();
        EXPECT_TRUE(test.call()) << test.what;
        EXPECT_EQ(MeshEvents(), test.heard) << test.what;
        EXPECT_EQ(mesh->IsVertexDataDirty(), test.vertexDataDirty) << test.what;
    }
    EXPECT_TRUE(mesh->GetNormals().empty());
    EXPECT_TRUE(mesh->GetUV().empty());
    // Each channel clamped to 0..1, times 255, plus 0.5, truncated.
    EXPECT_EQ(mesh->GetColors()[0], ColorRGBA32(0, 128, 255, 255));
    // Here 0.2 gives 51.5 and so 51, 0.998 gives 254.99 and so 254, and 0.001 gives 0.755 and so
    // 0.
    EXPECT_EQ(mesh->GetColors()[1], ColorRGBA32(51, 254, 0, 0));
    DestroySingleObject(mesh);
    DestroySingleObject(user);
}

// Stores indices as a strip or a list and reads them back three ways: as a triangle list, as a
// strip and one triangle at a time. The three have to agree on which triangles exist.
TEST_F(MeshTest, StripsAndListsAsTheSetterStoresThem)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> indices;
        bool strip;
        // Counts only triangles with three different corners, so a strip of n indices may have
        // fewer than n - 2.
        uint32_t triangleCount;
        // The stored flag is 2 for a strip and 0 for a list, not 1 and 0.
        uint32_t isTriStrip;
        std::vector<uint32_t> readBack;
        // What the strip getter returns: the indices exactly as stored for a strip, degenerate
        // ones included, and nothing for a list.
        std::vector<uint32_t> stripBack;
    };
    // Every second window of a strip is turned round to keep its facing: 0, 1, 2, 3 gives 0, 1, 2
    // and then 2, 1, 3. In 0, 1, 1, 2, 3 the windows 0, 1, 1 and 1, 1, 2 repeat a corner and are
    // dropped, but they still count for the alternation, so the third window stays 1, 2, 3.
    const Case cases[] = {
        { "a strip of four", { 0, 1, 2, 3 }, true, 2, 2, { 0, 1, 2, 2, 1, 3 }, { 0, 1, 2, 3 } },
        { "a strip whose triangles are degenerate", { 0, 1, 1, 2 }, true, 0, 2, {}, { 0, 1, 1, 2 } },
        { "a strip with one degenerate triangle", { 0, 1, 1, 2, 3 }, true, 1, 2, { 1, 2, 3 }, { 0, 1, 1, 2, 3 } },
        { "a list", { 0, 1, 2, 2, 3, 0 }, false, 2, 0, { 0, 1, 2, 2, 3, 0 }, {} },
        { "an empty list", {}, false, 0, 0, {}, {} },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = NewMesh(Points(kSquare));
        // For the empty list data() may be null; a count of 0 has to be accepted all the same.
        ASSERT_TRUE(mesh->SetTrianglesFromScript(test.indices.data(), (uint32_t)test.indices.size(), 0, test.strip)) << test.what;
        const SubMesh& s = mesh->GetSubMesh(0);
        EXPECT_EQ(s.triangleCount, test.triangleCount) << test.what;
        EXPECT_EQ(s.isTriStrip, test.isTriStrip) << test.what;
        EXPECT_EQ(Triangles(*mesh, 0), test.readBack) << test.what;
        Mesh::IndexList strip;
        mesh->GetSubMeshTriangleStrip(strip, 0);
        EXPECT_EQ(std::vector<uint32_t>(strip.begin(), strip.end()), test.stripBack) << test.what;
        uint32_t triangle[3];
        // Valid triangle numbers end at triangleCount - 1. Where the count is 0, this asks for
        // triangle 0 and must also be turned down.
        EXPECT_EQ(mesh->GetTriangle(test.triangleCount, triangle), false) << test.what << ": one past the last";
        // Without this guard the count of 0 would wrap around when 1 is subtracted, and
        // readBack.end() - 3 would point before the start.
        if (test.triangleCount > 0)
        {
            // The number passed in counts only the triangles that are not degenerate: in the strip
            // with one such triangle left, number 0 is 1, 2, 3, although it starts at the third
            // index.
            ASSERT_TRUE(mesh->GetTriangle(test.triangleCount - 1, triangle));
            EXPECT_EQ(std::vector<uint32_t>(triangle, triangle + 3),
                      std::vector<uint32_t>(test.readBack.end() - 3, test.readBack.end()))
                << test.what;
        }
        DestroySingleObject(mesh);
    }
    Mesh* mesh = NewMesh(Points(kSquare));
    LogCapture log;
    // Starts with an element in it, so the check that it ends up empty shows that a refused read
    // clears the caller's list instead of leaving old indices behind.
    Mesh::IndexList list = { 7 };
    mesh->GetSubMeshTriangles(list, 1);
    mesh->GetSubMeshTriangleStrip(list, 3);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed getting triangles. Submesh index is out of bounds.");
    EXPECT_EQ(log.Entries()[1].message, "Failed getting triangles. Submesh index is out of bounds.");
    DestroySingleObject(mesh);
}

// All submeshes share one index buffer, packed in submesh order with two bytes per index. Changing
// the size of one must shift the bytes of those after it and correct their firstByte by the same
// amount.
TEST_F(MeshTest, SetIndicesMovesTheBytesOfLaterSubmeshes)
{
    const uint32_t six[6] = { 0, 1, 2, 2, 3, 0 };
    const uint32_t three[3] = { 1, 2, 3 };
    const uint32_t nine[9] = { 3, 2, 1, 0, 1, 2, 1, 2, 3 };
    Mesh* mesh = NewMesh(Points(kSquare));
    mesh->SetSubMeshCount(2);
    ASSERT_TRUE(mesh->SetTrianglesFromScript(three, 3, 0, false));
    ASSERT_TRUE(mesh->SetTrianglesFromScript(six, 6, 1, false));
    // Submesh 0 holds three indices of two bytes each, so submesh 1 starts at byte 6.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(AllIndices(*mesh), (std::vector<uint32_t>{ 1, 2, 3, 0, 1, 2, 2, 3, 0 }));

    // The last submesh shrinks: nothing before it moves.
    ASSERT_TRUE(mesh->SetTrianglesFromScript(three, 3, 1, false));
    EXPECT_EQ(mesh->GetSubMesh(0).firstByte, 0u);
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(AllIndices(*mesh), (std::vector<uint32_t>{ 1, 2, 3, 1, 2, 3 }));

    // Submesh 0 grows from 3 to 6 indices: submesh 1 moves up by 6 bytes, its indices with it.
    ASSERT_TRUE(mesh->SetTrianglesFromScript(six, 6, 0, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(AllIndices(*mesh), (std::vector<uint32_t>{ 0, 1, 2, 2, 3, 0, 1, 2, 3 }));
    // This read goes through submesh 1's own range, so it fails if its bytes moved without its
    // firstByte, or the other way round.
    EXPECT_EQ(SubMeshIndices(*mesh, 1), (std::vector<uint32_t>{ 1, 2, 3 }));

    // And shrinks back, the bytes taken from the start of its range.
    ASSERT_TRUE(mesh->SetTrianglesFromScript(three, 3, 0, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(AllIndices(*mesh), (std::vector<uint32_t>{ 1, 2, 3, 1, 2, 3 }));

    // A middle submesh of three.
    mesh->SetSubMeshCount(3);
    ASSERT_TRUE(mesh->SetTrianglesFromScript(six, 6, 2, false));
    // The last submesh is filled before the middle one, so that growing the middle from three
    // indices to nine has something behind it to move.
    ASSERT_TRUE(mesh->SetTrianglesFromScript(nine, 9, 1, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    // Submesh 1 starts at byte 6 and takes 9 * 2 = 18 bytes, which puts submesh 2 at 24. All
    // together that is 3 + 9 + 6 = 18 indices.
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 24u);
    EXPECT_EQ(SubMeshIndices(*mesh, 2), (std::vector<uint32_t>{ 0, 1, 2, 2, 3, 0 }));
    EXPECT_EQ(mesh->GetTotalIndexCount(), 18u);
    DestroySingleObject(mesh);
}

// Raising the count adds empty submeshes at the end of the index buffer, and lowering it cuts the
// buffer where the first removed submesh began.
TEST_F(MeshTest, SubMeshCount)
{
    const uint32_t six[6] = { 0, 1, 2, 2, 3, 0 };
    Mesh* mesh = NewMesh(Points(kSquare), { 0, 1, 2, 2, 3, 0 });
    mesh->SetSubMeshCount(3);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3u);
    for (size_t s = 1; s < 3; ++s)
    {
        // The six indices of submesh 0 take 12 bytes, so both empty submeshes start at the
        // buffer's end.
        EXPECT_EQ(mesh->GetSubMesh(s).firstByte, 12u);
        EXPECT_EQ(mesh->GetSubMesh(s).indexCount, 0u);
    }
    ASSERT_TRUE(mesh->SetTrianglesFromScript(six, 6, 2, false));
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 24u);
    mesh->SetSubMeshCount(3);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 24u) << "the same count changes nothing";
    mesh->SetSubMeshCount(1);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    // Submesh 1 was empty and began at byte 12, so the 12 bytes that go belonged to submesh 2.
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 12u) << "cut back to where submesh 1 began";
    // Zero submeshes is a valid state: the buffer is empty and GetTriangles returns 0 instead of
    // failing.
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0u);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    Mesh::IndexList triangles;
    EXPECT_EQ(mesh->GetTriangles(triangles), 0u);
    mesh->Clear();
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u) << "Clear gives one submesh again";
    DestroySingleObject(mesh);
}

// Shows what each option of SetIndices changes: the width of the source indices, the strip flag,
// the rebuilding of the collision triangles, and how the submesh's vertex range and bounds are
// found.
TEST_F(MeshTest, SetIndicesOptions)
{
    // The last window, 2, 3, 3, is degenerate. The stored indices keep all five, whereas the
    // collision triangles hold only 0, 1, 2 and 2, 1, 3.
    const uint16_t strip16[5] = { 0, 1, 2, 3, 3 };
    struct Case
    {
        const char* what;
        int options;
        const void* indices;
        uint32_t count;
        std::vector<uint32_t> stored;
        // The range runs from the lowest to the highest index used: 3, 2, 1 gives a first vertex
        // of 1 and a count of 3.
        uint32_t firstVertex, vertexCount;
        Vector3f boundsCenter;
        std::vector<uint32_t> collision;
        int collisionVertexCount;
    };
    const uint32_t list[6] = { 1, 2, 3, 3, 2, 1 };
    const uint16_t list16[3] = { 3, 2, 1 };
    // Size only accepts a null source and stores zeros, so the submesh covers vertex 0 alone.
    // Whole range skips looking at the indices: it records all five vertices and takes the mesh's
    // bounds, hence the centre (9, 9, 9) where 1, 2, 3 would give (1, 1, 0).
    const Case cases[] = {
        { "16-bit source", kMeshIndices16Bit, list16, 3, { 3, 2, 1 }, 1, 3, Vector3f(1, 1, 0), {}, 0 },
        { "a strip with the collision rebuilt", kMeshIndices16Bit | kMeshIndicesStrip | kMeshRebuildCollision, strip16, 5,
          { 0, 1, 2, 3, 3 }, 0, 4, Vector3f(1, 1, 0), { 0, 1, 2, 2, 1, 3 }, 4 },
        { "a list with the collision rebuilt", kMeshRebuildCollision, list, 6, { 1, 2, 3, 3, 2, 1 }, 1, 3,
          Vector3f(1, 1, 0), { 1, 2, 3, 3, 2, 1 }, 4 },
        { "size only", kMeshIndicesSizeOnly, nullptr, 6, { 0, 0, 0, 0, 0, 0 }, 0, 1, Vector3f(0, 0, 0), {}, 0 },
        { "whole range", kMeshIndicesWholeRange, list, 3, { 1, 2, 3 }, 0, 5, Vector3f(9, 9, 9), {}, 0 },
    };
    for (const Case& test : cases)
    {
        // Five vertices; the mesh's own bounds are set apart from them to tell them apart.
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 0 }));
        mesh->SetBounds(AABB(Vector3f(9, 9, 9), Vector3f::one));
        ASSERT_TRUE(mesh->SetIndices(test.indices, test.count, 0, test.options)) << test.what;
        const SubMesh& s = mesh->GetSubMesh(0);
        EXPECT_EQ(SubMeshIndices(*mesh, 0), test.stored) << test.what;
        EXPECT_EQ(s.firstVertex, test.firstVertex) << test.what;
        EXPECT_EQ(s.vertexCount, test.vertexCount) << test.what;
        EXPECT_EQ(s.localAABB.GetCenter(), test.boundsCenter) << test.what;
        EXPECT_EQ(std::vector<uint32_t>(mesh->GetCollisionTriangles().begin(), mesh->GetCollisionTriangles().end()),
                  test.collision)
            << test.what;
        EXPECT_EQ(mesh->GetCollisionVertexCount(), test.collisionVertexCount) << test.what;
        EXPECT_EQ(s.isTriStrip, (test.options & kMeshIndicesStrip) ? 2u : 0u) << test.what;
        DestroySingleObject(mesh);
    }
}

// Checks which events an index edit sends and in which order, and that it marks the index data
// without touching the vertex dirty flag.
TEST_F(MeshTest, IndexEditsTellTheUsers)
{
    Mesh* mesh = NewMesh(Points(kSquare));
    MeshUser* user = NewUser("u");
    mesh->AddObjectUser(user->node);
    uint32_t missing = 0;
    const uint32_t list[3] = { 0, 1, 2 };
    ASSERT_TRUE(mesh->SetTrianglesFromScript(list, 3, 0, false));
    // Clears the vertex dirty flag, so that finding it down after the edit means something.
    mesh->GetSharedVBO(kChannelMaskVertex, missing);
    MeshEvents().clear();
    // The same indices once more: the setter does not skip an edit that changes nothing, so the
    // users are still told and the index data is still marked.
    ASSERT_TRUE(mesh->SetTrianglesFromScript(list, 3, 0, false));
    // The bounds event comes first, so a user has heard of the new bounds by the time it hears
    // that the mesh changed.
    EXPECT_EQ(MeshEvents(), (std::vector<std::string>{ "u:OnDidModifyMeshBounds", "u:OnDidModifyMesh" }));
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    EXPECT_FALSE(mesh->IsVertexDataDirty());
    MeshEvents().clear();
    ASSERT_TRUE(mesh->SetIndices(list, 3, 0, kMeshIndicesWholeRange));
    EXPECT_EQ(MeshEvents(), std::vector<std::string>{ "u:OnDidModifyMesh" }) << "the whole range takes the mesh's bounds";
    DestroySingleObject(mesh);
    DestroySingleObject(user);
}

// RecalculateBounds has to update both the mesh, from all its vertices, and each submesh, from the
// vertices its own indices use.
TEST_F(MeshTest, Bounds)
{
    Mesh* mesh = NewMesh(Points({ -1, 0, 0, 3, 2, 0, 1, 4, -2, 7, 7, 7 }));
    mesh->SetSubMeshCount(2);
    const uint32_t first[3] = { 0, 1, 2 };
    // One vertex three times makes a strip without a real triangle, yet its bounds are still that
    // point, because they come from the indices and not from the triangles.
    const uint32_t second[3] = { 3, 3, 3 };
    ASSERT_TRUE(mesh->SetTrianglesFromScript(first, 3, 0, false));
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kMeshIndicesStrip));
    mesh->RecalculateBounds();
    // The four points span -1 to 7 in x, 0 to 7 in y and -2 to 7 in z. The extent is half of each
    // span: 4, 3.5 and 4.5.
    EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f(3, 3.5f, 2.5f));
    EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f(4, 3.5f, 4.5f));
    // Vertices 0 to 2 span -1 to 3, 0 to 4 and -2 to 0, which leaves out the point at (7, 7, 7).
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.GetCenter(), Vector3f(1, 2, -1));
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.GetExtent(), Vector3f(2, 2, 1));
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.GetCenter(), Vector3f(7, 7, 7)) << "a strip's indices as they are";
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.GetExtent(), Vector3f::zero);
    // A null array is accepted when the count is 0; it empties the submesh and sets its bounds
    // back to zero.
    mesh->SetIndices(nullptr, 0, 1, 0);
    EXPECT_EQ(mesh->GetSubMesh(1).localAABB.GetCenter(), Vector3f::zero) << "no indices";
    const std::vector<Vector3f> none;
    mesh->Clear();
    // Clear leaves the old bounds in place, so the zero bounds checked next come from
    // recalculating a mesh without vertices.
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f::zero);
    EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f::zero);
    DestroySingleObject(mesh);
}

// Each vertex normal is the sum of the cross products of the triangles that use it, normalised at
// the end. The three blocks check a shared edge, separate vertices at one position, and the
// weighting by area.
TEST_F(MeshTest, RecalculateNormals)
{
    {
        // A flat quad of two triangles sharing an edge, tilted.
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0 }), { 0, 1, 2, 2, 3, 0 });
        mesh->RecalculateNormals();
        ASSERT_EQ(mesh->GetNormals().size(), 4u);
        // The edges (1, 0, 1) and (1, 1, 1) of the first triangle have the cross product (-1, 0,
        // 1), whose length is the square root of 2.
        const float s = 1.0f / std::sqrt(2.0f);
        for (const Vector3f& n : mesh->GetNormals())
        {
            EXPECT_NEAR(n.x, -s, 1e-6f);
            EXPECT_NEAR(n.y, 0.0f, 1e-6f);
            EXPECT_NEAR(n.z, s, 1e-6f);
        }
        DestroySingleObject(mesh);
    }
    {
        // Two triangles at the same positions on separate vertices, folded
        // along their edge: each keeps its own face normal.
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1 }), { 0, 1, 2, 3, 4, 5 });
        mesh->RecalculateNormals();
        EXPECT_EQ(mesh->GetNormals()[0], Vector3f(0, 0, 1));
        // Vertex 3 has the same position as vertex 0 but another normal: normals are gathered by
        // index and not by position.
        EXPECT_EQ(mesh->GetNormals()[3], Vector3f(1, 0, 0));
        DestroySingleObject(mesh);
    }
    {
        // Larger triangles weigh more; a vertex no triangle uses keeps a zero normal.
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 5, 5, 5 }), { 0, 1, 2, 0, 3, 1 });
        mesh->RecalculateNormals();
        // Vertex 0 is in both triangles. Their cross products are (0, 0, 16) and (0, 4, 0), so the
        // sum is (0, 4, 16) and leans towards the larger triangle. With unit face normals y and z
        // would come out equal.
        const Vector3f n0 = mesh->GetNormals()[0];
        EXPECT_NEAR(n0.x, 0.0f, 1e-6f);
        EXPECT_NEAR(n0.y, 4.0f / std::sqrt(4.0f * 4.0f + 16.0f * 16.0f), 1e-6f);
        EXPECT_NEAR(n0.z, 16.0f / std::sqrt(4.0f * 4.0f + 16.0f * 16.0f), 1e-6f);
        // Normalising a sum of zero must give zero and not a division by zero.
        EXPECT_EQ(mesh->GetNormals()[4], Vector3f::zero);
        DestroySingleObject(mesh);
    }
}

// One submesh for each outcome of Optimize: a list that can become a strip, a strip that is left
// alone, and a list that has to stay a list.
TEST_F(MeshTest, OptimizeTurnsListsIntoStrips)
{
    Mesh* mesh = NewMesh(Points(kSquare));
    mesh->SetSubMeshCount(3);
    const uint32_t quad[6] = { 0, 1, 2, 2, 3, 0 };
    const uint32_t strip[4] = { 3, 0, 2, 1 };
    // All three triangles use the edge between vertices 0 and 1.
    const uint32_t nonManifold[9] = { 0, 1, 2, 1, 0, 3, 0, 1, 3 };
    ASSERT_TRUE(mesh->SetTrianglesFromScript(quad, 6, 0, false));
    ASSERT_TRUE(mesh->SetTrianglesFromScript(strip, 4, 1, true));
    ASSERT_TRUE(mesh->SetTrianglesFromScript(nonManifold, 9, 2, false));
    // Bounds that do not fit the square, so that the recalculation inside Optimize can be seen.
    mesh->SetBounds(AABB(Vector3f(5, 5, 5), Vector3f::zero));
    const std::vector<uint32_t> quadTriangles = Triangles(*mesh, 0);
    mesh->Optimize();
    EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f(0.5f, 0.5f, 0)) << "bounds recalculated";
    // Compared with 0 and not with a fixed value, since only its being a strip matters here.
    EXPECT_NE(mesh->GetSubMesh(0).isTriStrip, 0u) << "the list became a strip";
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);
    EXPECT_EQ(SubMeshIndices(*mesh, 1), (std::vector<uint32_t>{ 3, 0, 2, 1 })) << "a strip stays as it was";
    EXPECT_EQ(mesh->GetSubMesh(2).isTriStrip, 0u) << "an edge of three triangles keeps the list";
    EXPECT_EQ(SubMeshIndices(*mesh, 2), std::vector<uint32_t>(nonManifold, nonManifold + 9));
    // The strip 3, 0, 2, 1 gives two triangles, so 6 indices, and the untouched list gives 9. The
    // first submesh is read back after Optimize, so the sum matches the strip it was turned into.
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), Triangles(*mesh, 0).size() + 6 + 9) << "collision rebuilt";
    DestroySingleObject(mesh);
}

// Everything is filled first, so that each check afterwards shows either something removed or
// something kept by Clear.
TEST_F(MeshTest, ClearKeepsBindPosesBoundsAndFlags)
{
    Mesh* mesh = NewMesh(Points(kSquare), { 0, 1, 2, 2, 3, 0 });
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(1, 2, 3));
    mesh->SetBindposes(&pose, 1);
    mesh->SetMeshCompression(2);
    mesh->SetMeshUsageFlags(6);
    const Vector2f uv[4] = {};
    mesh->SetUV(uv, 4);
    mesh->RebuildCollisionTriangles();
    const AABB bounds = mesh->GetBounds();
    uint32_t missing = 0;
    // Uploads the mesh before Clear, so that the vertex data found dirty at the end was marked by
    // Clear and not by the setup.
    mesh->GetSharedVBO(kChannelMaskVertex, missing);
    mesh->Clear();
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_TRUE(mesh->GetUV().empty());
    EXPECT_TRUE(mesh->GetCollisionTriangles().empty());
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 0);
    EXPECT_EQ(mesh->GetBindposes().size(), 1u);
    EXPECT_EQ(mesh->GetBounds().GetCenter(), bounds.GetCenter());
    EXPECT_EQ(mesh->GetMeshCompression(), 2);
    EXPECT_EQ(mesh->GetMeshUsageFlags(), 6);
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    DestroySingleObject(mesh);
}

// Follows the instancing of a mesh for its owner: a copy of a shared mesh, the same copy on the
// second call, a new mesh where there is none, the error in edit mode, and a call without an
// owner.
TEST_F(MeshTest, InstantiateForOwner)
{
    GameObject* go = Object::Produce<GameObject>();
    go->SetName("Crate");
    MeshUser* filter = NewUser("filter");
    // Attaching the filter is what gives it a game object, whose name the mesh made from no source
    // takes.
    go->AddComponentInternal(filter);

    Mesh* shared = NewMesh(Points(kSquare), { 0, 1, 2, 2, 3, 0 });
    shared->SetName("Box");
    const Vector3f normals[4] = { Vector3f::zAxis, Vector3f::zAxis, Vector3f::zAxis, Vector3f::zAxis };
    shared->SetNormals(normals, 4);
    // Stays open to the end of the test, so the counts add up: 0 after the calls in play mode and
    // 1 after the one in edit mode.
    LogCapture log;
    Mesh* instance = Mesh::InstantiateForOwner(shared, filter);
    ASSERT_NE(instance, shared);
    EXPECT_STREQ(instance->GetName(), "Box Instance");
    EXPECT_EQ(instance->GetOwner(), filter->GetInstanceID());
    EXPECT_EQ(AllIndices(*instance), (std::vector<uint32_t>{ 0, 1, 2, 2, 3, 0 }));
    EXPECT_EQ(instance->GetNormals().size(), 4u);
    EXPECT_FALSE(instance->IsVertexDataDirty()) << "its post-load uploaded every channel";
    // Only positions and normals were set on the source, so these are the only channels the buffer
    // may hold.
    EXPECT_EQ(instance->GetChannelsInVBO(), (uint32_t)(kChannelMaskVertex | kChannelMaskNormal));
    // The instance already has this filter as its owner, so it is returned as it is. Copying again
    // would pile up meshes and lengthen the name with each call.
    EXPECT_EQ(Mesh::InstantiateForOwner(instance, filter), instance) << "the second call gives the same instance";
    EXPECT_EQ(log.Count(), 0u) << "the player is in play mode";

    Mesh* fresh = Mesh::InstantiateForOwner(nullptr, filter);
    EXPECT_STREQ(fresh->GetName(), "Crate");
    EXPECT_EQ(fresh->GetOwner(), filter->GetInstanceID());
    EXPECT_EQ(fresh->GetVertexCount(), 0u);

    SetWorldPlaying(false);
    Mesh* editCopy = Mesh::InstantiateForOwner(shared, filter);
    // Switched back before the ASSERT below, because a failed ASSERT leaves the test at once and
    // would keep the world stopped for the tests that follow.
    SetWorldPlaying(true);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will "
                                        "leak meshes. Please use MeshFilter.sharedMesh instead.");
    EXPECT_EQ(log.Entries()[0].instanceID, filter->GetInstanceID());
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);

    // Without an owner a copy is still made and named after its source, with an owner ID of 0.
    Mesh* unowned = Mesh::InstantiateForOwner(fresh, nullptr);
    EXPECT_EQ(unowned->GetOwner(), 0);
    EXPECT_STREQ(unowned->GetName(), "Crate Instance");

    for (Mesh* mesh : { shared, instance, fresh, editCopy, unowned })
        DestroySingleObject(mesh);
    // Takes the filter off the game object first, as the two are destroyed one after the other.
    go->RemoveComponentAtIndex(0);
    DestroySingleObject(filter);
    DestroySingleObject(go);
}

// Copies geometry, colours and collision triangles through a matrix. Positions, normals and
// tangents follow the matrix in different ways, while bounds, bind poses and usage flags do not
// take part.
TEST_F(MeshTest, CopyTransformed)
{
    Mesh* source = NewMesh(Points({ 1, 0, 0, 0, 1, 0, 0, 0, 1 }), { 0, 1, 2 });
    // The first normal changes direction under an uneven scale, and the last one is zero to test
    // normalising without a length.
    const Vector3f normals[3] = { Vector3f(1, 1, 0), Vector3f::zAxis, Vector3f::zero };
    const Vector4f tangents[3] = { Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1), Vector4f(0, 0, 1, 1) };
    const ColorRGBA32 colors[3] = { ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4) };
    source->SetNormals(normals, 3);
    source->SetTangents(tangents, 3);
    source->SetColorsRGBA32(colors, 3);
    Matrix4x4f pose;
    pose.SetIdentity();
    source->SetBindposes(&pose, 1);
    source->SetMeshUsageFlags(4);
    source->RebuildCollisionTriangles();

    Mesh* copy = NewMesh();
    Matrix4x4f m;
    m.SetTranslate(Vector3f(10, 0, 0));
    // The scale applies before the translation: (1, 0, 0) becomes 1 * 2 + 10 = 12 in x. The other
    // order would give 22.
    m.Scale(Vector3f(2, 1, 1));
    copy->CopyTransformed(*source, m);
    EXPECT_EQ(copy->GetVertices()[0], Vector3f(12, 0, 0));
    EXPECT_EQ(copy->GetVertices()[1], Vector3f(10, 1, 0));
    // (1, 1, 0) under the inverse transpose of diag(2, 1, 1): (0.5, 1, 0), normalised.
    const Vector3f n = copy->GetNormals()[0];
    EXPECT_NEAR(n.x, 0.5f / std::sqrt(1.25f), 1e-6f);
    EXPECT_NEAR(n.y, 1.0f / std::sqrt(1.25f), 1e-6f);
    EXPECT_EQ(copy->GetNormals()[2], Vector3f::zero) << "a zero normal stays zero";
    // The matrix doubles x, so a length still at 1 shows that the tangent is normalised after the
    // transform.
    EXPECT_EQ(copy->GetTangents()[0].x, 1.0f);
    EXPECT_EQ(copy->GetTangents()[0].w, -1.0f) << "w copied";
    EXPECT_EQ(copy->GetColors()[0], ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(AllIndices(*copy), (std::vector<uint32_t>{ 0, 1, 2 }));
    EXPECT_EQ(copy->GetSubMesh(0).vertexCount, 3u);
    // The copied positions now span 10 to 12 in x, while the bounds remain those of the source;
    // code that needs fitting bounds has to recalculate them.
    EXPECT_EQ(copy->GetBounds().GetCenter(), source->GetBounds().GetCenter()) << "bounds are not transformed";
    EXPECT_EQ(copy->GetCollisionTriangles().size(), 3u);
    EXPECT_EQ(copy->GetCollisionVertexCount(), 3);
    EXPECT_TRUE(copy->GetBindposes().empty()) << "bind poses are not copied";
    // The source was given flags of 4 and a bind pose above, so the 0 and the empty array here
    // show that neither came across.
    EXPECT_EQ(copy->GetMeshUsageFlags(), 0);
    DestroySingleObject(source);
    DestroySingleObject(copy);
}

// A generator writing a whole mesh in place: afterwards the mesh holds only
// the written positions, texture coordinates and one triangle list over
// every vertex, bounded as given; too many vertices are refused as
// SetVertices refuses them, the mesh unchanged.
TEST_F(MeshTest, WritingInPlaceLeavesOnlyWhatWasWritten)
{
    // Normals, colours and a second submesh are added to this mesh, so that the writing in place
    // has something to discard.
    Mesh* mesh = NewMesh(Points(kSquare), { 0, 1, 2, 2, 3, 0 });
    const std::vector<Vector3f> normals(4, Vector3f::zAxis);
    const std::vector<ColorRGBA32> colors(4);
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 4));
    ASSERT_TRUE(mesh->SetColorsRGBA32(colors.data(), 4));
    mesh->SetSubMeshCount(2);
    const uint32_t second[3] = { 3, 2, 1 };
    ASSERT_TRUE(mesh->SetTrianglesFromScript(second, 3, 1, false));
    MeshUser* user = NewUser("u");
    mesh->AddObjectUser(user->node);

    {
        const MeshSnapshot before = Snapshot(*mesh);
        LogCapture log;
        Mesh::InPlaceArrays arrays;
        EXPECT_FALSE(mesh->BeginWritingInPlace(65536, 6, arrays));
        EXPECT_TRUE(log.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
        EXPECT_TRUE(Snapshot(*mesh) == before);
    }

    // The refused attempt is over and its log closed; from here on the events of one complete
    // Begin and End pair are gathered.
    MeshEvents().clear();
    Mesh::InPlaceArrays arrays;
    // Opens room for 8 vertices and 12 indices and hands out pointers to fill. The data is written
    // between this call and EndWritingInPlace, which completes the mesh.
    ASSERT_TRUE(mesh->BeginWritingInPlace(8, 12, arrays));
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uv;
    for (int i = 0; i < 8; ++i)
    {
        positions.push_back(Vector3f(float(i), float(-i), 0.5f));
        uv.push_back(Vector2f(0.125f * i, 1.0f - 0.125f * i));
        // Each value goes both into the mesh and into a local vector, which is what the mesh is
        // compared with at the end.
        arrays.positions[i] = positions.back();
        arrays.uv[i] = uv.back();
    }
    // Fewer indices than there was room for.
    const uint16_t written[6] = { 5, 6, 4, 6, 7, 4 };
    // The bytes are copied unchanged, so the source must be 16-bit as well; an array of uint32_t
    // would land as twice as many indices.
    std::memcpy(arrays.indices, written, sizeof written);
    // Matches the positions written: x runs from 0 to 7, y from 0 to -7, and z is 0.5 throughout.
    const AABB bounds(Vector3f(3.5f, -3.5f, 0.5f), Vector3f(3.5f, 3.5f, 0.0f));
    // Takes the number of indices really written, 6 of the 12 there was room for, and the bounds
    // as the caller states them.
    mesh->EndWritingInPlace(6, bounds);

    EXPECT_EQ(std::vector<Vector3f>(mesh->GetVertices().begin(), mesh->GetVertices().end()), positions);
    EXPECT_EQ(std::vector<Vector2f>(mesh->GetUV().begin(), mesh->GetUV().end()), uv);
    EXPECT_TRUE(mesh->GetNormals().empty());
    EXPECT_TRUE(mesh->GetColors().empty());
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_TRUE(mesh->Uses16BitIndices());
    // The unused room is gone: the total is the 6 passed at the end and not the 12 asked for at
    // the start.
    EXPECT_EQ(6u, mesh->GetTotalIndexCount());
    EXPECT_EQ((std::vector<uint32_t>{ 5, 6, 4, 6, 7, 4 }), Triangles(*mesh, 0));
    const SubMesh& s = mesh->GetSubMesh(0);
    EXPECT_EQ(0u, s.firstByte);
    EXPECT_EQ(2u, s.triangleCount);
    EXPECT_EQ(0u, s.firstVertex);
    // The range covers all 8 vertices, although the indices written use only 4 to 7; it is not
    // narrowed to the lowest and highest index as a plain SetIndices does.
    EXPECT_EQ(8u, s.vertexCount);
    EXPECT_EQ(bounds.GetCenter(), s.localAABB.GetCenter());
    EXPECT_EQ(bounds.GetExtent(), mesh->GetBounds().GetExtent());
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    // One event of each kind for the whole exchange, with the bounds first, as for an index edit.
    EXPECT_EQ(MeshEvents(), (std::vector<std::string>{ "u:OnDidModifyMeshBounds", "u:OnDidModifyMesh" }));
    DestroySingleObject(mesh);
    DestroySingleObject(user);
}
