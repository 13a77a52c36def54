// The lazy upload of a mesh into its vertex buffer, watched through the
// recording device's buffer calls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

namespace
{
// The expected strings below print the channel mask as a number: position counts 1, normal 2,
// colour 4, uv1 8 and uv2 16. So "vertices(3,17)" is an upload of 3 vertices with position and
// uv2.
const uint32_t P = kChannelMaskVertex, N = kChannelMaskNormal, C = kChannelMaskColor, UV1 = kChannelMaskTexCoord0,
               UV2 = kChannelMaskTexCoord1, T = kChannelMaskTangent;

class MeshUploadTest : public MeshTest
{
protected:
    // The buffer uploads since the last look: "vertices(count,channels)" and "indices(count)".
    std::vector<std::string> TakeUploads()
    {
        std::vector<std::string> uploads;
        for (const std::string& call : m_Device.Calls())
        {
            // The compared prefix includes the opening bracket, and the substr one character
            // earlier keeps it: "VBO.UpdateVertexData(3,1)" becomes "vertices(3,1)".
            if (call.compare(0, 21, "VBO.UpdateVertexData(") == 0)
                uploads.push_back("vertices" + call.substr(20));
            else if (call.compare(0, 20, "VBO.UpdateIndexData(") == 0)
                uploads.push_back("indices" + call.substr(19));
        }
        // Drops the other recorded calls too, so the next look starts from nothing.
        m_Device.ClearCalls();
        return uploads;
    }

    // Positions and one triangle, nothing else.
    Mesh* Triangle()
    {
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }), { 0, 1, 2 });
        m_Device.ClearCalls();
        return mesh;
    }
};
} // namespace

