// The easing library on the embedded runtime:
// - BM_Curve/<name>: a million evaluations of each of the 22 curves called
//   directly from a managed loop (every operation in double from float
//   operands and rounded to float), beside the same loop in C++ over the
//   formulas in float (Tests/managed/Game/EasingFormulas.h). Counters
//   "managed_ns_per_evaluation", "native_ns_per_evaluation" and "vs_native"
//   (the goal is at most 2.5 for the polynomial and circular curves; the
//   sine and exponential ones are reported: their math calls dominate).
// - BM_StraightPathBySlices: the points of straight eased paths of 1,000
//   slices from their generator against EaseVector in a plain script loop.
//   Counters "path_ns_per_point", "plain_ns_per_point" and "vs_plain" (the
//   goal is at most 1.5: the generator and the boxing of each point are
//   what it adds), and "boxed_plain_ns_per_point", the plain loop boxing
//   each point as the path's untyped current value does.
#include "Benchmarks/ScriptHost.h"

#include <sstream>
#include <vector>

#include "Tests/managed/Game/EasingFormulas.h"

namespace
{
const int kEvaluations = 1000000;
const int kPathPoints = 1002 * 500;
const float kTimeStep = 3.0f / 1024.0f;

std::vector<std::string> GameAssemblies()
{
    std::vector<std::string> paths;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        paths.push_back(path);
    return paths;
}

BenchmarkScriptHost& GetHost()
{
    std::vector<std::string> assemblies = GameAssemblies();
    assemblies.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "EasingScripts.dll"));
    static BenchmarkScriptHost host(assemblies, "EasingBench");
    return host;
}

template <float (*Curve)(float, float, float, float)>
__attribute__((noinline)) int NativeLoop(int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += Curve(1.25f, -3.5f, (float)(i & 1023) * kTimeStep, 2.0f);
    return (int)sum;
}

struct CurveLoop
{
    const char* name;
    int (*native)(int);
};

const CurveLoop kLoops[] = {
    { "Linear", &NativeLoop<formula::Linear> },         { "QuadIn", &NativeLoop<formula::QuadIn> },
    { "QuadOut", &NativeLoop<formula::QuadOut> },       { "QuadInOut", &NativeLoop<formula::QuadInOut> },
    { "CubicIn", &NativeLoop<formula::CubicIn> },       { "CubicOut", &NativeLoop<formula::CubicOut> },
    { "CubicInOut", &NativeLoop<formula::CubicInOut> }, { "QuartIn", &NativeLoop<formula::QuartIn> },
    { "QuartOut", &NativeLoop<formula::QuartOut> },     { "QuartInOut", &NativeLoop<formula::QuartInOut> },
    { "QuintIn", &NativeLoop<formula::QuintIn> },       { "QuintOut", &NativeLoop<formula::QuintOut> },
    { "QuintInOut", &NativeLoop<formula::QuintInOut> }, { "SineIn", &NativeLoop<formula::SineIn> },
    { "SineOut", &NativeLoop<formula::SineOut> },       { "SineInOut", &NativeLoop<formula::SineInOut> },
    { "ExpoIn", &NativeLoop<formula::ExpoIn> },         { "ExpoOut", &NativeLoop<formula::ExpoOut> },
    { "ExpoInOut", &NativeLoop<formula::ExpoInOut> },   { "CircIn", &NativeLoop<formula::CircIn> },
    { "CircOut", &NativeLoop<formula::CircOut> },       { "CircInOut", &NativeLoop<formula::CircInOut> },
};

double TimeNative(int (*loop)(int), int n)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(loop(n));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void RunCurve(benchmark::State& state, const CurveLoop& loop)
{
    BenchmarkScriptHost& host = GetHost();
    // Compiled before timing.
    host.TimeLoop(loop.name, kEvaluations);
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop(loop.name, kEvaluations);
        native += TimeNative(loop.native, kEvaluations);
    }
    const double evaluations = (double)state.iterations() * kEvaluations;
    state.counters["managed_ns_per_evaluation"] = managed / evaluations * 1e9;
    state.counters["native_ns_per_evaluation"] = native / evaluations * 1e9;
    state.counters["vs_native"] = managed / native;
    state.SetItemsProcessed((int64_t)evaluations);
}

const bool gCurvesRegistered = [] {
    for (const CurveLoop& loop : kLoops)
        benchmark::RegisterBenchmark((std::string("BM_Curve/") + loop.name).c_str(),
                                     [&loop](benchmark::State& state) { RunCurve(state, loop); })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

void BM_StraightPathBySlices(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    // Compiled, and the heap warmed by the paths' boxed points, before timing.
    WarmUpScriptHeap([&] { host.TimeLoop("PathPoints", kPathPoints); });
    host.TimeLoop("PlainPoints", kPathPoints);
    host.TimeLoop("BoxedPoints", kPathPoints);
    double path = 0.0, plain = 0.0, boxed = 0.0;
    for (auto _ : state)
    {
        path += host.TimeLoop("PathPoints", kPathPoints);
        plain += host.TimeLoop("PlainPoints", kPathPoints);
        boxed += host.TimeLoop("BoxedPoints", kPathPoints);
    }
    const double points = (double)state.iterations() * kPathPoints;
    state.counters["path_ns_per_point"] = path / points * 1e9;
    state.counters["plain_ns_per_point"] = plain / points * 1e9;
    state.counters["vs_plain"] = path / plain;
    state.counters["boxed_plain_ns_per_point"] = boxed / points * 1e9;
    state.SetItemsProcessed((int64_t)points);
}
BENCHMARK(BM_StraightPathBySlices)->Iterations(5)->Unit(benchmark::kMillisecond);
}
