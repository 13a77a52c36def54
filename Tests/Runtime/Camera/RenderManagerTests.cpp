/*
 * Checks how the render manager sorts cameras into a screen list and an off-screen list, runs a
 * pass over them, and copes with cameras that change while the pass is running. A CameraWorld
 * supplies the manager and the cameras, and each camera's probe writes its messages to one shared
 * log, which is how a test learns what drew and in what order. The probe's action hook lets a test
 * disable, enable or destroy a camera in the middle of a pass. Such changes wait in pending lists
 * until the pass ends. The later tests cover renderables by queue, render-object callbacks, and
 * the plain functions that have to work with no manager registered.
 */
#include "Runtime/Camera/RenderManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
typedef std::vector<std::string> Names;

// The cameras that drew, from their pre-render messages.
Names Rendered()
{
    // A log line is the camera's name, one space, then the message, so "A OnPreRender" splits at
    // index 1 and gives "A". The split is at the first space, so camera names in these tests must
    // not contain one. The log is read whole and not cleared here; a test that counts a second
    // pass clears it first.
    Names names;
    for (const std::string& line : ProbeLog())
    {
        const size_t space = line.find(' ');
        if (line.compare(space + 1, std::string::npos, "OnPreRender") == 0)
            names.push_back(line.substr(0, space));
    }
    return names;
}

class RenderManagerTest : public ::testing::Test
{
protected:
    // Must be declared before the reference below, because members are initialised in declaration
    // order and the reference binds to a part of this object.
    CameraWorld world;
    RenderManager& manager = world.manager;
};

TEST_F(RenderManagerTest, IsTheRegisteredGlobalManagerOfSlotSix)
{
    // The class ID and the manager slot are separate numbers: 30 identifies the class, and the
    // manager context maps its render manager slot to that class ID. The record is asserted
    // because its factory is read through the pointer.
    const ClassRecord* record = Object::FindClassRecord(30);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ("RenderManager", Object::ClassNameOfID(30));
    EXPECT_NE(nullptr, record->factory);
    EXPECT_TRUE(Object::IsClassDerivedFrom(30, ClassID(GlobalGameManager)));
    EXPECT_EQ(30, GetManagerContext().m_ManagerClassIDs[ManagerContext::kRenderManager]);
    EXPECT_EQ(&manager, &GetRenderManager());
}

TEST_F(RenderManagerTest, StartsWithTheDefaultRectanglesAndEmptyLists)
{
    // A second manager is produced because the fixture's own may already have been given a window;
    // in the aspect test its cameras start at 1.5, which a 128 by 128 window would not give. It is
    // destroyed by hand at the end, since the fixture does not own it.
    RenderManager* fresh = Object::Produce<RenderManager>();
    EXPECT_EQ(Rectf(0.0f, 0.0f, 128.0f, 128.0f), fresh->GetWindowRect());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 128.0f, 128.0f), fresh->GetCaptureRect());
    EXPECT_EQ((std::vector<int>{ 0, 0, 128, 128 }), std::vector<int>(fresh->GetCurrentViewport(), fresh->GetCurrentViewport() + 4));
    EXPECT_TRUE(fresh->GetScreenCameras().empty());
    EXPECT_TRUE(fresh->GetOffscreenCameras().empty());
    EXPECT_EQ(nullptr, fresh->GetCurrentCamera());
    EXPECT_FALSE(fresh->IsInsideRenderOrCull());
    DestroySingleObject(fresh);
}

TEST_F(RenderManagerTest, TheCaptureRectangleIsTheWindowUnlessGiven)
{
    const Rectf window(0.0f, 0.0f, 480.0f, 320.0f);
    const Rectf capture(0.0f, 20.0f, 480.0f, 300.0f);
    // The capture rectangle is an optional pointer. The later call omits it, and the capture then
    // becomes the new window instead of keeping the 300 high rectangle given here.
    manager.SetWindowRect(window, &capture);
    EXPECT_EQ(window, manager.GetWindowRect());
    EXPECT_EQ(capture, manager.GetCaptureRect());
    manager.SetWindowRect(Rectf(10.0f, 5.0f, 320.0f, 480.0f));
    EXPECT_EQ(Rectf(10.0f, 5.0f, 320.0f, 480.0f), manager.GetCaptureRect());
    // Only the position is dropped: a window at (10, 5) sized 320 by 480 becomes (0, 0) with the
    // same size.
    EXPECT_EQ(Rectf(0.0f, 0.0f, 320.0f, 480.0f), manager.GetWindowRectAtOrigin());
}

