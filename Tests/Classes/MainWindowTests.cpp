/*
 * Checks how the shell builds its main window and GL surface, and how it keeps view, status bar,
 * surface and engine in step when the orientation changes. A test sets the engine's side in
 * gFakeEngine and the system's side through Device, Screen or the shared ShellState, then drives
 * the change with CreateMainWindow, UpdateOrientation or a physical turn, and reads back what
 * resulted. Orientations are the numbers 1 to 4, of which 3 and 4 are landscape; a request of 5
 * means automatic. Work that was posted takes effect only when the main run loop runs, so several
 * tests check the state on both sides of RunInMode.
 */
#include "Classes/EAGLView.h"
#include "Classes/GLSurface.h"
#include "Classes/MainWindow.h"
#include "Classes/ZorvaViewController.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TouchScreen.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Tests/Classes/ShellTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const float kPi = 3.14159265358979323846f;

// Adds nothing to ShellFixture; it exists because TEST_F uses the fixture class's name as the
// suite name.
class MainWindowTest : public ShellFixture
{
};

// Text for failure messages, in the order a b c d tx ty. std::to_string prints six decimals, so
// the tiny remainder that a float sine or cosine leaves instead of zero shows as 0.000000.
std::string Describe(const AffineTransform& t)
{
    return "(" + std::to_string(t.a) + " " + std::to_string(t.b) + " " + std::to_string(t.c) + " " +
        std::to_string(t.d) + " " + std::to_string(t.tx) + " " + std::to_string(t.ty) + ")";
}

// Origin first, then size: a landscape rectangle reads as x, y, 480, 320.
std::string Describe(const ViewRect& r)
{
    return "(" + std::to_string(r.origin.x) + " " + std::to_string(r.origin.y) + " " + std::to_string(r.size.width) +
        " " + std::to_string(r.size.height) + ")";
}
} // namespace

TEST_F(MainWindowTest, OrientationTransformAndBoundsFollowTheTable)
{
    // The expected bounds below rest on this size: portrait rows repeat it, landscape rows swap it
    // to 480 by 320.
    Screen::Main().SetBounds(320, 480);
    const struct
    {
        int orientation;
        AffineTransform transform;
        ViewRect bounds;
    } rows[] = {
        {1, AffineTransform::Identity(), MakeViewRect(0, 0, 320, 480)},
        {2, AffineTransform::MakeRotation(kPi), MakeViewRect(0, 0, 320, 480)},
        {3, AffineTransform::MakeRotation(kPi / 2), MakeViewRect(0, 0, 480, 320)},
        {4, AffineTransform::MakeRotation(-kPi / 2), MakeViewRect(0, 0, 480, 320)},
        // Outside 1-4: as portrait.
        {0, AffineTransform::Identity(), MakeViewRect(0, 0, 320, 480)},
        {5, AffineTransform::Identity(), MakeViewRect(0, 0, 320, 480)},
    };
    // The row's orientation goes into the message because a failed EXPECT lets the loop go on, and
    // the values alone would not tell which row failed.
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.transform, OrientationTransform(row.orientation))
            << row.orientation << ": " << Describe(OrientationTransform(row.orientation));
        EXPECT_EQ(row.bounds, OrientationBounds(row.orientation))
            << row.orientation << ": " << Describe(OrientationBounds(row.orientation));
    }
    // A quarter turn takes the landscape bounds' corner onto the portrait screen's.
    const ViewPoint corner = OrientationTransform(3).Apply(MakeViewPoint(240, 160));
    // (240, 160) is half of 480 by 320, so it is the corner as seen from the centre. A turn by
    // pi/2 maps (x, y) to (-y, x), giving (-160, 240), whose sizes are half of 320 by 480.
    EXPECT_EQ(MakeViewPoint(-160, 240), corner);
}

