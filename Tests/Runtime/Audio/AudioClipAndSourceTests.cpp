// Clips and sources over the kit: the kit calls they make (the trace), the
// channels and stream instances they hold, and what their settings do.
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/AudioAnalysis.h"

using namespace audiotest;

namespace
{
// Checks audio clips and sources against the kit in three ways: by the text trace of the calls
// made, by the channels and stream instances that exist, and by values read back. A test starts
// the trace with Record, acts, then picks lines out of Calls by prefix or call name, so set-up
// done before Record stays out of the comparison. The source tests share a fixture with one
// manager, one clip and one source. Tests move time on themselves, with manager->Update for a tick
// and Render for mixed output. An injected kit fault stays in force until it is cleared.
std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}

// Asks the kit, not the sources, so a channel that a source has let go of without stopping is
// still counted.
int ChannelsPlaying(AudioManager& manager)
{
    int count = 0;
    manager.GetFMODSystem()->getChannelsPlaying(&count);
    return count;
}

class AudioClipTest : public AudioTest
{
};

// Compares the whole createSound line for each load form, so a change in one mode bit or one field
// of the create record shows. The length, sample count, rate, channels and bits must come out the
// same whichever form the clip takes.
TEST_F(AudioClipTest, EachFormsModeWordAndCreateInfoAndWhatItKeeps)
{
    MakeManager();
    const std::vector<float> tone = Sine(440.0, 1.5, 1, 48000);
    const size_t bytes = MakeWav(tone, 1, 48000).size();
    const struct
    {
        const char* what;
        int stream;
        bool is3D;
        int type;
        // The rows differ by single flags. Against the decoded 2D word 0x400884a, the 3D one has
        // bit 0x10 in place of 0x08 (0x4008852), the compressed one adds 0x200 to that
        // (0x4008a52), and the streamed one adds 0x80 to the 2D word (0x40088ca).
        std::string mode;
        // The streamed clip, which opens an instance for each simultaneous play, is the one that
        // holds on to its bytes; the sample forms let theirs go once the sound is made.
        bool bytesKept;
        size_t instances;
    } cases[] = {
        { "decoded into a sample", 0, false, FMOD_SOUND_TYPE_WAV, "0x400884a", false, 0 },
        { "decoded, 3D", 0, true, FMOD_SOUND_TYPE_WAV, "0x4008852", false, 0 },
        { "kept compressed", 1, true, FMOD_SOUND_TYPE_WAV, "0x4008a52", false, 0 },
        { "streamed from memory", 1, false, FMOD_SOUND_TYPE_UNKNOWN, "0x40088ca", true, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts a fresh trace for each row; without it the second row would count two createSound
        // calls and fail the check below.
        Record();
        AudioClip& clip = MakeClip(tone, c.stream, c.is3D, c.type);
        const std::vector<std::string> creates = Matching(Calls(), "System::createSound");
        ASSERT_EQ(1u, creates.size());
        std::string expected = c.mode + " size 124 length " + std::to_string(bytes) +
                               " offset 0 channels 0 frequency 0 format 0 type " + std::to_string(c.type) + " decode 0";
        // The trace line ends with a policy word for the streamed row alone, so the expected text
        // grows for that row instead of being held in the table.
        if (c.stream == 1 && c.type == FMOD_SOUND_TYPE_UNKNOWN)
            expected += " policy 1";
        EXPECT_EQ("System::createSound " + expected, creates[0]);
        EXPECT_EQ(c.bytesKept, !clip.GetAudioData().empty());
        EXPECT_EQ(c.instances, clip.GetStreamInstanceCount());
        EXPECT_FLOAT_EQ(1.5f, clip.GetLength());
        // 1.5 seconds at 48000 Hz are 72000 samples.
        EXPECT_EQ(72000u, clip.GetSampleCount());
        EXPECT_EQ(48000, clip.GetFrequency());
        EXPECT_EQ(1, clip.GetChannelCount());
        EXPECT_EQ(16, clip.GetBitsPerSample());
    }
    // A clip that was reset but given no data must answer quietly: no sound, and a length of 0. It
    // is not in m_Clips, so the test destroys it itself.
    AudioClip* empty = Object::Produce<AudioClip>();
    empty->Reset();
    EXPECT_FALSE(empty->LoadSound());
    EXPECT_EQ(0.0f, empty->GetLength());
    DestroySingleObject(empty);
}

// WAV bytes announced as MPEG fail both attempts, which lets the test see the whole sequence: type
// 24 first, then type 13, then a null result with the format error. Exactly two calls prove that
// the retry doesn't repeat.
TEST_F(AudioClipTest, AStreamThatTheAudioQueueCannotTakeIsRetriedAsMPEGOnce)
{
    MakeManager();
    const std::vector<uint8_t> wav = MakeWav(Sine(440.0, 0.1, 1, 48000), 1, 48000);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
    info.length = static_cast<unsigned int>(wav.size());
    info.suggestedsoundtype = FMOD_SOUND_TYPE_MPEG;
    Record();
    EXPECT_EQ(nullptr, manager->CreateFMODSound(wav.data(), info, FMOD_CREATESTREAM | FMOD_OPENMEMORY, true));
    const std::vector<std::string> creates = Matching(Calls(), "System::createSound");
    ASSERT_EQ(2u, creates.size());
    // Both attempts show a policy although the caller left audioqueuepolicy null, so the manager
    // must fill in a record of its own. The checks on info at the end hold it to that.
    EXPECT_NE(std::string::npos, creates[0].find("type 24 decode 0 policy 0"));
    EXPECT_NE(std::string::npos, creates[1].find("type 13 decode 0 policy 0"));
    EXPECT_EQ(FMOD_ERR_FORMAT, manager->GetLastErrorCode());
    // The caller's record is its own.
    EXPECT_EQ(FMOD_SOUND_TYPE_MPEG, info.suggestedsoundtype);
    EXPECT_EQ(nullptr, info.audioqueuepolicy);
}

// A streamed clip starts with one instance and opens more on demand: three sources playing need
// three, and a fourth adds one more while the others play on. A hardware stream can't be shared
// like this, so a later play takes it from the earlier source.
TEST_F(AudioClipTest, StreamInstancesPerSimultaneousPlayAndAHardwareStreamPlaysOnce)
{
    MakeManager();
    AudioClip& clip = MakeClip(Sine(440.0, 2.0, 1, 48000), 1, false, FMOD_SOUND_TYPE_UNKNOWN);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 4; ++i)
    {
        GameObject& go = MakeObject("Player");
        sources.push_back(&MakeSource(go, &clip));
    }
    for (int i = 0; i < 3; ++i)
        sources[static_cast<size_t>(i)]->Play(0);
    // The tick comes before the count to show that the instances in use outlast an update.
    manager->Update();
    EXPECT_EQ(3u, clip.GetStreamInstanceCount());
    sources[3]->Play(0);
    EXPECT_EQ(4u, clip.GetStreamInstanceCount());
    for (AudioSource* source : sources)
        EXPECT_TRUE(source->IsPlaying());
    Render(1600);

    AudioClip* hardware = Object::Produce<AudioClip>();
    hardware->Reset();
    const std::vector<uint8_t> bytes = MakeWav(Sine(440.0, 2.0, 1, 48000), 1, 48000);
    ASSERT_TRUE(hardware->InitFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), false, true, 1, false, 0, 0));
    m_Clips.push_back(hardware);
    // A hardware stream has no main sound after loading, unlike a failed load, where
    // InitFromMemory itself is expected to tell.
    EXPECT_EQ(nullptr, hardware->GetMainSound());
    GameObject& a = MakeObject("A");
    GameObject& b = MakeObject("B");
    AudioSource& first = MakeSource(a, hardware);
    AudioSource& second = MakeSource(b, hardware);
    // Both sources use the same clip, so the second Play ends the first one's sound.
    first.Play(0);
    second.Play(0);
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
}

