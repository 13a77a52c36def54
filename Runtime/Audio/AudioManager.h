#pragma once
// The audio subsystem's global manager: it owns the audio kit's system and
// the two channel groups every sound plays under, keeps the project's audio
// settings, the registration lists of the audio components, and offers the
// kit calls through which clips make their sounds and channels.
#include "Runtime/Audio/AudioTransfer.h"
#include <cstdint>
#include <string>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AudioSource;
class AudioListener;
class AudioReverbZone;
class GameObject;
class WWW;

// What the audio code needs of areas above it: the player setting that
// silences other applications' audio, and the velocity of a physics body.
struct AudioManagerHooks
{
    // "Override IPod Music"; absent: false.
    bool (*getOverrideIPodMusic)();
    // The velocity of the Rigidbody on this very game object; false when it has none.
    bool (*getRigidbodyVelocity)(GameObject& gameObject, Vector3f* velocity);
};
void SetAudioManagerHooks(const AudioManagerHooks& hooks);
const AudioManagerHooks& GetAudioManagerHooks();

// A source's second node: its place in the scheduled-start list with the
// delay in output samples of the kit's DSP clock.
struct ScheduledStartEntry : ListNode<AudioSource>
{
    explicit ScheduledStartEntry(AudioSource* source) : ListNode<AudioSource>(source) {}
    uint64_t delay = 0;
};

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioManager(BaseAllocator* allocator, int mode);
    ~AudioManager() override;

    void PostLoad(int mode) override;

    // Kit start-up, output set-up, shutdown and restart.
    bool InitFMOD();
    bool SetupOutputDevice();
    void CloseFMOD();
    void ReloadFMOD();
    static FMOD_RESULT SystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);

    void SetSpeakerMode(int mode);
    int GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    int GetControlPanelSpeakerMode() const { return m_ControlPanelSpeakerMode; }
    FMOD_CAPS GetDriverCaps() const { return m_DriverCaps; }
    void SetVolume(float volume);
    float GetVolume() const { return m_CurrentVolume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    // The output rate (0 without a system).
    int GetOutputSampleRate();

    // The text and code of the last failed kit call made through the manager.
    const std::string& GetLastError() const { return m_LastErrorString; }
    FMOD_RESULT GetLastErrorCode() const { return m_LastErrorCode; }

    // --- Lists and passes
    void AddPlayingSource(AudioSource& source);
    void ScheduleSourceStart(AudioSource& source, uint64_t delay);
    void RemoveSource(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    AudioListener* GetFirstListener() const;
    static int DetectVelocityUpdateMode(GameObject& gameObject);

    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }

    void Set3DListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                 const Vector3f& forward);
    // A channel of the sound (created paused unless asked), or null with the error kept.
    FMOD::Channel* PlaySound(FMOD::Sound* sound, bool paused);
    FMOD::Sound* CreateFMODStreamFromWWW(WWW& request, bool is3D, int type, int format, int frequency, int channels);
    FMOD::Sound* CreateFMODSound(const void* nameOrData, FMOD_CREATESOUNDEXINFO exinfo, FMOD_MODE mode,
                                 bool useHardware);

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetMasterGroup() const { return m_MasterGroup; }
    FMOD::ChannelGroup* GetManagerGroup() const { return m_ManagerGroup; }

    // Keeps the text and code of a failed kit call.
    void SetLastError(FMOD_RESULT result);

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Volume, "m_Volume", 2048);
        transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
        transfer.Transfer(m_DopplerFactor, "Doppler Factor");
        TransferAsType(transfer, m_DefaultSpeakerMode, "Default Speaker Mode", "SInt32");
        transfer.Transfer(m_RolloffScale, "Rolloff Scale");
        transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    }

private:
    float m_Volume;
    float m_SpeedOfSound;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    float m_RolloffScale;
    int m_DSPBufferSize;

    float m_CurrentVolume;
    bool m_IsPaused;
    IntrusiveList m_PlayingSources;
    IntrusiveList m_PausedSources;
    IntrusiveList m_Listeners;
    IntrusiveList m_ScheduledSources;
    IntrusiveList m_ReverbZones;
    FMOD::System* m_FMODSystem;
    FMOD::ChannelGroup* m_MasterGroup;
    FMOD::ChannelGroup* m_ManagerGroup;
    int m_ActiveSpeakerMode;
    FMOD_CAPS m_DriverCaps;
    int m_ControlPanelSpeakerMode;
    std::string m_LastErrorString;
    FMOD_RESULT m_LastErrorCode;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// The player loop's entries (nothing without a manager).
// The handler of the kit's device-list-changed notification.
FMOD_RESULT AudioManagerDeviceListChanged(FMOD::System* system);

void AudioManagerFixedUpdate();
void AudioManagerUpdate();
void AudioManagerSetPause(bool pause);
