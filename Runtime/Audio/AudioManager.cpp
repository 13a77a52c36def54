/*
 * Owns the FMOD system and runs the audio passes of each frame and fixed step. PostLoad starts the
 * system through InitFMOD and SetupOutputDevice, then applies the volume and 3D settings; a
 * changed speaker mode goes through ReloadFMOD, which closes and starts it again. Sources,
 * listeners and reverb zones join intrusive lists through nodes they hold themselves, and Update
 * and FixedUpdate walk those lists. A source waiting to start sits on the scheduled list until
 * Update fixes its start time and moves it to the playing list. FMOD failures are kept in the
 * last-error fields.
 */
#include "Runtime/Audio/AudioManager.h"

#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/WWWDownload.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AudioManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

namespace
{
// Zero-initialised, so a hook is null until it is installed and must be tested before the call.
AudioManagerHooks gHooks = {};

// The lines the start-up failures are logged under.
enum
{
    kCreateLine = 134,
    kStreamBufferLine = 167,
    kCallbackLine = 178,
    kRolloffCallbackLine = 192,
    kMasterGroupLine = 203,
    kManagerGroupLine = 213,
    kNoSoundLine = 324,
    kDriverCapsLine = 341,
    kSpeakerModeLine = 360,
    kDSPBufferLine = 382,
    kInitLine = 423,
};

// Finds loaded objects by type instead of walking the manager's lists, so that shutdown also
// reaches sources, listeners and zones that are on no list but may still hold FMOD objects.
template<class T>
void CollectLoaded(std::vector<T*>& out)
{
    Object::FindObjectsOfType(out);
}
} // namespace

// Replaces the whole set. The music hook is read in SetupOutputDevice, so a change takes effect
// the next time FMOD starts.
void SetAudioManagerHooks(const AudioManagerHooks& hooks)
{
    gHooks = hooks;
}

const AudioManagerHooks& GetAudioManagerHooks()
{
    return gHooks;
}

// For callers that know the manager exists; where it may be absent, as during teardown, use the
// pointer form and test it.
AudioManager& GetAudioManager()
{
    return static_cast<AudioManager&>(GetManagerFromContext(ManagerContext::kAudioManager));
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerPtrFromContext(ManagerContext::kAudioManager));
}

// Does no FMOD work, because the speaker mode and buffer size are not loaded yet; PostLoad starts
// the system.
AudioManager::AudioManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_Volume(1.0f)
    , m_SpeedOfSound(347.0f)
    , m_DopplerFactor(1.0f)
    , m_DefaultSpeakerMode(FMOD_SPEAKERMODE_STEREO)
    , m_RolloffScale(1.0f)
    , m_DSPBufferSize(0)
    , m_CurrentVolume(1.0f)
    , m_IsPaused(false)
    , m_FMODSystem(nullptr)
    , m_MasterGroup(nullptr)
    , m_ManagerGroup(nullptr)
    , m_ActiveSpeakerMode(FMOD_SPEAKERMODE_STEREO)
    , m_DriverCaps(0)
    , m_ControlPanelSpeakerMode(FMOD_SPEAKERMODE_STEREO)
    , m_LastErrorCode(FMOD_OK)
{
}

AudioManager::~AudioManager()
{
    // Must run before the release, since the sounds, groups and units it frees belong to the
    // system. It keeps the system object itself, which is why the release follows separately.
    CloseFMOD();
    if (m_FMODSystem != nullptr)
        m_FMODSystem->release();
    m_FMODSystem = nullptr;
    m_PlayingSources.Clear();
    m_PausedSources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    m_ReverbZones.Clear();
}

void AudioManager::SetLastError(FMOD_RESULT result)
{
    m_LastErrorCode = result;
    m_LastErrorString = FMOD_ErrorString(result);
}

