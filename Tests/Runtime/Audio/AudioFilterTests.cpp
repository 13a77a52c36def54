// The filters and the reverb zone: defaults, ranges and parameter indices
// as the kit receives them, the preset table against its published rows,
// and the zone's preset and user-preset cases.
#include "Tests/Runtime/Audio/AudioTestSupport.h"

#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/AudioAnalysis.h"

namespace
{
// Checks the audio filters and the reverb zone at the point where their fields turn into kit calls
// or kit state. Filters are judged by the trace of setParameter calls, zones by reading the
// properties back from the kit's reverb object. Tests often write public fields directly, and such
// a change reaches the kit only with a later apply; ranges are enforced by a separate check or
// clamp that has to run first. Serialized field orders and the preset table are pinned as well,
// and the last test listens to rendered sound while a filter is added and removed.
std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}

// Each test gets one object to add filters to, with the manager made first so that the kit is
// there when a component wants its unit.
class AudioFilterTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        MakeManager();
        go = &MakeObject("Filtered");
    }
    // What ApplyParameters hands the kit, "type index value" each.
    template<class T> std::vector<std::string> Applied(T& filter)
    {
        // Asks for the unit before the trace starts, so calls made while creating it are not mixed
        // with those of ApplyParameters.
        filter.GetDSP();
        Record();
        filter.ApplyParameters();
        std::vector<std::string> out;
        // The trailing space belongs to the prefix; cutting it off with the name leaves lines such
        // as "3 0 5000".
        for (const std::string& call : Matching(Calls(), "DSP::setParameter "))
            out.push_back(call.substr(std::string("DSP::setParameter ").size()));
        return out;
    }
    GameObject* go = nullptr;
};

// Catches a default or an index that has moved, as the kit takes parameters by number and would
// accept a value at the wrong one.
TEST_F(AudioFilterTest, DefaultsReachTheirParameterIndices)
{
    typedef std::vector<std::string> Lines;
    // The outer parentheses are needed: the macro would otherwise split its arguments at the
    // commas inside the braces.
    EXPECT_EQ((Lines{ "3 0 5000", "3 1 1" }), Applied(Add<AudioLowPassFilter>(*go)));
    EXPECT_EQ((Lines{ "5 0 5000", "5 1 1" }), Applied(Add<AudioHighPassFilter>(*go)));
    // Parameter 2 of the echo (its channel count) is never written.
    EXPECT_EQ((Lines{ "6 0 500", "6 1 0.5", "6 3 1", "6 4 1" }), Applied(Add<AudioEchoFilter>(*go)));
    EXPECT_EQ((Lines{ "8 0 0.5" }), Applied(Add<AudioDistortionFilter>(*go)));
    EXPECT_EQ((Lines{ "12 0 0.5", "12 1 0.5", "12 2 0.5", "12 3 0.5", "12 4 40", "12 5 0.8", "12 6 0.03", "12 7 0" }),
              Applied(Add<AudioChorusFilter>(*go)));
    EXPECT_EQ((Lines{ "18 0 0", "18 1 0", "18 2 0", "18 3 10", "18 4 1", "18 5 0.5", "18 6 -10000", "18 7 0", "18 8 0",
                      "18 9 0.04", "18 10 100", "18 11 100", "18 12 5000", "18 13 0", "18 14 250" }),
              Applied(Add<AudioReverbFilter>(*go)));
}

// Records are read by position, so swapping the two mix fields to match the parameter order would
// exchange their values in saved data without any error.
TEST_F(AudioFilterTest, TheEchoIsSerializedInAnotherOrderThanItsParameters)
{
    AudioEchoFilter& echo = Add<AudioEchoFilter>(*go);
    std::vector<std::string> names;
    for (const SerializedField& field : SerializedFields(echo))
        names.push_back(field.name + ":" + field.type);
    const std::vector<std::string> expected = { "m_GameObject:PPtr<GameObject>", "m_Enabled:bool", "m_Delay:unsigned int",
                                                "m_DecayRatio:float", "m_WetMix:float", "m_DryMix:float" };
    EXPECT_EQ(expected, names);
}

// Names, types and order together are the saved format, so a change here means that existing data
// no longer reads. The hand-built clip records and the byte offsets patched into a source
// elsewhere in these tests rest on the same order.
TEST_F(AudioFilterTest, TheSerializedFieldsOfTheManagerClipAndSourceInStreamOrder)
{
    auto fields = [](Object& object) {
        std::vector<std::string> out;
        for (const SerializedField& field : SerializedFields(object))
            out.push_back(field.name + ":" + field.type);
        return out;
    };
    // A separate manager made just for its field list; like the clip below it belongs to no
    // fixture list and is destroyed at once. The source goes on the fixture's object instead.
    AudioManager& settings = *Object::Produce<AudioManager>();
    EXPECT_EQ((std::vector<std::string>{ "m_Volume:float", "m_SpeedOfSound:float", "Doppler Factor:float",
                                         "Default Speaker Mode:SInt32", "Rolloff Scale:float", "m_DSPBufferSize:int" }),
              fields(settings));
    DestroySingleObject(&settings);
    AudioClip& clip = *Object::Produce<AudioClip>();
    EXPECT_EQ((std::vector<std::string>{ "m_Name:string", "m_Format:SInt32", "m_Type:SInt32", "m_3D:bool",
                                         "m_UseHardware:bool", "m_Stream:int", "m_AudioData:vector" }),
              fields(clip));
    DestroySingleObject(&clip);
    AudioSource& source = Add<AudioSource>(*go);
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject:PPtr<GameObject>", "m_Enabled:bool", "m_audioClip:PPtr<AudioClip>",
                                         "m_PlayOnAwake:bool", "m_Volume:float", "m_Pitch:float", "Loop:bool", "Mute:bool",
                                         "Priority:int", "DopplerLevel:float", "MinDistance:float", "MaxDistance:float",
                                         "Pan2D:float", "rolloffMode:SInt32", "BypassEffects:bool",
                                         "rolloffCustomCurve:AnimationCurve", "panLevelCustomCurve:AnimationCurve",
                                         "spreadCustomCurve:AnimationCurve" }),
              fields(source));
}

// Values are put straight into the fields, as damaged data would arrive. Finite ones move to the
// nearest limit, and NaN or infinity gives way to the default, because a plain comparison is false
// for NaN and would let it through.
TEST_F(AudioFilterTest, ConsistencyChecksHoldTheRangesAndMendDamagedValues)
{
    const float nan = std::nanf("");
    AudioEchoFilter& echo = Add<AudioEchoFilter>(*go);
    const struct
    {
        uint32_t delay;
        float decay;
        uint32_t expectDelay;
        float expectDecay;
    } echoes[] = { { 3, 2.0f, 10, 1.0f }, { 9000, -1.0f, 5000, 0.0f }, { 700, nan, 700, 0.5f } };
    // Delay 3 rises to 10 and 9000 falls to 5000. In the last row the delay of 700 is kept while
    // only the NaN decay is replaced, so one bad field doesn't reset its neighbour.
    for (const auto& c : echoes)
    {
        echo.m_Delay = c.delay;
        echo.m_DecayRatio = c.decay;
        echo.CheckConsistency();
        EXPECT_EQ(c.expectDelay, echo.m_Delay);
        EXPECT_EQ(c.expectDecay, echo.m_DecayRatio);
    }
    AudioReverbFilter& reverb = Add<AudioReverbFilter>(*go);
    reverb.m_RoomRolloff = 12.0f;
    reverb.m_LFReference = 5000.0f;
    // Infinity becomes the default 5000 and not the upper limit, whereas the finite decay time of
    // 0 is merely raised to 0.1.
    reverb.m_HFReference = INFINITY;
    reverb.m_DecayTime = 0.0f;
    reverb.CheckConsistency();
    EXPECT_EQ(10.0f, reverb.m_RoomRolloff);
    EXPECT_EQ(5000.0f, reverb.m_LFReference);
    EXPECT_EQ(5000.0f, reverb.m_HFReference);
    EXPECT_EQ(0.1f, reverb.m_DecayTime);
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(*go);
    lowPass.m_CutoffFrequency = 5.0f;
    lowPass.m_LowpassResonanceQ = nan;
    lowPass.CheckConsistency();
    EXPECT_EQ(10.0f, lowPass.m_CutoffFrequency);
    EXPECT_EQ(1.0f, lowPass.m_LowpassResonanceQ);
}

// Spells out four rows in full and checks the columns that hold one value throughout the table in
// every row. It needs no manager, since the table is plain data.
TEST(ReverbPresetTable, RowsAndTheConstantsOfEveryRow)
{
    struct Row
    {
        // The environment number runs one behind the index: preset 9 is environment 8, and preset
        // 0 has -1.
        int index, environment;
        float envSize, envDiffusion;
        int room, roomHF;
        float decay, decayHF;
        int reflections;
        float reflectionsDelay;
        int reverb;
        float reverbDelay, echoTime, echoDepth, modulationTime, modulationDepth, diffusion, density;
        unsigned flags;
    };
    const Row rows[] = {
        { 0, -1, 7.5f, 1, -10000, -10000, 1, 1, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 0.25f, 0, 0, 0, 0x33f },
        { 1, 0, 7.5f, 1, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f },
        { 9, 8, 14.6f, 1, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0, 0.25f, 0, 100, 100, 0x1f },
        { 26, 25, 1, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0, 4, 1, 100, 100, 0x1f },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.index);
        const FMOD_REVERB_PROPERTIES& p = ReverbPresetTable[row.index];
        // Floats are compared exactly on purpose: the table should hold the very same literals,
        // with no arithmetic in between.
        EXPECT_EQ(row.environment, p.Environment);
        EXPECT_EQ(row.envSize, p.EnvSize);
        EXPECT_EQ(row.envDiffusion, p.EnvDiffusion);
        EXPECT_EQ(row.room, p.Room);
        EXPECT_EQ(row.roomHF, p.RoomHF);
        EXPECT_EQ(row.decay, p.DecayTime);
        EXPECT_EQ(row.decayHF, p.DecayHFRatio);
        EXPECT_EQ(row.reflections, p.Reflections);
        EXPECT_EQ(row.reflectionsDelay, p.ReflectionsDelay);
        EXPECT_EQ(row.reverb, p.Reverb);
        EXPECT_EQ(row.reverbDelay, p.ReverbDelay);
        EXPECT_EQ(row.echoTime, p.EchoTime);
        EXPECT_EQ(row.echoDepth, p.EchoDepth);
        EXPECT_EQ(row.modulationTime, p.ModulationTime);
        EXPECT_EQ(row.modulationDepth, p.ModulationDepth);
        EXPECT_EQ(row.diffusion, p.Diffusion);
        EXPECT_EQ(row.density, p.Density);
        EXPECT_EQ(row.flags, p.Flags);
    }
    // The bound is inclusive, so the row at index kReverbPresetCount is checked too.
    for (int i = 0; i <= kReverbPresetCount; ++i)
    {
        SCOPED_TRACE(i);
        const FMOD_REVERB_PROPERTIES& p = ReverbPresetTable[i];
        EXPECT_EQ(0, p.Instance);
        EXPECT_EQ(0, p.RoomLF);
        EXPECT_EQ(1.0f, p.DecayLFRatio);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(0.0f, p.ReflectionsPan[k]);
            EXPECT_EQ(0.0f, p.ReverbPan[k]);
        }
        EXPECT_EQ(-5.0f, p.AirAbsorptionHF);
        EXPECT_EQ(5000.0f, p.HFReference);
        EXPECT_EQ(250.0f, p.LFReference);
        EXPECT_EQ(0.0f, p.RoomRolloffFactor);
    }
    // The zones' user base record is preset 0.
    EXPECT_EQ(0, std::memcmp(&ReverbPresetTable[0], &ReverbPresetTable[kReverbUserPreset], sizeof(FMOD_REVERB_PROPERTIES)));
}

// Applying under a preset overwrites the preset's fields, so a room of -500 set by hand turns back
// into preset 1's -1000. The dry level is not part of a preset and keeps its -300. Under preset
// 27, the user one, the fields are left as they are.
TEST_F(AudioFilterTest, TheReverbFilterReloadsItsPresetOnEveryApply)
{
    AudioReverbFilter& reverb = Add<AudioReverbFilter>(*go);
    reverb.SetReverbPreset(1);
    reverb.m_Room = -500.0f;
    reverb.m_DryLevel = -300.0f;
    const std::vector<std::string> applied = Applied(reverb);
    EXPECT_EQ(-1000.0f, reverb.m_Room);
    EXPECT_EQ(-300.0f, reverb.m_DryLevel);
    EXPECT_EQ("18 0 -300", applied[0]);
    EXPECT_EQ("18 1 -1000", applied[1]);
    reverb.SetReverbPreset(27);
    reverb.m_Room = -500.0f;
    // Called for its effect on the fields; the lines it returns are not needed.
    Applied(reverb);
    EXPECT_EQ(-500.0f, reverb.m_Room);
}

// Disabling sets the bypass on the existing unit. The pointer compared at the end shows that
// enabling again brings back the same unit and not a new one.
TEST_F(AudioFilterTest, DisablingBypassesWithoutLeavingTheChain)
{
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(*go);
    FMOD::DSP* dsp = lowPass.GetDSP();
    ASSERT_NE(nullptr, dsp);
    bool bypass = true;
    lowPass.SetEnabled(false);
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    lowPass.SetEnabled(true);
    dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(dsp, lowPass.GetDSP());
}

// Builds on the filter fixture for its object. Sent asks the kit's reverb what it holds, which can
// differ from the zone's own fields, and the tests below turn on that difference.
class AudioReverbZoneTest : public AudioFilterTest
{
protected:
    FMOD_REVERB_PROPERTIES Sent(AudioReverbZone& zone)
    {
        FMOD_REVERB_PROPERTIES properties = {};
        zone.GetReverb()->getProperties(&properties);
        return properties;
    }
};

TEST_F(AudioReverbZoneTest, ANewZoneSendsTheGenericPresetWithItsDistances)
{
    AudioReverbZone& zone = Add<AudioReverbZone>(*go);
    ASSERT_NE(nullptr, zone.GetReverb());
    FMOD_VECTOR position;
    float minimum = 0, maximum = 0;
    zone.GetReverb()->get3DAttributes(&position, &minimum, &maximum);
    EXPECT_EQ(10.0f, minimum);
    EXPECT_EQ(15.0f, maximum);
    const FMOD_REVERB_PROPERTIES sent = Sent(zone);
    // Compares the record as a whole, so fields without a check of their own are covered too.
    EXPECT_EQ(0, std::memcmp(&ReverbPresetTable[1], &sent, sizeof(FMOD_REVERB_PROPERTIES)));
    bool active = false;
    zone.GetReverb()->getActive(&active);
    EXPECT_TRUE(active);
    // A maximum below the minimum is raised to it: 4 becomes 10.
    zone.SetMaxDistance(4.0f);
    EXPECT_EQ(10.0f, zone.m_MaxDistance);
}