TEST_F(MainWindowTest, DesiredOrientationIsTheRequestOrInAutomaticModeTheSystemsProposal)
{
    // The result is true only when there is an orientation to take and it differs from the applied
    // one. {4, 3, 3} turns to 4, since a fixed request outranks the proposal of 3; {5, 3, 3}
    // stays, since the proposal is already applied.
    const struct
    {
        int requested;
        int proposed;
        int applied;
        bool turns;
        int orientation;
    } rows[] = {
        {1, 0, 1, false, 1},
        {3, 0, 1, true, 3},
        {4, 3, 3, true, 4},
        {2, 4, 2, false, 2},
        // Automatic: the system's last proposal, none before the first.
        {5, 0, 1, false, 0},
        {5, 4, 1, true, 4},
        {5, 3, 3, false, 3},
        // No request at all.
        {0, 4, 1, false, 0},
    };
    ShellState& state = GetShellState();
    for (const auto& row : rows)
    {
        gFakeEngine.requestedOrientation = row.requested;
        state.osProposedOrientation = row.proposed;
        state.appliedOrientation = row.applied;
        // -1 is not an expected value in the table, so the out parameter must be written even in
        // the rows where the function returns false.
        int orientation = -1;
        EXPECT_EQ(row.turns, GetDesiredOrientation(orientation)) << row.requested << " " << row.proposed;
        EXPECT_EQ(row.orientation, orientation) << row.requested << " " << row.proposed;
    }
}

TEST_F(MainWindowTest, AutorotationAnswersFollowTheRequestTheMaskAndTheSettings)
{
    // A row is the engine's request and settings, the shell's two flags, the orientation the
    // system offers, and then the two results: the answer given to the system and the proposal
    // left behind. The two can differ: with {5, 15, false, false, true, 4} the system is told no,
    // yet 4 is kept for the engine to apply later.
    const struct
    {
        int requested;
        int allowedMask;
        bool useOS;
        bool forced;
        bool notificationPosted;
        int offered;
        bool answer;
        int proposed;  // osProposedOrientation afterwards (starts at 0)
    } rows[] = {
        // A fixed request: only that orientation, whatever else holds.
        {3, 15, true, true, false, 3, true, 0},
        {3, 15, true, true, false, 4, false, 0},
        {1, 0, false, false, true, 1, true, 0},
        // Offered values outside 2-4 are portrait.
        {1, 15, false, false, true, 0, true, 0},
        {1, 15, false, false, true, 6, true, 0},
        // Automatic: a bit outside the mask is refused and not proposed.
        {5, 1 | 2, true, false, false, 3, false, 0},
        {5, 4, true, false, false, 4, false, 0},
        // Landscape left (3) is bit 4, landscape right (4) bit 8.
        {5, 4, true, false, false, 3, true, 3},
        {5, 8, true, false, false, 4, true, 4},
        // Allowed: proposed, and turned by the system when forced or following the system.
        {5, 15, false, true, true, 2, true, 2},
        {5, 15, false, false, true, 4, false, 4},
        {5, 15, false, false, false, 4, true, 4},
        {5, 15, false, false, true, 6, false, 1},
    };
    ShellState& state = GetShellState();
    // One controller serves all the rows, so what a row depends on has to be set again inside the
    // loop.
    ZorvaViewController controller;
    for (const auto& row : rows)
    {
        gFakeEngine.requestedOrientation = row.requested;
        gFakeEngine.allowedAutorotationMask = row.allowedMask;
        gFakeEngine.useOSAutorotation = row.useOS;
        state.orientationChangeForced = row.forced;
        state.orientationNotificationPosted = row.notificationPosted;
        // Back to 0 for each row; otherwise a refused offer could not be told from a proposal left
        // by the row before.
        state.osProposedOrientation = 0;
        EXPECT_EQ(row.answer, controller.ShouldAutorotateToInterfaceOrientation(row.offered))
            << "requested " << row.requested << " mask " << row.allowedMask << " offered " << row.offered;
        EXPECT_EQ(row.proposed, state.osProposedOrientation)
            << "requested " << row.requested << " mask " << row.allowedMask << " offered " << row.offered;
    }
}

