// Scripts' audio on the script host over the real audio manager and kit,
// the mix rendered in process: the sources' settings and playback, play
// delays at several output rates, one-shots and clips played at a point,
// the mix readers, the listener's switches, the settings, clip facts, reverb
// zones, the six filters and every audio internal call with a null and a
// destroyed receiver.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKitSeams.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/WWWDownload.h"
#include "Tests/Support/TestDownload.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass.generated.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/ExportGenerated/CameraLight/PhysicsStandIns.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Evaluated before the tests start, which is when the environment has to be added.
const bool gEnvironment = AddCameraLightTestEnvironment();

// Codes by which the probe reports what a call raised: nothing, a null reference, or some other
// exception.
const double kNone = 0, kNullReference = 1, kOther = 4;
// The amplitude of the steady test clips. The source's output reader must give back exactly this
// value.
const float kLevel = 0.5f;

// Copies a part of the list. from + count must not pass the end, so callers check the size first.
std::vector<double> Slice(const std::vector<double>& v, size_t from, size_t count)
{
    return std::vector<double>(v.begin() + from, v.begin() + from + count);
}

// A finished download of the bytes, as the web-request code hands one over.
class FinishedDownload : public TestDownload
{
public:
    FinishedDownload(std::string url, std::vector<uint8_t> bytes) : TestDownload(std::move(url), std::move(bytes)) {}
};

// Tests reach the audio classes from two sides: through a managed probe by Ask, and directly
// through the engine objects the helpers make. To hear anything a test plays a source, updates the
// manager, which starts the queued sound, and then renders frames of the mix.
class AudioScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears faults, output rate, drivers and call recording that an earlier test may have set
        // in the kit.
        AudioKitResetSeams();
        SetWorldPlaying(true);
        ResetScriptTime();
    }
    // The order follows who uses whom: the probe cleans up while the manager still runs, sources
    // go before the clips they hold, clips before the downloads they stream from, and the manager
    // last. It also has to work for a test that started no manager.
    void TearDown() override
    {
        if (manager != nullptr)
            Ask("CleanUp");
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        for (WWW* download : m_Downloads)
            download->Release();
        StopManager();
        // The lists are emptied because one test calls TearDown itself between rounds; the
        // framework's own call afterwards must find nothing left to destroy.
        m_Objects.clear();
        m_Clips.clear();
        m_Downloads.clear();
        AudioKitResetSeams();
        TakeTrace();
    }
    // The kit starts within this call, so a fault or a driver setting has to be in place before
    // it. The output rate is handed over first for the same reason.
    AudioManager& StartManager(int outputRate = 48000)
    {
        AudioKitSetOutputRate(outputRate);
        manager = Object::Produce<AudioManager>();
        manager->Reset();
        // Registered before PostLoad, so a lookup made while the kit starts already finds this
        // manager.
        SetManagerInContext(ManagerContext::kAudioManager, manager);
        manager->PostLoad(0);
        return *manager;
    }
    // Does nothing without a manager. Otherwise it takes the manager out of the context before
    // destroying it, so no lookup can return a dead one, and clears the pointer so that a test may
    // start another.
    void StopManager()
    {
        if (manager == nullptr)
            return;
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
    GameObject& NewObject(const std::string& name, const Vector3f& at = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* go = NewActiveGameObject(name.c_str());
        go->QueryComponent<Transform>()->SetPosition(at);
        // TearDown destroys what is listed here, so a test that destroys an object itself must
        // also take it off the list. The newest is at the back.
        m_Objects.push_back(go);
        return *go;
    }
    template<class T> T& Add(GameObject& go)
    {
        T* component = Object::Produce<T>();
        // Reset gives the new component its default settings before it is attached.
        component->Reset();
        go.AddComponentInternal(component);
        return *component;
    }
    AudioSource& AddSource(GameObject& go, AudioClip* clip)
    {
        // The component is attached without a clip, and play-on-awake is turned off before the
        // clip is set, so nothing sounds until a test plays it.
        AudioSource& source = Add<AudioSource>(go);
        source.SetPlayOnAwake(false);
        source.SetClip(clip);
        return source;
    }
    // A clip of the samples (interleaved) held by the source of a new
    // object "Clip<n>", so scripts reach it by name.
    AudioClip& NewClip(int n, const std::vector<float>& samples, int rate = 48000, int channels = 1, int stream = 0)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->Reset();
        // The samples go in as a whole WAV file in memory, so the clip learns rate and channel
        // count from the file's header. MakeWav takes the channels before the rate, the other way
        // round from this method.
        const std::vector<uint8_t> bytes = audiotest::MakeWav(samples, channels, rate);
        clip->InitFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false, stream, false, 20, 0);
        return Hold(n, clip);
    }
    // Lists the clip for TearDown to destroy. n is just the number in the object's name; the
    // clip's index in m_Clips is its order of creation.
    AudioClip& Hold(int n, AudioClip* clip)
    {
        m_Clips.push_back(clip);
        AddSource(NewObject("Clip" + std::to_string(n)), clip);
        return *clip;
    }
    // A steady level for `seconds`: its first sample is easy to find.
    static std::vector<float> Steady(double seconds, int rate = 48000)
    {
        // The sample count is the product cut to a whole number: 0.25 s at 48000 gives 12000.
        return std::vector<float>(static_cast<size_t>(seconds * rate), kLevel);
    }
    AudioSource& Speaker(AudioClip* clip)
    {
        return AddSource(NewObject("Speaker"), clip);
    }
    // Renders this many frames of the stereo mix.
    std::vector<float> Render(unsigned int frames)
    {
        // Two floats per frame, left and right interleaved, so 4800 frames fill 9600 floats and
        // last 0.1 s at the default rate.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        AudioKitRender(manager->GetFMODSystem(), out.data(), frames);
        return out;
    }
    // One object "Effect<n>" per filter class, in the probe's order.
    std::vector<AudioFilter*> AddFilters()
    {
        // A braced list is evaluated from left to right, so the objects are made in this order and
        // the index in the result equals both the number in the name and the kLowPass to
        // kReverbFilter constants below.
        return { &Add<AudioLowPassFilter>(NewObject("Effect0")),    &Add<AudioHighPassFilter>(NewObject("Effect1")),
                 &Add<AudioDistortionFilter>(NewObject("Effect2")), &Add<AudioEchoFilter>(NewObject("Effect3")),
                 &Add<AudioChorusFilter>(NewObject("Effect4")),     &Add<AudioReverbFilter>(NewObject("Effect5")) };
    }
    // Calls a method of the managed AudioProbe, with numbers going in and coming out. Several
    // methods change something when given arguments and merely read without them, such as Zone,
    // Settings and VelocityModes.
    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("AudioProbe", method, arguments);
    }

    // Null whenever no manager runs; TearDown and StopManager go by that.
    AudioManager* manager = nullptr;
    AudioSource* m_Source = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<AudioClip*> m_Clips;
    std::vector<WWW*> m_Downloads;
};

// ---------------------------------------------------------------- the classes themselves

