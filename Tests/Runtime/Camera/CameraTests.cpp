/*
 * Checks a camera's state, matrices, pixel rectangles, point conversions, storage and copying
 * against values worked out by hand. The fixture gives each test a fresh CameraWorld with a 480 x
 * 320 window, so the implicit aspect is 1.5 unless a test changes the window, rectangle, target or
 * aspect. Several tests run a table of cases through one camera, which keeps its state from row to
 * row, so a row has to set whatever its result depends on.
 */
#include "Runtime/Camera/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/HandLaidBytes.h"

namespace
{
// The world is a member, so it is built before SetUp and destroyed after TearDown. The global
// capabilities are therefore saved and put back while its recording device is in place.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Caps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_Caps; }

    CameraWorld world;
    GraphicsCaps m_Caps;
};

void ExpectMatrixNear(const float expected[16], const Matrix4x4f& actual, float tolerance = 1e-5f)
{
    // Elements run down the columns, so each group of four in an expected array is a column: i =
    // 14 is row 14 % 4 = 2, column 14 / 4 = 3.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element (row " << i % 4 << ", column " << i / 4 << ")";
}

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    // Copies the bit pattern, 0x3F800000 for 1.0f, where a cast would convert the value to the
    // integer 1.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST_F(CameraTest, ANewCameraHasTheDefaults)
{
    Camera* camera = world.NewCamera("cam");
    EXPECT_EQ(20, camera->GetClassID());
    EXPECT_EQ(kCameraClearSkybox, camera->GetClearFlags());
    EXPECT_EQ(ColorRGBAf(49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f), camera->GetBackgroundColor());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera->GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(0.3f, camera->GetNear());
    EXPECT_FLOAT_EQ(1000.0f, camera->GetFar());
    EXPECT_FLOAT_EQ(60.0f, camera->GetFov());
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(100.0f, camera->GetOrthographicSize());
    EXPECT_FLOAT_EQ(0.0f, camera->GetDepth());
    EXPECT_EQ(0xFFFFFFFFu, camera->GetCullingMask());
    EXPECT_EQ(-1, camera->GetRenderingPath());
    EXPECT_TRUE(camera->GetTargetTexturePPtr().IsNull());
    EXPECT_EQ(0, camera->GetDepthTextureMode());
    for (int layer = 0; layer < 32; ++layer)
        EXPECT_EQ(0.0f, camera->GetLayerCullDistances()[layer]);
    EXPECT_TRUE(camera->IsImplicitAspect());
    EXPECT_TRUE(camera->IsImplicitProjectionMatrix());
    EXPECT_TRUE(camera->IsImplicitWorldToCameraMatrix());
}

TEST_F(CameraTest, ResetKeepsTheCullingMask)
{
    Camera* camera = world.NewCamera("cam");
    // 0x5 selects layers 0 and 2. The field of view and clear flags are moved off their defaults
    // as well, so that Reset has something to undo beside the mask it must leave alone.
    camera->SetCullingMask(0x5u);
    camera->SetFov(20.0f);
    camera->SetClearFlags(3);
    camera->Reset();
    EXPECT_EQ(0x5u, camera->GetCullingMask());
    EXPECT_FLOAT_EQ(60.0f, camera->GetFov());
    EXPECT_EQ(1, camera->GetClearFlags());
}

TEST_F(CameraTest, SerializedFieldsInOrderWithTheirTypesAndFlags)
{
    Camera* camera = world.NewCamera("cam");
    const std::vector<SerializedField> fields = SerializedFields(*camera);
    // The order is that of the stored data, so a change needed here means the stored form has
    // changed. The two bools are the fields with alignment after them, as the next field has to
    // start on a word again.
    const std::vector<SerializedField> expected = {
        { "m_GameObject", "PPtr<GameObject>", 0x10061, false },
        { "m_Enabled", "bool", 0x101, true },
        { "m_ClearFlags", "UInt32", 2048, false },
        // A colour is stored compact (8192) beside the field's own flag.
        { "m_BackGroundColor", "ColorRGBA", 8192 | 2048, false },
        { "m_NormalizedViewPortRect", "Rectf", 0, false },
        { "near clip plane", "float", 0, false },
        { "far clip plane", "float", 0, false },
        { "field of view", "float", 2048, false },
        { "orthographic", "bool", 0, true },
        { "orthographic size", "float", 0, false },
        { "m_Depth", "float", 0, false },
        { "m_CullingMask", "BitField", 0, false },
        { "m_RenderingPath", "int", 0, false },
        { "m_TargetTexture", "PPtr<RenderTexture>", 0, false },
    };
    // Stops the test on a different count, because the loop uses the same index for both lists.
    ASSERT_EQ(expected.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, fields[i].name) << i;
        EXPECT_EQ(expected[i].type, fields[i].type) << fields[i].name;
        EXPECT_EQ(expected[i].metaFlags, fields[i].metaFlags) << fields[i].name;
        EXPECT_EQ(expected[i].alignedAfter, fields[i].alignedAfter) << fields[i].name;
    }
    // The mask is a nested field, with m_Bits as its one child.
    const std::vector<SerializedField> mask = SerializedFields(*camera, "m_CullingMask");
    ASSERT_EQ(1u, mask.size());
    EXPECT_EQ("m_Bits", mask[0].name);
}

TEST_F(CameraTest, TheStoredBytesOfTheDefaultsAreExact)
{
    Camera* camera = world.NewCamera("cam");
    const std::vector<uint8_t> bytes = WriteObject(*camera);
    // After the behaviour's 12 bytes (game object reference, enabled, padding).
    std::vector<uint8_t> expected;
    // Nineteen words follow: the clear flags, eleven floats from the colour to the field of view,
    // the orthographic flag, size and depth, the mask, the path, and two zero words for the
    // texture. With the first 12 bytes that makes 12 + 76 = 88.
    AppendWord(expected, 1);
    for (float c : { 49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.3f, 1000.0f, 60.0f })
        AppendWord(expected, FloatBits(c));
    AppendWord(expected, 0);  // orthographic, padded to 4
    for (float c : { 100.0f, 0.0f })
        AppendWord(expected, FloatBits(c));
    AppendWord(expected, 0xFFFFFFFFu);
    AppendWord(expected, 0xFFFFFFFFu);  // rendering path -1
    AppendWord(expected, 0);            // no target texture
    AppendWord(expected, 0);
    // Must end the test on a mismatch: the next line forms an iterator 12 bytes in, which a
    // shorter buffer would not have.
    ASSERT_EQ(12 + expected.size(), bytes.size());
    EXPECT_EQ(expected, std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));

    // This camera starts with the defaults, so the changed values it shows later must have come
    // from the bytes.
    Camera* read = world.NewCamera("read");
    camera->SetFov(35.0f);
    camera->SetOrthographic(true);
    camera->SetCullingMask(0x11u);
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_TRUE(ReadObject(*read, WriteObject(*camera)));
    EXPECT_FLOAT_EQ(35.0f, read->GetFov());
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_EQ(0x11u, read->GetCullingMask());
    EXPECT_EQ(Rectf(0.1f, 0.2f, 0.3f, 0.4f), read->GetNormalizedViewportRect());
}

