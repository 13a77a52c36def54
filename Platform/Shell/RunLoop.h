#pragma once
// Run loops of the simulated device.
//
// Every thread has one; the main thread's is the one the application runs.
// A run loop handles sources: pieces of work performed on it, from any
// thread, each handled once, in the order they were performed, when the loop
// runs in the source's mode. The main run loop also drives the screen: Run
// moves the device clock (DeviceClock.h) on from refresh to refresh of the
// main screen (Screen.h), and at each refresh
//   0. performs the work of the timers that are due as sources,
//   1. tells its refresh observers the refresh time (the device script
//      posts its due events as sources here),
//   2. gives each display link added in the default mode its refresh (the
//      shell's display-link target drains the sources with RunInMode),
//   3. handles the default mode's sources still pending,
// until Stop. Refresh k happens at k / 60 seconds on the device clock.
//
// Sources may be performed from any thread; everything else (display links,
// observers, timers, running) belongs to the loop's own thread.
#include "Platform/Shell/ObserverList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class DisplayLink;

extern const char* const kRunLoopDefaultMode;

// The system's values.
enum RunLoopRunResult
{
    kRunLoopRunFinished = 1,
    kRunLoopRunStopped = 2,
    kRunLoopRunTimedOut = 3,
    kRunLoopRunHandledSource = 4,
};

class RunLoop
{
public:
    // The main thread's run loop (the thread the process started on).
    static RunLoop& Main();
    // The calling thread's run loop.
    static RunLoop& Current();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Queues a source that runs `work` once. Safe from any thread.
    void Perform(const std::string& mode, std::function<void()> work);
    // Performs in the default mode and waits until the work has run. Called
    // on the loop's own thread, the work runs at once.
    void PerformAndWait(std::function<void()> work);
    size_t GetPendingSourceCount(const std::string& mode) const;

    // Handles the sources of `mode` pending when it is called, one after
    // the other, returning after the first when `returnAfterSourceHandled`
    // (kRunLoopRunHandledSource). With none pending it waits up to `seconds`
    // for one to be performed from another thread, on the wall clock in
    // realtime mode; in virtual mode no time passes inside a run, so it
    // returns at once. kRunLoopRunTimedOut when nothing more is handled;
    // kRunLoopRunStopped when Stop was called while it ran.
    RunLoopRunResult RunInMode(const std::string& mode, double seconds, bool returnAfterSourceHandled);
    // Waits on the wall clock, whatever the clock's mode, up to `seconds`
    // for a source of `mode` to be pending; true when one is. For whoever
    // waits on another thread's work (a download's callbacks).
    bool WaitForSource(const std::string& mode, double seconds);

    // The application's loop, see above. Returns once Stop was called, at the
    // end of the refresh in which it was called.
    void Run();
    // Safe from any thread.
    void Stop();
    bool IsRunning() const { return m_Running; }

    // Called at every refresh of Run, in the order added, with the refresh's
    // time, before the display links. Returns an identifier for Remove.
    int AddRefreshObserver(std::function<void(double time)> observer);
    void RemoveRefreshObserver(int identifier);
    // The most refreshes from one call of a display link of the default
    // mode to its next (its frame interval), 1 without any: how many
    // refreshes it takes until every frame has run once.
    int GetLongestFrameInterval() const;

    // Performs `work` as a source of the default mode at the first refresh of
    // Run whose time is at or after `fireTime` (device-clock seconds); the
    // timers of one refresh in the order of their fire times, then of their
    // scheduling. Returns an identifier for CancelTimer, never 0.
    int ScheduleTimer(double fireTime, std::function<void()> work);
    // A timer that fired or was cancelled already is ignored.
    void CancelTimer(int identifier);
    size_t GetScheduledTimerCount() const { return m_Timers.size(); }
    // Back to a new process's timers (tests): none.
    void CancelAllTimers() { m_Timers.clear(); }

private:
    friend class DisplayLink;

    struct Source
    {
        std::string mode;
        std::function<void()> work;
    };
    struct DisplayLinkEntry
    {
        DisplayLink* link;
        std::string mode;
    };
    struct Timer
    {
        int identifier;
        double fireTime;
        std::function<void()> work;
    };

    void AddDisplayLink(DisplayLink* link, const std::string& mode);
    void RemoveDisplayLink(DisplayLink* link);
    bool TakeSource(const std::string& mode, std::function<void()>* work);
    void WaitForRefresh(double time);
    void Refresh(double time);
    void FireDueTimers(double time);

    mutable std::mutex m_Mutex;
    std::condition_variable m_SourceArrived;
    std::deque<Source> m_Sources;
    ObserverList<double> m_RefreshObservers;
    std::vector<DisplayLinkEntry> m_DisplayLinks;
    // Ordered by fire time, then by identifier.
    std::vector<Timer> m_Timers;
    int m_NextTimerIdentifier;
    bool m_Running;
    std::atomic<bool> m_StopRequested;
    // Counts Stop calls, so a RunInMode can tell one happened while it ran.
    std::atomic<uint64_t> m_StopCount;
};
