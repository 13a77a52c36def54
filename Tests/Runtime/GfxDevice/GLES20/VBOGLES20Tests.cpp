// The ES 2.0 vertex buffers: scratch sizes of the dynamic buffer, the GL
// calls of uploads, draws and vertex array objects, and mapping.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Drives the ES 2.0 vertex buffers through a device and checks the GL calls they cause. The tests
// on this fixture read those calls from a recorder: Take() returns what was recorded since the
// last Take() and empties it, so a test calls it right before the step it measures, and counts or
// compares afterwards. Meshes come from TestMesh, whose vectors supply the pointers handed to the
// buffers. The last test stands outside the fixture, because it needs a real context to map GL
// memory and read pixels back.
class GLES20VBOTest : public GLES20RecordingFixture
{
protected:
    void MakeDevice(const char* extensions = "GL_OES_element_index_uint")
    {
        // The qualified name is needed: this overload hides the base one, which also takes the
        // renderer string. A test picks its driver features through the extension string, for
        // example an empty one for a driver without 32-bit indices.
        GLES20RecordingFixture::MakeDevice("Software Rasterizer", extensions);
        Device().SetFixedFunctionLighting(false, false, kColorMatDisabled);
    }

    // Only the calls of one entry point, as text.
    Calls Named(const char* name) const
    {
        // Keeps the recorded order within the one entry point, so an expected list also checks
        // sequence, but the order relative to other entry points is lost.
        Calls calls;
        for (const GLCall& call : m_Recorder->CallsNamed(name))
            calls.push_back(call.Text());
        return calls;
    }
};

// A mesh of positions and colours with 16-bit or 32-bit indices.
struct TestMesh
{
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;

    // Each vertex is 3 floats and 4 colour bytes, which the tests expect interleaved at a stride
    // of 12 + 4 = 16. The colour is opaque white. The index vectors start empty, and a test fills
    // the one it needs.
    explicit TestMesh(int vertices)
        : positions(vertices * 3, 0.5f)
        , colors(vertices * 4, 255)
    {
    }

    // Hands out pointers into the vectors and copies nothing, so the mesh must outlive the use of
    // the result and its vectors must not be resized meanwhile. Any index size other than 4
    // selects the 16-bit list; an empty list gives an index count of 0.
    VertexBufferData Data(int bytesPerIndex)
    {
        VertexBufferData data;
        data.channel[kShaderChannelVertex] = positions.data();
        data.channel[kShaderChannelColor] = colors.data();
        data.vertexCount = static_cast<int>(positions.size() / 3);
        data.bytesPerIndex = bytesPerIndex;
        if (bytesPerIndex == 4)
        {
            data.indices = indices32.data();
            data.indexCount = static_cast<int>(indices32.size());
        }
        else
        {
            data.indices = indices16.data();
            data.indexCount = static_cast<int>(indices16.size());
        }
        return data;
    }
};
} // namespace

// The cases share one buffer and run in order, since each expected capacity depends on what the
// earlier ones left behind. Capacities are in bytes, for vertices and for indices.
TEST_F(GLES20VBOTest, ChunkScratchGrowsToExactlyTheRequest)
{
    MakeDevice();
    DynamicGLES2VBO& vbo = static_cast<DynamicGLES2VBO&>(Device().GetDynamicVBO());
    EXPECT_EQ(vbo.GetVertexCapacity(), 32768u);
    EXPECT_EQ(vbo.GetIndexCapacity(), 8096u);
    struct Case
    {
        uint32_t mask;
        int vertices;
        size_t capacity;
    };
    // At 12 bytes per position, 3000 vertices need 36000 bytes, which exceeds the initial 32768.
    // 3001 need 36012, rounded up to the next multiple of 8, 36016. The 1200 bytes of 100 vertices
    // fit in what is there. With colours, 4000 * 16 = 64000.
    const Case cases[] = {
        {kChannelMaskVertex, 0, 32768},                          // 0 reserves 8: fits
        {kChannelMaskVertex, 3000, 36000},                       // a multiple of 8
        {kChannelMaskVertex, 3001, 36016},                       // 36012 + 4
        {kChannelMaskVertex, 100, 36016},                        // never shrinks
        {kChannelMaskVertex | kChannelMaskColor, 4000, 64000},  // stride 16
    };
    for (const Case& c : cases)
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunk(c.mask, c.vertices, 0, kDrawTriangleStrip, &vertices, &indices));
        EXPECT_TRUE(vbo.IsLocked());
        EXPECT_EQ(vbo.GetVertexCapacity(), c.capacity) << c.vertices;
        // A chunk stays locked from GetChunk until its release, so each case must release before
        // the next one asks. The zeros say that nothing was written.
        vbo.ReleaseChunk(0, 0);
        EXPECT_FALSE(vbo.IsLocked());
    }
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // 5000 indices of 2 bytes need 10000 bytes, more than the initial 8096.
    ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex, 3, 5000, kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(vbo.GetIndexCapacity(), 10000u);
    vbo.ReleaseChunk(0, 0);
}

