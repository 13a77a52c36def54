/*
 * Plays device scripts through a run loop and checks what reaches the touches, the keyboard, the
 * application and the sensors, and when. A runner attached to a loop posts the events that have
 * come due at each refresh as sources; a display link's tick drains them, or the loop handles them
 * at the end of a refresh without a tick. Everything observed goes into one trace of strings, so
 * order across the different receivers is checked too. Times come from the shared DeviceClock,
 * which makes runs repeatable but must be reset before a second loop starts from zero.
 */
#include "Platform/Sensors/Accelerometer.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/DeviceScriptRunner.h"
#include "Platform/Shell/DeviceSensorFeed.h"
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/TextInput.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Platform/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Stands in for the device's sensors and writes a line per push. %g keeps six significant digits,
// so a sixtieth of a second reads 0.0166667.
class RecordingSensorFeed : public DeviceSensorFeed
{
public:
    explicit RecordingSensorFeed(std::vector<std::string>* trace) : m_Trace(trace) {}
    void PushAcceleration(double x, double y, double z, double timestamp) override
    {
        m_Trace->push_back(FormatString("accel %g %g %g at %g", x, y, z, timestamp));
    }
    void PushGyro(double x, double y, double z, double timestamp) override
    {
        m_Trace->push_back(FormatString("gyro %g %g %g at %g", x, y, z, timestamp));
    }
    void PushDeviceMotion(const DeviceMotion& motion) override
    {
        m_Trace->push_back(FormatString("motion w %g gravity y %g at %g", motion.attitude.w, motion.gravity.y, motion.timestamp));
    }
    void PushLocation(const LocationFix& fix) override
    {
        m_Trace->push_back(FormatString("location %g %g at %g", fix.latitude, fix.longitude, fix.timestamp));
    }
    void PushLocationFailure() override { m_Trace->push_back("location fail"); }
    void SetLocationServicesEnabled(bool enabled) override
    {
        m_Trace->push_back(enabled ? "location on" : "location off");
    }
    // The counter plays the part of answers waiting for delivery: each delivery takes one off, so
    // 2 gives two "answers" lines and then silence.
    bool HasPendingAnswers() override { return pendingAnswers > 0; }
    void DeliverPendingAnswers() override
    {
        m_Trace->push_back(FormatString("answers at %g", DeviceClock::Get().Now()));
        --pendingAnswers;
    }

    int pendingAnswers = 0;

private:
    std::vector<std::string>* m_Trace;
};

// The device as the player sets it up: a key window with a full-screen
// view, a display link with frame interval 2 whose target drains the run
// loop's sources as the shell does, and observers of the lifecycle and the
// orientation, all writing one trace.
class ScriptedDevice
{
public:
    // Members are built in the order they are declared: the trace comes before the window and the
    // feed that write to it, and the feed before the runner that uses it. The callbacks capture
    // this object, so it must stay where it was built.
    explicit ScriptedDevice(const DeviceScript& script)
        : m_Window(&trace), m_Sensors(&trace), m_Runner(script, m_Sensors),
        m_Link([this](DisplayLink& link) { Tick(link); })
    {
        SharedApplication::Get().AddObserver([this](ApplicationNotification notification) {
            trace.push_back(NotificationName(notification));
        });
        Device::Current().BeginGeneratingOrientationNotifications();
        Device::Current().AddOrientationObserver([this](Device& device) {
            trace.push_back(FormatString("orientation %d", device.GetOrientation()));
        });
        // A tick falls on every second refresh: 2/60, 4/60, 6/60 seconds and so on.
        m_Link.SetFrameInterval(2);
        m_Link.AddToRunLoop(loop, kRunLoopDefaultMode);
        m_Runner.Attach(loop);
    }

    // Returns once something stops the loop, such as the script's end line or a handler calling
    // Stop. The result is a copy of the trace.
    std::vector<std::string> Run()
    {
        loop.Run();
        return trace;
    }

