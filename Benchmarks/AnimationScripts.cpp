// Scripts' animation calls on the embedded runtime:
// - BM_ScriptCurveEvaluate: AnimationCurve.Evaluate of a 16-key curve over
//   increasing times, 10^6 calls, beside an empty internal call of the same
//   signature; "vs_empty_call" (goal at most 1.5; the curve's own cost is
//   the native curve benchmark's).
// - BM_ScriptStatesByName: per frame, 100 Animation components' "walk" state
//   by name, its weight read and its speed set, beside the same native
//   accessors; "vs_native" (goal at most 2) and "heap_growth_bytes" (goal 0
//   after the first frame: the state objects are kept).
#include "Benchmarks/ScriptHost.h"

#include <mono/metadata/mono-gc.h>

#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

namespace
{
const int kCurveCalls = 1000000;
const int kComponents = 100;
const int kFrames = 1000;

extern "C" float EmptyEvaluate(MonoObject*, float)
{
    return 0.0f;
}

BenchmarkScriptHost& GetHost()
{
    // The runtime starts with the host; the empty call is added before the
    // loop that uses it is compiled.
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "AnimationScripts.dll"), "AnimationScriptBench");
    static bool registered = false;
    if (!registered)
    {
        AddInternalCall("AnimationScriptBench::EmptyEvaluate", reinterpret_cast<const void*>(&EmptyEvaluate));
        registered = true;
    }
    return host;
}

std::vector<Animation*>& MakeComponents()
{
    static std::vector<Animation*> animations;
    if (!animations.empty())
        return animations;
    AnimationClip::SetModifiedHook(&AnimationState::OnClipChanged);
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->Reset();
    clip->SetName("walk");
    for (int i = 0; i < kComponents; ++i)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        Animation* animation = Object::Produce<Animation>();
        animation->Reset();
        go->AddComponentInternal(animation);
        animation->PostLoad(4);
        go->Activate();
        animation->AddClip(*clip);
        animations.push_back(animation);
    }
    return animations;
}

__attribute__((noinline)) int NativeStatesByName(const std::vector<Animation*>& animations, int frames)
{
    float sum = 0.0f;
    const std::string walk = "walk";
    for (int frame = 0; frame < frames; ++frame)
        for (Animation* animation : animations)
        {
            AnimationState* state = animation->GetState(walk);
            sum += state->GetWeight();
            state->SetSpeed(1.0f);
        }
    return sum > -1.0f ? 1 : 0;
}

void BM_ScriptCurveEvaluate(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop("Evaluate", 1000);
    host.TimeLoop("Empty", 1000);
    double curve = 0.0, empty = 0.0;
    for (auto _ : state)
    {
        curve += host.TimeLoop("Evaluate", kCurveCalls);
        empty += host.TimeLoop("Empty", kCurveCalls);
    }
    const double calls = double(state.iterations()) * kCurveCalls;
    state.counters["evaluate_ns_per_call"] = curve / calls * 1e9;
    state.counters["empty_ns_per_call"] = empty / calls * 1e9;
    state.counters["vs_empty_call"] = curve / empty;
}
BENCHMARK(BM_ScriptCurveEvaluate)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScriptStatesByName(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    std::vector<Animation*>& animations = MakeComponents();
    // The first frame makes the state objects and compiles the loop.
    host.TimeLoop("StatesByName", 1);
    NativeStatesByName(animations, 1);
    const int64_t heapBefore = mono_gc_get_heap_size();
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop("StatesByName", kFrames);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(NativeStatesByName(animations, kFrames));
        native += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const int64_t heapAfter = mono_gc_get_heap_size();
    const double frames = double(state.iterations()) * kFrames;
    state.counters["managed_us_per_frame"] = managed / frames * 1e6;
    state.counters["native_us_per_frame"] = native / frames * 1e6;
    state.counters["vs_native"] = managed / native;
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
}
BENCHMARK(BM_ScriptStatesByName)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