TEST_F(AudioScriptTest, TheAudioClassesAddNoFieldsAndNoFinalizers)
{
    // Looks at the class declarations alone, so no manager is started.
    EXPECT_EQ((std::vector<double>{ 0, 0 }), Ask("DeclaredFields"));
}

// ---------------------------------------------------------------- source settings

TEST_F(AudioScriptTest, SourceSettingsReadBackClampedOrStoredWithAndWithoutAChannel)
{
    // Goes through the whole table twice, first with the source stopped and then with a kit
    // channel playing. Each row gives the same result for both states: a channel must not change
    // what a script reads back.
    StartManager();
    NewClip(0, Steady(1.0));
    AudioSource& source = Speaker(m_Clips[0]);
    const struct
    {
        int which;
        double value;
        double stopped;
        double playing;
    } cases[] = {
        { 0, 2, 1, 1 },         { 0, -1, 0, 0 },           { 0, 0.25, 0.25, 0.25 }, // volume
        { 1, 0.5, 0.5, 0.5 },   { 1, 7, 7, 7 },                                     // pitch, stored as given
        { 2, 300, 255, 255 },   { 2, -4, 0, 0 },           { 2, 17, 17, 17 },       // priority
        { 3, -5, 0, 0 },        { 3, 2, 2, 2 },                                     // minDistance
        { 4, 1, 2, 2 },         { 4, 40, 40, 40 },                                  // maxDistance after min 2
        { 5, -3, -1, -1 },      { 5, 0.5, 0.5, 0.5 },      { 5, 3, 1, 1 },          // pan
        { 6, 9, 5, 5 },         { 6, -1, 0, 0 },           { 6, 2.5, 2.5, 2.5 },    // dopplerLevel
        { 7, 2, 1, 1 },         { 7, -1, 0, 0 },           { 7, 0.25, 0.25, 0.25 }, // panLevel
        { 8, 400, 360, 360 },   { 8, 720, 360, 360 },      { 8, -10, 0, 0 },
        { 8, 90, 90, 90 },                                                          // spread
        { 9, 1, 1, 1 },         { 10, 1, 1, 1 },           { 11, 1, 1, 1 },         // mute, loop, playOnAwake
        { 12, 1, 1, 1 },        { 12, 9, 9, 9 },                                    // rolloffMode, stored only
        { 13, 1, 1, 1 },        { 13, 2, 2, 2 },                                    // velocityUpdateMode
        { 14, 1, 1, 1 },        { 15, 1, 1, 1 },                                    // ignoreListenerVolume, bypassEffects
    };
    for (bool playing : { false, true })
    {
        if (playing)
        {
            source.Play(0);
            // Play queues the sound and the manager's update starts it, so the channel is asked
            // for after the update.
            manager->Update();
            ASSERT_NE(nullptr, source.GetMainChannel());
        }
        // Some rows lean on earlier ones: a maxDistance of 1 reads 2 because the row before it
        // left minDistance at 2. Keep their order when adding rows.
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "setting " << c.which << " value " << c.value << " playing " << playing);
            const std::vector<double> read = Ask("SourceSetAndRead", { double(c.which), c.value });
            ASSERT_EQ(1u, read.size());
            EXPECT_NEAR(playing ? c.playing : c.stopped, read[0], 1e-6);
        }
    }
    // The curve-backed settings keep one key holding the value.
    ASSERT_EQ(1, source.GetPanLevelCurve().GetKeyCount());
    EXPECT_FLOAT_EQ(0.25f, source.GetPanLevelCurve().GetKey(0).value);
    ASSERT_EQ(1, source.GetSpreadCurve().GetKeyCount());
    // The curve holds the spread as a fraction of a full circle: the last row set 90, and 90 / 360
    // = 0.25.
    EXPECT_FLOAT_EQ(0.25f, source.GetSpreadCurve().GetKey(0).value);
}

TEST_F(AudioScriptTest, CurveBackedSettingsReadZeroOnlyForACurveThatNeverHadAKey)
{
    StartManager();
    AudioSource& source = Speaker(nullptr);
    // Both curves are replaced by empty ones through the references the getters return, a state
    // the setters do not leave behind.
    source.GetPanLevelCurve() = AnimationCurve();
    source.GetSpreadCurve() = AnimationCurve();
    EXPECT_EQ((std::vector<double>{ 0, 0 }), Ask("CurveReads"));
    EXPECT_EQ(std::vector<double>{ 0.5 }, Ask("SourceSetAndRead", { 7, 0.5 }));
    EXPECT_EQ(std::vector<double>{ 180 }, Ask("SourceSetAndRead", { 8, 180 }));
    // One set is enough to give each curve its key: the spread of 180 is stored as 0.5 and read
    // back as 180 again.
    EXPECT_EQ((std::vector<double>{ 0.5, 180 }), Ask("CurveReads"));
    EXPECT_EQ(1, source.GetPanLevelCurve().GetKeyCount());
}

