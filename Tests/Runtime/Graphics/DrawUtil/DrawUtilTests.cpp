// Drawing a mesh now, through a recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
class RegistryEnvironment : public ::testing::Environment
{
public:
    // Runs once, before the first test, so that the registry is up by the time NewMesh produces
    // objects.
    void SetUp() override { StartClassRegistryForTests(); }
};
// The initialiser registers the environment before main runs, ahead of the test run that calls its
// SetUp. GoogleTest takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const gRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

// Writes the sixteen elements in storage order, in the same form as the matrix arguments in the
// recorded calls, since the tests compare whole strings. Translation(1, 2, 3) gives
// [1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1].
std::string MatrixText(const Matrix4x4f& m)
{
    std::string text = "[";
    for (int i = 0; i < 16; ++i)
        text += FormatString(i ? ",%g" : "%g", m[i]);
    return text + "]";
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

Matrix4x4f gCameraView;
bool CameraView(Matrix4x4f& out)
{
    out = gCameraView;
    return true;
}

// Gives each test its own recording device, made current for the test's lifetime, and channels
// that bind positions alone, the only vertex data NewMesh supplies.
class DrawUtilTest : public ::testing::Test
{
protected:
    DrawUtilTest() : m_Scope(m_Device) { m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex); }
    // The callback is global, so a test that installed CameraView must not leave it for the next
    // one.
    ~DrawUtilTest() override { SetCurrentCameraViewMatrixFunction(nullptr); }

    // Four points and the given submeshes, each a list of the indices given.
    Mesh* NewMesh(const std::vector<std::vector<uint32_t> >& submeshes)
    {
        // The caller owns the mesh and destroys it with DestroySingleObject.
        Mesh* mesh = Object::Produce<Mesh>();
        const Vector3f points[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
        mesh->SetVertices(points, 4);
        // The count comes first because the loop then fills submeshes by index. An empty list
        // gives a mesh with vertices and no submeshes.
        mesh->SetSubMeshCount(submeshes.size());
        for (size_t s = 0; s < submeshes.size(); ++s)
            mesh->SetTrianglesFromScript(submeshes[s].data(), (uint32_t)submeshes[s].size(), (uint32_t)s, false);
        return mesh;
    }

    // The recorded calls from the given names on, draws and matrices only.
    std::vector<std::string> Draws()
    {
        // Keeps the order of the calls, so a test can check the sequence as well as the arguments.
        // It also empties the recording: a second call returns only what was recorded since.
        std::vector<std::string> out;
        for (const std::string& call : m_Device.Calls())
            if (call.compare(0, 12, "VBO.DrawVBO(") == 0 || call.compare(0, 13, "SetViewMatrix") == 0 ||
                call.compare(0, 14, "SetWorldMatrix") == 0 || call.compare(0, 28, "SetNormalizationAndFrontFace") == 0)
                out.push_back(call);
        m_Device.ClearCalls();
        return out;
    }

    RecordingGfxDevice m_Device;
    // Declared after m_Device on purpose: members are built in this order and destroyed in
    // reverse, so the device exists for as long as the scope refers to it.
    ScopedGfxDevice m_Scope;
    ChannelAssigns m_Channels;
};
} // namespace

