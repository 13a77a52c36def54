// Scripts' audio on the embedded runtime beside the same native calls:
// BM_ScriptSpectrum takes the mix's 1024-value spectrum into a script's own
// array (goal: "vs_kit" within 1.2 of the kit's spectrum call alone and no
// "heap_growth_bytes"); BM_ScriptSourceFrame is a frame of script calls on
// 200 playing sources (set volume and pitch, read isPlaying and time;
// goal: "vs_native" within 2 of the same source operations called directly).
#include "Benchmarks/ScriptHost.h"

#include <cstdlib>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitSeams.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/AudioAnalysis.h"

namespace
{
// Both sides make this many calls per iteration, so their total times can be divided without
// scaling.
const int kSpectrumCalls = 2000;
const int kSourceFrames = 200;
const int kSourceCount = 200;

// Function statics are initialised in the order they are reached, so the comma expression sets the
// variable before the host is constructed. Swapping the two lines would let the host start with
// the driver not yet chosen.
BenchmarkScriptHost& GetHost()
{
    static bool quiet = (setenv("ALSOFT_DRIVERS", "null", 1), true);
    (void)quiet;
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "AudioScripts.dll"), "AudioScriptsBench");
    return host;
}

// 200 looping sources sharing one clip, with a listener. NewObject sets no positions.
struct AudioScene
{
    AudioScene()
    {
        manager = Object::Produce<AudioManager>();
        manager->Reset();
        SetManagerInContext(ManagerContext::kAudioManager, manager);
        manager->PostLoad(0);
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->Reset();
        const std::vector<uint8_t> wav = audiotest::MakeWav(audiotest::Sine(1000.0, 1.0, 1, 48000), 1, 48000);
        clip->InitFromMemory(wav.data(), static_cast<uint32_t>(wav.size()), false, false, 0, false, 20, 0);
        GameObject* ear = NewObject();
        ear->AddComponentInternal(Object::Produce<AudioListener>());
        ear->Activate();
        for (int i = 0; i < kSourceCount; ++i)
        {
            GameObject* go = NewObject();
            AudioSource* source = Object::Produce<AudioSource>();
            source->Reset();
            source->SetPlayOnAwake(false);
            source->SetClip(clip);
            source->SetLoop(true);
            go->AddComponentInternal(source);
            go->Activate();
            source->Play(0);
            sources.push_back(source);
        }
        manager->Update();
        // A mix to analyse.
        std::vector<float> block(2 * 4096);
        // Renders 4096 stereo frames, 8192 floats, so that the spectrum calls have a real signal
        // behind them. It follows Update, which passes the sources' state to the kit first.
        AudioKitRender(manager->GetFMODSystem(), block.data(), 4096);
    }
    static GameObject* NewObject()
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        return go;
    }
    AudioManager* manager = nullptr;
    std::vector<AudioSource*> sources;
};

// The host must exist before the scene's objects are produced, hence the call ahead of the static.
// Benchmarks run in any order or alone, and each still gets both.
AudioScene& GetScene()
{
    GetHost();
    static AudioScene scene;
    return scene;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the seconds n spectrum calls take. The array is static, so no call pays for a buffer,
// and the read of one value afterwards keeps the results in use.
__attribute__((noinline)) double KitSpectrum(AudioManager& manager, int n)
{
    static float values[1024];
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        manager.GetMasterGroup()->getSpectrum(values, 1024, 0, FMOD_DSP_FFT_WINDOW_HANNING);
    benchmark::DoNotOptimize(values[10]);
    return Seconds(start);
}

void BM_ScriptSpectrum(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    AudioScene& scene = GetScene();
    // An untimed round of both sides: the script method gets compiled and first-use buffers are
    // made before the heap is measured and the clocks run.
    host.TimeLoop("Spectrum", kSpectrumCalls);
    KitSpectrum(*scene.manager, kSpectrumCalls);
    // This is the size of the heap, not the bytes allocated: garbage that fits in the space
    // already held does not show as growth.
    const int64_t heapBefore = mono_gc_get_heap_size();
    double managed = 0.0, kit = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop("Spectrum", kSpectrumCalls);
        kit += KitSpectrum(*scene.manager, kSpectrumCalls);
    }
    const int64_t heapAfter = mono_gc_get_heap_size();
    // Three iterations of 2000 calls make 6000; a total of 0.06 s would then read as 10
    // microseconds a call.
    const double calls = double(state.iterations()) * kSpectrumCalls;
    state.counters["script_us_per_call"] = managed / calls * 1e6;
    state.counters["kit_us_per_call"] = kit / calls * 1e6;
    state.counters["vs_kit"] = managed / kit;
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
}
BENCHMARK(BM_ScriptSpectrum)->Iterations(3)->Unit(benchmark::kMillisecond);

// Runs n frames over all the sources and returns the seconds taken.
__attribute__((noinline)) double NativeSourceFrames(const std::vector<AudioSource*>& sources, int n)
{
    const auto start = std::chrono::steady_clock::now();
    int playing = 0;
    float sum = 0.0f;
    for (int frame = 0; frame < n; ++frame)
        for (AudioSource* s : sources)
        {
            // The low bits of the frame number vary the values, volume from 0.500 to 0.507 and
            // pitch from 1.000 to 1.003, so each frame sets values different from the last.
            s->SetVolume(0.5f + 0.001f * (frame & 7));
            s->SetPitch(1.0f + 0.001f * (frame & 3));
            if (s->IsPlaying())
                ++playing;
            sum += s->GetTime();
        }
    // Keeps the compiler from dropping the reads whose results nothing else uses.
    benchmark::DoNotOptimize(playing);
    benchmark::DoNotOptimize(sum);
    return Seconds(start);
}

void BM_ScriptSourceFrame(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    AudioScene& scene = GetScene();
    // Runs once the scene has made its sources and before the first SourceFrames call; keep that
    // order.
    host.TimeLoop("FindSources", 0);
    host.TimeLoop("SourceFrames", 1);
    NativeSourceFrames(scene.sources, 1);
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop("SourceFrames", kSourceFrames);
        native += NativeSourceFrames(scene.sources, kSourceFrames);
    }
    // A frame here covers all 200 sources, so the per-frame figures are for 200 sets of calls, not
    // one.
    const double frames = double(state.iterations()) * kSourceFrames;
    state.counters["script_us_per_frame"] = managed / frames * 1e6;
    state.counters["native_us_per_frame"] = native / frames * 1e6;
    state.counters["vs_native"] = managed / native;
}
BENCHMARK(BM_ScriptSourceFrame)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
