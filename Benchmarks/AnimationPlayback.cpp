// Animation playback:
// - BM_SampleHundredHierarchies: 100 hierarchies of 40 transforms, each
//   transform with rotation and position curves of 30 keys, three states on
//   two layers, two of them cross-fading; the component's SampleAndApply
//   side by side with a plain loop that makes the same EvaluateClamp calls,
//   weighted sums, normalisations, local-pose writes and transform-changed
//   messages; "vs_plain_loop" (goal at most 1.5) and "ms_per_frame" (goal at
//   most 1).
// - BM_RebindFiveHundredCurves: the bindings of a 500-curve clip set on a
//   60-transform hierarchy rebuilt; "ms_per_rebind" (goal at most 1).
// - BM_StepThousandStatesWithEvents: 1,000 states with 10 events each,
//   stepped frame after frame (the events fire to a game object without
//   scripts); "allocations" per frame (goal 0) and the time per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationLayerWeights.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const int kHierarchies = 100;
const int kTransformsPerHierarchy = 40;
const int kKeys = 30;

// The manager is reset before it goes into its context slot, so code that looks the slot up finds
// an initialised object. Nothing here deletes it; it stays in place for the rest of the run.
template<class T>
T* ProduceManager(int slot)
{
    T* manager = Object::Produce<T>();
    manager->Reset();
    SetManagerInContext(slot, manager);
    return manager;
}

// Each benchmark that builds a scene calls this first, so any one of them can run alone or after
// the others. The static flag makes later calls return at once, which keeps the managers from
// being produced and installed a second time.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The class registry is started before the first Object::Produce call, which the two managers
    // below already make.
    StartClassRegistryForTests();
    ProduceManager<NotificationManager>(ManagerContext::kNotificationManager);
    ProduceManager<TimeManager>(ManagerContext::kTimeManager);
    // From here on a modified clip is reported to AnimationState. The hook is set before any clip
    // exists, so the NotifyModified call at the end of NewClip already goes through it.
    AnimationClip::SetModifiedHook(&AnimationState::OnClipChanged);
}

// Builds a game object with one transform, and activates it after the transform is attached and
// parented. The name matters to callers: for a direct child of the animated root, it is also the
// path by which a clip's curves find the transform.
Transform* NewTransform(const std::string& name, Transform* parent)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName(name.c_str());
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    if (parent != nullptr)
        transform->SetParent(parent, false);
    go->Activate();
    return transform;
}

// A clip with rotation and position curves of kKeys keys for each path.
AnimationClip* NewClip(const std::string& name, const std::vector<std::string>& paths, float phase)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->Reset();
    clip->SetName(name.c_str());
    clip->SetWrapMode(2);
    // Curves are appended in path order, so curve p of either kind belongs to paths[p]. The plain
    // loop in BM_SampleHundredHierarchies indexes the curves by transform number and depends on
    // this.
    for (size_t p = 0; p < paths.size(); ++p)
    {
        QuaternionCurve rotation;
        Vector3Curve position;
        rotation.path = position.path = paths[p];
        for (int k = 0; k < kKeys; ++k)
        {
            // Key times run from 0 to 1 inclusive: k = 0 gives 0 and k = 29 gives 29/29 = 1.
            // Dividing by kKeys would end the clip short of one second.
            const float t = float(k) / float(kKeys - 1);
            // Phase, path and key each shift the angle, so clips and transforms get different
            // poses. With phase 1, p = 2 and the last key, it is 1 + 0.6 + 2 = 3.6 radians.
            const float angle = phase + 0.3f * float(p) + 2.0f * t;
            rotation.curve.PushKey(AnimationCurveQuat::Keyframe(t, AxisAngleToQuaternion(Vector3f::yAxis, angle)));
            position.curve.PushKey(AnimationCurveVec3::Keyframe(t, Vector3f(std::sin(angle), float(p) * 0.1f, phase)));
        }
        clip->GetRotationCurves().push_back(rotation);
        clip->GetPositionCurves().push_back(position);
    }
    // The curves were pushed straight into the containers the clip returned, so the clip is told
    // of the change once, after the last of them.
    clip->NotifyModified();
    return clip;
}

// Clips are added by reference and may be shared: SamplingWorld gives the same three to 100
// components. The states exist on return, since callers go straight on to GetState or
// GetStatesInternal to set weights and enable them.
Animation* NewAnimated(Transform& root, std::vector<AnimationClip*> clips)
{
    Animation* animation = Object::Produce<Animation>();
    animation->Reset();
    root.GetGameObject().AddComponentInternal(animation);
    animation->PostLoad(4);
    for (AnimationClip* clip : clips)
        animation->AddClip(*clip);
    // The states are made on first need.
    animation->GetStateCount();
    return animation;
}

