// Clips of web downloads: the extension rule, a download that completes
// before its clip is ready, the kit's reads of a download that grows on
// another thread, and the four read callbacks on their own.
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include <atomic>
#include <thread>

#include "Runtime/Audio/WWWDownload.h"
#include "Tests/Support/TestDownload.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/LogCapture.h"

using namespace audiotest;

namespace
{
// A download in memory: Append adds bytes under the partial-data lock (the
// vector may move them), as the platform download does when data arrives.
class MemoryDownload : public TestDownload
{
public:
    MemoryDownload(std::string url, size_t expected) : TestDownload(std::move(url), expected) {}
};

// Each test gets its own manager and one second of a 440 Hz mono tone at 48000 Hz as WAV bytes.
// The tests feed those bytes to a download in whatever pieces they need.
class AudioWebClipTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        MakeManager();
        wav = MakeWav(Sine(440.0, 1.0, 1, 48000), 1, 48000);
    }
    // The clip is noted in m_Clips. A test that destroys its clip itself must also take it off
    // that list, or the list keeps a pointer to a dead object.
    AudioClip& NewClip(bool is3D = false)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->Reset();
        clip->Set3D(is3D);
        m_Clips.push_back(clip);
        return *clip;
    }
    std::vector<uint8_t> wav;
};

TEST_F(AudioWebClipTest, TheURLsExtensionDecidesTheType)
{
    // The extension is what follows the last dot of the URL's last path part, compared without
    // regard to case. A query string counts as part of it, so "click.wav?v=2" is refused as
    // "wav?v=2", and a dot in the host name does not count, so the last row is refused with an
    // empty extension.
    const struct
    {
        const char* url;
        bool accepted;
        int type;
        const char* refusedAs;
    } cases[] = {
        { "http://host/sounds/Theme.MP3", true, FMOD_SOUND_TYPE_MPEG, "" },
        { "http://host/sounds/click.wav", true, FMOD_SOUND_TYPE_WAV, "" },
        { "http://host/sounds/theme.ogg", false, 0, "ogg" },
        { "http://host/sounds/click.wav?v=2", false, 0, "wav?v=2" },
        { "http://host.example/sounds/click", false, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        MemoryDownload* download = new MemoryDownload(c.url, wav.size());
        // The test holds a reference of its own, so the download outlives the clip and its count
        // can still be read after the clip is gone.
        download->Retain();
        LogCapture log;
        AudioClip& clip = NewClip();
        EXPECT_EQ(c.accepted, clip.InitWWW(*download, false));
        if (c.accepted)
        {
            EXPECT_EQ(c.type, clip.GetType());
            EXPECT_EQ(&clip, download->GetAudioClip());
            // One reference is the test's and one the clip's; a refused download stays at 1.
            EXPECT_EQ(2, download->GetReferenceCount());
        }
        else
        {
            const std::string message = std::string("Streaming of '") + c.refusedAs + "' on this platform is not supported";
            ASSERT_EQ(1u, log.Entries().size());
            EXPECT_EQ(message, log.Entries()[0].message);
            EXPECT_EQ("Runtime/Audio/AudioClip", log.Entries()[0].file);
            EXPECT_EQ(84, log.Entries()[0].line);
            EXPECT_EQ(nullptr, clip.GetWebRequest());
            EXPECT_EQ(1, download->GetReferenceCount());
        }
        DestroySingleObject(&clip);
        m_Clips.pop_back();
        // The clip gave its reference back.
        EXPECT_EQ(1, download->GetReferenceCount());
        EXPECT_EQ(nullptr, download->GetAudioClip());
        download->Release();
    }
}

TEST_F(AudioWebClipTest, ADownloadedClipIsReadyOnceComplete)
{
    MemoryDownload* download = new MemoryDownload("http://host/tone.wav", wav.size());
    download->Retain();
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitWWW(*download, false));
    // Without streaming the clip waits for the last byte: half the file holds the header and
    // plenty of sound, yet the clip is still not ready.
    EXPECT_FALSE(clip.IsReady());
    download->Append(wav.data(), wav.size() / 2);
    EXPECT_FALSE(clip.IsReady());
    // The second piece is the size less the first half, so an odd size loses no byte.
    download->Append(wav.data() + wav.size() / 2, wav.size() - wav.size() / 2);
    EXPECT_TRUE(clip.IsReady());
    EXPECT_FLOAT_EQ(1.0f, clip.GetLength());
    GameObject& go = MakeObject("Web");
    AudioSource& source = MakeSource(go, &clip);
    source.Play(0);
    manager->Update();
    const std::vector<float> out = Render(9600);
    EXPECT_NEAR(DominantFrequency(Channel(out, 2, 0, 1000), 48000, 300, 600), 440.0, 1.0);
    DestroySingleObject(&clip);
    m_Clips.pop_back();
    download->Release();
}

