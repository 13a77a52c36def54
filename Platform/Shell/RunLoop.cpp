/*
 * Runs a thread's work at the pace of the screen's refresh. Run picks the next refresh time, waits
 * for it and calls Refresh, which queues due timers, tells the observers, calls the display links
 * and last drains the default mode. Sources sit in a queue guarded by a mutex and may come from
 * other threads; timers, observers and display links have no lock and belong to the loop's own
 * thread. Stop sets a flag that ends Run and raises a count that ends a RunInMode under way.
 */
#include "Platform/Shell/RunLoop.h"

#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Foundation/URLConnection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

const char* const kRunLoopDefaultMode = "kDefaultRunLoopMode";

// Static initialisation runs on the thread the process started on.
static const std::thread::id gMainThread = std::this_thread::get_id();

// URL connections (a layer below) deliver their callbacks on the run loop
// of the thread that started them.
static URLConnectionCallbackQueue CurrentRunLoopQueue()
{
    // Looked up on the asking thread, so the returned queue leads back to that thread's loop
    // whichever thread calls it later.
    RunLoop* loop = &RunLoop::Current();
    return [loop](std::function<void()> work) { loop->Perform(kRunLoopDefaultMode, std::move(work)); };
}
static const bool gURLConnectionQueueInstalled = (SetURLConnectionCurrentThreadQueue(&CurrentRunLoopQueue), true);

RunLoop& RunLoop::Main()
{
    // Never destroyed: other threads may still perform sources on it at exit.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

RunLoop& RunLoop::Current()
{
    if (std::this_thread::get_id() == gMainThread)
        return Main();
    // Lives only as long as its thread, so a pointer to it must not be used after the thread ends.
    thread_local RunLoop loop;
    return loop;
}

RunLoop::RunLoop()
    : m_NextTimerIdentifier(1), m_Running(false), m_StopRequested(false), m_StopCount(0)
{
}

RunLoop::~RunLoop()
{
    // Display links outlive nothing they cannot reach: forget this loop in each.
    std::vector<DisplayLinkEntry> links;
    links.swap(m_DisplayLinks);
    for (const DisplayLinkEntry& entry : links)
        entry.link->ForgetRunLoop(this);
}

void RunLoop::Perform(const std::string& mode, std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Sources.push_back(Source{mode, std::move(work)});
    }
    // Waiters may want different modes; waking just one could pick a thread that has nothing to
    // take.
    m_SourceArrived.notify_all();
}

void RunLoop::PerformAndWait(std::function<void()> work)
{
    // Waiting on the loop's own thread would block the only thread that can take the source, so
    // the work runs at once, ahead of sources already queued.
    if (this == &Current())
    {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    // The locals can be captured by reference because this frame stays until done is set.
    // Notifying under doneMutex keeps the waiter from returning and destroying doneChanged during
    // the call. The other thread must run its loop in the default mode, or the wait does not end.
    Perform(kRunLoopDefaultMode, [&]() {
        work();
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneChanged.notify_all();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneChanged.wait(lock, [&]() { return done; });
}

size_t RunLoop::GetPendingSourceCount(const std::string& mode) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::count_if(m_Sources.begin(), m_Sources.end(), [&](const Source& source) { return source.mode == mode; });
}

// Takes the oldest source of the mode. The caller runs the work after the lock is released, so the
// work may itself call Perform or Stop.
bool RunLoop::TakeSource(const std::string& mode, std::function<void()>* work)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Sources.begin(); it != m_Sources.end(); ++it)
    {
        if (it->mode != mode)
            continue;
        *work = std::move(it->work);
        m_Sources.erase(it);
        return true;
    }
    return false;
}