// The scene that both sides of the sampling benchmark work on. One index i ties it together:
// transforms[h][i] is driven by curve i of each clip, because paths, children and curves are
// created in the same order. Changing the order in one place would make the plain loop write poses
// to the wrong transforms.
struct SamplingWorld
{
    SamplingWorld()
    {
        StartEngine();
        std::vector<std::string> paths;
        for (int i = 0; i < kTransformsPerHierarchy; ++i)
            paths.push_back(i == 0 ? "" : "c" + std::to_string(i));
        // The plain loop reads these by position: 0 is Walk, 1 is Run, 2 is Wave.
        clips = { NewClip("Walk", paths, 0.0f), NewClip("Run", paths, 1.0f), NewClip("Wave", paths, 2.0f) };
        for (int h = 0; h < kHierarchies; ++h)
        {
            Transform* root = NewTransform("h" + std::to_string(h), nullptr);
            std::vector<Transform*> all = { root };
            for (int i = 1; i < kTransformsPerHierarchy; ++i)
                all.push_back(NewTransform("c" + std::to_string(i), root));
            transforms.push_back(all);
            Animation* animation = NewAnimated(*root, clips);
            // Walk fades into Run on layer 0; Wave takes half on layer 1.
            AnimationState* walk = animation->GetState("Walk");
            AnimationState* run = animation->GetState("Run");
            AnimationState* wave = animation->GetState("Wave");
            for (AnimationState* s : { walk, run, wave })
                s->SetEnabled(true);
            walk->SetWeight(0.7f);
            run->SetWeight(0.3f);
            wave->SetWeight(0.5f);
            wave->SetLayer(1);
            // Sampling once here keeps any work that the first Sample alone has to do out of the
            // measured passes.
            animation->Sample();
            animations.push_back(animation);
        }
    }
    // Every state moves on by a frame.
    void Advance(int frame)
    {
        // The time stays in [0, 1), inside the range of the keys: frame 29 gives 0.967, frame 30
        // returns to 0 and frame 31 gives 0.033. The plain loop computes its t with the same
        // formula, so both must be changed together.
        const float t = float(frame % 30) / 30.0f;
        for (Animation* animation : animations)
            for (AnimationState* state : animation->GetStatesInternal())
                state->SetTime(t);
    }

    std::vector<AnimationClip*> clips;
    std::vector<std::vector<Transform*> > transforms;
    std::vector<Animation*> animations;
};

void BM_SampleHundredHierarchies(benchmark::State& state)
{
    // Google Benchmark may call this function several times while it settles on an iteration
    // count. The static pointer lets those calls share one scene, which is never freed.
    static SamplingWorld* world = new SamplingWorld();
    int frame = 0;
    // The plain loop's weights: layer 1 takes 0.5, and layer 0 shares the
    // rest between walk and run as their weights 0.7 and 0.3 do.
    const float wWave = 0.5f, wWalk = 0.35f, wRun = 0.15f;
    // These time the Sample calls alone, with the clock started after Advance. Passes are counted
    // separately, so ms_per_frame does not depend on how Compare schedules them.
    double measuredSeconds = 0.0;
    int measuredRuns = 0;
    sidebyside::Compare(
        state, "vs_plain_loop", sidebyside::kMeasuredOverReference,
        [&] {
            world->Advance(++frame);
            const auto start = std::chrono::steady_clock::now();
            for (Animation* animation : world->animations)
                animation->Sample();
            measuredSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++measuredRuns;
        },
        [&] {
            // Advancing the states is not needed for the plain result, but it puts the same cost
            // on both sides of the ratio.
            world->Advance(++frame);
            const float t = float(frame % 30) / 30.0f;
            AnimationClip& walk = *world->clips[0];
            AnimationClip& run = *world->clips[1];
            AnimationClip& wave = *world->clips[2];
            for (const std::vector<Transform*>& hierarchy : world->transforms)
            {
                for (int i = 0; i < kTransformsPerHierarchy; ++i)
                {
                    Transform& transform = *hierarchy[size_t(i)];
                    Quaternionf r(0, 0, 0, 0);
                    // The order wave, walk, run matches ws below and decides the signs, as each
                    // rotation is compared with the sum of those before it.
                    const Quaternionf qs[3] = { wave.GetRotationCurves()[size_t(i)].curve.EvaluateClamp(t),
                                                walk.GetRotationCurves()[size_t(i)].curve.EvaluateClamp(t),
                                                run.GetRotationCurves()[size_t(i)].curve.EvaluateClamp(t) };
                    const float ws[3] = { wWave, wWalk, wRun };
                    // q and -q are the same rotation, so one pointing away from the sum is negated
                    // to keep the two from cancelling. A negative dot product for walk turns its
                    // factor 0.35 into -0.35. On the first pass r is zero, the dot product is 0,
                    // and the sign stays positive.
                    for (int s = 0; s < 3; ++s)
                        r = r + qs[s] * ((Dot(r, qs[s]) < 0.0f ? -1.0f : 1.0f) * ws[s]);
                    // A weighted sum of unit quaternions is generally shorter than one, so it is
                    // normalised. The positions below need no such step because the weights 0.5,
                    // 0.35 and 0.15 add up to 1.
                    transform.GetLocalRotationForAnimation() = QuaternionNormalizeSafe(r);
                    transform.GetLocalPositionForAnimation() =
                        wave.GetPositionCurves()[size_t(i)].curve.EvaluateClamp(t) * wWave +
                        walk.GetPositionCurves()[size_t(i)].curve.EvaluateClamp(t) * wWalk +
                        run.GetPositionCurves()[size_t(i)].curve.EvaluateClamp(t) * wRun;
                }
                // The poses were written through references, so the change is announced
                // afterwards, with one message per hierarchy sent from its root.
                hierarchy[0]->SendTransformChanged(Transform::kPositionChanged | Transform::kRotationChanged);
            }
        });
    if (measuredRuns > 0)
        state.counters["ms_per_frame"] = 1000.0 * measuredSeconds / measuredRuns;
    state.SetItemsProcessed(state.iterations() * kHierarchies * kTransformsPerHierarchy);
}
BENCHMARK(BM_SampleHundredHierarchies)->UseManualTime();