    RunLoop loop;
    std::vector<std::string> trace;

    Window& GetWindow() { return *m_Window.window; }
    RecordingSensorFeed& GetSensors() { return m_Sensors; }

private:
    void Tick(DisplayLink& link)
    {
        // The nested runs below use the mode this link is in; pausing it keeps a tick from
        // starting inside a tick.
        link.SetPaused(true);
        // Goes on until a pass handles no source, so whatever was due at this refresh stands in
        // the trace before the tick's own line.
        while (loop.RunInMode(kRunLoopDefaultMode, 0.001, true) == kRunLoopRunHandledSource)
        {
        }
        link.SetPaused(false);
        trace.push_back(FormatString("tick at %g", link.GetTimestamp()));
    }

    RecordingWindow m_Window;
    RecordingSensorFeed m_Sensors;
    DeviceScriptRunner m_Runner;
    DisplayLink m_Link;
};

// A script that does not parse fails the test with the parser's message, but the test still runs
// on with whatever was read.
DeviceScript Parse(const std::string& text)
{
    DeviceScript script;
    std::string error;
    EXPECT_TRUE(ParseDeviceScript(text, "test", &script, &error)) << error;
    return script;
}

class DeviceScriptRunnerTest : public ShellTest
{
};

TEST_F(DeviceScriptRunnerTest, EventsArriveAtTheFirstRefreshOfTheirTimeInFileOrder)
{
    // An event waits for the first refresh at or after its time: 0.02 s is 1.2 refreshes, so it
    // arrives at refresh 2, the tick at 0.0333333. 0.05 s is refresh 3, which has no tick, so
    // "active" comes in before the tick at 0.0666667. Touches and sensor samples keep the script's
    // time, 0.02, not the refresh's. The two touches that begin together both report all=2, and
    // the resign between them and the move keeps its place. The text finds no field to go to and
    // leaves no line.
    ScriptedDevice device(Parse(
        "0 accel 0 0 1\n"
        "0.02 touch began 1 10 20\n"
        "0.02 touch began 2 30 40\n"
        "0.02 resign\n"
        "0.02 touch moved 1 11 21\n"
        "0.05 become\n"
        "0.1 orientation 3\n"
        "0.1 location 51.5 -0.125\n"
        "0.1 text hi\n"
        "0.1 gyro 1 2 3\n"
        "0.1 motion 0 0 0 1 0 0 0 0 -1 0 0 0 0\n"
        "0.1 end\n"));
    EXPECT_EQ((std::vector<std::string>{
        // Refresh 1 (1/60 s) has no tick: its source is handled at its end.
        "accel 0 0 1 at 0",
        "began began (10, 20) from (10, 20) taps 1 at 0.02 all=2",
        "began began (30, 40) from (30, 40) taps 1 at 0.02 all=2",
        "resign",
        "moved moved (11, 21) from (10, 20) taps 1 at 0.02 all=2",
        "tick at 0.0333333",
        "active",
        "tick at 0.0666667",
        "orientation 3",
        "location 51.5 -0.125 at 0.1",
        "gyro 1 2 3 at 0.1",
        "motion w 1 gravity y -1 at 0.1",
        "tick at 0.1",
    }), device.Run());
    EXPECT_EQ(0.1, DeviceClock::Get().Now()) << "the end time's refresh is the last";
}

// Writes down the return key and closes the field.
class ClosingFieldDelegate : public TextFieldDelegate
{
public:
    explicit ClosingFieldDelegate(std::vector<std::string>* trace) : m_Trace(trace) {}
    bool TextFieldShouldReturn(TextField& field) override
    {
        m_Trace->push_back("return with '" + field.GetText() + "'");
        field.ResignFirstResponder();
        return true;
    }

private:
    std::vector<std::string>* m_Trace;
};

