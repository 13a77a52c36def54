// The ES 1.1 vertex buffers: scratch sizes and draw modes of the dynamic
// buffer, client arrays and their missing-channel rules, coordinate feeds,
// uploads, vertex array objects, indices and statistics.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The fixture records GL calls, so the tests check which calls are issued and with which
// arguments, not pixels. A test makes a device, fills a dynamic chunk or a GLESVBO, empties the
// record with Take(), draws, and looks at what was recorded since. Without that Take() the calls
// of the setup would be counted with those of the draw. Device, recorder, capability flags and the
// tracked client array mask are shared state, so a second MakeDevice changes what later buffers
// may use. Buffers from CreateVBO go back through DeleteVBO before their device is replaced.
class GLESVBOTest : public GLESRecordingFixture
{
protected:
    // The renderer string is fixed, so the extension list is what sets the devices of these tests
    // apart. A test takes a capability away by leaving its extension out of the list.
    void MakeDevice(const char* extensions = kRecordedExtensions)
    {
        GLESRecordingFixture::MakeDevice("Software Rasterizer", extensions);
    }

    // Reads the record without emptying it, so several names can be checked after one draw. The
    // texts include the arguments, which is why they compare with Call(...).
    Calls Named(const char* name) const
    {
        Calls calls;
        for (const GLCall& call : m_Recorder->CallsNamed(name))
            calls.push_back(call.Text());
        return calls;
    }

    // A chunk of `count` vertices of the channels, with `indices` indices.
    DynamicVBO& Chunk(uint32_t mask, int count, int indices, DynamicVBORenderMode mode)
    {
        DynamicVBO& vbo = Device().GetDynamicVBO();
        void* vertices = nullptr;
        uint16_t* indexOut = nullptr;
        // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
        // returns void. The vertices stay unwritten, as the tests look at calls and pointers and
        // not at the data.
        EXPECT_TRUE(vbo.GetChunk(mask, count, indices, mode, &vertices, &indexOut));
        // Releasing as many vertices and indices as were reserved makes the later DrawChunk cover
        // the whole chunk.
        vbo.ReleaseChunk(count, indices);
        return vbo;
    }
};

// A mesh of positions and colours with 16-bit or 32-bit indices.
struct TestMesh
{
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    // Two triangles over vertices 0 to 3, so a mesh needs at least four vertices for its indices
    // to be in range.
    std::vector<uint16_t> indices16 = {0, 1, 2, 0, 2, 3};
    std::vector<uint32_t> indices32 = {0, 1, 2, 0, 2, 3};

    explicit TestMesh(int vertices)
        : positions(vertices * 3, 0.5f)
        , colors(vertices * 4, 255)
    {
    }

    // The result points into the vectors of this mesh and owns nothing. The mesh has to outlive
    // the data, and also the buffers filled from it, since draws can read the mesh's indices in
    // place.
    VertexBufferData Data(int bytesPerIndex)
    {
        VertexBufferData data;
        data.channel[kShaderChannelVertex] = positions.data();
        data.channel[kShaderChannelColor] = colors.data();
        data.vertexCount = static_cast<int>(positions.size() / 3);
        data.bytesPerIndex = bytesPerIndex;
        // Both branches are cast to void* because the conditional operator needs one common type
        // for the two pointer types.
        data.indices = bytesPerIndex == 4 ? static_cast<void*>(indices32.data()) : static_cast<void*>(indices16.data());
        data.indexCount = 6;
        return data;
    }
};
} // namespace

