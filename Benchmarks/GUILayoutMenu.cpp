// The automatic layout's cost per frame on the embedded runtime
// (Benchmarks/GUILayoutMenu.cs), on the quiet recording device:
// - BM_LayoutMenuFrame: a menu of 100 GUILayout controls over three
//   behaviours and one window, run by the GUI manager for a frame's layout
//   and mouse-move event and its layout and repaint, against the same
//   controls at fixed rectangles through GUI (behaviours without layout
//   passes). The two menus take turns in blocks of frames, each block after
//   one untimed frame (a window not registered at a layout is dropped, so
//   the first frame after a turn makes it again). Counters: "vs_fixed"
//   (layout frame time / fixed frame time; goal: at most 2),
//   "us_per_frame" (goal: under 1000), and the managed bytes allocated per
//   layout frame ("managed_bytes_per_frame", over the frames in which the
//   collector did not run).
#include <benchmark/benchmark.h>
#include <mono/metadata/mono-gc.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Benchmarks/GUIScriptBench.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
struct Menu
{
    std::vector<MonoBehaviour*> parts;
};

struct World
{
    ScriptRuntimeHost* host;
    QuietDevice* device;
    Menu layout;
    Menu fixed;
};

Menu MakeMenu(ScriptRuntimeHost& host, const char* className, bool useLayout)
{
    Menu menu;
    for (int part = 0; part < 3; ++part)
    {
        MonoBehaviour* behaviour = host.NewBehaviour(className);
        behaviour->SetEnabled(true);
        behaviour->SetUseGUILayout(useLayout);
        MonoMethod* setPart =
            mono_class_get_method_from_name(mono_object_get_class(behaviour->GetInstance()), "SetPart", 1);
        if (setPart == nullptr)
            ScriptRuntimeHost::Fail("no SetPart");
        void* args[] = { &part };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setPart, behaviour->GetInstance(), args, &exception);
        if (exception != nullptr)
            ScriptRuntimeHost::Fail("SetPart threw");
        // Leaves the manager's list until its menu's turn.
        behaviour->GetGUINode().RemoveFromList();
        menu.parts.push_back(behaviour);
    }
    return menu;
}

World& GetWorld()
{
    static World world = [] {
        World w;
        const GUIScriptBench bench = StartGUIScriptBench("GUILayoutMenu.dll");
        w.host = bench.host;
        w.device = bench.device;
        w.layout = MakeMenu(*w.host, "LayoutMenuBench", true);
        w.fixed = MakeMenu(*w.host, "FixedMenuBench", false);
        return w;
    }();
    return world;
}

void TakeTurn(const Menu& leaving, const Menu& coming)
{
    for (MonoBehaviour* behaviour : leaving.parts)
        behaviour->GetGUINode().RemoveFromList();
    for (MonoBehaviour* behaviour : coming.parts)
        GetGUIManager().AddGUIScript(behaviour->GetGUINode());
}

// One frame of the GUI: the input step's mouse move, then the repaint,
// with the mouse over a different place each frame.
void Frame(World& world, int frame)
{
    InputEvent move;
    move.type = InputEvent::kMouseMove;
    move.mousePosition = Vector2f(float(frame % 15) * 32 + 10, float(frame % 10) * 24 + 10);
    GetGUIManager().QueueEvent(move);
    GetGUIManager().SendQueuedEvents();
    GetGUIManager().Repaint();
    world.device->ClearCalls();
}

// Seconds per frame of a block of frames of one menu, after its untimed
// first frame.
double Block(World& world, const Menu& leaving, const Menu& coming, int frames, int& frame)
{
    TakeTurn(leaving, coming);
    Frame(world, frame++);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        Frame(world, frame++);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_LayoutMenuFrame(benchmark::State& state)
{
    World& world = GetWorld();
    int frame = 0;
    Block(world, world.fixed, world.layout, 20, frame);
    Block(world, world.layout, world.fixed, 20, frame);
    std::vector<double> layoutTimes;
    std::vector<double> fixedTimes;
    for (auto _ : state)
    {
        const double layout = Block(world, world.fixed, world.layout, 20, frame);
        const double fixed = Block(world, world.layout, world.fixed, 20, frame);
        layoutTimes.push_back(layout);
        fixedTimes.push_back(fixed);
        state.SetIterationTime(layout);
    }
    // Medians: a block cut by another process's time slice says nothing.
    std::sort(layoutTimes.begin(), layoutTimes.end());
    std::sort(fixedTimes.begin(), fixedTimes.end());
    const double layout = layoutTimes.empty() ? 0.0 : layoutTimes[layoutTimes.size() / 2];
    const double fixed = fixedTimes.empty() ? 0.0 : fixedTimes[fixedTimes.size() / 2];
    state.counters["vs_fixed"] = fixed > 0 ? layout / fixed : 0.0;
    state.counters["us_per_frame"] = layout * 1e6;

    TakeTurn(world.fixed, world.layout);
    Frame(world, frame++);
    double bytes = 0;
    int counted = 0;
    for (int i = 0; i < 500; ++i)
    {
        const int collectionsBefore = mono_gc_collection_count(0);
        const int64_t before = mono_gc_get_used_size();
        Frame(world, frame++);
        const int64_t after = mono_gc_get_used_size();
        if (mono_gc_collection_count(0) != collectionsBefore)
            continue;
        bytes += double(after - before);
        ++counted;
    }
    state.counters["managed_bytes_per_frame"] = counted > 0 ? bytes / counted : -1.0;
}
BENCHMARK(BM_LayoutMenuFrame)->UseManualTime();
} // namespace
