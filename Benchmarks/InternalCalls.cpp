// Internal calls from scripts on the embedded runtime: a static call without
// arguments (Application.isEditor), an instance call that resolves its
// receiver (Behaviour.enabled) and a call taking a ref Vector3
// (Quaternion.AngleAxis), each beside a plain managed method of the same
// shape that is never inlined. Every iteration runs each managed loop of
// kCallsPerLoop calls once.
// Counters: "ns_per_call" and "plain_ns_per_call"; "vs_plain" (internal call
// / plain method); "vs_static" for the receiver call (the goal is at most 2:
// the receiver is one cached-pointer load, no lookup).
#include "Benchmarks/ScriptHost.h"

namespace
{
const int kCallsPerLoop = 100000;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "InternalCalls.dll"), "CallBench");
    return host;
}

void RunShape(benchmark::State& state, const char* loop, const char* plainLoop, bool againstStatic)
{
    BenchmarkScriptHost& host = GetHost();
    // One run of each loop first, so that every method is compiled before timing.
    host.TimeLoop(loop, kCallsPerLoop);
    host.TimeLoop(plainLoop, kCallsPerLoop);
    host.TimeLoop("StaticCalls", kCallsPerLoop);
    double seconds = 0.0, plainSeconds = 0.0, staticSeconds = 0.0;
    for (auto _ : state)
    {
        seconds += host.TimeLoop(loop, kCallsPerLoop);
        plainSeconds += host.TimeLoop(plainLoop, kCallsPerLoop);
        if (againstStatic)
            staticSeconds += host.TimeLoop("StaticCalls", kCallsPerLoop);
    }
    const double calls = (double)state.iterations() * kCallsPerLoop;
    state.counters["ns_per_call"] = seconds / calls * 1e9;
    state.counters["plain_ns_per_call"] = plainSeconds / calls * 1e9;
    state.counters["vs_plain"] = seconds / plainSeconds;
    if (againstStatic)
        state.counters["vs_static"] = seconds / staticSeconds;
    state.SetItemsProcessed((int64_t)calls);
}

void BM_StaticInternalCall(benchmark::State& state)
{
    RunShape(state, "StaticCalls", "PlainStaticCalls", false);
}
BENCHMARK(BM_StaticInternalCall);

void BM_ReceiverInternalCall(benchmark::State& state)
{
    RunShape(state, "ReceiverCalls", "PlainReceiverCalls", true);
}
BENCHMARK(BM_ReceiverInternalCall);

void BM_RefVector3InternalCall(benchmark::State& state)
{
    RunShape(state, "RefVector3Calls", "PlainRefVector3Calls", false);
}
BENCHMARK(BM_RefVector3InternalCall);
}