TEST_F(CameraTest, PerspectiveAndOrthographicProjectionsMatchHandValues)
{
    Camera* camera = world.NewCamera("cam");
    // 480 x 320: the implicit aspect is 1.5.
    const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    // With near 0.3 and far 1000, x scales by f / aspect = 1.1547 and y by f = 1.7321. The depth
    // terms are (far + near) / (near - far) and 2 * far * near / (near - far), where 2 * 1000 *
    // 0.3 is the 600.
    const float perspective[16] = { f / 1.5f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1000.3f / -999.7f, -1, 0, 0, 600.0f / -999.7f, 0 };
    ExpectMatrixNear(perspective, camera->GetProjectionMatrix());

    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetAspect(2.0f);
    // Half the height is 5 and the aspect 2, so half the width is 10 and the scales are 1 / 10 and
    // 1 / 5. Depth uses -2 / (far - near) and -(far + near) / (far - near).
    const float ortho[16] = { 0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -2.0f / 999.7f, 0, 0, 0, -1000.3f / 999.7f, 1 };
    ExpectMatrixNear(ortho, camera->GetProjectionMatrix());

    // The skybox's form: the same projection with another near plane.
    camera->SetOrthographic(false);
    Matrix4x4f sky;
    // Far stays 1000, which gives (1000 + 1) / (1 - 1000). The x scale is f / 2 because the aspect
    // set above still holds.
    camera->GetImplicitProjectionMatrix(1.0f, sky);
    EXPECT_NEAR(1001.0f / -999.0f, sky.Get(2, 2), 1e-5f);
    EXPECT_NEAR(f / 2.0f, sky.Get(0, 0), 1e-5f);
}

TEST_F(CameraTest, AScriptSetProjectionStaysUntilReset)
{
    Camera* camera = world.NewCamera("cam");
    Matrix4x4f custom = IdentityMatrix4x4;
    // A centred projection has 0 in this element, so the 7 marks the custom matrix. The camera
    // stands unturned at the origin, so the view leaves it as it is in the world-to-clip matrix.
    custom.Get(0, 3) = 7.0f;
    camera->SetProjectionMatrix(custom);
    camera->SetFov(10.0f);
    camera->SetNear(2.0f);
    ExpectMatrixNear(custom.GetPtr(), camera->GetProjectionMatrix());
    EXPECT_FALSE(camera->IsImplicitProjectionMatrix());
    // The world-to-clip takes the custom projection.
    EXPECT_FLOAT_EQ(7.0f, camera->GetWorldToClipMatrix().Get(0, 3));
    camera->ResetProjectionMatrix();
    // The field of view set during the override was kept and counts now: half of 10 degrees is 5,
    // so f is about 11.43.
    const float f = 1.0f / std::tan(5.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(f, camera->GetProjectionMatrix().Get(1, 1), 1e-3f);
}

TEST_F(CameraTest, TheViewMatrixLooksDownTheTransformsZAndFollowsItsChanges)
{
    Camera* camera = world.NewCamera("cam", 0.0f, Vector3f(1.0f, 2.0f, 3.0f));
    // View space looks down -z, hence the -1 in the third column. The last column is the position
    // negated, then with its z flipped: (1, 2, 3) becomes (-1, -2, 3).
    const float view[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -2, 3, 1 };
    ExpectMatrixNear(view, camera->GetWorldToCameraMatrix());

    // Turned a quarter about y: the transform's +z is world +x.
    Transform* transform = camera->QueryComponent<Transform>();
    transform->SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    // (6, 2, 3) is 5 units along +x from the camera at (1, 2, 3), so after the turn it lies
    // straight ahead, at z = -5.
    const Vector3f ahead = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(6.0f, 2.0f, 3.0f));
    ExpectVectorNear(Vector3f(0.0f, 0.0f, -5.0f), ahead);
    // The transform's scale is not in the view.
    transform->SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    ExpectVectorNear(Vector3f(0.0f, 0.0f, -5.0f), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(6.0f, 2.0f, 3.0f)));

    // A script's view matrix ignores transform changes until reset.
    camera->SetWorldToCameraMatrix(IdentityMatrix4x4);
    transform->SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
    ExpectMatrixNear(IdentityMatrix4x4.GetPtr(), camera->GetWorldToCameraMatrix());
    camera->ResetWorldToCameraMatrix();
    // The move made during the override shows after the reset: from x = 50, the point at 55 is
    // again 5 ahead, with the quarter turn still in force.
    ExpectVectorNear(Vector3f(0.0f, 0.0f, -5.0f), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(55.0f, 0.0f, 0.0f)));
    // Camera-to-world inverts it.
    ExpectVectorNear(Vector3f(50.0f, 0.0f, 0.0f), camera->GetCameraToWorldMatrix().GetPosition());
}