TEST_F(GLESVBOTest, ChunksReserveWholeVertexBlocksThatOnlyGrow)
{
    MakeDevice();
    DynamicGLESVBO& vbo = static_cast<DynamicGLESVBO&>(Device().GetDynamicVBO());
    // Capacities are in bytes. These are the sizes before any chunk was asked for, so the first
    // two cases below, which need far less, must leave them alone.
    EXPECT_EQ(vbo.GetVertexCapacity(), 32768u);
    EXPECT_EQ(vbo.GetIndexCapacity(), 8096u);
    struct Case
    {
        uint32_t mask;
        int vertices;
        size_t capacity;
    };
    // Positions take 12 bytes, a uv pair 8 and a colour 4. So 1639 vertices of 20 bytes are 32780,
    // rounded up to 32784, while 2049 vertices of 16 bytes are 32784 already. The order of the
    // cases matters: each one starts from the capacity the one before it left.
    const Case cases[] = {
        {kChannelMaskVertex | kChannelMaskTexCoord0, 3, 32768},      // 60 bytes, rounded to 64
        {kChannelMaskVertex, 0, 32768},                               // room for 8
        {kChannelMaskVertex | kChannelMaskTexCoord0, 1639, 32784},   // 32780 + 4
        {kChannelMaskVertex | kChannelMaskColor, 2049, 32784},       // 32784, a multiple of 8
        {kChannelMaskVertex, 100, 32784},                             // never shrinks
    };
    for (const Case& c : cases)
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunk(c.mask, c.vertices, 0, kDrawIndexedTriangles, &vertices, &indices));
        EXPECT_EQ(vbo.GetVertexCapacity(), c.capacity) << c.vertices;
        EXPECT_EQ(indices, nullptr) << "no indices asked for";
        // Each chunk is released before the next is asked for. Zero counts are enough here, as
        // nothing is drawn and the capacity outlives the chunk.
        vbo.ReleaseChunk(0, 0);
    }
    // Indices: twice their count in bytes, and only in the indexed modes.
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // 5000 indices of two bytes are 10000 bytes, more than the 8096 at the start, so this request
    // has to grow the index scratch.
    ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex, 4, 5000, kDrawIndexedTriangleStrip, &vertices, &indices));
    EXPECT_NE(indices, nullptr);
    EXPECT_EQ(vbo.GetIndexCapacity(), 10000u);
    vbo.ReleaseChunk(0, 0);
    for (DynamicVBORenderMode mode : {kDrawTriangleStrip, kDrawQuads})
    {
        // 6000 indices would need 12000 bytes, so an unchanged 10000 shows that these modes ignore
        // the index count. The variable still holds the strip's pointer on the first pass, so
        // GetChunk itself must set it to null.
        ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex, 4, 6000, mode, &vertices, &indices));
        EXPECT_EQ(indices, nullptr) << mode;
        EXPECT_EQ(vbo.GetIndexCapacity(), 10000u);
        vbo.ReleaseChunk(4, 0);
    }
}

TEST_F(GLESVBOTest, EachDrawModeIssuesItsDrawAndCountsIt)
{
    MakeDevice();
    struct Case
    {
        DynamicVBORenderMode mode;
        int vertices;
        int indices;
        int primitives;
        const char* draw;
        GLenum primitive;
        int count;
    };
    // Triangles follow from the counts: 6 indices / 3 = 2, a strip of 5 gives 5 - 2 = 3, and 8
    // quad vertices are 2 quads or 4 triangles. The quads are drawn with 4 * 3 = 12 indices
    // although the caller supplies none.
    const Case cases[] = {
        {kDrawIndexedTriangles, 4, 6, 2, "glDrawElements", GL_TRIANGLES, 6},
        {kDrawTriangleStrip, 5, 0, 3, "glDrawArrays", GL_TRIANGLE_STRIP, 5},
        {kDrawQuads, 8, 0, 4, "glDrawElements", GL_TRIANGLES, 12},
        {kDrawIndexedTriangleStrip, 4, 5, 3, "glDrawElements", GL_TRIANGLE_STRIP, 5},
    };
    const ChannelAssigns channels = DirectChannels(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The statistics add up over draws, so they are reset for each case to compare with that
        // case alone.
        ResetFrameStats(Device().frameStats);
        DynamicVBO& vbo = Chunk(kChannelMaskVertex, c.vertices, c.indices, c.mode);
        Take();
        vbo.DrawChunk(&channels, c.primitives);
        const std::vector<GLCall> draws = m_Recorder->CallsNamed(c.draw);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[0].integer, c.primitive);
        // The count is argument 2 of glDrawArrays, after the first vertex, but argument 1 of
        // glDrawElements. Making one side a std::string compares the text and not two pointers.
        EXPECT_EQ(draws[0].args[c.draw == std::string("glDrawArrays") ? 2 : 1].integer, c.count);
        // Chunks are drawn from client memory. With a buffer still bound to GL_ARRAY_BUFFER, GL
        // would take the array pointers as offsets into that buffer.
        EXPECT_EQ(Named("glBindBuffer").front(), Call("glBindBuffer", GL_ARRAY_BUFFER, 0));
        EXPECT_EQ(Device().frameStats.draws.calls, 1);
        EXPECT_EQ(Device().frameStats.draws.vertices, c.vertices);
        EXPECT_EQ(Device().frameStats.draws.triangles, c.primitives);
    }

    // Without indices an indexed chunk is not drawn; quads need none.
    DynamicVBO& empty = Chunk(kChannelMaskVertex, 12, 0, kDrawIndexedTriangles);
    // A zero channel mask marks the chunk as holding nothing to draw, although 12 vertices were
    // reserved and released.
    EXPECT_EQ(empty.GetChunkChannelMask(), 0u);
    Take();
    empty.DrawChunk(&channels, 4);
    EXPECT_EQ(Take(), Calls{});
    DynamicVBO& quads = Chunk(kChannelMaskVertex, 12, 0, kDrawQuads);
    Take();
    quads.DrawChunk(&channels, 6);
    const std::vector<GLCall> draws = m_Recorder->CallsNamed("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    // 12 vertices are 3 quads, each of two triangles: 3 * 6 = 18 indices.
    EXPECT_EQ(draws[0].args[1].integer, 18) << "six triangles";
}

