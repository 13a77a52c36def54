/*
 * Feeds the listener's position, motion and orientation to FMOD and puts the filters of its game
 * object on the master channel group. The manager calls both update passes, and UpdatesInPass lets
 * just one of them through, chosen by whether a rigidbody moves the object. Enabling records the
 * starting position, joins the manager's list and connects the filters; adding a component later
 * connects them again.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(AudioBehaviour, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)
IMPLEMENT_CLASS(AudioListener, &AudioListener::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

namespace
{
// Runs for a component of whatever class, since ApplyFilters skips those that are not filters.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

// Falls back to 1 without a time manager, so the velocity is then just the distance moved.
float InverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetInvDeltaTime() : 1.0f;
}
} // namespace

void AudioListener::InitializeClass()
{
    RegisterMessageCallback(ClassID(AudioListener), kOnDidAddComponent, &OnDidAddComponent, ClassID(Component));
}

AudioListener::AudioListener(BaseAllocator* allocator, int mode)
    : AudioBehaviour(allocator, mode)
    , m_Node(this)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_VelocityUpdateMode(0)
{
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    // Unlinks the node even when there is no manager, so no list is left pointing at a destroyed
    // listener.
    m_Node.RemoveFromList();
}

// Velocity is the movement since the last call times the inverse time step: 0.5 units at an
// inverse step of 50 gives 25 units per second. This needs exactly one pass to call it, or the
// distance and the step would not match.
void AudioListener::SetListenerAttributes()
{
    Transform* transform = QueryComponent<Transform>();
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Vector3f velocity = (position - m_LastPosition) * InverseDeltaTime();
    const Vector3f up = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->Set3DListenerAttributes(position, velocity, up, forward);
    m_LastPosition = position;
}

// Mode 0 means undecided, 1 the fixed step and 2 the frame. The answer is cached through the
// reference, so a later change of parent or rigidbody goes unnoticed until the mode is set back to
// 0. Without a game object it stays 0 and neither pass matches.
bool AudioBehaviour::UpdatesInPass(int& velocityUpdateMode, int pass) const
{
    if (velocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        velocityUpdateMode = AudioManager::DetectVelocityUpdateMode(GetGameObject());
    return velocityUpdateMode == pass;
}

void AudioListener::PerFrameAudioUpdate()
{
    if (UpdatesInPass(m_VelocityUpdateMode, 2))
        SetListenerAttributes();
}

void AudioListener::FixedStepAudioUpdate()
{
    if (UpdatesInPass(m_VelocityUpdateMode, 1))
        SetListenerAttributes();
}

void AudioListener::AddToManager()
{
    // Prevents a false burst of velocity on the first update, which would otherwise measure from a
    // stale position.
    if (Transform* transform = QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
}

void AudioListener::ApplyFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    if (gameObject == nullptr || manager == nullptr || manager->GetMasterGroup() == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFromClassID(ClassID(AudioFilter)))
            continue;
        FMOD::DSP* dsp = static_cast<AudioFilter*>(component)->GetDSP();
        if (dsp == nullptr)
            continue;
        // Detaches the unit first, so that repeated calls move it instead of connecting it twice.
        dsp->remove();
        manager->GetMasterGroup()->addDSP(dsp, nullptr);
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    ReleaseAudioFilterDSPs(GetGameObjectPtr());
}