TEST_F(CameraTest, PixelRectanglesFromTheNormalizedRectangle)
{
    struct Case
    {
        Rectf normalized;
        Rectf pixels;
    };
    // The scaled rectangle is clipped to the window: 240 to 720 across is cut at 480, leaving 240,
    // and -120 to 120 keeps 0 to 120. One that starts past the right edge keeps its x of 720 and
    // gets width 0, not a negative width.
    const Case cases[] = {
        { Rectf(0.5f, 0.5f, 1.0f, 1.0f), Rectf(240.0f, 160.0f, 240.0f, 160.0f) },
        { Rectf(-0.25f, 0.0f, 0.5f, 1.0f), Rectf(0.0f, 0.0f, 120.0f, 320.0f) },
        { Rectf(0.0f, 0.0f, 0.0f, 0.0f), Rectf(0.0f, 0.0f, 0.0f, 0.0f) },
        { Rectf(1.5f, 0.0f, 1.0f, 1.0f), Rectf(720.0f, 0.0f, 0.0f, 320.0f) },
        { Rectf(0.25f, 0.25f, 0.5f, 0.5f), Rectf(120.0f, 80.0f, 240.0f, 160.0f) },
    };
    Camera* camera = world.NewCamera("cam");
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.normalized);
        EXPECT_EQ(c.pixels, camera->GetScreenViewportRect()) << c.normalized.x << " " << c.normalized.width;
    }
    // A target texture is the target's size.
    camera->SetTargetTexture(RenderTexturePPtr::FromInstanceID(world.NewRenderTexture(256, 128)->GetInstanceID()));
    // Half of 256 x 128 is 128 x 64, so the implicit aspect is 2 and no longer depends on the
    // window.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 128.0f, 64.0f), camera->GetScreenViewportRect());
    EXPECT_FLOAT_EQ(2.0f, camera->GetAspect());
}

TEST_F(CameraTest, SettingThePixelRectangleStoresItNormalized)
{
    Camera* camera = world.NewCamera("cam");
    // Divided by the window size: 240 / 480 = 160 / 320 = 0.5 and 120 / 480 = 80 / 320 = 0.25. The
    // aspect is that of the new rectangle, 120 / 80 = 1.5.
    camera->SetScreenViewportRect(Rectf(240.0f, 160.0f, 120.0f, 80.0f));
    EXPECT_EQ(Rectf(0.5f, 0.5f, 0.25f, 0.25f), camera->GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(1.5f, camera->GetAspect());
    // There is no dividing by a zero width, so the whole rectangle becomes zero, even y and
    // height, for which the window still has 320.
    world.manager.SetWindowRect(Rectf(0.0f, 0.0f, 0.0f, 320.0f));
    camera->SetScreenViewportRect(Rectf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), camera->GetNormalizedViewportRect());
}

TEST_F(CameraTest, RectanglesRoundToDevicePixels)
{
    struct Case
    {
        Rectf rect;
        int viewport[4];
    };
    // Halves round up: 10.5 gives 11, -0.5 gives 0 and -1.5 gives -1. Sizes are rounded by
    // themselves, not taken from rounded edges: the first width, 99.5, gives 100, while edges at
    // 11 and 110 would give 99.
    const Case cases[] = {
        { Rectf(10.5f, -0.5f, 99.5f, 0.4f), { 11, 0, 100, 0 } },
        { Rectf(-1.6f, 2.49f, 3.5f, 4.49f), { -2, 2, 4, 4 } },
        { Rectf(-0.5f, -1.5f, 0.0f, 0.5f), { 0, -1, 0, 1 } },
    };
    for (const Case& c : cases)
    {
        int viewport[4];
        RectfToViewport(c.rect, viewport);
        EXPECT_EQ(std::vector<int>(c.viewport, c.viewport + 4), std::vector<int>(viewport, viewport + 4)) << c.rect.x;
    }
    // The GL devices are bottom-up already: nothing is flipped.
    int viewport[4] = { 10, 20, 30, 40 };
    FlipViewportRectIfNeeded(viewport);
    EXPECT_EQ(20, viewport[1]);
    // Without the GL conventions y is measured from the opposite edge of the window, so it becomes
    // 320 - 20 - 40 = 260.
    world.device.usesOpenGLConventions = false;
    FlipViewportRectIfNeeded(viewport);
    EXPECT_EQ(320 - 20 - 40, viewport[1]);
    world.device.usesOpenGLConventions = true;
}

