/*
 * These tests cover the path of vertices to the device: channel arrays are packed into one
 * interleaved block, described by a stream of pointers or offsets, and drawn through static or
 * dynamic buffers. A small mesh with distinct values supplies the packing tests, so a misplaced
 * element shows up in the comparison. The buffer tests use a recording device and check what
 * reached it, along with the lock, map and draw state that callers can see. A dynamic chunk goes
 * through get, write, release and draw in that order, and the counts given at release decide what
 * is drawn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Three vertices with every channel filled with recognisable values.
struct MeshFixture
{
    float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float normals[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    uint8_t colors[12] = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42};
    float uv1[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    float uv2[6] = {-0.1f, -0.2f, -0.3f, -0.4f, -0.5f, -0.6f};
    float tangents[12] = {1, 0, 0, 1, 0, 1, 0, -1, 0, 0, 1, 1};

    // The result points into this fixture's arrays and copies nothing, so the fixture must outlive
    // it. Channels outside the mask keep the default of VertexBufferData, which the layout tests
    // expect to count as absent.
    VertexBufferData Data(uint32_t mask)
    {
        VertexBufferData data;
        void* channels[kShaderChannelCount] = {positions, normals, colors, uv1, uv2, tangents};
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (mask & (1u << c))
                data.channel[c] = channels[c];
        data.vertexCount = 3;
        return data;
    }
};

TEST(VertexDataTests, ChannelSizes)
{
    const int sizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};
    for (int c = 0; c < kShaderChannelCount; ++c)
        EXPECT_EQ(sizes[c], GetVertexChannelSize(c)) << c;
    EXPECT_EQ(60, GetChannelMaskStride(kChannelMaskAll));
    EXPECT_EQ(0, GetChannelMaskStride(0));
}

struct LayoutCase
{
    uint32_t mask;
    int stride;
    int offsets[kShaderChannelCount];  // -1: absent
};

TEST(VertexDataTests, StrideAndStreamLayout)
{
    // An offset is the sum of the sizes of the present channels before it. In the second case
    // colour ends at 24 + 4 = 28, so the tangent starts there and the stride is 28 + 16 = 44.
    const LayoutCase cases[] = {
        {kChannelMaskVertex | kChannelMaskTexCoord0, 20, {0, -1, -1, 12, -1, -1}},
        {kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTangent, 44, {0, 12, 24, -1, -1, 28}},
        {kChannelMaskAll, 60, {0, 12, 24, 28, 36, 44}},
        {kChannelMaskVertex, 12, {0, -1, -1, -1, -1, -1}},
        {kChannelMaskVertex | kChannelMaskTexCoord1, 20, {0, -1, -1, -1, 12, -1}},
    };
    MeshFixture mesh;
    for (const LayoutCase& c : cases)
    {
        VertexBufferData data = mesh.Data(c.mask);
        EXPECT_EQ(c.stride * 3, ComputeVertexDataSize(data)) << c.mask;

        std::vector<uint8_t> out(ComputeVertexDataSize(data));
        EXPECT_EQ(c.stride, InterleaveVertexChannels(data, out.data())) << c.mask;

        VertexStreamData stream;
        BuildVertexStreamData(data, out.data(), stream);
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
        {
            const uint8_t* expected = c.offsets[ch] < 0 ? nullptr : out.data() + c.offsets[ch];
            EXPECT_EQ(expected, stream.channel[ch]) << c.mask << " channel " << ch;
        }

        // Offsets for data living in a GL buffer.
        BuildVertexStreamData(data, nullptr, stream);
        // With a null base the stream holds plain byte offsets. The loop leaves out positions
        // because their offset is 0, which looks the same as an absent channel.
        for (int ch = 1; ch < kShaderChannelCount; ++ch)
        {
            const uintptr_t expected = c.offsets[ch] < 0 ? 0 : uintptr_t(c.offsets[ch]);
            EXPECT_EQ(expected, reinterpret_cast<uintptr_t>(stream.channel[ch])) << c.mask << " channel " << ch;
        }
    }
}

TEST(VertexDataTests, InterleavedDataKeepsEveryValue)
{
    MeshFixture mesh;
    VertexBufferData data = mesh.Data(kChannelMaskAll);
    // The index count and the colour format play no part in the packing. They are set to odd
    // values to show that the stream carries them over.
    data.indexCount = 7;
    data.channelFormat[kShaderChannelColor] = 7;
    std::vector<uint8_t> out(ComputeVertexDataSize(data));
    InterleaveVertexChannels(data, out.data());

    VertexStreamData stream;
    BuildVertexStreamData(data, out.data(), stream);
    EXPECT_EQ(3, stream.vertexCount);
    EXPECT_EQ(7, stream.indexCount);
    EXPECT_EQ(7, stream.channelFormat[kShaderChannelColor]);
    for (int v = 0; v < 3; ++v)
    {
        const uint8_t* vertex = out.data() + v * 60;
        EXPECT_EQ(0, std::memcmp(vertex, mesh.positions + v * 3, 12)) << v;
        EXPECT_EQ(0, std::memcmp(vertex + 12, mesh.normals + v * 3, 12)) << v;
        EXPECT_EQ(0, std::memcmp(vertex + 24, mesh.colors + v * 4, 4)) << v;
        EXPECT_EQ(0, std::memcmp(vertex + 28, mesh.uv1 + v * 2, 8)) << v;
        EXPECT_EQ(0, std::memcmp(vertex + 36, mesh.uv2 + v * 2, 8)) << v;
        EXPECT_EQ(0, std::memcmp(vertex + 44, mesh.tangents + v * 4, 16)) << v;
    }
}

TEST(VertexDataTests, ColorsAreSwappedWhenTheDeviceNeedsIt)
{
    MeshFixture mesh;
    VertexBufferData data = mesh.Data(kChannelMaskVertex | kChannelMaskColor);
    std::vector<uint8_t> out(ComputeVertexDataSize(data));
    // The flag is global, so it is set for this one call and put back at once, before a check
    // could fail or another test could read it.
    gGraphicsCaps.needsVertexColorSwap = true;
    InterleaveVertexChannels(data, out.data());
    gGraphicsCaps.needsVertexColorSwap = false;
    const uint8_t expected[4] = {31, 21, 11, 41};
    // The stride is 12 + 4 = 16 and colour follows the position, so byte 28 is the second vertex's
    // colour. Red and blue trade places, {11, 21, 31, 41} becoming {31, 21, 11, 41}, while green
    // and alpha stay.
    EXPECT_EQ(0, std::memcmp(out.data() + 16 + 12, expected, 4));
    // The source stays as it was.
    EXPECT_EQ(11, mesh.colors[4]);
}

TEST(VertexDataTests, IndexDataSize)
{
    VertexBufferData data;
    data.indexCount = 6;
    // A count without an index pointer means no index data. Once the pointer is set, the default
    // of two bytes per index gives 6 * 2 = 12.
    EXPECT_EQ(0, GetIndexDataSize(data));
    uint16_t indices[6] = {};
    data.indices = indices;
    EXPECT_EQ(12, GetIndexDataSize(data));
    data.bytesPerIndex = 4;
    EXPECT_EQ(24, GetIndexDataSize(data));
}

TEST(VBOTests, RecreateAllVBOsReachesEveryLiveBuffer)
{
    RecordingGfxDevice device;
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    VBO* c = device.CreateVBO();
    // Deleting the middle one of three buffers checks that removal leaves its neighbours
    // registered.
    device.DeleteVBO(b);
    device.ClearCalls();

    RecreateAllVBOs();
    EXPECT_EQ(2, device.CountCalls("VBO.RecreateBuffers"));

    device.DeleteVBO(a);
    device.DeleteVBO(c);
    device.ClearCalls();
    // An entry left behind for a deleted buffer would be called here.
    RecreateAllVBOs();
    EXPECT_EQ(0, device.CountCalls("VBO.RecreateBuffers"));
}

TEST(VBOTests, BaseState)
{
    RecordingGfxDevice device;
    VBO* vbo = device.CreateVBO();
    EXPECT_FALSE(vbo->IsMapped());
    EXPECT_EQ(kStreamModeNoAccess, vbo->GetStreamMode());
    EXPECT_FALSE(vbo->GetSkinnedFlag());
    vbo->SetStreamMode(kStreamModeDynamic);
    vbo->SetSkinnedFlag(true);
    EXPECT_EQ(kStreamModeDynamic, vbo->GetStreamMode());
    EXPECT_TRUE(vbo->GetSkinnedFlag());

    VertexStreamData stream;
    vbo->MapVertexStream(stream);
    EXPECT_TRUE(vbo->IsMapped());
    vbo->UnmapVertexStream();
    EXPECT_FALSE(vbo->IsMapped());
    device.DeleteVBO(vbo);
}

struct ChunkCase
{
    DynamicVBORenderMode mode;
    int vertices;
    int indices;
    bool drawn;
};

// Indexed modes need both vertices and indices to draw, while the others need vertices only.
TEST(DynamicVBOTests, ChunksWithoutGeometryAreNotDrawn)
{
    const ChunkCase cases[] = {
        {kDrawIndexedTriangles, 3, 3, true},
        {kDrawIndexedTriangles, 3, 0, false},
        {kDrawIndexedTriangles, 0, 3, false},
        {kDrawIndexedTriangleStrip, 4, 0, false},
        {kDrawIndexedTriangleStrip, 4, 4, true},
        {kDrawTriangleStrip, 4, 0, true},
        {kDrawTriangleStrip, 0, 0, false},
        {kDrawQuads, 8, 0, true},
        {kDrawQuads, 0, 0, false},
    };
    for (const ChunkCase& c : cases)
    {
        // A fresh device for each case starts the chunk list and the draw statistics at zero.
        RecordingGfxDevice device;
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // Room for 8 vertices and 8 indices covers the largest case. The counts passed to
        // ReleaseChunk say how much of it was really used.
        ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex | kChannelMaskColor, 8, 8, c.mode, &vertices, &indices));
        EXPECT_TRUE(vbo.IsLocked());
        EXPECT_EQ(16, vbo.GetChunkStride());
        vbo.ReleaseChunk(c.vertices, c.indices);
        EXPECT_FALSE(vbo.IsLocked());
        vbo.DrawChunk(nullptr, 1);
        EXPECT_EQ(c.drawn ? 1u : 0u, device.GetRecordingDynamicVBO().DrawnChunks().size())
            << "mode " << c.mode << " vertices " << c.vertices << " indices " << c.indices;
        EXPECT_EQ(c.drawn ? 1 : 0, device.frameStats.draws.calls);
        // A chunk released without geometry reports an empty channel mask.
        EXPECT_EQ(c.drawn, vbo.GetChunkChannelMask() != 0);
    }
}

TEST(DynamicVBOTests, DrawsWhatWasWrittenThroughTheChunk)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexPtr = nullptr;
    uint16_t* indexPtr = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex, 4, 6, kDrawIndexedTriangles, &vertexPtr, &indexPtr));
    float* v = static_cast<float*>(vertexPtr);
    for (int i = 0; i < 9; ++i)
        v[i] = float(i);
    indexPtr[0] = 2;
    indexPtr[1] = 1;
    indexPtr[2] = 0;
    // Four vertices and six indices were reserved, but only three of each are released, so the
    // recorded chunk holds 3 * 12 = 36 bytes and three indices.
    vbo.ReleaseChunk(3, 3);
    vbo.DrawChunk(nullptr, 1);

    const RecordedChunk& chunk = device.GetRecordingDynamicVBO().DrawnChunks().at(0);
    EXPECT_EQ(uint32_t(kChannelMaskVertex), chunk.channelMask);
    EXPECT_EQ(36u, chunk.vertices.size());
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}), chunk.indices);
    float last;
    // Byte 32 is the ninth float, the z of the last vertex, which was written as 8.
    std::memcpy(&last, chunk.vertices.data() + 32, 4);
    EXPECT_EQ(8.0f, last);

    // A refused chunk leaves the buffer unlocked and draws nothing.
    device.GetRecordingDynamicVBO().failNextChunk = true;
    EXPECT_FALSE(vbo.GetChunk(kChannelMaskVertex, 4, 6, kDrawIndexedTriangles, &vertexPtr, &indexPtr));
    EXPECT_FALSE(vbo.IsLocked());
}
} // namespace