// The steps depend on their order, and the first one to fail logs its error and returns false.
// After such a failure the system object may still exist, so a non-null m_FMODSystem does not
// prove that the start succeeded.
bool AudioManager::InitFMOD()
{
    FMOD_Debug_SetLevel(0);
    // A reload keeps the object that CloseFMOD closed, so it is created only the first time.
    if (m_FMODSystem == nullptr)
    {
        const FMOD_RESULT result = FMOD_System_Create(&m_FMODSystem);
        if (result != FMOD_OK)
        {
            m_FMODSystem = nullptr;
            SetLastError(result);
            ErrorStringAtLine(std::string("FMOD failed to initialize ... ") + m_LastErrorString, kCreateLine);
            return false;
        }
    }
    // Comes before the channel groups because it ends with the init call, which the master group
    // needs.
    if (!SetupOutputDevice())
        return false;
    // Size of the file buffer for each stream, in raw bytes.
    FMOD_RESULT result = m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        ErrorStringAtLine(std::string("FMOD failed to initialize ... ") + m_LastErrorString, kStreamBufferLine);
        return false;
    }
    result = m_FMODSystem->setCallback(&AudioManager::SystemCallback);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        ErrorStringAtLine(std::string("FMOD failed to setup system callbacks ... ") + m_LastErrorString, kCallbackLine);
        return false;
    }
    // Hands distance attenuation to AudioSource, so that FMOD asks it for the volume of a 3D
    // channel.
    result = m_FMODSystem->set3DRolloffCallback(&AudioSource::DistanceRolloffCallback);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        ErrorStringAtLine(std::string("FMOD failed to setup channel callbacks ... ") + m_LastErrorString,
                          kRolloffCallbackLine);
        return false;
    }
    result = m_FMODSystem->getMasterChannelGroup(&m_MasterGroup);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        ErrorStringAtLine(std::string("FMOD failed to setup channel groups ... ") + m_LastErrorString, kMasterGroupLine);
        return false;
    }
    result = m_FMODSystem->createChannelGroup(nullptr, &m_ManagerGroup);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        ErrorStringAtLine(std::string("FMOD failed to setup channel groups ... ") + m_LastErrorString,
                          kManagerGroupLine);
        return false;
    }
    m_ManagerGroup->setVolume(1.0f);
    // Holds the requested mode, not the one the device was lowered to. PostLoad and SetSpeakerMode
    // compare it with the request, so storing the lowered mode would cause needless restarts on a
    // device with fewer speakers.
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

// Chooses the output, speaker mode and buffer size and then calls init. These settings have to
// reach FMOD before init, so new ones belong above that call.
bool AudioManager::SetupOutputDevice()
{
    int drivers = 0;
    m_FMODSystem->getNumDrivers(&drivers);
    // With no sound device the silent output is used, so that init and the rest of the audio code
    // can run as usual.
    if (drivers == 0)
    {
        const FMOD_RESULT result = m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        if (result != FMOD_OK)
        {
            SetLastError(result);
            ErrorStringAtLine(std::string("FMOD failed to initialize nosound device... ") + m_LastErrorString,
                              kNoSoundLine);
            return false;
        }
    }
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE controlPanel = FMOD_SPEAKERMODE_STEREO;
    FMOD_RESULT result = m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &controlPanel);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        ErrorStringAtLine(std::string("FMOD failed to get driver capabilities ... ") + m_LastErrorString,
                          kDriverCapsLine);
        return false;
    }
    m_ControlPanelSpeakerMode = controlPanel;
    // A request above what the device offers is lowered to it, except the matrix mode.
    int active = m_DefaultSpeakerMode;
    // Relies on FMOD numbering its modes upwards with the speaker count: a 5.1 request on a stereo
    // device becomes stereo, while a mono request stays mono.
    if (m_ControlPanelSpeakerMode < active && m_DefaultSpeakerMode != FMOD_SPEAKERMODE_PROLOGIC)
        active = m_ControlPanelSpeakerMode;
    result = m_FMODSystem->setSpeakerMode(active);
    // Only a warning: the start goes on with whatever mode FMOD has, unlike the other failures
    // here.
    if (result != FMOD_OK)
    {
        SetLastError(result);
        LogMessageString(std::string("FMOD failed to set speaker mode ... ") + m_LastErrorString, 0, ZORVA_SOURCE_FILE,
                         kSpeakerModeLine, kLogModeWarning, 0, 0);
    }
    // The device's audio-session record: category, a flag that stays
    // false, mix-with-others, then zero.
    const bool overrideMusic = gHooks.getOverrideIPodMusic != nullptr && gHooks.getOverrideIPodMusic();
    // Must stay alive until init has read it; its bytes are written one by one to give a fixed
    // layout.
    unsigned char extraDriverData[8] = {};
    // Stored with the lowest byte first. With the override the eight bytes are 2 0 0 0 0 0 0 0,
    // without it 1 0 0 0 0 1 0 0.
    const uint32_t category = overrideMusic ? 2u : 1u;
    for (int i = 0; i < 4; ++i)
        extraDriverData[i] = static_cast<unsigned char>(category >> (8 * i));
    extraDriverData[4] = 0;
    extraDriverData[5] = overrideMusic ? 0 : 1;
    // Zero keeps FMOD's own buffer size; another value is a length in samples, used with four
    // buffers.
    if (m_DSPBufferSize != 0)
    {
        result = m_FMODSystem->setDSPBufferSize(static_cast<unsigned int>(m_DSPBufferSize), 4);
        if (result != FMOD_OK)
        {
            SetLastError(result);
            ErrorStringAtLine(std::string("FMOD failed to set DSP Buffer size ... ") + m_LastErrorString,
                              kDSPBufferLine);
            return false;
        }
    }
    // Allows up to 100 channels to play at once, with no extra init flags.
    result = m_FMODSystem->init(100, 0, extraDriverData);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        ErrorStringAtLine(std::string("FMOD failed to initialize ... ") + m_LastErrorString, kInitLine);
        return false;
    }
    return true;
}