// Each case gets a fresh triangle and runs its requests in order on that one mesh, so a row's
// result depends on the rows before it.
TEST_F(MeshUploadTest, RequestSequences)
{
    const Vector3f normals[3] = { Vector3f::zAxis, Vector3f::zAxis, Vector3f::zAxis };
    const Vector2f uv[3] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1) };
    const uint32_t triangle[3] = { 2, 1, 0 };
    struct Request
    {
        uint32_t channels;
        std::function<void(Mesh&)> before;  // an edit first, or nothing
        // The channels asked for that the mesh has no data for, as GetSharedVBO reports them.
        uint32_t missing;
        std::vector<std::string> uploads;
        // Missing channels are counted here as well. Asking for position and normal without
        // normals uploads mask 1 but records mask 3, which is why repeating the request uploads
        // nothing.
        uint32_t channelsInBuffer;
    };
    struct Case
    {
        const char* what;
        std::vector<Request> requests;
    };
    // In the growing case the set goes from 1 to 9 when uv1 is added, then stays at 9 when only
    // position is asked for, so switching back to 9 costs no upload. In the last case emptying the
    // normals triggers nothing by itself; the upload that uv1 forces is the one that finds them
    // gone, sending 9 and reporting the normal as missing.
    const Case cases[] = {
        { "the first request uploads both, the second nothing",
          { { P | N, nullptr, N, { "vertices(3,1)", "indices(3)" }, P | N }, { P | N, nullptr, N, {}, P | N } } },
        { "colours asked for are made white in the mesh",
          { { P, nullptr, 0, { "vertices(3,1)", "indices(3)" }, P }, { P | C, nullptr, 0, { "vertices(3,5)" }, P | C },
            { C, nullptr, 0, {}, P | C } } },
        { "uv2 is fed from uv1",
          { { P | UV2, [&](Mesh& m) { m.SetUV(uv, 3); }, 0, { "vertices(3,17)", "indices(3)" }, P | UV2 } } },
        { "uv2 without either set is missing",
          { { P | UV2 | UV1 | T, nullptr, UV2 | UV1 | T, { "vertices(3,1)", "indices(3)" }, P | UV1 | UV2 | T } } },
        { "an index edit uploads only the indices",
          { { P, nullptr, 0, { "vertices(3,1)", "indices(3)" }, P },
            { P, [&](Mesh& m) { m.SetTrianglesFromScript(triangle, 3, 0, false); }, 0, { "indices(3)" }, P } } },
        { "a channel edit uploads only the vertices",
          { { P | N, nullptr, N, { "vertices(3,1)", "indices(3)" }, P | N },
            { P | N, [&](Mesh& m) { m.SetNormals(normals, 3); }, 0, { "vertices(3,3)" }, P | N } } },
        { "the channel set only grows",
          { { P, nullptr, 0, { "vertices(3,1)", "indices(3)" }, P },
            { P | UV1, [&](Mesh& m) { m.SetUV(uv, 3); }, 0, { "vertices(3,9)" }, P | UV1 },
            { P, nullptr, 0, {}, P | UV1 }, { P | UV1, nullptr, 0, {}, P | UV1 } } },
        { "the remembered missing mask, cut to what is asked",
          { { P | N | T, nullptr, N | T, { "vertices(3,1)", "indices(3)" }, P | N | T }, { P | T, nullptr, T, {}, P | N | T },
            { P, nullptr, 0, {}, P | N | T } } },
        { "emptying an array is picked up by the next upload only",
          { { P | N, [&](Mesh& m) { m.SetNormals(normals, 3); }, 0, { "vertices(3,3)", "indices(3)" }, P | N },
            { P | N, [&](Mesh& m) { m.SetNormals(nullptr, 0); }, 0, {}, P | N },
            { P | N | UV1, [&](Mesh& m) { m.SetUV(uv, 3); }, N, { "vertices(3,9)" }, P | N | UV1 } } },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = Triangle();
        int step = 0;
        for (const Request& request : test.requests)
        {
            if (request.before)
                request.before(*mesh);
            // Cleared after the edit, so calls the edit itself may make are not taken for uploads
            // by the request.
            m_Device.ClearCalls();
            // A value no row expects, so a request that leaves the argument unwritten fails even
            // where 0 is expected.
            uint32_t missing = 12345;
            VBO* vbo = mesh->GetSharedVBO(request.channels, missing);
            EXPECT_EQ(vbo, mesh->GetVBO()) << test.what << ", request " << step;
            EXPECT_EQ(missing, request.missing) << test.what << ", request " << step;
            EXPECT_EQ(TakeUploads(), request.uploads) << test.what << ", request " << step;
            EXPECT_EQ(mesh->GetChannelsInVBO(), request.channelsInBuffer) << test.what << ", request " << step;
            EXPECT_FALSE(mesh->IsVertexDataDirty());
            EXPECT_FALSE(mesh->IsIndexDataDirty());
            ++step;
        }
        // The white colours are a change to the mesh, not only to the buffer: a mesh that started
        // without colours must now hold one for each of its 3 vertices.
        if (test.requests.back().channelsInBuffer & C)
        {
            EXPECT_EQ(mesh->GetColors().size(), 3u) << test.what;
            EXPECT_EQ(mesh->GetColors()[1], ColorRGBA32(255, 255, 255, 255)) << test.what;
        }
        DestroySingleObject(mesh);
    }
}

TEST_F(MeshUploadTest, UploadedBytesFollowTheChannels)
{
    Mesh* mesh = Triangle();
    const Vector2f uv[3] = { Vector2f(0.25f, 0.5f), Vector2f(1, 0), Vector2f(0, 1) };
    mesh->SetUV(uv, 3);
    uint32_t missing = 0;
    RecordingVBO* vbo = static_cast<RecordingVBO*>(mesh->GetSharedVBO(P | UV2, missing));
    ASSERT_NE(vbo, nullptr);
    // Position then uv2 (fed from uv1), 20 bytes a vertex.
    ASSERT_EQ(vbo->GetData().size(), 60u);
    float first[5];
    std::memcpy(first, vbo->GetData().data(), sizeof(first));
    EXPECT_EQ(first[3], 0.25f);
    EXPECT_EQ(first[4], 0.5f);
    DestroySingleObject(mesh);
}

// With vertices but no indices there is nothing to draw, so the request gives null and changes no
// state. The missing mask is set to 0 even though the mesh has no normals, and the 7 put in
// beforehand shows that it is written.
TEST_F(MeshUploadTest, NoIndicesNoBuffer)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
    m_Device.ClearCalls();
    uint32_t missing = 7;
    EXPECT_EQ(mesh->GetSharedVBO(P | N, missing), nullptr);
    EXPECT_EQ(missing, 0u);
    EXPECT_TRUE(TakeUploads().empty());
    EXPECT_TRUE(mesh->IsVertexDataDirty()) << "nothing changes";
    EXPECT_EQ(mesh->GetChannelsInVBO(), 0u);
    RecordingVBO other(m_Device);
    // The path through a caller's own buffer refuses the same mesh.
    EXPECT_FALSE(mesh->UploadToVBO(P, missing, other));
    DestroySingleObject(mesh);
}

