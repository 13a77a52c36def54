/*
 * Drives an InputManager through simulated frames and checks its keys, axes, frame clearing and
 * serialization. The fixture makes a new manager for each test, with virtual time reset, and
 * registers it as the context's input manager. Input is fed in through setters, UpdateAxes turns
 * it into axis values, and EndFrame drops what belongs to one frame only, so a value has to be
 * read at the right point in that order. Several tests reach default axes by index, such as 0 and
 * 11 for the two named Horizontal, and so depend on the order of the default list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Initialising a namespace-scope constant makes this call before the tests start, which is when
// gtest needs its environments added.
const bool gEnvironmentAdded = AddSceneTestEnvironment(nullptr);

// Key codes share one table with mouse and joystick buttons: the arrows are 275 and 276, and mouse
// button n is 323 + n.
const int kRight = 275;
const int kLeft = 276;
const int kMouse0 = 323;

class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetVirtualTime();
        input = Object::Produce<InputManager>();
        // Code that asks the context for the input manager, as GetInputManager does, now gets this
        // instance.
        SetManagerInContext(ManagerContext::kInputManager, input);
    }
    void TearDown() override { DestroySingleObject(input); }

    // One player-loop frame of dt seconds: the time manager steps, the axes
    // update, the named axis is read and the input frame ends.
    float Frame(double dt, const char* axis)
    {
        // Time moves forward from wherever it stands, so consecutive calls add up: two frames of
        // 0.1 s put the clock 0.2 s further on.
        AdvanceGameTimeTo(GetTimeManager().GetCurTime() + dt);
        input->UpdateAxes();
        // Read between the update and the end of the frame, as a script would. The axis values
        // themselves outlast EndFrame, which is what lets a key axis climb from one frame to the
        // next.
        const float value = input->GetAxis(axis);
        input->EndFrame();
        return value;
    }

    // The reference points into the axis list, so adding or clearing axes can invalidate it.
    InputAxis& AxisAt(int index) { return input->GetAxes()[index]; }

    void ExpectDefaultAxesAnswerTheirKeys();

    InputManager* input = nullptr;
};

// ---------------------------------------------------------------- defaults

// What the default axes do, by key code: one frame of 0.1 s with the key held.
// The key axes rise at 3 a second, the buttons at once to 1.
struct DefaultButtonCase
{
    const char* axis;
    int key;
    float value;
};

const DefaultButtonCase kDefaultButtonCases[] = {
    { "Horizontal", 275, 0.3f },  // right
    { "Horizontal", 276, -0.3f }, // left
    { "Horizontal", 100, 0.3f },  // d
    { "Horizontal", 97, -0.3f },  // a
    { "Vertical", 273, 0.3f },    // up
    { "Vertical", 274, -0.3f },   // down
    { "Vertical", 119, 0.3f },    // w
    { "Vertical", 115, -0.3f },   // s
    { "Fire1", 306, 1.0f },       // left ctrl
    { "Fire1", 323, 1.0f },       // mouse 0
    { "Fire1", 330, 1.0f },       // joystick button 0
    { "Fire2", 308, 1.0f },       // left alt
    { "Fire2", 324, 1.0f },       // mouse 1
    { "Fire2", 331, 1.0f },       // joystick button 1
    { "Fire3", 310, 1.0f },       // left cmd
    { "Fire3", 325, 1.0f },       // mouse 2
    { "Fire3", 332, 1.0f },       // joystick button 2
    { "Jump", 32, 1.0f },         // space
    { "Jump", 333, 1.0f },        // joystick button 3
};

const char* const kDefaultButtonAxes[] = { "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump" };

// Each key moves its own axis and no other one; the mouse and joystick axes
// are the subject of their own tests below.
void InputManagerTest::ExpectDefaultAxesAnswerTheirKeys()
{
    // The count catches a default axis added or dropped, which the key checks below would not
    // notice.
    EXPECT_EQ(17u, input->GetAxes().size());
    for (const DefaultButtonCase& c : kDefaultButtonCases)
    {
        SCOPED_TRACE(testing::Message() << c.axis << " by key " << c.key);
        // Clears the value built up by the previous case. Otherwise the left key would start from
        // the 0.3 left by the right key.
        input->ResetInputState();
        input->SetKeyState(c.key, true);
        // Horizontal gives 3 * 0.1 = 0.3. The buttons would go far past 1 in the same time and are
        // clamped there.
        EXPECT_NEAR(c.value, Frame(0.1, c.axis), 1e-5);
        for (const char* other : kDefaultButtonAxes)
        {
            // Converting to std::string compares the text; two const char pointers would compare
            // addresses.
            if (std::string(other) != c.axis)
            {
                EXPECT_EQ(0.0f, input->GetAxis(other)) << other;
            }
        }
        // Released by hand as well, so the next case starts with a single key down.
        input->SetKeyState(c.key, false);
    }
    input->ResetInputState();
}

TEST_F(InputManagerTest, StartsWithTheDefaultAxesAndState)
{
    ExpectDefaultAxesAnswerTheirKeys();
    // Shows that the global accessor returns the fixture's manager.
    EXPECT_EQ(&GetInputManager(), input);
    EXPECT_EQ(13, input->GetClassID());
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus());
    EXPECT_EQ(0, input->GetIMECompositionMode());
    EXPECT_FALSE(input->ShouldQuit());
    EXPECT_FALSE(input->GetTextFieldInput());
    EXPECT_FALSE(input->GetAnyKey());
    EXPECT_EQ(Vector2f(0, 0), input->GetMousePosition());
    // Joystick 9, axis 19 is the last slot of the table.
    EXPECT_EQ(0.0f, input->GetJoystickAxis(9, 19));
}

TEST_F(InputManagerTest, ResetReinstallsTheDefaultAxesAndEmptiesTheComposition)
{
    // One custom axis stands in for the defaults, so a Reset that only appended would end with 18
    // axes and fail the count of 17.
    input->GetAxes().clear();
    input->GetAxes().push_back(InputAxis("Custom"));
    input->SetCompositionString("ka");
    input->Reset();
    ExpectDefaultAxesAnswerTheirKeys();
    EXPECT_EQ("", input->GetCompositionString());
}

// ---------------------------------------------------------------- keys

TEST_F(InputManagerTest, KeyGoesDownIsHeldAndGoesUp)
{
    // Key queries answer right after SetKeyState, with no UpdateAxes in between.
    input->SetKeyState(kRight, true);
    EXPECT_TRUE(input->GetKey(kRight));
    EXPECT_TRUE(input->GetKeyDown(kRight));
    EXPECT_FALSE(input->GetKeyUp(kRight));
    EXPECT_TRUE(input->GetAnyKeyDown());

    // Held again in a later frame: no second down.
    input->EndFrame();
    input->SetKeyState(kRight, true);
    EXPECT_TRUE(input->GetKey(kRight));
    EXPECT_FALSE(input->GetKeyDown(kRight));
    EXPECT_TRUE(input->GetAnyKey());
    EXPECT_FALSE(input->GetAnyKeyDown());

    input->EndFrame();
    input->SetKeyState(kRight, false);
    EXPECT_FALSE(input->GetKey(kRight));
    // The up flag lasts for the frame of the release only, and the key already reads as not held
    // in that frame.
    EXPECT_TRUE(input->GetKeyUp(kRight));
    EXPECT_FALSE(input->GetAnyKey());

    // Releasing a key that is not held is no up.
    input->EndFrame();
    input->SetKeyState(kRight, false);
    EXPECT_FALSE(input->GetKeyUp(kRight));
}

TEST_F(InputManagerTest, KeyPressedAndReleasedInOneFrameCountsAsPressedThatFrame)
{
    input->SetKeyState(kMouse0, true);
    input->SetKeyState(kMouse0, false);
    // The key is already released, yet it answers as held until EndFrame, so a click shorter than
    // a frame is not lost to code that polls once per frame.
    EXPECT_TRUE(input->GetKey(kMouse0));
    EXPECT_TRUE(input->GetKeyDown(kMouse0));
    EXPECT_TRUE(input->GetKeyUp(kMouse0));
    EXPECT_TRUE(input->GetAnyKey());
    input->EndFrame();
    EXPECT_FALSE(input->GetKey(kMouse0));
    EXPECT_FALSE(input->GetAnyKey());
}

TEST_F(InputManagerTest, KeysOutsideTheTableAreNeverHeld)
{
    // One code lies below the table and two past its end. Setting them must neither be stored nor
    // count towards GetAnyKey.
    for (int key : { -1, 530, 100000 })
    {
        input->SetKeyState(key, true);
        EXPECT_FALSE(input->GetKey(key));
        EXPECT_FALSE(input->GetKeyDown(key));
        EXPECT_FALSE(input->GetKeyUp(key));
    }
    EXPECT_FALSE(input->GetAnyKey());
    // Button numbers are offset by 323, so -400 comes to key -77, which is still out of range.
    EXPECT_FALSE(input->GetMouseButton(-400));
}

TEST_F(InputManagerTest, MouseButtonZeroIsTheMouseZeroKeyAndFiresFire1)
{
    input->SetKeyState(kMouse0, true);
    EXPECT_TRUE(input->GetMouseButton(0));
    EXPECT_TRUE(input->GetMouseButtonDown(0));
    EXPECT_FALSE(input->GetMouseButton(1));
    EXPECT_TRUE(input->GetKey(KeyNameToKeyCode("mouse 0")));
    // No axis update has run here: button queries look at the key states and not at the axis
    // value.
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    EXPECT_FALSE(input->GetButton("Fire2"));
    input->EndFrame();
    input->SetKeyState(kMouse0, false);
    EXPECT_TRUE(input->GetMouseButtonUp(0));
    EXPECT_TRUE(input->GetButtonUp("Fire1"));
    EXPECT_FALSE(input->GetButton("Fire1"));
}

TEST_F(InputManagerTest, ButtonDownAndUpLookOnlyAtKeyAxes)
{
    // A mouse-movement axis with a button: held counts, down and up do not.
    InputAxis axis("Look");
    axis.m_Type = InputAxis::kMouseMovement;
    axis.m_NegativeButton = kLeft;
    // The list stores a copy, so the axis must be fully set up before this line.
    input->GetAxes().push_back(axis);
    input->SetKeyState(kLeft, true);
    EXPECT_TRUE(input->GetButton("Look"));
    EXPECT_FALSE(input->GetButtonDown("Look"));
    input->EndFrame();
    input->SetKeyState(kLeft, false);
    EXPECT_FALSE(input->GetButtonUp("Look"));
}

TEST_F(InputManagerTest, UnknownAxisNamesAnswerZeroWithoutLogging)
{
    LogCapture log;
    // With this key held, an unknown name that fell back to the Horizontal axis would make the
    // button query answer true.
    input->SetKeyState(kRight, true);
    EXPECT_EQ(0.0f, input->GetAxis("Nothing"));
    EXPECT_EQ(0.0f, input->GetAxisRaw("Nothing"));
    EXPECT_FALSE(input->GetButton("Nothing"));
    EXPECT_FALSE(input->GetButtonDown("Nothing"));
    EXPECT_FALSE(input->GetButtonUp("Nothing"));
    EXPECT_EQ(0u, log.Count());
}

// ---------------------------------------------------------------- key axes

TEST_F(InputManagerTest, HorizontalRisesAtThreePerSecondAndFallsBackByGravity)
{
    input->SetKeyState(kRight, true);
    // The fourth step would reach 1.2 and is clamped to 1, where the value then stays.
    const float rising[] = { 0.3f, 0.6f, 0.9f, 1.0f, 1.0f };
    for (float expected : rising)
    {
        EXPECT_NEAR(expected, Frame(0.1, "Horizontal"), 1e-5);
        // The raw value jumps to 1 in the first frame; only the smoothed one climbs.
        EXPECT_EQ(1.0f, AxisAt(0).m_RawValue);
    }
    EXPECT_EQ(1.0f, input->GetAxisRaw("Horizontal"));

    input->SetKeyState(kRight, false);
    // Gravity takes off 0.3 a frame. From 0.1 it stops at 0 and does not overshoot to -0.2.
    const float falling[] = { 0.7f, 0.4f, 0.1f, 0.0f, 0.0f };
    for (float expected : falling)
    {
        EXPECT_NEAR(expected, Frame(0.1, "Horizontal"), 1e-5);
        EXPECT_EQ(0.0f, AxisAt(0).m_RawValue);
    }
    EXPECT_EQ(0.0f, AxisAt(0).m_Value);
}

TEST_F(InputManagerTest, SnapJumpsToZeroWhenTheOtherDirectionIsPressed)
{
    input->SetKeyState(kRight, true);
    Frame(0.1, "Horizontal");
    Frame(0.1, "Horizontal");
    input->SetKeyState(kRight, false);
    input->SetKeyState(kLeft, true);
    // The value stood at 0.6. The frame that sees the opposite key only drops it to 0, and
    // movement the other way begins in the next frame, while the raw value is already -1.
    EXPECT_EQ(0.0f, Frame(0.1, "Horizontal"));
    EXPECT_EQ(-1.0f, input->GetAxisRaw("Horizontal"));
    EXPECT_NEAR(-0.3f, Frame(0.1, "Horizontal"), 1e-5);
}

TEST_F(InputManagerTest, WithoutSnapTheOtherDirectionAddsGravityWhileOnTheWrongSide)
{
    InputAxis& axis = AxisAt(0);
    axis.m_Snap = false;
    // Sets the starting value directly, which saves the frames needed to climb there.
    axis.m_Value = 1.0f;
    input->SetKeyState(kLeft, true);
    // 1 - 0.3 (sensitivity) - 0.3 (gravity), 0.4 - 0.3 - 0.3, then on the
    // pressed side no gravity: -0.2 - 0.3.
    EXPECT_NEAR(0.4f, Frame(0.1, "Horizontal"), 1e-5);
    // Gravity counts in full when a frame begins on the wrong side, even though this step crosses
    // zero on the way.
    EXPECT_NEAR(-0.2f, Frame(0.1, "Horizontal"), 1e-5);
    EXPECT_NEAR(-0.5f, Frame(0.1, "Horizontal"), 1e-5);
}

TEST_F(InputManagerTest, BothDirectionsHeldFreezeTheValue)
{
    input->SetKeyState(kRight, true);
    Frame(0.1, "Horizontal");
    // The two directions cancel to a raw value of 0, but gravity does not act as it does when both
    // keys are released, so 0.3 stays where it is.
    input->SetKeyState(kLeft, true);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(0.3f, Frame(0.1, "Horizontal"), 1e-5);
        EXPECT_EQ(0.0f, input->GetAxisRaw("Horizontal"));
    }
}

TEST_F(InputManagerTest, AlternativeButtonsDriveTheAxisToo)
{
    // The main negative button is the left arrow; this key is the axis's alternative one and must
    // give the same result.
    input->SetKeyState(KeyNameToKeyCode("a"), true);
    EXPECT_NEAR(-0.3f, Frame(0.1, "Horizontal"), 1e-5);
    EXPECT_EQ(-1.0f, AxisAt(0).m_RawValue);
}

TEST_F(InputManagerTest, InvertedAxisKeepsItsValueNegatedBetweenFrames)
{
    InputAxis& axis = AxisAt(0);
    axis.m_Invert = true;
    input->SetKeyState(kRight, true);
    EXPECT_NEAR(-0.3f, Frame(0.1, "Horizontal"), 1e-5);
    EXPECT_EQ(-1.0f, axis.m_RawValue);
    // The stored value is already negated, so the update has to undo that before adding its step:
    // -0.3 becomes 0.3, rises to 0.6 and is stored as -0.6. Without it the stored value would look
    // like the wrong side for the pressed key.
    EXPECT_NEAR(-0.6f, Frame(0.1, "Horizontal"), 1e-5);
    input->SetKeyState(kRight, false);
    // Gravity pulls towards zero from the negative side too, here from -0.6 to -0.3.
    EXPECT_NEAR(-0.3f, Frame(0.1, "Horizontal"), 1e-5);
}

// ---------------------------------------------------------------- other axis types

TEST_F(InputManagerTest, MouseAxesScaleTheMouseDelta)
{
    // The defaults scale movement by 0.1, so 10, -20 and 3 become 1, -2 and 0.3. Values are not
    // limited to the range from -1 to 1.
    input->SetMouseDelta(Vector3f(10, -20, 3));
    input->UpdateAxes();
    EXPECT_NEAR(1.0f, input->GetAxis("Mouse X"), 1e-6);
    EXPECT_NEAR(-2.0f, input->GetAxis("Mouse Y"), 1e-6);
    EXPECT_NEAR(0.3f, input->GetAxis("Mouse ScrollWheel"), 1e-6);
    // Not key axes: the raw query answers the value.
    EXPECT_NEAR(1.0f, input->GetAxisRaw("Mouse X"), 1e-6);
    // The raw value is the movement before scaling. Index 6 is the Mouse X axis.
    EXPECT_EQ(10.0f, AxisAt(6).m_RawValue);
    input->EndFrame();
    EXPECT_EQ(Vector3f(0, 0, 0), input->GetMouseDelta());
    // With the delta cleared, the axis drops to 0 in a single update, without the gradual fall of
    // a key axis.
    input->UpdateAxes();
    EXPECT_EQ(0.0f, input->GetAxis("Mouse X"));
}

TEST_F(InputManagerTest, WindowMovementAxesScaleTheWindowMovement)
{
    // Also scaled by 0.1, giving 0.5 and -1. Like the mouse delta, the movement belongs to one
    // frame and is gone after EndFrame.
    input->SetWindowMovement(Vector2f(5, -10));
    input->UpdateAxes();
    EXPECT_NEAR(0.5f, input->GetAxis("Window Shake X"), 1e-6);
    EXPECT_NEAR(-1.0f, input->GetAxis("Window Shake Y"), 1e-6);
    input->EndFrame();
    EXPECT_EQ(Vector2f(0, 0), input->GetWindowMovement());
}

// A stick position and the two axis settings that shape it, with the value the axis should end up
// with.
struct JoystickCase
{
    float position;
    float sensitivity;
    float dead;
    float expected;
};

TEST_F(InputManagerTest, JoystickAxesCutTheDeadZoneAndStretchTheRest)
{
    // The part beyond the dead zone is stretched to fill 0 to 1: 0.5 with a dead zone of 0.19
    // gives 0.31 / 0.81, about 0.383, with the sign put back afterwards. A position exactly on the
    // edge still reads 0. At a dead zone of 1 the divisor would be 0, so that case has to answer 0
    // without dividing.
    const JoystickCase cases[] = {
        { 0.5f, 1, 0.19f, (0.5f - 0.19f) / 0.81f },
        { -0.5f, 1, 0.19f, -(0.5f - 0.19f) / 0.81f },
        { 0.1f, 1, 0.19f, 0 },
        { -0.18f, 1, 0.19f, 0 },
        { 0.19f, 1, 0.19f, 0 },
        { 1.0f, 1, 0.19f, 1 },
        // Scaled past the end: clamped to 1 first.
        { 0.8f, 2, 0.19f, 1 },
        { 0.25f, 2, 0, 0.5f },
        // Nothing is left outside a dead zone of 1 or more.
        { 1.0f, 1, 1.0f, 0 },
        { -1.0f, 1, 1.5f, 0 },
    };
    InputAxis& axis = AxisAt(11);
    for (const JoystickCase& c : cases)
    {
        axis.m_Sensitivity = c.sensitivity;
        axis.m_Dead = c.dead;
        input->SetJoystickAxis(0, 0, c.position);
        // Updates this axis alone. It reads the stick position from the manager passed in, so the
        // position must be set first.
        axis.Update(*input, 0.1f);
        EXPECT_NEAR(c.expected, axis.m_Value, 1e-6) << c.position << " x " << c.sensitivity << " dead " << c.dead;
        // The raw value keeps the position as it was, before sensitivity and dead zone.
        EXPECT_EQ(c.position, axis.m_RawValue);
    }
}

TEST_F(InputManagerTest, DefaultVerticalJoystickAxisIsInverted)
{
    input->SetJoystickAxis(0, 1, 0.5f);
    input->UpdateAxes();
    // Inversion flips both the shaped value and the raw one: 0.5 gives about -0.383 and -0.5.
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, AxisAt(12).m_Value, 1e-6);
    EXPECT_EQ(-0.5f, AxisAt(12).m_RawValue);
    // The key axis of the same name stands at 0, so the joystick's larger magnitude wins.
    EXPECT_NEAR(-(0.5f - 0.19f) / 0.81f, input->GetAxis("Vertical"), 1e-6);
}

TEST_F(InputManagerTest, JoystickIndicesOutsideTheTableReadZero)
{
    input->SetJoystickAxis(10, 0, 1);
    input->SetJoystickAxis(0, 20, 1);
    input->SetJoystickAxis(-1, 0, 1);
    // Runs one step past each edge of the 10 by 20 table. Reading every slot also shows that the
    // bad writes did not land in a neighbour, as (0, 20) would at (1, 0) in a flat array.
    for (int joystick = -1; joystick <= 10; ++joystick)
        for (int axis = -1; axis <= 20; ++axis)
            EXPECT_EQ(0.0f, input->GetJoystickAxis(joystick, axis));
    input->SetJoystickAxis(9, 19, 0.25f);
    EXPECT_EQ(0.25f, input->GetJoystickAxis(9, 19));
}

TEST_F(InputManagerTest, SameNamedAxesAnswerTheLargerMagnitudeAndTheEarlierOnATie)
{
    struct Case
    {
        float keys;
        float joystick;
        float expected;
    };
    const Case cases[] = {
        { 0.3f, -0.6f, -0.6f },
        { 0.6f, -0.3f, 0.6f },
        { 0.5f, -0.5f, 0.5f },
        { -0.5f, 0.5f, -0.5f },
        { 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        // Values are written straight into the axes and no update follows, since one would
        // overwrite them.
        AxisAt(0).m_Value = c.keys;
        AxisAt(11).m_Value = c.joystick;
        // In the 0.5 against -0.5 cases axis 0 wins both times, so a later axis must be strictly
        // larger in magnitude to take over.
        EXPECT_EQ(c.expected, input->GetAxis("Horizontal")) << c.keys << " / " << c.joystick;
    }
    // The raw query takes the key axis's raw value and the joystick's value.
    AxisAt(0).m_RawValue = 1;
    AxisAt(11).m_Value = -0.4f;
    EXPECT_EQ(1.0f, input->GetAxisRaw("Horizontal"));
}

TEST_F(InputManagerTest, UpdateAxesUsesTheTimeManagersDeltaTime)
{
    input->SetKeyState(kRight, true);
    AdvanceGameTimeTo(GetTimeManager().GetCurTime() + 0.25);
    // The expected value is computed from the reported delta and not from 0.25, because the
    // clock's own rounding may shift it slightly.
    const float deltaTime = GetTimeManager().GetDeltaTime();
    ASSERT_NEAR(0.25f, deltaTime, 1e-5);
    input->UpdateAxes();
    EXPECT_FLOAT_EQ(deltaTime * 3, input->GetAxis("Horizontal"));
    // Fire1 rises at 1000 per second: at once to 1 when its key is down.
    input->SetKeyState(kMouse0, true);
    // The game time has not moved since the last update, so the same delta applies: 1000 * 0.25 is
    // far above 1 and gets clamped.
    input->UpdateAxes();
    EXPECT_EQ(1.0f, input->GetAxis("Fire1"));
}

// ---------------------------------------------------------------- frame state

TEST_F(InputManagerTest, EndFrameClearsOnlyTheFrameState)
{
    input->SetKeyState(kRight, true);
    // Pressing and releasing this key within the frame leaves down and up flags for EndFrame to
    // clear, while the right key stays held.
    input->SetKeyState(kLeft, true);
    input->SetKeyState(kLeft, false);
    input->SetMouseDelta(Vector3f(1, 2, 3));
    input->SetMousePosition(Vector2f(40, 50));
    input->SetWindowMovement(Vector2f(1, 1));
    input->SetInputString("abc");
    input->SetCompositionString("ka");
    input->SetJoystickAxis(0, 0, 0.5f);
    // Events and movements are dropped: down and up flags, mouse delta, window movement and typed
    // text. Lasting state remains: held keys, pointer position, composition text and stick
    // positions.
    input->EndFrame();

    EXPECT_TRUE(input->GetKey(kRight));
    EXPECT_FALSE(input->GetKeyDown(kRight));
    EXPECT_FALSE(input->GetKeyUp(kLeft));
    EXPECT_FALSE(input->GetAnyKeyDown());
    EXPECT_EQ(Vector3f(0, 0, 0), input->GetMouseDelta());
    EXPECT_EQ(Vector2f(40, 50), input->GetMousePosition());
    EXPECT_EQ(Vector2f(0, 0), input->GetWindowMovement());
    EXPECT_EQ("", input->GetInputString());
    EXPECT_EQ("ka", input->GetCompositionString());
    EXPECT_EQ(0.5f, input->GetJoystickAxis(0, 0));
}

TEST_F(InputManagerTest, ResetInputStateAndConsistencyCheckForgetEverythingHeld)
{
    // Both calls must leave the same state behind, so the second pass repeats the first with
    // CheckConsistency.
    for (int pass = 0; pass < 2; ++pass)
    {
        input->SetKeyState(kRight, true);
        // Gives the axis a nonzero value to forget. It comes before the mouse and window setters
        // because its EndFrame would clear them, and the checks below would then prove nothing.
        Frame(0.1, "Horizontal");
        input->SetKeyState(kMouse0, true);
        input->SetJoystickAxis(3, 4, 0.75f);
        input->SetMouseDelta(Vector3f(1, 2, 3));
        input->SetWindowMovement(Vector2f(4, 5));
        input->SetMousePosition(Vector2f(7, 8));
        if (pass == 0)
            input->ResetInputState();
        else
            input->CheckConsistency();

        EXPECT_FALSE(input->GetAnyKey());
        // Forgetting a held key is not a release, so no up is reported for it.
        EXPECT_FALSE(input->GetKeyUp(kRight));
        for (const InputAxis& axis : input->GetAxes())
        {
            EXPECT_EQ(0.0f, axis.m_Value);
            EXPECT_EQ(0.0f, axis.m_RawValue);
        }
        EXPECT_EQ(0.0f, input->GetJoystickAxis(3, 4));
        EXPECT_EQ(Vector3f(0, 0, 0), input->GetMouseDelta());
        EXPECT_EQ(Vector2f(0, 0), input->GetWindowMovement());
        // The pointer stays where it is.
        EXPECT_EQ(Vector2f(7, 8), input->GetMousePosition());
    }
}

TEST_F(InputManagerTest, QuitFlagIsSetAndCleared)
{
    input->SetShouldQuit(true);
    EXPECT_TRUE(input->ShouldQuit());
    input->SetShouldQuit(false);
    EXPECT_FALSE(input->ShouldQuit());
}

// ---------------------------------------------------------------- serialization

std::vector<std::string> ChildNames(const TypeTree& node)
{
    // Joining name and type lets one list comparison catch a wrong name, type or order. Only
    // direct children are listed.
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    return names;
}

TEST_F(InputManagerTest, TypeTreeListsTheAxisFieldsInFileOrder)
{
    TypeTree tree;
    GenerateTypeTree(*input, tree);
    EXPECT_EQ("InputManager", tree.m_Type);
    const TypeTree* axes = FindTypeTreeByPath(tree, "m_Axes");
    ASSERT_NE(nullptr, axes);
    EXPECT_EQ("vector", axes->m_Type);
    EXPECT_NE(0u, axes->m_MetaFlag & 2048);
    const TypeTree* axis = FindTypeTreeByPath(tree, "m_Axes.Array.data");
    ASSERT_NE(nullptr, axis);
    EXPECT_EQ("InputAxis", axis->m_Type);
    // The four buttons are strings here although the axis holds them as integer key codes, so the
    // file depends on the key names and not on the numbers.
    const std::vector<std::string> expected = {
        "m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
        "negativeButton:string", "positiveButton:string", "altNegativeButton:string", "altPositiveButton:string",
        "gravity:float", "dead:float", "sensitivity:float", "snap:bool", "invert:bool",
        "type:int", "axis:int", "joyNum:int",
    };
    EXPECT_EQ(expected, ChildNames(*axis));
    // The stream is aligned after the two bools.
    const TypeTree* invert = FindTypeTreeByPath(tree, "m_Axes.Array.data.invert");
    ASSERT_NE(nullptr, invert);
    // The flag sits on the second bool: two single bytes are followed by padding, so that the type
    // field starts on a four-byte boundary.
    EXPECT_NE(0u, invert->m_MetaFlag & kAlignBytesFlag);
}

TEST_F(InputManagerTest, AxesRoundTripThroughTheirKeyNames)
{
    InputAxis custom("Steer");
    custom.m_DescriptiveName = "Steer right";
    custom.m_DescriptiveNegativeName = "Steer left";
    // These names come from different groups of the key table: a numbered joystick, a bracketed
    // key and a mouse button. Each must survive the trip from code to name and back.
    custom.m_PositiveButton = KeyNameToKeyCode("joystick 2 button 7");
    custom.m_NegativeButton = KeyNameToKeyCode("[+]");
    custom.m_AltPositiveButton = KeyNameToKeyCode("mouse 4");
    // Code 0 means no key and has to come back as 0.
    custom.m_AltNegativeButton = 0;
    custom.m_JoystickNumber = 2;
    custom.m_Type = InputAxis::kJoystickAxis;
    custom.m_Axis = 5;
    custom.m_Gravity = 2.5f;
    custom.m_Dead = 0.25f;
    custom.m_Sensitivity = 4;
    custom.m_Snap = true;
    custom.m_Invert = true;
    // Nonzero on purpose, so that the zero read back at the end shows that the value was left out
    // of the file.
    custom.m_Value = 0.5f;
    input->GetAxes().push_back(custom);

    std::vector<uint8_t> bytes;
    WriteObjectToVector(*input, bytes);
    InputManager* copy = Object::Produce<InputManager>();
    // The new manager starts with the default axes; clearing them means that whatever is compared
    // below came from the bytes.
    copy->GetAxes().clear();
    ReadObjectFromVector(*copy, bytes);

    // Fatal on a mismatch, because the loop uses the same index into both lists.
    ASSERT_EQ(input->GetAxes().size(), copy->GetAxes().size());
    for (size_t i = 0; i < copy->GetAxes().size(); ++i)
    {
        const InputAxis& a = input->GetAxes()[i];
        const InputAxis& b = copy->GetAxes()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.m_Name, b.m_Name);
        EXPECT_EQ(a.m_DescriptiveName, b.m_DescriptiveName);
        EXPECT_EQ(a.m_DescriptiveNegativeName, b.m_DescriptiveNegativeName);
        EXPECT_EQ(a.m_PositiveButton, b.m_PositiveButton);
        EXPECT_EQ(a.m_NegativeButton, b.m_NegativeButton);
        EXPECT_EQ(a.m_AltPositiveButton, b.m_AltPositiveButton);
        EXPECT_EQ(a.m_AltNegativeButton, b.m_AltNegativeButton);
        EXPECT_EQ(a.m_JoystickNumber, b.m_JoystickNumber);
        EXPECT_EQ(a.m_Type, b.m_Type);
        EXPECT_EQ(a.m_Axis, b.m_Axis);
        EXPECT_EQ(a.m_Gravity, b.m_Gravity);
        EXPECT_EQ(a.m_Dead, b.m_Dead);
        EXPECT_EQ(a.m_Sensitivity, b.m_Sensitivity);
        EXPECT_EQ(a.m_Snap, b.m_Snap);
        EXPECT_EQ(a.m_Invert, b.m_Invert);
    }
    // Values are not stored.
    EXPECT_EQ(0.0f, copy->GetAxes().back().m_Value);
    // The fixture destroys only its own manager, so this second one is released here.
    DestroySingleObject(copy);
}

TEST_F(InputManagerTest, AnUnknownKeyNameInAFileReadsAsNoKey)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*input, bytes);
    // The first axis's positive button is stored as "right"; make it a name
    // of the same length that the table does not know.
    const std::string stored = "right";
    // Finds the first match in the data. Only one letter changes, giving "rigXt", so the stored
    // length still fits and the fields after it stay in place.
    std::vector<uint8_t>::iterator at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    // Must stop the test if nothing was found, as the next line writes through the iterator.
    ASSERT_NE(bytes.end(), at);
    *(at + 3) = 'X';

    // Reads back into the same manager, whose first axis still holds 275, so the unknown name has
    // to overwrite the code and not just leave it alone.
    ReadObjectFromVector(*input, bytes);
    EXPECT_EQ(0, AxisAt(0).m_PositiveButton);
    // The neighbouring button still reads correctly, so the bad name did not throw the rest of the
    // axis out of step.
    EXPECT_EQ(kLeft, AxisAt(0).m_NegativeButton);
    input->SetKeyState(kRight, true);
    // The right arrow no longer belongs to the axis, so holding it moves nothing.
    EXPECT_EQ(0.0f, Frame(0.1, "Horizontal"));
}
}
