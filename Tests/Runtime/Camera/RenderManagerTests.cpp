#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
class RegistryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartClassRegistryForTests(); }
};
const ::testing::Environment* const gRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

// The camera area does not exist yet: the manager sees cameras only through
// its hooks, so plain records stand in for them.
struct FakeCamera
{
    std::string name;
    float depth;
    bool intoRenderTexture;
    // Run from inside this camera's render or window notification.
    void (*action)(FakeCamera& self) = nullptr;
    Rectf pixelRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
};

Camera* AsCamera(FakeCamera& fake)
{
    return reinterpret_cast<Camera*>(&fake);
}

FakeCamera& AsFake(Camera& camera)
{
    return reinterpret_cast<FakeCamera&>(camera);
}

std::vector<std::string> gCalls;
RenderManager* gManager = nullptr;
FakeCamera* gOther = nullptr;
FakeCamera* gVictim = nullptr;

void RunAction(FakeCamera& fake)
{
    if (fake.action != nullptr)
        fake.action(fake);
}

const RenderManagerCameraHooks kFakeHooks = {
    [](Camera& c) { return AsFake(c).depth; },
    [](Camera& c) { return AsFake(c).intoRenderTexture; },
    [](Camera& c) {
        gCalls.push_back("render " + AsFake(c).name);
        RunAction(AsFake(c));
    },
    [](Camera& c) {
        gCalls.push_back("window " + AsFake(c).name);
        RunAction(AsFake(c));
    },
    [](Camera& c) { return AsFake(c).pixelRect; },
};

class RenderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = SetRenderManagerCameraHooks(kFakeHooks);
        m_Manager = Object::Produce<RenderManager>();
        ASSERT_NE(nullptr, m_Manager);
        gManager = m_Manager;
        gCalls.clear();
    }
    void TearDown() override
    {
        SetRenderManagerCameraHooks(m_Previous);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        gManager = nullptr;
        gOther = nullptr;
        gVictim = nullptr;
    }

    void Add(std::vector<FakeCamera>& cameras)
    {
        for (FakeCamera& camera : cameras)
            m_Manager->AddCamera(AsCamera(camera));
    }

    RenderManagerCameraHooks m_Previous;
    RenderManager* m_Manager = nullptr;
};

TEST(RenderManagerClass, IsTheGlobalManagerOfSlotSixAndCanBeProduced)
{
    const ClassRecord* record = Object::FindClassRecord(30);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("RenderManager", Object::ClassNameOfID(30));
    EXPECT_NE(nullptr, record->factory);
    EXPECT_TRUE(Object::IsClassDerivedFrom(30, ClassID(GlobalGameManager)));
    EXPECT_EQ(30, GetManagerContext().m_ManagerClassIDs[ManagerContext::kRenderManager]);
}

TEST_F(RenderManagerTest, TheSecondWindowRectangleIsTheFirstUnlessGiven)
{
    const Rectf window(0.0f, 0.0f, 480.0f, 320.0f);
    const Rectf second(0.0f, 20.0f, 480.0f, 300.0f);
    m_Manager->SetWindowRect(window);
    EXPECT_EQ(window, m_Manager->GetWindowRect());
    EXPECT_EQ(window, m_Manager->GetSecondWindowRect());
    m_Manager->SetWindowRect(window, &second);
    EXPECT_EQ(window, m_Manager->GetWindowRect());
    EXPECT_EQ(second, m_Manager->GetSecondWindowRect());
    // Without a second one, a stale second rectangle does not survive.
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 320.0f, 480.0f), m_Manager->GetSecondWindowRect());
}

TEST_F(RenderManagerTest, EveryListedCameraIsToldOfTheNewWindowInJoinOrder)
{
    std::vector<FakeCamera> cameras = { { "a", 5.0f, false, nullptr },
                                        { "b", -1.0f, true, nullptr },
                                        { "c", 0.0f, false, nullptr } };
    Add(cameras);
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    EXPECT_EQ((std::vector<std::string>{ "window a", "window b", "window c" }), gCalls);

    // A camera that removes another from its notification: the other is not told.
    gOther = &cameras[2];
    cameras[0].action = [](FakeCamera&) { gManager->RemoveCamera(AsCamera(*gOther)); };
    gCalls.clear();
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f));
    EXPECT_EQ((std::vector<std::string>{ "window a", "window b" }), gCalls);
}

