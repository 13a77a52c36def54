/*
 * Drives run loops from test code: the main loop by the time of its refreshes, the calling
 * thread's loop by its pending sources and a condition.
 */
#include "Tests/Support/RunLoopTestSupport.h"

#include "Platform/Shell/RunLoop.h"

#include <algorithm>
#include <chrono>

void RunMainLoopUntil(double time)
{
    RunLoop& loop = RunLoop::Main();
    const int observer = loop.AddRefreshObserver([&loop, time](double now) {
        // The tolerance lets a refresh that falls short of `time` only by rounding still end the
        // run.
        if (now >= time - 1e-9)
            loop.Stop();
    });
    loop.Run();
    loop.RemoveRefreshObserver(observer);
}

bool PumpCurrentRunLoopUntil(const std::function<bool()>& done, double seconds)
{
    RunLoop& loop = RunLoop::Current();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        while (loop.GetPendingSourceCount(kRunLoopDefaultMode) > 0)
        {
            loop.RunInMode(kRunLoopDefaultMode, 0.0, true);
            if (done())
                return true;
        }
        // Asked before the deadline is checked, so even zero seconds gives the condition one try
        // when no source is pending.
        if (done())
            return true;
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0.0)
            return false;
        // In slices: what `done` reads may change on another thread
        // without a source (a web stream decoding).
        loop.WaitForSource(kRunLoopDefaultMode, std::min(left, 0.01));
    }
}