TEST_F(RenderManagerTest, ANewWindowRefreshesTheScreenCamerasAspectOnly)
{
    Camera* screen = world.NewCamera("screen");
    Camera* fixed = world.NewCamera("fixed");
    // An aspect set explicitly turns off the automatic one for this camera, which is why it still
    // reads 2 after the window changes.
    fixed->SetAspect(2.0f);
    Camera* offscreen = world.NewCamera("offscreen");
    offscreen->SetTargetTexture(RenderTexturePPtr::FromInstanceID(world.NewRenderTexture(100, 100)->GetInstanceID()));
    // Half the width of a 100 by 100 texture is 50 by 100, so the aspect is 0.5. It comes from the
    // target and not from the window, so the new window must leave it alone.
    offscreen->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, offscreen->GetAspect());
    EXPECT_FLOAT_EQ(1.5f, screen->GetAspect());

    manager.SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f));
    EXPECT_FLOAT_EQ(320.0f / 480.0f, screen->GetAspect());
    EXPECT_FLOAT_EQ(2.0f, fixed->GetAspect());
    EXPECT_FLOAT_EQ(0.5f, offscreen->GetAspect());
}

TEST_F(RenderManagerTest, CamerasRenderByDepthAndEqualDepthsInTheOrderTheyWereAdded)
{
    world.NewCamera("A", 0.0f);
    world.NewCamera("B", 0.0f);
    world.NewCamera("C", -1.0f);
    world.NewCamera("D", 0.0f);
    world.NewCamera("E", 3.0f);
    // The list is already sorted before a pass runs: -1 first, then the three cameras at 0 in
    // creation order, then 3. The pass afterwards must follow that same order.
    EXPECT_EQ((Names{ "C", "A", "B", "D", "E" }), CameraNames(manager.GetScreenCameras()));
    manager.RenderCameras();
    EXPECT_EQ((Names{ "C", "A", "B", "D", "E" }), Rendered());
}

TEST_F(RenderManagerTest, ChangingTheDepthReordersAndDisablingRemoves)
{
    Camera* a = world.NewCamera("A", 0.0f);
    world.NewCamera("B", 1.0f);
    // Setting the depth of an enabled camera files it again at once: A goes from 0 to 2 and so
    // lands behind B at 1.
    a->SetDepth(2.0f);
    EXPECT_EQ((Names{ "B", "A" }), CameraNames(manager.GetScreenCameras()));
    a->SetEnabled(false);
    EXPECT_EQ((Names{ "B" }), CameraNames(manager.GetScreenCameras()));
    // A disabled camera keeps its depth without joining.
    a->SetDepth(-5.0f);
    EXPECT_EQ((Names{ "B" }), CameraNames(manager.GetScreenCameras()));
    a->SetEnabled(true);
    EXPECT_EQ((Names{ "A", "B" }), CameraNames(manager.GetScreenCameras()));
}

TEST_F(RenderManagerTest, ACameraDisabledByItsOwnPreCullIsCulledButNotRendered)
{
    Camera* a = world.NewCamera("A");
    world.NewCamera("B", 1.0f);
    world.ProbeOf(*a)->action = [a](const std::string& message) {
        if (message == "OnPreCull")
            a->SetEnabled(false);
    };
    manager.RenderCameras();
    // The order shows that a pass culls all its cameras before it renders the first one. A has
    // therefore had its cull message when it is disabled, and is left out only when rendering
    // reaches it.
    EXPECT_EQ((Names{ "A OnPreCull", "B OnPreCull", "B OnPreRender", "B OnPostRender" }), ProbeLog());
    // Its removal waited for the end of the pass.
    EXPECT_EQ((Names{ "B" }), CameraNames(manager.GetScreenCameras()));
    EXPECT_TRUE(manager.GetCamerasToRemove().empty());
}