TEST_F(AudioScriptTest, IgnoringTheListenerVolumeAndBypassingEffectsReRouteAPlayingSound)
{
    StartManager();
    // At 6000 Hz the tone lies far above the 200 Hz cutoff set below, so the level tells clearly
    // whether the filter is in the path.
    NewClip(0, audiotest::Sine(6000.0, 1.0, 1, 48000));
    AudioSource& source = Speaker(m_Clips[0]);
    // A low-pass far below the tone on the source's object.
    AudioLowPassFilter& filter = Add<AudioLowPassFilter>(*source.GetGameObjectPtr());
    filter.m_CutoffFrequency = 200.0f;
    // The cutoff was written straight into the field, so it has to be handed to the kit by this
    // call.
    filter.ApplyParameters();
    source.Play(0);
    manager->Update();
    Render(4800);
    // The kit applies group changes at its next update.
    const auto level = [&] {
        manager->Update();
        // The first 480 frames after a change are thrown away, so the switch itself stays out of
        // the measurement. The 4800 frames that are measured hold 600 whole periods of the tone.
        Render(480);
        return audiotest::Rms(audiotest::Channel(Render(4800), 2, 0));
    };
    const double filtered = level();
    Ask("SourceSetAndRead", { 15, 1 });
    const double bypassed = level();
    EXPECT_GT(bypassed, 4.0 * filtered);
    // Ignoring the listener's volume hangs the source's groups under the
    // manager group instead of the master group, and back.
    const auto parentOfGroups = [&] {
        FMOD::ChannelGroup* dry = nullptr;
        FMOD::ChannelGroup* wet = nullptr;
        source.GetDryGroup()->getParentGroup(&dry);
        source.GetWetGroup()->getParentGroup(&wet);
        // Dry and wet group have to move together; a split would leave part of the sound under the
        // wrong volume.
        EXPECT_EQ(dry, wet);
        return dry;
    };
    EXPECT_EQ(manager->GetMasterGroup(), parentOfGroups());
    Ask("SourceSetAndRead", { 14, 1 });
    EXPECT_EQ(manager->GetManagerGroup(), parentOfGroups());
    EXPECT_NEAR(bypassed, level(), bypassed * 0.02);
    // Under a quarter listener volume the ignoring source keeps its level,
    // and back under the master group it takes the quarter.
    Ask("ListenerSwitches", { 0.25 });
    EXPECT_NEAR(bypassed, level(), bypassed * 0.02);
    Ask("SourceSetAndRead", { 14, 0 });
    EXPECT_EQ(manager->GetMasterGroup(), parentOfGroups());
    // The source hangs under the master group again, so the quarter set while it was ignoring the
    // listener takes effect now.
    EXPECT_NEAR(0.25 * bypassed, level(), bypassed * 0.01);
    // The global volume reaches a source that does not ignore it.
    Ask("ListenerSwitches", { 0 });
    EXPECT_LT(level(), 1e-4);
    // Silent but still running: the test has rendered 4800 + 6 * 5280 = 36480 frames of a clip of
    // 48000. Another few calls of level would run past its end.
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioScriptTest, PitchOfAClipStreamedFromADownloadIsKeptWithinZeroToThree)
{
    StartManager();
    FinishedDownload* download =
        new FinishedDownload("http://host/tone.wav", audiotest::MakeWav(Steady(0.5), 1, 48000));
    // The test takes its own reference on the download and TearDown releases it once the clip is
    // gone.
    download->Retain();
    m_Downloads.push_back(download);
    AudioClip* web = Object::Produce<AudioClip>();
    web->Reset();
    ASSERT_TRUE(web->InitWWW(*download, true));
    ASSERT_TRUE(web->IsWebStreaming());
    Hold(0, web);
    NewClip(1, Steady(0.5));
    Speaker(web);
    const struct
    {
        int clip;
        double pitch, read;
    } cases[] = { { 0, 5, 3 }, { 0, -1, 0 }, { 0, 2, 2 }, { 1, 5, 5 }, { 1, -1, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip << " pitch " << c.pitch);
        // Picks the clip by number before the pitch is set, because the limit depends on the clip:
        // 5 reads 3 on the streamed one and stays 5 on the one held in memory.
        Ask("SourceDo", { 7, double(c.clip) });
        EXPECT_EQ(std::vector<double>{ c.read }, Ask("SourceSetAndRead", { 1, c.pitch }));
    }
    // A clip that streams from a download has no length or samples yet.
    const std::vector<double> facts = Ask("ClipFacts", { 0 });
    // ClipFacts answers length, sample count, channels, frequency and a flag, in that order.
    EXPECT_EQ(0, facts[0]);
    EXPECT_EQ(0, facts[1]);
    EXPECT_EQ(1, facts[4]);
}

// ---------------------------------------------------------------- playback

TEST_F(AudioScriptTest, PlaysDelayIsRescaledToTheOutputRateAndSeenAsTheStartSample)
{
    // Every output rate needs a kit of its own, so each round starts a manager and ends by tearing
    // the whole fixture down.
    for (int rate : { 22050, 44100, 48000 })
    {
        SCOPED_TRACE(rate);
        StartManager(rate);
        NewClip(0, Steady(0.5, rate), rate);
        m_Source = &Speaker(m_Clips.back());
        EXPECT_EQ(rate, Ask("Settings")[2]);
        EXPECT_EQ(std::vector<double>{ 1 }, Ask("SourceDo", { 1, 44100 }));
        // Scripts count the delay in samples at 44100 Hz, and the engine turns it into samples of
        // the output rate: 44100 becomes 22050 at a rate of 22050, one second either way.
        EXPECT_EQ(uint64_t(rate), m_Source->m_ScheduledNode.delay);
        manager->Update();
        // Renders 1.25 s: one second of waiting and the first half of the clip, so the start must
        // be at exactly the sample numbered rate.
        const std::vector<float> out = Render(static_cast<unsigned>(rate * 1.25));
        EXPECT_EQ(rate, audiotest::FirstAbove(audiotest::Channel(out, 2, 0), 0.01f));
        // Without a delay the sound starts with the next update, and the
        // output rate is not asked for.
        Ask("SourceDo", { 3 });
        AudioKitRecordCalls(true);
        // Empties the record, so what is taken after the play belongs to the play alone.
        AudioKitTakeCalls();
        Ask("SourceDo", { 0 });
        const std::vector<std::string> calls = AudioKitTakeCalls();
        AudioKitRecordCalls(false);
        EXPECT_EQ(0, std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
                      return c.rfind("System::getSoftwareFormat", 0) == 0;
                  }));
        // Shows that the recording was on; with an empty record the count of 0 above would prove
        // nothing.
        EXPECT_FALSE(calls.empty());
        manager->Update();
        EXPECT_EQ(0, audiotest::FirstAbove(audiotest::Channel(Render(256), 2, 0), 0.01f));
        // Ends the round by hand so that the next rate starts with a new kit. After the last round
        // the framework tears down once more and finds a fixture with no manager and empty lists.
        TearDown();
        SetUp();
    }
}

TEST_F(AudioScriptTest, TheLargestDelayAtAHigherRateSaturatesInsteadOfWrapping)
{
    // At 48000 the rescaling multiplies by 48000 / 44100, so the largest delay no longer fits into
    // 64 bits and must stop at the maximum.
    StartManager(48000);
    NewClip(0, Steady(0.5));
    AudioSource& source = Speaker(m_Clips[0]);
    EXPECT_EQ((std::vector<double>{ kNone, 1 }), Ask("PlayWithLargestDelay"));
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), source.m_ScheduledNode.delay);
    manager->Update();
    // A wrapped count would start it within the first second.
    EXPECT_EQ(-1, audiotest::FirstAbove(audiotest::Channel(Render(48000), 2, 0), 0.01f));
    // A sound that waits for its start counts as playing, however far off that start is.
    EXPECT_TRUE(source.IsPlaying());
}

