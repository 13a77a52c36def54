/*
 * Plays a clip on one main channel and further clips on one-shot channels, and keeps both kinds in
 * line with the source's settings. Play and PlayOneShot get a channel from the clip, route it
 * through the source's dry or wet group, push the settings and then hand the source to the
 * manager. The setters work with or without a channel: they store the value and forward it to
 * whatever is sounding. The update passes refresh position, velocity and distance curves and drop
 * channels that have ended. Stop undoes it all, groups and list entries included.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AudioSource, &AudioSource::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

namespace
{
// A filter added after the wet group was made would otherwise stay out of it; the whole chain is
// connected again.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ConnectFilterChain();
}

float InverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the factor is 1, so a velocity is then the bare displacement.
    return time != nullptr ? time->GetInvDeltaTime() : 1.0f;
}

// Leaves a single key at time 0, the form that EvaluateAtDistance reads without evaluating and
// that the pan level and spread getters read back.
void SetCurveToConstant(AnimationCurve& curve, float value)
{
    const Keyframe key(0.0f, value);
    curve.Assign(&key, &key + 1);
}

// A one-key curve is read directly; otherwise at the distance held to the keys' times.
float EvaluateAtDistance(const AnimationCurve& curve, float distance)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    const std::pair<float, float> range = curve.GetRange();
    // With keys from 0 to 100 a distance of 250 is read at 100; a curve without keys has no range
    // to hold to.
    if (curve.GetKeyCount() > 0)
        distance = std::max(range.first, std::min(range.second, distance));
    return curve.Evaluate(distance);
}

FMOD_VECTOR ToKit(const Vector3f& v)
{
    return FMOD_VECTOR{ v.x, v.y, v.z };
}

void LogKitError(FMOD_RESULT result)
{
    ErrorString(FMOD_ErrorString(result));
}
} // namespace

void AudioSource::InitializeClass()
{
    RegisterMessageCallback(ClassID(AudioSource), kOnDidAddComponent, &OnDidAddComponent, ClassID(Component));
}

AudioSource::AudioSource(BaseAllocator* allocator, int mode)
    : AudioBehaviour(allocator, mode)
    , m_Node(this)
    , m_ScheduledNode(this)
    , m_IgnoreListenerVolume(false)
    , m_VelocityUpdateMode(0)
    , m_ConeInsideAngle(360.0f)
    , m_ConeOutsideAngle(360.0f)
    , m_ConeOutsideVolume(1.0f)
    , m_Channel(nullptr)
    , m_DryGroup(nullptr)
    , m_WetGroup(nullptr)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_PendingSamplePosition(0)
    , m_Paused(true)
{
    Reset();
    // There is no channel yet, so this merely runs the fields through the setters and their
    // limits.
    PushSettingsToChannels();
}

AudioSource::~AudioSource()
{
    // Channels carry a pointer to this source or to its one-shots as user data, which
    // DistanceRolloffCallback follows, so they must be stopped before the memory goes.
    Stop();
    ReleaseGroups();
    m_ScheduledNode.RemoveFromList();
    m_Node.RemoveFromList();
}

void AudioSource::ResetCurves()
{
    m_RolloffCustomCurve = AnimationCurve();
    SetCurveToConstant(m_PanLevelCustomCurve, 1.0f);
    SetCurveToConstant(m_SpreadCustomCurve, 0.0f);
}

void AudioSource::Reset()
{
    Super::Reset();
    m_AudioClip = PPtr<AudioClip>();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = false;
    m_Mute = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    // Mode 0 is the minimum-over-distance rolloff in DistanceRolloffCallback.
    m_RolloffMode = 0;
    m_BypassEffects = false;
    ResetCurves();
}

void AudioSource::CheckConsistency()
{
    m_Volume = ClampAudioField(m_Volume, 1.0f, 0.0f, 1.0f);
    m_Priority = std::max(0, std::min(255, m_Priority));
    m_Pitch = ClampAudioField(m_Pitch, 1.0f, -3.0f, 3.0f);
    m_DopplerLevel = ClampAudioField(m_DopplerLevel, 1.0f, 0.0f, 5.0f);
    m_MinDistance = ClampAudioField(m_MinDistance, 1.0f, 0.0f, INFINITY);
    // Uses the minimum just clamped as its lower bound, so the two lines may not change places.
    m_MaxDistance = ClampAudioField(m_MaxDistance, 500.0f, m_MinDistance, INFINITY);
    if (!std::isfinite(m_Pan2D))
        m_Pan2D = 0.0f;
    // A single key is a constant and can be held to 0..1; curves with more keys are left as they
    // are.
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        SetCurveToConstant(m_PanLevelCustomCurve, 1.0f);
    else if (m_PanLevelCustomCurve.GetKeyCount() == 1)
        SetCurveToConstant(m_PanLevelCustomCurve, ClampAudioField(m_PanLevelCustomCurve.GetKey(0).value, 1.0f, 0.0f, 1.0f));
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        SetCurveToConstant(m_SpreadCustomCurve, 1.0f);
    else if (m_SpreadCustomCurve.GetKeyCount() == 1)
        SetCurveToConstant(m_SpreadCustomCurve, ClampAudioField(m_SpreadCustomCurve.GetKey(0).value, 0.0f, 0.0f, 1.0f));
}

void AudioSource::PostLoad(int mode)
{
    Super::PostLoad(mode);
    PushSettingsToChannels();
    // Without this the first update would measure the velocity from the old position: an object
    // loaded at x = 100 with m_LastPosition at the origin and 60 updates a second would seem to
    // move at 6000 units a second.
    if (IsActive() && (mode & (0x1 | 0x4 | 0x8)) != 0)
        if (Transform* transform = QueryComponent<Transform>())
            m_LastPosition = transform->GetPosition();
}

void AudioSource::Deactivate(int mode)
{
    // Objects kept across a level load keep playing through it.
    if (mode == 1)
        return;
    Super::Deactivate(mode);
    Stop();
}

void AudioSource::AddToManager()
{
    // The start is queued instead of made here; DelayedPlayOnAwake checks the conditions again
    // when the call comes.
    if (m_PlayOnAwake && IsWorldPlaying())
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CallDelayed(&AudioSource::DelayedPlayOnAwake, this, -10.0f, nullptr, 0.0f, nullptr, 6);
}

void AudioSource::RemoveFromManager()
{
    Stop();
}

void AudioSource::DelayedPlayOnAwake(Object* object, void*)
{
    AudioSource* source = static_cast<AudioSource*>(object);
    // The source may have been started in the meantime, and Play on a sounding channel would stop
    // it and begin again.
    if (!IsWorldPlaying() || source->IsPlaying())
        return;
    if (source->IsActive() && source->m_PlayOnAwake)
        source->Play(0);
}

// --- Playback

template<class Apply>
void AudioSource::ForEachOneShot(Apply apply)
{
    // The callback must not add or erase one-shots, since that would upset this loop; code that
    // drops entries walks the list itself.
    for (std::unique_ptr<OneShotChannel>& oneShot : m_OneShots)
        apply(*oneShot);
}

void AudioSource::Play(uint64_t delay)
{
    // One-shots held by Pause resume even when the source has no clip ready and the method returns
    // below.
    ForEachOneShot([](OneShotChannel& oneShot) { oneShot.channel->setPaused(false); });
    AudioClip* clip = m_AudioClip;
    if (clip == nullptr || !clip->IsReady())
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // A paused channel goes on from where it stood, and the delay is not used. A sounding one, or
    // one whose state can't be read, is stopped in full and replaced by a new channel.
    if (m_Channel != nullptr)
    {
        bool paused = false;
        if (m_Channel->getPaused(&paused) == FMOD_OK && paused)
        {
            PushSettingsToChannels();
            m_Channel->setPaused(false);
            manager->AddPlayingSource(*this);
            return;
        }
        Stop();
    }
    m_Channel = clip->CreateChannel();
    // The bare pointer, with its lowest bit clear, marks a main channel; ChannelOwnerFromUserData
    // tells it from a one-shot by that bit.
    if (m_Channel != nullptr)
        m_Channel->setUserData(this);
    // A null channel counts as attached, so a failed CreateChannel passes this test and is caught
    // by the next one.
    if (!AttachOrStop(m_Channel))
    {
        m_Channel = nullptr;
        return;
    }
    if (m_Channel == nullptr)
        return;
    PushSettingsToChannels();
    UpdateChannel3D(m_Channel);
    // The position set by SetTime or SetTimeSamples while there was no channel. It is in samples
    // of the clip, and Play does not clear it.
    m_Channel->setPosition(m_PendingSamplePosition, FMOD_TIMEUNIT_PCM);
    // The start comes last, once routing, settings and position are in place. The delay counts
    // output samples: at 48000 Hz, 24000 is half a second.
    manager->ScheduleSourceStart(*this, delay);
    // From here IsPlaying answers true, also while the scheduled start is still to come.
    m_Paused = false;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    // Until it is moved into m_OneShots the entry belongs to this scope, so the early return frees
    // it.
    std::unique_ptr<OneShotChannel> oneShot(new OneShotChannel());
    oneShot->channel = clip.CreateChannel();
    if (!AttachOrStop(oneShot->channel))
        oneShot->channel = nullptr;
    if (oneShot->channel == nullptr)
        return;
    // Tags the entry's address in its lowest bit, which alignment leaves free: 0x5000 is stored as
    // 0x5001. DistanceRolloffCallback can then find the source from either kind of channel.
    oneShot->channel->setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(oneShot.get()) | 1u));
    oneShot->clip = PPtr<AudioClip>(&clip);
    oneShot->volumeScale = volumeScale;
    oneShot->source = this;
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = QueryComponent<Transform>())
        position = transform->GetPosition();
    const FMOD_VECTOR at = ToKit(position);
    // The channel starts with no velocity; a later UpdateChannel3D sets a real one.
    const FMOD_VECTOR still = { 0.0f, 0.0f, 0.0f };
    oneShot->channel->set3DAttributes(&at, &still);
    // Taken before the move, which leaves oneShot empty.
    FMOD::Channel* channel = oneShot->channel;
    // The entry must be in the list before the push, because the setters reach one-shots through
    // the list.
    m_OneShots.push_back(std::move(oneShot));
    PushSettingsToChannels();
    // Unpaused after the push, so that the sound does not begin with the wrong volume, pitch or
    // routing.
    channel->setPaused(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddPlayingSource(*this);
}

void AudioSource::Pause()
{
    // Makes IsPlaying ask the kit for the state instead of answering true at once.
    m_Paused = true;
    if (m_Channel != nullptr)
        m_Channel->setPaused(true);
    ForEachOneShot([](OneShotChannel& oneShot) { oneShot.channel->setPaused(true); });
}

void AudioSource::Stop()
{
    if (m_Channel != nullptr)
        m_Channel->stop();
    m_Channel = nullptr;
    ForEachOneShot([](OneShotChannel& oneShot) { oneShot.channel->stop(); });
    // Cleared after the channels have stopped, because their user data points into these entries.
    m_OneShots.clear();
    // The groups go after the channels that play in them; the next AttachChannel makes new ones.
    ReleaseGroups();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(*this);
    else
    {
        // With no manager to take the source off its lists, it unlinks both nodes itself.
        m_ScheduledNode.RemoveFromList();
        m_Node.RemoveFromList();
    }
}

void AudioSource::ReleaseGroups()
{
    // Nulling both pointers lets Stop, the destructor and ReleaseKitResources call this in a row
    // without a second release.
    if (m_WetGroup != nullptr)
        m_WetGroup->release();
    m_WetGroup = nullptr;
    if (m_DryGroup != nullptr)
        m_DryGroup->release();
    m_DryGroup = nullptr;
}

// Speaks of the main channel alone: a source with nothing but one-shots sounding reports false.
bool AudioSource::IsPlaying() const
{
    if (m_Channel == nullptr)
        return false;
    bool playing = false, paused = false;
    m_Channel->isPlaying(&playing);
    // Doubles as a test of the handle, since a channel that the kit has given up fails the query.
    if (m_Channel->getPaused(&paused) != FMOD_OK)
        return false;
    if (!m_Paused)
        return true;
    return playing && !paused;
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Setting the same clip again leaves the sound running; a different one ends the one-shots as
    // well, through Stop.
    if (PPtr<AudioClip>(clip) == m_AudioClip)
        return;
    Stop();
    m_AudioClip = PPtr<AudioClip>(clip);
}

// A live channel is asked in milliseconds, so 1500 gives 1.5. Otherwise the stored start position
// is converted by the clip's rate: 22050 samples at 44100 Hz give 0.5.
float AudioSource::GetTime() const
{
    if (m_Channel != nullptr)
    {
        unsigned int ms = 0;
        m_Channel->getPosition(&ms, FMOD_TIMEUNIT_MS);
        return ms / 1000.0f;
    }
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && clip->GetFrequency() > 0)
        return static_cast<float>(m_PendingSamplePosition) / static_cast<float>(clip->GetFrequency());
    return 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    if (m_Channel != nullptr)
    {
        m_Channel->setPosition(static_cast<unsigned int>(seconds * 1000.0f), FMOD_TIMEUNIT_MS);
        return;
    }
    AudioClip* clip = m_AudioClip;
    // Kept for the next Play, in samples: 0.5 seconds at 44100 Hz is 22050. Without a clip there
    // is no rate to convert with, so the position falls back to 0.
    m_PendingSamplePosition = clip != nullptr ? static_cast<unsigned int>(seconds * clip->GetFrequency()) : 0;
}

unsigned int AudioSource::GetTimeSamples() const
{
    if (m_Channel == nullptr)
        return m_PendingSamplePosition;
    unsigned int samples = 0;
    m_Channel->getPosition(&samples, FMOD_TIMEUNIT_PCM);
    return samples;
}

// Without a channel the value waits for Play, and GetTimeSamples reports it meanwhile.
void AudioSource::SetTimeSamples(unsigned int samples)
{
    if (m_Channel != nullptr)
        m_Channel->setPosition(samples, FMOD_TIMEUNIT_PCM);
    else
        m_PendingSamplePosition = samples;
}

// --- Settings

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::max(0.0f, std::min(1.0f, volume));
    if (m_Channel != nullptr)
        m_Channel->setVolume(m_Volume);
    // A one-shot multiplies its own scale in: volume 0.5 with scale 0.4 plays at 0.2.
    ForEachOneShot([this](OneShotChannel& oneShot) { oneShot.channel->setVolume(m_Volume * oneShot.volumeScale); });
}

void AudioSource::SetPitch(float pitch)
{
    // Pitch is a factor on the clip's own rate, so 2 plays a 44100 Hz clip at 88200. Each one-shot
    // uses the rate of its own clip. The range of -3 to 3 is applied in CheckConsistency, not
    // here.
    m_Pitch = pitch;
    AudioClip* clip = m_AudioClip;
    if (m_Channel != nullptr && clip != nullptr)
        m_Channel->setFrequency(m_Pitch * static_cast<float>(clip->GetFrequency()));
    ForEachOneShot([this](OneShotChannel& oneShot) {
        if (AudioClip* shotClip = oneShot.clip)
            oneShot.channel->setFrequency(m_Pitch * static_cast<float>(shotClip->GetFrequency()));
    });
}

void AudioSource::SetPan(float pan)
{
    if (m_Channel != nullptr)
    {
        m_Channel->setPan(pan);
        // Reads back what the kit accepted, so the field and the one-shots follow the main
        // channel. Without a channel the limits are applied by hand; SetPriority and
        // SetDopplerLevel work the same way.
        m_Channel->getPan(&m_Pan2D);
    }
    else
        m_Pan2D = std::max(-1.0f, std::min(1.0f, pan));
    ForEachOneShot([this](OneShotChannel& oneShot) { oneShot.channel->setPan(m_Pan2D); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(0.0f, distance);
    if (m_Channel != nullptr)
    {
        m_Channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
        // Both distances are read back, so the kit may change the maximum here too.
        m_Channel->get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    ForEachOneShot([this](OneShotChannel& oneShot) { oneShot.channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // Never below the minimum: 10 with a minimum of 20 becomes 20.
    m_MaxDistance = std::max(m_MinDistance, distance);
    if (m_Channel != nullptr)
    {
        m_Channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
        m_Channel->get3DMinMaxDistance(&m_MinDistance, &m_MaxDistance);
    }
    ForEachOneShot([this](OneShotChannel& oneShot) { oneShot.channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (m_Channel != nullptr)
    {
        m_Channel->setMute(mute);
        m_Channel->getMute(&m_Mute);
    }
    ForEachOneShot([this](OneShotChannel& oneShot) { oneShot.channel->setMute(m_Mute); });
}

void AudioSource::SetPriority(int priority)
{
    if (m_Channel != nullptr)
    {
        m_Channel->setPriority(priority);
        m_Channel->getPriority(&m_Priority);
    }
    else
        m_Priority = std::max(0, std::min(255, priority));
    ForEachOneShot([this](OneShotChannel& oneShot) { oneShot.channel->setPriority(m_Priority); });
}

void AudioSource::SetDopplerLevel(float level)
{
    if (m_Channel != nullptr)
    {
        m_Channel->set3DDopplerLevel(level);
        m_Channel->get3DDopplerLevel(&m_DopplerLevel);
    }
    else
        m_DopplerLevel = std::max(0.0f, std::min(5.0f, level));
    ForEachOneShot([this](OneShotChannel& oneShot) { oneShot.channel->set3DDopplerLevel(m_DopplerLevel); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_Channel != nullptr)
        m_Channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    // One-shots don't take the loop setting: UpdatePlayingChannels drops them when they end, and a
    // looping one would not end.
    ForEachOneShot([](OneShotChannel& oneShot) { oneShot.channel->setMode(FMOD_LOOP_OFF); });
}

// After false the channel has been stopped, so the caller must forget its pointer. A null channel
// gives true.
bool AudioSource::AttachOrStop(FMOD::Channel* channel)
{
    if (AttachChannel(channel))
        return true;
    // A channel the kit would not route still holds a voice: give it back.
    if (channel != nullptr)
        channel->stop();
    return false;
}

// Also serves to route all channels anew. AttachChannel picks the group from the flag, and a
// channel that can't be routed is dropped from the source.
void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    if (m_Channel != nullptr && !AttachOrStop(m_Channel))
        m_Channel = nullptr;
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        if (!AttachOrStop((*it)->channel))
            it = m_OneShots.erase(it);
        else
            ++it;
    }
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    // The parent group is chosen inside AttachChannel, so sounding channels have to be attached
    // again for the flag to take effect.
    SetBypassEffects(m_BypassEffects);
}

float AudioSource::GetPanLevel() const
{
    // Shows the first key alone, whatever the curve does at other distances.
    return m_PanLevelCustomCurve.GetKeyCount() > 0 ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetPanLevel(float level)
{
    // Replaces the whole curve, a distance-dependent one too; a channel picks up the value at its
    // next UpdateChannel3D.
    SetCurveToConstant(m_PanLevelCustomCurve, ClampAudioField(level, 1.0f, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() > 0 ? 360.0f * m_SpreadCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetSpread(float degrees)
{
    // The curve holds spread as a fraction of a full circle: 90 degrees is stored as 0.25, and
    // GetSpread turns it back into 90.
    SetCurveToConstant(m_SpreadCustomCurve, ClampAudioField(degrees, 0.0f, 0.0f, 360.0f) / 360.0f);
}

// Sends the fields through their own setters, so a new channel gets the same limits and read-backs
// as a later change. One-shots are covered as well, which is why PlayOneShot can use it.
void AudioSource::PushSettingsToChannels()
{
    if (m_Channel != nullptr)
    {
        m_Channel->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
        m_Channel->get3DConeSettings(&m_ConeInsideAngle, &m_ConeOutsideAngle, &m_ConeOutsideVolume);
    }
    ForEachOneShot([this](OneShotChannel& oneShot) {
        oneShot.channel->set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    });
    SetPriority(m_Priority);
    SetDopplerLevel(m_DopplerLevel);
    // The minimum goes first because SetMaxDistance takes it as its floor.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan2D);
    SetPitch(m_Pitch);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    // Repeats the routing for channels already attached, so a changed parent or bypass flag is
    // picked up here too.
    SetBypassEffects(m_BypassEffects);
    AudioClip* clip = m_AudioClip;
    if (clip != nullptr && m_Channel != nullptr)
        m_Channel->setMode(clip->Is3D() ? FMOD_3D : FMOD_2D);
}

// Makes the two groups on first need, hangs them under the manager's group and puts the channel
// into one of them. The result tells whether the channel was routed; with a null channel it is
// true, and the call does no more than prepare the groups.
bool AudioSource::AttachChannel(FMOD::Channel* channel)
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (m_DryGroup == nullptr && system != nullptr)
    {
        const FMOD_RESULT result = system->createChannelGroup("Dry Group", &m_DryGroup);
        if (result != FMOD_OK)
        {
            m_DryGroup = nullptr;
            LogKitError(result);
        }
    }
    if (m_WetGroup == nullptr && system != nullptr)
    {
        const FMOD_RESULT result = system->createChannelGroup("Wet Group", &m_WetGroup);
        if (result != FMOD_OK)
        {
            m_WetGroup = nullptr;
            LogKitError(result);
        }
        // A new wet group starts without the object's filters, for instance after Stop has
        // released the former one.
        ConnectFilterChain();
    }
    if (channel == nullptr)
        return true;
    if (manager == nullptr)
        return false;
    // Chosen again at each attach, so the groups move when m_IgnoreListenerVolume has changed.
    FMOD::ChannelGroup* parent = m_IgnoreListenerVolume ? manager->GetManagerGroup() : manager->GetMasterGroup();
    if (parent != nullptr)
    {
        for (FMOD::ChannelGroup* group : { m_DryGroup, m_WetGroup })
        {
            if (group == nullptr)
                continue;
            const FMOD_RESULT result = parent->addGroup(group);
            if (result != FMOD_OK)
                LogKitError(result);
        }
    }
    // Filters are added to the wet group alone, so the dry group is the way round them.
    FMOD::ChannelGroup* target = m_BypassEffects ? m_DryGroup : m_WetGroup;
    if (target == nullptr)
        return false;
    return channel->setChannelGroup(target) == FMOD_OK;
}

void AudioSource::ReleaseKitResources()
{
    Stop();
    // The filters' units are released after Stop has ended the channels and released the wet group
    // they were connected to.
    ReleaseAudioFilterDSPs(GetGameObjectPtr());
    ReleaseGroups();
}

// --- 3D

void AudioSource::PerFrameAudioUpdate()
{
    // The velocity update mode decides whether this pass does the work; the fixed-step twin asks
    // the same with 1.
    if (UpdatesInPass(m_VelocityUpdateMode, 2))
        UpdatePlayingChannels();
}

void AudioSource::FixedStepAudioUpdate()
{
    if (UpdatesInPass(m_VelocityUpdateMode, 1))
        UpdatePlayingChannels();
}

void AudioSource::UpdatePlayingChannels()
{
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        bool playing = true;
        // A failed query does not end the one-shot by itself; UpdateChannel3D then returns false
        // if the handle is invalid.
        if ((*it)->channel->isPlaying(&playing) != FMOD_OK)
            playing = true;
        if (playing && UpdateChannel3D((*it)->channel))
            ++it;
        else
        {
            (*it)->channel->stop();
            // The erase hands back the next entry, so the loop must not step on as well.
            it = m_OneShots.erase(it);
        }
    }
    if (m_Channel != nullptr)
    {
        bool paused = false;
        const FMOD_RESULT result = m_Channel->getPaused(&paused);
        // The kit has given the channel up. Forgetting it makes IsPlaying false and lets the next
        // Play create a new one.
        if (result == FMOD_ERR_INVALID_HANDLE)
            m_Channel = nullptr;
        else if (!paused)
            UpdateChannel3D(m_Channel);
    }
}

// False means the channel is null or its handle invalid, and UpdatePlayingChannels drops a
// one-shot on it. A missing Transform gives true, so the sound goes on unplaced.
bool AudioSource::UpdateChannel3D(FMOD::Channel* channel)
{
    if (channel == nullptr)
        return false;
    bool playing = false;
    if (channel->isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return false;
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return true;
    const Vector3f position = transform->GetPosition();
    // Displacement since m_LastPosition times updates per second: 0.5 units in a 0.02 second step
    // is 25 units a second.
    Vector3f velocity = (position - m_LastPosition) * InverseDeltaTime();
    const AudioManagerHooks& hooks = GetAudioManagerHooks();
    GameObject& gameObject = GetGameObject();
    // A physics body's own velocity takes the place of the measured one when the hook can supply
    // it.
    if (gameObject.QueryComponentByClassID(ClassID(Rigidbody)) != nullptr)
    {
        Vector3f bodyVelocity(0.0f, 0.0f, 0.0f);
        if (hooks.getRigidbodyVelocity != nullptr && hooks.getRigidbodyVelocity(gameObject, &bodyVelocity))
            velocity = bodyVelocity;
    }
    FMOD_VECTOR forward = ToKit(NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))));
    channel->set3DConeOrientation(&forward);
    const FMOD_VECTOR at = ToKit(position);
    const FMOD_VECTOR moving = ToKit(velocity);
    channel->set3DAttributes(&at, &moving);
    AudioManager* manager = GetAudioManagerPtr();
    if (AudioListener* listener = manager != nullptr ? manager->GetFirstListener() : nullptr)
    {
        // The pan level, spread and low-pass curves are all read at this distance from the first
        // listener.
        const float distance = Magnitude(position - listener->GetLastPosition());
        channel->set3DPanLevel(EvaluateAtDistance(m_PanLevelCustomCurve, distance));
        if (static_cast<AudioClip*>(m_AudioClip) != nullptr)
            channel->set3DSpread(EvaluateAtDistance(m_SpreadCustomCurve, distance) * 360.0f);
        AudioLowPassFilter* lowPass = static_cast<AudioLowPassFilter*>(gameObject.QueryComponentByClassID(ClassID(AudioLowPassFilter)));
        // One key or none means there is no distance curve, and the filter keeps the cutoff it
        // has.
        if (lowPass != nullptr && lowPass->lowpassLevelCustomCurve.GetKeyCount() > 1)
        {
            const float level = EvaluateAtDistance(lowPass->lowpassLevelCustomCurve, distance);
            // Level 0 gives 22000, level 0.5 gives 11005 and level 1 gives 10, so a higher level
            // muffles more.
            lowPass->m_CutoffFrequency = 22000.0f - 21990.0f * level;
            lowPass->ApplyParameters();
        }
    }
    m_LastPosition = position;
    return true;
}

AudioSource* AudioSource::ChannelOwnerFromUserData(void* userData)
{
    if (userData == nullptr)
        return nullptr;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(userData);
    // Reverses the tag set in PlayOneShot: 0x5001 has the lowest bit set, so the entry is at
    // 0x5000 and names its source. An even address is the source itself.
    if ((bits & 1u) != 0)
        return reinterpret_cast<OneShotChannel*>(bits & ~static_cast<uintptr_t>(1))->source;
    return static_cast<AudioSource*>(userData);
}

// Works out the gain for a channel at a distance by the rolloff mode of its source. A channel that
// can't be traced to a source gets 0 and is silent.
float AudioSource::DistanceRolloffCallback(FMOD::Channel* channel, float distance)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD_OK)
        return 0.0f;
    AudioSource* source = ChannelOwnerFromUserData(userData);
    if (source == nullptr)
        return 0.0f;
    AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    const float minimum = source->m_MinDistance;
    const float maximum = source->m_MaxDistance;
    switch (source->m_RolloffMode)
    {
    case 1:
    {
        // Falls in a straight line: with 1 and 5, a distance of 3 gives 0.5. Equal distances would
        // divide by zero, so they give full gain.
        const float range = maximum - minimum;
        return range > 0.0f ? (maximum - distance) / range : 1.0f;
    }
    case 2:
    {
        const AnimationCurve& curve = source->m_RolloffCustomCurve;
        if (curve.GetKeyCount() == 0)
            return curve.Evaluate(INFINITY);
        const std::pair<float, float> range = curve.GetRange();
        // Beyond the first or last key the curve is read at that key.
        return curve.Evaluate(std::max(range.first, std::min(range.second, distance)));
    }
    case 0:
    {
        // The scale stretches just the part beyond the minimum. With minimum 2, distance 6 and
        // scale 0.5 the distance becomes 4 and the gain 0.5, where scale 1 would give a third.
        if (distance > minimum && scale != 1.0f)
            distance = minimum + scale * (distance - minimum);
        // Keeps the division below from meeting a zero distance.
        distance = std::max(distance, 0.000001f);
        return minimum / distance;
    }
    default:
        return 1.0f;
    }
}

// Puts the object's filters into the wet group in component order. It runs for a new wet group and
// again when a component is added, and returns early while there is no wet group.
void AudioSource::ConnectFilterChain()
{
    if (m_WetGroup == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFromClassID(ClassID(AudioFilter)))
            continue;
        FMOD::DSP* dsp = static_cast<AudioFilter*>(component)->GetDSP();
        if (dsp == nullptr)
            continue;
        // Taken out of any chain first, so that a repeated run moves the unit instead of
        // connecting it twice. A failure is logged, and the add is still tried.
        FMOD_RESULT result = dsp->remove();
        if (result != FMOD_OK)
            LogKitError(result);
        result = m_WetGroup->addDSP(dsp, nullptr);
        if (result != FMOD_OK)
            LogKitError(result);
    }
}
