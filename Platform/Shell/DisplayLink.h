#pragma once
// A display link: calls its target in step with the main screen's refresh,
// once every `frame interval` refreshes (1 by default: 60 times a second;
// 2: 30 times a second), while it is in a run loop that runs (RunLoop.h) and
// is not paused. Main thread only.
#include <functional>
#include <string>
#include <vector>

class RunLoop;

class DisplayLink
{
public:
    typedef std::function<void(DisplayLink& link)> Target;

    explicit DisplayLink(Target target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void AddToRunLoop(RunLoop& loop, const std::string& mode);
    // Takes the link out of every run loop; it never fires again.
    void Invalidate();

    // Values below 1 are ignored, as the system does.
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }
    // A paused link lets refreshes go by without counting them.
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }

    // Device-clock time of the refresh the target was last called for (0
    // before the first), and the time between two refreshes.
    double GetTimestamp() const { return m_Timestamp; }
    double GetDuration() const;

private:
    friend class RunLoop;
    void OnRefresh(double time);
    void ForgetRunLoop(RunLoop* loop);

    Target m_Target;
    std::vector<RunLoop*> m_RunLoops;
    int m_FrameInterval;
    int m_RefreshesSinceCall;
    bool m_Paused;
    bool m_Invalidated;
    double m_Timestamp;
};
