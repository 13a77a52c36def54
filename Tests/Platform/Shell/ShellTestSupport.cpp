/*
 * Puts the process-wide simulated device into a known state before and after each shell test, and
 * turns touch events into text that tests can compare. RecordingWindow sets up a key window with a
 * RecordingView, whose handlers all pass through Record into the caller's trace.
 */
#include "Tests/Platform/Shell/ShellTestSupport.h"

#include "Platform/Sensors/LocationManager.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TextInput.h"
#include "Runtime/Utilities/LogAssert.h"

static const char* const kPhaseNames[] = {"began", "moved", "stationary", "ended", "cancelled"};

const char* NotificationName(ApplicationNotification notification)
{
    // Indexed by the enum's value, so the names must follow its order.
    static const char* const kNames[] = {"launched", "active", "resign", "background", "foreground", "memory", "terminate"};
    return kNames[notification];
}

static void ResetDevice()
{
    SharedApplication::Get().ResetLifecycle();
    Device::Current().ResetOrientation();
    DeviceClock::Get().SetMode(kDeviceClockVirtual);
    Screen::Main().SetBounds(320, 480);
    Screen::Main().SetScale(1);
    // Runs leftover sources instead of dropping them, and repeats because one may post another. In
    // TearDown the fixture they may refer to still exists.
    while (RunLoop::Main().GetPendingSourceCount(kRunLoopDefaultMode) > 0)
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    RunLoop::Main().CancelAllTimers();
    SystemKeyboard::Shared().Reset();
    SimulatedLocationHardware::Reset();
}

void ShellTest::SetUp()
{
    ResetDevice();
    SharedApplication::Get().SetTerminationHandler([this]() { ++terminations; });
}

void ShellTest::TearDown()
{
    ResetDevice();
}

void RecordingView::Record(const char* handler, const TouchSet& touches, const Event& event)
{
    // Both lists grow by one entry per call, so the same index refers to the same call in each.
    calls.emplace_back();
    for (const Touch* touch : touches)
        calls.back().push_back(RecordedTouch{touch->GetIdentifier(), touch->GetView(), touch->GetWindow(),
                                             touch->LocationInView(nullptr)});
    allTouches.emplace_back();
    for (const Touch* touch : event.GetAllTouches())
        allTouches.back().push_back(touch->GetIdentifier());
    for (const Touch* touch : touches)
    {
        const ViewPoint location = touch->LocationInView(this);
        const ViewPoint previous = touch->PreviousLocationInView(this);
        // Positions are in this view's coordinates, and "all" counts the event's touches,
        // including those not passed to this handler.
        m_Trace->push_back(FormatString("%s %s (%g, %g) from (%g, %g) taps %d at %g all=%d", handler,
            kPhaseNames[touch->GetPhase()], location.x, location.y, previous.x, previous.y, touch->GetTapCount(),
            touch->GetTimestamp(), static_cast<int>(event.GetAllTouches().size())));
    }
}

RecordingWindow::RecordingWindow(std::vector<std::string>* trace)
{
    const ViewRect bounds = Screen::Main().GetBounds();
    window = std::make_shared<Window>(bounds);
    view = std::make_shared<RecordingView>(bounds, trace);
    view->SetMultipleTouchEnabled(true);
    window->AddSubview(view);
    window->MakeKeyAndVisible();
}