TEST_F(MainWindowTest, CreatesTheKeyWindowWithTheDrawableViewItsControllerAndTheSurface)
{
    // Set before the window is made, because full screen layout is chosen during creation; the
    // test after this one leaves it alone and expects no such layout.
    GetShellState().osAtLeast30 = true;
    gFakeEngine.useOSAutorotation = true;
    // ASSERT rather than EXPECT: the lines below dereference the window, the controller and the
    // context.
    ASSERT_TRUE(CreateMainWindow());

    const ShellState& state = GetShellState();
    Window* window = state.mainWindow.get();
    EXPECT_EQ(window, SharedApplication::Get().GetKeyWindow());
    EXPECT_FALSE(window->IsHidden());
    ZorvaViewController* controller = GetMainViewController();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->GetWantsFullScreenLayout());
    // GetView hands out a plain View pointer, so the cast is what shows that the view is the
    // drawable kind.
    auto* view = dynamic_cast<EAGLView*>(controller->GetView());
    ASSERT_NE(view, nullptr);
    // The count is asserted before the index below is used, and it also rules out a second subview
    // lying over the drawable one.
    ASSERT_EQ(1u, window->GetSubviews().size());
    EXPECT_EQ(view, window->GetSubviews()[0].get());
    EXPECT_EQ(MakeViewRect(0, 0, 320, 480), view->GetFrame());
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    EXPECT_TRUE(view->IsExclusiveTouch());
    ASSERT_NE(view->GetDrawableLayer(), nullptr);
    EXPECT_TRUE(view->GetDrawableLayer()->IsOpaque());

    ASSERT_NE(state.context, nullptr);
    EXPECT_EQ(kGLContextAPIOpenGLES2, state.context->GetAPI());
    EXPECT_EQ(state.context.get(), GLContext::GetCurrent());
    EXPECT_EQ(state.context.get(), GetShellGLContext());
    EXPECT_TRUE(state.surfaceCreated);
    const GLSurface& surface = GetMainGLSurface();
    EXPECT_EQ(320.0f, surface.width);
    EXPECT_EQ(480.0f, surface.height);
    EXPECT_EQ(static_cast<GLenum>(GL_RGBA8_OES), surface.colorFormat);
    EXPECT_EQ(static_cast<GLenum>(GL_DEPTH_COMPONENT16_OES), surface.depthFormat);
    EXPECT_NE(0u, surface.framebuffer);
    GLint viewport[4] = {};
    // GL_VIEWPORT yields x, y, width and height, so elements 2 and 3 are the size that has to
    // match the surface.
    gGL.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(320, viewport[2]);
    EXPECT_EQ(480, viewport[3]);

    // Following the system's autorotation, the device's orientation is not asked for.
    EXPECT_FALSE(state.orientationNotificationPosted);
    EXPECT_EQ(0u, RunLoop::Main().GetPendingSourceCount(kRunLoopDefaultMode));

    // The window, controller and view pointers taken above are not used from here on; the checks
    // ask the global getters again, which must now report nothing.
    DestroyWindowAndContext();
    EXPECT_EQ(nullptr, GetMainViewController());
    EXPECT_EQ(nullptr, SharedApplication::Get().GetKeyWindow());
    EXPECT_EQ(nullptr, GetShellGLContext());
    EXPECT_EQ(0u, GetMainGLSurface().framebuffer);
    EXPECT_FALSE(GetShellState().surfaceCreated);
}

TEST_F(MainWindowTest, SixteenBitColourAndNoFullScreenLayoutBeforeSystemThree)
{
    // This switch alone decides the colour format here: the test above leaves it as the fake sets
    // it and gets GL_RGBA8_OES.
    gFakeEngine.use32BitDisplayBuffer = false;
    ASSERT_TRUE(CreateMainWindow());
    EXPECT_FALSE(GetMainViewController()->GetWantsFullScreenLayout());
    EXPECT_EQ(static_cast<GLenum>(GL_RGB565_OES), GetMainGLSurface().colorFormat);
}

TEST_F(MainWindowTest, TurningItselfTheEngineHearsTheDevicesOrientationOnceStartUpIsDone)
{
    // Automatic orientation, the engine turns the view: the device is held in
    // landscape when the player starts.
    gFakeEngine.requestedOrientation = 5;
    // The device is already generating notifications and lying in landscape before the window
    // exists, so this covers a turn that happened before start-up and not one made afterwards.
    Device::Current().BeginGeneratingOrientationNotifications();
    Device::Current().SetPhysicalOrientation(3);
    ASSERT_TRUE(CreateMainWindow());

    const ShellState& state = GetShellState();
    EXPECT_TRUE(state.orientationNotificationPosted);
    // Creation has only posted the orientation. The controller hears of it when the main loop
    // runs, so the proposal is still 0 at this point.
    EXPECT_EQ(0, state.osProposedOrientation);
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    // The controller refused the system's turn but kept its proposal...
    EXPECT_EQ(3, state.osProposedOrientation);
    // Refusing leaves the interface at 1 while the proposal is 3; that difference is what makes
    // the UpdateOrientation call below turn the view.
    EXPECT_EQ(1, GetMainViewController()->GetInterfaceOrientation());
    EXPECT_EQ(1, state.appliedOrientation);
    // ...which the next orientation step applies.
    UpdateOrientation();
    EXPECT_EQ(3, state.appliedOrientation);
    EXPECT_EQ(3, SharedApplication::Get().GetStatusBarOrientation());
}

TEST_F(MainWindowTest, TurningBetweenPortraitAndLandscapeRendersTwoHiddenFramesThenPresentsOnce)
{
    // Makes the fake's frame steps draw, so that the presented picture can be examined further
    // down.
    gFakeEngine.frameStepsRender = true;
    ASSERT_TRUE(CreateMainWindow());
    gFakeEngine.requestedOrientation = 3;
    // Read after creation, so that frames presented while the window was being made do not count
    // towards the single present expected from the turn.
    const uint64_t presentedBefore = GetPresentedFrameCount();

    UpdateOrientation();

    // The order matters as well as the count: the engine is told of orientation 3 before it
    // renders, so both frames are drawn for the new shape.
    EXPECT_EQ((std::vector<std::string>{"apply 3", "frame", "frame"}), gFakeEngine.trace);
    EXPECT_EQ((std::vector<bool>{true, true}), gFakeEngine.framesSuppressed);
    // Suppression has to end with the turn, or later frames would stay hidden too.
    EXPECT_FALSE(presentSuppressed);
    ASSERT_EQ(presentedBefore + 1, GetPresentedFrameCount());
    GLPresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(frame));
    EXPECT_EQ(480, frame.width);
    EXPECT_EQ(320, frame.height);
    // The second hidden frame is the one shown.
    ASSERT_FALSE(frame.pixels.empty());
    // The picture is judged by the first three bytes of its first pixel; the ASSERT above keeps
    // these indexes in range.
    EXPECT_EQ(0, frame.pixels[0]);
    EXPECT_EQ(255, frame.pixels[1]);
    EXPECT_EQ(0, frame.pixels[2]);

    const GLSurface& surface = GetMainGLSurface();
    EXPECT_EQ(480.0f, surface.width);
    EXPECT_EQ(320.0f, surface.height);
    View* view = GetMainViewController()->GetView();
    EXPECT_EQ(OrientationTransform(3), view->GetTransform());
    // Bounds are in the view's own turned coordinates, so they are landscape, while the frame
    // checked below is the box that the turned view fills in its parent: 480 by 320 after a
    // quarter turn covers 320 by 480.
    EXPECT_EQ(MakeViewRect(0, 0, 480, 320), view->GetBounds());
    // On screen the turned view still covers the portrait screen.
    EXPECT_EQ(MakeViewRect(0, 0, 320, 480), view->GetFrame());
    EXPECT_EQ(3, SharedApplication::Get().GetStatusBarOrientation());
    EXPECT_EQ(3, GetShellState().appliedOrientation);

    // Within the landscape kind the surface keeps its buffers: no frames, no present.
    gFakeEngine.trace.clear();
    // Copied by value because surface is a reference to the live object, and comparing it with
    // itself later would prove nothing.
    const GLuint landscapeFramebuffer = surface.framebuffer;
    gFakeEngine.requestedOrientation = 4;
    UpdateOrientation();
    EXPECT_EQ((std::vector<std::string>{"apply 4"}), gFakeEngine.trace);
    EXPECT_EQ(presentedBefore + 1, GetPresentedFrameCount());
    EXPECT_EQ(landscapeFramebuffer, surface.framebuffer);
    EXPECT_EQ(480.0f, surface.width);
    EXPECT_EQ(OrientationTransform(4), view->GetTransform());
    EXPECT_EQ(4, SharedApplication::Get().GetStatusBarOrientation());

    // Nothing to do once the view has the requested orientation.
    gFakeEngine.trace.clear();
    // The request is still 4 and 4 is applied, so not even the engine's apply call may be
    // repeated.
    UpdateOrientation();
    EXPECT_TRUE(gFakeEngine.trace.empty());
}