// Frees what depends on the system before closing it: sources first, then filter units, reverbs,
// groups and finally the clips' sounds, so that channels go before the sounds they play. The null
// group pointers left behind tell SetVolume and the listeners' ApplyFilters that nothing is
// running.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    std::vector<AudioSource*> sources;
    CollectLoaded(sources);
    for (AudioSource* source : sources)
        source->ReleaseKitResources();
    std::vector<AudioListener*> listeners;
    CollectLoaded(listeners);
    for (AudioListener* listener : listeners)
        listener->ReleaseFilterDSPs();
    std::vector<AudioReverbZone*> zones;
    CollectLoaded(zones);
    for (AudioReverbZone* zone : zones)
        zone->ReleaseReverb();
    if (m_ManagerGroup != nullptr)
        m_ManagerGroup->release();
    m_ManagerGroup = nullptr;
    if (m_MasterGroup != nullptr)
        m_MasterGroup->release();
    m_MasterGroup = nullptr;
    std::vector<AudioClip*> clips;
    CollectLoaded(clips);
    for (AudioClip* clip : clips)
        clip->ReleaseSounds();
    m_FMODSystem->close();
}

// Restarts FMOD so that settings read only at init take effect. Clips come back first, then the
// filters of listed listeners and the reverbs of listed zones; playback that was running is not
// resumed here.
void AudioManager::ReloadFMOD()
{
    CloseFMOD();
    InitFMOD();
    std::vector<AudioClip*> clips;
    CollectLoaded(clips);
    for (AudioClip* clip : clips)
        clip->ReloadAfterKitRestart();
    for (IntrusiveListNode* node = m_Listeners.First(); node != m_Listeners.End(); node = node->GetNext())
        static_cast<ListNode<AudioListener>*>(node)->GetData()->ApplyFilters();
    for (IntrusiveListNode* node = m_ReverbZones.First(); node != m_ReverbZones.End(); node = node->GetNext())
        static_cast<ListNode<AudioReverbZone>*>(node)->GetData()->CreateReverb();
}

// May run again after the settings are reloaded. The system is then kept, and it restarts only if
// the requested speaker mode differs from the active one.
void AudioManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        // A newly started system has nothing paused, whatever the flag said before.
        m_IsPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    if (m_ActiveSpeakerMode != m_DefaultSpeakerMode)
    {
        ReloadFMOD();
        if (m_FMODSystem == nullptr)
            return;
    }
    // Done after a possible reload, since the restarted system has a new master group that would
    // not carry the volume over.
    m_CurrentVolume = m_Volume;
    FMOD::ChannelGroup* master = nullptr;
    if (m_FMODSystem->getMasterChannelGroup(&master) == FMOD_OK && master != nullptr)
        master->setVolume(m_CurrentVolume);
    // The middle argument is the distance factor: one world unit counts as one metre.
    m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::SetSpeakerMode(int mode)
{
    // Stored before the reload, because SetupOutputDevice takes the mode from this field.
    m_DefaultSpeakerMode = mode;
    if (mode != m_ActiveSpeakerMode)
        ReloadFMOD();
}

