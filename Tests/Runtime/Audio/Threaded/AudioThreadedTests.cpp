// The audio code's two threads beside the main one: the loading thread
// making clips' sounds while the main thread plays and renders, and a
// download growing on its own thread while the kit streams from it.
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Audio/AudioOutput.h"
#include "Runtime/Audio/WWWDownload.h"
#include "Tests/Support/TestDownload.h"
#include "Tests/Support/AudioAnalysis.h"

using namespace audiotest;

namespace
{
class GrowingDownload : public TestDownload
{
public:
    explicit GrowingDownload(size_t expected) : TestDownload("http://host/grows.wav", expected) {}
};

class AudioThreadsTest : public AudioTest
{
};

TEST_F(AudioThreadsTest, TheLoadingThreadMakesSoundsWhileTheMainThreadPlays)
{
    MakeManager();
    AudioClip& playing = MakeClip(Sine(440.0, 2.0, 1, 48000), 0);
    GameObject& go = MakeObject("Player");
    AudioSource& source = MakeSource(go, &playing);
    source.SetLoop(true);
    source.Play(0);
    const std::vector<uint8_t> wav = MakeWav(Sine(220.0, 0.2, 1, 48000), 1, 48000);
    std::vector<AudioClip*> loaded;
    for (int i = 0; i < 8; ++i)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->Reset();
        loaded.push_back(clip);
    }
    std::atomic<int> made{ 0 };
    std::thread loading([&] {
        for (AudioClip* clip : loaded)
            if (clip->InitFromMemory(wav.data(), static_cast<uint32_t>(wav.size()), false, false, 0, false, 20, 0))
                made.fetch_add(1);
    });
    double level = 0.0;
    for (int frame = 0; frame < 20; ++frame)
        level += Rms(Frame());
    loading.join();
    EXPECT_EQ(8, made.load());
    EXPECT_GT(level, 0.0);
    for (AudioClip* clip : loaded)
    {
        EXPECT_FLOAT_EQ(0.2f, clip->GetLength());
        DestroySingleObject(clip);
    }
}

TEST_F(AudioThreadsTest, TheKitStreamsFromADownloadThatGrowsOnItsOwnThread)
{
    MakeManager();
    const std::vector<uint8_t> wav = MakeWav(Sine(440.0, 1.0, 1, 48000), 1, 48000);
    GrowingDownload* download = new GrowingDownload(wav.size());
    download->Retain();
    download->Append(wav.data(), 8192);
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->Reset();
    ASSERT_TRUE(clip->InitWWW(*download, true));
    GameObject& go = MakeObject("Web");
    AudioSource& source = MakeSource(go, clip);
    std::thread appender([&] {
        for (size_t at = 8192; at < wav.size(); at += 1024)
            download->Append(wav.data() + at, std::min<size_t>(1024, wav.size() - at));
    });
    source.Play(0);
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    appender.join();
    source.Stop();
    DestroySingleObject(clip);
    download->Release();
}
} // namespace

// The wall-clock mixer renders on its own thread holding the output while
// the main thread restarts the kit again and again: neither waits on the
// other for good (a lock taken in the other order would hang here, and the
// thread checker reports it).
TEST_F(AudioThreadsTest, TheWallClockMixerKeepsRenderingWhileTheMainThreadRestartsTheKit)
{
    AudioManager& audio = MakeManager();
    AudioClip& clip = MakeClip(std::vector<float>(4800, 0.25f));
    AudioSource& source = MakeSource(MakeObject("Tone"), &clip);
    source.SetLoop(true);
    source.Play(0);
    AudioOutputReset();
    AudioOutputStartRealtime();
    for (int restart = 0; restart < 40; ++restart)
    {
        audio.ReloadFMOD();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    AudioOutputFinish();
    EXPECT_NE(nullptr, AudioOutputGetSystem());
}
