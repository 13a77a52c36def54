// The cost of showing the default game's frames in a desktop window
// (--window, under a display server of the benchmark's own), side by side
// with the same game headless, writing nothing: both runs of the player
// program on the wall clock (--realtime, as a window always is), on the
// first two processors the benchmark may use. The cost of a frame is the
// processor time (user and system, every thread) of the player and of the
// display server, which draws the window's pixels; a run's start-up is taken
// out by running each way twice, for 30 and for 130 frames, and dividing the
// difference by 100.
//
// The shader cache of the device's home is warm before the first run (a
// run that compiles them is run first, untimed).
//
// The reported time is the windowed frame's; counters: vs_headless (windowed
// / headless frame, the median of the iterations' pairs), headless_ms and
// window_ms (each frame's processor milliseconds, the mean), server_ms (the
// display server's part of the windowed frame).
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/TestDisplay.h"

namespace
{
const int kFewFrames = 30;
const int kManyFrames = 130;
// Far beyond a run of 130 frames on the wall clock.
const int kRunMilliseconds = 120000;

// Two processors, the first two of those the benchmark may run on; the
// player and the display server started afterwards inherit them.
bool UseTwoProcessors()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return false;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    {
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    return taken == 2 && sched_setaffinity(0, sizeof(two), &two) == 0;
}

struct RunCost
{
    double player = 0.0;
    double server = 0.0;
    bool ok = false;
    std::string error;
};

RunCost RunGame(const TestDisplay& display, bool window, int scale, int frames)
{
    std::vector<std::string> arguments = {"--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", ZORVA_BENCH_HOME_DIR,
                                          "--frames", std::to_string(frames), "--realtime"};
    if (window)
        arguments.insert(arguments.end(), {"--window", "--window-scale", std::to_string(scale)});
    RunCost cost;
    const double serverBefore = ProcessCPUSeconds(display.ServerPid());
    const ChildResult run =
        RunChildProcess(ZORVA_PLAYER_PROGRAM, arguments, {{"DISPLAY", display.Name()}}, kRunMilliseconds);
    cost.server = ProcessCPUSeconds(display.ServerPid()) - serverBefore;
    cost.player = run.cpuSeconds;
    cost.ok = run.exited && run.exitCode == 0;
    if (!cost.ok)
        cost.error = run.err;
    return cost;
}

void BM_WindowFrame(benchmark::State& state)
{
    if (!UseTwoProcessors())
    {
        state.SkipWithError("cannot run on two processors");
        return;
    }
    TestDisplay display(1280, 1024);
    if (!display.IsRunning())
    {
        state.SkipWithError(("no display server: " + display.Error()).c_str());
        return;
    }
    // The driver's compiled shaders are in the home's caches from here on.
    const RunCost warm = RunGame(display, false, 1, kFewFrames);
    if (!warm.ok)
    {
        state.SkipWithError(("the game does not run: " + warm.error).c_str());
        return;
    }
    double headlessSum = 0.0, windowSum = 0.0, serverSum = 0.0;
    std::vector<double> ratios;
    int iterations = 0;
    const double frames = kManyFrames - kFewFrames;
    for (auto _ : state)
    {
        // Alternating, so neither way has the quieter machine.
        const bool windowFirst = iterations % 2 == 1;
        RunCost runs[2][2];
        for (int order = 0; order < 2; ++order)
        {
            const bool window = (order == 0) == windowFirst;
            runs[window][0] = RunGame(display, window, static_cast<int>(state.range(0)), kFewFrames);
            runs[window][1] = RunGame(display, window, static_cast<int>(state.range(0)), kManyFrames);
        }
        for (const auto& way : runs)
            for (const RunCost& run : way)
                if (!run.ok)
                {
                    state.SkipWithError(("a run failed: " + run.error).c_str());
                    return;
                }
        const double headless =
            (runs[0][1].player + runs[0][1].server - runs[0][0].player - runs[0][0].server) / frames;
        const double windowed =
            (runs[1][1].player + runs[1][1].server - runs[1][0].player - runs[1][0].server) / frames;
        headlessSum += headless;
        windowSum += windowed;
        if (headless > 0.0)
            ratios.push_back(windowed / headless);
        serverSum += (runs[1][1].server - runs[1][0].server) / frames;
        ++iterations;
        state.SetIterationTime(windowed);
    }
    if (!ratios.empty())
    {
        // The median pair's: a busy machine slows one run of a pair now and then.
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["vs_headless"] = ratios[ratios.size() / 2];
        state.counters["headless_ms"] = headlessSum / iterations * 1e3;
        state.counters["window_ms"] = windowSum / iterations * 1e3;
        state.counters["server_ms"] = serverSum / iterations * 1e3;
    }
}
// The window at scale 1 and at scale 2 (what a 1280 x 1024 desktop gives the 320 x 480 screen).
BENCHMARK(BM_WindowFrame)->ArgName("scale")->Arg(1)->Arg(2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace
