/*
 * Feeds a zone's place, distances and reverb settings into one reverb object of the audio kit. The
 * setting fields are the working copy: a table preset is copied into them, while with the user
 * preset they are the source. AddToManager makes or wakes the kit object, setters and PostLoad
 * change the fields and then push them through ApplyToReverb, and Update moves the object along.
 * Before the kit object exists the pushes return early, and CreateReverb makes up for them once it
 * does.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AudioReverbZone, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

namespace
{
int ClampInt(int value, int low, int high)
{
    return std::max(low, std::min(high, value));
}
} // namespace

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_Node(this)
    , m_KitReverb(nullptr)
{
    Reset();
}

AudioReverbZone::~AudioReverbZone()
{
    ReleaseReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(*this);
    // Unlinks the node also when there is no manager left to do it.
    m_Node.RemoveFromList();
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    LoadPresetIntoFields();
}

// The minimum has to come before the maximum, which takes it as its lower bound: with 20 and 15
// the maximum may not stay below 20. m_ReverbPreset is not checked here.
void AudioReverbZone::ClampProperties()
{
    const FMOD_REVERB_PROPERTIES& generic = ReverbPresetTable[1];
    m_MinDistance = ClampAudioField(m_MinDistance, 10.0f, 0.0f, INFINITY);
    m_MaxDistance = ClampAudioField(m_MaxDistance, 15.0f, m_MinDistance, INFINITY);
    m_Room = ClampInt(m_Room, -10000, 0);
    m_RoomHF = ClampInt(m_RoomHF, -10000, 0);
    m_RoomLF = ClampInt(m_RoomLF, -10000, 0);
    m_DecayTime = ClampAudioField(m_DecayTime, generic.DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioField(m_DecayHFRatio, generic.DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampInt(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampAudioField(m_ReflectionsDelay, generic.ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampInt(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampAudioField(m_ReverbDelay, generic.ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampAudioField(m_HFReference, generic.HFReference, 1000.0f, 20000.0f);
    m_LFReference = ClampAudioField(m_LFReference, generic.LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = ClampAudioField(m_RoomRolloffFactor, generic.RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampAudioField(m_Diffusion, generic.Diffusion, 0.0f, 100.0f);
    m_Density = ClampAudioField(m_Density, generic.Density, 0.0f, 100.0f);
}

FMOD_REVERB_PROPERTIES AudioReverbZone::GetReverbProperties(int preset) const
{
    // An index outside the table, a negative one too, means the zone's own settings. They are laid
    // over the user record, so whatever that record holds beyond these fields passes through
    // unchanged.
    if (preset >= 0 && preset < kReverbPresetCount)
        return ReverbPresetTable[preset];
    FMOD_REVERB_PROPERTIES properties = ReverbPresetTable[kReverbUserPreset];
    properties.Room = m_Room;
    properties.RoomHF = m_RoomHF;
    properties.RoomLF = m_RoomLF;
    properties.DecayTime = m_DecayTime;
    properties.DecayHFRatio = m_DecayHFRatio;
    properties.Reflections = m_Reflections;
    properties.ReflectionsDelay = m_ReflectionsDelay;
    properties.Reverb = m_Reverb;
    properties.ReverbDelay = m_ReverbDelay;
    properties.HFReference = m_HFReference;
    properties.LFReference = m_LFReference;
    properties.RoomRolloffFactor = m_RoomRolloffFactor;
    properties.Diffusion = m_Diffusion;
    properties.Density = m_Density;
    return properties;
}

// For a table preset this overwrites the fields. Otherwise GetReverbProperties built the record
// from these same fields, so they come back unchanged and user settings survive the call.
void AudioReverbZone::LoadPresetIntoFields()
{
    const FMOD_REVERB_PROPERTIES properties = GetReverbProperties(m_ReverbPreset);
    m_Room = properties.Room;
    m_RoomHF = properties.RoomHF;
    m_RoomLF = properties.RoomLF;
    m_DecayTime = properties.DecayTime;
    m_DecayHFRatio = properties.DecayHFRatio;
    m_Reflections = properties.Reflections;
    m_ReflectionsDelay = properties.ReflectionsDelay;
    m_Reverb = properties.Reverb;
    m_ReverbDelay = properties.ReverbDelay;
    m_HFReference = properties.HFReference;
    m_LFReference = properties.LFReference;
    m_RoomRolloffFactor = properties.RoomRolloffFactor;
    m_Diffusion = properties.Diffusion;
    m_Density = properties.Density;
}

void AudioReverbZone::ApplyToReverb()
{
    if (m_KitReverb == nullptr)
        return;
    Update3D();
    const FMOD_REVERB_PROPERTIES properties = GetReverbProperties(m_ReverbPreset);
    m_KitReverb->setProperties(&properties);
}

void AudioReverbZone::Update3D()
{
    if (m_KitReverb == nullptr)
        return;
    Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD_VECTOR at = { position.x, position.y, position.z };
    m_KitReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::CreateReverb()
{
    // An object kept since an earlier RemoveFromManager is used again.
    if (m_KitReverb == nullptr)
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager != nullptr && manager->GetFMODSystem() != nullptr)
        {
            const FMOD_RESULT result = manager->GetFMODSystem()->createReverb(&m_KitReverb);
            if (result != FMOD_OK)
            {
                // The other methods take a non-null pointer for a live reverb, so a failure must
                // leave null.
                m_KitReverb = nullptr;
                ErrorString(FMOD_ErrorString(result));
            }
        }
    }
    if (m_KitReverb != nullptr)
    {
        // Needed for a reused object too, which RemoveFromManager switched off.
        m_KitReverb->setActive(true);
        ApplyToReverb();
    }
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->release();
    m_KitReverb = nullptr;
}

void AudioReverbZone::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loaded values under a table preset give way to the table's record; under the user preset
    // they stand.
    LoadPresetIntoFields();
    ApplyToReverb();
}

void AudioReverbZone::AddToManager()
{
    CreateReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(*this);
}

void AudioReverbZone::RemoveFromManager()
{
    // Switches the kit object off but keeps it for the next AddToManager; the destructor releases
    // it.
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(*this);
}

void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    // Clamping before the push also lifts a maximum that the new minimum has passed: 30 against 15
    // gives 30 for both.
    ClampProperties();
    ApplyToReverb();
}

void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    ClampProperties();
    ApplyToReverb();
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    // Going from a table preset to the user one starts from the values that preset left in the
    // fields.
    m_ReverbPreset = preset;
    LoadPresetIntoFields();
    ApplyToReverb();
}