// SourceState answers whether it plays, the time in seconds and the time in samples. The clip runs
// at 22050 while the output runs at 48000, so a conversion by the wrong rate shows.
TEST_F(AudioScriptTest, TimeAndTimeSamplesWithAndWithoutAChannelFollowTheClipsFrequency)
{
    StartManager();
    Speaker(nullptr);
    // Without a clip a time stores 0.
    Ask("SourceDo", { 5, 1.5 });
    EXPECT_EQ((std::vector<double>{ 0, 0, 0 }), Ask("SourceState"));
    NewClip(0, Steady(2.0, 22050), 22050);
    Ask("SourceDo", { 7, 0 });
    Ask("SourceDo", { 5, 1.5 });
    // 1.5 s * 22050 = 33075 samples, kept by the source although no channel exists yet.
    EXPECT_EQ((std::vector<double>{ 0, 1.5, 33075 }), Ask("SourceState"));
    // Times the unsigned positions cannot hold: 0, or the longest they can.
    const struct
    {
        double seconds, samples;
    } outside[] = { { -1.5, 0 }, { std::nan(""), 0 }, { -1e30, 0 } };
    for (const auto& c : outside)
    {
        SCOPED_TRACE(c.seconds);
        Ask("SourceDo", { 5, c.seconds });
        EXPECT_EQ(c.samples, Ask("SourceState")[2]);
    }
    Ask("SourceDo", { 5, 1e30 });
    const double longest = Ask("SourceState")[2];
    // The limit is checked as a range, just below or at the largest signed 32-bit number, and not
    // as one exact value.
    EXPECT_GT(longest, 2.1e9);
    EXPECT_LE(longest, 2147483647.0);
    Ask("SourceDo", { 6, -5 });
    EXPECT_EQ(0, Ask("SourceState")[2]);
    Ask("SourceDo", { 6, 11025 });
    // 11025 / 22050 = 0.5 s: a position set in samples is read back in seconds by the clip's own
    // rate.
    EXPECT_EQ((std::vector<double>{ 0, 0.5, 11025 }), Ask("SourceState"));
    // Playing starts at the stored position and reads the channel.
    Ask("SourceDo", { 0 });
    manager->Update();
    std::vector<double> state = Ask("SourceState");
    EXPECT_EQ(1, state[0]);
    EXPECT_NEAR(0.5, state[1], 0.001);
    EXPECT_EQ(11025, state[2]);
    // 12000 output frames are 0.25 s, in which the clip moves on by 22050 / 4 of its own samples,
    // from 0.5 s to 0.75 s.
    Render(48000 / 4);
    state = Ask("SourceState");
    EXPECT_NEAR(0.75, state[1], 0.002);
    EXPECT_NEAR(11025 + 22050 / 4, state[2], 2);
    // A set on the channel moves it: seconds as milliseconds.
    Ask("SourceDo", { 5, 1.25 });
    EXPECT_NEAR(1.25, Ask("SourceState")[1], 0.002);
}

// The first number given to SourceDo picks the action: 0 plays, 1 plays after a delay, 2 pauses, 3
// stops, 4 plays a one-shot, 5 and 6 set the time in seconds and in samples, 7 sets the clip, with
// -1 for none, and 99 just reads. The answer is isPlaying afterwards.
TEST_F(AudioScriptTest, IsPlayingThroughADelayedPlayPausePlayStopAndTheClipsEnd)
{
    StartManager();
    NewClip(0, Steady(0.1));
    Speaker(m_Clips[0]);
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 99 }));
    // Scheduled: it counts as playing while it waits.
    EXPECT_EQ(std::vector<double>{ 1 }, Ask("SourceDo", { 1, 44100 }));
    manager->Update();
    // 2400 frames are 0.05 s, well inside the second of delay.
    Render(2400);
    EXPECT_EQ(std::vector<double>{ 1 }, Ask("SourceDo", { 99 }));
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 2 }));
    EXPECT_EQ(std::vector<double>{ 1 }, Ask("SourceDo", { 0 }));
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 3 }));
    // Played to its end.
    EXPECT_EQ(std::vector<double>{ 1 }, Ask("SourceDo", { 0 }));
    manager->Update();
    // The clip is 4800 frames long and 1200 more carry the mix past its end; the update after that
    // comes before the source is asked again.
    Render(4800 + 1200);
    manager->Update();
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 99 }));
}

// Follows isPlaying through a run of clip changes: giving the source the clip it already has keeps
// the sound going, while a different clip or none stops it.
TEST_F(AudioScriptTest, PlayWithoutAClipStaysSilentAndSettingTheSameClipDoesNotStop)
{
    StartManager();
    NewClip(0, Steady(1.0));
    NewClip(1, Steady(1.0));
    AudioSource& source = Speaker(nullptr);
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 0 }));
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 7, 0 }));
    EXPECT_EQ(std::vector<double>{ 1 }, Ask("SourceDo", { 0 }));
    EXPECT_EQ(std::vector<double>{ 1 }, Ask("SourceDo", { 7, 0 }));
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 7, 1 }));
    Ask("SourceDo", { 0 });
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 7, -1 }));
    EXPECT_EQ(nullptr, source.GetClip());
}

TEST_F(AudioScriptTest, OneShotsSoundBesideTheMainClipAndNullOrDestroyedClipsAreIgnored)
{
    StartManager();
    NewClip(0, Steady(0.5));
    NewClip(1, Steady(0.5));
    AudioSource& source = Speaker(nullptr);
    // A one-shot at scale 1 plays at the source's volume, as loud as the
    // main clip; isPlaying ignores it.
    Ask("SourceSetAndRead", { 0, 0.5 });
    Ask("SourceDo", { 7, 0 });
    Ask("SourceDo", { 0 });
    manager->Update();
    // The first 100 samples are left out, so that the start of the sound does not weigh on the
    // level.
    const double main = audiotest::Rms(audiotest::Channel(Render(2400), 2, 0, 100));
    Ask("SourceDo", { 3 });
    // The source has no clip of its own now, so what is heard next can come from the one-shot
    // alone.
    Ask("SourceDo", { 7, -1 });
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("SourceDo", { 4, 0 }));
    EXPECT_EQ(1u, source.GetOneShotCount());
    // No manager update comes before this render: a one-shot starts at once, while a play waits
    // for the update.
    const double shot = audiotest::Rms(audiotest::Channel(Render(2400), 2, 0, 100));
    EXPECT_GT(main, 0.05);
    EXPECT_NEAR(main, shot, main * 0.02);
    EXPECT_EQ((std::vector<double>{ kNone, kNone, kNone, 0 }), Ask("OneShotsOfNullAndDestroyedClips", { 1 }));
    EXPECT_EQ(1u, source.GetOneShotCount());
    // The probe has destroyed clip 1, so its pointer is taken off the list before TearDown would
    // destroy it a second time.
    m_Clips.erase(m_Clips.begin() + 1);
    AddSource(NewObject("Gone"), nullptr);
    EXPECT_EQ((std::vector<double>{ kNone, kNullReference }), Ask("OneShotsOnADestroyedSource", { 0 }));
}

TEST_F(AudioScriptTest, AClipPlayedAtAPositionLivesExactlyTheClipsLengthOnTheGameClock)
{
    StartManager();
    // 0.25 s: eight frames of the script clock.
    NewClip(0, Steady(0.25));
    const std::vector<double> made = Ask("ClipAtPosition", { 0, 3, -2, 7 });
    ASSERT_EQ(8u, made.size());
    EXPECT_EQ(kNone, made[0]);
    EXPECT_EQ(1, made[1]);
    // The values are the object's position, a flag, the source's volume and another flag. The
    // volume form below shows 0.25 in the volume's place.
    EXPECT_EQ((std::vector<double>{ 3, -2, 7, 1, 1, 1 }), Slice(made, 2, 6));
    const double start = GetTimeManager().GetCurTime();
    int frames = 0;
    // The limit of 40 ends the loop if the object is not removed, and the count of 8 then fails.
    while (Ask("ClipAtPositionObjects")[0] == 1 && frames < 40)
    {
        RunFrame();
        ++frames;
    }
    EXPECT_EQ(8, frames);
    // Eight frames make 0.25 s, so a frame of the script clock is 1 / 32 s. That is exact in
    // binary, which lets the times be compared this strictly.
    EXPECT_DOUBLE_EQ(start + 0.25, GetTimeManager().GetCurTime());
    // The volume form, and a time scale that does not stretch the delay.
    GetTimeManager().SetTimeScale(0.5f);
    EXPECT_EQ((std::vector<double>{ kNone, 1, 0, 0, 0, 1, 0.25, 1 }), Ask("ClipAtPosition", { 0, 0, 0, 0, 0.25 }));
    // Back to normal before the frames run, so eight of them cover 0.25 s again. A delay stretched
    // by the scale at creation would leave the object alive after them.
    GetTimeManager().SetTimeScale(1.0f);
    RunFrames(8);
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("ClipAtPositionObjects"));
}

