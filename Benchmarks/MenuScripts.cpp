// The menus' scripts on the embedded runtime with the game's assemblies
// (Benchmarks/MenuScriptsBench.cs):
// - BM_TapFrameOfTwentyButtons: a tap frame of 20 game buttons (each
//   button's tap test in its test frame: the camera, the mouse, the ray,
//   every hit along it, the walk) in a scene of 50 box colliders whose
//   centre ray meets 5 buttons, against the same 20 ray queries made from
//   one script. Counters "vs_ray_queries" (goal: at most 1.3),
//   "us_per_tap_frame", and "idle_managed_bytes_per_frame" for a frame of
//   the 20 buttons without a touch (goal: 0), over frames in which the
//   collector did not run.
// - BM_ScrollListFrame: one GUI frame (layout and repaint) of the game's
//   scrolling list of 40 rows (120 boxes) against the same 120 boxes at
//   fixed rectangles in the same scroll area, on the quiet recording
//   device. Counters "vs_fixed" (goal: at most 2), "us_per_frame",
//   "managed_bytes_per_frame" of the list (the goal: no more than the
//   layout's own entries, with the debug line of each GUI event) and
//   "fixed_managed_bytes_per_frame" of the fixed boxes beside it.
#include <benchmark/benchmark.h>
#include <mono/metadata/mono-gc.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "Benchmarks/GUIScriptBench.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"

namespace
{
const int kMainCameraTag = 5;

struct World
{
    ScriptRuntimeHost* host = nullptr;
    QuietDevice* device = nullptr;
    MonoObject* bench = nullptr;
    MonoBehaviour* list = nullptr;
    MonoBehaviour* fixedList = nullptr;
};

int Call(MonoObject* instance, const char* method, int n, double* seconds = nullptr)
{
    MonoMethod* m = mono_class_get_method_from_name(mono_object_get_class(instance), method, 1);
    if (m == nullptr)
        ScriptRuntimeHost::Fail(std::string("no ") + method);
    void* args[] = { &n };
    MonoObject* exception = nullptr;
    const auto start = std::chrono::steady_clock::now();
    MonoObject* result = mono_runtime_invoke(m, instance, args, &exception);
    const auto end = std::chrono::steady_clock::now();
    if (exception != nullptr)
        ScriptRuntimeHost::Fail(std::string(method) + " threw");
    if (seconds != nullptr)
        *seconds = std::chrono::duration<double>(end - start).count();
    return *static_cast<int*>(mono_object_unbox(result));
}

std::vector<std::string> Assemblies()
{
    std::vector<std::string> paths;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        paths.push_back(path);
    paths.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "MenuScriptsBench.dll"));
    return paths;
}