TEST_F(DeviceScriptRunnerTest, TextGoesToTheKeyboardDoneToTheScreenAndTheLocationVerbsToTheSensors)
{
    // The doubled backslash puts a backslash and an n into the script, which the script reads as
    // the return key; a real line break would end the script's line there.
    ScriptedDevice device(Parse(
        "0.05 text ab\\ncd\n"
        "0.05 done\n"
        "0.1 movie length 4\n"
        "0.1 location fail\n"
        "0.1 location off\n"
        "0.15 location on\n"
        "0.15 done\n"
        "0.2 end\n"));
    ClosingFieldDelegate closer(&device.trace);
    auto field = std::make_shared<TextField>(MakeViewRect(0, 0, 200, 30));
    field->SetDelegate(&closer);
    auto toolbar = std::make_shared<Toolbar>(MakeViewRect(0, 100, 320, 44));
    // The button's handler refers to the toolbar by reference: a copied shared_ptr would have the
    // toolbar own itself through its item and never be freed.
    toolbar->SetItems({ BarButtonItem::WithCustomView(field),
                        BarButtonItem::DoneButton([&device, &toolbar]() {
                            device.trace.push_back("done");
                            toolbar->SetHidden(true);
                        }) });
    device.GetWindow().AddSubview(toolbar);
    // Typed text goes to the first responder, so the field has to be it before the script runs.
    field->BecomeFirstResponder();
    // Delivered one per refresh, at 1/60 and 2/60 s, ahead of the script's first line at 0.05.
    device.GetSensors().pendingAnswers = 2;

    std::vector<std::string> trace = device.Run();
    // Ticks are covered by the test above; without them the expected list shows just the script's
    // effects.
    trace.erase(std::remove_if(trace.begin(), trace.end(),
                               [](const std::string& line) { return line.compare(0, 4, "tick") == 0; }),
                trace.end());
    EXPECT_EQ((std::vector<std::string>{
        "answers at 0.0166667", "answers at 0.0333333",
        // The return key closed the field, so "cd" found no keys.
        "return with 'ab'", "done",
        "location fail", "location off", "location on",
    }), trace) << "the second done finds the toolbar hidden";
    EXPECT_EQ("ab", field->GetText());
    // The movie length leaves no line in the trace, so it is read from the simulated device. That
    // object is shared by the whole process, hence the next line, which keeps the 4 from reaching
    // later tests.
    EXPECT_EQ(4.0, SimulatedDevice::Get().GetMovieLength());
    SimulatedDevice::Get().SetMovieLength(2.0);
}

TEST_F(DeviceScriptRunnerTest, TheSameScriptAlwaysGivesTheSameRun)
{
    std::string error;
    DeviceScript script;
    ASSERT_TRUE(LoadDeviceScript(ZORVA_FIXTURES_DIR "/DeviceScripts/tap-and-pause.txt", &script, &error)) << error;

    std::vector<std::string> runs[2];
    for (std::vector<std::string>& run : runs)
    {
        // Each run starts from a fresh fixture. Tearing down first pairs with the SetUp gtest has
        // already done, and the last SetUp with the TearDown it does afterwards.
        TearDown();
        SetUp();
        ScriptedDevice device(script);
        run = device.Run();
    }
    EXPECT_EQ(runs[0], runs[1]);
    // 3 seconds at 30 ticks a second, and every line of the script.
    EXPECT_EQ(90, std::count_if(runs[0].begin(), runs[0].end(), [](const std::string& line) { return line.compare(0, 4, "tick") == 0; }));
    // The 90 ticks and 13 other lines make 103, so a line lost or doubled in both runs alike still
    // fails.
    EXPECT_EQ(90u + 8 + 2 + 1 + 2, runs[0].size());
}