TEST_F(AudioScriptTest, AClipPlayedAtAPositionIsHeardThere)
{
    StartManager();
    NewClip(0, Steady(0.5));
    Ask("ClipAtPosition", { 0, 0, 0, 0 });
    manager->Update();
    EXPECT_GT(audiotest::Rms(audiotest::Channel(Render(2400), 2, 0, 100)), 0.1);
}

TEST_F(AudioScriptTest, ANullClipPlayedAtAPositionRaisesBeforeAnyObjectIsMade)
{
    StartManager();
    // Clip -1 stands for null. The second number is the count of objects made, so 0 shows that the
    // exception came first. The next line asks the same of the form with a volume.
    EXPECT_EQ((std::vector<double>{ kNullReference, 0 }), Ask("ClipAtPosition", { -1, 1, 2, 3 }));
    EXPECT_EQ((std::vector<double>{ kNullReference, 0 }), Ask("ClipAtPosition", { -1, 1, 2, 3, 0.5 }));
}

TEST_F(AudioScriptTest, RetiredAccessorsLogOnEveryAccessAndReadZero)
{
    StartManager();
    Speaker(nullptr);
    // Started after the set-up, because every entry in the capture is checked below for its type
    // and source.
    LogCapture log;
    EXPECT_EQ((std::vector<double>{ 0, 0, 0 }), Ask("RetiredAccessors"));
    EXPECT_EQ((std::vector<double>{ 0, 0, 0 }), Ask("RetiredAccessors"));
    for (const char* name : { "minVolume", "maxVolume", "rolloffFactor" })
        EXPECT_EQ(4u, log.CountContaining(std::string(name) +
                                          " is not supported anymore. Use min-, maxDistance and rolloffMode instead."))
            << name;
    // Two probe calls with two accesses to each property make the 4 messages per name counted
    // above. All of them must be errors reported from the generated bindings.
    for (const CapturedLogEntry& entry : log.Entries())
    {
        EXPECT_NE(std::string::npos, entry.file.find("BaseClass")) << entry.file;
        EXPECT_EQ(kLogTypeError, entry.type);
    }
}

// ---------------------------------------------------------------- mix readers

TEST_F(AudioScriptTest, CountFormsMakeNewArraysOfThatLengthAllZeroWithoutSound)
{
    StartManager();
    Speaker(nullptr);
    // Four array lengths, one for each reader, followed by four values that are 0 because nothing
    // plays.
    EXPECT_EQ((std::vector<double>{ 256, 256, 256, 256, 0, 0, 0, 0 }), Ask("CountReaders", { 256 }));
    EXPECT_EQ((std::vector<double>{ 1024, 1024, 1024, 1024, 0, 0, 0, 0 }), Ask("CountReaders", { 1024 }));
    // A negative count raises an exception in all four forms, but not the null reference one.
    EXPECT_EQ(std::vector<double>(4, kOther), Ask("NegativeCounts"));
}

TEST_F(AudioScriptTest, AOneKilohertzTonePeaksAtItsBinUnderEveryWindowAndAnUnknownWindowIsRectangular)
{
    StartManager();
    NewClip(0, audiotest::Sine(1000.0, 1.0, 1, 48000));
    AudioSource& source = Speaker(m_Clips[0]);
    source.Play(0);
    manager->Update();
    // Gives the kit several times the 1024 samples' worth of sound before a spectrum is asked for.
    Render(4800);
    // 1024 values over half the output rate: 1 kHz at bin 1000 / (24000 / 1024).
    const long bin = std::lround(1000.0 / (24000.0 / 1024.0));
    for (int from : { 0, 1 })
    {
        std::vector<std::vector<double>> spectra;
        // 0 to 5 are the known windows and 9 is an unknown number. Its spectrum ends up at index 6
        // and has to equal that of window 0.
        for (int window : { 0, 1, 2, 3, 4, 5, 9 })
        {
            SCOPED_TRACE(testing::Message() << "window " << window << (from == 0 ? " listener" : " source"));
            const std::vector<double> o = Ask("SpectrumInPlace", { double(window), double(from) });
            ASSERT_EQ(1025u, o.size());
            // The first value is the memory allocated by the call, which must be 0 for the form
            // that fills a given array; the 1024 spectrum values follow.
            EXPECT_EQ(0, o[0]) << "bytes allocated";
            const std::vector<double> values(o.begin() + 1, o.end());
            const long peak = std::max_element(values.begin(), values.end()) - values.begin();
            // A bin is 24000 / 1024 = 23.4 Hz wide, so 1000 Hz falls at 42.67, between two bins.
            // It rounds to 43, and a peak one bin away is accepted.
            EXPECT_LE(std::abs(peak - bin), 1);
            EXPECT_GT(values[peak], 0.0);
            spectra.push_back(values);
        }
        EXPECT_EQ(spectra[0], spectra[6]);
        // Without this, a kit that ignored the window argument would pass the comparison above.
        EXPECT_NE(spectra[0], spectra[3]);
    }
}

TEST_F(AudioScriptTest, ArrayFormsFillInPlaceAndAChannelPastTheMixWritesNothing)
{
    StartManager();
    NewClip(0, Steady(1.0));
    AudioSource& source = Speaker(m_Clips[0]);
    source.Play(0);
    manager->Update();
    const std::vector<float> out = Render(4800);
    // Drops the first 4800 - 1024 = 3776 frames and keeps the last 1024, the stretch the
    // listener's reader should return.
    const std::vector<float> last = audiotest::Channel(out, 2, 0, 4800 - 1024);
    for (int from : { 0, 1 })
    {
        SCOPED_TRACE(from == 0 ? "listener" : "source");
        const std::vector<double> filled = Ask("OutputInPlace", { 0, double(from) });
        ASSERT_EQ(1024u, filled.size());
        // The listener's are the mix's last samples, the source's its clip's.
        for (size_t i = 0; i < filled.size(); ++i)
            ASSERT_FLOAT_EQ(from == 0 ? last[i] : kLevel, float(filled[i])) << i;
        // The mix has two channels and the clip one.
        const std::vector<double> untouched = Ask("OutputInPlace", { from == 0 ? 2.0 : 1.0, double(from) });
        // The array goes in filled with 7 and must come back that way: a refused channel may not
        // clear it.
        EXPECT_EQ(std::vector<double>(1024, 7), untouched);
    }
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("ArrayFormsAllocation"));
    // The helpers answer the kit's refusal.
    MonoArray* samples = CreateScriptingArray(mono_get_single_class(), 64);
    // Called directly, because these internal functions return the kit's error code, while the
    // script forms above show just the array's content.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, ZorvaEngine_AudioListener_GetOutputDataHelper(samples, 2));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, ZorvaEngine_AudioListener_GetSpectrumDataHelper(samples, 2, 0));
    EXPECT_EQ(FMOD_OK, ZorvaEngine_AudioListener_GetOutputDataHelper(samples, 1));
    MonoObject* wrapper = ObjectToScriptingWrapper(&source);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, ZorvaEngine_AudioSource_GetOutputDataHelper(wrapper, samples, 1));
    EXPECT_EQ(FMOD_OK, ZorvaEngine_AudioSource_GetOutputDataHelper(wrapper, samples, 0));
}