TEST_F(DrawUtilTest, SubmeshIndices)
{
    Mesh* mesh = NewMesh({ { 0, 1, 2 }, { 0, 2, 3, 1, 2, 3 }, { 3, 2, 1 } });
    struct Case
    {
        const char* what;
        int index;
        std::vector<std::string> draws;
    };
    // After the pointer come the byte offset of the first index, the index count, a constant 0
    // here, the triangle count, the lowest vertex used and the number of vertices spanned. Indices
    // take two bytes, so the second submesh starts at 3 * 2 = 6 and the third at 9 * 2 = 18. The
    // third uses vertices 1 to 3, hence 1,3 near its end.
    const Case cases[] = {
        { "one submesh", 1, { "VBO.DrawVBO(ptr,6,6,0,2,0,4,0)" } },
        { "past the last draws the last", 7, { "VBO.DrawVBO(ptr,18,3,0,1,1,3,0)" } },
        { "-1 draws all in order",
          -1, { "VBO.DrawVBO(ptr,0,3,0,1,0,3,0)", "VBO.DrawVBO(ptr,6,6,0,2,0,4,0)", "VBO.DrawVBO(ptr,18,3,0,1,1,3,0)" } },
    };
    for (const Case& test : cases)
    {
        m_Device.ClearCalls();
        DrawMeshNowWithMatrix(m_Channels, *mesh, Matrix4x4f(Matrix4x4fIdentityTag()), test.index);
        std::vector<std::string> draws;
        // Draws also returns the matrix calls; this test is about index ranges, so only the buffer
        // calls are kept.
        for (const std::string& call : Draws())
            if (call.compare(0, 4, "VBO.") == 0)
                draws.push_back(call);
        EXPECT_EQ(draws, test.draws) << test.what;
    }
    DestroySingleObject(mesh);
}

TEST_F(DrawUtilTest, NothingToDraw)
{
    // Two kinds of empty mesh: this one gets a submesh that holds no indices, the next has no
    // submesh at all.
    Mesh* noIndices = NewMesh({});
    noIndices->SetSubMeshCount(1);
    Mesh* noSubmeshes = NewMesh({});
    noSubmeshes->SetSubMeshCount(0);
    for (Mesh* mesh : { noIndices, noSubmeshes })
        for (int index : { -1, 0, 3 })
        {
            m_Device.ClearCalls();
            DrawMeshNow(m_Channels, *mesh, Vector3f::zero, Quaternionf::identity, index);
            EXPECT_EQ(m_Device.CountCalls("VBO.DrawVBO"), 0);
            // As an unsigned value, -1 becomes 4294967295, so DrawMeshSubset sees it as an index
            // far past the last submesh.
            DrawMeshSubset(m_Channels, *mesh, (uint32_t)index);
            EXPECT_EQ(m_Device.CountCalls("VBO.DrawVBO"), 0);
        }
    // A buffer handed in directly still draws nothing for a mesh without submeshes.
    RecordingVBO vbo(m_Device);
    m_Device.ClearCalls();
    // The caller supplies the buffer, so the mesh having none to offer cannot be what stops the
    // draw; the submesh count itself has to be respected.
    DrawSubmeshOnVBO(vbo, *noSubmeshes, m_Channels, 0, 0);
    EXPECT_EQ(m_Device.CountCalls("VBO.DrawVBO"), 0);
    DestroySingleObject(noIndices);
    DestroySingleObject(noSubmeshes);
}

