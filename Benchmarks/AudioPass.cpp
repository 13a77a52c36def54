// The audio pass of a frame: AudioManager::Update with 200 playing 3D
// sources, each with a pan-level, spread and low-pass curve of several keys
// (three curve reads a source), side by side with a plain loop making the
// same curve evaluations and kit calls (goal: vs_plain within 1.5) and
// counting allocations per pass (goal: 0). The kit has the 100 voices its
// start-up asks for: the later 100 plays take the earlier 100 sources'
// channels, which their first update forgets, as a game with more sources
// than voices has it.
#include "Benchmarks/SideBySide.h"
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/ClassRegistryStartup.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Counts calls of operator new from every thread, hence atomic; frees are not subtracted.
std::atomic<long> gAllocations(0);
}

// Replaces the global operator new for the whole program, and the default array form reaches it
// too. Direct malloc calls are not counted.
__attribute__((noinline)) void* operator new(size_t size)
{
    ++gAllocations;
    // malloc(0) may return null, which would be mistaken for exhaustion and throw, so an empty
    // request asks for 1 byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both delete forms must hand it to free.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace
{
const int kSourceCount = 200;

// Makes a manager, resets it and puts it in its context slot; the caller runs PostLoad afterwards
// where the manager needs it.
template<class T> T* ProduceManager(int slot)
{
    T* manager = Object::Produce<T>();
    manager->Reset();
    SetManagerInContext(slot, manager);
    return manager;
}

// Returns an object with only a Transform and not yet activated, so the caller can add the other
// components before Activate.
GameObject* NewObject(const Vector3f& position)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPosition(position);
    return go;
}

// Four keys at distances 0, 5, 20 and 50. Curve(c, 0, 1) holds 0, 0.5, 0.9 and 1; Curve(c, 0.5, 0)
// holds 0.5, 0.25, 0 and 0. The last key's 50 is the limit the plain loop clamps distances to.
void Curve(AnimationCurve& curve, float first, float last)
{
    const Keyframe keys[4] = { Keyframe(0.0f, first, 0.0f, 0.0f), Keyframe(5.0f, (first + last) / 2, 0.0f, 0.0f),
                               Keyframe(20.0f, last * 0.9f, 0.0f, 0.0f), Keyframe(50.0f, last, 0.0f, 0.0f) };
    curve.Assign(keys, keys + 4);
}

// The scene both sides work on. The order of building matters: managers first, then clip and
// listener, then the sources, whose Play needs the audio manager ready.
struct AudioWorld
{
    AudioWorld()
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        StartClassRegistryForTests();
        SetWorldPlaying(true);
        ProduceManager<TimeManager>(ManagerContext::kTimeManager);
        manager = ProduceManager<AudioManager>(ManagerContext::kAudioManager);
        manager->PostLoad(0);
        clip = Object::Produce<AudioClip>();
        clip->Reset();
        const std::vector<uint8_t> wav = audiotest::MakeWav(audiotest::Sine(440.0, 1.0, 1, 48000), 1, 48000);
        clip->InitFromMemory(wav.data(), static_cast<uint32_t>(wav.size()), true, false, 0, false, 20, 0);
        GameObject* ear = NewObject(Vector3f(0, 0, 0));
        ear->AddComponentInternal(Object::Produce<AudioListener>());
        ear->Activate();
        for (int i = 0; i < kSourceCount; ++i)
        {
            // A grid of 20 by 10 around the listener: source 0 at (-10, 0, 0), source 199 at (9,
            // 0, 9). The farthest is about 13.5 away, so the curves are read between their first
            // three keys.
            GameObject* go = NewObject(Vector3f(static_cast<float>(i % 20) - 10.0f, 0.0f, static_cast<float>(i / 20)));
            AudioSource* source = Object::Produce<AudioSource>();
            source->Reset();
            // Keeps Activate from starting the sound; Play below starts it once clip, curves and
            // filter are all attached.
            source->SetPlayOnAwake(false);
            source->SetClip(clip);
            source->SetLoop(true);
            Curve(source->GetPanLevelCurve(), 0.0f, 1.0f);
            Curve(source->GetSpreadCurve(), 0.5f, 0.0f);
            go->AddComponentInternal(source);
            AudioLowPassFilter* lowPass = Object::Produce<AudioLowPassFilter>();
            lowPass->Reset();
            Curve(lowPass->lowpassLevelCustomCurve, 0.0f, 1.0f);
            go->AddComponentInternal(lowPass);
            go->Activate();
            source->SetVelocityUpdateMode(2);
            source->Play(0);
            sources.push_back(source);
            filters.push_back(lowPass);
            transforms.push_back(go->QueryComponent<Transform>());
        }
        // One update before any timing, so the work of a first pass stays out of the measurement.
        manager->Update();
        listener = ear->QueryComponent<AudioListener>();
    }
    AudioManager* manager;
    AudioClip* clip;
    AudioListener* listener;
    // These three vectors run in parallel: index i is the same object in each, and the plain loop
    // relies on it.
    std::vector<AudioSource*> sources;
    std::vector<AudioLowPassFilter*> filters;
    std::vector<Transform*> transforms;
};