TEST_F(CameraTest, PointConversionsAndRays)
{
    Camera* camera = world.NewCamera("cam");
    // The z of a screen point is the distance along the view in world units, not a depth buffer
    // value, so the 10 comes back unchanged.
    ExpectVectorNear(Vector3f(240.0f, 160.0f, 10.0f), camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, 10.0f)));
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 10.0f), camera->ScreenToWorldPoint(Vector3f(240.0f, 160.0f, 10.0f)));
    const Vector3f world100 = camera->ScreenToWorldPoint(Vector3f(100.0f, 50.0f, 7.0f));
    ExpectVectorNear(Vector3f(100.0f, 50.0f, 7.0f), camera->WorldToScreenPoint(world100));
    ExpectVectorNear(Vector3f(0.5f, 0.5f, 10.0f), camera->WorldToViewportPoint(Vector3f(0.0f, 0.0f, 10.0f)));
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 3.0f), camera->ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 3.0f)));

    const Ray ray = camera->ScreenPointToRay(Vector2f(240.0f, 160.0f));
    // The ray starts on the near plane, 0.3 ahead of the camera, not at the camera itself.
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 0.3f), ray.GetOrigin());
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 1.0f), ray.GetDirection(), 1e-4f);
    const Ray corner = camera->ViewportPointToRay(Vector2f(1.0f, 1.0f));
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    // At distance 1 the view reaches tan(30 degrees) = 0.577 up and 1.5 times that, 0.866, to the
    // right, which gives the direction to the top right corner.
    ExpectVectorNear(NormalizeVector3(Vector3f(tanHalf * 1.5f, tanHalf, 1.0f)), corner.GetDirection(), 1e-4f);

    // A point behind the camera cannot be projected.
    bool ok = true;
    // This is the camera's own position, where the depth to divide by is 0. The flag starts out
    // true, so the call has to clear it.
    camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, 0.0f), &ok);
    EXPECT_FALSE(ok);

    // Orthographic: depth moves along the view, the rest is the view volume.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    // The screen's top right corner is the volume's: 5 up and 5 * 1.5 = 7.5 to the right. The far
    // plane's length is the full width, 15.
    ExpectVectorNear(Vector3f(7.5f, 5.0f, 4.0f), camera->ScreenToWorldPoint(Vector3f(480.0f, 320.0f, 4.0f)));
    EXPECT_NEAR(15.0f, camera->CalculateFarPlaneWorldSpaceLength(), 1e-2f);

    // Screen and viewport points use the unrounded pixel rectangle.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    // The pixel rectangle is now (240, 160, 240, 160), so x is (360 - 240) / 240 = 0.5 and y is
    // (240 - 160) / 160 = 0.5.
    ExpectVectorNear(Vector3f(0.5f, 0.5f, 3.0f), camera->ScreenToViewportPoint(Vector3f(360.0f, 240.0f, 3.0f)));
    ExpectVectorNear(Vector3f(360.0f, 240.0f, 3.0f), camera->ViewportToScreenPoint(Vector3f(0.5f, 0.5f, 3.0f)));
}