// Gives each test a decoded 3D clip of one second, 48000 samples, on a source that has not been
// played. The manager is made before the clip because the clip's sound is created through it.
class AudioSourceTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        MakeManager();
        clip = &MakeClip(Sine(440.0, 1.0, 1, 48000), 0, true);
        object = &MakeObject("Source");
        source = &MakeSource(*object, clip);
    }
    AudioClip* clip = nullptr;
    GameObject* object = nullptr;
    AudioSource* source = nullptr;
};

// Runs each setting twice, since the value read back has two origins. With no channel the source's
// own limits apply, so priority 300 becomes 255 and doppler 7 becomes 5; with a channel the kit's
// answer counts, giving 256 and 1.
TEST_F(AudioSourceTest, TheSettingsFamilyWithAndWithoutAChannelReachingOneShots)
{
    struct Case
    {
        const char* what;
        // The setters take different types, so each row wraps its own in a function, and the
        // getters all turn their result into a float for one comparison.
        std::function<void(AudioSource&)> set;
        std::function<float(AudioSource&)> get;
        float withoutChannel;
        float withChannel;
    };
    const std::vector<Case> cases = {
        { "volume 2", [](AudioSource& s) { s.SetVolume(2.0f); }, [](AudioSource& s) { return s.GetVolume(); }, 1.0f, 1.0f },
        { "volume -1", [](AudioSource& s) { s.SetVolume(-1.0f); }, [](AudioSource& s) { return s.GetVolume(); }, 0.0f, 0.0f },
        { "pitch -1", [](AudioSource& s) { s.SetPitch(-1.0f); }, [](AudioSource& s) { return s.GetPitch(); }, -1.0f, -1.0f },
        { "pan 2", [](AudioSource& s) { s.SetPan(2.0f); }, [](AudioSource& s) { return s.GetPan(); }, 1.0f, 1.0f },
        { "priority 300", [](AudioSource& s) { s.SetPriority(300); },
          [](AudioSource& s) { return static_cast<float>(s.GetPriority()); }, 255.0f, 256.0f },
        { "doppler 7", [](AudioSource& s) { s.SetDopplerLevel(7.0f); }, [](AudioSource& s) { return s.GetDopplerLevel(); },
          5.0f, 1.0f },
        { "min distance -1", [](AudioSource& s) { s.SetMinDistance(-1.0f); },
          [](AudioSource& s) { return s.GetMinDistance(); }, 0.0f, 0.0f },
        { "max distance below min", [](AudioSource& s) { s.SetMinDistance(4.0f); s.SetMaxDistance(2.0f); },
          [](AudioSource& s) { return s.GetMaxDistance(); }, 4.0f, 4.0f },
        { "mute", [](AudioSource& s) { s.SetMute(true); }, [](AudioSource& s) { return s.GetMute() ? 1.0f : 0.0f; },
          1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Ends the channel left by the row before. With it still alive, the first half of this row
        // would read the kit's value and not the source's.
        source->Stop();
        source->Reset();
        source->SetClip(clip);
        c.set(*source);
        EXPECT_EQ(c.withoutChannel, c.get(*source));
        source->Reset();
        source->SetClip(clip);
        source->Play(0);
        ASSERT_NE(nullptr, source->GetMainChannel());
        // Keeps a one-shot alive while the setting changes, so the setter has to cope with both
        // kinds of channel.
        source->PlayOneShot(*clip, 0.5f);
        c.set(*source);
        // Read back from the kit, whose own limits win.
        EXPECT_EQ(c.withChannel, c.get(*source));
    }
    // One-shots take the volume times their scale.
    source->Stop();
    source->Reset();
    source->SetClip(clip);
    source->Play(0);
    source->PlayOneShot(*clip, 0.5f);
    Record();
    source->SetVolume(0.8f);
    const std::vector<std::string> volumes = Matching(Calls(), "Channel::setVolume");
    // One call for the main channel at 0.8 and one for the one-shot at 0.8 * 0.5 = 0.4.
    ASSERT_EQ(2u, volumes.size());
    EXPECT_EQ("Channel::setVolume 0.8", volumes[0]);
    EXPECT_EQ("Channel::setVolume 0.4", volumes[1]);
}

// Pins the order in which the settings reach a channel. The distance pair is sent twice, setMode
// comes again after the channel group, and most setters are followed by a read of the value the
// kit took; frequency, volume, mode and group are not.
TEST_F(AudioSourceTest, PushingTheSettingsFollowsItsOrder)
{
    source->Play(0);
    // Starts after Play, whose own channel calls would otherwise come first in the list.
    Record();
    source->PushSettingsToChannels();
    std::vector<std::string> names;
    // The nine characters include both colons, so calls on a ChannelGroup don't match; cutting at
    // the first space drops the arguments and leaves the order alone to be compared.
    for (const std::string& call : Calls())
        if (call.compare(0, 9, "Channel::") == 0)
            names.push_back(call.substr(0, call.find(' ')));
    const std::vector<std::string> expected = {
        "Channel::set3DConeSettings", "Channel::get3DConeSettings", "Channel::setPriority", "Channel::getPriority",
        "Channel::set3DDopplerLevel", "Channel::get3DDopplerLevel", "Channel::set3DMinMaxDistance",
        "Channel::get3DMinMaxDistance", "Channel::set3DMinMaxDistance", "Channel::get3DMinMaxDistance",
        "Channel::setPan", "Channel::getPan", "Channel::setFrequency", "Channel::setVolume", "Channel::setMode",
        "Channel::setMute", "Channel::getMute", "Channel::setChannelGroup", "Channel::setMode",
    };
    EXPECT_EQ(expected, names);
}

// A source counts as playing while it waits for a delayed start, and stops counting when paused or
// run out. The channel itself is let go later, at the next manager update.
TEST_F(AudioSourceTest, IsPlayingThroughItsStates)
{
    EXPECT_FALSE(source->IsPlaying());
    source->Play(48000);
    EXPECT_TRUE(source->IsPlaying()) << "waiting for its start";
    manager->Update();
    EXPECT_TRUE(source->IsPlaying());
    source->Pause();
    EXPECT_FALSE(source->IsPlaying()) << "paused";
    source->Play(0);
    EXPECT_TRUE(source->IsPlaying()) << "resumed";
    // Covers the delay of 48000, the clip's 48000 samples and 1000 to spare.
    Render(48000 + 48000 + 1000);
    EXPECT_FALSE(source->IsPlaying()) << "ended";
    manager->Update();
    EXPECT_EQ(nullptr, source->GetMainChannel());
}

// Pause and Play act on the main channel and leave one-shots alone; Stop ends both kinds.
TEST_F(AudioSourceTest, OneShotsSurvivePauseAndPlayButNotStop)
{
    source->Play(0);
    source->PlayOneShot(*clip, 1.0f);
    EXPECT_EQ(1u, source->GetOneShotCount());
    source->Pause();
    source->Play(0);
    manager->Update();
    EXPECT_EQ(1u, source->GetOneShotCount());
    // The count alone could be right for a silent channel, so the output is checked for sound too.
    EXPECT_GT(Rms(Render(1600)), 0.0);
    source->Stop();
    EXPECT_EQ(0u, source->GetOneShotCount());
    EXPECT_EQ(0, ChannelsPlaying(*manager));
}

TEST_F(AudioSourceTest, PlayOnAwakeComesThroughTheDelayedCall)
{
    // Built by hand so that activation comes last, with the clip already in place. Nothing here
    // turns play-on-awake on: the value that Reset leaves is what starts the sound.
    GameObject& go = *NewGameObject("Awake");
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go.AddComponentInternal(transform);
    AudioSource* awake = Object::Produce<AudioSource>();
    awake->Reset();
    awake->SetClip(clip);
    go.AddComponentInternal(awake);
    m_Objects.push_back(&go);
    go.Activate();
    // Activation only queues the start; the sound begins when the delayed calls are run.
    EXPECT_FALSE(awake->IsPlaying());
    GetDelayedCallManager().Update(6);
    EXPECT_TRUE(awake->IsPlaying());
}

// Without its group a channel would play past the source's routing, so a failed setChannelGroup
// must end it. The kit's own count then proves it was stopped and not merely forgotten.
TEST_F(AudioSourceTest, AChannelThatCannotBeRoutedIsStoppedNotKept)
{
    AudioKitSetFault("Channel::setChannelGroup", FMOD_ERR_MEMORY);
    source->Play(0);
    EXPECT_EQ(nullptr, source->GetMainChannel());
    source->PlayOneShot(*clip, 1.0f);
    EXPECT_EQ(0u, source->GetOneShotCount());
    AudioKitClearFaults();
    EXPECT_EQ(0, ChannelsPlaying(*manager));
    // The same for a re-route that fails while playing.
    source->Play(0);
    ASSERT_NE(nullptr, source->GetMainChannel());
    AudioKitSetFault("Channel::setChannelGroup", FMOD_ERR_MEMORY);
    // Changing the bypass moves the playing channel to another group, which runs into the fault
    // set just above.
    source->SetBypassEffects(true);
    AudioKitClearFaults();
    EXPECT_EQ(nullptr, source->GetMainChannel());
    EXPECT_EQ(0, ChannelsPlaying(*manager));
}

// The damaged values are patched into serialized bytes because the setters clamp and would never
// let them in. Finite values are held to their range, so pitch 5 becomes 3, while NaN and infinity
// are replaced by defaults: an infinite pitch becomes 1, not 3.
TEST_F(AudioSourceTest, TheConsistencyCheckClampsAndMendsDamagedValues)
{
    const float nan = std::nanf("");
    const struct
    {
        const char* what;
        float volume, pitch, doppler, minDistance, maxDistance;
        // The maximum distance is also held at or above the minimum: with 4 and 1 it becomes 4,
        // and with -3 and -5 both end at 0.
        float expectVolume, expectPitch, expectDoppler, expectMin, expectMax;
    } cases[] = {
        { "in range", 0.5f, 2.0f, 3.0f, 2.0f, 9.0f, 0.5f, 2.0f, 3.0f, 2.0f, 9.0f },
        { "beyond", 2.0f, 5.0f, 9.0f, -3.0f, -5.0f, 1.0f, 3.0f, 5.0f, 0.0f, 0.0f },
        { "below", -1.0f, -5.0f, -1.0f, 4.0f, 1.0f, 0.0f, -3.0f, 0.0f, 4.0f, 4.0f },
        { "not numbers", nan, INFINITY, nan, nan, -INFINITY, 1.0f, 1.0f, 1.0f, 1.0f, 500.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioSource* loaded = Object::Produce<AudioSource>();
        loaded->Reset();
        // Through the settings' own fields: write, patch, read.
        std::vector<uint8_t> written = WriteObject(*loaded);
        auto put = [&written](size_t at, float value) { std::memcpy(&written[at], &value, 4); };
        // After m_GameObject (8), m_Enabled + align (4), m_audioClip (8), m_PlayOnAwake + align (4).
        const size_t volumeAt = 24;
        put(volumeAt, c.volume);
        put(volumeAt + 4, c.pitch);
        // Loop, Mute, align (4), Priority (4).
        put(volumeAt + 16, c.doppler);
        put(volumeAt + 20, c.minDistance);
        put(volumeAt + 24, c.maxDistance);
        ASSERT_TRUE(ReadObject(*loaded, written));
        loaded->CheckConsistency();
        EXPECT_EQ(c.expectVolume, loaded->GetVolume());
        EXPECT_EQ(c.expectPitch, loaded->GetPitch());
        EXPECT_EQ(c.expectDoppler, loaded->GetDopplerLevel());
        EXPECT_EQ(c.expectMin, loaded->GetMinDistance());
        EXPECT_EQ(c.expectMax, loaded->GetMaxDistance());
        DestroySingleObject(loaded);
    }
    // Curves: none becomes one key (pan level 1, spread 1), one key is held to 0 ... 1.
    source->GetPanLevelCurve() = AnimationCurve();
    const Keyframe high(0.0f, 4.0f);
    // The range is a single key of value 4. It is cut to 1, and the spread is read as 360 times
    // the key, hence 360.
    source->GetSpreadCurve().Assign(&high, &high + 1);
    source->CheckConsistency();
    ASSERT_EQ(1, source->GetPanLevelCurve().GetKeyCount());
    EXPECT_EQ(1.0f, source->GetPanLevel());
    EXPECT_EQ(360.0f, source->GetSpread());
    source->GetSpreadCurve() = AnimationCurve();
    source->CheckConsistency();
    EXPECT_EQ(360.0f, source->GetSpread());
}

TEST_F(AudioSourceTest, TwoListenersTheKitFollowsTheLaterAndSourcesMeasureFromTheFirst)
{
    GameObject& near = MakeObject("Near", 0, 0, 0);
    GameObject& far = MakeObject("Far", 0, 0, 50);
    Add<AudioListener>(near);
    Add<AudioListener>(far);
    // Two units from the first listener and 48 from the second, so the pan level tells which one
    // was measured from.
    object->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 2));
    // Both slopes are 0.1, the rise of 1 over 10 units, so the curve is a straight line and
    // distance 2 gives exactly 0.2.
    const Keyframe keys[2] = { Keyframe(0.0f, 0.0f, 0.1f, 0.1f), Keyframe(10.0f, 1.0f, 0.1f, 0.1f) };
    source->GetPanLevelCurve().Assign(keys, keys + 2);
    source->Play(0);
    Record();
    manager->Update();
    const std::vector<std::string> calls = Calls();
    const std::vector<std::string> listeners = Matching(calls, "System::set3DListenerAttributes");
    ASSERT_EQ(2u, listeners.size());
    // A find result of 0 means the line starts with this text; the last call wins, so the kit is
    // left with the second listener's position.
    EXPECT_EQ(0u, listeners.back().find("System::set3DListenerAttributes 0 (0,0,50)"));
    // Distance 2 from the first listener: a pan level of 0.2.
    const std::vector<std::string> levels = Matching(calls, "Channel::set3DPanLevel");
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ("Channel::set3DPanLevel 0.2", levels.back());
}