TEST_F(GLES20VBOTest, ChunksDrawByModeAndNotWithoutWhatTheyNeed)
{
    MakeDevice();
    DynamicVBO& vbo = Device().GetDynamicVBO();
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    struct Case
    {
        DynamicVBORenderMode mode;
        int vertices;
        int indices;
        Calls draws;
    };
    // An indexed mode without indices and a strip without vertices draw nothing. Quads come
    // without indices of their own and are drawn as two triangles each: 8 vertices are 2 quads, so
    // 12 indices. 0x0004 and 0x0005 are GL_TRIANGLES and GL_TRIANGLE_STRIP, and 0x1403 is
    // GL_UNSIGNED_SHORT.
    const Case cases[] = {
        {kDrawIndexedTriangles, 6, 0, {}},
        {kDrawTriangleStrip, 6, 0, {Call("glDrawArrays", GL_TRIANGLE_STRIP, 0, 6)}},
        {kDrawTriangleStrip, 0, 0, {}},
        {kDrawIndexedTriangleStrip, 4, 4, {"glDrawElements(0x0005, 4, 0x1403, "}},
        {kDrawIndexedTriangles, 4, 6, {"glDrawElements(0x0004, 6, 0x1403, "}},
        {kDrawQuads, 8, 0, {"glDrawElements(0x0004, 12, 0x1403, "}},
    };
    for (const Case& c : cases)
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex | kChannelMaskColor, c.vertices, c.indices, c.mode, &vertices, &indices));
        // The counts given here are what the draw uses. The triangle count passed to DrawChunk is
        // 2 for all the cases, while the expected draws follow the vertex and index counts.
        vbo.ReleaseChunk(c.vertices, c.indices);
        Take();
        vbo.DrawChunk(&channels, 2);
        Calls draws = Named("glDrawArrays");
        // The last argument is an address in client memory that differs between runs. Cutting
        // after the last space leaves "glDrawElements(0x0004, 6, 0x1403, ", which is the form the
        // table uses.
        for (const std::string& call : Named("glDrawElements"))
            draws.push_back(call.substr(0, call.rfind(' ') + 1));  // without the client pointer
        EXPECT_EQ(draws, c.draws) << c.mode << " " << c.vertices << " " << c.indices;
    }
}

// Quad indices are 16-bit, so one draw cannot reach past vertex 65535. The chunk is therefore
// split, and the second piece moves the attribute pointers forward and starts again at index 0 of
// the same list.
TEST_F(GLES20VBOTest, LongQuadChunksAreDrawnInPiecesTheIndexListCovers)
{
    MakeDevice();
    DynamicVBO& vbo = Device().GetDynamicVBO();
    const int count = kDynamicQuadVertexLimit + 4480;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex, count, 0, kDrawQuads, &vertices, &indices));
    vbo.ReleaseChunk(count, 0);
    const ChannelAssigns channels = DirectChannels(0);
    Take();
    vbo.DrawChunk(&channels, count / 2);
    const std::vector<GLCall> draws = m_Recorder->CallsNamed("glDrawElements");
    ASSERT_EQ(draws.size(), 2u);
    // 98280 indices are 16380 quads of 6, or 65520 vertices. The remaining 4480 vertices are 1120
    // quads, giving 6720 indices.
    EXPECT_EQ(draws[0].args[1].integer, 98280);
    EXPECT_EQ(draws[1].args[1].integer, 4480 / 4 * 6);
    EXPECT_EQ(draws[0].args[3].pointer, draws[1].args[3].pointer) << "both pieces use the one index list";
    const std::vector<GLCall> pointers = m_Recorder->CallsNamed("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 2u);
    // The pointers differ by the vertices already drawn times the 12-byte stride of a
    // position-only chunk. Without this shift the second draw would repeat the first quads.
    EXPECT_EQ(static_cast<const uint8_t*>(pointers[1].args[5].pointer) - static_cast<const uint8_t*>(pointers[0].args[5].pointer),
              kDynamicQuadVertexLimit * 12);
    // The statistics count the vertices of both pieces together.
    EXPECT_EQ(Device().frameStats.draws.vertices, count);
}