TEST_F(CameraTest, ARayThatCannotBeFoundStartsAtTheTransform)
{
    // Orthographic from -39 to 1: the unprojected point lies in the camera's
    // own plane, so no distance along the view can be had.
    Camera* camera = world.NewCamera("cam", 0.0f, Vector3f(4.0f, 5.0f, 6.0f));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    // The two planes belong together: the camera's own plane lies 39 of the 40 units in from near,
    // a clip depth of 2 * 39 / 40 - 1 = 0.95. Changing one of them alone shifts that depth.
    camera->SetNear(-39.0f);
    camera->SetFar(1.0f);
    bool ok = true;
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 0.0f), camera->ScreenToWorldPoint(Vector3f(10.0f, 10.0f, 3.0f), &ok));
    EXPECT_FALSE(ok);
    // The point conversion reports failure with a zero point and a cleared flag. This call passes
    // no flag, so the ray falls back to the transform's position and forward axis.
    const Ray ray = camera->ScreenPointToRay(Vector2f(10.0f, 10.0f));
    ExpectVectorNear(Vector3f(4.0f, 5.0f, 6.0f), ray.GetOrigin());
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 1.0f), ray.GetDirection());
}

TEST_F(CameraTest, OldClearFlagsAreUpgradedOnLoad)
{
    struct Case
    {
        unsigned stored;
        int loaded;
    };
    // Values 1 to 4 stay as they are. Of the older ones 0 becomes 4, 256 becomes 3 and 16384
    // becomes 2, which also wins in 16640, the sum of both. Values that match nothing, such as 5
    // and 7, become 1.
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 0, 4 }, { 256, 3 }, { 16384, 2 }, { 16640, 2 }, { 7, 1 }, { 5, 1 } };
    Camera* camera = world.NewCamera("cam");
    for (const Case& c : cases)
    {
        camera->SetClearFlags((int)c.stored);
        camera->PostLoad(1);
        EXPECT_EQ(c.loaded, camera->GetClearFlags()) << c.stored;
    }
}

TEST_F(CameraTest, TheRenderingPathResolvesPerDevice)
{
    struct Case
    {
        int stored;
        int shaderCaps;
        bool programs;
        int resolved;
    };
    // Path 1 needs shaderCaps of at least 20 as well as vertex programs: 20 passes, while 19, or
    // 30 without programs, drops to 0. A stored 2 resolves to 1 at best.
    const Case cases[] = {
        { 0, 30, true, 0 }, { 1, 30, true, 1 }, { 2, 30, true, 1 }, { 1, 5, false, 0 }, { 2, 5, false, 0 },
        { 2, 20, true, 1 }, { 1, 19, true, 0 }, { 2, 30, false, 0 },
        // Without player settings, the player's path counts as forward.
        { -1, 30, true, 1 }, { -1, 5, false, 0 },
    };
    Camera* camera = world.NewCamera("cam");
    for (const Case& c : cases)
    {
        // Changed between rows on the same camera, so the path has to be worked out from the
        // current capabilities at each call.
        GetGraphicsCaps().shaderCaps = c.shaderCaps;
        GetGraphicsCaps().hasVertexPrograms = c.programs;
        camera->SetRenderingPath(c.stored);
        EXPECT_EQ(c.resolved, camera->CalculateRenderingPath()) << c.stored << " " << c.shaderCaps;
    }
}

// The player's path is the one its settings hook answers.
TEST_F(CameraTest, ThePlayersRenderingPathComesFromTheSettingsHooks)
{
    CameraSettingsHooks hooks = {};
    hooks.getPlayerRenderingPath = [] { return static_cast<int>(kRenderPathVertex); };
    const CameraSettingsHooks previous = SetCameraSettingsHooks(hooks);
    // High enough for the forward path: a weak device would answer vertex for both settings and
    // hide which one was used.
    GetGraphicsCaps().shaderCaps = 30;
    GetGraphicsCaps().hasVertexPrograms = true;
    Camera* camera = world.NewCamera("cam");
    camera->SetRenderingPath(kRenderPathUsePlayerSettings);
    EXPECT_EQ(kRenderPathVertex, camera->CalculateRenderingPath());
    // The hook still answers vertex here, so this shows that a camera's own path goes before it.
    camera->SetRenderingPath(kRenderPathForward);
    EXPECT_EQ(kRenderPathForward, camera->CalculateRenderingPath());
    // Reached even when a check above fails, since EXPECT does not leave the test. An ASSERT up
    // there could leave the hook in place for later tests.
    SetCameraSettingsHooks(previous);
}

