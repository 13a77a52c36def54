#include "Tests/Support/RunLoopTestSupport.h"

#include "Platform/Shell/RunLoop.h"

void RunMainLoopUntil(double time)
{
    RunLoop& loop = RunLoop::Main();
    const int observer = loop.AddRefreshObserver([&loop, time](double now) {
        if (now >= time - 1e-9)
            loop.Stop();
    });
    loop.Run();
    loop.RemoveRefreshObserver(observer);
}
