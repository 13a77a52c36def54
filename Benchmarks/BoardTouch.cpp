// The board's touch scripts on the embedded runtime with the physics scene:
// BM_ReleaseFrame times one release frame of 50 placed units' touch
// scripts, each casting its ray against 400 box colliders (eight of them
// stacked on the ray, which also meets one of the grid: "hits_on_ray"),
// against 50 direct calls of the physics kit's all-hits query for the same
// ray ("vs_direct", goal at most 2; "managed_bytes_per_frame" and
// "direct_bytes_per_frame"); BM_PanelRefresh times the open unit
// panel's per-frame rebuild of its eight lines ("us_per_refresh",
// "managed_bytes_per_refresh").
#include "Benchmarks/ScriptHost.h"

#include <sstream>
#include <vector>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/InputManager.h"

namespace
{
const int kFrames = 200;

std::vector<std::string> Assemblies()
{
    std::vector<std::string> paths;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        paths.push_back(path);
    paths.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "BoardTouchScripts.dll"));
    return paths;
}

// The managers the scripts reach beside the host's: tags, input with the pointer at
// (100, 200), the 320 x 480 screen and the physics scene; then the board,
// its colliders taken into the scene by one physics step.
BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(Assemblies(), "BoardTouchBench");
    static const bool prepared = [] {
        RegisterDefaultTagsAndLayers();
        InputManager* input = Object::Produce<InputManager>();
        SetManagerInContext(ManagerContext::kInputManager, input);
        input->SetMousePosition(Vector2f(100.0f, 200.0f));
        RenderManager* render = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, render);
        render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f));
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->Reset();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        physics->PostLoad(0);
        const int made = host.Call("Prepare", 0);
        physics->FixedStep();
        const int hits = host.Call("HitCount", 0);
        if (made != 1 || hits < 8)
            fprintf(stderr, "board touch benchmark: %d touch scripts as planned, %d hits on the pointer's ray\n", made, hits);
        return made == 1 && hits >= 8;
    }();
    if (!prepared)
    {
        fprintf(stderr, "board touch benchmark: the board was not made as planned\n");
        exit(1);
    }
    return host;
}

void BM_ReleaseFrame(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop("ReleaseFrames", 10);
    host.TimeLoop("DirectQueries", 10);
    double scripts = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        scripts += host.TimeLoop("ReleaseFrames", kFrames);
        direct += host.TimeLoop("DirectQueries", kFrames);
    }
    const double frames = double(state.iterations()) * kFrames;
    state.counters["us_per_frame"] = scripts / frames * 1e6;
    state.counters["direct_us_per_frame"] = direct / frames * 1e6;
    state.counters["vs_direct"] = scripts / direct;
    state.counters["managed_bytes_per_frame"] = host.Call("ReleaseFrameBytes", 50);
    state.counters["direct_bytes_per_frame"] = host.Call("DirectQueryBytes", 50);
    state.counters["hits_on_ray"] = host.Call("HitCount", 0);
}
BENCHMARK(BM_ReleaseFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PanelRefresh(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop("PanelRefreshes", 100);
    double total = 0.0;
    const int refreshes = 10000;
    for (auto _ : state)
        total += host.TimeLoop("PanelRefreshes", refreshes);
    state.counters["us_per_refresh"] = total / (double(state.iterations()) * refreshes) * 1e6;
    state.counters["managed_bytes_per_refresh"] = host.Call("PanelRefreshBytes", 1000);
}
BENCHMARK(BM_PanelRefresh)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace
