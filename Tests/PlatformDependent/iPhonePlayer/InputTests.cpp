/*
 * Drives the iPhone input layer with simulated fingers, accelerometer samples and motion readings,
 * and checks what scripts and the GUI would see frame by frame. A test queues device changes
 * through the fixture's touch screen or the simulated sensors, then calls Frame, which runs the
 * input step, copies the results and ends the input manager's frame. Changes reported between two
 * Frame calls therefore belong to one frame. The input layer keeps its touches, samples and
 * gyroscope settings outside the fixture, so setup and teardown both reset them. Touch and mouse
 * positions have y growing upwards, while GUI events keep y growing downwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Platform/Sensors/Accelerometer.h"
#include "Platform/Sensors/MotionManager.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/DeviceScriptRunner.h"
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TouchScreen.h"
#include "Platform/Shell/View.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Tests/Support/ForwardingGLView.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LogLineCases.h"
#include "Tests/Support/QueuedGUIEvents.h"

namespace
{
// The application delegate's side of the accelerometer.
class AccelerationForwarder : public AccelerometerDelegate
{
public:
    void DidAccelerate(Accelerometer&, const Acceleration& a) override
    {
        // The components narrow to float, but the timestamp is passed on as it came, because the
        // input layer derives each sample's delta time from it.
        AddAccelerationSample((float)a.x, (float)a.y, (float)a.z, a.timestamp);
    }
};

// What scripts and the GUI could see during one frame.
struct FrameInput
{
    // Copies, so a test can still compare an earlier frame after later ones have run.
    std::vector<TouchRecord> touches;
    // Taken out of the queue, so an event shows up in one frame's list and not again in the next.
    std::vector<InputEvent> guiEvents;
    bool button[3];
    bool buttonDown[3];
    bool buttonUp[3];
    // Measured from the bottom left: a finger at view y 300 gives 180 here, while the GUI event
    // for the same press says 300.
    Vector2f mousePosition;
    Vector3f mouseDelta;
    // Not necessarily new samples: a frame that received none counts the previous frame's list
    // again.
    int accelerationEventCount;
    Vector3f rotationRate;
};

// Used to turn a view y into a screen y at content scale 1, for example 480 - 300 = 180.
const float kScreenHeight = 480;

// Gives each test a fresh screen manager, input manager, window and GL view over reset input
// state, and helpers that hide how finger changes are packed into events.
class PlatformInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The input state outlives any one fixture, so it is reset before use as well as in
        // TearDown.
        ResetPlatformInputState();
        CreateScreenManager();
        SetScreenSize(320, (int)kScreenHeight);
        input.reset(new InputManager(&GetDefaultAllocator(), kCreateObjectDefault));
        // The context gets a raw pointer; the unique_ptr in the fixture stays the owner, so the
        // manager must live until the input layer has been cleaned up.
        SetManagerInContext(ManagerContext::kInputManager, input.get());

        window = std::make_shared<Window>(MakeViewRect(0, 0, 320, kScreenHeight));
        view = std::make_shared<ForwardingGLView>(MakeViewRect(0, 0, 320, kScreenHeight));
        view->SetMultipleTouchEnabled(true);
        // The input layer finds its GL view by searching the main window's subviews, so the view
        // has to be in the window.
        window->AddSubview(view);
        window->MakeKeyAndVisible();
        SetMainWindow(window.get());
        InitGUIManager();
        InitPlatformInput();
    }

    void TearDown() override
    {
        // Runs first, while the window, the view and the input manager still exist.
        CleanupPlatformInput();
        // The forwarders are locals of the test bodies and are gone by now, so the pointer must be
        // dropped before another sample could be delivered to it.
        Accelerometer::Shared().SetDelegate(nullptr);
        ResetPlatformInputState();
        CleanupGUIManager();
        view.reset();
        window.reset();
        SharedApplication::Get().ResetLifecycle();
        Device::Current().ResetOrientation();
        SimulatedMotionSensors::Reset();
        input.reset();
        DestroyScreenManager();
    }

    // Device-script events: positions are view points from the top left.
    void Report(int finger, TouchPhase phase, float x, float y, double time, int taps = 1)
    {
        // Sends an event with a single finger change. Tests that need several fingers to change in
        // the same event call screen.Report themselves.
        screen.Report({ FingerChange{ finger, phase, MakeViewPoint(x, y), taps } }, time);
    }
    void Down(int finger, float x, float y, double time, int taps = 1) { Report(finger, kTouchPhaseBegan, x, y, time, taps); }
    void Move(int finger, float x, float y, double time) { Report(finger, kTouchPhaseMoved, x, y, time); }
    // The 0, 0 is a filler: tests expect the ended touch at the finger's last reported position.
    void Lift(int finger, double time) { Report(finger, kTouchPhaseEnded, 0, 0, time); }

    // One repaint: the input step, then the frame, which reads the input and
    // ends the input manager's frame.
    FrameInput Frame()
    {
        // Gyroscope readings pushed since the last frame are picked up here, so this has to come
        // before the rotation rate is read below.
        UpdateGyroValues();
        UpdatePlatformInput();
        FrameInput frame;
        // The count includes touches that ended in this frame; they stay in the list for the frame
        // that shows their end.
        for (int i = 0; i < GetActiveTouchCount(); ++i)
        {
            TouchRecord touch;
            EXPECT_TRUE(GetTouch(i, touch));
            frame.touches.push_back(touch);
        }
        frame.guiEvents = TakeQueuedGUIEvents();
        for (int i = 0; i < 3; ++i)
        {
            // Button edges and the mouse delta hold for one frame, so they must be copied before
            // EndFrame is called.
            frame.button[i] = input->GetMouseButton(i);
            frame.buttonDown[i] = input->GetMouseButtonDown(i);
            frame.buttonUp[i] = input->GetMouseButtonUp(i);
        }
        frame.mousePosition = input->GetMousePosition();
        frame.mouseDelta = input->GetMouseDelta();
        frame.accelerationEventCount = GetAccelerationEventCount();
        frame.rotationRate = GetGyroRotationRate();
        input->EndFrame();
        return frame;
    }

    std::unique_ptr<InputManager> input;
    std::shared_ptr<Window> window;
    // Shared with the window, so a test can take the view out of its superview and add it again
    // without destroying it.
    std::shared_ptr<ForwardingGLView> view;
    TouchScreen screen;
};

// The finger ID expected here is the touch's slot in the input layer's table, not the device
// finger's number: finger 1 landing in slot 0 is reported as 0. The y is a screen y, counted from
// the bottom.
void ExpectTouch(const TouchRecord& touch, int fingerId, int phase, float x, float y)
{
    EXPECT_EQ(fingerId, touch.fingerId);
    EXPECT_EQ(phase, touch.phase);
    EXPECT_FLOAT_EQ(x, touch.positionX);
    EXPECT_FLOAT_EQ(y, touch.positionY);
}

// The y is a view y, counted from the top, unlike the one ExpectTouch takes. Full pressure and no
// modifiers are expected of every emulated event.
void ExpectGUIEvent(const InputEvent& event, int type, int button, float x, float y, int clickCount)
{
    EXPECT_EQ(type, event.type);
    EXPECT_EQ(button, event.button);
    EXPECT_FLOAT_EQ(x, event.mousePosition.x);
    EXPECT_FLOAT_EQ(y, event.mousePosition.y);
    EXPECT_EQ(clickCount, event.clickCount);
    EXPECT_EQ(1.0f, event.pressure);
    EXPECT_EQ(0, event.modifiers);
}

// ---------------------------------------------------------------- touch table

TEST_F(PlatformInputTest, TouchThatBeginsAndEndsBetweenTwoStepsIsSeenBeganThenEnded)
{
    // Both changes arrive before the first input step. Folding them into one state would lose the
    // tap, so the end has to wait for the following frame.
    Down(0, 100, 300, 1.0);
    Lift(0, 1.01);

    FrameInput first = Frame();
    ASSERT_EQ(1u, first.touches.size());
    ExpectTouch(first.touches[0], 0, kTouchPhaseBegan, 100, kScreenHeight - 300);
    EXPECT_TRUE(first.button[0]);

    FrameInput second = Frame();
    ASSERT_EQ(1u, second.touches.size());
    ExpectTouch(second.touches[0], 0, kTouchPhaseEnded, 100, kScreenHeight - 300);
    // The button is already up in the frame that shows the touch as ended, not one frame later.
    EXPECT_FALSE(second.button[0]);
    EXPECT_TRUE(second.buttonUp[0]);

    FrameInput third = Frame();
    EXPECT_TRUE(third.touches.empty());
    // Recognisable values, so that the checks below can tell that a failed GetTouch leaves the
    // caller's record as it was.
    TouchRecord untouched = { 99, 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_FALSE(GetTouch(0, untouched));
    EXPECT_EQ(99, untouched.fingerId);
    EXPECT_EQ(7, untouched.phase);
}

TEST_F(PlatformInputTest, FingerHeldStillIsStationaryWithNoDeltaAndKeepsItsDeltaTime)
{
    Down(0, 100, 100, 1.0);
    Frame();
    // Moving from view y 100 to 90 raises the screen y from 380 to 390, hence a delta of +10 on
    // both axes.
    Move(0, 110, 90, 1.25);
    FrameInput moved = Frame();
    ASSERT_EQ(1u, moved.touches.size());
    EXPECT_EQ(kTouchPhaseMoved, moved.touches[0].phase);
    // Screen y grows upwards.
    EXPECT_FLOAT_EQ(10, moved.touches[0].deltaX);
    EXPECT_FLOAT_EQ(10, moved.touches[0].deltaY);
    EXPECT_NEAR(0.25f, moved.touches[0].deltaTime, 1e-5);

    for (int i = 0; i < 3; ++i)
    {
        FrameInput still = Frame();
        ASSERT_EQ(1u, still.touches.size());
        ExpectTouch(still.touches[0], 0, kTouchPhaseStationary, 110, kScreenHeight - 90);
        EXPECT_EQ(0.0f, still.touches[0].deltaX);
        EXPECT_EQ(0.0f, still.touches[0].deltaY);
        // With no new report the delta time stays at 1.25 - 1.0 = 0.25, although the position
        // delta falls to zero.
        EXPECT_NEAR(0.25f, still.touches[0].deltaTime, 1e-5);
        EXPECT_TRUE(still.button[0]);
    }
}

TEST_F(PlatformInputTest, MovesInOneFrameAddUpAndALaterStationaryReportKeepsTheMove)
{
    Down(0, 100, 100, 1.0);
    Frame();
    Move(0, 105, 100, 1.1);
    Move(0, 120, 110, 1.2);
    // The position is ignored for a stationary report; taking the 0, 0 literally would spoil the
    // deltas below.
    Report(0, kTouchPhaseStationary, 0, 0, 1.3);
    FrameInput frame = Frame();
    ASSERT_EQ(1u, frame.touches.size());
    EXPECT_EQ(kTouchPhaseMoved, frame.touches[0].phase);
    // Both moves count from the position the last frame showed: x goes 100, 105, 120, giving 20,
    // and view y goes from 100 to 110, giving -10.
    EXPECT_FLOAT_EQ(20, frame.touches[0].deltaX);
    EXPECT_FLOAT_EQ(-10, frame.touches[0].deltaY);
    // 1.3 - 1.0: the stationary report leaves the phase at moved but still advances the time.
    EXPECT_NEAR(0.3f, frame.touches[0].deltaTime, 1e-5);

    // Stationary first, then moved: the frame shows the move.
    Report(0, kTouchPhaseStationary, 0, 0, 1.4);
    Move(0, 125, 110, 1.5);
    frame = Frame();
    ASSERT_EQ(1u, frame.touches.size());
    EXPECT_EQ(kTouchPhaseMoved, frame.touches[0].phase);
    // Counted from 120, where the previous frame left the finger, not from where it first came
    // down.
    EXPECT_FLOAT_EQ(5, frame.touches[0].deltaX);
}

// The touch table has 16 slots. An extra finger must be dropped both when it lands and when it
// moves later, without disturbing the others.
TEST_F(PlatformInputTest, SeventeenthFingerIsNeverReported)
{
    std::vector<FingerChange> down, moved;
    for (int finger = 0; finger < 17; ++finger)
    {
        down.push_back(FingerChange{ finger, kTouchPhaseBegan, MakeViewPoint(10.0f + 10 * finger, 100), 1 });
        moved.push_back(FingerChange{ finger, kTouchPhaseMoved, MakeViewPoint(10.0f + 10 * finger, 50), 1 });
    }
    // All 17 fingers come down in one event, at x 10, 20 and so on up to 170.
    screen.Report(down, 1.0);
    FrameInput first = Frame();
    screen.Report(moved, 1.1);
    FrameInput second = Frame();
    for (const FrameInput* frame : { &first, &second })
    {
        ASSERT_EQ(16u, frame->touches.size());
        for (int i = 0; i < 16; ++i)
        {
            // Slots fill in order, so the ID equals the index, and the x check shows that finger
            // 16, at 170, has not replaced another.
            EXPECT_EQ(i, frame->touches[i].fingerId);
            EXPECT_FLOAT_EQ(10.0f + 10 * i, frame->touches[i].positionX);
        }
    }
    EXPECT_EQ(kTouchPhaseMoved, second.touches[15].phase);
}

TEST_F(PlatformInputTest, NewTouchTakesTheLowestSlotFreedByAnEarlierFrame)
{
    // Finger 0's end is shown, then a new finger lands in its slot.
    Down(0, 10, 10, 1.0);
    Frame();
    Lift(0, 1.1);
    // Showing the end is what frees the slot. The at() call throws on an empty list instead of
    // reading past it.
    ASSERT_EQ(kTouchPhaseEnded, Frame().touches.at(0).phase);
    Down(1, 20, 20, 1.2);
    FrameInput reused = Frame();
    ASSERT_EQ(1u, reused.touches.size());
    // Device finger 1, reported with ID 0 because it took over finger 0's slot.
    ExpectTouch(reused.touches[0], 0, kTouchPhaseBegan, 20, kScreenHeight - 20);

    // A finger that comes down in the frame another one ends in gets the next slot.
    Lift(1, 1.3);
    Down(2, 30, 30, 1.3);
    FrameInput both = Frame();
    ASSERT_EQ(2u, both.touches.size());
    // The slot is still busy showing finger 1's end, so finger 2 goes to slot 1 even though both
    // changes carry the time 1.3.
    ExpectTouch(both.touches[0], 0, kTouchPhaseEnded, 20, kScreenHeight - 20);
    ExpectTouch(both.touches[1], 1, kTouchPhaseBegan, 30, kScreenHeight - 30);
}

TEST_F(PlatformInputTest, FingerMissingFromItsEventIsCancelledAsStale)
{
    Down(0, 10, 10, 1.0);
    Frame();
    // Confirms the finger is tracked, so that the empty event below has something to find missing.
    EXPECT_EQ(1, GetLiveTouchCount());
    LogCapture log;
    // A handler call whose event no longer holds the finger.
    ProcessTouches(TouchSet(), TouchSet());
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Stale touch detected!", entries[0].message);
    EXPECT_EQ("PlatformDependent/iPhonePlayer/iPhoneInputImpl", entries[0].file);
    // Compared exactly, and repeated in the last test here, so the two have to change together.
    EXPECT_EQ(235, entries[0].line);
    EXPECT_EQ(kLogModeError, entries[0].mode);

    EXPECT_EQ(0, GetLiveTouchCount());
    FrameInput after = Frame();
    // A cancelled touch leaves the list without being shown as ended, yet the mouse button it held
    // is still released.
    EXPECT_TRUE(after.touches.empty());
    EXPECT_FALSE(after.button[0]);
    EXPECT_TRUE(after.buttonUp[0]);
    // Once cancelled it is not checked again.
    ProcessTouches(TouchSet(), TouchSet());
    // Still the one entry from before: a second empty event finds no live touch to complain about.
    EXPECT_EQ(1u, log.Count());
}

TEST_F(PlatformInputTest, PositionsFollowTheContentScaleAndTheScreenHeight)
{
    // Scale and screen size are both set before the touch. View (50, 100) becomes (100, 200) in
    // pixels and is then flipped against 960, giving y 760.
    SetInputContentScaleFactor(2);
    SetScreenSize(640, 960);
    Down(0, 50, 100, 1.0);
    FrameInput frame = Frame();
    ASSERT_EQ(1u, frame.touches.size());
    ExpectTouch(frame.touches[0], 0, kTouchPhaseBegan, 100, 960 - 200);
}

// ---------------------------------------------------------------- mouse emulation

TEST_F(PlatformInputTest, OneTouchHoldsMouseButtonZeroAndLiftingQueuesOneMouseUp)
{
    Down(0, 100, 300, 1.0, 2);
    FrameInput down = Frame();
    EXPECT_TRUE(down.button[0]);
    EXPECT_TRUE(down.buttonDown[0]);
    EXPECT_FALSE(down.button[1]);
    // View y 300 is flipped to 180 for scripts; the GUI events below keep 300.
    EXPECT_EQ(Vector2f(100, kScreenHeight - 300), down.mousePosition);
    // The pointer jumped from the origin while the button is held: a drag.
    ASSERT_EQ(2u, down.guiEvents.size());
    ExpectGUIEvent(down.guiEvents[0], InputEvent::kMouseDrag, 0, 100, 300, 2);
    // Follows the drag, so the GUI has the new pointer position before it sees the press. The
    // click count is the finger's tap count.
    ExpectGUIEvent(down.guiEvents[1], InputEvent::kMouseDown, 0, 100, 300, 2);

    FrameInput still = Frame();
    EXPECT_TRUE(still.button[0]);
    EXPECT_FALSE(still.buttonDown[0]);
    EXPECT_EQ(Vector3f(0, 0, 0), still.mouseDelta);
    EXPECT_TRUE(still.guiEvents.empty());

    Lift(0, 1.5);
    FrameInput up = Frame();
    EXPECT_FALSE(up.button[0]);
    EXPECT_TRUE(up.buttonUp[0]);
    ASSERT_EQ(1u, up.guiEvents.size());
    // Sits where the finger last was and has a click count of 1, not the 2 of the press.
    ExpectGUIEvent(up.guiEvents[0], InputEvent::kMouseUp, 0, 100, 300, 1);

    EXPECT_TRUE(Frame().guiEvents.empty());
}

TEST_F(PlatformInputTest, MousePositionIsTheMeanOfTheTouchesAndButtonsCountTheFingers)
{
    // Both fingers land in the same event, so the first frame already sees two touches.
    screen.Report({ FingerChange{ 0, kTouchPhaseBegan, MakeViewPoint(100, 380), 1 },
                    FingerChange{ 1, kTouchPhaseBegan, MakeViewPoint(300, 380), 1 } }, 1.0);
    FrameInput two = Frame();
    // The mean of (100, 100) and (300, 100) in screen coordinates, as view y 380 is 480 - 380 =
    // 100.
    EXPECT_EQ(Vector2f(200, 100), two.mousePosition);
    EXPECT_EQ(Vector3f(200, 100, 0), two.mouseDelta);
    EXPECT_TRUE(two.button[0]);
    EXPECT_TRUE(two.button[1]);
    EXPECT_FALSE(two.button[2]);
    ASSERT_EQ(3u, two.guiEvents.size());
    // With two fingers down the drag is reported for button 1, the higher of the two buttons that
    // have GUI events.
    ExpectGUIEvent(two.guiEvents[0], InputEvent::kMouseDrag, 1, 200, 380, 1);
    ExpectGUIEvent(two.guiEvents[1], InputEvent::kMouseDown, 0, 200, 380, 1);
    ExpectGUIEvent(two.guiEvents[2], InputEvent::kMouseDown, 1, 200, 380, 1);

    // A third finger holds button 2, which has no GUI events; the delta is
    // the mean's move.
    Down(2, 200, 80, 1.1, 3);
    FrameInput three = Frame();
    EXPECT_TRUE(three.button[2]);
    EXPECT_TRUE(three.buttonDown[2]);
    // View y 80 is screen y 400, so the mean y is (100 + 100 + 400) / 3 = 200 while the mean x
    // stays 200.
    EXPECT_EQ(Vector2f(200, 200), three.mousePosition);
    EXPECT_EQ(Vector3f(0, 100, 0), three.mouseDelta);
    ASSERT_EQ(1u, three.guiEvents.size());
    // The drag stays on button 1 although button 2 is now held. Its y is 480 - 200 = 280, and its
    // click count of 3 comes from the new finger.
    ExpectGUIEvent(three.guiEvents[0], InputEvent::kMouseDrag, 1, 200, 280, 3);

    // Two fingers lift: buttons 2 and 1 go up, button 0 stays.
    screen.Report({ FingerChange{ 1, kTouchPhaseEnded, MakeViewPoint(0, 0), 1 },
                    FingerChange{ 2, kTouchPhaseEnded, MakeViewPoint(0, 0), 1 } }, 1.2);
    FrameInput one = Frame();
    EXPECT_TRUE(one.button[0]);
    EXPECT_TRUE(one.buttonUp[1]);
    EXPECT_TRUE(one.buttonUp[2]);
    // Button 2's release queues nothing, and there is no drag either: the mouse up for button 1
    // still sits at the three-finger mean.
    ASSERT_EQ(1u, one.guiEvents.size());
    ExpectGUIEvent(one.guiEvents[0], InputEvent::kMouseUp, 1, 200, 280, 1);
}

TEST_F(PlatformInputTest, NoTouchesLeaveThePointerWhereItWas)
{
    Down(0, 100, 100, 1.0);
    Frame();
    Lift(0, 1.1);
    Frame();
    // The frame before this one still showed the ended touch, so this is the first with no touches
    // at all. The pointer must not fall back to the origin.
    FrameInput idle = Frame();
    EXPECT_EQ(Vector2f(100, kScreenHeight - 100), idle.mousePosition);
    EXPECT_EQ(Vector3f(0, 0, 0), idle.mouseDelta);
    EXPECT_TRUE(idle.guiEvents.empty());
}

// ---------------------------------------------------------------- accelerometer

TEST_F(PlatformInputTest, AccelerationEventsAreThoseOfOneInputFrame)
{
    AccelerationForwarder forwarder;
    Accelerometer::Shared().SetDelegate(&forwarder);
    // Before any sample the last acceleration reads as zero.
    EXPECT_EQ(Vector3f(0, 0, 0), GetLastAcceleration());

    // The device clock starts at 0: the first sample has no delta time, the
    // second is measured from it.
    SimulatedAccelerometer::Push(0, 0, -1, 0.0);
    SimulatedAccelerometer::Push(0.5, 0, -1, 0.02);
    Frame();
    ASSERT_EQ(2, GetAccelerationEventCount());
    AccelerationEvent event;
    GetAccelerationEvent(0, event);
    EXPECT_EQ(0.0f, event.x);
    EXPECT_EQ(-1.0f, event.z);
    EXPECT_EQ(0.0f, event.deltaTime);
    GetAccelerationEvent(1, event);
    EXPECT_EQ(0.5f, event.x);
    // 0.02 - 0.0, the gap between the two samples' own timestamps, not the length of the frame.
    EXPECT_FLOAT_EQ(0.02f, event.deltaTime);
    // The newest sample of the list, not an average of the two.
    EXPECT_EQ(Vector3f(0.5f, 0, -1), GetLastAcceleration());

    // A frame without samples reports the previous frame's list again.
    Frame();
    EXPECT_EQ(2, GetAccelerationEventCount());
    EXPECT_EQ(Vector3f(0.5f, 0, -1), GetLastAcceleration());

    SimulatedAccelerometer::Push(1, 0, 0, 0.1);
    Frame();
    ASSERT_EQ(1, GetAccelerationEventCount());
    GetAccelerationEvent(0, event);
    EXPECT_EQ(1.0f, event.x);
    // 0.1 - 0.02: the gap is counted from the last sample received, across the empty frame in
    // between.
    EXPECT_FLOAT_EQ(0.08f, event.deltaTime);

    ClearAccelerationEvents();
    EXPECT_EQ(0, GetAccelerationEventCount());
    // Clearing the list also forgets the last acceleration.
    EXPECT_EQ(Vector3f(0, 0, 0), GetLastAcceleration());
}

// ---------------------------------------------------------------- gyroscope

void ExpectNeutralGyroValues()
{
    EXPECT_EQ(Vector3f(0, 0, 0), GetGyroRotationRate());
    EXPECT_EQ(Vector3f(0, 0, 0), GetGyroRotationRateUnbiased());
    EXPECT_EQ(Vector3f(0, 0, 0), GetGyroGravity());
    EXPECT_EQ(Vector3f(0, 0, 0), GetGyroUserAcceleration());
    // At rest the attitude is the identity rotation, so w is 1 where the other values are all
    // zero.
    const Quaternionf attitude = GetGyroAttitude();
    EXPECT_EQ(0.0f, attitude.x);
    EXPECT_EQ(0.0f, attitude.y);
    EXPECT_EQ(0.0f, attitude.z);
    EXPECT_EQ(1.0f, attitude.w);
}

// While the gyroscope is off the interval reads as zero, but the requested value is kept and
// clamped to between 1/60 and 1 second.
TEST_F(PlatformInputTest, GyroscopeIntervalIsClampedAndZeroWhileOff)
{
    EXPECT_FALSE(IsGyroEnabled());
    EXPECT_EQ(0.0f, GetGyroUpdateInterval());
    SetGyroEnabled(true);
    EXPECT_TRUE(IsGyroEnabled());
    EXPECT_TRUE(IsGyroAvailable());
    EXPECT_EQ(1.0f / 30.0f, GetGyroUpdateInterval());
    // Enabling creates a motion manager and disabling destroys it, so the count shows whether one
    // is left over or made twice.
    EXPECT_EQ(1, SimulatedMotionSensors::GetManagerCount());

    SetGyroUpdateInterval(0);
    // A request of 0 is raised to 1/60 second, and 5 below is lowered to 1.
    EXPECT_EQ(0.016666668f, GetGyroUpdateInterval());
    SetGyroUpdateInterval(5);
    EXPECT_EQ(1.0f, GetGyroUpdateInterval());
    SetGyroUpdateInterval(0.05f);
    EXPECT_EQ(0.05f, GetGyroUpdateInterval());

    SetGyroEnabled(false);
    EXPECT_FALSE(IsGyroEnabled());
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_EQ(0.0f, GetGyroUpdateInterval());
    EXPECT_EQ(0, SimulatedMotionSensors::GetManagerCount());

    // The interval asked for while off is used when it starts again.
    SetGyroUpdateInterval(0.5f);
    EXPECT_EQ(0.0f, GetGyroUpdateInterval());
    SetGyroEnabled(true);
    EXPECT_EQ(0.5f, GetGyroUpdateInterval());
    // Enabling twice keeps the one manager.
    SetGyroEnabled(true);
    EXPECT_EQ(1, SimulatedMotionSensors::GetManagerCount());
}

TEST_F(PlatformInputTest, GyroscopeValuesComeFromTheLatestReadings)
{
    // Pushed while the gyroscope is off, and it must stay unseen even after the gyroscope is
    // enabled.
    SimulatedMotionSensors::PushGyro(1, 2, 3, 0.5);
    Frame();
    ExpectNeutralGyroValues();

    SetGyroEnabled(true);
    Frame();
    ExpectNeutralGyroValues();

    SimulatedMotionSensors::PushGyro(0.5, -0.25, 2, 1.0);
    Frame();
    // The raw rate needs just a gyroscope reading; gravity and attitude wait for a fused motion.
    EXPECT_EQ(Vector3f(0.5f, -0.25f, 2), GetGyroRotationRate());
    // No fused motion yet.
    EXPECT_EQ(Vector3f(0, 0, 0), GetGyroGravity());
    EXPECT_EQ(1.0f, GetGyroAttitude().w);

    DeviceMotion motion = {};
    motion.attitude = { 0.5, 0.5, 0.5, 0.5 };
    motion.rotationRate = { 0.1, 0.2, 0.3 };
    motion.gravity = { 0, -1, 0 };
    motion.userAcceleration = { 0.25, 0, -0.5 };
    motion.timestamp = 1.1;
    SimulatedMotionSensors::PushDeviceMotion(motion);
    Frame();
    // The unbiased rate comes from the fused motion's own rotation rate, not from the raw reading
    // pushed earlier.
    EXPECT_EQ(Vector3f(0.1f, 0.2f, 0.3f), GetGyroRotationRateUnbiased());
    EXPECT_EQ(Vector3f(0, -1, 0), GetGyroGravity());
    EXPECT_EQ(Vector3f(0.25f, 0, -0.5f), GetGyroUserAcceleration());
    const Quaternionf attitude = GetGyroAttitude();
    EXPECT_EQ(0.5f, attitude.x);
    EXPECT_EQ(0.5f, attitude.w);

    SetGyroEnabled(false);
    Frame();
    // The last readings must not linger after switching off.
    ExpectNeutralGyroValues();
}

TEST_F(PlatformInputTest, DeviceWithoutGyroscopeOrMotionKitKeepsNeutralValues)
{
    // Two separate reasons for a failed start: the motion class may be missing, or the device may
    // have no gyroscope. Each case takes away one of them.
    struct Case
    {
        bool motionKit;
        bool gyroscope;
    };
    for (const Case& c : { Case{ false, true }, Case{ true, false } })
    {
        // A failed start is remembered, so without this reset the second case would fail because
        // of the first.
        ResetPlatformInputState();
        SimulatedMotionSensors::SetClassAvailable(c.motionKit);
        SimulatedMotionSensors::SetGyroAvailable(c.gyroscope);
        SetGyroEnabled(true);
        EXPECT_FALSE(IsGyroEnabled());
        EXPECT_FALSE(IsGyroAvailable());
        EXPECT_EQ(0, SimulatedMotionSensors::GetManagerCount());
        SimulatedMotionSensors::PushGyro(1, 2, 3, 1.0);
        Frame();
        ExpectNeutralGyroValues();

        // A failed start is not tried again.
        SimulatedMotionSensors::Reset();
        // Both the class and the sensor are available again here, so the remembered failure alone
        // keeps the gyroscope off.
        SetGyroEnabled(true);
        EXPECT_FALSE(IsGyroEnabled());
    }
}

// ---------------------------------------------------------------- device script

// The shell's frame driver in small: at every display-link tick (30 a
// second) the run loop's sources are drained, then the input step runs and
// the frame reads what scripts would.
TEST_F(PlatformInputTest, DeviceScriptReachesTheInputThroughTheShell)
{
    // Ticks and script events then follow simulated time, so which frame an event falls into does
    // not depend on how fast the test runs.
    DeviceClock::Get().SetMode(kDeviceClockVirtual);
    DeviceScript script;
    std::string error;
    ASSERT_TRUE(ParseDeviceScript("0 accel 0 0 -1\n"
                                  "0.01 accel 0.5 0 -1\n"
                                  "0.04 touch began 0 100 300 2\n"
                                  "0.05 touch ended 0\n"
                                  "0.1 touch began 1 50 50\n"
                                  "0.1 gyro 1 2 3\n"
                                  "0.2 end\n",
                                  "input", &script, &error))
        << error;
    AccelerationForwarder forwarder;
    Accelerometer::Shared().SetDelegate(&forwarder);
    SetGyroEnabled(true);

    RunLoop loop;
    DeviceScriptRunner runner(script);
    std::vector<FrameInput> frames;
    DisplayLink link([&](DisplayLink& tick) {
        // Paused so that the nested run of the loop below cannot fire this same link again before
        // the frame is taken.
        tick.SetPaused(true);
        // A zero timeout with a return after each handled source: the loop goes on until nothing
        // is due, so an event timed exactly at a tick still reaches that tick's frame.
        while (loop.RunInMode(kRunLoopDefaultMode, 0, true) == kRunLoopRunHandledSource)
        {
        }
        tick.SetPaused(false);
        frames.push_back(Frame());
    });
    // Every second refresh of a 60 Hz display, which gives the 30 ticks a second.
    link.SetFrameInterval(2);
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    runner.Attach(loop);
    loop.Run();
    runner.Detach();
    // The callback holds references to locals of this test, so the link is stopped before they go
    // out of scope.
    link.Invalidate();

    // Ticks fall at about 0.033, 0.067, 0.1, 0.133, 0.167 and 0.2 seconds, the last one at the
    // script's end.
    ASSERT_EQ(6u, frames.size());
    // Both samples came before the first tick.
    EXPECT_EQ(2, frames[0].accelerationEventCount);
    EXPECT_TRUE(frames[0].touches.empty());

    // Down and up between two ticks: began in this frame, ended in the next.
    ASSERT_EQ(1u, frames[1].touches.size());
    ExpectTouch(frames[1].touches[0], 0, kTouchPhaseBegan, 100, kScreenHeight - 300);
    EXPECT_EQ(2, frames[1].touches[0].tapCount);
    EXPECT_TRUE(frames[1].buttonDown[0]);
    ASSERT_EQ(2u, frames[1].guiEvents.size());
    // Index 1, because the drag from the pointer's jump comes first.
    ExpectGUIEvent(frames[1].guiEvents[1], InputEvent::kMouseDown, 0, 100, 300, 2);
    // No sample arrived between 0.033 and 0.067, so the first frame's two are reported again.
    EXPECT_EQ(2, frames[1].accelerationEventCount);

    // The new finger comes down in the frame the first one's end is shown.
    ASSERT_EQ(2u, frames[2].touches.size());
    ExpectTouch(frames[2].touches[0], 0, kTouchPhaseEnded, 100, kScreenHeight - 300);
    // Slot 0 is still showing the first finger's end, so the new finger gets ID 1.
    ExpectTouch(frames[2].touches[1], 1, kTouchPhaseBegan, 50, kScreenHeight - 50);
    EXPECT_EQ(Vector3f(1, 2, 3), frames[2].rotationRate);

    for (size_t i = 3; i < frames.size(); ++i)
    {
        ASSERT_EQ(1u, frames[i].touches.size());
        // The finger keeps ID 1 after slot 0 is freed, though it is now first in the list.
        ExpectTouch(frames[i].touches[0], 1, kTouchPhaseStationary, 50, kScreenHeight - 50);
        // Buttons count the fingers that are down, so a lone finger in slot 1 still holds button
        // 0.
        EXPECT_TRUE(frames[i].button[0]);
    }
}

// ---------------------------------------------------------------- view and device

TEST_F(PlatformInputTest, MultiTouchSwitchIsTheGLViewsOwn)
{
    // The GL view is the window's first subview with a GL layer.
    std::shared_ptr<View> plain = std::make_shared<View>(MakeViewRect(0, 0, 10, 10));
    // Taken out and added back behind the plain view, so the search has to pass over a subview
    // without a GL layer.
    view->RemoveFromSuperview();
    window->AddSubview(plain);
    window->AddSubview(view);
    SetMultiTouchEnabled(false);
    EXPECT_FALSE(view->IsMultipleTouchEnabled());
    EXPECT_FALSE(IsMultiTouchEnabled());
    SetMultiTouchEnabled(true);
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
    EXPECT_TRUE(IsMultiTouchEnabled());

    SetMainWindow(nullptr);
    // With no main window there is no GL view to ask: the getter answers false and the setter
    // below leaves the detached view's switch on.
    EXPECT_FALSE(IsMultiTouchEnabled());
    SetMultiTouchEnabled(false);
    EXPECT_TRUE(view->IsMultipleTouchEnabled());
}

TEST_F(PlatformInputTest, DeviceOrientationTurnsItsNotificationsOn)
{
    Device& device = Device::Current();
    device.SetPhysicalOrientation(kDeviceOrientationLandscapeLeft);
    EXPECT_FALSE(device.IsGeneratingOrientationNotifications());
    // The first query itself turns the notifications on and already returns the current
    // orientation.
    EXPECT_EQ(kDeviceOrientationLandscapeLeft, GetDeviceOrientation());
    EXPECT_TRUE(device.IsGeneratingOrientationNotifications());
    device.SetPhysicalOrientation(kDeviceOrientationFaceDown);
    EXPECT_EQ(kDeviceOrientationFaceDown, GetDeviceOrientation());

    CleanupPlatformInput();
    EXPECT_FALSE(device.IsGeneratingOrientationNotifications());
    StopDeviceOrientationNotifications();
    // Stopping when already stopped has no effect, which matters because TearDown runs the cleanup
    // a second time.
    EXPECT_FALSE(device.IsGeneratingOrientationNotifications());
}
}

TEST_F(PlatformInputTest, TheStaleTouchMessageNamesItsSourceAndLine)
{
    // Each entry pairs the expected message, source and mode with the action that should log it;
    // here a finger goes down and is then missing from an empty event.
    ExpectLogLines({
        { "Stale touch detected!", "PlatformDependent/iPhonePlayer/iPhoneInputImpl", 235, kLogModeError,
          [this] {
              Down(0, 10, 10, 1.0);
              Frame();
              ProcessTouches(TouchSet(), TouchSet());
          } },
    });
}
