/*
 * Checks how draws are grouped into batches, how a submesh's indices and vertices are appended to
 * shared buffers, and how the index scratch memory is made and freed. The first two tests install
 * hook functions that write what they are asked to draw into gEvents as text, and compare those
 * lines with the expected ones. The later tests call the append functions directly and look at the
 * written data, the advanced write positions and the device's recorded calls. The hooks and
 * gGraphicsCaps are global, so a test that changes them sets them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Renderers and passes are only handed through: tests name them by the
// address of a slot of these arrays.
char gRenderers[8];
char gPasses[4];
BaseRenderer* R(int i) { return reinterpret_cast<BaseRenderer*>(&gRenderers[i]); }
Vorlex::Pass* P(int i) { return reinterpret_cast<Vorlex::Pass*>(&gPasses[i]); }
int RendererIndex(const BaseRenderer* r) { return int(reinterpret_cast<const char*>(r) - gRenderers); }
int PassIndex(const Vorlex::Pass* p) { return int(reinterpret_cast<const char*>(p) - gPasses); }

// Renderer 7 is of a kind that may not be batched.
std::vector<std::string> gEvents;
bool IsBatchable(const BaseRenderer* r) { return RendererIndex(r) != 7; }
void RenderSubMesh(BaseRenderer* r, int subMesh, Vorlex::Pass* pass)
{
    gEvents.push_back(FormatString("render r%d/%d p%d", RendererIndex(r), subMesh, PassIndex(pass)));
}
void ApplyTransform(const Matrix4x4f& m, int type)
{
    // Element 12 is the x translation of the column-major matrix, so an entry added with
    // Translation(5) and type 6 logs as transform 5 6.
    gEvents.push_back(FormatString("transform %g %d", m.m_Data[12], type));
}
void DrawBatched(const BatchEntry* entries, int count, Vorlex::Pass* pass)
{
    std::string text = FormatString("batch p%d:", PassIndex(pass));
    for (int i = 0; i < count; ++i)
        text += FormatString(" r%d/%d", RendererIndex(entries[i].renderer), entries[i].subMeshIndex);
    gEvents.push_back(text);
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0, 0));
    return m;
}

struct BatchCase
{
    const char* name;
    bool texGen;
    std::function<void(BatchRenderer&)> steps;
    std::vector<std::string> events;
};

TEST(BatchRendererTests, AddAndFlushRules)
{
    // Two or more pending entries of one pass go out as one DrawBatched; a single one goes out as
    // ApplyTransform followed by RenderSubMesh. A renderer that IsBatchable refuses is drawn
    // inside Add and leaves the pending entries alone, which is why renderer 7 is logged before
    // renderer 0 although it was added second.
    const BatchCase cases[] = {
        {"one pass, two entries: one batch", false,
         [](BatchRenderer& b) { b.Add(R(0), 0, P(1), Translation(1), 0); b.Add(R(1), 2, P(1), Translation(2), 0); b.Flush(); },
         {"batch p1: r0/0 r1/2"}},
        {"a single entry is drawn directly", false,
         [](BatchRenderer& b) { b.Add(R(3), 1, P(2), Translation(5), 6); b.Flush(); },
         {"transform 5 6", "render r3/1 p2"}},
        {"a new pass flushes the previous one first", false,
         [](BatchRenderer& b) {
             b.Add(R(0), 0, P(1), Translation(1), 0);
             b.Add(R(1), 0, P(1), Translation(1), 0);
             // The pass changes from 1 to 2 here, so the two entries of pass 1 are drawn during
             // this Add. Flush is then left with one entry, drawn directly with its transform 3
             // and type 8.
             b.Add(R(2), 0, P(2), Translation(3), 8);
             b.Flush();
         },
         {"batch p1: r0/0 r1/0", "transform 3 8", "render r2/0 p2"}},
        {"renderers of another kind are drawn at once", false,
         [](BatchRenderer& b) { b.Add(R(0), 0, P(1), Translation(1), 0); b.Add(R(7), 4, P(1), Translation(9), 2); b.Flush(); },
         {"transform 9 2", "render r7/4 p1", "transform 1 0", "render r0/0 p1"}},
        {"nothing is batched while texture coordinates are generated", true,
         [](BatchRenderer& b) { b.Add(R(0), 0, P(1), Translation(1), 0); b.Add(R(1), 0, P(1), Translation(2), 0); b.Flush(); },
         {"transform 1 0", "render r0/0 p1", "transform 2 0", "render r1/0 p1"}},
        {"empty flush", false, [](BatchRenderer& b) { b.Flush(); }, {}},
        {"many entries keep their order", false,
         [](BatchRenderer& b) {
             for (int i = 0; i < 6; ++i)
                 b.Add(R(i), i, P(0), Translation(float(i)), 0);
             b.Flush();
         },
         {"batch p0: r0/0 r1/1 r2/2 r3/3 r4/4 r5/5"}},
    };
    SetBatchRendererHooks(BatchRendererHooks{IsBatchable, RenderSubMesh, ApplyTransform, DrawBatched});
    for (const BatchCase& c : cases)
    {
        RecordingGfxDevice device;
        ScopedGfxDevice scoped(device);
        device.texGenFromNormal = c.texGen;
        gEvents.clear();
        BatchRenderer batch;
        c.steps(batch);
        EXPECT_EQ(c.events, gEvents) << c.name;
        EXPECT_EQ(0, batch.GetEntryCount()) << c.name;
        EXPECT_EQ(nullptr, batch.GetPass()) << c.name;
    }
    // Clears the hooks so that later tests in the same program don't log into gEvents.
    SetBatchRendererHooks(BatchRendererHooks{nullptr, nullptr, nullptr, nullptr});
}

// A reserve holds that many entries without growing; beyond it the room
// doubles and the entries keep their order in the one batched draw.
TEST(BatchRendererTests, ReservedEntriesFillBeforeTheRoomDoubles)
{
    struct Case
    {
        int reserved, added, capacity;
    };
    // Room grows 0, 1, 2, 4 and so on: three entries without a reserve need 4, and entry 129 takes
    // a reserve of 128 to 256. A reserve of -5 counts as none, so two entries end at capacity 2.
    const Case cases[] = { { 0, 0, 0 }, { 0, 1, 1 }, { 0, 3, 4 }, { 128, 0, 128 }, { 128, 128, 128 }, { 128, 129, 256 },
                           { -5, 2, 2 } };
    SetBatchRendererHooks(BatchRendererHooks{IsBatchable, RenderSubMesh, ApplyTransform, DrawBatched});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reserved << " reserved, " << c.added << " added");
        RecordingGfxDevice device;
        ScopedGfxDevice scoped(device);
        gEvents.clear();
        BatchRenderer batch(c.reserved);
        std::string expected = "batch p0:";
        for (int i = 0; i < c.added; ++i)
        {
            // The remainder keeps the renderer in 0 to 6: renderer 7 is not batchable and would be
            // drawn at once, and i alone would run past the eight slots. The submesh number i
            // still tells repeated renderers apart, as in r0/0 and r0/7.
            batch.Add(R(i % 7), i, P(0), Translation(float(i)), 0);
            expected += FormatString(" r%d/%d", i % 7, i);
        }
        EXPECT_EQ(c.capacity, batch.GetCapacity());
        EXPECT_EQ(c.added, batch.GetEntryCount());
        batch.Flush();
        // No entries draw nothing and a single entry is drawn directly, so the one-line batch text
        // applies from two entries on.
        if (c.added > 1)
        {
            EXPECT_EQ(std::vector<std::string>{ expected }, gEvents);
        }
        EXPECT_EQ(c.capacity, batch.GetCapacity()) << "a flush keeps the room";
    }
    SetBatchRendererHooks(BatchRendererHooks{nullptr, nullptr, nullptr, nullptr});
}

// One call of AppendBatchIndices: existing is what the buffer holds beforehand, offset is added to
// the appended indices, and expected is the whole buffer afterwards. The submesh gives its first
// index in bytes, then the index count and whether it is a strip.
struct IndexCase
{
    const char* name;
    std::vector<uint16_t> existing;
    BatchSubMesh subMesh;
    int offset;
    std::vector<uint16_t> expected;
};

TEST(BatchRendererTests, AppendBatchIndices)
{
    // Mesh indices; submeshes address them by byte offset.
    const uint16_t mesh[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 7, 8};
    // Byte 6 is mesh index 3, so the second case reads 2, 1, 3 and writes 12, 11, 13. A strip
    // behind existing indices is joined by repeating the buffer's last index and the strip's
    // first: 9 8 becomes 9 8 8 4 before 4 5 6 7 8. A strip of odd length repeats its last index,
    // here a second 8, to make its own length even. Triangle lists need no join, and an empty
    // submesh must not leave one.
    const IndexCase cases[] = {
        {"triangle list after indices", {9, 9, 9}, {0, 3, false, 1, 0, 3, }, 0, {9, 9, 9, 0, 1, 2}},
        {"triangle list, shifted", {}, {6, 3, false, 1, 0, 3}, 10, {12, 11, 13}},
        {"odd strip after indices: joined and evened", {9, 8}, {12, 5, true, 3, 4, 5}, 0, {9, 8, 8, 4, 4, 5, 6, 7, 8, 8}},
        {"even strip after indices", {9, 8}, {12, 4, true, 2, 4, 4}, 0, {9, 8, 8, 4, 4, 5, 6, 7}},
        {"odd strip into an empty buffer", {}, {12, 5, true, 3, 4, 5}, 0, {4, 5, 6, 7, 8, 8}},
        {"even strip into an empty buffer", {}, {12, 4, true, 2, 4, 4}, 0, {4, 5, 6, 7}},
        {"shifted strip joins with the shifted first index", {1}, {0, 4, true, 2, 0, 4}, 5, {1, 1, 5, 5, 6, 7, 7}},
        {"empty submesh adds nothing", {3}, {0, 0, true, 0, 0, 0}, 0, {3}},
    };
    for (const IndexCase& c : cases)
    {
        // The 0xFFFF filling marks untouched slots; the slot right after the final count must
        // still hold it at the end of the case.
        std::vector<uint16_t> storage(64, 0xFFFF);
        std::copy(c.existing.begin(), c.existing.end(), storage.begin());
        BatchIndexBuffer buffer = {storage.data(), int(c.existing.size())};
        EXPECT_EQ(int(c.subMesh.vertexCount), AppendBatchIndices(buffer, c.subMesh, mesh, c.offset)) << c.name;
        EXPECT_EQ(std::vector<uint16_t>(storage.begin(), storage.begin() + buffer.count), c.expected) << c.name;
        EXPECT_EQ(0xFFFF, storage[buffer.count]) << c.name << ": wrote past the count";
    }
}

// Four vertices of every channel but uv2, in one VBO.
struct BatchMeshFixture
{
    float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    float normals[12] = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1};
    uint8_t colors[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    float uv1[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    float tangents[16] = {1, 0, 0, 1, 0, 1, 0, -1, 0, 0, 1, 1, 1, 1, 0, -1};
    uint16_t indices[6] = {0, 1, 2, 1, 2, 3};

    // Hands out pointers into the fixture's own arrays, so the fixture has to outlive the use of
    // the result. The uv2 channel is left unset, which the missing-channel test relies on.
    VertexBufferData Data()
    {
        VertexBufferData data;
        data.channel[kShaderChannelVertex] = positions;
        data.channel[kShaderChannelNormal] = normals;
        data.channel[kShaderChannelColor] = colors;
        data.channel[kShaderChannelTexCoord0] = uv1;
        data.channel[kShaderChannelTangent] = tangents;
        data.indices = indices;
        data.vertexCount = 4;
        data.indexCount = 6;
        return data;
    }
};

Vector3f ReadVector3(const uint8_t* p)
{
    // Copies bytes because a packed vertex is addressed as uint8_t and need not be aligned for a
    // Vector3f.
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

TEST(BatchRendererTests, AppendBatchGeometryTransformsAndRebases)
{
    RecordingGfxDevice device;
    BatchMeshFixture mesh;
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(mesh.Data());
    vbo->UpdateIndexData(mesh.Data());

    // Scale 2 then move by (10, 20, 30).
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 2, 2));
    matrix.SetPosition(Vector3f(10, 20, 30));

    const uint32_t channels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0 | kChannelMaskTangent;
    const int stride = GetChannelMaskStride(channels);
    // The fixed offsets read below follow from this sum: position 12, normal 12, colour 4, uv 8
    // and tangent 16 bytes, so the colour starts at 24 and the tangent at 36.
    ASSERT_EQ(52, stride);
    std::vector<uint8_t> vertices(stride * 8);
    std::vector<uint16_t> indices(16);
    uint8_t* vertexWrite = vertices.data();
    uint16_t* indexWrite = indices.data();
    int baseVertex = 5;  // vertices already in the batch
    int indexTotal = 0;

    // The second triangle: vertices 1-3 of the mesh.
    const BatchSubMesh subMesh = {6, 3, false, 1, 1, 3};
    // Drops the calls of the setup, so the first recorded name is that of the append.
    device.ClearCalls();
    AppendBatchGeometry(vertexWrite, indexWrite, baseVertex, indexTotal, matrix, *vbo, mesh.indices, subMesh, channels, stride);

    EXPECT_EQ(vertices.data() + 3 * stride, vertexWrite);
    EXPECT_EQ(indices.data() + 3, indexWrite);
    EXPECT_EQ(8, baseVertex);
    EXPECT_EQ(3, indexTotal);
    // Indices 1, 2, 3 rebased from first vertex 1 onto base vertex 5.
    EXPECT_EQ((std::vector<uint16_t>{5, 6, 7}), std::vector<uint16_t>(indices.begin(), indices.begin() + 3));

    // The mesh's second vertex: position (1,0,0), normal (0,1,0), colour 5-8, uv (1,0), tangent (0,1,0,-1).
    const uint8_t* v = vertices.data();
    // x is 1 * 2 + 10 = 12. The normal below takes the scale but not the move.
    EXPECT_EQ(Vector3f(12, 20, 30), ReadVector3(v));
    EXPECT_EQ(Vector3f(0, 2, 0), ReadVector3(v + 12));  // not renormalised
    EXPECT_EQ(0, std::memcmp(v + 24, mesh.colors + 4, 4));
    EXPECT_EQ(0, std::memcmp(v + 28, mesh.uv1 + 2, 8));
    float tangent[4];
    std::memcpy(tangent, v + 36, sizeof(tangent));
    EXPECT_EQ(0.0f, tangent[0]);
    EXPECT_EQ(2.0f, tangent[1]);
    EXPECT_EQ(0.0f, tangent[2]);
    // The fourth tangent component is copied, not transformed: scaling would have made it -2.
    EXPECT_EQ(-1.0f, tangent[3]);
    EXPECT_EQ(Vector3f(10, 20, 32), ReadVector3(v + 2 * stride));

    // Mapped for reading only: no upload, then the after-unmap hook.
    const std::vector<std::string> names = device.CallNames();
    EXPECT_EQ("VBO.MapVertexStreamForRead", names.front());
    EXPECT_EQ("VBO.AfterUnmap", names.back());
    EXPECT_EQ(1, static_cast<RecordingVBO*>(vbo)->GetUploadCount());
    EXPECT_FALSE(vbo->IsMapped());
    device.DeleteVBO(vbo);
}

TEST(BatchRendererTests, AppendBatchGeometryJoinsStripsAndSkipsMissingChannels)
{
    RecordingGfxDevice device;
    BatchMeshFixture mesh;
    // The buffer exchanges red and blue once, when it is filled; the batch
    // copies its colours as they are.
    gGraphicsCaps.needsVertexColorSwap = true;
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(mesh.Data());

    // uv2 is asked for but the mesh has none: it is left out of the vertices.
    const uint32_t channels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord1;
    const int stride = 16;
    std::vector<uint8_t> vertices(stride * 8);
    std::vector<uint16_t> indices(32);
    uint8_t* vertexWrite = vertices.data();
    uint16_t* indexWrite = indices.data();
    int baseVertex = 0;
    int indexTotal = 0;
    const uint16_t strip[4] = {0, 1, 2, 3};
    // Uses three of the four strip indices but claims four vertices, so the second append is
    // rebased by 4: 0 1 2 becomes 4 5 6.
    const BatchSubMesh subMesh = {0, 3, true, 1, 0, 4};

    LogCapture log;
    AppendBatchGeometry(vertexWrite, indexWrite, baseVertex, indexTotal, IdentityMatrix4x4, *vbo, strip, subMesh, channels, stride);
    AppendBatchGeometry(vertexWrite, indexWrite, baseVertex, indexTotal, IdentityMatrix4x4, *vbo, strip, subMesh, channels, stride);
    gGraphicsCaps.needsVertexColorSwap = false;

    EXPECT_EQ("chns: 16 req: 21\nchns: 16 req: 21\n", log.ConsoleText());
    // First strip 0 1 2 (odd: 2 repeated), then the join 2 4 and the second strip 4 5 6 6.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 2, 4, 4, 5, 6, 6}), std::vector<uint16_t>(indices.begin(), indices.begin() + indexTotal));
    EXPECT_EQ(8, baseVertex);
    // Position then colour (red and blue exchanged once), packed with no room for uv2.
    const uint8_t* second = vertices.data() + stride;
    EXPECT_EQ(Vector3f(1, 0, 0), ReadVector3(second));
    // The mesh has 5 6 7 8 here. A second exchange during the append would bring that order back.
    const uint8_t swapped[4] = {7, 6, 5, 8};
    EXPECT_EQ(0, std::memcmp(second + 12, swapped, 4));
    device.DeleteVBO(vbo);
}

TEST(BatchRendererTests, IndexScratchIsMadeOnceAndFreed)
{
    uint16_t* scratch = EnsureBatchIndexScratch();
    ASSERT_NE(nullptr, scratch);
    scratch[kBatchIndexScratchCount - 1] = 7;  // the whole range is usable
    EXPECT_EQ(scratch, EnsureBatchIndexScratch());
    FreeBatchIndexScratch();
    // Freeing twice must be harmless, and the next call has to make the scratch anew.
    FreeBatchIndexScratch();
    EXPECT_NE(nullptr, EnsureBatchIndexScratch());
    FreeBatchIndexScratch();
}
} // namespace
