/*
 * Turns the time-stamped events of a script into run-loop sources. The observer installed by
 * Attach moves a cursor through the event list at each refresh, and what has come due is queued,
 * not carried out on the spot; the queued lambdas reach the touch screen or Dispatch when the loop
 * drains its default mode. The cursor moves only forward, also across Detach and a new Attach, so
 * an event is queued at most once.
 */
#include "Platform/Shell/DeviceScriptRunner.h"

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceSensorFeed.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TextInput.h"
#include "Platform/Shell/View.h"

// Refresh times are whole refreshes in double; a time written to match one
// ("0.05") is the same double, and this leaves room for a rounded one.
static const double kTimeTolerance = 1e-9;

DeviceScriptRunner::DeviceScriptRunner(DeviceScript script)
    : DeviceScriptRunner(std::move(script), DeviceSensorFeed::Sensors())
{
}

DeviceScriptRunner::DeviceScriptRunner(DeviceScript script, DeviceSensorFeed& sensors)
    : m_Script(std::move(script)), m_Sensors(sensors), m_RunLoop(nullptr), m_ObserverIdentifier(0), m_NextEvent(0),
    m_Alive(std::make_shared<int>(0))
{
}

DeviceScriptRunner::~DeviceScriptRunner()
{
    // The observer captures a bare this, so it has to be removed before the members go; queued
    // sources are covered by m_Alive instead.
    Detach();
}

void DeviceScriptRunner::Attach(RunLoop& loop)
{
    // Without this, a second Attach would overwrite the identifier needed to remove the observer
    // from the earlier loop.
    Detach();
    m_RunLoop = &loop;
    m_ObserverIdentifier = loop.AddRefreshObserver([this](double time) { OnRefresh(time); });
}

void DeviceScriptRunner::Detach()
{
    if (m_RunLoop == nullptr)
        return;
    m_RunLoop->RemoveRefreshObserver(m_ObserverIdentifier);
    m_RunLoop = nullptr;
}

void DeviceScriptRunner::OnRefresh(double time)
{
    if (m_Sensors.HasPendingAnswers())
    {
        std::weak_ptr<int> alive = m_Alive;
        m_RunLoop->Perform(kRunLoopDefaultMode, [this, alive]() {
            if (!alive.expired())
                m_Sensors.DeliverPendingAnswers();
        });
    }
    const std::vector<DeviceEvent>& events = m_Script.events;
    // The scan ends at the first event not yet due, so it relies on the list being in time order.
    // At 60 refreshes a second, the refresh at 0.05 takes an event of 0.05, while one of 0.06
    // waits for the refresh at 4/60.
    while (m_NextEvent < events.size() && events[m_NextEvent].time <= time + kTimeTolerance)
    {
        const DeviceEvent& event = events[m_NextEvent];
        if (event.kind != kDeviceEventTouch)
        {
            PostEvent(event);
            ++m_NextEvent;
            continue;
        }
        // Finds the end of a run of touches with exactly equal times. Touches at indexes 4, 5 and
        // 6 with times 1.0, 1.0 and 1.5 give the range 4 up to but not including 6: one report of
        // two changes. An event of another kind in between splits the run, which keeps file order.
        size_t last = m_NextEvent + 1;
        while (last < events.size() && events[last].kind == kDeviceEventTouch && events[last].time == event.time)
            ++last;
        PostTouches(m_NextEvent, last);
        m_NextEvent = last;
    }
    // Comes after the queueing, so events of the end time still run: Stop lets the current refresh
    // finish, its drain included.
    if (m_Script.hasEndTime && m_Script.endTime <= time + kTimeTolerance && m_RunLoop != nullptr)
        m_RunLoop->Stop();
}

void DeviceScriptRunner::PostTouches(size_t first, size_t last)
{
    // The source owns a copy of the changes and stamps the report with the script's time, not the
    // refresh's.
    std::vector<FingerChange> changes;
    for (size_t i = first; i < last; ++i)
        changes.push_back(m_Script.events[i].touch);
    const double time = m_Script.events[first].time;
    std::weak_ptr<int> alive = m_Alive;
    m_RunLoop->Perform(kRunLoopDefaultMode, [this, alive, changes, time]() {
        if (!alive.expired())
            m_TouchScreen.Report(changes, time);
    });
}

void DeviceScriptRunner::PostEvent(const DeviceEvent& event)
{
    std::weak_ptr<int> alive = m_Alive;
    // The subtraction gives an index only if event is an element of m_Script.events itself, so
    // never pass a copy.
    const size_t index = &event - m_Script.events.data();
    m_RunLoop->Perform(kRunLoopDefaultMode, [this, alive, index]() {
        if (!alive.expired())
            Dispatch(m_Script.events[index]);
    });
}

void DeviceScriptRunner::Dispatch(const DeviceEvent& event)
{
    SharedApplication& application = SharedApplication::Get();
    switch (event.kind)
    {
        case kDeviceEventTouch:
            // Touches go as reports (PostTouches).
            break;
        case kDeviceEventAcceleration:
            m_Sensors.PushAcceleration(event.vector[0], event.vector[1], event.vector[2], event.time);
            break;
        case kDeviceEventGyro:
            m_Sensors.PushGyro(event.vector[0], event.vector[1], event.vector[2], event.time);
            break;
        case kDeviceEventMotion:
            m_Sensors.PushDeviceMotion(m_Script.MotionOf(event));
            break;
        case kDeviceEventLocation:
            m_Sensors.PushLocation(m_Script.LocationOf(event));
            break;
        case kDeviceEventLocationFailure:
            m_Sensors.PushLocationFailure();
            break;
        case kDeviceEventLocationServices:
            m_Sensors.SetLocationServicesEnabled(event.enabled);
            break;
        case kDeviceEventText:
            SystemKeyboard::Shared().Type(m_Script.TextOf(event));
            break;
        case kDeviceEventDone:
            // The key window is looked up when the source runs; with none, the event passes
            // without effect.
            if (Window* window = application.GetKeyWindow())
                TapDoneButton(*window);
            break;
        case kDeviceEventMovieLength:
            SimulatedDevice::Get().SetMovieLength(event.vector[0]);
            break;
        case kDeviceEventOrientation:
            Device::Current().SetPhysicalOrientation(event.orientation);
            break;
        case kDeviceEventResignActive: application.ResignActive(); break;
        case kDeviceEventBecomeActive: application.BecomeActive(); break;
        case kDeviceEventEnterBackground: application.EnterBackground(); break;
        case kDeviceEventEnterForeground: application.EnterForeground(); break;
        case kDeviceEventMemoryWarning: application.ReceiveMemoryWarning(); break;
        case kDeviceEventTerminate: application.Terminate(); break;
    }
}