TEST_F(RenderManagerTest, AnEmptyListRendersNothing)
{
    m_Manager->RenderOffscreenCameras();
    m_Manager->RenderScreenCameras();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(RenderManagerTest, EachPassRendersItsOwnCamerasInAscendingDepth)
{
    struct Case
    {
        const char* what;
        std::vector<FakeCamera> cameras;
        std::vector<std::string> offscreen;
        std::vector<std::string> screen;
    };
    const Case cases[] = {
        { "depth orders within each pass",
          { { "main", 0.0f, false }, { "hud", 10.0f, false }, { "back", -5.0f, false } },
          {},
          { "render back", "render main", "render hud" } },
        { "render-texture cameras go first, whatever their depth",
          { { "screen", -10.0f, false }, { "mirror", 3.0f, true }, { "shadow", 1.0f, true } },
          { "render shadow", "render mirror" },
          { "render screen" } },
        { "equal depths keep the join order",
          { { "first", 1.0f, false }, { "second", 1.0f, false }, { "lower", 0.5f, false }, { "third", 1.0f, false } },
          {},
          { "render lower", "render first", "render second", "render third" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<FakeCamera> cameras = c.cameras;
        Add(cameras);
        gCalls.clear();
        m_Manager->RenderOffscreenCameras();
        EXPECT_EQ(c.offscreen, gCalls);
        gCalls.clear();
        m_Manager->RenderScreenCameras();
        EXPECT_EQ(c.screen, gCalls);
        for (FakeCamera& camera : cameras)
            m_Manager->RemoveCamera(AsCamera(camera));
        EXPECT_TRUE(m_Manager->GetCameras().empty());
    }
}

TEST_F(RenderManagerTest, ADepthChangedBetweenFramesTakesEffectAtTheNextPass)
{
    std::vector<FakeCamera> cameras = { { "a", 0.0f, false }, { "b", 1.0f, false } };
    Add(cameras);
    m_Manager->RenderScreenCameras();
    cameras[0].depth = 2.0f;
    m_Manager->RenderScreenCameras();
    EXPECT_EQ((std::vector<std::string>{ "render a", "render b", "render b", "render a" }), gCalls);
}

TEST_F(RenderManagerTest, CamerasLeavingOrJoiningDuringAPassDoNotBreakIt)
{
    std::vector<FakeCamera> cameras = { { "first", 0.0f, false }, { "second", 1.0f, false } };
    FakeCamera late = { "late", -1.0f, false, nullptr };
    Add(cameras);
    // The first camera disables the second and enables a new one.
    gOther = &late;
    gVictim = &cameras[1];
    cameras[0].action = [](FakeCamera&) {
        gManager->RemoveCamera(AsCamera(*gVictim));
        gManager->AddCamera(AsCamera(*gOther));
    };
    m_Manager->RenderScreenCameras();
    EXPECT_EQ((std::vector<std::string>{ "render first" }), gCalls);

    // The newcomer renders from the next frame on, at its own depth.
    cameras[0].action = nullptr;
    gCalls.clear();
    m_Manager->RenderScreenCameras();
    EXPECT_EQ((std::vector<std::string>{ "render late", "render first" }), gCalls);

    // A camera that takes itself out while rendering.
    late.action = [](FakeCamera& self) { gManager->RemoveCamera(AsCamera(self)); };
    gCalls.clear();
    m_Manager->RenderScreenCameras();
    m_Manager->RenderScreenCameras();
    EXPECT_EQ((std::vector<std::string>{ "render late", "render first", "render first" }), gCalls);
}

TEST_F(RenderManagerTest, ACameraIsListedOnceAndNullIsRefused)
{
    FakeCamera camera = { "only", 0.0f, false, nullptr };
    m_Manager->AddCamera(AsCamera(camera));
    m_Manager->AddCamera(AsCamera(camera));
    m_Manager->AddCamera(nullptr);
    EXPECT_EQ(1u, m_Manager->GetCameras().size());
    m_Manager->RenderScreenCameras();
    EXPECT_EQ((std::vector<std::string>{ "render only" }), gCalls);
    m_Manager->RemoveCamera(AsCamera(camera));
    EXPECT_TRUE(m_Manager->GetCameras().empty());
}

TEST_F(RenderManagerTest, WithoutCameraHooksNothingIsRenderedOrTold)
{
    FakeCamera camera = { "x", 0.0f, false, nullptr };
    m_Manager->AddCamera(AsCamera(camera));
    SetRenderManagerCameraHooks(RenderManagerCameraHooks());
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    m_Manager->RenderScreenCameras();
    m_Manager->RenderOffscreenCameras();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 10.0f, 10.0f), m_Manager->GetWindowRect());
}

// The plain functions start-up installs reach the manager of the context.
TEST_F(RenderManagerTest, StartUpFunctionsWorkOnTheContextsManagerAndIdleWithoutOne)
{
    FakeCamera camera = { "cam", 0.0f, false, nullptr };
    FakeCamera texture = { "tex", 0.0f, true, nullptr };
    m_Manager->AddCamera(AsCamera(camera));
    m_Manager->AddCamera(AsCamera(texture));

    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    RenderManagerRenderOffscreenCameras();
    RenderManagerRenderScreenCameras();
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), GetRenderManagerWindowRect());
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), m_Manager->GetWindowRect());

    SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
    EXPECT_EQ(m_Manager, &GetRenderManager());
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 480.0f, 320.0f), GetRenderManagerWindowRect());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 480.0f, 320.0f), m_Manager->GetSecondWindowRect());
    gCalls.clear();
    RenderManagerRenderOffscreenCameras();
    RenderManagerRenderScreenCameras();
    EXPECT_EQ((std::vector<std::string>{ "render tex", "render cam" }), gCalls);
}