TEST_F(RenderManagerTest, ACameraEnabledDuringAPassDrawsFromTheNextPass)
{
    // With depth -1 this camera sorts ahead of A, so its place in the second pass proves that it
    // was inserted by depth and not appended.
    Camera* late = world.NewCamera("Late", -1.0f);
    late->SetEnabled(false);
    Camera* a = world.NewCamera("A");
    world.ProbeOf(*a)->action = [late](const std::string& message) {
        if (message == "OnPreRender")
        {
            late->SetEnabled(true);
            // Enabled twice in the pass: applying it twice is applying it once.
            late->SetEnabled(false);
            late->SetEnabled(true);
        }
    };
    manager.RenderCameras();
    EXPECT_EQ((Names{ "A" }), Rendered());
    EXPECT_TRUE(manager.GetCamerasToAdd().empty());
    EXPECT_EQ((Names{ "Late", "A" }), CameraNames(manager.GetScreenCameras()));
    // The log still holds the first pass, and Rendered reads all of it. The action is dropped as
    // well, otherwise the second pass would toggle the late camera again.
    ProbeLog().clear();
    world.ProbeOf(*a)->action = nullptr;
    manager.RenderCameras();
    EXPECT_EQ((Names{ "Late", "A" }), Rendered());
}

TEST_F(RenderManagerTest, PendingListsKeepTheirRulesWhileInsideAPass)
{
    Camera* a = world.NewCamera("A");
    Camera* b = world.NewCamera("B", 1.0f);
    world.ProbeOf(*a)->action = [&](const std::string& message) {
        if (message != "OnPreRender")
            return;
        // B is still in the screen list during the pass, so each toggle only moves it between the
        // pending lists. Ending on a disable leaves one removal, and the enable further down turns
        // that into one addition.
        b->SetEnabled(false);
        b->SetEnabled(true);
        b->SetEnabled(false);
        // At most once among the removals, never in both pending lists.
        EXPECT_EQ((Names{ "B" }), CameraNames(manager.GetCamerasToRemove()));
        EXPECT_TRUE(manager.GetCamerasToAdd().empty());
        b->SetEnabled(true);
        EXPECT_TRUE(manager.GetCamerasToRemove().empty());
        EXPECT_EQ((Names{ "B" }), CameraNames(manager.GetCamerasToAdd()));
        EXPECT_TRUE(manager.IsInsideRenderOrCull());
    };
    manager.RenderCameras();
    EXPECT_FALSE(manager.IsInsideRenderOrCull());
    // B is enabled again before its turn comes, so it draws in this very pass. Applying its
    // pending addition afterwards must not list it twice.
    EXPECT_EQ((Names{ "A", "B" }), Rendered());
    EXPECT_EQ((Names{ "A", "B" }), CameraNames(manager.GetScreenCameras()));
}

TEST_F(RenderManagerTest, ACameraDestroyedDuringAPassIsPassedByAndDropped)
{
    Camera* a = world.NewCamera("A");
    Camera* b = world.NewCamera("B", 1.0f);
    world.NewCamera("C", 2.0f);
    world.ProbeOf(*a)->action = [b](const std::string& message) {
        if (message != "OnPreRender")
            return;
        GameObject& go = b->GetGameObject();
        // The component is detached first, so that the game object does not keep a pointer to a
        // destroyed camera.
        go.RemoveComponentAtIndex(go.GetComponentIndex(b));
        DestroySingleObject(b);
    };
    manager.RenderCameras();
    EXPECT_EQ((Names{ "A", "C" }), Rendered());
    EXPECT_EQ((Names{ "A", "C" }), CameraNames(manager.GetScreenCameras()));
}

