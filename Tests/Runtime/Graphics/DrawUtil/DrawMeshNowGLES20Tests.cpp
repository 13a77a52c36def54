// DrawMeshNow of a cube on the OpenGL ES 2.0 device (Mesa), read back as pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"

namespace
{
// A unit cube centred on the origin, four vertices a face, each face its own colour.
struct Face
{
    // In each row of kFaces, u cross v gives the normal, so seen from outside, u runs right and v
    // runs up. NewCube's winding rests on this: a row with u and v swapped would turn its face
    // inside out and have it culled.
    Vector3f normal, u, v;
    ColorRGBA32 color;
};
const Face kFaces[6] = {
    { Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), ColorRGBA32(255, 0, 0, 255) },     // +z red
    { Vector3f(0, 0, -1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), ColorRGBA32(0, 255, 0, 255) },   // -z green
    { Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0), ColorRGBA32(0, 0, 255, 255) },    // +x blue
    { Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0), ColorRGBA32(255, 255, 0, 255) },  // -x yellow
    { Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1), ColorRGBA32(0, 255, 255, 255) },  // +y cyan
    { Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), ColorRGBA32(255, 0, 255, 255) },  // -y magenta
};
// kBackground has zero alpha because Clear writes zero to all four channels, alpha included.
const RGBA kRed = { 255, 0, 0, 255 }, kBlue = { 0, 0, 255, 255 }, kYellow = { 255, 255, 0, 255 },
           kBackground = { 0, 0, 0, 0 };

// Builds six separate quads, 24 vertices in all. Corners are not shared between faces, since one
// shared vertex could carry only one colour and one normal. The caller owns the mesh; the fixture
// destroys it in TearDown.
Mesh* NewCube()
{
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<uint32_t> triangles;
    for (const Face& face : kFaces)
    {
        // Taken before this face's corners are appended, so it is the index of the first of them:
        // 0 for the first face, 4 for the second, up to 20 for the last.
        const uint32_t base = (uint32_t)positions.size();
        const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
        for (const auto& c : corners)
        {
            // The normal moves the quad half a unit out, and u and v spread it half a unit each
            // way. For the +z face, corner (1, -1) becomes (0.5, -0.5, 0.5).
            positions.push_back(face.normal * 0.5f + face.u * (0.5f * c[0]) + face.v * (0.5f * c[1]));
            normals.push_back(face.normal);
            colors.push_back(face.color);
        }
        // Front faces wind clockwise, seen from outside.
        triangles.insert(triangles.end(), { base, base + 2, base + 1, base, base + 3, base + 2 });
    }
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetColorsRGBA32(colors.data(), colors.size());
    mesh->SetTrianglesFromScript(triangles.data(), (uint32_t)triangles.size(), 0, false);
    return mesh;
}

// The view callback is a plain function pointer without a context argument, so the matrix it hands
// out has to live in a global. Set this before a draw that has CameraView installed.
Matrix4x4f gCameraView;
bool CameraView(Matrix4x4f& out)
{
    out = gCameraView;
    return true;
}

class DrawMeshNowGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        // Without a device m_Cube stays null, which TearDown checks before destroying it.
        if (m_Device == nullptr)
            return;
        // What a material's pass would set: depth tested and written, back
        // faces culled, no blending, unlit vertex colours.
        GfxDevice& device = Device();
        device.InvalidateState();
        device.SetViewport(0, 0, m_Surface->Width(), m_Surface->Height());
        GfxDepthState depth;
        depth.depthWrite = true;
        // Clear resets depth to 1, the far end, so with less-or-equal the first fragment at a
        // pixel passes and nearer ones replace it.
        depth.depthFunc = kFuncLEqual;
        device.SetDepthState(device.CreateDepthState(depth));
        GfxRasterState raster;
        // Works together with the clockwise winding in NewCube: the faces turned away from the
        // viewer are dropped, and the one facing it gives the pixel its colour.
        raster.cullMode = kCullBack;
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
        device.SetFixedFunctionLighting(false, false, kColorMatDisabled);
        device.DisableFog();
        device.DisableLights(0);
        Matrix4x4f projection;
        // Four units span the 32-pixel surface, so one unit is 8 pixels and the centred unit cube
        // covers pixels 12 to 20 both ways. Being orthographic, this does not change with the
        // distance of 5 used by the tests, and the cube's depth range of 4.5 to 5.5 lies well
        // within 0.1 to 100. The pixel positions the tests read all follow from these numbers.
        projection.SetOrtho(-2, 2, -2, 2, 0.1f, 100.0f);
        device.SetProjectionMatrix(projection.GetPtr());
        m_Channels = DirectChannels(kChannelMaskColor);
        m_Cube = NewCube();
    }

    void TearDown() override
    {
        // The callback is global state that outlives the fixture; left installed, it would feed
        // this test's camera into later draws. The mesh then goes before the base class's own
        // TearDown, the reverse of the order in SetUp.
        SetCurrentCameraViewMatrixFunction(nullptr);
        if (m_Cube != nullptr)
            DestroySingleObject(m_Cube);
        GLES20DeviceFixture::TearDown();
    }

    void Clear()
    {
        const float black[4] = { 0, 0, 0, 0 };
        // Depth has to be cleared along with colour, or a second draw in the same test would be
        // tested against the depths left by the first.
        Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    }

    RGBA At(int x, int y) const { return m_Surface->Pixel(x, y); }

    ChannelAssigns m_Channels;
    Mesh* m_Cube = nullptr;
};