TEST_F(AudioWebClipTest, AStreamingClipPlaysWhileTheDownloadGrowsOnAnotherThread)
{
    MemoryDownload* download = new MemoryDownload("http://host/tone.wav", wav.size());
    download->Retain();
    // The header and the first part arrive, then the rest in pieces from the download's thread.
    const size_t first = 16384;
    download->Append(wav.data(), first);
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitWWW(*download, true));
    // Opened for streaming, the clip is ready with only the first 16384 bytes there, where a clip
    // that does not stream waits for them all.
    ASSERT_TRUE(clip.IsReady());
    std::atomic<bool> started{ false };
    std::thread appender([&] {
        started.store(true);
        for (size_t at = first; at < wav.size(); at += 4096)
            download->Append(wav.data() + at, std::min<size_t>(4096, wav.size() - at));
    });
    // Waits until the appending thread really runs, so that playing and growing can overlap.
    while (!started.load())
        std::this_thread::yield();
    GameObject& go = MakeObject("Web");
    AudioSource& source = MakeSource(go, &clip);
    source.Play(0);
    manager->Update();
    std::vector<float> out = Render(2400);
    // The thread uses the download and the WAV bytes by reference, so it must end before the
    // download is released. It is also joined before the checks, since destroying a thread that is
    // still joinable ends the program.
    appender.join();
    // How much has arrived by the time of rendering varies from run to run, so only the loudness
    // is checked and not the exact samples.
    EXPECT_GT(Rms(Channel(out, 2, 0, 100)), 0.05);
    source.Stop();
    DestroySingleObject(&clip);
    m_Clips.pop_back();
    download->Release();
}

TEST_F(AudioWebClipTest, AStreamingClipsDownloadCannotSeek)
{
    MemoryDownload* download = new MemoryDownload("http://host/tone.wav", wav.size());
    download->Retain();
    download->Append(wav.data(), wav.size());
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitWWW(*download, true));
    void* handle = nullptr;
    void* state = nullptr;
    unsigned int size = 0;
    // The stream callbacks take the download itself as the file name: the pointer is passed
    // through the kit's name parameter and cast back on the other side.
    ASSERT_EQ(FMOD_OK, WWWStreamOpen(reinterpret_cast<const char*>(download), 0, &size, &handle, &state));
    // Even going back to byte 0 is refused, with every byte in memory. The refusal comes from the
    // streaming clip attached to the download: the next test seeks in downloads without a clip and
    // succeeds.
    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, WWWStreamSeek(handle, 0, state));
    WWWStreamClose(handle, state);
    DestroySingleObject(&clip);
    m_Clips.pop_back();
    download->Release();
}

TEST_F(AudioWebClipTest, TheReadCallbacksOnTheirOwn)
{
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamOpen(nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamClose(nullptr, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamRead(nullptr, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamSeek(nullptr, 0, nullptr));

    const struct
    {
        size_t expected;
        size_t received;
        // An unknown size, given as 0, is reported as the largest unsigned value; a known one is
        // reported as it is, however little has arrived.
        unsigned int estimate;
    } sizes[] = { { 0, 1000, 4294967295u }, { 2000, 1000, 2000u }, { 1000, 1000, 1000u } };
    for (const auto& c : sizes)
    {
        MemoryDownload download("http://host/a.wav", c.expected);
        void* handle = nullptr;
        void* state = nullptr;
        unsigned int size = 0;
        // Opening fails until the first bytes are there, and the same call succeeds after the
        // append.
        EXPECT_EQ(FMOD_ERR_NOTREADY, WWWStreamOpen(reinterpret_cast<const char*>(&download), 0, &size, &handle, &state));
        std::vector<uint8_t> bytes(c.received, 7);
        download.Append(bytes.data(), bytes.size());
        ASSERT_EQ(FMOD_OK, WWWStreamOpen(reinterpret_cast<const char*>(&download), 0, &size, &handle, &state));
        EXPECT_EQ(c.estimate, size);
        uint8_t buffer[600];
        unsigned int got = 0;
        EXPECT_EQ(FMOD_OK, WWWStreamRead(handle, buffer, 600, &got, state));
        // Of the 1000 bytes the first read takes 600, which leaves 400 for the second and none for
        // the third.
        EXPECT_EQ(600u, got);
        // Past the end of what arrived: what there is, then the end-of-file result.
        EXPECT_EQ(FMOD_ERR_FILE_EOF, WWWStreamRead(handle, buffer, 600, &got, state));
        EXPECT_EQ(400u, got);
        EXPECT_EQ(FMOD_ERR_FILE_EOF, WWWStreamRead(handle, buffer, 600, &got, state));
        EXPECT_EQ(0u, got);
        EXPECT_EQ(FMOD_OK, WWWStreamSeek(handle, 10, state));
        // With the size unknown, size + 1 would wrap round to 0, a position that is allowed, so
        // the check past the end is left out for that row.
        if (size != 4294967295u)
        {
            EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, WWWStreamSeek(handle, size + 1, state));
        }
        // A position the bytes have not reached yet is not ready.
        if (c.estimate == 2000u)
        {
            // 1500 lies within the expected 2000 but beyond the 1000 received, so the seek is
            // accepted and the read after it has to wait. A read at exactly 1000 gave the
            // end-of-file result above.
            EXPECT_EQ(FMOD_OK, WWWStreamSeek(handle, 1500, state));
            EXPECT_EQ(FMOD_ERR_NOTREADY, WWWStreamRead(handle, buffer, 10, &got, state));
            EXPECT_EQ(0u, got);
        }
        EXPECT_EQ(FMOD_OK, WWWStreamClose(handle, state));
    }
}
} // namespace
