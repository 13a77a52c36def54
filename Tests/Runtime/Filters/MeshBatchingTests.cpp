// Batched drawing of mesh renderers on the recording device: dynamic runs
// into the per-frame buffer under the identity, their budgets and breaks,
// static runs with one indexed call, and every fall-back to single draws.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
// Values for the transformType of a batch entry. The entries of one dynamic run share the same
// value, so tests set it to force or prevent a break, whatever the entry's matrix really holds.
const int kUniformScale = 2;
const int kNonUniformScale = 4;

// The answer of the hook below. Tests switch it off in their body and SetUp switches it on again,
// so a test that leaves it off does not affect the next one.
bool gDynamicBatching = true;
bool DynamicBatchingOption()
{
    return gDynamicBatching;
}

// Position, normal and uv1 of the pass.
ChannelAssigns LitChannels()
{
    // Three channels matter twice to the numbers below: the vertex budget counts vertices times
    // channels, so 300 vertices cost 900, and one vertex in the buffer takes 12 + 12 + 8 = 32
    // bytes.
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    return channels;
}

// Owns each mesh and game object the helpers make and destroys them in TearDown. A test builds
// entries with NewMesh, NewRenderer and Entry, draws them with Draw, then reads the counters,
// which cover that one Draw.
class MeshBatchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gDynamicBatching = true;
        SetMeshBatchingHooks(MeshBatchingHooks{&DynamicBatchingOption});
    }
    void TearDown() override
    {
        // Game objects go before the meshes, so that no renderer outlives the mesh it was given.
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // The hooks are global, so they are taken back here; otherwise later tests in the same
        // program would still ask this file's option.
        SetMeshBatchingHooks(MeshBatchingHooks{nullptr});
    }

    // vertexCount vertices along x, one triangle list reaching them all; with
    // normals and uv1 unless told otherwise.
    Mesh* NewMesh(int vertexCount, bool normals = true, bool strip = false)
    {
        // Positions are (i, i % 3, 0.5) and uv1 is (0.25 i, 1), values that floats hold exactly,
        // so tests can compare the transformed copies with EXPECT_EQ. A triangle list needs at
        // least 3 vertices.
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->Reset();
        mesh->PostLoad(4);
        m_Objects.push_back(mesh);
        std::vector<Vector3f> positions, normalArray;
        std::vector<Vector2f> uv;
        for (int i = 0; i < vertexCount; ++i)
        {
            positions.push_back(Vector3f(float(i), float(i % 3), 0.5f));
            normalArray.push_back(Vector3f(0, 0, 1));
            uv.push_back(Vector2f(0.25f * i, 1.0f));
        }
        mesh->SetVertices(positions.data(), positions.size());
        if (normals)
            mesh->SetNormals(normalArray.data(), normalArray.size());
        mesh->SetUV(uv.data(), uv.size());
        std::vector<uint16_t> indices;
        if (strip)
            for (int i = 0; i < vertexCount; ++i)
                indices.push_back(uint16_t(i));
        else
        {
            // Whole triples first: 24 vertices give 8 triangles and 24 indices. With 301 vertices
            // the loop stops after 0 to 299, and the extra triangle 298, 299, 300 brings in the
            // last vertex.
            for (int i = 0; i + 2 < vertexCount; i += 3)
                indices.insert(indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
            // The submesh reaches every vertex.
            if (vertexCount % 3 != 0)
                indices.insert(indices.end(), {uint16_t(vertexCount - 3), uint16_t(vertexCount - 2), uint16_t(vertexCount - 1)});
        }
        mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, strip);
        return mesh;
    }

    // Puts the renderer on a game object of its own, next to a Transform. The mesh may be null,
    // which one of the fall-back cases relies on.
    MeshRenderer& NewRenderer(Mesh* mesh)
    {
        GameObject* go = NewGameObject("batched");
        m_GameObjects.push_back(go);
        std::string error;
        ProduceAndAddComponent(*go, ClassID(Transform), nullptr, &error);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(ProduceAndAddComponent(*go, ClassID(MeshRenderer), nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        renderer->SetSharedMesh(mesh);
        return *renderer;
    }

    // The matrix is written by hand and does not come from the renderer's Transform. It only
    // translates, by (x, 10, 0), and transformType is passed on as given, so an entry can claim a
    // scale its matrix lacks.
    BatchEntry Entry(MeshRenderer& renderer, float x, int transformType = 0, int subset = 0)
    {
        BatchEntry entry;
        entry.matrix.SetTranslate(Vector3f(x, 10.0f, 0.0f));
        entry.renderer = &renderer;
        entry.subMeshIndex = subset;
        entry.transformType = transformType;
        return entry;
    }

    // Clears the recorded calls and the frame counters first, so that what meshes and renderers
    // did while being built is not counted. Callers can therefore call it repeatedly in a loop
    // over cases.
    void Draw(const std::vector<BatchEntry>& entries, const ChannelAssigns& channels)
    {
        world.device.ClearCalls();
        ResetFrameStats(world.device.frameStats);
        DrawBatchedMeshes(entries.data(), int(entries.size()), channels);
    }

    // Counts plain mesh draws. Static runs are recorded as VBO.DrawCustomIndexed and show up
    // neither here nor in ChunkDraws, so tests of static batches count that name themselves.
    int SingleDraws() const { return world.device.CountCalls("VBO.DrawVBO"); }
    int ChunkDraws() const { return world.device.CountCalls("DynamicVBO.DrawChunk"); }
    const GfxDeviceStats::BatchCounters& Batches() const { return world.device.frameStats.batches; }
    const std::vector<RecordedChunk>& Chunks() { return world.device.GetRecordingDynamicVBO().DrawnChunks(); }

    // TearDown runs before the members are destroyed, so the world and its device are still there
    // while the objects below are taken down.
    CameraWorld world;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

TEST_F(MeshBatchingTest, SmallMeshesMakeOneDrawUnderTheIdentityWithTheirVerticesInWorldSpace)
{
    Mesh* cube = NewMesh(24);
    std::vector<BatchEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(Entry(NewRenderer(cube), 100.0f * i));
    // Draw does not empty the list of drawn chunks, so the test compares its length with the one
    // before the draw.
    const size_t chunksBefore = Chunks().size();
    Draw(entries, LitChannels());

    EXPECT_EQ(1, ChunkDraws());
    EXPECT_EQ(0, SingleDraws());
    EXPECT_EQ(1, world.device.frameStats.draws.calls);
    EXPECT_EQ(1, Batches().calls);
    EXPECT_EQ(5, Batches().objects);
    EXPECT_EQ(5 * 24, Batches().vertices);
    EXPECT_EQ(5 * 8, Batches().primitives);
    // The vertices are already in world space when they reach the buffer. Any other world matrix
    // would move them a second time.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(IdentityMatrix4x4.m_Data[k], world.device.GetWorldMatrix()[k]);

    ASSERT_EQ(chunksBefore + 1, Chunks().size());
    const RecordedChunk& chunk = Chunks().back();
    EXPECT_EQ(uint32_t(kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0), chunk.channelMask);
    EXPECT_EQ(kDrawIndexedTriangles, chunk.mode);
    ASSERT_EQ(32, chunk.stride);
    ASSERT_EQ(size_t(5 * 24 * 32), chunk.vertices.size());
    ASSERT_EQ(size_t(5 * 24), chunk.indices.size());
    for (int object = 0; object < 5; ++object)
        for (int v = 0; v < 24; ++v)
        {
            // Eight floats make a vertex: 0 to 2 the position, 3 to 5 the normal, 6 and 7 uv1.
            // Vertex 4 of object 2 must have x = 4 + 200 = 204 and y = 1 + 10 = 11.
            float vertex[8];
            std::memcpy(vertex, &chunk.vertices[size_t(object * 24 + v) * 32], 32);
            EXPECT_EQ(float(v) + 100.0f * object, vertex[0]);
            EXPECT_EQ(float(v % 3) + 10.0f, vertex[1]);
            EXPECT_EQ(1.0f, vertex[5]);        // the normal, moved but not turned
            EXPECT_EQ(0.25f * v, vertex[6]);   // uv1 copied
            // Each object's indices are shifted by the vertices before it: vertex 3 of object 2
            // becomes 2 * 24 + 3 = 51. Without the shift all five objects would draw the first
            // cube.
            EXPECT_EQ(uint16_t(object * 24 + v), chunk.indices[object * 24 + v]);
        }
}

TEST_F(MeshBatchingTest, RunsBreakAtAnotherScaleKindAndAtTheVertexBudget)
{
    struct RunCase
    {
        const char* what;
        std::vector<int> vertexCounts;
        std::vector<int> transformTypes;
        int chunks, singles, objectsBatched;
    };
    // In the second case the first cube has no partner, because the mesh of 301 vertices cannot
    // join it. Both are drawn singly and only the last two share a chunk. In the last case the
    // kinds 0, 2, 0 make three runs of one entry, since a run takes neighbours only and does not
    // reach over the middle entry.
    const RunCase cases[] = {
        {"a non-uniformly scaled third cube starts a new run", {24, 24, 24}, {0, 0, kNonUniformScale}, 1, 1, 2},
        {"301 vertices of 3 channels (903) go alone", {24, 301, 24, 24}, {0, 0, 0, 0}, 1, 2, 2},
        {"300 vertices of 3 channels (900) still batch", {24, 300, 24}, {0, 0, 0}, 1, 0, 3},
        {"one entry of a kind is a single draw", {24, 24, 24}, {0, 2, 0}, 0, 3, 0},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<BatchEntry> entries;
        // Every entry gets a mesh of its own here, which shows that a dynamic run does not need a
        // shared mesh.
        for (size_t i = 0; i < c.vertexCounts.size(); ++i)
            entries.push_back(Entry(NewRenderer(NewMesh(c.vertexCounts[i])), float(i), c.transformTypes[i]));
        Draw(entries, LitChannels());
        EXPECT_EQ(c.chunks, ChunkDraws());
        EXPECT_EQ(c.singles, SingleDraws());
        // Objects drawn singly are left out of the batch counters: the first case draws three
        // cubes and counts two.
        EXPECT_EQ(c.objectsBatched, Batches().objects);
    }
}

TEST_F(MeshBatchingTest, TheIndexBudgetEndsARunAndTheChunkCountsTheEntryThatEndedIt)
{
    // 297 vertices: 891 channel-vertices, 297 indices, each counted + 3.
    Mesh* mesh = NewMesh(297);
    // The vertex budget is not in play here: 297 * 3 = 891 stays under the 900 tested above, so
    // only the indices can end the run.
    std::vector<BatchEntry> entries;
    for (int i = 0; i < 120; ++i)
        entries.push_back(Entry(NewRenderer(mesh), float(i)));
    Draw(entries, LitChannels());
    // 298 + 300 k <= 32000 for k up to 105: 106 objects, then the other 14.
    ASSERT_EQ(2, ChunkDraws());
    EXPECT_EQ(2, Batches().calls);
    EXPECT_EQ(120, Batches().objects);
    std::vector<std::string> chunks;
    for (const std::string& call : world.device.Calls())
        if (call.find("DynamicVBO.GetChunk") == 0)
            chunks.push_back(call);
    // The first chunk is asked for 107 entries although 106 are drawn: 107 * 297 = 31779 vertices
    // and 298 + 300 * 106 = 32098 indices. No entry ended the second run, so it counts its own 14:
    // 14 * 297 = 4158 and 298 + 300 * 13 = 4198.
    EXPECT_EQ((std::vector<std::string>{"DynamicVBO.GetChunk(11,31779,32098,0)", "DynamicVBO.GetChunk(11,4158,4198,0)"}),
              chunks);
}

TEST_F(MeshBatchingTest, UniformScaleIsDrawnWithFullNormalization)
{
    Mesh* cube = NewMesh(24);
    // Both entries carry the same bits, 2 | 8 = 10, so they still form one run.
    Draw({Entry(NewRenderer(cube), 0, kUniformScale | 8), Entry(NewRenderer(cube), 1, kUniformScale | 8)}, LitChannels());
    ASSERT_EQ(1, ChunkDraws());
    // Full normalisation and the mirrored front face of bit 8.
    EXPECT_EQ(1, world.device.CountCalls("SetNormalizationAndFrontFace"));
    bool found = false;
    // CountCalls goes by the name of the call alone, so the arguments have to be looked for in the
    // recorded text.
    for (const std::string& call : world.device.Calls())
        found |= call == "SetNormalizationAndFrontFace(1,1)";
    EXPECT_TRUE(found);
}

TEST_F(MeshBatchingTest, EveryRefusalFallsBackToSingleDraws)
{
    struct FallBack
    {
        const char* what;
        // A function and not a ready list, because some cases change the option or the device as
        // well. That has to happen inside the loop, after the option is reset and just before the
        // draw.
        std::function<std::vector<BatchEntry>()> entries;
        int singles;
    };
    Mesh* cube = NewMesh(24);
    Mesh* noNormals = NewMesh(24, false);
    // A mesh that was loaded but holds no vertices or indices. It differs from a null mesh in that
    // the renderer does have one, and both must be passed over.
    Mesh* empty = Object::Produce<Mesh>();
    empty->Reset();
    empty->PostLoad(4);
    m_Objects.push_back(empty);
    const FallBack cases[] = {
        {"a mesh without the pass's normals never batches",
         [&] { return std::vector<BatchEntry>{Entry(NewRenderer(noNormals), 0), Entry(NewRenderer(noNormals), 1)}; }, 2},
        {"the build option off",
         [&] {
             gDynamicBatching = false;
             return std::vector<BatchEntry>{Entry(NewRenderer(cube), 0), Entry(NewRenderer(cube), 1)};
         },
         2},
        {"no chunk to be had",
         [&] {
             world.device.GetRecordingDynamicVBO().failNextChunk = true;
             return std::vector<BatchEntry>{Entry(NewRenderer(cube), 0), Entry(NewRenderer(cube), 1)};
         },
         2},
        {"renderers without a mesh are skipped",
         [&] {
             // The two entries that have nothing to draw stand on either side of the cube, so it
             // ends up alone and takes the single draw.
             return std::vector<BatchEntry>{Entry(NewRenderer(nullptr), 0), Entry(NewRenderer(cube), 1),
                                            Entry(NewRenderer(empty), 2)};
         },
         1},
    };
    for (const FallBack& c : cases)
    {
        SCOPED_TRACE(c.what);
        gDynamicBatching = true;
        // The order matters: the option goes back to true first, then the case may switch it off,
        // then Draw reads it. Resetting it after this line would undo the case.
        const std::vector<BatchEntry> entries = c.entries();
        Draw(entries, LitChannels());
        EXPECT_EQ(0, ChunkDraws());
        EXPECT_EQ(c.singles, SingleDraws());
        EXPECT_EQ(0, Batches().calls);
        // Clears the request in case the draw did not use it up, so that it cannot reach the next
        // case.
        world.device.GetRecordingDynamicVBO().failNextChunk = false;
    }
}

// A static batch: the renderers' submeshes of one combined mesh.
class StaticBatchTest : public MeshBatchingTest
{
protected:
    // The player makes the transform batches without a root draw with.
    void SetUp() override
    {
        // The base fixture comes first so that its hooks and world are in place; TearDown undoes
        // the two steps the other way round, removing the renderers before the identity transform
        // they may draw with.
        MeshBatchingTest::SetUp();
        Renderer::CreateIdentityTransform();
    }
    void TearDown() override
    {
        MeshBatchingTest::TearDown();
        Renderer::DestroyIdentityTransform();
    }
    // Joins the parts into one mesh and keeps each as a submesh of its own, in input order. Strips
    // have 5 vertices each, so part 2 owns vertices 10 to 14; lists have 6 vertices, which is two
    // triangles. The source meshes stay with the fixture.
    Mesh* Combined(bool strips, int parts)
    {
        std::vector<CombineInstance> input;
        for (int i = 0; i < parts; ++i)
        {
            Matrix4x4f m;
            m.SetTranslate(Vector3f(0, 0, float(i)));
            input.push_back(CombineInstance{NewMesh(strips ? 5 : 6, true, strips), 0, m});
        }
        Mesh* combined = Object::Produce<Mesh>();
        combined->Reset();
        combined->PostLoad(4);
        m_Objects.push_back(combined);
        CombineMeshes(input, *combined, false, true);
        return combined;
    }
    // Maps the renderer's single material to one submesh of the combined mesh. Without the subset
    // index it would not be part of a static batch.
    MeshRenderer& BatchedRenderer(Mesh* combined, int subset)
    {
        MeshRenderer& renderer = NewRenderer(combined);
        renderer.SetMaterialCount(1);
        renderer.SetSubsetIndex(0, subset);
        return renderer;
    }
};

TEST_F(StaticBatchTest, StripsOfOneBatchJoinIntoOneIndexedDrawOverTheirVertexRange)
{
    Mesh* combined = Combined(true, 3);
    // The later submesh is drawn first, so the vertex range has to come from the lowest and
    // highest vertex of the run and not from its first and last entry.
    MeshRenderer& a = BatchedRenderer(combined, 2);
    MeshRenderer& b = BatchedRenderer(combined, 0);
    ASSERT_NE(0, a.GetStaticBatchIndex());
    ASSERT_EQ(a.GetStaticBatchIndex(), b.GetStaticBatchIndex());
    gDynamicBatching = false;  // static batches do not need the option
    Draw({Entry(a, 0, 0, 2), Entry(b, 7, 0, 0)}, LitChannels());
    EXPECT_EQ(0, SingleDraws());
    EXPECT_EQ(0, ChunkDraws());
    ASSERT_EQ(1, world.device.CountCalls("VBO.DrawCustomIndexed"));
    // Strip 2 (vertices 10-14), the join 14 14 0 (after an odd strip), 0 then strip 0.
    std::string drawn;
    for (const std::string& call : world.device.Calls())
        if (call.find("VBO.DrawCustomIndexed") == 0)
            drawn = call;
    // 5 + 1 (odd repeat) + 2 (join) + 5 + 1 = 14 indices; vertices 0 to 15, 10 of them.
    EXPECT_EQ("VBO.DrawCustomIndexed(ptr,ptr,14,1,6,0,15,10,0)", drawn);
    // Reads back the scratch buffer the draw filled, so nothing may batch between Draw and this
    // line. The repeated indices form triangles without area, and strip 0 starts at position 8, an
    // even one, which keeps its winding.
    const uint16_t* indices = EnsureBatchIndexScratch();
    EXPECT_EQ((std::vector<uint16_t>{10, 11, 12, 13, 14, 14, 14, 0, 0, 1, 2, 3, 4, 4}),
              std::vector<uint16_t>(indices, indices + 14));
    // The last entry's matrix, unchanged by any identity.
    EXPECT_EQ(7.0f, world.device.GetWorldMatrix()[12]);
    EXPECT_EQ(1, Batches().calls);
    EXPECT_EQ(2, Batches().objects);
    // A strip of 14 indices counts 14 - 2 = 12 primitives, the empty joining triangles included.
    EXPECT_EQ(12, Batches().primitives);
    EXPECT_EQ(10, Batches().vertices);
}

TEST_F(StaticBatchTest, RunsStopAtAnotherBatchKindOrScale)
{
    Mesh* first = Combined(false, 3);
    Mesh* second = Combined(false, 2);
    MeshRenderer& a = BatchedRenderer(first, 0);
    MeshRenderer& b = BatchedRenderer(first, 1);
    MeshRenderer& c = BatchedRenderer(first, 2);
    MeshRenderer& d = BatchedRenderer(second, 0);
    MeshRenderer& e = BatchedRenderer(second, 1);
    // Entries a, b and c belong to one batch, so only the scale kind separates c. Both d and e
    // have kind 0 like a and b but come from another combined mesh.
    Draw({Entry(a, 0, 0, 0), Entry(b, 0, 0, 1), Entry(c, 0, kNonUniformScale, 2), Entry(d, 0, 0, 0), Entry(e, 0, 0, 1)},
         LitChannels());
    // a+b in one call, c alone (other scale kind), d+e in one call.
    EXPECT_EQ(2, world.device.CountCalls("VBO.DrawCustomIndexed"));
    EXPECT_EQ(1, SingleDraws());
    EXPECT_EQ(2, Batches().calls);
    EXPECT_EQ(4, Batches().objects);
    // Four batched objects of two triangles each; the two triangles of c are not counted, as it
    // was drawn singly.
    EXPECT_EQ(8, Batches().primitives);
}

TEST_F(MeshBatchingTest, TheHooksBatchMeshRenderersOnly)
{
    InstallBatchRendererHooks();
    Mesh* cube = NewMesh(24);
    MeshRenderer& a = NewRenderer(cube);
    MeshRenderer& b = NewRenderer(cube);
    Vorlex::Pass* pass = reinterpret_cast<Vorlex::Pass*>(&a);  // only handed through by Add
    BatchRenderer batch;
    batch.Add(&a, 0, pass, Entry(a, 0).matrix, 0);
    batch.Add(&b, 0, pass, Entry(b, 1).matrix, 0);
    // Both entries are still waiting, so the second Add joined the first and did not flush it.
    EXPECT_EQ(2, batch.GetEntryCount());
}
} // namespace
