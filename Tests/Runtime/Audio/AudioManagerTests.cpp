// The audio manager over the kit: start-up with its failure table and
// speaker-mode rules seen in the kit's trace, restart, the scheduled starts
// on the DSP clock and the pause, heard in the rendered mix.
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include <cstring>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/LogCapture.h"

using namespace audiotest;

namespace
{
// The manager's serialized settings in stream order.
std::vector<uint8_t> Settings(float volume, int speakerMode, int dspBufferSize)
{
    // Each index equals the value's word offset in the stream. Entry 3 only holds the place of
    // word 3, which the integer speaker mode fills at byte 12; entry 4 lands at byte 16 and the
    // buffer size at byte 20, 24 bytes in all.
    const float floats[5] = { volume, 347.0f, 1.0f, 0.0f, 1.0f };
    std::vector<uint8_t> bytes(24);
    std::memcpy(&bytes[0], &floats[0], 12);
    std::memcpy(&bytes[12], &speakerMode, 4);
    std::memcpy(&bytes[16], &floats[4], 4);
    std::memcpy(&bytes[20], &dspBufferSize, 4);
    return bytes;
}

// At file scope because the hook is a plain function pointer and can't carry a row's value with
// it.
bool gOverride = false;
bool OverrideMusic()
{
    return gOverride;
}

// Matches only at the start of a call, so a method name is enough whatever arguments follow. A
// call shorter than the prefix is simply unequal.
bool HasCall(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// Gives the first match in recorded order with its arguments, or an empty string when none
// matches, so one equality check covers both a call's arguments and its absence.
std::string FindCall(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            return call;
    return std::string();
}

class AudioManagerTest : public AudioTest
{
protected:
    // Resets the manager and reads the settings into it but leaves it unstarted. Faults, drivers
    // and hooks have to be set before the caller's PostLoad, because the start happens there.
    AudioManager& Configured(float volume, int speakerMode, int dspBufferSize)
    {
        AudioManager& made = MakeManager(false);
        EXPECT_TRUE(ReadObject(made, Settings(volume, speakerMode, dspBufferSize)));
        return made;
    }
};

// Makes one kit call fail per row, starts a fresh manager and looks for the logged message.
// Afterwards the manager has to survive its frame passes and a pause, whether or not the failed
// step left it an output.
TEST_F(AudioManagerTest, EveryStartupFailureIsLoggedWithItsLineAndTheGameRunsOn)
{
    const struct
    {
        const char* call;
        const char* message;
        int line;
        // Picks the log mode expected for the row. Only the speaker mode failure is a warning: the
        // start goes on after it, so that row also expects a running output.
        bool warning;
        // Failures after the kit's init leave its output running.
        bool outputRuns;
    } cases[] = {
        { "FMOD_System_Create", "FMOD failed to initialize ... ", 134, false, false },
        { "System::getDriverCaps", "FMOD failed to get driver capabilities ... ", 341, false, false },
        { "System::setSpeakerMode", "FMOD failed to set speaker mode ... ", 360, true, true },
        { "System::setDSPBufferSize", "FMOD failed to set DSP Buffer size ... ", 382, false, false },
        { "System::init", "FMOD failed to initialize ... ", 423, false, false },
        { "System::setStreamBufferSize", "FMOD failed to initialize ... ", 167, false, true },
        { "System::setCallback", "FMOD failed to setup system callbacks ... ", 178, false, true },
        { "System::set3DRolloffCallback", "FMOD failed to setup channel callbacks ... ", 192, false, true },
        { "System::getMasterChannelGroup", "FMOD failed to setup channel groups ... ", 203, false, true },
        { "System::createChannelGroup", "FMOD failed to setup channel groups ... ", 213, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        AudioKitResetSeams();
        // The fault has to be in place before PostLoad, which makes the kit calls of the start.
        AudioKitSetFault(c.call, FMOD_ERR_MEMORY);
        LogCapture log;
        AudioManager& made = Configured(1.0f, FMOD_SPEAKERMODE_STEREO, 512);
        made.PostLoad(0);
        const std::string expected = std::string(c.message) + FMOD_ErrorString(FMOD_ERR_MEMORY);
        // Other entries may be logged as well, so the message is searched for and the flag records
        // that it appeared at least once.
        bool found = false;
        for (const CapturedLogEntry& entry : log.Entries())
            if (entry.message == expected)
            {
                found = true;
                EXPECT_EQ("Runtime/Audio/AudioManager", entry.file);
                EXPECT_EQ(c.line, entry.line);
                // Masking with both bits checks that the expected one is set and the other is not;
                // further mode bits are ignored.
                EXPECT_EQ(c.warning ? kLogModeWarning : kLogModeError, entry.mode & (kLogModeWarning | kLogModeError));
            }
        EXPECT_TRUE(found) << log.ConsoleText();
        EXPECT_EQ(FMOD_ERR_MEMORY, made.GetLastErrorCode());
        EXPECT_EQ(FMOD_ErrorString(FMOD_ERR_MEMORY), made.GetLastError());
        // From here the kit works again, while the manager keeps the state its failed start left
        // behind.
        AudioKitClearFaults();
        // Nothing breaks: the passes run.
        made.Update();
        made.FixedUpdate();
        made.SetPause(true);
        made.SetPause(false);
        // The null check comes first because a failed start may leave no system to ask for its
        // channels.
        const bool initialised = made.GetFMODSystem() != nullptr && AudioKitOutputChannels(made.GetFMODSystem()) > 0;
        EXPECT_EQ(c.outputRuns, initialised);
        // The slot is emptied before the manager is destroyed, so the context never points at a
        // dead object. MakeManager overwrites the pointer without destroying the old manager, so
        // each row cleans up itself; the null then makes TearDown skip it.
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
}

// Compares the requested mode with the one handed to the kit. With a stereo control panel a
// request of 6 starts as 2, yet 7 passes unchanged; a request of 2 is not raised to a 5.1 panel.
TEST_F(AudioManagerTest, SpeakerModeRulesInTheKitsStartCalls)
{
    const struct
    {
        int requested;
        FMOD_SPEAKERMODE controlPanel;
        std::string started;
    } cases[] = {
        { 6, FMOD_SPEAKERMODE_STEREO, "System::setSpeakerMode 2" },
        { 7, FMOD_SPEAKERMODE_STEREO, "System::setSpeakerMode 7" },
        { 2, FMOD_SPEAKERMODE_5POINT1, "System::setSpeakerMode 2" },
        { 3, FMOD_SPEAKERMODE_7POINT1, "System::setSpeakerMode 3" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        AudioKitResetSeams();
        AudioKitSetDrivers(1, FMOD_CAPS_NONE, c.controlPanel);
        Record();
        AudioManager& made = Configured(1.0f, c.requested, 0);
        made.PostLoad(0);
        const std::vector<std::string> calls = Calls();
        // The whole string is compared, so the mode number counts too. In the first row the kit is
        // started with 2 while the manager goes on reporting 6 as active.
        EXPECT_EQ(c.started, FindCall(calls, "System::setSpeakerMode"));
        // The requested mode is what counts as active: a later post-load does not restart.
        EXPECT_EQ(c.requested, made.GetActiveSpeakerMode());
        EXPECT_EQ(c.controlPanel, made.GetControlPanelSpeakerMode());
        // Begins an empty record, so a close found in it can only come from the second post-load.
        Record();
        made.PostLoad(0);
        EXPECT_FALSE(HasCall(Calls(), "System::close"));
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
}

// Starts the manager under different driver counts, buffer sizes and music override answers, and
// checks the output, buffer and init calls as recorded text.
TEST_F(AudioManagerTest, DriversBuffersAndTheAudioSessionRecord)
{
    const struct
    {
        const char* what;
        int drivers;
        int dspBuffer;
        bool overrideMusic;
        bool noSound;
        std::string bufferCall;
        std::string extra;
    } cases[] = {
        { "a device, the kit's buffers, others' audio kept", 1, 0, false, false, "", "01 00 00 00 00 01 00 00" },
        { "no device: the no-sound output", 0, 0, false, true, "", "01 00 00 00 00 01 00 00" },
        { "a buffer of 256 in 4, others silenced", 1, 256, true, false, "System::setDSPBufferSize 256 4",
          "02 00 00 00 00 00 00 00" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioKitResetSeams();
        AudioKitSetDrivers(c.drivers, FMOD_CAPS_NONE, FMOD_SPEAKERMODE_STEREO);
        gOverride = c.overrideMusic;
        AudioManagerHooks hooks = GetAudioManagerHooks();
        // The hooks are global, so the old set is kept and only one member of the copy is
        // replaced. They have to be installed before PostLoad and go back right after it, ahead of
        // the checks.
        const AudioManagerHooks previous = hooks;
        hooks.getOverrideIPodMusic = &OverrideMusic;
        SetAudioManagerHooks(hooks);
        Record();
        AudioManager& made = Configured(1.0f, 2, c.dspBuffer);
        made.PostLoad(0);
        SetAudioManagerHooks(previous);
        const std::vector<std::string> calls = Calls();
        EXPECT_EQ(c.noSound, HasCall(calls, "System::setOutput 2"));
        EXPECT_EQ(c.bufferCall, FindCall(calls, "System::setDSPBufferSize"));
        // The record is compared as text together with the other init arguments, so a change in
        // any single byte fails the row.
        EXPECT_EQ("System::init 100 0 extra " + c.extra, FindCall(calls, "System::init"));
        // The no-sound output still renders on the clock.
        EXPECT_EQ(2, AudioKitOutputChannels(made.GetFMODSystem()));
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
}

// Uses three different values to show which one wins: 0.25 from the settings, 0.5 set too early,
// and the 1.0 reported while there is no kit. After PostLoad both the manager and its master group
// give 0.25.
TEST_F(AudioManagerTest, VolumeBeforeTheKitIsNotKeptAndPostLoadAppliesTheProjects)
{
    AudioManager& made = Configured(0.25f, 2, 0);
    made.SetVolume(0.5f);
    EXPECT_EQ(1.0f, made.GetVolume());
    made.PostLoad(0);
    EXPECT_EQ(0.25f, made.GetVolume());
    float volume = 0.0f;
    made.GetMasterGroup()->getVolume(&volume);
    EXPECT_EQ(0.25f, volume);
}

// Changing the speaker mode restarts the kit's system, so everything that held kit objects is
// checked afterwards: the source has stopped, while the clip's sound and the zone's reverb exist
// again.
TEST_F(AudioManagerTest, ARestartStopsSourcesReloadsClipsRoutesListenerFiltersAndRecreatesZones)
{
    MakeManager();
    GameObject& ear = MakeObject("Ear");
    Add<AudioListener>(ear);
    Add<AudioLowPassFilter>(ear);
    GameObject& zoneObject = MakeObject("Zone");
    AudioReverbZone& zone = Add<AudioReverbZone>(zoneObject);
    // Streamed from its bytes in memory (a type the kit finds itself): the
    // bytes stay, so the clip makes its sound again after the restart.
    AudioClip& clip = MakeClip(Sine(440.0, 1.0, 1, 48000), 1, false, 0);
    GameObject& toneObject = MakeObject("Tone");
    AudioSource& source = MakeSource(toneObject, &clip);
    source.Play(0);
    // Play alone starts nothing in the kit; the manager's update within this frame does.
    Frame();
    ASSERT_TRUE(source.IsPlaying());
    ASSERT_NE(nullptr, zone.GetReverb());

    manager->SetSpeakerMode(FMOD_SPEAKERMODE_MONO);
    EXPECT_EQ(1, AudioKitOutputChannels(manager->GetFMODSystem()));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_NE(nullptr, clip.GetMainSound());
    int units = 0;
    manager->GetMasterGroup()->getNumDSPs(&units);
    EXPECT_EQ(1, units);
    EXPECT_NE(nullptr, zone.GetReverb());
    // The same mode again: nothing restarts.
    Record();
    manager->SetSpeakerMode(FMOD_SPEAKERMODE_MONO);
    EXPECT_FALSE(HasCall(Calls(), "System::close"));
    // The clip plays again after the restart.
    source.Play(0);
    manager->Update();
    // The output now has one channel, while Render makes room for two floats a frame. Rendering
    // directly, 800 frames fill exactly these 800 floats.
    std::vector<float> mono(800);
    AudioKitRender(manager->GetFMODSystem(), mono.data(), 800);
    EXPECT_GT(Rms(mono), 0.01);
}

TEST_F(AudioManagerTest, ScheduledStartsShareOneClockReadingAndAStoppedWaitNeverSounds)
{
    MakeManager();
    // Moves the clock on before anything is scheduled. With the 2000 silent frames below, 3000
    // have passed at the update, so a delay counted from the clock's beginning or from Play would
    // already be over.
    Render(1000);
    // A constant level makes each start a clean step in the mix, which can be located to the
    // sample.
    AudioClip& clip = MakeClip(std::vector<float>(48000, 0.25f), 0);
    GameObject& a = MakeObject("A");
    GameObject& b = MakeObject("B");
    GameObject& c = MakeObject("C");
    AudioSource& first = MakeSource(a, &clip);
    AudioSource& second = MakeSource(b, &clip);
    AudioSource& stopped = MakeSource(c, &clip);
    // Both played in one frame with the same delay; the third waits, then stops.
    first.Play(500);
    second.Play(500);
    stopped.Play(100);
    EXPECT_TRUE(stopped.IsPlaying());
    stopped.Stop();
    EXPECT_FALSE(stopped.IsPlaying());
    unsigned int hi = 0, lo = 0;
    manager->GetFMODSystem()->getDSPClock(&hi, &lo);
    const std::vector<float> out = Render(2000);
    // Nothing before this frame's audio pass.
    EXPECT_EQ(Rms(out), 0.0);
    manager->Update();
    const std::vector<float> after = Render(2000);
    const std::vector<float> left = Channel(after, 2, 0);
    // Both at the clock of the pass plus the delay: one step of twice the level.
    const long start = FirstAbove(left, 0.01f);
    EXPECT_EQ(500, start);
    // Equal levels 100 and 1000 samples after the step mean that no other source joined in
    // between.
    EXPECT_NEAR(left[static_cast<size_t>(start) + 100], left[static_cast<size_t>(start) + 1000], 1e-6);
    // The stopped one would have started 400 samples earlier.
    EXPECT_EQ(0.0, Rms(Channel(after, 2, 0, 0, 500)));
    unsigned int firstPosition = 0, secondPosition = 0;
    first.GetMainChannel()->getPosition(&firstPosition, FMOD_TIMEUNIT_PCM);
    second.GetMainChannel()->getPosition(&secondPosition, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(firstPosition, secondPosition);
    // 2000 frames were rendered after the update and the first 500 were the delay, which leaves
    // 1500 played.
    EXPECT_EQ(1500u, firstPosition);
}

// Takes three sources through a pause: one playing, one stopped during the pause and one not yet
// started. Each render is arranged so that only one of them could be heard.
TEST_F(AudioManagerTest, PauseKeepsWaitingSourcesAndDropsStoppedOnes)
{
    MakeManager();
    AudioClip& clip = MakeClip(Sine(440.0, 1.0, 1, 48000), 0);
    GameObject& a = MakeObject("A");
    GameObject& b = MakeObject("B");
    GameObject& c = MakeObject("C");
    AudioSource& playing = MakeSource(a, &clip);
    AudioSource& stoppedWhilePaused = MakeSource(b, &clip);
    AudioSource& waiting = MakeSource(c, &clip);
    playing.Play(0);
    stoppedWhilePaused.Play(0);
    Frame();
    // Played after the frame's update, so it has no started channel yet when the pause comes.
    waiting.Play(0);
    manager->SetPause(true);
    // Pausing twice must not disturb what the first pause holds; a single resume below still finds
    // the playing source.
    manager->SetPause(true);
    EXPECT_TRUE(manager->GetPause());
    bool paused = false;
    playing.GetMainChannel()->getPaused(&paused);
    EXPECT_TRUE(paused);
    stoppedWhilePaused.Stop();
    // The waiting source was not playing yet: not paused, it starts at the next update.
    manager->Update();
    EXPECT_GT(Rms(Render(1600)), 0.0);
    waiting.Stop();
    // Exact silence once the waiting source stops shows that the first source really is held by
    // the pause.
    EXPECT_EQ(Rms(Render(1600)), 0.0);
    manager->SetPause(false);
    EXPECT_TRUE(playing.IsPlaying());
    EXPECT_FALSE(stoppedWhilePaused.IsPlaying());
    // The resume must not bring back a source stopped in the meantime, so it has no channel
    // either.
    EXPECT_EQ(nullptr, stoppedWhilePaused.GetMainChannel());
    manager->SetPause(false);
    manager->Update();
    // The other two are stopped, so this sound comes from the source that was paused and resumed.
    EXPECT_GT(Rms(Render(1600)), 0.0);
}
} // namespace
