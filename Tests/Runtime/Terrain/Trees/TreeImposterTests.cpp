// The tree imposter texture on the recording device: the strip's width and
// rectangles for sets of aspect ratios, the texture and the hidden camera
// made for a terrain's prototypes, re-rendering over orbits of small and
// large steps, after invalidation and after the device lost its surfaces,
// and the pitch factors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposterRenderer.h"
#include "Tests/Runtime/Camera/CameraServicesTestSupport.h"
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"

namespace
{
const float kDegrees = kPI / 180.0f;

// The expected width starts from s, the sum of 256 x aspect + 1 over the prototypes, with aspects
// above 1 counted as 1. P is the first power of two not below s, and the strip takes P / 2 if that
// is nearer to s, else P, with 2048 as the limit. For one prototype of 0.8, s is 205.8 and 256 is
// nearer than 128.
TEST(TreeImposterLayout, StripWidthsAndRectanglesFollowTheAspectRatios)
{
    const struct
    {
        const char* what;
        std::vector<float> aspects;
        int width;
    } rows[] = {
        // s = 1028: g = 1028, P = 2048, 1028 - 1024 < 2048 - 1028.
        { "four square prototypes", { 1, 1, 1, 1 }, 1024 },
        // s = 257 + 129 = 386: P = 512, 386 - 256 < 512 - 386 is false.
        { "square and half as wide", { 1, 0.5f }, 512 },
        // s = 257 + 65 = 322: 322 - 256 < 512 - 322.
        { "wider than tall counts as square", { 3.0f, 0.25f }, 256 },
        { "one prototype", { 0.8f }, 256 },
        // s = 12 x 257 = 3084: past the limit.
        { "enough to reach the limit", std::vector<float>(12, 1.0f), 2048 },
        { "past it by far", std::vector<float>(200, 0.9f), 2048 },
        // A prototype of no size (NaN) counts as square.
        { "undefined aspect", { std::numeric_limits<float>::quiet_NaN(), 1 }, 512 },
        { "no prototypes", {}, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<Rectf> rectangles;
        const int width = TreeImposterRenderer::LayoutStrip(row.aspects, rectangles);
        EXPECT_EQ(row.width, width);
        ASSERT_EQ(row.aspects.size(), rectangles.size());
        double s = 0.0;
        // NaN fails the comparison with 0 and so takes the branch that counts it as square, as in
        // the layout being tested.
        for (float aspect : row.aspects)
            s += 256.0 * (aspect >= 0.0f ? std::min(aspect, 1.0f) : 1.0f) + 1.0;
        double x = 0.0;
        for (size_t i = 0; i < rectangles.size(); ++i)
        {
            const float aspect = row.aspects[i] >= 0.0f ? std::min(row.aspects[i], 1.0f) : 1.0f;
            // The shares don't include the extra 1 per prototype that s has, so together they stay
            // below 1 and the last rectangle ends before the strip's edge.
            const double share = 256.0 * aspect / s;
            // Each rectangle is drawn in by one pixel on either side, which leaves two pixels
            // between neighbours and keeps filtering from reaching into the next tree.
            EXPECT_NEAR(x + 1.0 / width, rectangles[i].x, 1e-5);
            EXPECT_NEAR(share - 2.0 / width, rectangles[i].width, 1e-6);
            EXPECT_EQ(0.0f, rectangles[i].y);
            EXPECT_EQ(1.0f, rectangles[i].height);
            if (i > 0)
            {
                EXPECT_GT(rectangles[i].x, rectangles[i - 1].x + rectangles[i - 1].width) << "no overlap";
            }
            x += share;
        }
        if (!rectangles.empty())
        {
            EXPECT_LT(rectangles.back().x + rectangles.back().width, 1.0f);
        }
    }
    // The named case: width 256 / 1028 - 2 / 1024.
    std::vector<Rectf> four;
    TreeImposterRenderer::LayoutStrip({ 1, 1, 1, 1 }, four);
    // About 0.2490 - 0.0020 = 0.2471 of the strip for each of the four.
    EXPECT_NEAR(256.0 / 1028.0 - 2.0 / 1024.0, four[2].width, 1e-7);
}

// Provides a terrain with three tree prototypes of different proportions and a camera that turns
// on the spot. The tests create their own TreeImposterRenderer on the tree database and drive it
// with UpdateImposters.
class TreeImposterTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        RegisterContentShaders({ "TerrainTreeBark", "TerrainTreeLeaves", "TerrainTreeBarkImposter", "TerrainTreeLeavesImposter" });
        data = NewTerrain(33, Vector3f(100, 20, 100));
        std::vector<TreePrototype> prototypes(3);
        const float sizes[3][2] = { { 4, 10 }, { 6, 6 }, { 2, 12 } };
        for (int i = 0; i < 3; ++i)
            prototypes[size_t(i)].prefab =
                &TreePrefab("Tree", sizes[i][0], sizes[i][1], ColorRGBA32(120, 80, 40, 255), ColorRGBA32(40, 160, 40, 255));
        data->GetTreeDatabase().SetTreePrototypes(prototypes);
        // Starts with no current camera, so a test can tell whether rendering the strip puts that
        // state back.
        GetRenderManager().SetCurrentCamera(nullptr);
    }
    // The camera services render cameras into their target textures.
    ScopedCameraServices m_Services;
    void Turn(float pitchDegrees, float yawDegrees)
    {
        // The camera's place is the same for each call, so two views differ in their angles alone.
        Look(Vector3f(0, 10, 0), EulerToQuaternion(Vector3f(pitchDegrees, yawDegrees, 0) * kDegrees));
    }
    TerrainData* data = nullptr;
};