// A view matrix is the inverse of the camera's placement, hence the minus sign. With z = 5 the
// origin lands at -5, five units in front of a viewer looking down -z.
Matrix4x4f LookingDownMinusZFrom(float z)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -z));
    return view;
}
} // namespace

TEST_F(DrawMeshNowGLES20, DrawsTheCubeWithAndWithoutACamera)
{
    // Sine and cosine of 45 degrees, half of the quarter turn, as a quaternion takes them. The
    // turn carries +z to +x and -x to +z, which is why the rotated cube shows its yellow -x face.
    const float s = std::sqrt(0.5f);
    // A camera on +x looking back at the origin: a quarter turn about y.
    const Quaternionf quarterTurnY(0, s, 0, s);
    Matrix4x4f cameraOnX;
    // The inverse of the camera's position and rotation is its view matrix: the world origin ends
    // up at (0, 0, -5) in view space, with the +x face towards the camera.
    cameraOnX.SetTRInverse(Vector3f(5, 0, 0), quarterTurnY);
    struct Case
    {
        const char* what;
        bool camera;
        Quaternionf rotation;
        RGBA centre;
    };
    const Case cases[] = {
        { "the device's view: the +z face", false, Quaternionf::identity, kRed },
        { "the camera's view: the +x face", true, Quaternionf::identity, kBlue },
        { "turned a quarter about y: the -x face comes to the front", false, quarterTurnY, kYellow },
    };
    const Matrix4x4f deviceView = LookingDownMinusZFrom(5);
    Matrix4x4f deviceWorld;
    // Deliberately far from the identity. If the draw used this matrix instead of its own object
    // matrix, the cube would sit 7 units to the right, outside the view's range of -2 to 2.
    deviceWorld.SetTranslate(Vector3f(7, 8, 9));
    for (const Case& test : cases)
    {
        gCameraView = cameraOnX;
        SetCurrentCameraViewMatrixFunction(test.camera ? &CameraView : nullptr);
        Device().SetViewMatrix(deviceView.GetPtr());
        Device().SetWorldMatrix(deviceWorld.GetPtr());
        Clear();
        DrawMeshNow(m_Channels, *m_Cube, Vector3f::zero, test.rotation, -1);
        // The cube spans the middle quarter of the 32-pixel square.
        EXPECT_TRUE(PixelNear(At(16, 16), test.centre)) << test.what;
        // An off-centre pixel still inside the 12 to 20 span; the next two lie just outside it, so
        // a cube of the wrong size is noticed as well as one of the wrong colour.
        EXPECT_TRUE(PixelNear(At(13, 18), test.centre)) << test.what;
        EXPECT_TRUE(PixelNear(At(10, 16), kBackground)) << test.what;
        EXPECT_TRUE(PixelNear(At(16, 22), kBackground)) << test.what;
        // Compared byte for byte: the draw has to put back exactly the device's matrices, whether
        // or not the camera's view replaced one meanwhile.
        EXPECT_EQ(std::memcmp(Device().GetViewMatrix(), deviceView.GetPtr(), sizeof(float) * 16), 0) << test.what;
        EXPECT_EQ(std::memcmp(Device().GetWorldMatrix(), deviceWorld.GetPtr(), sizeof(float) * 16), 0) << test.what;
    }
}

TEST_F(DrawMeshNowGLES20, MatrixAndPositionPlaceTheCube)
{
    const Matrix4x4f deviceView = LookingDownMinusZFrom(5);
    Device().SetViewMatrix(deviceView.GetPtr());
    Clear();
    // Moved one unit right: 8 pixels.
    DrawMeshNow(m_Channels, *m_Cube, Vector3f(1, 0, 0), Quaternionf::identity, 0);
    // The centre moves from pixel 16 to 24 and the cube covers 20 to 28, so the old centre must
    // now be empty.
    EXPECT_TRUE(PixelNear(At(24, 16), kRed));
    EXPECT_TRUE(PixelNear(At(16, 16), kBackground));

    Clear();
    Matrix4x4f doubled;
    // Scaled by two, the cube reaches from -1 to 1, pixels 8 to 24: (9, 9) is just inside its
    // corner and (6, 6) just outside.
    doubled.SetScale(Vector3f(2, 2, 2));
    DrawMeshNowWithMatrix(m_Channels, *m_Cube, doubled, 0);
    EXPECT_TRUE(PixelNear(At(9, 9), kRed)) << "twice the size reaches halfway to the corner";
    EXPECT_TRUE(PixelNear(At(6, 6), kBackground));
    EXPECT_EQ(std::memcmp(Device().GetViewMatrix(), deviceView.GetPtr(), sizeof(float) * 16), 0);
}