TEST_F(AudioSourceTest, KeptAcrossALevelLoadItPlaysOnAndOtherDeactivationsStopIt)
{
    source->Play(0);
    manager->Update();
    // The argument decides: 1 leaves the sound playing and 0 ends it. The order matters, as
    // nothing would be left to observe after the 0.
    source->Deactivate(1);
    EXPECT_TRUE(source->IsPlaying());
    source->Deactivate(0);
    EXPECT_FALSE(source->IsPlaying());
}

// The callback gets just a channel and a distance and finds the settings through the channel, so
// each row changes the source and calls it directly. Mode 0 gives min / distance (1 / 0.5 = 2)
// with the distance kept from zero, mode 1 a straight line that goes on below zero past the
// maximum ((10 - 12) / (10 - 1) = -2/9), and mode 2 the custom curve, or 0 without keys. An
// unknown mode gives 1.
TEST_F(AudioSourceTest, RolloffCallbackByMode)
{
    source->Play(0);
    FMOD::Channel* channel = source->GetMainChannel();
    const Keyframe keys[2] = { Keyframe(0.0f, 1.0f, -0.1f, -0.1f), Keyframe(10.0f, 0.0f, -0.1f, -0.1f) };
    const struct
    {
        int mode;
        float min, max, distance;
        bool customKeys;
        float factor;
    } cases[] = {
        { 0, 1, 500, 0.5f, false, 2.0f },   { 0, 1, 500, 0.0f, false, 1.0f / 0.000001f },
        { 0, 1, 500, 4.0f, false, 0.25f },  { 1, 2, 2, 7.0f, false, 1.0f },
        { 1, 1, 10, 12.0f, false, -2.0f / 9.0f }, { 2, 1, 10, 5.0f, true, 0.5f },
        { 2, 1, 10, 20.0f, true, 0.0f },    { 2, 1, 10, 3.0f, false, 0.0f },
        { 7, 1, 10, 3.0f, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        source->SetRolloffMode(c.mode);
        // Set before the maximum, which is held at or above the current minimum and would
        // otherwise be measured against the previous row's.
        source->SetMinDistance(c.min);
        source->SetMaxDistance(c.max);
        source->SetMinDistance(c.min);
        if (c.customKeys)
            source->GetRolloffCurve().Assign(keys, keys + 2);
        else
            source->GetRolloffCurve() = AnimationCurve();
        // The tolerance grows with the factor, to about 10 for the row that expects a million, and
        // the added 1e-6 leaves room where the factor is 0.
        EXPECT_NEAR(c.factor, AudioSource::DistanceRolloffCallback(channel, c.distance), std::fabs(c.factor) * 1e-5 + 1e-6)
            << c.mode << " at " << c.distance;
    }
    EXPECT_EQ(0.0f, AudioSource::DistanceRolloffCallback(nullptr, 1.0f));
}
} // namespace