// Three uploads follow one another: the first creates the storage, the second has the same size
// and goes through glBufferSubData, the third is one vertex larger and needs glBufferData again.
// The buffer names from the first upload are kept throughout.
TEST_F(GLES20VBOTest, VertexDataIsRespecifiedOnlyWhenItsSizeChanges)
{
    MakeDevice();
    TestMesh mesh(4);
    TestMesh bigger(5);
    for (int streamMode : {kStreamModeNoAccess, kStreamModeDynamic})
    {
        SCOPED_TRACE(streamMode);
        // A dynamic stream owns three buffers, and an upload fills all of them, so each call count
        // is expected three times.
        const size_t buffers = streamMode == kStreamModeDynamic ? 3 : 1;
        const GLenum usage = streamMode == kStreamModeDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        VBO* vbo = Device().CreateVBO();
        vbo->SetStreamMode(streamMode);
        Take();
        vbo->UpdateVertexData(mesh.Data(2));
        EXPECT_EQ(m_Recorder->Count("glGenBuffers"), buffers);
        ASSERT_EQ(m_Recorder->Count("glBufferData"), buffers);
        // Arguments 1 and 3 of glBufferData are the size and the usage. The size is 4 vertices of
        // 16 bytes plus the offset at which the vertex data starts inside the buffer.
        EXPECT_EQ(m_Recorder->CallsNamed("glBufferData")[0].args[1].integer, 4 * 16 + kGLES2VBODataOffset);
        EXPECT_EQ(m_Recorder->CallsNamed("glBufferData")[0].args[3].integer, usage);
        Take();
        vbo->UpdateVertexData(mesh.Data(2));
        EXPECT_EQ(m_Recorder->Count("glBufferSubData"), buffers);
        EXPECT_EQ(m_Recorder->Count("glBufferData"), 0u);
        EXPECT_EQ(m_Recorder->Count("glGenBuffers"), 0u);
        Take();
        vbo->UpdateVertexData(bigger.Data(2));
        EXPECT_EQ(m_Recorder->Count("glBufferData"), buffers);
        EXPECT_EQ(m_Recorder->CallsNamed("glBufferData")[0].args[1].integer, 5 * 16 + kGLES2VBODataOffset);
        EXPECT_EQ(vbo->GetVertexStride(), 16);
        EXPECT_EQ(vbo->GetVertexDataSize(), 5 * 16 + kGLES2VBODataOffset);
        Device().DeleteVBO(vbo);
    }
}

