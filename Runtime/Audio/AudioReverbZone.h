/*
 * Couples a Behaviour to one kit reverb: joining the manager creates or wakes it, Update makes it
 * follow the object, and a consistency check clamps the settings. A direct write to a public
 * reverb field does not reach the kit before ApplyToReverb runs; the setters see to that
 * themselves.
 */
#pragma once
// One 3D reverb of the audio kit at the game object's position, weighed by
// the listener's distance between its minimum and maximum distance; either
// a reverb preset as it is or, with the user preset, the zone's own
// settings on the user base record.
#include "Platform/Audio/AudioKit.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbZone(BaseAllocator* allocator, int mode);
    ~AudioReverbZone() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override { ClampProperties(); }
    void Update() override { Update3D(); }
    void AddToManager() override;
    void RemoveFromManager() override;

    void ClampProperties();
    FMOD_REVERB_PROPERTIES GetReverbProperties(int preset) const;
    void LoadPresetIntoFields();
    void ApplyToReverb();
    void CreateReverb();
    void ReleaseReverb();
    void Update3D();
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetReverbPreset(int preset);
    FMOD::Reverb* GetReverb() const { return m_KitReverb; }

    // Same order as the fields below; the quoted names identify the values in stored data. m_Node
    // and m_KitReverb are run-time state and stay out.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_MinDistance, "m_MinDistance");
        transfer.Transfer(m_MaxDistance, "m_MaxDistance");
        transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
        transfer.Transfer(m_Room, "m_Room");
        transfer.Transfer(m_RoomHF, "m_RoomHF");
        transfer.Transfer(m_DecayTime, "m_DecayTime");
        transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
        transfer.Transfer(m_Reflections, "m_Reflections");
        transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
        transfer.Transfer(m_Reverb, "m_Reverb");
        transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
        transfer.Transfer(m_HFReference, "m_HFReference");
        transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
        transfer.Transfer(m_Diffusion, "m_Diffusion");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_LFReference, "m_LFReference");
        transfer.Transfer(m_RoomLF, "m_RoomLF");
    }

    // Kept at or below m_MaxDistance by ClampProperties.
    float m_MinDistance;
    float m_MaxDistance;
    // Index into ReverbPresetTable; below 0 or from kReverbPresetCount up, the fields after it are
    // used instead.
    int m_ReverbPreset;
    // From here to m_RoomLF the fields mirror a table preset's record or hold the user's own
    // values.
    int m_Room;
    int m_RoomHF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    float m_LFReference;
    int m_RoomLF;

    // Link for the manager's zone list; the destructor unlinks it, since the list must not keep a
    // dead zone.
    ListNode<AudioReverbZone> m_Node;

private:
    // Owned: made in CreateReverb, freed in ReleaseReverb, null while there is none.
    FMOD::Reverb* m_KitReverb;
};