void AudioPassOf200Sources(benchmark::State& state)
{
    // Static because the benchmark library may call this function several times with growing
    // iteration counts; the scene is built once.
    static AudioWorld world;
    long allocations = 0;
    long passes = 0;
    sidebyside::Compare(
        state, "vs_plain", sidebyside::kMeasuredOverReference,
        [&] {
            // The difference is taken right around Update, so allocations of the plain loop are
            // left out. Those made by other threads during the pass do count.
            const long before = gAllocations.load();
            world.manager->Update();
            allocations += gAllocations.load() - before;
            ++passes;
        },
        [&] {
            // The same reads and kit calls, straight: the listener, then each
            // source's channel with its three curves, then the kit's update.
            FMOD::System* system = world.manager->GetFMODSystem();
            const Vector3f ear = world.listener->QueryComponent<Transform>()->GetPosition();
            const FMOD_VECTOR at = { ear.x, ear.y, ear.z }, zero = { 0, 0, 0 }, forward = { 0, 0, 1 }, up = { 0, 1, 0 };
            system->set3DListenerAttributes(0, &at, &zero, &forward, &up);
            for (size_t i = 0; i < world.sources.size(); ++i)
            {
                AudioSource* source = world.sources[i];
                FMOD::Channel* channel = source->GetMainChannel();
                // A source whose channel was taken by a later play has none, so the loop does its
                // curve reads and kit calls only for sources that still hold one.
                if (channel == nullptr)
                    continue;
                // This answer and the next are not used; the calls are made for their cost, to
                // match the pass.
                bool paused = false;
                channel->getPaused(&paused);
                bool playing = false;
                channel->isPlaying(&playing);
                const Vector3f position = world.transforms[i]->GetPosition();
                FMOD_VECTOR direction = { 0, 0, 1 };
                channel->set3DConeOrientation(&direction);
                const FMOD_VECTOR p = { position.x, position.y, position.z };
                channel->set3DAttributes(&p, &zero);
                const float distance = Magnitude(position - ear);
                channel->set3DPanLevel(source->GetPanLevelCurve().Evaluate(std::min(distance, 50.0f)));
                // The curve holds a fraction of a full circle: 0.5 at distance 0 becomes 180
                // degrees.
                channel->set3DSpread(source->GetSpreadCurve().Evaluate(std::min(distance, 50.0f)) * 360.0f);
                const float level = world.filters[i]->lowpassLevelCustomCurve.Evaluate(std::min(distance, 50.0f));
                // Maps level 0 to 22000 Hz and level 1 to 10 Hz. At distance 5 the curve gives
                // 0.5, so the cutoff is 11005 Hz.
                world.filters[i]->m_CutoffFrequency = 22000.0f - 21990.0f * level;
                world.filters[i]->ApplyParameters();
            }
            system->update();
        });
    // An average over the passes run in this call; the test avoids dividing by zero when none ran.
    state.counters["allocations"] = passes > 0 ? static_cast<double>(allocations) / static_cast<double>(passes) : 0.0;
}
BENCHMARK(AudioPassOf200Sources)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