TEST_F(DrawUtilTest, MatricesAreRestoredWithAndWithoutACamera)
{
    Mesh* mesh = NewMesh({ { 0, 1, 2 } });
    const Matrix4x4f view = Translation(0, 0, -5);
    const Matrix4x4f world = Translation(4, 0, 0);
    // Must be set before the cases are built, because their expected strings are formatted from
    // it.
    gCameraView = Translation(0, -1, -10);
    const Quaternionf rotation = Quaternionf::identity;
    Matrix4x4f objectMatrix = Translation(1, 2, 3);
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2, 2, 2));
    struct Case
    {
        const char* what;
        bool camera;
        bool withMatrix;
        std::vector<std::string> draws;
    };
    // Without a camera the device's own view serves for the draw, so no view matrix is set
    // beforehand. The restore afterwards sets both matrices in either case, view first. The
    // normalization call follows the world matrix and depends on it: its first argument is 0 for
    // the unscaled matrix and 2 for the one scaled by two.
    const Case cases[] = {
        { "no camera, position and rotation", false, false,
          { "SetWorldMatrix(" + MatrixText(objectMatrix) + ")", "SetNormalizationAndFrontFace(0,0)",
            "VBO.DrawVBO(ptr,0,3,0,1,0,3,0)", "SetViewMatrix(" + MatrixText(view) + ")",
            "SetWorldMatrix(" + MatrixText(world) + ")" } },
        { "a camera, position and rotation", true, false,
          { "SetViewMatrix(" + MatrixText(gCameraView) + ")", "SetWorldMatrix(" + MatrixText(objectMatrix) + ")",
            "SetNormalizationAndFrontFace(0,0)", "VBO.DrawVBO(ptr,0,3,0,1,0,3,0)",
            "SetViewMatrix(" + MatrixText(view) + ")", "SetWorldMatrix(" + MatrixText(world) + ")" } },
        { "a camera, a matrix", true, true,
          { "SetViewMatrix(" + MatrixText(gCameraView) + ")", "SetWorldMatrix(" + MatrixText(scaled) + ")",
            "SetNormalizationAndFrontFace(2,0)", "VBO.DrawVBO(ptr,0,3,0,1,0,3,0)",
            "SetViewMatrix(" + MatrixText(view) + ")", "SetWorldMatrix(" + MatrixText(world) + ")" } },
    };
    for (const Case& test : cases)
    {
        SetCurrentCameraViewMatrixFunction(test.camera ? &CameraView : nullptr);
        m_Device.SetViewMatrix(view.GetPtr());
        m_Device.SetWorldMatrix(world.GetPtr());
        uint32_t missing = 0;
        // Asks for the vertex buffer ahead of ClearCalls, so that anything recorded in preparing
        // it is dropped along with the two matrix calls above.
        mesh->GetSharedVBO(kChannelMaskVertex, missing);
        m_Device.ClearCalls();
        if (test.withMatrix)
            DrawMeshNowWithMatrix(m_Channels, *mesh, scaled, 0);
        else
            DrawMeshNow(m_Channels, *mesh, Vector3f(1, 2, 3), rotation, 0);
        // Equality of the whole list means a missing, additional or reordered call fails the case.
        EXPECT_EQ(Draws(), test.draws) << test.what;
        EXPECT_EQ(std::memcmp(m_Device.GetViewMatrix(), view.GetPtr(), sizeof(float) * 16), 0) << test.what;
        EXPECT_EQ(std::memcmp(m_Device.GetWorldMatrix(), world.GetPtr(), sizeof(float) * 16), 0) << test.what;
    }
    DestroySingleObject(mesh);
}

TEST_F(DrawUtilTest, ObjectMatrixFromRotationAndPosition)
{
    Mesh* mesh = NewMesh({ { 0, 1, 2 } });
    // A quarter turn about z: x goes to y.
    const float s = std::sqrt(0.5f);
    DrawMeshNow(m_Channels, *mesh, Vector3f(1, 2, 3), Quaternionf(0, 0, s, s), 0);
    std::string world;
    // The first world matrix set is the object's; a later one restores the device's, so the search
    // stops at the first.
    for (const std::string& call : m_Device.Calls())
        if (call.compare(0, 15, "SetWorldMatrix(") == 0)
        {
            world = call;
            break;
        }
    Matrix4x4f expected;
    expected.SetIdentity();
    // Elements are stored column by column: 0 and 1 begin the image of x, now (0, 1), and 4 and 5
    // that of y, now (-1, 0).
    expected[0] = 0;
    expected[1] = 1;
    expected[4] = -1;
    expected[5] = 0;
    expected.SetPosition(Vector3f(1, 2, 3));
    Matrix4x4f got;
    // All sixteen numbers must be read. If no world matrix was recorded, the text is empty and
    // sscanf returns EOF, which fails here before any comparison.
    ASSERT_EQ(std::sscanf(world.c_str(), "SetWorldMatrix([%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f])", &got[0],
                          &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], &got[7], &got[8], &got[9], &got[10],
                          &got[11], &got[12], &got[13], &got[14], &got[15]),
              16);
    // Needs a tolerance, since the quaternion's root of one half is rounded and the result has
    // gone through text.
    EXPECT_TRUE(CompareApproximately(got, expected, 1e-6f)) << world;
    DestroySingleObject(mesh);
}