TEST_F(MainWindowTest, TheWindowIsMadeInTheRequestedOrientationSoNoRepaintTurnsIt)
{
    const struct
    {
        int requested;
        int applied;
        float width, height;
    } rows[] = {
        {3, 3, 480, 320},
        {4, 4, 480, 320},
        {2, 2, 320, 480},
        {1, 1, 320, 480},
        // Automatic: nothing proposed yet, so portrait until the system proposes.
        {5, 1, 320, 480},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.requested);
        // The rows share global state, so the previous window goes first, and then the status bar,
        // the fake engine and the applied orientation are put back. Without that, row {4, 4} would
        // start from the 3 left by the row before it.
        DestroyWindowAndContext();
        SharedApplication::Get().SetStatusBarOrientation(1);
        gFakeEngine = FakeEngine();
        gFakeEngine.frameStepsRender = true;
        gFakeEngine.requestedOrientation = row.requested;
        GetShellState().appliedOrientation = 1;
        ASSERT_TRUE(CreateMainWindow());

        // The view, the status bar and the surface are of the orientation from the start.
        View* view = GetMainViewController()->GetView();
        EXPECT_EQ(OrientationTransform(row.applied), view->GetTransform());
        EXPECT_EQ(MakeViewRect(0, 0, row.width, row.height), view->GetBounds());
        EXPECT_EQ(MakeViewRect(0, 0, 320, 480), view->GetFrame());
        EXPECT_EQ(row.applied, SharedApplication::Get().GetStatusBarOrientation());
        EXPECT_EQ(row.applied, GetShellState().appliedOrientation);
        EXPECT_EQ(row.width, GetMainGLSurface().width);
        EXPECT_EQ(row.height, GetMainGLSurface().height);

        // So the orientation step finds nothing to do: no hidden frames, no extra present.
        const uint64_t presentedBefore = GetPresentedFrameCount();
        UpdateOrientation();
        // The trace has not been cleared since the fake was replaced, so an empty one also shows
        // that creating the window made no apply call and ran no frame step.
        EXPECT_TRUE(gFakeEngine.trace.empty());
        EXPECT_EQ(presentedBefore, GetPresentedFrameCount());
    }
}

