/*
 * Declares a sound-playing component whose state falls into two groups: settings that Transfer
 * reads or writes by name, and run-time state such as channels, groups and the pause flag, which
 * it leaves out. Update and FixedUpdate just forward to the two audio update methods. The setters
 * for rolloff mode, play on awake and velocity update mode only store their value, so a change
 * there has no effect until other code reads the field. The static callbacks carry no object and
 * have to find the source from their arguments.
 */
#pragma once
// The component that plays sound: one clip on its main kit channel, and any
// number of one-shots, each on a channel of its own, all routed through the
// source's "Dry Group" and "Wet Group". Its settings are pushed to every
// channel it owns whenever they change; every frame (or fixed step) it hands
// the kit its channels' 3D state and drives its distance curves.
#include "Runtime/Audio/AudioTransfer.h"
#include <cstdint>
#include <list>
#include <memory>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Math/Vector3.h"

class AudioSource;

// Plain record of a single one-shot. It has no destructor of its own, so freeing a record does not
// stop its channel.
struct OneShotChannel
{
    FMOD::Channel* channel = nullptr;
    PPtr<AudioClip> clip;
    float volumeScale = 1.0f;
    // Non-owning back pointer: it does not keep the source alive, so a record must not be used
    // after its source is gone.
    AudioSource* source = nullptr;
};

class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioSource(BaseAllocator* allocator, int mode);
    ~AudioSource() override;
    static void InitializeClass();

    void Reset() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Deactivate(int mode) override;
    void Update() override { PerFrameAudioUpdate(); }
    void FixedUpdate() override { FixedStepAudioUpdate(); }
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- Playback
    void Play(uint64_t delay);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Pause();
    void Stop();
    bool IsPlaying() const;
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const { return m_AudioClip; }
    float GetTime() const;
    void SetTime(float seconds);
    unsigned int GetTimeSamples() const;
    void SetTimeSamples(unsigned int samples);

    // --- Settings
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPan(float pan);
    float GetPan() const { return m_Pan2D; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetBypassEffects(bool bypass);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    // The class has no float field for pan level or spread; what it stores for them are
    // m_PanLevelCustomCurve and m_SpreadCustomCurve.
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float degrees);
    // The curve getters return the live curve by mutable reference, so an edit changes the stored
    // curve at once and the source is not told of it.
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }

    void PushSettingsToChannels();
    bool AttachChannel(FMOD::Channel* channel);
    void ReleaseKitResources();

    // --- 3D
    void PerFrameAudioUpdate();
    void FixedStepAudioUpdate();
    void UpdatePlayingChannels();
    bool UpdateChannel3D(FMOD::Channel* channel);
    void ConnectFilterChain();
    // Static, so there is no this pointer: the curve to evaluate belongs to whichever source owns
    // the channel passed in.
    static float DistanceRolloffCallback(FMOD::Channel* channel, float distance);
    static AudioSource* ChannelOwnerFromUserData(void* userData);

    FMOD::Channel* GetMainChannel() const { return m_Channel; }
    bool GetPausedFlag() const { return m_Paused; }
    // Counts the records in m_OneShots only; the main channel is held apart in m_Channel and adds
    // nothing here.
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    // Order and name strings together define the stored layout. The strings do not follow the
    // member names ("Loop" for m_Loop, "m_audioClip" for m_AudioClip), so renaming a member is
    // harmless while changing a string alters the format.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_AudioClip, "m_audioClip", 2);
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 2048);
        // A lone bool would leave the following float at an unaligned offset; the two later Align
        // calls do the same after their bools.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_Loop, "Loop");
        transfer.Transfer(m_Mute, "Mute");
        transfer.Align();
        transfer.Transfer(m_Priority, "Priority");
        transfer.Transfer(m_DopplerLevel, "DopplerLevel");
        transfer.Transfer(m_MinDistance, "MinDistance");
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(m_Pan2D, "Pan2D");
        // Goes through the helper so that the type tree says "SInt32"; m_Priority, also an int,
        // uses the plain call and keeps the default type name.
        TransferAsType(transfer, m_RolloffMode, "rolloffMode", "SInt32");
        transfer.Transfer(m_BypassEffects, "BypassEffects");
        transfer.Align();
        transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
        transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
        transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    }

    ListNode<AudioSource> m_Node;
    ScheduledStartEntry m_ScheduledNode;

private:
    // Has the (Object*, void*) shape of a delayed call, like PollDownload in WWWDownload.cpp, so
    // the source arrives as its base class.
    static void DelayedPlayOnAwake(Object* object, void* userData);
    // Routes a channel; a channel that cannot be routed is stopped.
    bool AttachOrStop(FMOD::Channel* channel);
    void ReleaseGroups();
    void SetupGroups();
    void ResetCurves();
    // Declared without a body, so the definition has to be visible wherever it is instantiated.
    template<class Apply> void ForEachOneShot(Apply apply);

    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    int m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan2D;
    int m_RolloffMode;
    bool m_BypassEffects;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;

    // From here down nothing passes through Transfer. These values are not saved with the source,
    // and the scalars and raw pointers have no initialisers here, so the constructor has to set
    // them.
    bool m_IgnoreListenerVolume;
    int m_VelocityUpdateMode;
    float m_ConeInsideAngle;
    float m_ConeOutsideAngle;
    float m_ConeOutsideVolume;
    // Separate from m_OneShots: work meant for every channel has to cover this pointer and the
    // list.
    FMOD::Channel* m_Channel;
    // Each record is allocated on its own, so its address stays valid while other one-shots come
    // and go; erasing an entry frees its record.
    std::list<std::unique_ptr<OneShotChannel>> m_OneShots;
    FMOD::ChannelGroup* m_DryGroup;
    FMOD::ChannelGroup* m_WetGroup;
    Vector3f m_LastPosition;
    unsigned int m_PendingSamplePosition;
    bool m_Paused;
};