TEST_F(GLESVBOTest, LongQuadChunksAreDrawnInPiecesTheIndexListCovers)
{
    MakeDevice();
    // The first draw's 98280 indices are 16380 quads or 65520 vertices, which is the limit. With
    // 4480 more the chunk has 70000 vertices, beyond what 16-bit indices can tell apart, and 4480
    // is a multiple of 4, so the rest is whole quads too.
    const int count = kDynamicQuadVertexLimit + 4480;
    DynamicVBO& vbo = Chunk(kChannelMaskVertex, count, 0, kDrawQuads);
    const ChannelAssigns channels = DirectChannels(0);
    ResetFrameStats(Device().frameStats);
    Take();
    vbo.DrawChunk(&channels, count / 2);
    const std::vector<GLCall> draws = m_Recorder->CallsNamed("glDrawElements");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[1].integer, 98280);
    // The remainder is 1120 quads, or 6720 indices.
    EXPECT_EQ(draws[1].args[1].integer, 4480 / 4 * 6);
    EXPECT_EQ(draws[0].args[3].pointer, draws[1].args[3].pointer) << "both pieces use the one index list";
    const std::vector<GLCall> pointers = m_Recorder->CallsNamed("glVertexPointer");
    ASSERT_EQ(pointers.size(), 2u);
    // Because both pieces use the same indices counted from 0, the second one has to move the
    // vertex pointer instead. It moves by the vertices already drawn, times the 12 bytes of a
    // position.
    EXPECT_EQ(static_cast<const uint8_t*>(pointers[1].args[3].pointer) - static_cast<const uint8_t*>(pointers[0].args[3].pointer),
              kDynamicQuadVertexLimit * 12);
    // Splitting shows in the number of calls, while the vertices still add up to the whole chunk.
    EXPECT_EQ(Device().frameStats.draws.vertices, count);
    EXPECT_EQ(Device().frameStats.draws.calls, 2);
}