TEST_F(RenderManagerTest, TargetTexturesMoveCamerasBetweenTheListsAndTheOffscreenPassRunsThem)
{
    Camera* a = world.NewCamera("A");
    Camera* b = world.NewCamera("B", 1.0f);
    StandInRenderTexture* texture = world.NewRenderTexture(64, 64);
    // Giving an enabled camera a target moves it from the screen list to the off-screen list
    // straight away, with no pass needed.
    b->SetTargetTexture(RenderTexturePPtr::FromInstanceID(texture->GetInstanceID()));
    EXPECT_EQ((Names{ "A" }), CameraNames(manager.GetScreenCameras()));
    EXPECT_EQ((Names{ "B" }), CameraNames(manager.GetOffscreenCameras()));

    // Four unlike values, so that a viewport that was reset, or restored with its parts mixed up,
    // would show.
    const int viewport[4] = { 1, 2, 3, 4 };
    manager.SetCurrentViewport(viewport);
    manager.RenderOffscreenCameras();
    EXPECT_EQ((Names{ "B" }), Rendered());
    // The off-screen pass leaves the screen viewport as it found it.
    EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), std::vector<int>(manager.GetCurrentViewport(), manager.GetCurrentViewport() + 4));

    // A dangling target makes the camera a screen camera.
    world.DestroyTexture(texture);
    // B already had depth 1, so this does not change its order; it goes back to the screen list
    // and sorts after A.
    b->SetDepth(1.0f);
    EXPECT_EQ((Names{ "A", "B" }), CameraNames(manager.GetScreenCameras()));
    (void)a;
}

TEST_F(RenderManagerTest, TheCurrentCameraRules)
{
    Camera* a = world.NewCamera("A");
    Camera* b = world.NewCamera("B", 1.0f);
    StandInRenderTexture* first = world.NewRenderTexture(64, 64);
    StandInRenderTexture* second = world.NewRenderTexture(32, 32);

    // Re-targeted from one texture to another: it stays current.
    b->SetTargetTexture(RenderTexturePPtr::FromInstanceID(first->GetInstanceID()));
    manager.SetCurrentCamera(b);
    b->SetTargetTexture(RenderTexturePPtr::FromInstanceID(second->GetInstanceID()));
    EXPECT_EQ(b, manager.GetCurrentCamera());
    // From a texture to the screen: removing it made the first screen camera current.
    b->SetTargetTexture(RenderTexturePPtr());
    EXPECT_EQ(a, manager.GetCurrentCamera());

    manager.SetCurrentCamera(b);
    // When the current camera leaves, the first remaining screen camera takes over, and once none
    // remains the current camera is null.
    b->SetEnabled(false);
    EXPECT_EQ(a, manager.GetCurrentCamera());
    a->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetCurrentCamera());
}

TEST_F(RenderManagerTest, TheRenderPassLeavesTheLastCameraCurrent)
{
    world.NewCamera("A");
    Camera* b = world.NewCamera("B", 1.0f);
    manager.RenderCameras();
    EXPECT_EQ(b, manager.GetCurrentCamera());
}

// A renderable whose draw does nothing; the test needs only its address, to tell entries apart.
class NamedRenderable : public Renderable
{
public:
    void RenderRenderable(int) override {}
};

TEST_F(RenderManagerTest, RenderablesAreKeptByQueueAndRemovedWithEveryEntry)
{
    // The projector is registered under two queues, 2501 and 2000, out of order. Iteration must
    // give 2000, 2501, 3000, and a single removal must take out both of its entries.
    NamedRenderable projector, halo;
    manager.AddRenderable(2501, &projector);
    manager.AddRenderable(3000, &halo);
    manager.AddRenderable(2000, &projector);
    std::vector<std::pair<int, Renderable*> > entries(manager.GetRenderables().begin(), manager.GetRenderables().end());
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(2000, entries[0].first);
    EXPECT_EQ(2501, entries[1].first);
    EXPECT_EQ(&halo, entries[2].second);
    manager.RemoveRenderable(&projector);
    ASSERT_EQ(1u, manager.GetRenderables().size());
    EXPECT_EQ(&halo, manager.GetRenderables().begin()->second);
}

// A render-object callback that writes its name to a log shared with the others and then runs an
// optional action. It holds the log by reference, so the log must outlive it. The name is written
// first, so a callback that removes itself is still recorded.
class RecordingCallback : public RenderObjectCallback
{
public:
    RecordingCallback(const std::string& inName, std::vector<std::string>& inLog) : name(inName), log(inLog) {}
    bool HasScriptInstance() const override { return live; }
    void InvokeOnRenderObject() override
    {
        log.push_back(name);
        // Calling an empty std::function throws, and callbacks without an action leave it empty.
        if (action)
            action();
    }
    std::string name;
    std::vector<std::string>& log;
    // Reported as the script instance's presence; the test turns it off for the callback that is
    // not expected to run.
    bool live = true;
    std::function<void()> action;
};