TEST_F(AudioScriptTest, ANullArrayRaisesTheNullReferenceExceptionInEveryArrayForm)
{
    StartManager();
    NewClip(0, Steady(1.0));
    // The source is really playing, so the exception can come from the missing array alone.
    Speaker(m_Clips[0]).Play(0);
    manager->Update();
    EXPECT_EQ(std::vector<double>(4, kNullReference), Ask("NullArrays"));
}

// ---------------------------------------------------------------- listener and settings

TEST_F(AudioScriptTest, TheListenersVolumeIsUnclampedAndDroppedWhileTheKitDoesNotRun)
{
    StartManager();
    EXPECT_EQ((std::vector<double>{ 1.5, 0 }), Ask("ListenerSwitches", { 1.5 }));
    EXPECT_EQ((std::vector<double>{ -2, 0 }), Ask("ListenerSwitches", { -2 }));
    EXPECT_EQ((std::vector<double>{ 0.5, 0 }), Ask("ListenerSwitches", { 0.5 }));
    manager->CloseFMOD();
    // With the kit closed the 0.25 is dropped and the 0.5 from before is read back.
    EXPECT_EQ((std::vector<double>{ 0.5, 0 }), Ask("ListenerSwitches", { 0.25 }));
    StopManager();
    // A kit that failed to start keeps the earlier value too.
    AudioKitSetFault("System::init", FMOD_ERR_OUTPUT_INIT);
    StartManager();
    // The system object exists even though its start failed, so a check for a null system would
    // not tell a running kit from this one.
    ASSERT_NE(nullptr, manager->GetFMODSystem());
    // The value that holds after a failed start is read and not assumed; what matters is that
    // neither 0.25 nor 3 replaces it.
    const double before = Ask("ListenerSwitches", { 0.25 })[0];
    EXPECT_NE(0.25, before);
    EXPECT_EQ(before, Ask("ListenerSwitches", { 3 })[0]);
}

TEST_F(AudioScriptTest, ThePauseHoldsTwoPlayingSourcesAndLeavesAStoppedOneStopped)
{
    StartManager();
    NewClip(0, Steady(2.0));
    AudioSource& first = AddSource(NewObject("First"), m_Clips[0]);
    AudioSource& second = AddSource(NewObject("Second"), m_Clips[0]);
    // Holds the same clip but is not played, to show that lifting the pause starts nothing new.
    AudioSource& stopped = AddSource(NewObject("Stopped"), m_Clips[0]);
    first.Play(0);
    second.Play(0);
    manager->Update();
    const double both = audiotest::Rms(audiotest::Channel(Render(4800), 2, 0, 100));
    const unsigned before = first.GetTimeSamples();
    // The second argument is the pause switch and the second answer its state; the first pair
    // stays the volume.
    EXPECT_EQ((std::vector<double>{ 1, 1 }), Ask("ListenerSwitches", { 1, 1 }));
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_FALSE(second.IsPlaying());
    EXPECT_LT(audiotest::Rms(audiotest::Channel(Render(4800), 2, 0)), 1e-4);
    EXPECT_EQ((std::vector<double>{ 1, 0 }), Ask("ListenerSwitches", { 1, 0 }));
    EXPECT_TRUE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_FALSE(stopped.IsPlaying());
    // 4800 frames were rendered during the pause, yet the position may have moved by one sample at
    // most.
    EXPECT_NEAR(before, first.GetTimeSamples(), 1);
    EXPECT_NEAR(both, audiotest::Rms(audiotest::Channel(Render(2400), 2, 0, 100)), both * 0.02);
}

TEST_F(AudioScriptTest, AutomaticVelocityModesAreResolvedAfterTheFirstAudioUpdate)
{
    StartManager();
    NewClip(0, Steady(1.0));
    for (bool underBody : { false, true })
    {
        SCOPED_TRACE(underBody ? "under a rigidbody" : "alone");
        GameObject& parent = NewObject("Carrier");
        if (underBody)
            Add<StandInRigidbody>(parent);
        GameObject& ear = NewObject("Ear");
        // The source and the listener sit on a child, so the body has to be found on an object
        // above them.
        ear.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
        Add<AudioListener>(ear);
        AddSource(ear, m_Clips[0]).Play(0);
        EXPECT_EQ((std::vector<double>{ 0, 0 }), Ask("VelocityModes", { 0 }));
        manager->Update();
        manager->FixedUpdate();
        // Mode 0 is automatic. It becomes 1 with a body above and 2 without one, for the source
        // and the listener alike.
        const double resolved = underBody ? 1.0 : 2.0;
        EXPECT_EQ((std::vector<double>{ resolved, resolved }), Ask("VelocityModes"));
        // Resolved once: a body added later changes nothing.
        if (!underBody)
        {
            Add<StandInRigidbody>(parent);
            manager->Update();
            manager->FixedUpdate();
            EXPECT_EQ((std::vector<double>{ 2, 2 }), Ask("VelocityModes"));
        }
        // The child goes first and then its carrier, each also leaving the list so that TearDown
        // does not destroy it again. The next round then starts with no other listener.
        DestroyTestGameObject(m_Objects.back());
        m_Objects.pop_back();
        DestroyTestGameObject(m_Objects.back());
        m_Objects.pop_back();
    }
}