RunLoopRunResult RunLoop::RunInMode(const std::string& mode, double seconds, bool returnAfterSourceHandled)
{
    // A stop is noticed as a change of this count, not by the flag, so a Stop made before this
    // call does not cut it short. That lets the drain at the end of a stopped refresh still run
    // what is pending.
    const uint64_t stopCountAtStart = m_StopCount.load();
    const size_t pendingAtStart = GetPendingSourceCount(mode);
    const bool modeHasDisplayLink = std::any_of(m_DisplayLinks.begin(), m_DisplayLinks.end(),
        [&](const DisplayLinkEntry& entry) { return entry.mode == mode; });
    if (pendingAtStart == 0 && !modeHasDisplayLink && seconds <= 0.0)
        return kRunLoopRunFinished;

    const bool realtime = DeviceClock::Get().GetMode() == kDeviceClockRealtime;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(seconds, 0.0));
    // What was pending is handled in any case; on the wall clock, sources that
    // come later are handled until the deadline. Virtual time does not pass
    // inside a run, so nothing comes later.
    size_t budget = pendingAtStart;
    for (;;)
    {
        std::function<void()> work;
        // With three sources pending and zero seconds, three are taken; one that the second of
        // them adds stays queued for a later run. Work that keeps performing itself therefore
        // cannot hold a zero-second run forever.
        const bool mayTake = budget > 0 || (realtime && std::chrono::steady_clock::now() < deadline);
        if (mayTake && TakeSource(mode, &work))
        {
            if (budget > 0)
                --budget;
            work();
            if (m_StopCount.load() != stopCountAtStart)
                return kRunLoopRunStopped;
            if (returnAfterSourceHandled)
                return kRunLoopRunHandledSource;
            continue;
        }
        if (!realtime || std::chrono::steady_clock::now() >= deadline)
            return kRunLoopRunTimedOut;
        std::unique_lock<std::mutex> lock(m_Mutex);
        const bool arrived = m_SourceArrived.wait_until(lock, deadline, [&]() {
            return std::any_of(m_Sources.begin(), m_Sources.end(), [&](const Source& source) { return source.mode == mode; }) ||
                m_StopCount.load() != stopCountAtStart;
        });
        if (m_StopCount.load() != stopCountAtStart)
            return kRunLoopRunStopped;
        if (!arrived)
            return kRunLoopRunTimedOut;
    }
}

// Only tells whether a source is there and takes none; a Stop does not end this wait.
bool RunLoop::WaitForSource(const std::string& mode, double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_SourceArrived.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)), [&]() {
        return std::any_of(m_Sources.begin(), m_Sources.end(), [&](const Source& source) { return source.mode == mode; });
    });
}

static double NextRefreshTime(double now)
{
    // now * rate is a whole number at a refresh, give or take rounding.
    const double rate = Screen::kRefreshRate;
    // Gives the first refresh strictly after now: at a rate of 60, 0.05 gives index 3 + 1 and so
    // 4/60. The small addend is for a product just under 3, which would otherwise floor to 2 and
    // give the refresh of 0.05 again.
    const double index = std::floor(now * rate + 1e-6) + 1.0;
    return index / rate;
}

void RunLoop::WaitForRefresh(double time)
{
    DeviceClock& clock = DeviceClock::Get();
    if (clock.GetMode() == kDeviceClockVirtual)
    {
        clock.AdvanceTo(time);
        return;
    }
    // On the wall clock, sources performed from other threads are handled as
    // they come while waiting for the refresh.
    while (!m_StopRequested.load())
    {
        const double wait = time - clock.Now();
        if (wait <= 0.0)
            return;
        // Returns after one source so that the stop flag and the remaining wait are looked at
        // afresh.
        RunInMode(kRunLoopDefaultMode, wait, true);
    }
}

int RunLoop::ScheduleTimer(double fireTime, std::function<void()> work)
{
    const int identifier = m_NextTimerIdentifier++;
    // upper_bound puts a timer behind those of equal time, so they fire in the order scheduled.
    // FireDueTimers relies on this sorting.
    const auto later = std::upper_bound(m_Timers.begin(), m_Timers.end(), fireTime,
        [](double time, const Timer& timer) { return time < timer.fireTime; });
    m_Timers.insert(later, Timer{identifier, fireTime, std::move(work)});
    return identifier;
}

void RunLoop::CancelTimer(int identifier)
{
    // Works only until the timer falls due: after that its work is an ordinary source and will not
    // be found here.
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
        [&](const Timer& timer) { return timer.identifier == identifier; }), m_Timers.end());
}

void RunLoop::FireDueTimers(double time)
{
    // Refresh times are whole refreshes; a fire time written to match one is
    // the same double, give or take rounding.
    const double kTolerance = 1e-9;
    // Counts the due timers at the front: times 1.0, 1.0 and 2.0 at a refresh of 1.0 give 2. Their
    // work is queued, not run here.
    size_t due = 0;
    while (due < m_Timers.size() && m_Timers[due].fireTime <= time + kTolerance)
        ++due;
    std::vector<Timer> fired(std::make_move_iterator(m_Timers.begin()), std::make_move_iterator(m_Timers.begin() + due));
    m_Timers.erase(m_Timers.begin(), m_Timers.begin() + due);
    for (Timer& timer : fired)
        Perform(kRunLoopDefaultMode, std::move(timer.work));
}

void RunLoop::Refresh(double time)
{
    FireDueTimers(time);
    m_RefreshObservers.Notify(time);

    // Goes through a copy because targets may change the list; a link added meanwhile is first
    // called at the next refresh.
    std::vector<DisplayLinkEntry> links = m_DisplayLinks;
    for (const DisplayLinkEntry& entry : links)
    {
        if (entry.mode != kRunLoopDefaultMode)
            continue;
        // A target may have removed a later link (or itself) meanwhile.
        const bool stillAdded = std::any_of(m_DisplayLinks.begin(), m_DisplayLinks.end(),
            [&](const DisplayLinkEntry& current) { return current.link == entry.link && current.mode == entry.mode; });
        // The pointer is used only after the check, since a link removed meanwhile may already be
        // destroyed.
        if (stillAdded)
            entry.link->OnRefresh(time);
    }

    RunInMode(kRunLoopDefaultMode, 0.0, false);
}

void RunLoop::Run()
{
    m_Running = true;
    m_StopRequested = false;
    DeviceClock& clock = DeviceClock::Get();
    while (!m_StopRequested.load())
    {
        // Counted from the present time, so refreshes missed on the wall clock are skipped: if the
        // one of 1/60 ends at 0.06, the next is 4/60.
        const double time = NextRefreshTime(clock.Now());
        WaitForRefresh(time);
        if (m_StopRequested.load())
            break;
        Refresh(time);
    }
    m_Running = false;
}

void RunLoop::Stop()
{
    {
        // Waiters test the count under this mutex. Without it, a stop could fall between a
        // waiter's test and its sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StopRequested = true;
        ++m_StopCount;
    }
    m_SourceArrived.notify_all();
}

int RunLoop::AddRefreshObserver(std::function<void(double time)> observer)
{
    return m_RefreshObservers.Add(std::move(observer));
}

int RunLoop::GetLongestFrameInterval() const
{
    // Stays 1 when the default mode has no link; paused links count too.
    int longest = 1;
    for (const DisplayLinkEntry& entry : m_DisplayLinks)
        if (entry.mode == kRunLoopDefaultMode)
            longest = std::max(longest, entry.link->GetFrameInterval());
    return longest;
}

void RunLoop::RemoveRefreshObserver(int identifier)
{
    m_RefreshObservers.Remove(identifier);
}

void RunLoop::AddDisplayLink(DisplayLink* link, const std::string& mode)
{
    // A pair entered twice would have the link count each refresh twice.
    for (const DisplayLinkEntry& entry : m_DisplayLinks)
    {
        if (entry.link == link && entry.mode == mode)
            return;
    }
    m_DisplayLinks.push_back(DisplayLinkEntry{link, mode});
}

void RunLoop::RemoveDisplayLink(DisplayLink* link)
{
    m_DisplayLinks.erase(std::remove_if(m_DisplayLinks.begin(), m_DisplayLinks.end(),
        [&](const DisplayLinkEntry& entry) { return entry.link == link; }), m_DisplayLinks.end());
}