TEST_F(MainWindowTest, AVisibleKeyboardIsPutAwayForARotationAndComesUpAgainInTheNewOrientation)
{
    ASSERT_TRUE(CreateMainWindow());
    SetMainWindow(GetShellState().mainWindow.get());
    OpenKeyboard(0, true, false, false, false, "");
    // Opening the keyboard takes effect through the run loop, so visibility is asserted only after
    // this run.
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    ASSERT_TRUE(IsKeyboardVisible());
    KeyboardDelegate& keyboard = *GetKeyboardDelegate();
    EXPECT_EQ(GetMainViewController()->GetView(), keyboard.fieldToolbar->GetSuperview());
    // The toolbar sits directly on the keyboard: 216 + 48 = 264, which leaves 480 - 264 = 216
    // units below it on the portrait screen.
    EXPECT_EQ(MakeViewRect(0, 216, 320, 48), keyboard.fieldToolbar->GetFrame());

    std::vector<bool> toolbarHiddenInFrames;
    // A lambda without captures can reach a static but not a plain local, so the hook writes
    // through this pointer, which is set to the current vector on each run.
    static std::vector<bool>* record;
    record = &toolbarHiddenInFrames;
    // The setter returns the table it replaces, so an empty one is installed for a moment just to
    // fetch the current calls. The copy changes only the frame step and leaves the others going to
    // the fake; the fetched table is put back after the turn.
    ShellEngineCalls calls = SetShellEngineCalls(ShellEngineCalls());
    ShellEngineCalls recording = calls;
    recording.runPlayerLoopStep = [] { record->push_back(GetKeyboardDelegate()->fieldToolbar->IsHidden()); };
    SetShellEngineCalls(recording);
    gFakeEngine.requestedOrientation = 3;
    UpdateOrientation();
    SetShellEngineCalls(calls);

    EXPECT_EQ((std::vector<bool>{true, true}), toolbarHiddenInFrames) << "hidden while the turned frames render";
    EXPECT_FALSE(IsKeyboardVisible()) << "the keyboard goes down and comes up again";
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(GetKeyboardArea() == Rectf(0, 158, 480, 162));
    // The same stacking in landscape: 110 + 48 = 158, where the keyboard area begins, and 158 +
    // 162 = 320, the height of the turned screen.
    EXPECT_EQ(MakeViewRect(0, 110, 480, 48), keyboard.fieldToolbar->GetFrame());
    EXPECT_FALSE(keyboard.fieldToolbar->IsHidden());
}

TEST_F(MainWindowTest, SystemRotationAppliesTheOrientationAndRebuildsTheSurfaceOnAChangeOfKindOrWhenForced)
{
    // Every rebuild begins by waiting for the graphics device.
    static int surfaceDestroyed;
    // A static keeps its value when the test is repeated in one process, so it is cleared by hand.
    surfaceDestroyed = 0;
    GLSurfaceEngineCalls counting = {};
    counting.finishRendering = [] { ++surfaceDestroyed; };
    // Installed before the window is made, so the counts below include creation as well; the
    // previous calls are put back at the end of the test.
    const GLSurfaceEngineCalls previous = SetGLSurfaceEngineCalls(counting);

    gFakeEngine.requestedOrientation = 5;
    // With the system's autorotation in use, a physical turn runs through the controller within
    // SetPhysicalOrientation itself, which is why the checks follow it with no run of the main
    // loop.
    gFakeEngine.useOSAutorotation = true;
    Device& device = Device::Current();
    device.BeginGeneratingOrientationNotifications();
    ASSERT_TRUE(CreateMainWindow());
    const GLSurface& surface = GetMainGLSurface();

    device.SetPhysicalOrientation(4);
    EXPECT_EQ(4, GetShellState().appliedOrientation);
    EXPECT_EQ(4, GetMainViewController()->GetInterfaceOrientation());
    EXPECT_EQ((std::vector<std::string>{"apply 4"}), gFakeEngine.trace);
    // One rebuild in total, for the change from portrait to landscape: making the first surface
    // did not count as one.
    EXPECT_EQ(1, surfaceDestroyed);
    EXPECT_EQ(480.0f, surface.width);
    EXPECT_EQ(320.0f, surface.height);
    EXPECT_NE(0u, surface.framebuffer);
    // The shell's own step has nothing left to do.
    gFakeEngine.trace.clear();
    UpdateOrientation();
    EXPECT_TRUE(gFakeEngine.trace.empty());

    // Same kind: the buffers stay...
    device.SetPhysicalOrientation(3);
    EXPECT_EQ(3, GetShellState().appliedOrientation);
    EXPECT_EQ((std::vector<std::string>{"apply 3"}), gFakeEngine.trace);
    // 4 to 3 stays within landscape at 480 by 320, so the engine is told but the count remains 1.
    EXPECT_EQ(1, surfaceDestroyed);

    // ...unless the movie layer forced the change; the flag lasts one rotation.
    SetOrientationChangeForced(true);
    device.SetPhysicalOrientation(4);
    // This turn is again landscape to landscape, so only the forced flag can account for the
    // second rebuild.
    EXPECT_EQ(2, surfaceDestroyed);
    EXPECT_FALSE(GetShellState().orientationChangeForced);
    EXPECT_EQ(480.0f, surface.width);
    EXPECT_NE(0u, surface.framebuffer);
    // The same kind of turn once more, now with the flag used up: the count has to stay at 2.
    device.SetPhysicalOrientation(3);
    EXPECT_EQ(2, surfaceDestroyed);

    SetGLSurfaceEngineCalls(previous);
}