TEST_F(AudioScriptTest, SpeakerModeRestartsTheAudioSystemOnlyOnAChange)
{
    // The driver's mode is read as a speaker mode, whatever its caps.
    AudioKitSetDrivers(1, 0x10, 5);
    StartManager(44100);
    const std::vector<double> start = Ask("Settings");
    ASSERT_EQ(3u, start.size());
    EXPECT_EQ(5, start[0]);
    EXPECT_EQ(manager->GetSpeakerMode(), start[1]);
    EXPECT_EQ(44100, start[2]);
    const auto restarts = [](const std::vector<std::string>& calls) {
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("System::init", 0) == 0; });
    };
    AudioKitRecordCalls(true);
    AudioKitTakeCalls();
    const int inUse = manager->GetActiveSpeakerMode();
    // Setting the mode already in use must not start the kit again, so no init call may be
    // recorded.
    EXPECT_EQ(inUse, Ask("Settings", { double(inUse) })[1]);
    EXPECT_EQ(0, restarts(AudioKitTakeCalls()));
    // Picks a mode that differs from the current one whatever that is, which makes the next set a
    // real change.
    const int other = inUse == 2 ? 1 : 2;
    EXPECT_EQ(other, Ask("Settings", { double(other) })[1]);
    EXPECT_EQ(1, restarts(AudioKitTakeCalls()));
    // The restart must not lose the output rate the test began with.
    EXPECT_EQ(44100, Ask("Settings")[2]);
}

// ---------------------------------------------------------------- clips

TEST_F(AudioScriptTest, ClipFactsOfEveryLoadedForm)
{
    StartManager();
    const struct
    {
        int stream, rate, channels;
        double seconds;
    } cases[] = { { 0, 48000, 1, 0.5 }, { 1, 22050, 2, 1.0 }, { 2, 44100, 1, 0.25 } };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stream " << c.stream);
        // Length is counted in frames and not in single values: the stereo clip of 1 s at 22050
        // has 44100 values but reports 22050 samples.
        const size_t frames = static_cast<size_t>(c.seconds * c.rate);
        NewClip(n, std::vector<float>(frames * c.channels, 0.25f), c.rate, c.channels, c.stream);
        EXPECT_EQ((std::vector<double>{ c.seconds, double(frames), double(c.channels), double(c.rate), 1 }),
                  Ask("ClipFacts", { double(n) }));
        ++n;
    }
}

// ---------------------------------------------------------------- reverb zones

TEST_F(AudioScriptTest, AZoneClampsEverySettingAfterEverySetAndItsPresetLoadsAtOnce)
{
    StartManager();
    AudioReverbZone& zone = Add<AudioReverbZone>(NewObject("Zone"));
    const std::vector<double> fresh = Ask("Zone");
    ASSERT_EQ(17u, fresh.size());
    // The first three values are the two distances and the preset. From index 3 on come the reverb
    // properties, and the same numbers name the field when one is set.
    EXPECT_EQ((std::vector<double>{ 10, 15, 1 }), Slice(fresh, 0, 3));
    const FMOD_REVERB_PROPERTIES& generic = ReverbPresetTable[1];
    EXPECT_EQ(generic.Room, fresh[3]);
    EXPECT_FLOAT_EQ(generic.DecayTime, fresh[6]);
    const struct
    {
        int field;
        double value, read;
    } cases[] = {
        { 3, 500, 0 },        { 3, -2000, -2000 },   { 3, -20000, -10000 }, // room
        { 4, 10, 0 },         { 5, -12000, -10000 },                        // roomHF, roomLF
        { 6, 30, 20 },        { 6, 0, 0.1 },         { 7, 5, 2 },           // decayTime, decayHFRatio
        { 8, 4000, 1000 },    { 9, 1, 0.3 },         { 10, 3000, 2000 },    // reflections, its delay, reverb
        { 11, -1, 0 },        { 12, 50, 1000 },      { 13, 5000, 1000 },    // delays and references
        { 14, 12, 10 },       { 16, 150, 100 },      { 16, 40, 40 },        // rolloff, density
        { 0, -5, 0 },         { 0, 10, 10 },         { 1, 2, 10 },          // distances
    };
    // The zone keeps its state from row to row: the last row reads 10 because the row before set
    // the minimum distance to 10 and the maximum may not fall below it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " value " << c.value);
        const std::vector<double> all = Ask("Zone", { double(c.field), c.value });
        EXPECT_NEAR(c.read, all[c.field], 1e-4);
    }
    // A set on another field clamps what the engine was given directly.
    zone.m_DecayTime = 99.0f;
    // 99 was written straight into the field, past the setter. Setting the room brings it down to
    // 20, so every set clamps all fields and not just its own.
    EXPECT_EQ(20, Ask("Zone", { 3, -100 })[6]);
    // A new preset's values read back at once, and reach the kit's reverb.
    const std::vector<double> five = Ask("Zone", { 2, 5 });
    EXPECT_EQ(5, five[2]);
    EXPECT_EQ(ReverbPresetTable[5].Room, five[3]);
    EXPECT_FLOAT_EQ(ReverbPresetTable[5].DecayTime, five[6]);
    ASSERT_NE(nullptr, zone.GetReverb());
    FMOD_REVERB_PROPERTIES heard = {};
    // Asks the kit itself, since a preset could read back correctly from the zone without having
    // reached the reverb.
    zone.GetReverb()->getProperties(&heard);
    EXPECT_FLOAT_EQ(ReverbPresetTable[5].DecayTime, heard.DecayTime);
}

TEST_F(AudioScriptTest, AZonesOwnRoomIsHeardOnlyWithTheUserPreset)
{
    StartManager();
    AudioReverbZone& zone = Add<AudioReverbZone>(NewObject("Zone"));
    FMOD_REVERB_PROPERTIES heard = {};
    EXPECT_EQ(-2000, Ask("Zone", { 3, -2000 })[3]);
    zone.GetReverb()->getProperties(&heard);
    // The zone stores and returns its own -2000, while the kit goes on using the room of preset 1.
    EXPECT_EQ(ReverbPresetTable[1].Room, heard.Room);
    // The user preset keeps the zone's own values and is heard.
    const std::vector<double> user = Ask("Zone", { 2, 27 });
    EXPECT_EQ(27, user[2]);
    EXPECT_EQ(-2000, Ask("Zone", { 3, -2000 })[3]);
    zone.GetReverb()->getProperties(&heard);
    EXPECT_EQ(-2000, heard.Room);
    EXPECT_EQ(-1500, Ask("Zone", { 3, -1500 })[3]);
    zone.GetReverb()->getProperties(&heard);
    EXPECT_EQ(-1500, heard.Room);
    // Numbers past the table act as the user preset too.
    for (int preset : { 40, -1 })
    {
        SCOPED_TRACE(preset);
        EXPECT_EQ(preset, Ask("Zone", { 2, double(preset) })[2]);
        // The room depends on the preset, -1160 for 40 and -1201 for -1, so a value left over from
        // the step before cannot pass.
        EXPECT_EQ(-1200 + preset, Ask("Zone", { 3, double(-1200 + preset) })[3]);
        zone.GetReverb()->getProperties(&heard);
        EXPECT_EQ(-1200 + preset, heard.Room);
    }
}

// ---------------------------------------------------------------- filters

// The filter classes in the probe's order.
enum
{
    kLowPass,
    kHighPass,
    kDistortion,
    kEcho,
    kChorus,
    kReverbFilter
};