TEST_F(DeviceScriptRunnerTest, TerminateEndsTheApplicationThroughItsHandler)
{
    ScriptedDevice device(Parse("0.5 memory\n1 terminate\n"));
    // The script has no end line, so the handler stops the loop itself as well as counting the
    // call.
    SharedApplication::Get().SetTerminationHandler([&]() {
        ++terminations;
        device.loop.Stop();
    });
    const std::vector<std::string> trace = device.Run();
    EXPECT_EQ(1, terminations);
    // Guards the index below: with fewer than two lines, size() - 2 would wrap round or miss.
    ASSERT_GE(trace.size(), 2u);
    // The handler runs while the tick is draining sources. Stop does not cut that tick short, so
    // its line still follows "terminate".
    EXPECT_EQ("terminate", trace[trace.size() - 2]);
    EXPECT_EQ("tick at 1", trace.back());
}

TEST_F(DeviceScriptRunnerTest, SourcesOfARunnerThatIsGoneDoNothing)
{
    RunLoop loop;
    std::vector<std::string> trace;
    RecordingSensorFeed sensors(&trace);
    // Held by pointer so that the link's callback can destroy it in the middle of a refresh.
    std::unique_ptr<DeviceScriptRunner> runner(new DeviceScriptRunner(Parse("0 accel 1 2 3\n"), sensors));
    runner->Attach(loop);
    // After the runner posted its source and before the refresh handles it.
    DisplayLink link([&](DisplayLink&) {
        runner.reset();
        loop.Stop();
    });
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    loop.Run();
    // The source was taken off the loop, and the empty trace shows that handling it reached
    // neither the dead runner nor the feed.
    EXPECT_EQ(0u, loop.GetPendingSourceCount(kRunLoopDefaultMode));
    EXPECT_TRUE(trace.empty());
}

TEST_F(DeviceScriptRunnerTest, AttachingElsewhereLeavesTheFirstLoop)
{
    RunLoop first;
    RunLoop second;
    std::vector<std::string> trace;
    RecordingSensorFeed sensors(&trace);
    DeviceScriptRunner runner(Parse("0 accel 1 2 3\n0.1 end\n"), sensors);
    runner.Attach(first);
    runner.Attach(second);
    // The script's end line no longer applies to this loop, so the test stops it itself, at 0.2 s,
    // well after both events would have been due.
    first.AddRefreshObserver([&first](double time) {
        if (time >= 0.2)
            first.Stop();
    });
    first.Run();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(0u, runner.GetPostedEventCount());

    // The clock is shared by both loops and the first run has moved it on; the second starts again
    // from zero.
    DeviceClock::Get().Reset();
    second.Run();
    EXPECT_EQ((std::vector<std::string>{"accel 1 2 3 at 0"}), trace);
    EXPECT_TRUE(runner.HasPostedEverything());
}

class RecordingAccelerometerDelegate : public AccelerometerDelegate
{
public:
    void DidAccelerate(Accelerometer&, const Acceleration& acceleration) override { samples.push_back(acceleration); }
    std::vector<Acceleration> samples;
};

TEST_F(DeviceScriptRunnerTest, TheDevicesOwnFeedReachesTheAccelerometerDelegate)
{
    RecordingAccelerometerDelegate delegate;
    Accelerometer::Shared().SetDelegate(&delegate);
    RunLoop loop;
    // Built without a feed, the runner uses the device's own, which leads to the shared
    // accelerometer.
    DeviceScriptRunner runner(Parse("0.25 accel 0.5 -1 0\n0.5 end\n"));
    runner.Attach(loop);
    loop.Run();
    // The delegate is a local, while the accelerometer outlives the test, so the pointer is
    // cleared before the first check that can return early.
    Accelerometer::Shared().SetDelegate(nullptr);
    ASSERT_EQ(1u, delegate.samples.size());
    // 0.5, -1 and 0.25 are exact in binary, so plain equality holds; the timestamp is the time
    // written in the script.
    EXPECT_EQ(0.5, delegate.samples[0].x);
    EXPECT_EQ(-1.0, delegate.samples[0].y);
    EXPECT_EQ(0.25, delegate.samples[0].timestamp);
    EXPECT_TRUE(runner.HasPostedEverything());
}
}