TEST_F(GLESVBOTest, ClientArraysFollowTheAssignmentLessTheMissingChannels)
{
    MakeDevice();
    const uint32_t all = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0 | kChannelMaskTexCoord1;
    const ChannelAssigns channels = DirectChannels(all);
    // The chunk holds positions and uv1 only: colour, normal and uv2 are
    // missing and their arrays stay off.
    DynamicVBO& vbo = Chunk(kChannelMaskVertex | kChannelMaskTexCoord0, 4, 6, kDrawIndexedTriangles);
    Take();
    vbo.DrawChunk(&channels, 2);
    EXPECT_EQ(Named("glEnableClientState"), (Calls{Call("glEnableClientState", GL_VERTEX_ARRAY),
                                                   Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY)}));
    EXPECT_EQ(Named("glColorPointer"), Calls{});
    EXPECT_EQ(Named("glNormalPointer"), Calls{});
    const std::vector<GLCall> texCoords = m_Recorder->CallsNamed("glTexCoordPointer");
    ASSERT_EQ(texCoords.size(), 1u);
    EXPECT_EQ(texCoords[0].args[0].integer, 2);
    // 12 bytes of position and 8 of uv1 are interleaved, so consecutive coordinates lie 20 bytes
    // apart.
    EXPECT_EQ(texCoords[0].args[2].integer, 20) << "the stride";
    EXPECT_EQ(GetEnabledClientArrayMask(), uint32_t(kGLESClientArrayVertex | kGLESClientArrayTexCoord0));

    // The same arrays again are only pointed; a chunk with colours enables
    // that one array and leaves uv1 off.
    Take();
    // The tracked mask of enabled arrays carries over from one draw to the next, and just the
    // differences are sent to GL. The pointers are still set again.
    vbo.DrawChunk(&channels, 2);
    EXPECT_EQ(Named("glEnableClientState"), Calls{});
    EXPECT_EQ(Named("glDisableClientState"), Calls{});
    DynamicVBO& colored = Chunk(kChannelMaskVertex | kChannelMaskColor, 4, 6, kDrawIndexedTriangles);
    // Emptied after the chunk is filled and before it is drawn, so that the record holds the draw
    // alone. The vertex array stays enabled throughout and therefore appears in neither list.
    Take();
    colored.DrawChunk(&channels, 2);
    EXPECT_EQ(Named("glEnableClientState"), Calls{Call("glEnableClientState", GL_COLOR_ARRAY)});
    EXPECT_EQ(Named("glDisableClientState"), Calls{Call("glDisableClientState", GL_TEXTURE_COORD_ARRAY)});
    EXPECT_EQ(Named("glColorPointer").size(), 1u);
}

TEST_F(GLESVBOTest, GeneratingUnitsAreFedPositionsOrNormals)
{
    MakeDevice();
    GfxDeviceGLES& device = Device();
    // The names 5 and 6 are arbitrary. Both units are given a texture, so that both take part in
    // the draw and need coordinates.
    device.SetTexture(0, 5, kTexDim2D);
    device.SetTexture(1, 6, kTexDim2D);
    device.SetTextureTransform(0, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    device.SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, nullptr);
    // uv1 is assigned and present in the chunk on purpose: unit 0 would use it if the generation
    // mode did not take precedence.
    const ChannelAssigns channels = DirectChannels(kChannelMaskNormal | kChannelMaskTexCoord0);
    DynamicGLESVBO& vbo = static_cast<DynamicGLESVBO&>(
        Chunk(kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0, 4, 6, kDrawIndexedTriangles));
    Take();
    vbo.DrawChunk(&channels, 2);
    const std::vector<GLCall> feeds = m_Recorder->CallsNamed("glTexCoordPointer");
    ASSERT_EQ(feeds.size(), 2u);
    const std::vector<GLCall> vertex = m_Recorder->CallsNamed("glVertexPointer");
    const std::vector<GLCall> normal = m_Recorder->CallsNamed("glNormalPointer");
    ASSERT_EQ(vertex.size(), 1u);
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_EQ(feeds[0].args[0].integer, 3) << "three floats";
    EXPECT_EQ(feeds[0].args[3].pointer, vertex[0].args[3].pointer) << "unit 0: positions, not uv1";
    // glNormalPointer has no size argument, so its pointer is argument 2, where glVertexPointer
    // and glTexCoordPointer have theirs at 3.
    EXPECT_EQ(feeds[1].args[3].pointer, normal[0].args[2].pointer) << "unit 1: normals";
    // The bit of each further texture unit is that of unit 0 shifted left by the unit number.
    EXPECT_EQ(GetEnabledClientArrayMask() & (kGLESClientArrayTexCoord0 | kGLESClientArrayTexCoord0 << 1),
              uint32_t(kGLESClientArrayTexCoord0 | kGLESClientArrayTexCoord0 << 1));
    // The unit matrix of each is loaded before the draw.
    EXPECT_EQ(m_Recorder->Count("glMatrixMode"), 2u);
}