TEST_F(RenderManagerTest, OnRenderObjectCallbacksSurviveRemovalOfThemselvesAndTheNext)
{
    std::vector<std::string> log;
    RecordingCallback a("a", log), b("b", log), c("c", log), d("d", log), dead("dead", log);
    for (RecordingCallback* callback : { &a, &b, &dead, &c, &d })
        manager.AddOnRenderObject(*callback);
    dead.live = false;
    a.action = [&]() { manager.RemoveOnRenderObject(a); };
    // B removes the entry right after itself and the one after that, so the walk cannot rely on a
    // next position fetched before the call. In the second round b repeats both removals on
    // entries already gone, which must do nothing.
    b.action = [&]() { manager.RemoveOnRenderObject(dead); manager.RemoveOnRenderObject(c); };
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ((Names{ "a", "b", "d" }), log);
    log.clear();
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ((Names{ "b", "d" }), log);
}

TEST_F(RenderManagerTest, ThePlainFunctionsDoNothingWithoutAManager)
{
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    RenderManagerRenderOffscreenCameras();
    RenderManagerRenderScreenCameras();
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), GetRenderManagerWindowRect());
    // The manager is registered again so the same calls can be seen to reach it, this time giving
    // the 10 by 10 window.
    SetManagerInContext(ManagerContext::kRenderManager, &manager);
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 10.0f, 10.0f), GetRenderManagerWindowRect());
}
TEST_F(RenderManagerTest, TheCurrentCamerasPixelRectangleIsWhatRenderTexturesSizeTheirTemporariesBy)
{
    Rectf rect;
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    // There are two ways to have no rectangle: no manager registered, and a manager without a
    // current camera. Both must return false.
    EXPECT_FALSE(GetCurrentCameraScreenViewportRect(rect));
    SetManagerInContext(ManagerContext::kRenderManager, &manager);
    manager.SetCurrentCamera(nullptr);
    EXPECT_FALSE(GetCurrentCameraScreenViewportRect(rect));

    manager.SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    Camera* camera = world.NewCamera("cam");
    // Half of the 480 wide window is 240, and the full height is 320.
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    manager.SetCurrentCamera(camera);
    ASSERT_TRUE(GetCurrentCameraScreenViewportRect(rect));
    EXPECT_EQ(camera->GetScreenViewportRect(), rect);
    EXPECT_FLOAT_EQ(240.0f, rect.width);
    EXPECT_FLOAT_EQ(320.0f, rect.height);
}

TEST_F(RenderManagerTest, TheScreenViewportIsTheWindowRoundedToPixels)
{
    struct Case
    {
        Rectf window;
        int viewport[4];
    };
    // Each of the four numbers is rounded by itself, and the size is not taken from rounded edges.
    // In the second case the right edge is 0.4 + 479.4 = 479.8, which would round to 480, yet the
    // expected width is 479, from 479.4 alone. A half goes up, as 319.5 gives 320, and -0.6 gives
    // -1.
    const Case cases[] = {
        { Rectf(0.0f, 0.0f, 480.0f, 320.0f), { 0, 0, 480, 320 } },
        { Rectf(0.4f, 0.6f, 479.4f, 319.5f), { 0, 1, 479, 320 } },
        { Rectf(-0.6f, -0.4f, 10.49f, 0.0f), { -1, 0, 10, 0 } },
    };
    SetManagerInContext(ManagerContext::kRenderManager, &manager);
    for (const Case& c : cases)
    {
        manager.SetWindowRect(c.window);
        int viewport[4] = {};
        GetRenderManagerScreenViewport(viewport);
        // Copied into vectors because comparing plain arrays would compare their addresses.
        EXPECT_EQ(std::vector<int>(c.viewport, c.viewport + 4), std::vector<int>(viewport, viewport + 4));
    }
}
} // namespace
