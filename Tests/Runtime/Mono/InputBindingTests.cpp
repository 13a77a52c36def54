/*
 * Checks what scripts read through the touch, mouse and time bindings by comparing the text they
 * trace with expected strings. The touch tests report finger changes and the next Frame passes
 * them to the script, so reports made before the same Frame show up together. The time test runs
 * without the device fixture and compares the script's values with the time manager's after each
 * frame.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Mono/DeviceInputFixture.h"

namespace
{
// Runs as a static initializer, before the tests start; the value is not read in this file.
const bool gEnvironment = AddMonoTestEnvironment();

class InputBindingTest : public DeviceInputTest
{
protected:
    void SetUp() override
    {
        DeviceInputTest::SetUp();
        Probe("TouchReader");
    }

    // Positions are view points from the top left.
    void Report(int finger, TouchPhase phase, float x, float y, double time)
    {
        DeviceInputTest::Report({ Finger(finger, phase, x, y) }, time);
    }

    std::string Frame(const char* method = "ReadTouches") { return DeviceInputTest::Frame(method); }
};

TEST_F(InputBindingTest, ScriptsSeeTheFramesTouchesInSlotOrderWithTheirPhases)
{
    EXPECT_EQ("count:0", Frame());

    Report(0, kTouchPhaseBegan, 100, 300, 1.0);
    // Scripts count y from the bottom of the 480 point view, so 300 from the top reads as 180.
    EXPECT_EQ("count:1|0:Start:100,180:0,0:1", Frame());
    // Not updated in this frame: held, without movement.
    EXPECT_EQ("count:1|0:Hold:100,180:0,0:1", Frame());

    Report(1, kTouchPhaseBegan, 200, 400, 1.1);
    Report(0, kTouchPhaseMoved, 110, 290, 1.1);
    // Finger 0 went from 100,180 to 110,190 in script coordinates, which gives the 10,10 movement.
    EXPECT_EQ("count:2|0:Move:110,190:10,10:1|1:Start:200,80:0,0:1", Frame());

    Report(0, kTouchPhaseEnded, 110, 290, 1.2);
    EXPECT_EQ("count:2|0:End:110,190:0,0:1|1:Hold:200,80:0,0:1", Frame());
    // A touch that ended in the previous frame is gone.
    EXPECT_EQ("count:1|1:Hold:200,80:0,0:1", Frame());
}

TEST_F(InputBindingTest, ATouchIndexOutsideTheFramesTouchesRaises)
{
    // The script tries -1 and the touch count, here 0, which is the first index past the end.
    EXPECT_EQ("-1:Index out of bounds.|0:Index out of bounds.", Frame("ReadBadIndices"));
    Report(0, kTouchPhaseBegan, 10, 10, 1.0);
    EXPECT_EQ("-1:Index out of bounds.|1:Index out of bounds.", Frame("ReadBadIndices"));
}

TEST_F(InputBindingTest, TheMouseIsEmulatedFromTheTouches)
{
    EXPECT_EQ("held:False,False,False|down:False,False|at:0,0,0", Frame("ReadMouse"));
    Report(0, kTouchPhaseBegan, 100, 300, 1.0);
    EXPECT_EQ("held:True,False,False|down:True,False|at:100,180,0", Frame("ReadMouse"));
    Report(1, kTouchPhaseBegan, 200, 400, 1.1);
    // The second finger presses the second button, and the position is the mean of both touches:
    // (100+200)/2 is 150 and (180+80)/2 is 130.
    EXPECT_EQ("held:True,True,False|down:False,True|at:150,130,0", Frame("ReadMouse"));
}

// The float's bits, as the script traces them.
int Bits(float value)
{
    int bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST(TimeBindingTest, UpdateSeesTheTimeManagersClockAndFrameCountAdvancing)
{
    ResetScriptTime();
    GameObject* gameObject = NewActiveGameObject("Counter");
    AddTestScript(*gameObject, "FrameCounter");
    const TimeManager& time = GetTimeManager();
    for (int i = 0; i < 3; ++i)
    {
        RunFrame();
        const std::string trace = TakeTrace();
        // Floats are compared by their bits, so number formatting on either side cannot matter.
        const std::string expected = "frame:" + std::to_string(time.GetFrameCount()) +
                                     "|time:" + std::to_string(Bits((float)time.GetCurTime())) +
                                     "|dt:" + std::to_string(Bits(time.GetDeltaTime()));
        EXPECT_NE(std::string::npos, trace.find(expected)) << trace << " lacks " << expected;
    }
    const int before = time.GetFrameCount();
    RunFrame();
    EXPECT_EQ(before + 1, time.GetFrameCount());
    DestroyTestGameObject(gameObject);
    TakeTrace();
}
}