TEST_F(GLESVBOTest, BuffersUploadTheirDataCopyOrDrawFromClientMemory)
{
    MakeDevice();
    TestMesh mesh(4);
    const VertexBufferData data = mesh.Data(2);
    GLESVBO* vbo = static_cast<GLESVBO*>(Device().CreateVBO());
    ResetFrameStats(Device().frameStats);
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    EXPECT_NE(vbo->GetBufferName(), 0u);
    // Four vertices of 12 bytes of position and 4 of colour: a stride of 16 and 64 bytes in all.
    EXPECT_EQ(vbo->GetVertexDataSize(), 64);
    EXPECT_EQ(vbo->GetVertexStride(), 16);
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_EQ(Device().frameStats.bufferUploads.count, 1);
    EXPECT_EQ(Device().frameStats.bufferUploads.bytes, 64);
    const std::vector<GLCall> uploads = m_Recorder->CallsNamed("glBufferData");
    // One upload for two updates: the vertices go into a GL buffer, the indices do not.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[3].integer, GL_STATIC_DRAW);

    // Drawn from the GL buffer, the arrays take offsets into it.
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    Take();
    // The whole mesh: from index byte 0, six indices, two triangles, four vertices.
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    const std::vector<GLCall> colors = m_Recorder->CallsNamed("glColorPointer");
    ASSERT_EQ(colors.size(), 1u);
    // The colour follows the 12 bytes of position in each vertex. With a buffer bound, the pointer
    // argument is this plain offset.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(colors[0].args[3].pointer), 12u);
    EXPECT_EQ(Named("glDrawElements").size(), 1u);
    EXPECT_EQ(m_Recorder->CallsNamed("glDrawElements")[0].args[3].pointer, mesh.indices16.data()) << "the mesh's own indices";

    // Mapping gives the data copy; unmapping uploads it, unless it was read.
    VertexStreamData stream;
    ASSERT_TRUE(vbo->MapVertexStream(stream));
    ASSERT_NE(stream.channel[kShaderChannelColor], nullptr);
    stream.channel[kShaderChannelColor][0] = 7;
    Take();
    vbo->UnmapVertexStream();
    EXPECT_EQ(Named("glBufferData").size(), 1u);
    // Returns the stride. The 7 written above comes back from the copy in client memory, with no
    // GL call needed to read it.
    EXPECT_EQ(vbo->MapVertexStreamForRead(stream), 16);
    EXPECT_EQ(stream.channel[kShaderChannelColor][0], 7);
    Take();
    vbo->UnmapVertexStream();
    EXPECT_EQ(Take(), Calls{});

    // Released, the buffer has nothing left to draw.
    vbo->ReleaseBuffers();
    EXPECT_EQ(vbo->GetVertexDataSize(), 0);
    // An empty buffer does not count as lost, since there is no data to restore.
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    Take();
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Take(), Calls{});
    Device().DeleteVBO(vbo);

    // Data rewritten every frame stays in client memory.
    GLESVBO* dynamic = static_cast<GLESVBO*>(Device().CreateVBO());
    // The mode is set before the first update, because the update is where a static buffer would
    // get its GL name.
    dynamic->SetStreamMode(kStreamModeDynamic);
    Take();
    dynamic->UpdateVertexData(data);
    dynamic->UpdateIndexData(data);
    EXPECT_EQ(dynamic->GetBufferName(), 0u);
    EXPECT_EQ(Named("glGenBuffers"), Calls{});
    // A buffer name of 0 is the normal state in this mode and must not be taken for a loss.
    EXPECT_FALSE(dynamic->IsVertexBufferLost());
    dynamic->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    VertexStreamData clientStream;
    dynamic->GetVertexStreamData(clientStream);
    const std::vector<GLCall> clientColors = m_Recorder->CallsNamed("glColorPointer");
    ASSERT_EQ(clientColors.size(), 1u);
    // Here the array takes a real address, where the static buffer above took the offset 12.
    EXPECT_EQ(clientColors[0].args[3].pointer, clientStream.channel[kShaderChannelColor]);
    EXPECT_EQ(m_Recorder->Count("glBindVertexArrayOES"), 0u) << "no vertex array object for client memory";
    Device().DeleteVBO(dynamic);
}