TEST_F(CameraTest, ValidityToRender)
{
    struct Case
    {
        const char* what;
        Rectf rect;
        float nearPlane, farPlane, fov;
        bool orthographic;
        float size;
        bool valid;
    };
    // A rectangle that just touches the target counts: left -1 with width 1 ends at 0 and passes,
    // left -2 ends at -1 and fails. A near plane or field of view of 0 rules out a perspective
    // camera but not an orthographic one, which may even have a negative size, though not 0.
    const Case cases[] = {
        { "defaults", Rectf(0, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false, 100.0f, true },
        { "zero width", Rectf(0, 0, 0, 1), 0.3f, 1000.0f, 60.0f, false, 100.0f, false },
        { "zero height", Rectf(0, 0, 1, 0), 0.3f, 1000.0f, 60.0f, false, 100.0f, false },
        { "right of the target", Rectf(1.01f, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false, 100.0f, false },
        { "left of the target", Rectf(-2, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false, 100.0f, false },
        { "touching the left", Rectf(-1, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false, 100.0f, true },
        { "below the target", Rectf(0, -1.5f, 1, 1), 0.3f, 1000.0f, 60.0f, false, 100.0f, false },
        { "near equals far", Rectf(0, 0, 1, 1), 5.0f, 5.0f, 60.0f, false, 100.0f, false },
        { "perspective near 0", Rectf(0, 0, 1, 1), 0.0f, 1000.0f, 60.0f, false, 100.0f, false },
        { "field of view 0", Rectf(0, 0, 1, 1), 0.3f, 1000.0f, 0.0f, false, 100.0f, false },
        { "orthographic near 0", Rectf(0, 0, 1, 1), 0.0f, 1000.0f, 0.0f, true, 100.0f, true },
        { "orthographic negative size", Rectf(0, 0, 1, 1), -1.0f, 1000.0f, 60.0f, true, -3.0f, true },
        { "orthographic size 0", Rectf(0, 0, 1, 1), 0.3f, 1000.0f, 60.0f, true, 0.0f, false },
    };
    Camera* camera = world.NewCamera("cam");
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.rect);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetFov(c.fov);
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(c.size);
        EXPECT_EQ(c.valid, camera->IsValidToRender()) << c.what;
    }
}

TEST_F(CameraTest, ConsistencyClampsThePathAndThePlanes)
{
    struct Case
    {
        int path;
        bool orthographic;
        float nearPlane, farPlane;
        int pathAfter;
        float nearAfter, farAfter;
    };
    // The path is held to -1 to 2. Near is raised to 0.01 for perspective cameras only, and before
    // far is looked at, which must be at least 0.01 beyond it: 0.001 and 0.005 become 0.01 and
    // 0.02. An orthographic near of -5 stays and pulls far from -6 to -4.99.
    const Case cases[] = {
        { -7, false, 0.3f, 1000.0f, -1, 0.3f, 1000.0f },
        { 5, false, 0.001f, 0.005f, 2, 0.01f, 0.02f },
        { 1, true, -5.0f, -6.0f, 1, -5.0f, -4.99f },
        { 0, false, 1.0f, 1.005f, 0, 1.0f, 1.01f },
    };
    Camera* camera = world.NewCamera("cam");
    for (const Case& c : cases)
    {
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->CheckConsistency();
        EXPECT_EQ(c.pathAfter, camera->GetRenderingPath());
        EXPECT_FLOAT_EQ(c.nearAfter, camera->GetNear());
        EXPECT_FLOAT_EQ(c.farAfter, camera->GetFar());
    }
}

TEST_F(CameraTest, AnExplicitAspectSurvivesWindowChangesUntilReset)
{
    Camera* camera = world.NewCamera("cam");
    camera->SetAspect(3.0f);
    // The square window would make an implicit aspect 1. The explicit 3 stays and scales x by
    // 1.7320508 / 3 = 0.577.
    world.manager.SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_FLOAT_EQ(3.0f, camera->GetAspect());
    EXPECT_NEAR(1.7320508f / 3.0f, camera->GetProjectionMatrix().Get(0, 0), 1e-5f);
    // The aspect now comes from the current window, 100 / 100, not from the one the camera was
    // made with.
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(1.0f, camera->GetAspect());
    EXPECT_TRUE(camera->IsImplicitAspect());
    EXPECT_NEAR(1.7320508f, camera->GetProjectionMatrix().Get(0, 0), 1e-5f);
}

TEST_F(CameraTest, CopyFromTakesTheListedValuesAndLeavesTheOthers)
{
    Camera* source = world.NewCamera("source", 4.0f, Vector3f(1.0f, 2.0f, 3.0f));
    // Layer and position belong to the game object and its transform, yet CopyFrom has to carry
    // them over too.
    source->GetGameObject().SetLayer(9);
    source->SetClearFlags(2);
    source->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetNormalizedViewportRect(Rectf(0.1f, 0.1f, 0.5f, 0.5f));
    source->SetCullingMask(0x30u);
    source->SetFov(45.0f);
    source->SetNear(1.0f);
    source->SetFar(50.0f);
    source->SetOrthographicSize(7.0f);
    // The rectangle alone would give 240 / 160 = 1.5, so a copy that shows 1.25 must have taken
    // the explicit aspect.
    source->SetAspect(1.25f);
    source->SetDepthTextureMode(kDepthTexDepthBit);
    // The path and the layer distance below differ from their defaults, so the last checks would
    // notice if either were copied.
    source->SetRenderingPath(0);
    float distances[32] = {};
    distances[3] = 50.0f;
    source->SetLayerCullDistances(distances);
    Matrix4x4f projection = IdentityMatrix4x4;
    // This clears the source's implicit-projection flag, so finding it still set on the copy shows
    // that it was not carried over.
    source->SetProjectionMatrix(projection);

    Camera* copy = world.NewCamera("copy");
    copy->CopyFrom(*source);
    ExpectVectorNear(Vector3f(1.0f, 2.0f, 3.0f), copy->QueryComponent<Transform>()->GetPosition());
    EXPECT_EQ(9u, copy->GetGameObject().GetLayer());
    EXPECT_EQ(2, copy->GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), copy->GetBackgroundColor());
    EXPECT_EQ(Rectf(0.1f, 0.1f, 0.5f, 0.5f), copy->GetNormalizedViewportRect());
    EXPECT_EQ(0x30u, copy->GetCullingMask());
    EXPECT_FLOAT_EQ(4.0f, copy->GetDepth());
    EXPECT_FLOAT_EQ(45.0f, copy->GetFov());
    EXPECT_FLOAT_EQ(1.0f, copy->GetNear());
    EXPECT_FLOAT_EQ(50.0f, copy->GetFar());
    EXPECT_FLOAT_EQ(7.0f, copy->GetOrthographicSize());
    EXPECT_FLOAT_EQ(1.25f, copy->GetAspect());
    EXPECT_FALSE(copy->IsImplicitAspect());
    EXPECT_EQ(kDepthTexDepthBit, copy->GetDepthTextureMode());
    // Not copied: the path, the layer distances and the implicit-projection flag.
    EXPECT_EQ(-1, copy->GetRenderingPath());
    EXPECT_EQ(0.0f, copy->GetLayerCullDistances()[3]);
    EXPECT_TRUE(copy->IsImplicitProjectionMatrix());
}
} // namespace