TEST_F(RenderManagerTest, TheCurrentCamerasPixelRectangleReachesRenderTexturesThroughTheHook)
{
    FakeCamera camera = { "cam", 0.0f, false, nullptr, Rectf(3.0f, 4.0f, 479.6f, 320.2f) };
    Rectf rect;
    // No manager in the context, then no current camera.
    EXPECT_FALSE(GetCurrentCameraScreenViewportRect(rect));
    SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
    EXPECT_FALSE(GetCurrentCameraScreenViewportRect(rect));

    m_Manager->AddCamera(AsCamera(camera));
    m_Manager->SetCurrentCamera(AsCamera(camera));
    ASSERT_TRUE(GetCurrentCameraScreenViewportRect(rect));
    EXPECT_EQ(Rectf(3.0f, 4.0f, 479.6f, 320.2f), rect);

    // Without the hook the camera cannot answer.
    RenderManagerCameraHooks hooks = kFakeHooks;
    hooks.getScreenViewportRect = nullptr;
    SetRenderManagerCameraHooks(hooks);
    EXPECT_FALSE(GetCurrentCameraScreenViewportRect(rect));
    SetRenderManagerCameraHooks(kFakeHooks);

    // A camera that leaves the list is no longer current.
    m_Manager->RemoveCamera(AsCamera(camera));
    EXPECT_EQ(nullptr, m_Manager->GetCurrentCamera());
    EXPECT_FALSE(GetCurrentCameraScreenViewportRect(rect));
}

TEST_F(RenderManagerTest, TheScreenViewportIsTheWindowRoundedToPixels)
{
    struct Case
    {
        Rectf window;
        int viewport[4];
    };
    const Case cases[] = {
        { Rectf(0.0f, 0.0f, 480.0f, 320.0f), { 0, 0, 480, 320 } },
        { Rectf(0.4f, 0.6f, 479.4f, 319.5f), { 0, 1, 479, 320 } },
        { Rectf(-0.6f, -0.4f, 10.49f, 0.0f), { -1, 0, 10, 0 } },
    };
    SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
    for (const Case& c : cases)
    {
        m_Manager->SetWindowRect(c.window);
        int viewport[4] = {};
        GetRenderManagerScreenViewport(viewport);
        EXPECT_EQ(std::vector<int>(c.viewport, c.viewport + 4), std::vector<int>(viewport, viewport + 4));
    }
}
}