// Follows one zone through its presets in sequence, so each step starts from the fields the step
// before has left.
TEST_F(AudioReverbZoneTest, PresetAndUserPresetCases)
{
    AudioReverbZone& zone = Add<AudioReverbZone>(*go);
    // A field changed under a preset is kept but not sent.
    zone.m_Room = -500;
    zone.ClampProperties();
    zone.ApplyToReverb();
    // Preset 1's table value goes out, although the zone's field says -500.
    EXPECT_EQ(-1000, Sent(zone).Room);
    // The user preset sends it on the base record.
    zone.SetReverbPreset(27);
    FMOD_REVERB_PROPERTIES user = Sent(zone);
    // The base record, row 0 of the table, has a room of -10000, so -500 shows the field laid over
    // it, while the environment, flags and size that follow come from the row itself.
    EXPECT_EQ(-500, user.Room);
    EXPECT_EQ(-1, user.Environment);
    EXPECT_EQ(0x33fu, user.Flags);
    EXPECT_EQ(7.5f, user.EnvSize);
    // The cave preset reloads the fields and is sent at once.
    zone.SetReverbPreset(9);
    EXPECT_EQ(0, zone.m_RoomHF);
    EXPECT_EQ(2.91f, zone.m_DecayTime);
    const FMOD_REVERB_PROPERTIES cave = Sent(zone);
    EXPECT_EQ(0, std::memcmp(&ReverbPresetTable[9], &cave, sizeof(FMOD_REVERB_PROPERTIES)));
    // Numbers outside the table act like the user preset: the environment is row 0's -1, and the
    // room is the zone's own.
    for (int preset : { -1, 40 })
    {
        zone.SetReverbPreset(preset);
        EXPECT_EQ(-1, Sent(zone).Environment) << preset;
        EXPECT_EQ(zone.m_Room, Sent(zone).Room) << preset;
    }
    zone.m_Diffusion = 50.0f;
    zone.m_ReflectionsDelay = 1.0f;
    // Has to run before the apply, or the delay of 1.0 would be sent; it is cut to 0.3, while a
    // diffusion of 50 lies in range and passes unchanged. Both arrive because the last preset set,
    // 40, sends the zone's fields.
    zone.ClampProperties();
    zone.ApplyToReverb();
    EXPECT_EQ(50.0f, Sent(zone).Diffusion);
    EXPECT_FLOAT_EQ(0.3f, Sent(zone).ReflectionsDelay);
    // Disabling keeps the reverb, inactive.
    zone.SetEnabled(false);
    ASSERT_NE(nullptr, zone.GetReverb());
    // Starts as true, so the false expected below can only come from the kit.
    bool active = true;
    zone.GetReverb()->getActive(&active);
    EXPECT_FALSE(active);
}

TEST_F(AudioFilterTest, AFilterAddedWhileASourcePlaysActsFromTheNextTickAndGoesWithItsComponent)
{
    AudioClip& clip = MakeClip(audiotest::Sine(8000.0, 2.0, 1, 48000, 0.5f), 0, false);
    AudioSource& source = MakeSource(*go, &clip);
    source.Play(0);
    // The first frame is thrown away, so that the dry level is measured on a sound already under
    // way.
    Frame();
    const double dry = audiotest::Rms(audiotest::Channel(Frame(), 2, 0));
    ASSERT_GT(dry, 0.1);
    AudioLowPassFilter& lowPass = Add<AudioLowPassFilter>(*go);
    lowPass.m_CutoffFrequency = 500.0f;
    // The cutoff was written straight to its field, so the kit doesn't know of it until this call.
    lowPass.ApplyParameters();
    int units = 0;
    source.GetWetGroup()->getNumDSPs(&units);
    EXPECT_EQ(1, units);
    // The tick after the next frame: OpenAL moves to the new filter over one block.
    Frame();
    // The tone at 8000 Hz lies four octaves above the 500 Hz cutoff. -12 dB asks for no more than
    // about a quarter of the dry amplitude.
    EXPECT_LE(audiotest::Decibels(audiotest::Rms(audiotest::Channel(Frame(), 2, 0)) / dry), -12.0);
    // The filter's unit goes with it: the sound is dry again.
    go->RemoveComponentAtIndex(go->GetComponentCount() - 1);
    // Takes the filter off the fixture's list, as this test destroys it; left there, it would be
    // destroyed a second time in the tear-down.
    m_Components.pop_back();
    DestroySingleObject(&lowPass);
    source.GetWetGroup()->getNumDSPs(&units);
    EXPECT_EQ(0, units);
    Frame();
    // 0.1 dB is a difference of about one percent, so the level must be back where it was before
    // the filter came.
    EXPECT_NEAR(audiotest::Decibels(audiotest::Rms(audiotest::Channel(Frame(), 2, 0)) / dry), 0.0, 0.1);
}
} // namespace