TEST_F(GLESVBOTest, PlainDrawsKeepTheirArraysInOneVertexArrayObjectPerSourceMask)
{
    MakeDevice();
    TestMesh mesh(4);
    const VertexBufferData data = mesh.Data(2);
    GLESVBO* vbo = static_cast<GLESVBO*>(Device().CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    const ChannelAssigns colored = DirectChannels(kChannelMaskColor);
    const ChannelAssigns plain = DirectChannels(0);
    // Starts from an empty tracked mask, so that the 0 expected after the draw is a known earlier
    // value.
    ResetClientArrays();
    Take();

    vbo->DrawVBO(&colored, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(vbo->GetVertexArrayObjectCount(), 1u);
    EXPECT_EQ(Named("glGenVertexArraysOES").size(), 1u);
    EXPECT_EQ(Named("glEnableClientState").size(), 2u) << "recorded in the new object";
    EXPECT_EQ(Named("glBindVertexArrayOES").back(), Call("glBindVertexArrayOES", 0));
    // The enabled arrays belong to the vertex array object. If the tracked mask kept their bits
    // after object 0 is bound again, a later plain draw would skip enabling arrays that are in
    // fact off.
    EXPECT_EQ(GetEnabledClientArrayMask(), 0u) << "the mask from before the draw";

    // The same source mask binds the object and sets nothing up.
    Take();
    vbo->DrawVBO(&colored, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Named("glGenVertexArraysOES"), Calls{});
    EXPECT_EQ(Named("glVertexPointer"), Calls{});
    // One bind for the object and one back to 0.
    EXPECT_EQ(Named("glBindVertexArrayOES").size(), 2u);

    // Another source mask gets its own.
    vbo->DrawVBO(&plain, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(vbo->GetVertexArrayObjectCount(), 2u);

    // Generated coordinates, or a new upload, go without them.
    Device().SetTexture(0, 5, kTexDim2D);
    // A generating unit is fed positions or normals, which the source mask does not tell, so an
    // object kept under that mask would hold the wrong pointers.
    Device().SetTextureTransform(0, kTexDim2D, kTexGenObject, true, nullptr);
    Take();
    vbo->DrawVBO(&colored, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(Named("glBindVertexArrayOES"), Calls{});
    // Generation is switched off again for the draws that follow. The upload then drops both
    // objects, as the arrays recorded in them describe the earlier data.
    Device().SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);
    vbo->UpdateVertexData(data);
    EXPECT_EQ(vbo->GetVertexArrayObjectCount(), 0u);
    EXPECT_EQ(Named("glDeleteVertexArraysOES").size(), 2u);
    Device().DeleteVBO(vbo);

    // A driver without them sets the arrays up for every draw.
    MakeDevice("GL_OES_element_index_uint");
    GLESVBO* other = static_cast<GLESVBO*>(Device().CreateVBO());
    other->UpdateVertexData(data);
    other->UpdateIndexData(data);
    Take();
    other->DrawVBO(&colored, 0, 6, false, 2, 0, 4, 0);
    other->DrawVBO(&colored, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(m_Recorder->Count("glBindVertexArrayOES"), 0u);
    EXPECT_EQ(Named("glVertexPointer").size(), 2u);
    Device().DeleteVBO(other);
}

TEST_F(GLESVBOTest, ADriverThatGivesNoVertexArrayNamesSetsTheArraysUpEachDraw)
{
    // Such a driver (Mesa's for this API) lists the extension all the same.
    auto noNames = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = 0;
    };
    m_Recorder.reset(new GLCallRecorder(GLCallRecorder::kStandalone));
    gGL.glGenVertexArraysOES = noNames;
    m_Recorder->FakeString(GL_EXTENSIONS, kRecordedExtensions);
    {
        LogCapture quiet;
        // The extension string alone would turn the capability on. The probe has to ask for a name
        // and find it 0 to leave it off.
        ProbeGLESCapabilities();
    }
    EXPECT_FALSE(gGraphicsCaps.gles.hasVertexArrayObject);
    m_Recorder.reset();

    // Names failing only when a draw asks: the arrays are set up as without.
    MakeDevice();
    ASSERT_TRUE(gGraphicsCaps.gles.hasVertexArrayObject);
    // Replaced after MakeDevice, so the probe has already seen working names and the flag is on.
    // The failure then first shows inside DrawVBO.
    gGL.glGenVertexArraysOES = noNames;
    TestMesh mesh(4);
    const VertexBufferData data = mesh.Data(2);
    GLESVBO* vbo = static_cast<GLESVBO*>(Device().CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    Take();
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    // A failed name is not stored. Object 0 is GL's default one, so keeping it as if it were the
    // buffer's own would let the second draw skip its setup.
    EXPECT_EQ(vbo->GetVertexArrayObjectCount(), 0u);
    EXPECT_EQ(m_Recorder->Count("glBindVertexArrayOES"), 0u);
    EXPECT_EQ(Named("glVertexPointer").size(), 2u);
    Device().DeleteVBO(vbo);
}

TEST_F(GLESVBOTest, ThirtyTwoBitIndicesAreDrawnAsTheyAreOrConvertedOrRefused)
{
    TestMesh mesh(4);
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    struct Case
    {
        const char* extensions;
        unsigned int type;
    };
    const Case cases[] = {
        {kRecordedExtensions, GL_UNSIGNED_INT},
        {"GL_OES_vertex_array_object", GL_UNSIGNED_SHORT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extensions);
        // A new device for each case, as the choice between the two index types comes from its
        // extensions.
        MakeDevice(c.extensions);
        GLESVBO* vbo = static_cast<GLESVBO*>(Device().CreateVBO());
        const VertexBufferData data = mesh.Data(4);
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        EXPECT_EQ(vbo->GetIndexType(), c.type);
        Take();
        // The second triangle: the first index byte counts in the mesh's index size.
        vbo->DrawVBO(&channels, 12, 3, false, 1, 0, 4, 0);
        const std::vector<GLCall> draws = m_Recorder->CallsNamed("glDrawElements");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[2].integer, c.type);
        const uint8_t* indices = static_cast<const uint8_t*>(draws[0].args[3].pointer);
        if (c.type == GL_UNSIGNED_INT)
        {
            // Drawn as they are, the indices stay in the mesh's memory and no copy is made.
            EXPECT_EQ(indices, reinterpret_cast<const uint8_t*>(mesh.indices32.data()) + 12);
        }
        else
        {
            const uint16_t* converted = reinterpret_cast<const uint16_t*>(indices);
            EXPECT_EQ(std::vector<uint16_t>(converted, converted + 3), (std::vector<uint16_t>{0, 2, 3}));
        }
        Device().DeleteVBO(vbo);
    }

    // An index beyond 16 bits cannot be drawn there: said, and nothing drawn.
    mesh.indices32[4] = 70000;
    GLESVBO* vbo = static_cast<GLESVBO*>(Device().CreateVBO());
    const VertexBufferData data = mesh.Data(4);
    vbo->UpdateVertexData(data);
    // Begins just before the index update, so the message can be tied to that call.
    LogCapture log;
    vbo->UpdateIndexData(data);
    EXPECT_TRUE(log.Contains("32-bit mesh indices are not supported by this device; the mesh is not drawn"));
    Take();
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    EXPECT_EQ(m_Recorder->Count("glDrawElements"), 0u);
    Device().DeleteVBO(vbo);
}

TEST_F(GLESVBOTest, ALostBufferIsRecreatedFromItsDataCopy)
{
    MakeDevice();
    TestMesh mesh(4);
    const VertexBufferData data = mesh.Data(2);
    GLESVBO* vbo = static_cast<GLESVBO*>(Device().CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    const unsigned int before = vbo->GetBufferName();
    Take();
    // No vertex data is passed in here, so the single upload must come from the copy the buffer
    // kept at UpdateVertexData. A new name shows that a new GL buffer was made.
    RecreateAllVBOs();
    EXPECT_NE(vbo->GetBufferName(), before);
    EXPECT_EQ(Named("glGenBuffers").size(), 1u);
    EXPECT_EQ(Named("glBufferData").size(), 1u);
    Device().DeleteVBO(vbo);
}
