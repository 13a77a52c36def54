#pragma once
// Audio filter components: each owns one DSP unit of the audio kit, made by
// the kit's DSP type number, and writes its serialized values into the
// unit's parameters. The source on the same game object connects the units
// into its wet group in component order; a listener's act on the whole mix.
// A disabled filter keeps its unit connected and bypassed.
#include "Runtime/Audio/AudioTransfer.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/GameCode/Behaviour.h"

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioFilter(BaseAllocator* allocator, int mode);
    ~AudioFilter() override;

    void PostLoad(int mode) override;
    // The behaviour's per-frame operation is the filter's apply: no update
    // list ever calls it, since a filter joins none.
    void Update() override { ApplyParameters(); }
    virtual void ApplyParameters() {}
    void AddToManager() override;
    void RemoveFromManager() override;

    void CreateDSP();
    FMOD::DSP* GetDSP();
    void ReleaseDSP();
    int GetDSPType() const { return m_DSPType; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

protected:
    void SetParameter(int index, float value);
    int m_DSPType;
    FMOD::DSP* m_DSP;
};

#define AUDIO_FILTER_CLASS(NAME)                                                                                       \
    DECLARE_OBJECT_CLASS(NAME, AudioFilter)                                                                            \
    DECLARE_OBJECT_SERIALIZE()                                                                                         \
public:                                                                                                                \
    NAME(BaseAllocator* allocator, int mode);                                                                          \
    void Reset() override;                                                                                             \
    void CheckConsistency() override;                                                                                  \
    void ApplyParameters() override;

class AudioLowPassFilter : public AudioFilter
{
    AUDIO_FILTER_CLASS(AudioLowPassFilter)
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
        transfer.Transfer(lowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    }
    float m_CutoffFrequency;
    float m_LowpassResonanceQ;
    AnimationCurve lowpassLevelCustomCurve;
};

class AudioHighPassFilter : public AudioFilter
{
    AUDIO_FILTER_CLASS(AudioHighPassFilter)
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
        transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
    }
    float m_CutoffFrequency;
    float m_HighpassResonanceQ;
};

class AudioEchoFilter : public AudioFilter
{
    AUDIO_FILTER_CLASS(AudioEchoFilter)
    // Serialized in another order than the unit's parameters.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferAsType(transfer, m_Delay, "m_Delay", "unsigned int");
        transfer.Transfer(m_DecayRatio, "m_DecayRatio");
        transfer.Transfer(m_WetMix, "m_WetMix");
        transfer.Transfer(m_DryMix, "m_DryMix");
    }
    uint32_t m_Delay;
    float m_DecayRatio;
    float m_WetMix;
    float m_DryMix;
};

class AudioDistortionFilter : public AudioFilter
{
    AUDIO_FILTER_CLASS(AudioDistortionFilter)
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
    }
    float m_DistortionLevel;
};

class AudioChorusFilter : public AudioFilter
{
    AUDIO_FILTER_CLASS(AudioChorusFilter)
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DryMix, "m_DryMix");
        transfer.Transfer(m_WetMix1, "m_WetMix1");
        transfer.Transfer(m_WetMix2, "m_WetMix2");
        transfer.Transfer(m_WetMix3, "m_WetMix3");
        transfer.Transfer(m_Delay, "m_Delay");
        transfer.Transfer(m_Rate, "m_Rate");
        transfer.Transfer(m_Depth, "m_Depth");
        transfer.Transfer(m_FeedBack, "m_FeedBack");
    }
    float m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth, m_FeedBack;
};

// The 27 reverb presets of the kit, in its order, and the zones' user base
// record (a 28th, equal to preset 0).
enum { kReverbPresetCount = 27, kReverbUserPreset = 27 };
extern const FMOD_REVERB_PROPERTIES ReverbPresetTable[kReverbPresetCount + 1];

class AudioReverbFilter : public AudioFilter
{
    AUDIO_FILTER_CLASS(AudioReverbFilter)
    void LoadPreset();
    void SetReverbPreset(int preset);
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DryLevel, "m_DryLevel");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
        transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    }
    float m_DryLevel, m_Room, m_RoomHF, m_RoomRolloff, m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel, m_ReverbLevel,
        m_ReverbDelay, m_Diffusion, m_Density, m_HFReference, m_RoomLF, m_LFReference, m_ReflectionsDelay;
    int m_ReverbPreset;
};

#undef AUDIO_FILTER_CLASS

class GameObject;
// Releases the DSP unit of every audio filter on the game object (none for null).
void ReleaseAudioFilterDSPs(GameObject* gameObject);

// A non-finite value takes the default, then the value is held to the range.
float ClampAudioField(float value, float fallback, float low, float high);