TEST_F(TreeImposterTest, TheStripTextureAndTheHiddenCameraAreMadeForThePrototypes)
{
    TreeImposterRenderer imposter(&data->GetTreeDatabase());
    ASSERT_TRUE(imposter.IsSupported());
    std::vector<float> aspects;
    for (const TreeDatabase::Prototype* prototype : data->GetTreeDatabase().GetPrototypes())
        aspects.push_back(prototype->treeAspectRatio);
    std::vector<Rectf> expected;
    // The renderer has to arrive at the same layout as the static function does for the
    // prototypes' aspect ratios in list order.
    EXPECT_EQ(TreeImposterRenderer::LayoutStrip(aspects, expected), imposter.GetWidth());
    EXPECT_EQ(expected.size(), imposter.GetRectangles().size());

    RenderTexture* texture = imposter.GetTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(std::string("Tree Imposter Texture"), texture->GetName());
    EXPECT_EQ(4, texture->GetHideFlags());
    EXPECT_EQ(imposter.GetWidth(), texture->GetWidth());
    EXPECT_EQ(256, texture->GetHeight());
    EXPECT_NE(0, texture->GetInstanceID());

    Camera* camera = imposter.GetCamera();
    ASSERT_NE(nullptr, camera);
    GameObject& go = camera->GetGameObject();
    EXPECT_EQ(std::string("Imposter Camera"), go.GetName());
    EXPECT_EQ(13, go.GetHideFlags());
    EXPECT_EQ(texture, camera->GetTargetTexture());
    EXPECT_EQ(2, camera->GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f), camera->GetBackgroundColor());
    EXPECT_TRUE(camera->GetOrthographic());
    // With an empty culling mask and disabled, the camera takes no part in normal rendering and
    // shows no scene layer.
    EXPECT_EQ(0u, camera->GetCullingMask());
    EXPECT_FALSE(camera->GetEnabled());

    // Gone at once with the renderer.
    const int cameraObject = go.GetInstanceID(), textureID = texture->GetInstanceID();
    // A second renderer on the same database is destroyed while the first lives: its own camera
    // and texture must go, those of the first must stay.
    std::unique_ptr<TreeImposterRenderer> other(new TreeImposterRenderer(&data->GetTreeDatabase()));
    ASSERT_TRUE(other->IsSupported());
    // The IDs are read before the reset, since the pointers are of no use after it.
    const int otherObject = other->GetCamera()->GetGameObject().GetInstanceID();
    const int otherTexture = other->GetTexture()->GetInstanceID();
    other.reset();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(otherObject));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(otherTexture));
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(cameraObject));
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(textureID));

    // Without billboards on the device: neither texture nor camera.
    TreeImposterRenderer without(&data->GetTreeDatabase(), false);
    EXPECT_FALSE(without.IsSupported());
    EXPECT_EQ(nullptr, without.GetTexture());
    EXPECT_EQ(nullptr, without.GetCamera());
}

