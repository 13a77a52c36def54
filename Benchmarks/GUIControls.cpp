// The basic controls' cost per frame on the embedded runtime
// (Benchmarks/GUIControls.cs), on the quiet recording device:
// - BM_HundredControlsFrame: one behaviour whose OnGUI makes 100 controls
//   at fixed rectangles (buttons, toggles, repeat buttons, labels, boxes)
//   and asks the automatic layout for 100 rectangles, run by the GUI
//   manager for a frame's layout and mouse-move event and its layout and
//   repaint, side by side with the same 100 style draws made straight by a
//   script inside one repaint clip. Counters: "vs_direct" (frame time /
//   direct time; goal: at most 3), "us_per_frame" (goal: under 1000), and
//   over 1000 more frames after a warm-up the managed bytes allocated per
//   frame in the first and the second 500, counting the frames in which
//   the collector did not run ("managed_bytes_per_frame_first",
//   "..._second"; goal: flat, the same in both halves), with the
//   collections seen ("gc_collections") and the primitives each body drew
//   ("primitives_per_frame", "primitives_direct": the same).
#include "Benchmarks/SideBySide.h"

#include <mono/metadata/mono-gc.h>

#include <chrono>
#include <string>

#include "Benchmarks/GUIScriptBench.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
struct World
{
    ScriptRuntimeHost* host;
    QuietDevice* device;
    MonoBehaviour* controls;
    MonoMethod* drawDirect;
};

World& GetWorld()
{
    static World world = [] {
        World w;
        const GUIScriptBench bench = StartGUIScriptBench("GUIControls.dll");
        w.host = bench.host;
        w.device = bench.device;
        w.controls = w.host->NewBehaviour("GUIControlsBench");
        w.controls->SetEnabled(true);
        GetGUIManager().AddGUIScript(w.controls->GetGUINode());
        w.drawDirect = mono_class_get_method_from_name(mono_object_get_class(w.controls->GetInstance()), "DrawDirect", 1);
        if (w.drawDirect == nullptr)
            ScriptRuntimeHost::Fail("no DrawDirect");
        return w;
    }();
    return world;
}

// One frame of the GUI: the input step's mouse move, then the repaint,
// with the mouse over a different control each frame.
void Frame(World& world, int frame)
{
    InputEvent move;
    move.type = InputEvent::kMouseMove;
    move.mousePosition = Vector2f(float(frame % 5) * 96 + 40, float(frame % 20) * 16 + 6);
    GetGUIManager().QueueEvent(move);
    GetGUIManager().SendQueuedEvents();
    GetGUIManager().Repaint();
    world.device->ClearCalls();
}

// The same 100 draws straight through the styles, in one repaint clip.
void Direct(World& world)
{
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    GetGUIClipState().Begin(repaint, repaint.type);
    int n = 1;
    void* args[] = { &n };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(world.drawDirect, world.controls->GetInstance(), args, &exception);
    if (exception != nullptr)
        ScriptRuntimeHost::Fail("DrawDirect threw");
    GetGUIClipState().End(repaint.type);
    world.device->ClearCalls();
}

void BM_HundredControlsFrame(benchmark::State& state)
{
    World& world = GetWorld();
    int frame = 0;
    for (int i = 0; i < 20; ++i)
        Frame(world, frame++);
    double frameSeconds = 0;
    long frames = 0;
    sidebyside::Compare(
        state, "vs_direct", sidebyside::kMeasuredOverReference,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            Frame(world, frame++);
            frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++frames;
        },
        [&] { Direct(world); });
    state.counters["us_per_frame"] = frames > 0 ? frameSeconds * 1e6 / double(frames) : 0.0;

    // The managed bytes of each of 1000 more frames, averaged by halves
    // over the frames in which the collector did not run.
    double bytes[2] = { 0, 0 };
    int counted[2] = { 0, 0 };
    const int collections = mono_gc_collection_count(0);
    for (int i = 0; i < 1000; ++i)
    {
        const int collectionsBefore = mono_gc_collection_count(0);
        const int64_t before = mono_gc_get_used_size();
        Frame(world, frame++);
        const int64_t after = mono_gc_get_used_size();
        if (mono_gc_collection_count(0) != collectionsBefore)
            continue;
        bytes[i / 500] += double(after - before);
        ++counted[i / 500];
    }
    state.counters["managed_bytes_per_frame_first"] = counted[0] > 0 ? bytes[0] / counted[0] : -1.0;
    state.counters["managed_bytes_per_frame_second"] = counted[1] > 0 ? bytes[1] / counted[1] : -1.0;
    state.counters["gc_collections"] = mono_gc_collection_count(0) - collections;
    // Both bodies draw the same backgrounds.
    int64_t primitives = world.device->scratch.drawnPrimitives;
    Frame(world, frame++);
    state.counters["primitives_per_frame"] = double(world.device->scratch.drawnPrimitives - primitives);
    primitives = world.device->scratch.drawnPrimitives;
    Direct(world);
    state.counters["primitives_direct"] = double(world.device->scratch.drawnPrimitives - primitives);
}
BENCHMARK(BM_HundredControlsFrame)->UseManualTime();
} // namespace
