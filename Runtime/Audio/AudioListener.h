#pragma once
// The ear of the scene: each frame (or fixed step) it gives the kit its
// world position, velocity and orientation, and routes the audio filters on
// its own game object over the whole mix.
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioListener(BaseAllocator* allocator, int mode);
    ~AudioListener() override;
    static void InitializeClass();

    void Update() override { PerFrameAudioUpdate(); }
    void FixedUpdate() override { FixedStepAudioUpdate(); }
    void PerFrameAudioUpdate();
    void FixedStepAudioUpdate();
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetListenerAttributes();
    void ApplyFilters();
    void ReleaseFilterDSPs();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    ListNode<AudioListener> m_Node;

private:
    Vector3f m_LastPosition;
    int m_VelocityUpdateMode;
};
