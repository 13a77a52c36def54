/*
 * Builds FMOD effect units on demand and keeps their parameters in step with the components'
 * fields. A subclass constructor picks the unit type and calls Reset for its defaults;
 * CheckConsistency holds the values to their ranges, and ApplyParameters sends them through
 * SetParameter by index. Code that connects units goes through GetDSP, which makes a missing unit
 * and fills in its parameters. Disabling a filter only switches the bypass on, so the unit lives
 * until ReleaseDSP or the destructor. The reverb adds one step: a chosen preset is copied over its
 * fields before each send.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <cmath>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"

IMPLEMENT_CLASS(AudioFilter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
IMPLEMENT_CLASS(AudioLowPassFilter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
IMPLEMENT_CLASS(AudioHighPassFilter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_CLASS(AudioEchoFilter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_CLASS(AudioDistortionFilter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_CLASS(AudioChorusFilter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_CLASS(AudioReverbFilter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

namespace
{
// Instance, Environment, EnvSize, EnvDiffusion, Room, RoomHF, RoomLF,
// DecayTime, DecayHFRatio, DecayLFRatio, Reflections, ReflectionsDelay,
// ReflectionsPan, Reverb, ReverbDelay, ReverbPan, EchoTime, EchoDepth,
// ModulationTime, ModulationDepth, AirAbsorptionHF, HFReference,
// LFReference, RoomRolloffFactor, Diffusion, Density, Flags.
#define PRESET(env, size, diffusion, room, roomHF, decay, decayHF, reflections, reflectionsDelay, reverb,               \
               reverbDelay, echoTime, echoDepth, modTime, modDepth, diff, dens, flags)                                 \
    { 0,        env,         size,     diffusion, room, roomHF,    0,          decay,   decayHF, 1.0f, reflections,    \
      reflectionsDelay, { 0, 0, 0 }, reverb, reverbDelay, { 0, 0, 0 }, echoTime, echoDepth, modTime, modDepth, -5.0f,  \
      5000.0f,  250.0f,      0.0f,     diff,      dens, flags }
} // namespace

// Rows are read by position, with m_ReverbPreset as the index, so inserting or reordering rows
// changes what stored preset numbers select. In rows 0 to 26 the environment number is the index
// less one: index 6 holds environment 5, with a decay of 2.31 s. The macro fixes the columns that
// do not vary, among them RoomLF at 0, HFReference at 5000 and LFReference at 250.
const FMOD_REVERB_PROPERTIES ReverbPresetTable[kReverbPresetCount + 1] = {
    PRESET(-1, 7.5f, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0x33f),
    PRESET(0, 7.5f, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(1, 1.4f, 1.0f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(2, 1.9f, 1.0f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(3, 1.4f, 1.0f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 60.0f, 0x3f),
    PRESET(4, 2.5f, 1.0f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(5, 11.6f, 1.0f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(6, 21.6f, 1.0f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(7, 19.6f, 1.0f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(8, 14.6f, 1.0f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1f),
    PRESET(9, 36.2f, 1.0f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(10, 50.3f, 1.0f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(11, 1.9f, 1.0f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(12, 1.8f, 1.0f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(13, 13.5f, 1.0f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(14, 7.5f, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.125f, 0.95f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(15, 38.0f, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.125f, 1.0f, 0.25f, 0.0f, 79.0f, 100.0f, 0x3f),
    PRESET(16, 7.5f, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 50.0f, 100.0f, 0x3f),
    PRESET(17, 100.0f, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 1.0f, 0.25f, 0.0f, 27.0f, 100.0f, 0x1f),
    PRESET(18, 17.5f, 1.0f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.125f, 0.7f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    PRESET(19, 42.5f, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 1.0f, 0.25f, 0.0f, 21.0f, 100.0f, 0x3f),
    PRESET(20, 8.3f, 1.0f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1f),
    PRESET(21, 1.7f, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 0.25f, 0.0f, 80.0f, 60.0f, 0x3f),
    PRESET(22, 1.8f, 1.0f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 0.25f, 0.0f, 1.18f, 0.348f, 100.0f, 100.0f, 0x3f),
    PRESET(23, 1.9f, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 0.25f, 1.0f, 100.0f, 100.0f, 0x1f),
    PRESET(24, 1.8f, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 1.0f, 0.81f, 0.31f, 100.0f, 100.0f, 0x1f),
    PRESET(25, 1.0f, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 4.0f, 1.0f, 100.0f, 100.0f, 0x1f),
    // The zones' user base record: preset 0 again.
    PRESET(-1, 7.5f, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0x33f),
};
#undef PRESET

// The fallback goes through the same clamp, so the result is in range whenever low <= high. With a
// fallback of 5000 and a range of 10 to 22000, 30000 gives 22000 and 3 gives 10, while NaN and
// both infinities give 5000.
float ClampAudioField(float value, float fallback, float low, float high)
{
    // Must come before the comparisons: NaN is neither below low nor above high, so the clamp
    // alone would let it through.
    if (!std::isfinite(value))
        value = fallback;
    return value < low ? low : (value > high ? high : value);
}

// Leaves the components in place with no unit, so a later GetDSP builds a fresh one. Running it
// twice does no harm, since ReleaseDSP skips a filter whose unit is already gone.
void ReleaseAudioFilterDSPs(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        // The class test covers derived classes, which is what makes the static cast valid.
        if (component != nullptr && component->IsDerivedFromClassID(ClassID(AudioFilter)))
            static_cast<AudioFilter*>(component)->ReleaseDSP();
    }
}

// --- The base

AudioFilter::AudioFilter(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_DSPType(FMOD_DSP_TYPE_UNKNOWN)
    , m_DSP(nullptr)
{
}

AudioFilter::~AudioFilter()
{
    // Does nothing if the unit was already released, as happens when AudioManager::CloseFMOD has
    // gone through the listeners' filters.
    ReleaseDSP();
}

// Sends freshly loaded values to a unit that already exists. Without one the writes are dropped,
// and GetDSP or AddToManager sends them once the unit is made.
void AudioFilter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    ApplyParameters();
}

// Creates the unit but writes no parameters, so both callers follow it with ApplyParameters. It
// may leave m_DSP null, when there is no manager, no FMOD system or the creation fails; nothing
// remembers the failure, so the next call tries again.
void AudioFilter::CreateDSP()
{
    if (m_DSP != nullptr)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    if (manager->GetFMODSystem()->createDSPByType(m_DSPType, &m_DSP) != FMOD_OK)
    {
        // Keeps the rule that a non-null m_DSP is a usable unit, whatever the failed call wrote
        // there.
        m_DSP = nullptr;
        return;
    }
    // A unit can be requested while the filter is disabled, so it starts out bypassed in that case
    // instead of colouring the sound.
    m_DSP->setBypass(!GetEnabled());
}

// Can return null, so callers must test the result. Parameters are written here only when the unit
// has just been made; later field changes need their own ApplyParameters call.
FMOD::DSP* AudioFilter::GetDSP()
{
    if (m_DSP == nullptr)
    {
        CreateDSP();
        if (m_DSP != nullptr)
            ApplyParameters();
    }
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
        m_DSP->release();
    // Clearing the pointer makes a second release harmless and lets CreateDSP build a new unit.
    m_DSP = nullptr;
}

// Enabling reuses a unit left over from an earlier enable. CreateDSP returns early for such a unit
// without touching its bypass, so the bypass is cleared explicitly below.
void AudioFilter::AddToManager()
{
    CreateDSP();
    ApplyParameters();
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

// The unit keeps its parameters and its place in the chain, so enabling the filter again needs no
// reconnection.
void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

// The index is FMOD's parameter number for this unit type, so the same index means different
// things in different subclasses. With no unit the value is dropped here but stays in the
// component's field.
void AudioFilter::SetParameter(int index, float value)
{
    if (m_DSP != nullptr)
        m_DSP->setParameter(index, value);
}

// --- Low-pass

AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, int mode) : AudioFilter(allocator, mode)
{
    // Has to be set before the first CreateDSP, because the base constructor leaves the type
    // unknown. The subclasses below follow the same pattern.
    m_DSPType = FMOD_DSP_TYPE_LOWPASS;
    // The fields have no initialisers, so this call gives them their first values. Inside a
    // constructor it runs this class's Reset, not one from a further derived class.
    Reset();
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    lowpassLevelCustomCurve = AnimationCurve();
}

// Each fallback equals the default in Reset, so a damaged value returns to the default while a
// finite one outside the range goes to the nearest limit.
void AudioLowPassFilter::CheckConsistency()
{
    m_CutoffFrequency = ClampAudioField(m_CutoffFrequency, 5000.0f, 10.0f, 22000.0f);
    m_LowpassResonanceQ = ClampAudioField(m_LowpassResonanceQ, 1.0f, 1.0f, 10.0f);
}

// Sends the cutoff as parameter 0 and the resonance as 1. The custom curve is not sent here, as
// the unit takes single numbers.
void AudioLowPassFilter::ApplyParameters()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_LowpassResonanceQ);
}

// --- High-pass

AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, int mode) : AudioFilter(allocator, mode)
{
    m_DSPType = FMOD_DSP_TYPE_HIGHPASS;
    Reset();
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

// Uses the same limits as the low-pass filter: 10 to 22000 Hz for the cutoff and 1 to 10 for the
// resonance.
void AudioHighPassFilter::CheckConsistency()
{
    m_CutoffFrequency = ClampAudioField(m_CutoffFrequency, 5000.0f, 10.0f, 22000.0f);
    m_HighpassResonanceQ = ClampAudioField(m_HighpassResonanceQ, 1.0f, 1.0f, 10.0f);
}

void AudioHighPassFilter::ApplyParameters()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}

// --- Echo

AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, int mode) : AudioFilter(allocator, mode)
{
    m_DSPType = FMOD_DSP_TYPE_ECHO;
    Reset();
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = 1.0f;
    m_DryMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    // The delay is an unsigned count of milliseconds, so it needs no test for non-finite values: 0
    // becomes 10 and 9000 becomes 5000.
    m_Delay = m_Delay < 10 ? 10 : (m_Delay > 5000 ? 5000 : m_Delay);
    m_DecayRatio = ClampAudioField(m_DecayRatio, 0.5f, 0.0f, 1.0f);
    m_WetMix = ClampAudioField(m_WetMix, 1.0f, 0.0f, 1.0f);
    m_DryMix = ClampAudioField(m_DryMix, 1.0f, 0.0f, 1.0f);
}

void AudioEchoFilter::ApplyParameters()
{
    // Parameter 2, the unit's channel count, stays the kit's.
    SetParameter(0, static_cast<float>(m_Delay));
    SetParameter(1, m_DecayRatio);
    // Dry comes before wet in the unit's numbering, the reverse of the field order; swapping the
    // two indices would exchange the mixes.
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}

// --- Distortion

AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, int mode) : AudioFilter(allocator, mode)
{
    m_DSPType = FMOD_DSP_TYPE_DISTORTION;
    Reset();
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    m_DistortionLevel = ClampAudioField(m_DistortionLevel, 0.5f, 0.0f, 1.0f);
}

// The unit has this single parameter, the distortion level from 0 to 1.
void AudioDistortionFilter::ApplyParameters()
{
    SetParameter(0, m_DistortionLevel);
}

// --- Chorus

AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, int mode) : AudioFilter(allocator, mode)
{
    m_DSPType = FMOD_DSP_TYPE_CHORUS;
    Reset();
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = 0.5f;
    m_WetMix1 = 0.5f;
    m_WetMix2 = 0.5f;
    m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
    m_FeedBack = 0.0f;
}

// The delay has a lower limit of 0.1 ms rather than zero; the mixes, depth and feedback are
// fractions from 0 to 1, and the rate goes up to 20 Hz.
void AudioChorusFilter::CheckConsistency()
{
    m_DryMix = ClampAudioField(m_DryMix, 0.5f, 0.0f, 1.0f);
    m_WetMix1 = ClampAudioField(m_WetMix1, 0.5f, 0.0f, 1.0f);
    m_WetMix2 = ClampAudioField(m_WetMix2, 0.5f, 0.0f, 1.0f);
    m_WetMix3 = ClampAudioField(m_WetMix3, 0.5f, 0.0f, 1.0f);
    m_Delay = ClampAudioField(m_Delay, 40.0f, 0.1f, 100.0f);
    m_Rate = ClampAudioField(m_Rate, 0.8f, 0.0f, 20.0f);
    m_Depth = ClampAudioField(m_Depth, 0.03f, 0.0f, 1.0f);
    m_FeedBack = ClampAudioField(m_FeedBack, 0.0f, 0.0f, 1.0f);
}

// The indices follow the order in which the fields are declared and serialized, so a new field
// must not shift them.
void AudioChorusFilter::ApplyParameters()
{
    SetParameter(0, m_DryMix);
    SetParameter(1, m_WetMix1);
    SetParameter(2, m_WetMix2);
    SetParameter(3, m_WetMix3);
    SetParameter(4, m_Delay);
    SetParameter(5, m_Rate);
    SetParameter(6, m_Depth);
    SetParameter(7, m_FeedBack);
}

// --- Reverb

AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, int mode) : AudioFilter(allocator, mode)
{
    m_DSPType = FMOD_DSP_TYPE_SFXREVERB;
    Reset();
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReflectionsDelay = 0.0f;
    // The user preset number lies just past the range LoadPreset accepts, so the values set above
    // stay in force.
    m_ReverbPreset = kReverbUserPreset;
}

// The levels are in millibels, a hundredth of a decibel, so -10000 is -100 dB and 0 is full level.
// Reflections may rise to 1000 and reverb to 2000; a reverb level of 5000 becomes 2000.
void AudioReverbFilter::CheckConsistency()
{
    m_DryLevel = ClampAudioField(m_DryLevel, 0.0f, -10000.0f, 0.0f);
    m_Room = ClampAudioField(m_Room, 0.0f, -10000.0f, 0.0f);
    m_RoomHF = ClampAudioField(m_RoomHF, 0.0f, -10000.0f, 0.0f);
    m_RoomRolloff = ClampAudioField(m_RoomRolloff, 10.0f, 0.0f, 10.0f);
    m_DecayTime = ClampAudioField(m_DecayTime, 1.0f, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioField(m_DecayHFRatio, 0.5f, 0.1f, 2.0f);
    m_ReflectionsLevel = ClampAudioField(m_ReflectionsLevel, -10000.0f, -10000.0f, 1000.0f);
    m_ReverbLevel = ClampAudioField(m_ReverbLevel, 0.0f, -10000.0f, 2000.0f);
    m_ReverbDelay = ClampAudioField(m_ReverbDelay, 0.04f, 0.0f, 0.1f);
    m_Diffusion = ClampAudioField(m_Diffusion, 100.0f, 0.0f, 100.0f);
    m_Density = ClampAudioField(m_Density, 100.0f, 0.0f, 100.0f);
    m_HFReference = ClampAudioField(m_HFReference, 5000.0f, 20.0f, 20000.0f);
    m_RoomLF = ClampAudioField(m_RoomLF, 0.0f, -10000.0f, 0.0f);
    m_LFReference = ClampAudioField(m_LFReference, 250.0f, 20.0f, 10000.0f);
    // The reflections delay is not held to a range, but a damaged value is mended.
    if (!std::isfinite(m_ReflectionsDelay))
        m_ReflectionsDelay = 0.0f;
}

// Copies thirteen values from the table row; the dry level and the reflections delay keep their
// own. Index 6, for instance, sets a decay time of 2.31 s, a reflections level of -711 and a
// reverb delay of 0.017 s.
void AudioReverbFilter::LoadPreset()
{
    // Stops the user preset, 27, and out-of-range numbers from a file before they index the table;
    // the fields then stay as they are.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const FMOD_REVERB_PROPERTIES& preset = ReverbPresetTable[m_ReverbPreset];
    m_Room = static_cast<float>(preset.Room);
    m_RoomHF = static_cast<float>(preset.RoomHF);
    m_RoomLF = static_cast<float>(preset.RoomLF);
    m_ReflectionsLevel = static_cast<float>(preset.Reflections);
    m_ReverbLevel = static_cast<float>(preset.Reverb);
    m_RoomRolloff = preset.RoomRolloffFactor;
    m_DecayTime = preset.DecayTime;
    m_DecayHFRatio = preset.DecayHFRatio;
    m_ReverbDelay = preset.ReverbDelay;
    m_Diffusion = preset.Diffusion;
    m_Density = preset.Density;
    m_HFReference = preset.HFReference;
    m_LFReference = preset.LFReference;
}

// Switching to the user preset leaves the previous preset's values in the fields, where they serve
// as a starting point for editing.
void AudioReverbFilter::SetReverbPreset(int preset)
{
    m_ReverbPreset = preset;
    LoadPreset();
    ApplyParameters();
}

// The preset is loaded again on each send, so while a built-in preset is selected, edits to the
// fields it covers are overwritten. Select kReverbUserPreset before setting those by hand.
void AudioReverbFilter::ApplyParameters()
{
    LoadPreset();
    // The position in the array is the unit's parameter index, which differs from the serialized
    // order: the reflections delay is index 7 here but is serialized after the other levels and
    // times.
    const float values[15] = { m_DryLevel,    m_Room,          m_RoomHF,        m_RoomRolloff,      m_DecayTime,
                               m_DecayHFRatio, m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay,
                               m_Diffusion,   m_Density,       m_HFReference,   m_RoomLF,           m_LFReference };
    for (int i = 0; i < 15; ++i)
        SetParameter(i, values[i]);
}