TEST_F(MainWindowTest, TouchesReachTheInputLayerInTheOrientationTheViewIsTurnedTo)
{
    ResetPlatformInputState();
    CreateScreenManager();
    SetScreenSize(320, 480);
    // The unique_ptr keeps ownership and the context gets only the raw pointer, so the context
    // entry has to be cleared before this goes out of scope at the end of the test.
    std::unique_ptr<InputManager> input(new InputManager(&GetDefaultAllocator(), kCreateObjectDefault));
    SetManagerInContext(ManagerContext::kInputManager, input.get());
    ASSERT_TRUE(CreateMainWindow());
    SetMainWindow(GetShellState().mainWindow.get());
    InitPlatformInput();

    TouchScreen screen;
    TouchRecord touch = {};
    screen.Report({FingerChange{0, kTouchPhaseBegan, MakeViewPoint(10, 20), 1}}, 0.1);
    UpdatePlatformInput();
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(10.0f, touch.positionX);
    // View coordinates grow downwards and input positions upwards: 480 - 20 = 460.
    EXPECT_EQ(460.0f, touch.positionY);
    // Finger 0 is lifted and the input updated before the turn, so that exactly two touches are
    // active in the landscape part.
    screen.Report({FingerChange{0, kTouchPhaseEnded, MakeViewPoint(0, 0), 1}}, 0.2);
    UpdatePlatformInput();

    // The engine turns the view to landscape; the screen manager follows.
    gFakeEngine.requestedOrientation = 3;
    UpdateOrientation();
    // The test sets the new size itself, and it has to come before the touches below, whose
    // expected heights are measured against 320.
    SetScreenSize(480, 320);
    // The user touches near the top left of the landscape screen, and near
    // its bottom right.
    screen.Report({FingerChange{1, kTouchPhaseBegan, MakeViewPoint(10, 20), 1},
                   FingerChange{2, kTouchPhaseBegan, MakeViewPoint(470, 300), 1}},
                  0.3);
    UpdatePlatformInput();
    ASSERT_EQ(2, GetActiveTouchCount());
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(10.0f, touch.positionX);
    // The flip now uses the landscape height: 320 - 20 = 300 for the first finger and 320 - 300 =
    // 20 for the second. The x values pass through unchanged, as the points are given the way the
    // user sees the turned screen.
    EXPECT_EQ(300.0f, touch.positionY);
    ASSERT_TRUE(GetTouch(1, touch));
    EXPECT_EQ(470.0f, touch.positionX);
    EXPECT_EQ(20.0f, touch.positionY);

    CleanupPlatformInput();
    ResetPlatformInputState();
    SetMainWindow(nullptr);
    // Cleared while the InputManager is still alive, since it is destroyed when the test returns
    // and the context would otherwise keep a dangling pointer.
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroyScreenManager();
}