void AudioManager::SetVolume(float volume)
{
    // A system that failed to start or was closed keeps its object but has
    // no master group: nothing runs to take the volume.
    if (m_FMODSystem == nullptr || m_MasterGroup == nullptr)
        return;
    // Changes the running volume only; m_Volume keeps the project's setting, which PostLoad
    // applies again.
    m_CurrentVolume = volume;
    if (m_MasterGroup != nullptr)
        m_MasterGroup->setVolume(volume);
}

// Returns 0 when there is no system, so test the result before dividing by it.
int AudioManager::GetOutputSampleRate()
{
    int rate = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

// --- Lists

void AudioManager::AddPlayingSource(AudioSource& source)
{
    // The node lives inside the source, so nothing is allocated, and a source can be on the
    // playing or the paused list but not on both.
    m_PlayingSources.PushBack(source.m_Node);
}

// The delay is counted in ticks of the DSP clock, that is in output samples, and starts from the
// clock value read in the next Update. Zero means start at once.
void AudioManager::ScheduleSourceStart(AudioSource& source, uint64_t delay)
{
    // Takes the source off the playing or paused list, so the per-frame passes skip it until it
    // has started.
    source.m_Node.RemoveFromList();
    source.m_ScheduledNode.delay = delay;
    m_ScheduledSources.PushBack(source.m_ScheduledNode);
}

// Clears both nodes, since the source may be waiting to start, playing or paused.
void AudioManager::RemoveSource(AudioSource& source)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_Node.RemoveFromList();
}

void AudioManager::AddListener(AudioListener& listener)
{
    m_Listeners.PushBack(listener.m_Node);
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    listener.m_Node.RemoveFromList();
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    m_ReverbZones.PushBack(zone.m_Node);
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    zone.m_Node.RemoveFromList();
}

// Null when no listener is enabled; otherwise the one that has been on the list longest.
AudioListener* AudioManager::GetFirstListener() const
{
    if (m_Listeners.empty())
        return nullptr;
    return static_cast<ListNode<AudioListener>*>(m_Listeners.First())->GetData();
}

// Returns 1 if the object or one of its ancestors has a rigidbody, as physics then moves it in
// fixed steps, and 2 otherwise. Measuring such an object per frame would give uneven velocities,
// because some frames contain no physics step.
int AudioManager::DetectVelocityUpdateMode(GameObject& gameObject)
{
    if (gameObject.QueryComponentByClassID(ClassID(Rigidbody)) != nullptr)
        return 1;
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObjectPtr();
        if (owner != nullptr && owner->QueryComponentByClassID(ClassID(Rigidbody)) != nullptr)
            return 1;
    }
    return 2;
}