TEST_F(AudioScriptTest, NewFiltersHaveTheirDefaults)
{
    StartManager();
    // One row per filter in the probe's order, each as long as the filter has fields. The last
    // value of the reverb row is the preset, 27, which is the user one.
    const std::vector<std::vector<double>> defaults = {
        { 5000, 1 },
        { 5000, 1 },
        { 0.5 },
        { 500, 0.5, 1, 1 },
        { 0.5, 0.5, 0.5, 0.5, 40, 0.8, 0.03, 0 },
        { 0, 0, 0, 10, 1, 0.5, -10000, 0, 0, 0.04, 100, 100, 5000, 0, 250, 27 },
    };
    for (size_t i = 0; i < defaults.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<double> read = Ask("NewFilter", { double(i) });
        ASSERT_EQ(defaults[i].size(), read.size());
        for (size_t k = 0; k < read.size(); ++k)
            EXPECT_NEAR(defaults[i][k], read[k], 1e-6) << "field " << k;
    }
}

TEST_F(AudioScriptTest, FilterValuesAreStoredUnclampedAndReachTheKitUnit)
{
    StartManager();
    const struct
    {
        int filter, field;
        double value;
        // The kit's number for the value, which need not match the field's: the echo's fields 2
        // and 3 are parameters 3 and 4.
        int parameter;
    } cases[] = {
        { kLowPass, 0, 30000, 0 },     { kLowPass, 1, -4, 1 },     { kHighPass, 0, 5, 0 },
        { kHighPass, 1, 20, 1 },       { kDistortion, 0, 3, 0 },   { kEcho, 1, 2, 1 },
        { kEcho, 2, -1, 3 },           { kEcho, 3, 9, 4 },         { kChorus, 0, 2, 0 },
        { kChorus, 3, -1, 3 },         { kChorus, 4, 500, 4 },     { kChorus, 7, 0.75, 7 },
        { kReverbFilter, 0, -500, 0 }, { kReverbFilter, 1, -500, 1 }, { kReverbFilter, 14, 900, 14 },
    };
    const std::vector<AudioFilter*> filters = AddFilters();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " field " << c.field);
        FMOD::DSP* dsp = filters[c.filter]->GetDSP();
        ASSERT_NE(nullptr, dsp);
        const std::vector<double> all = Ask("SetFilter", { double(c.filter), double(c.field), c.value });
        EXPECT_FLOAT_EQ(float(c.value), float(all[c.field]));
        float parameter = 0.0f;
        // The value is read from the kit's unit as well, since a field could hold it without ever
        // passing it on.
        ASSERT_EQ(FMOD_OK, dsp->getParameter(c.parameter, &parameter));
        EXPECT_FLOAT_EQ(float(c.value), parameter);
    }
}

TEST_F(AudioScriptTest, AnEchoDelayIsAWholeNumberOfMillisecondsWithinTheUnsignedRange)
{
    StartManager();
    AddFilters();
    const struct
    {
        double value, read;
    } cases[] = {
        { 250.7, 250 }, { -3, 0 },     { 0.99, 0 }, { std::nan(""), 0 }, { 1e20, 4294967295.0 },
        { -1e20, 0 },   { 4294967040.0, 4294967040.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The delay comes back through a float, so the expected value takes the same rounding:
        // 4294967295 becomes 4294967296. 4294967040 is the largest float below that and passes
        // unchanged. Fractions are cut off, so 250.7 gives 250.
        EXPECT_EQ(double(float(c.read)), Ask("SetFilter", { kEcho, 0, c.value })[0]);
    }
}

TEST_F(AudioScriptTest, AReverbFiltersBuiltInPresetOverwritesItsFieldsAndTheUserPresetKeepsThem)
{
    StartManager();
    AddFilters();
    EXPECT_EQ(-500, Ask("SetFilter", { kReverbFilter, 1, -500 })[1]);
    // Field 15 is the preset. Loading number 3 replaces the room in field 1 and the decay time in
    // field 4 with the table's values.
    const std::vector<double> three = Ask("SetFilter", { kReverbFilter, 15, 3 });
    EXPECT_EQ(3, three[15]);
    EXPECT_EQ(ReverbPresetTable[3].Room, three[1]);
    EXPECT_FLOAT_EQ(ReverbPresetTable[3].DecayTime, float(three[4]));
    // Undone at once while the preset holds; the dry level is no part of it.
    EXPECT_EQ(ReverbPresetTable[3].Room, Ask("SetFilter", { kReverbFilter, 1, -500 })[1]);
    EXPECT_EQ(-700, Ask("SetFilter", { kReverbFilter, 0, -700 })[0]);
    Ask("SetFilter", { kReverbFilter, 15, 27 });
    // With the user preset the same set of -500 that was undone a moment ago now stays.
    EXPECT_EQ(-500, Ask("SetFilter", { kReverbFilter, 1, -500 })[1]);
}

// ---------------------------------------------------------------- every call

TEST_F(AudioScriptTest, EveryAudioCallRaisesTheNullReferenceExceptionForANullOrDestroyedReceiver)
{
    StartManager();
    NewClip(0, Steady(0.1));
    NewClip(1, Steady(0.1));
    // Carries one component of each audio class, so a single object supplies the destroyed
    // receiver for every call.
    GameObject& doomed = NewObject("Doomed");
    AddSource(doomed, nullptr);
    Add<AudioListener>(doomed);
    Add<AudioReverbZone>(doomed);
    Add<AudioLowPassFilter>(doomed);
    Add<AudioHighPassFilter>(doomed);
    Add<AudioDistortionFilter>(doomed);
    Add<AudioEchoFilter>(doomed);
    Add<AudioChorusFilter>(doomed);
    Add<AudioReverbFilter>(doomed);
    // A live source beside them keeps its settings.
    AudioSource& live = Speaker(m_Clips[1]);
    live.SetVolume(0.5f);
    LogCapture log;
    const std::vector<double> o = Ask("DeadReceiversOfEveryCall", { 0, 1 });
    // The probe has destroyed clip 0, so it leaves the list. The clip of the live source moves to
    // index 0, which is where it is looked up below.
    m_Clips.erase(m_Clips.begin());
    ASSERT_GE(o.size(), 2u);
    // The number of audio calls the probe knows; adding or removing one means changing this figure
    // and the one below.
    EXPECT_EQ(168, o[0]);
    // Every call but the static ones of the settings and the listener.
    EXPECT_EQ(168 - 4 - 6, o[1]);
    // Two counts, then three values per call: its number, the result with null and the result with
    // a destroyed receiver. For 158 calls that makes 476 values.
    ASSERT_EQ(2 + 3 * size_t(o[1]), o.size());
    for (size_t i = 2; i < o.size(); i += 3)
    {
        EXPECT_EQ(kNullReference, o[i + 1]) << "call " << o[i] << " with null";
        EXPECT_EQ(kNullReference, o[i + 2]) << "call " << o[i] << " with a destroyed receiver";
    }
    // The exceptions must be the only sign of the failed calls; nothing may be logged besides.
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ(0.5f, live.GetVolume());
    EXPECT_EQ(m_Clips[0], live.GetClip());
    EXPECT_EQ(0u, live.GetOneShotCount());
}
} // namespace