void BM_RebindFiveHundredCurves(benchmark::State& state)
{
    StartEngine();
    static Animation* animation = nullptr;
    if (animation == nullptr)
    {
        Transform* root = NewTransform("Rig", nullptr);
        std::vector<std::string> paths;
        for (int i = 0; i < 60; ++i)
        {
            const std::string name = "b" + std::to_string(i);
            NewTransform(name, root);
            paths.push_back(name);
        }
        // Four clips of 62 paths' rotation and position curves, 500 in all
        // (two of the paths name no transform and are dropped).
        paths.push_back("missing0");
        paths.push_back("missing1");
        std::vector<AnimationClip*> clips;
        // Each clip gets 62 rotation and 62 position curves, 496 over the four clips; 480 of them
        // name one of the 60 children.
        for (int c = 0; c < 4; ++c)
            clips.push_back(NewClip("Clip" + std::to_string(c), paths, float(c)));
        animation = NewAnimated(*root, clips);
        for (AnimationState* s : animation->GetStatesInternal())
            s->SetEnabled(true);
        // Bindings are built once before timing, so the first timed pass clears a full set like
        // the later ones.
        animation->RebuildBindings();
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Clearing is part of the measured time, and makes the rebuild start from nothing.
        animation->ClearBindings();
        animation->RebuildBindings();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        // UseManualTime makes the library report the time given here, so each iteration has to set
        // it.
        state.SetIterationTime(elapsed);
    }
    state.counters["ms_per_rebind"] = 1000.0 * seconds / double(state.iterations());
    state.counters["bindings"] = double(animation->GetBindings().size());
}
BENCHMARK(BM_RebindFiveHundredCurves)->UseManualTime();

void BM_StepThousandStatesWithEvents(benchmark::State& state)
{
    StartEngine();
    static std::vector<Animation*> animations;
    if (animations.empty())
    {
        // 100 components of 10 states; each clip of one second holds 10 events.
        for (int a = 0; a < 100; ++a)
        {
            Transform* root = NewTransform("Stepper" + std::to_string(a), nullptr);
            std::vector<AnimationClip*> clips;
            for (int c = 0; c < 10; ++c)
            {
                AnimationClip* clip = Object::Produce<AnimationClip>();
                clip->Reset();
                clip->SetName(("S" + std::to_string(c)).c_str());
                clip->SetWrapMode(2);
                for (int e = 0; e < 10; ++e)
                {
                    AnimationEvent event;
                    // Events lie at 0, 0.1 and so on up to 0.9 s. With steps of 1/30 s, three
                    // steps at normal speed cover the gap between two events.
                    event.time = 0.1f * float(e);
                    event.functionName = "OnStep";
                    clip->AddEvent(event);
                }
                clips.push_back(clip);
            }
            Animation* animation = NewAnimated(*root, clips);
            for (AnimationState* s : animation->GetStatesInternal())
            {
                s->SetEnabled(true);
                s->SetWeight(1.0f);
            }
            animations.push_back(animation);
        }
    }
    double time = 0.0;
    // The first frame rebinds; it is not counted.
    time += 1.0 / 30.0;
    for (Animation* animation : animations)
        animation->UpdateAnimation(time);
    // Read after the warm-up frame, so its allocations are left out. The count comes from the
    // replaced global operator new; memory taken directly from malloc does not appear in it.
    const long before = AllocationCount();
    int frames = 0;
    for (auto _ : state)
    {
        time += 1.0 / 30.0;
        for (Animation* animation : animations)
            animation->UpdateAnimation(time);
        ++frames;
    }
    // The difference is converted to double before the division, so a single allocation in 1000
    // frames shows as 0.001 and is not rounded to 0.
    state.counters["allocations"] = frames > 0 ? double(AllocationCount() - before) / frames : 0.0;
    state.SetItemsProcessed(state.iterations() * 1000);
}
// The fixed count averages the allocations over 1000 frames, about 33 seconds of animation time.
// There is no manual time here; the library times the loop itself.
BENCHMARK(BM_StepThousandStatesWithEvents)->Iterations(1000);
} // namespace
