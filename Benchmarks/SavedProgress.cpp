// The saved progress's rewrite of its 66 stored values on an event
// (FundsChanged, with 216 committed positions: 12 of each of the 18 kinds),
// 1,000 events a body, side by side with a plain script loop in the same
// host that formats the same 648 numbers in the same format into one
// builder and makes the same 66 store calls. Counter "vs_plain_loop"
// (progress time / loop time; the goal is at most 1.5) and "us_per_event";
// the store file is never written (only a save writes it), which the
// benchmark checks.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/Utilities/File.h"

namespace
{
const int kEvents = 1000;

std::string& Home()
{
    static std::string home;
    if (home.empty())
    {
        char pattern[] = "/tmp/zorva-bench-home-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            ScriptRuntimeHost::Fail("no home folder");
        home = pattern;
        // The scripts' preferences go to the device's store, in this home.
        InstallDevicePlatform();
        SimulatedDevice::Get().SetHomeFolder(home);
        ResetStandardUserDefaultsForTests();
    }
    return home;
}

BenchmarkScriptHost& GetHost()
{
    Home();
    static BenchmarkScriptHost host(std::vector<std::string>{ ZORVA_GAME_ASSEMBLY, ZORVA_BENCH_PROGRESS_ASSEMBLY }, "SavedProgressBench");
    static const bool prepared = host.TimeLoop("Prepare", 0) >= 0.0;
    (void)prepared;
    return host;
}

void BM_WriteAllOnAFundsEvent(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    double progressSeconds = 0.0;
    int bodies = 0;
    sidebyside::Compare(state, "vs_plain_loop", sidebyside::kMeasuredOverReference,
                        [&] {
                            progressSeconds += host.TimeLoop("FundsEvents", kEvents);
                            ++bodies;
                        },
                        [&] { host.TimeLoop("PlainLoop", kEvents); });
    state.counters["us_per_event"] = progressSeconds / bodies / kEvents * 1e6;
    if (FileExists(UserDefaults::Standard().GetStorePath()))
        state.SkipWithError("the events wrote the store file");
}
BENCHMARK(BM_WriteAllOnAFundsEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
}