// --- Passes

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // Stops the mixer while the starts are set, so the clock read below stays true for the whole
    // loop and sources scheduled together with equal delays start on the same sample.
    m_FMODSystem->lockDSP();
    unsigned int hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    for (IntrusiveListNode* node = m_ScheduledSources.First(); node != m_ScheduledSources.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        ScheduledStartEntry* entry = static_cast<ScheduledStartEntry*>(node);
        AudioSource* source = entry->GetData();
        FMOD::Channel* channel = source->GetMainChannel();
        if (channel != nullptr)
        {
            if (entry->delay != 0)
            {
                // 64-bit addition in words: the carry of the low words goes up.
                const uint32_t delayLo = static_cast<uint32_t>(entry->delay & 0xffffffffu);
                const uint32_t delayHi = static_cast<uint32_t>(entry->delay >> 32);
                // Unsigned overflow wraps, so a sum below lo means a carry: lo 0xFFFFFF00 plus
                // 0x200 gives 0x100, and startHi goes up by one.
                const uint32_t startLo = lo + delayLo;
                const uint32_t startHi = hi + delayHi + (startLo < lo ? 1u : 0u);
                channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, startHi, startLo);
            }
            // Comes after the delay is set, so that a channel held paused cannot be heard before
            // its start time. A source the user has paused stays paused.
            channel->setPaused(source->GetPausedFlag());
        }
        // Done even without a channel, so that the source still gets its per-frame update.
        m_PlayingSources.PushBack(source->m_Node);
        node = next;
    }
    m_FMODSystem->unlockDSP();
    // The loop leaves the entries linked; clearing them here keeps a source from being started
    // again in the next frame.
    m_ScheduledSources.Clear();

    // Listeners go first, so that sources and zones work with this frame's listener position. In
    // these loops the next node is read before the call, because an update may take its own node
    // off the list.
    for (IntrusiveListNode* node = m_Listeners.First(); node != m_Listeners.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<AudioListener>*>(node)->GetData()->PerFrameAudioUpdate();
        node = next;
    }
    for (IntrusiveListNode* node = m_PlayingSources.First(); node != m_PlayingSources.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<AudioSource>*>(node)->GetData()->PerFrameAudioUpdate();
        node = next;
    }
    for (IntrusiveListNode* node = m_ReverbZones.First(); node != m_ReverbZones.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<AudioReverbZone>*>(node)->GetData()->Update3D();
        node = next;
    }
    // Comes last, so that FMOD mixes with the positions and settings written above.
    m_FMODSystem->update();
}

// Handles objects moved by physics; those in frame mode ignore the call. Zones and FMOD's own
// update are left to the frame pass.
void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (IntrusiveListNode* node = m_Listeners.First(); node != m_Listeners.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<AudioListener>*>(node)->GetData()->FixedStepAudioUpdate();
        node = next;
    }
    for (IntrusiveListNode* node = m_PlayingSources.First(); node != m_PlayingSources.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<AudioSource>*>(node)->GetData()->FixedStepAudioUpdate();
        node = next;
    }
}

// Pausing moves the sources that are playing to the paused list, and resuming walks that list
// alone, so a source that was not playing at the time of the pause is not started by the resume.
void AudioManager::SetPause(bool pause)
{
    m_IsPaused = pause;
    if (pause)
    {
        for (IntrusiveListNode* node = m_PlayingSources.First(); node != m_PlayingSources.End();)
        {
            // Read before the node moves to the paused list, whose links would otherwise lead the
            // loop into the wrong list.
            IntrusiveListNode* next = node->GetNext();
            AudioSource* source = static_cast<ListNode<AudioSource>*>(node)->GetData();
            if (source->IsPlaying())
            {
                source->Pause();
                m_PausedSources.PushBack(source->m_Node);
            }
            node = next;
        }
    }
    else
    {
        for (IntrusiveListNode* node = m_PausedSources.First(); node != m_PausedSources.End();)
        {
            // Play may relink the node, so the next one is read first here too.
            IntrusiveListNode* next = node->GetNext();
            static_cast<ListNode<AudioSource>*>(node)->GetData()->Play(0);
            node = next;
        }
    }
}

void AudioManager::Set3DListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                           const Vector3f& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    const FMOD_VECTOR p = { position.x, position.y, position.z };
    const FMOD_VECTOR v = { velocity.x, velocity.y, velocity.z };
    const FMOD_VECTOR f = { forward.x, forward.y, forward.z };
    const FMOD_VECTOR u = { up.x, up.y, up.z };
    // Listener 0 is the only one used. FMOD takes forward before up, the reverse of this method's
    // parameters.
    m_FMODSystem->set3DListenerAttributes(0, &p, &v, &f, &u);
}

// The index -1 lets FMOD pick a free channel. Starting paused gives the caller time to set volume,
// position or delay before the first sample is heard. Returns null on failure.
FMOD::Channel* AudioManager::PlaySound(FMOD::Sound* sound, bool paused)
{
    if (m_FMODSystem == nullptr || sound == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    const FMOD_RESULT result = m_FMODSystem->playSound(-1, sound, paused, &channel);
    if (result != FMOD_OK)
    {
        SetLastError(result);
        return nullptr;
    }
    return channel;
}

// The mode decides whether the pointer is a file name or sound data in memory. The info record is
// taken by value, so the changes below do not reach the caller.
FMOD::Sound* AudioManager::CreateFMODSound(const void* nameOrData, FMOD_CREATESOUNDEXINFO exinfo, FMOD_MODE mode,
                                           bool useHardware)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    // The audio-queue codec's policy: software only, or its default.
    unsigned int policy = useHardware ? 0u : 1u;
    // Only MPEG streams are sent to the audio-queue codec; sounds loaded whole keep the suggested
    // type. The policy is passed by address, so the variable has to live through both create
    // calls.
    if ((mode & FMOD_CREATESTREAM) != 0)
    {
        if (exinfo.suggestedsoundtype == FMOD_SOUND_TYPE_MPEG)
            exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_AUDIOQUEUE;
        exinfo.audioqueuepolicy = &policy;
    }
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = m_FMODSystem->createSound(static_cast<const char*>(nameOrData), mode, &exinfo, &sound);
    // The format was refused, so one more attempt is made with FMOD's own MPEG decoder. Other
    // errors are not retried.
    if (result == FMOD_ERR_FORMAT)
    {
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_MPEG;
        result = m_FMODSystem->createSound(static_cast<const char*>(nameOrData), mode, &exinfo, &sound);
    }
    if (result != FMOD_OK || sound == nullptr)
    {
        SetLastError(result);
        return nullptr;
    }
    sound->setMode(FMOD_LOOP_OFF);
    return sound;
}

// Opens a stream whose bytes come from a download: the four callbacks replace FMOD's file access.
// Returns null on failure, with the reason in the last-error fields.
FMOD::Sound* AudioManager::CreateFMODStreamFromWWW(WWW& request, bool is3D, int type, int format, int frequency,
                                                   int channels)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info;
    // Fields left at zero mean FMOD's defaults, and cbsize tells FMOD which layout of the record
    // to expect.
    std::memset(&info, 0, sizeof info);
    info.cbsize = FMOD_CREATESOUNDEXINFO_SIZE;
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.format = format;
    info.decodebuffersize = 16384;
    info.userdata = &request;
    info.suggestedsoundtype = type;
    info.useropen = &WWWStreamOpen;
    info.userclose = &WWWStreamClose;
    info.userread = &WWWStreamRead;
    info.userseek = &WWWStreamSeek;
    FMOD_MODE mode = FMOD_CREATESTREAM | FMOD_SOFTWARE | (is3D ? FMOD_3D : FMOD_2D);
    // An MPEG stream is searched for its first valid frame; other types skip the tags, which would
    // cost extra reads. Raw data has no header, so FMOD relies on the channel count, frequency and
    // format given above.
    if (type == FMOD_SOUND_TYPE_MPEG)
        mode |= FMOD_MPEGSEARCH | FMOD_3D_CUSTOMROLLOFF | FMOD_LOOP_NORMAL;
    else
    {
        mode |= FMOD_IGNORETAGS | FMOD_3D_CUSTOMROLLOFF | FMOD_LOOP_NORMAL;
        if (type == FMOD_SOUND_TYPE_RAW)
            mode |= FMOD_OPENRAW;
    }
    FMOD::Sound* sound = nullptr;
    // With user callbacks set, the name argument is not a path: FMOD passes the pointer on to the
    // open callback, so it carries the request.
    const FMOD_RESULT result =
        m_FMODSystem->createSound(reinterpret_cast<const char*>(&request), mode, &info, &sound);
    if (result != FMOD_OK || sound == nullptr)
    {
        SetLastError(result);
        return nullptr;
    }
    // Created as loopable but switched to play once, so looping has to be turned on explicitly.
    sound->setMode(FMOD_LOOP_OFF);
    return sound;
}

// FMOD reports several kinds of event through this one callback; only a changed device list is
// acted on, and the rest are answered with success.
FMOD_RESULT AudioManager::SystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    return AudioManagerDeviceListChanged(system);
}

// Like the two functions below, an entry point for the main loop that does nothing while no
// manager exists.
void AudioManagerFixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioManagerUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->Update();
}

void AudioManagerSetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}