// Made once per process and never taken down (the benchmarks end with it).
World& GetWorld()
{
    static World world = [] {
        World w;
        const GUIScriptBench gui = StartGUIScriptBench(Assemblies());
        w.host = gui.host;
        w.device = gui.device;
        // The game skin, as the player has it; skins are scripts of their class.
        OpenDefaultBuiltinResources();
        CreateMonoScriptForClass(GetMonoManager().FindClassInAssemblies("ZorvaEngine", "GUISkin"));

        RenderManager* render = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, render);
        render->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        RegisterDefaultTagsAndLayers();
        SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
        SetManagerInContext(ManagerContext::kDelayedCallManager, Object::Produce<DelayedCallManager>());
        InputManager* input = Object::Produce<InputManager>();
        input->Reset();
        SetManagerInContext(ManagerContext::kInputManager, input);
        input->SetMousePosition(Vector2f(240.0f, 160.0f));
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->Reset();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        physics->PostLoad(0);

        GameObject* cameraObject = Object::Produce<GameObject>();
        cameraObject->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        cameraObject->AddComponentInternal(transform);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        cameraObject->AddComponentInternal(camera);
        cameraObject->SetTag(kMainCameraTag);
        cameraObject->Activate();
        camera->SetEnabled(true);

        MonoBehaviour* bench = w.host->NewBehaviour("MenuTapBench");
        bench->SetEnabled(true);
        w.bench = bench->GetInstance();
        Call(w.bench, "Prepare", 0);
        // The new colliders join the scene's queries with a step.
        physics->FixedStep();
        Call(w.bench, "PrepareLists", 0);
        w.list = dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(Call(w.bench, "ListID", 0)));
        w.fixedList = dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(Call(w.bench, "FixedID", 0)));
        if (w.list == nullptr || w.fixedList == nullptr)
            ScriptRuntimeHost::Fail("the lists were not made");
        for (MonoBehaviour* b : { w.list, w.fixedList })
            b->GetGUINode().RemoveFromList();
        return w;
    }();
    return world;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_TapFrameOfTwentyButtons(benchmark::State& state)
{
    World& world = GetWorld();
    const int frames = 200;
    // The first rounds compile the loops and make the wrappers.
    Call(world.bench, "TapFrames", frames);
    Call(world.bench, "RayQueries", frames);
    std::vector<double> taps, queries;
    for (auto _ : state)
    {
        double tap = 0, query = 0;
        Call(world.bench, "TapFrames", frames, &tap);
        Call(world.bench, "RayQueries", frames, &query);
        taps.push_back(tap / frames);
        queries.push_back(query / frames);
        state.SetIterationTime(tap / frames);
    }
    const double tap = Median(taps), query = Median(queries);
    state.counters["vs_ray_queries"] = query > 0 ? tap / query : 0.0;
    state.counters["us_per_tap_frame"] = tap * 1e6;

    // A call of 1000 idle frames against a call of none: the call's own
    // boxed result cancels out.
    const int idleFrames = 1000;
    Call(world.bench, "IdleFrames", idleFrames);
    const auto used = [&](int n, bool& collected) {
        const int collectionsBefore = mono_gc_collection_count(0);
        const int64_t before = mono_gc_get_used_size();
        Call(world.bench, "IdleFrames", n);
        const int64_t after = mono_gc_get_used_size();
        collected = mono_gc_collection_count(0) != collectionsBefore;
        return double(after - before);
    };
    double bytes = 0;
    int counted = 0;
    for (int i = 0; i < 20; ++i)
    {
        bool collectedFrames = false, collectedNone = false;
        const double withFrames = used(idleFrames, collectedFrames), without = used(0, collectedNone);
        if (collectedFrames || collectedNone)
            continue;
        bytes += (withFrames - without) / idleFrames;
        ++counted;
    }
    state.counters["idle_managed_bytes_per_frame"] = counted > 0 ? bytes / counted : -1.0;
}
BENCHMARK(BM_TapFrameOfTwentyButtons)->UseManualTime()->Iterations(30);

// One GUI frame of the list in the GUI manager: layout and repaint.
void Frame(World& world)
{
    GetGUIManager().Repaint();
    world.device->ClearCalls();
}

double Block(World& world, MonoBehaviour* leaving, MonoBehaviour* coming, int frames)
{
    leaving->GetGUINode().RemoveFromList();
    GetGUIManager().AddGUIScript(coming->GetGUINode());
    Frame(world);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        Frame(world);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

// The managed bytes a frame of the coming list allocates, over frames in
// which the collector did not run.
double BytesPerFrame(World& world, MonoBehaviour* leaving, MonoBehaviour* coming)
{
    leaving->GetGUINode().RemoveFromList();
    GetGUIManager().AddGUIScript(coming->GetGUINode());
    Frame(world);
    double bytes = 0;
    int counted = 0;
    for (int i = 0; i < 200; ++i)
    {
        const int collectionsBefore = mono_gc_collection_count(0);
        const int64_t before = mono_gc_get_used_size();
        Frame(world);
        const int64_t after = mono_gc_get_used_size();
        if (mono_gc_collection_count(0) != collectionsBefore)
            continue;
        bytes += double(after - before);
        ++counted;
    }
    return counted > 0 ? bytes / counted : -1.0;
}

void BM_ScrollListFrame(benchmark::State& state)
{
    World& world = GetWorld();
    Block(world, world.fixedList, world.list, 10);
    Block(world, world.list, world.fixedList, 10);
    std::vector<double> lists, fixedTimes;
    for (auto _ : state)
    {
        const double list = Block(world, world.fixedList, world.list, 20);
        const double fixed = Block(world, world.list, world.fixedList, 20);
        lists.push_back(list);
        fixedTimes.push_back(fixed);
        state.SetIterationTime(list);
    }
    const double list = Median(lists), fixed = Median(fixedTimes);
    state.counters["vs_fixed"] = fixed > 0 ? list / fixed : 0.0;
    state.counters["us_per_frame"] = list * 1e6;

    state.counters["managed_bytes_per_frame"] = BytesPerFrame(world, world.fixedList, world.list);
    state.counters["fixed_managed_bytes_per_frame"] = BytesPerFrame(world, world.list, world.fixedList);
}
BENCHMARK(BM_ScrollListFrame)->UseManualTime()->Iterations(20);
} // namespace
