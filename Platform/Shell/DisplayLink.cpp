/*
 * Thins the run loop's refreshes down to the link's own rate and calls the target. Link and loop
 * hold plain pointers to each other, so either end tells the other when it goes: Invalidate leaves
 * the joined loops, and a dying loop calls ForgetRunLoop.
 */
#include "Platform/Shell/DisplayLink.h"

#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"

#include <algorithm>

DisplayLink::DisplayLink(Target target)
    : m_Target(std::move(target)), m_FrameInterval(1), m_RefreshesSinceCall(0),
    m_Paused(false), m_Invalidated(false), m_Timestamp(0.0)
{
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::AddToRunLoop(RunLoop& loop, const std::string& mode)
{
    if (m_Invalidated)
        return;
    loop.AddDisplayLink(this, mode);
    // One note per loop is enough for several modes, since RemoveDisplayLink drops them all.
    if (std::find(m_RunLoops.begin(), m_RunLoops.end(), &loop) == m_RunLoops.end())
        m_RunLoops.push_back(&loop);
}

void DisplayLink::Invalidate()
{
    m_Invalidated = true;
    std::vector<RunLoop*> loops;
    loops.swap(m_RunLoops);
    for (RunLoop* loop : loops)
        loop->RemoveDisplayLink(this);
}

void DisplayLink::ForgetRunLoop(RunLoop* loop)
{
    m_RunLoops.erase(std::remove(m_RunLoops.begin(), m_RunLoops.end(), loop), m_RunLoops.end());
}

void DisplayLink::SetFrameInterval(int interval)
{
    if (interval >= 1)
        m_FrameInterval = interval;
}

double DisplayLink::GetDuration() const
{
    return Screen::GetRefreshPeriod();
}

void DisplayLink::OnRefresh(double time)
{
    if (m_Paused || m_Invalidated)
        return;
    // With an interval of 2 the count goes 1 (return), 2 (call, back to 0), so every second
    // refresh calls.
    if (++m_RefreshesSinceCall < m_FrameInterval)
        return;
    m_RefreshesSinceCall = 0;
    m_Timestamp = time;
    // The target may invalidate or even destroy the link: touch nothing after.
    Target target = m_Target;
    target(*this);
}