// What decides an upload is the dirty state and the recorded channel set. After the first request
// position is recorded and nothing is dirty, so asking for position again returns the same buffer
// object with no upload calls. Adding colour takes the set from 1 to 5 and sends the vertices, but
// not the unchanged indices.
TEST_F(MeshUploadTest, LostDeviceBufferRebuildsTheRecordWithoutUploading)
{
    Mesh* mesh = Triangle();
    uint32_t missing = 0;
    mesh->GetSharedVBO(P, missing);
    mesh->GetVBO()->ReleaseBuffers();
    m_Device.ClearCalls();
    EXPECT_EQ(mesh->GetSharedVBO(P, missing), mesh->GetVBO());
    EXPECT_TRUE(TakeUploads().empty());
    // A colour request still uploads, since the set grows.
    mesh->GetVBO()->ReleaseBuffers();
    mesh->GetSharedVBO(P | C, missing);
    EXPECT_EQ(TakeUploads(), std::vector<std::string>{ "vertices(3,5)" });
    DestroySingleObject(mesh);
}

// The dirty flags and the channel set describe the mesh's own buffer. Filling another buffer must
// leave them alone, or the mesh's next own request would wrongly skip its upload.
TEST_F(MeshUploadTest, UploadToAnotherBufferLeavesTheMeshsState)
{
    Mesh* mesh = Triangle();
    RecordingVBO other(m_Device);
    uint32_t missing = 0;
    ASSERT_TRUE(mesh->UploadToVBO(P | N | UV1, missing, other));
    EXPECT_EQ(missing, N | UV1);
    EXPECT_EQ(TakeUploads(), (std::vector<std::string>{ "vertices(3,1)", "indices(3)" }));
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    EXPECT_EQ(mesh->GetChannelsInVBO(), 0u);

    // The record points into the mesh's arrays instead of copying them, so it holds only as long
    // as those arrays are neither resized nor freed. Colours are asked for here, so the mesh has
    // them by the time the pointers are compared, while normals were not asked for and stay null.
    VertexBufferData record;
    EXPECT_EQ(mesh->FillVertexBufferData(record, P | C, missing), 3u);
    EXPECT_EQ(record.channel[kShaderChannelVertex], mesh->GetVertices().data());
    EXPECT_EQ(record.channel[kShaderChannelColor], mesh->GetColors().data());
    EXPECT_EQ(record.channel[kShaderChannelNormal], nullptr);
    EXPECT_EQ(record.indices, mesh->GetIndexBuffer().data());
    EXPECT_EQ(record.bytesPerIndex, 2);
    EXPECT_EQ(record.indexCount, 3);
    EXPECT_EQ(record.vertexCount, 3);
    // Colour alone has a non-zero format; the rule covers channels without data too.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        EXPECT_EQ(record.channelFormat[channel], channel == kShaderChannelColor ? 7 : 0);
    DestroySingleObject(mesh);
}

// No channels are requested here: PostLoad takes those the mesh has, position and normal, which
// gives mask 3.
TEST_F(MeshUploadTest, PostLoadUploadsEveryAvailableChannel)
{
    Mesh* mesh = Triangle();
    const Vector3f normals[3] = { Vector3f::zAxis, Vector3f::zAxis, Vector3f::zAxis };
    mesh->SetNormals(normals, 3);
    m_Device.ClearCalls();
    mesh->PostLoad(1);
    EXPECT_EQ(TakeUploads(), (std::vector<std::string>{ "vertices(3,3)", "indices(3)" }));
    EXPECT_FALSE(mesh->IsVertexDataDirty());
    // One position and no indices, so loading has nothing to upload and the vertices stay dirty.
    Mesh* empty = NewMesh(Points({ 0, 0, 0 }));
    empty->PostLoad(1);
    EXPECT_TRUE(empty->IsVertexDataDirty()) << "no indices: no upload";
    DestroySingleObject(mesh);
    DestroySingleObject(empty);
}