TEST_F(GLES20VBOTest, ThirtyTwoBitIndicesAreDrawnAsTheyAreOrConvertedOrRefused)
{
    TestMesh mesh(4);
    mesh.indices32 = {0, 1, 2, 0, 2, 3};
    TestMesh huge(4);
    huge.indices32 = {0, 1, 70000};
    struct Case
    {
        const char* name;
        const char* extensions;
        TestMesh* mesh;
        uint32_t firstIndexByte;
        Calls draws;
        int elementBytes;
    };
    // The first index is given in bytes of the 32-bit list, so 12 means index 3. After conversion
    // the same index lies at byte 6, and the six indices take 12 bytes instead of 24. Index 70000
    // does not fit in 16 bits, so without driver support nothing is uploaded or drawn and one
    // message is logged.
    const Case cases[] = {
        {"driver takes them", "GL_OES_element_index_uint", &mesh, 12,
         {Call("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_INT, reinterpret_cast<const void*>(12))}, 24},
        {"converted to 16-bit", "", &mesh, 12,
         {Call("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(6))}, 12},
        {"beyond 16 bits without the driver", "", &huge, 0, {}, 0},
    };
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDevice(c.extensions);
        LogCapture log;
        GLES2VBO* vbo = static_cast<GLES2VBO*>(Device().CreateVBO());
        const VertexBufferData data = c.mesh->Data(4);
        vbo->UpdateVertexData(data);
        // Drops the vertex upload from the record, so that the glBufferData calls counted below
        // are those of the indices.
        Take();
        vbo->UpdateIndexData(data);
        const std::vector<GLCall> uploads = m_Recorder->CallsNamed("glBufferData");
        ASSERT_EQ(uploads.size(), c.elementBytes != 0 ? 1u : 0u);
        if (c.elementBytes != 0)
        {
            EXPECT_EQ(uploads[0].args[1].integer, c.elementBytes);
        }
        EXPECT_EQ(log.Count(), c.elementBytes != 0 ? 0u : 1u);
        Take();
        vbo->DrawVBO(&channels, c.firstIndexByte, 3, false, 1, 0, 4, 0);
        EXPECT_EQ(Named("glDrawElements"), c.draws);
        Device().DeleteVBO(vbo);
        // Each case needs a device with its own extension string, so the current one is torn down
        // here. The test framework calls TearDown once more after the body, which therefore has to
        // be harmless when repeated.
        TearDown();
    }
}

// Releasing the GL buffers leaves the copy of the vertex data in memory. The buffer then reports
// itself lost but can still be mapped, and it can be rebuilt without a new upload by the caller.
TEST_F(GLES20VBOTest, MappingWithoutAGLBufferGivesThePointersOfTheDataCopy)
{
    MakeDevice();
    TestMesh mesh(4);
    mesh.indices16 = {0, 1, 2};
    GLES2VBO* vbo = static_cast<GLES2VBO*>(Device().CreateVBO());
    VertexStreamData stream;
    EXPECT_FALSE(vbo->MapVertexStream(stream)) << "nothing to map before any data";

    vbo->UpdateVertexData(mesh.Data(2));
    vbo->UpdateIndexData(mesh.Data(2));
    vbo->ReleaseBuffers();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    ASSERT_TRUE(vbo->MapVertexStream(stream));
    ASSERT_NE(stream.channel[kShaderChannelVertex], nullptr);
    // Compares the first vertex alone: 12 bytes of position and 4 of colour. The colour starting
    // 12 bytes after the position shows that the copy is interleaved.
    EXPECT_EQ(std::memcmp(stream.channel[kShaderChannelVertex], mesh.positions.data(), 12), 0);
    EXPECT_EQ(std::memcmp(stream.channel[kShaderChannelColor], mesh.colors.data(), 4), 0);
    EXPECT_EQ(stream.channel[kShaderChannelColor] - stream.channel[kShaderChannelVertex], 12);
    vbo->UnmapVertexStream();
    EXPECT_FALSE(vbo->IsMapped());

    // Mapping for reading returns the vertex stride, here 16, in place of a success flag.
    EXPECT_EQ(vbo->MapVertexStreamForRead(stream), 16);
    EXPECT_EQ(std::memcmp(stream.channel[kShaderChannelVertex], mesh.positions.data(), 12), 0);
    Take();
    vbo->UnmapVertexStream();
    EXPECT_EQ(Take(), Calls{}) << "a read mapping uploads nothing";

    VertexStreamData indices;
    ASSERT_TRUE(vbo->GetVertexStreamData(indices));
    // The index pointer is the mesh's own array, not a copy, so the mesh has to stay alive and
    // unchanged as long as the buffer may use its indices.
    EXPECT_EQ(indices.indices, mesh.indices16.data());
    EXPECT_EQ(indices.indexCount, 3);
    EXPECT_EQ(indices.channel[kShaderChannelVertex], nullptr);

    // Recreated from the copy, the buffer is whole again.
    vbo->RecreateBuffers();
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_NE(vbo->GetIndexBufferName(), 0u);
    Device().DeleteVBO(vbo);
}

// The three buffers of a dynamic stream are used in turn: each map and unmap moves to the next
// one, wrapping after the last, so four rounds from buffer 0 give 1, 2, 0, 1. A static stream has
// one buffer and stays at 0.
TEST_F(GLES20VBOTest, OnlyPerFrameDataRotatesBetweenBuffers)
{
    MakeDevice();
    TestMesh mesh(4);
    for (int streamMode : {kStreamModeNoAccess, kStreamModeDynamic})
    {
        GLES2VBO* vbo = static_cast<GLES2VBO*>(Device().CreateVBO());
        vbo->SetStreamMode(streamMode);
        vbo->UpdateVertexData(mesh.Data(2));
        std::vector<int> current;
        for (int i = 0; i < 4; ++i)
        {
            VertexStreamData stream;
            ASSERT_TRUE(vbo->MapVertexStream(stream));
            vbo->UnmapVertexStream();
            current.push_back(vbo->GetCurrentBuffer());
            EXPECT_FALSE(vbo->IsVertexBufferLost());
        }
        EXPECT_EQ(current, streamMode == kStreamModeDynamic ? (std::vector<int>{1, 2, 0, 1}) : (std::vector<int>{0, 0, 0, 0}));
        Device().DeleteVBO(vbo);
    }
}

// The first draw records its attribute setup in a vertex array object, and the second merely binds
// it. Object 0 is bound again after each draw, so that later attribute calls do not alter the
// stored object.
TEST_F(GLES20VBOTest, PlainlyWiredDrawsKeepTheirAttributesInVertexArrayObjects)
{
    MakeDevice("GL_OES_vertex_array_object");
    TestMesh mesh(4);
    mesh.indices16 = {0, 1, 2};
    GLES2VBO* vbo = static_cast<GLES2VBO*>(Device().CreateVBO());
    vbo->UpdateVertexData(mesh.Data(2));
    vbo->UpdateIndexData(mesh.Data(2));
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    Take();
    vbo->DrawVBO(&channels, 0, 3, false, 1, 0, 4, 0);
    EXPECT_EQ(m_Recorder->Count("glGenVertexArraysOES"), 1u);
    EXPECT_EQ(m_Recorder->Count("glVertexAttribPointer"), 2u);
    EXPECT_EQ(m_Recorder->Count("glEnableVertexAttribArray"), 2u);
    EXPECT_EQ(Named("glBindVertexArrayOES"),
              (Calls{Call("glBindVertexArrayOES", 0), Call("glBindVertexArrayOES", 1), Call("glBindVertexArrayOES", 0)}));
    Take();
    vbo->DrawVBO(&channels, 0, 3, false, 1, 0, 4, 0);
    EXPECT_EQ(m_Recorder->Count("glGenVertexArraysOES"), 0u);
    EXPECT_EQ(m_Recorder->Count("glVertexAttribPointer"), 0u);
    EXPECT_EQ(Named("glBindVertexArrayOES"), (Calls{Call("glBindVertexArrayOES", 1), Call("glBindVertexArrayOES", 0)}));
    EXPECT_EQ(vbo->GetVertexArrayObjectCount(), 1u);

    // A new upload drops them; a wiring that is not plain never uses one.
    vbo->UpdateVertexData(mesh.Data(2));
    EXPECT_EQ(vbo->GetVertexArrayObjectCount(), 0u);
    ChannelAssigns swapped;
    swapped.Bind(kShaderChannelVertex, kVertexCompVertex);
    swapped.Bind(kShaderChannelColor, kVertexCompTexCoord0);
    EXPECT_FALSE(swapped.IsDirectlyWired());
    Take();
    vbo->DrawVBO(&swapped, 0, 3, false, 1, 0, 4, 0);
    EXPECT_EQ(m_Recorder->Count("glGenVertexArraysOES"), 0u);
    // The colour channel feeds attribute 3 here, as four unnormalized bytes at stride 16. Its
    // offset is the start of the vertex data plus the 12 bytes of position before it.
    EXPECT_EQ(Named("glVertexAttribPointer")[1], Call("glVertexAttribPointer", 3, 4, GL_UNSIGNED_BYTE, 0, 16,
                                                      reinterpret_cast<const void*>(kGLES2VBODataOffset + 12)));
    Device().DeleteVBO(vbo);
}

// This device has no vertex array extension, so the enabled attributes carry over from one draw to
// the next. A mask with one bit per attribute remembers them, and a draw issues calls just for the
// bits that differ.
TEST_F(GLES20VBOTest, AttributesAreEnabledAndDisabledOnlyOnChange)
{
    MakeDevice();
    TestMesh mesh(4);
    mesh.indices16 = {0, 1, 2};
    VBO* vbo = Device().CreateVBO();
    vbo->UpdateVertexData(mesh.Data(2));
    vbo->UpdateIndexData(mesh.Data(2));
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    Take();
    vbo->DrawVBO(&channels, 0, 3, false, 1, 0, 4, 0);
    EXPECT_EQ(Named("glEnableVertexAttribArray"), (Calls{Call("glEnableVertexAttribArray", 0), Call("glEnableVertexAttribArray", 1)}));
    EXPECT_EQ(GetEnabledVertexAttributeMask(), (1u << kVertexCompVertex) | (1u << kVertexCompColor));
    Take();
    vbo->DrawVBO(&channels, 0, 3, false, 1, 0, 4, 0);
    EXPECT_EQ(m_Recorder->Count("glEnableVertexAttribArray"), 0u);
    EXPECT_EQ(m_Recorder->Count("glDisableVertexAttribArray"), 0u);
    // The mesh lacks colours: the colour attribute goes off, and the
    // generated program reads the constant colour.
    Take();
    // The last argument names the channels the mesh lacks. It overrides the channel assignment,
    // which still asks for colour.
    vbo->DrawVBO(&channels, 0, 3, false, 1, 0, 4, kChannelMaskColor);
    EXPECT_EQ(Named("glDisableVertexAttribArray"), (Calls{Call("glDisableVertexAttribArray", 1)}));
    EXPECT_EQ(GetEnabledVertexAttributeMask(), 1u << kVertexCompVertex);
    Device().DeleteVBO(vbo);
}

TEST(GLES20VBOMesa, MappedGLMemoryIsDrawnAndALostBufferAsksForItsDataAgain)
{
    GLES20Surface surface;
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
    LogCapture quiet;
    GfxDeviceGLES20* device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(device);
    // The capability is known once the device has been created, so the check comes after that. No
    // fixture cleans up here, and the skip has to unset and delete the device itself.
    if (!gGraphicsCaps.gles20.hasMapbuffer)
    {
        SetGfxDevice(nullptr);
        delete device;
        GTEST_SKIP() << "the driver cannot map buffers";
    }
    device->SetViewport(0, 0, surface.Width(), surface.Height());
    SetIdentityTransforms(*device);
    device->SetFixedFunctionLighting(false, false, kColorMatDisabled);

    TestMesh mesh(4);
    // With identity transforms these corners span the whole viewport, so the pixel read at (16,
    // 16) is certain to lie inside the quad.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        mesh.positions[i * 3] = corners[i][0];
        mesh.positions[i * 3 + 1] = corners[i][1];
        mesh.positions[i * 3 + 2] = 0;
    }
    mesh.indices16 = {0, 1, 2, 0, 2, 3};
    GLES2VBO* vbo = static_cast<GLES2VBO*>(device->CreateVBO());
    vbo->UpdateVertexData(mesh.Data(2));
    vbo->UpdateIndexData(mesh.Data(2));

    // Written through mapped GL memory: blue.
    VertexStreamData stream;
    ASSERT_TRUE(vbo->MapVertexStream(stream));
    // Mapping real GL memory gives up the copy in main memory, as the mapped writes would not
    // reach it. This is what makes the data unrecoverable further down.
    EXPECT_FALSE(vbo->HasDataCopy());
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t blue[4] = {0, 0, 255, 255};
        // Steps by the full vertex stride, because the colours sit between the positions of
        // neighbouring vertices.
        std::memcpy(stream.channel[kShaderChannelColor] + i * vbo->GetVertexStride(), blue, 4);
    }
    vbo->UnmapVertexStream();
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    const float black[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearColor, black, 1, 0);
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    EXPECT_TRUE(PixelNear(surface.Pixel(16, 16), {0, 0, 255, 255}));

    // The GL objects are lost: with no copy left, the buffer says so and the
    // mesh sends its data again.
    vbo->ReleaseBuffers();
    vbo->RecreateBuffers();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    // Sends just the vertices; the indices are not uploaded again, so the draw below relies on
    // RecreateBuffers having restored them. The mesh itself still holds white, since blue was
    // written to GL memory alone, and a white pixel therefore proves that the new data is drawn.
    vbo->UpdateVertexData(mesh.Data(2));
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    // Clearing to black first removes the blue of the earlier draw, so the pixel can come from
    // nothing but the next one.
    device->Clear(kGfxClearColor, black, 1, 0);
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    EXPECT_TRUE(PixelNear(surface.Pixel(16, 16), {255, 255, 255, 255}));

    // The buffer and the generated programs own GL objects, so they go while the device still
    // exists and is current.
    device->DeleteVBO(vbo);
    ClearFFPrograms();
    SetGfxDevice(nullptr);
    delete device;
}