// The running count of renders is compared after each update, so a render too many or too few
// shows at the step where it happens.
TEST_F(TreeImposterTest, TheStripIsRenderedAgainOnlyWhenTheViewTurnsOrTheSurfacesAreLost)
{
    TreeImposterRenderer imposter(&data->GetTreeDatabase());
    ASSERT_TRUE(imposter.IsSupported());
    int expected = 0;
    const auto update = [&](const char* what, bool renders) {
        imposter.UpdateImposters(*m_Camera);
        expected += renders ? 1 : 0;
        EXPECT_EQ(expected, imposter.GetRenderCount()) << what;
    };
    Turn(20, 0);
    update("first view", true);
    update("same view", false);
    // An orbit in steps of 0.04 degrees: every third step is 0.1 degree or
    // more from the last rendered yaw.
    float yaw = 0.0f, renderedYaw = 0.0f;
    for (int step = 1; step <= 20; ++step)
    {
        yaw = 0.04f * float(step);
        Turn(20, yaw);
        // The turn is measured from the last rendered yaw and not from the previous step.
        // Otherwise an orbit of 0.04 degrees a step would never reach 0.1 and the strip would grow
        // stale. Here steps 3, 6 and so on up to 18 render, which makes six.
        const bool renders = std::fabs(yaw - renderedYaw) >= 0.1f;
        if (renders)
            renderedYaw = yaw;
        update("small step", renders);
    }
    // Large steps all the way round: each renders, and the last comes back to 0.
    for (int step = 1; step <= 12; ++step)
    {
        // The small steps end at a yaw of 0.8, so the first large one goes to 30.8 and the twelfth
        // to 360.8.
        Turn(20, yaw + 30.0f * float(step));
        update("large step", true);
    }
    Turn(20.2f, yaw + 360.0f);
    update("pitch by 0.2 degrees", true);
    Turn(20.2f, yaw + 360.0f + 0.05f);
    update("yaw by 0.05 degrees", false);
    // Invalidation, then the surfaces lost.
    imposter.Invalidate();
    // Invalidating sets the last pitch to infinity, so the next view differs from it whatever its
    // angles are.
    EXPECT_TRUE(std::isinf(imposter.GetLastPitch()));
    update("invalidated", true);
    update("still", false);
    // The texture object lives on and the view is unchanged; the lost surface alone must cause the
    // next render.
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(imposter.GetTexture()->IsCreated());
    update("surfaces lost", true);
    EXPECT_TRUE(imposter.GetTexture()->IsCreated());

    // Each render leaves the imposter camera at the view's angles and the
    // current camera as it was.
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
    const Vector3f angles = imposter.GetCamera()->QueryComponent<Transform>()->GetLocalEulerAngles();
    EXPECT_NEAR(20.2f, angles.x, 1e-3f);
    EXPECT_NEAR(imposter.GetLastPitch(), 20.2f * kDegrees, 1e-5f);
    const Matrix4x4f& matrix = imposter.GetCameraMatrix();
    // The third column of the camera matrix is its viewing axis. The absolute value accepts either
    // sign of that axis, and 1 means it is parallel to the view.
    const Vector3f forward(matrix.Get(0, 2), matrix.Get(1, 2), matrix.Get(2, 2));
    const Vector3f viewForward = m_Camera->QueryComponent<Transform>()->TransformDirection(Vector3f(0, 0, 1));
    EXPECT_NEAR(1.0f, std::fabs(Dot(forward, viewForward)), 1e-4f);
}

// The first factor is 1 - cos(pitch). The second is a smooth step over the pitch from 40 to 90
// degrees, up or down, and at least 0.1: at 65 degrees t = 25 / 50 = 0.5 gives 0.5, while at 45
// degrees t = 0.1 gives 0.028, which is raised to 0.1.
TEST_F(TreeImposterTest, PitchFactorsAsATable)
{
    TreeImposterRenderer imposter(&data->GetTreeDatabase());
    const auto smooth = [](float t) {
        t = std::max(0.0f, std::min(1.0f, t));
        return t * t * (3 - 2 * t);
    };
    const struct
    {
        float pitch, v;
    } rows[] = { { 0, 0.1f }, { 30, 0.1f }, { 39.9f, 0.1f }, { 45, std::max(smooth(0.1f), 0.1f) }, { 65, 0.5f },
                 { 85, smooth(0.9f) }, { -50, std::max(smooth(0.2f), 0.1f) }, { -80, smooth(0.8f) } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pitch);
        Turn(row.pitch, 10);
        imposter.UpdateImposters(*m_Camera);
        const Vector2f factors = imposter.GetPitchFactors();
        EXPECT_NEAR(1.0f - std::cos(row.pitch * kDegrees), factors.x, 1e-4f);
        EXPECT_NEAR(row.v, factors.y, 1e-4f);
    }
    // Straight down: v = 1.
    Look(Vector3f(0, 10, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 90.0f * kDegrees));
    imposter.UpdateImposters(*m_Camera);
    EXPECT_NEAR(1.0f, imposter.GetPitchFactors().y, 1e-3f);
    EXPECT_NEAR(1.0f, imposter.GetPitchFactors().x, 1e-3f);
}
} // namespace
