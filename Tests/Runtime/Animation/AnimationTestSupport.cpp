/*
 * Builds the scene that playback tests animate and moves its clock. Clips are filled through a
 * chain of builder calls that write records straight into the clip, and the closing Done call
 * announces the change. The world installs an animation manager and the clip hook, remembers the
 * instance IDs of the root objects and clips it makes, and destroys what is left of them when it
 * ends. A frame first advances the game time and then runs the manager once.
 */
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

IMPLEMENT_OBJECT_SERIALIZE(AnimatedProbe)

void AnimatedProbe::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "AnimatedProbe", (int)sizeof(AnimatedProbe),
                          &ProduceClassInstance<AnimatedProbe>, false);
}

// Only calls with mode 0 are counted. The count rises before the action runs, so the action
// already sees its own call included.
void AnimatedProbe::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (mode == 0)
    {
        ++postLoads;
        if (onPostLoad)
            onPostLoad();
    }
}

void RegisterAnimationTestClasses()
{
    Object::RegisterClassCallbacks(AnimatedProbe::kClassID, &AnimatedProbe::RegisterClass, nullptr, nullptr);
}

namespace
{
// Works for any record with a path and a curve, which lets position, scale and rotation share it.
// Keys are added in the order given.
template<class Record, class Key>
void AddTransformCurve(std::vector<Record>& records, const std::string& path, const std::vector<Key>& keys)
{
    Record record;
    record.path = path;
    for (const Key& key : keys)
        record.curve.PushKey(key);
    records.push_back(record);
}
} // namespace

ClipBuilder& ClipBuilder::Position(const std::string& path, const std::vector<VectorKey>& keys)
{
    AddTransformCurve(m_Clip.GetPositionCurves(), path, keys);
    return *this;
}

ClipBuilder& ClipBuilder::Scale(const std::string& path, const std::vector<VectorKey>& keys)
{
    AddTransformCurve(m_Clip.GetScaleCurves(), path, keys);
    return *this;
}

ClipBuilder& ClipBuilder::Rotation(const std::string& path, const std::vector<RotationKey>& keys)
{
    AddTransformCurve(m_Clip.GetRotationCurves(), path, keys);
    return *this;
}

ClipBuilder& ClipBuilder::Float(const std::string& path, int classID, const std::string& attribute,
                                const std::vector<Keyframe>& keys, int scriptInstanceID)
{
    FloatCurve record;
    record.path = path;
    record.classID = classID;
    record.attribute = attribute;
    record.script.SetInstanceID(scriptInstanceID);
    for (const Keyframe& key : keys)
        record.curve.PushKey(key);
    m_Clip.GetFloatCurves().push_back(record);
    return *this;
}

ClipBuilder& ClipBuilder::Event(float time, const std::string& function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    // Events stay in the order of the calls; nothing here sorts them by time.
    m_Clip.GetEvents().push_back(event);
    return *this;
}

ClipBuilder& ClipBuilder::Wrap(int wrapMode)
{
    m_Clip.SetWrapMode(wrapMode);
    return *this;
}

AnimationClip& ClipBuilder::Done()
{
    // The builder's calls bypass the clip's own change notice, so a chain has to end here before
    // the clip is played.
    m_Clip.NotifyModified();
    return m_Clip;
}

AnimationWorld::AnimationWorld() : manager(*Object::Produce<AnimationManager>())
{
    AnimationClip::SetModifiedHook(&AnimationState::OnClipChanged);
    SetManagerInContext(ManagerContext::kAnimationManager, &manager);
    // Tests name absolute frame times, so each world starts from a reset clock.
    ResetVirtualTime();
}

AnimationWorld::~AnimationWorld()
{
    // A test may have destroyed what it made: they are found by instance ID.
    for (int id : m_Roots)
        if (Object* go = Object::FindInstanceInMemory(id))
            DestroyObjectImmediateChecked(go);
    for (int id : m_Clips)
        if (Object* clip = Object::FindInstanceInMemory(id))
            DestroySingleObject(clip);
    // The context lets go of the manager before it is destroyed, so it does not keep a dangling
    // pointer. The objects and clips are gone by then.
    SetManagerInContext(ManagerContext::kAnimationManager, nullptr);
    DestroySingleObject(&manager);
}

GameObject& AnimationWorld::NewObject(const std::string& name, Transform* parent,
                                      std::initializer_list<const char*> components)
{
    GameObject& go = CreateGameObject(name, "Transform", nullptr);
    for (const char* component : components)
        AddComponentByName(go, component, nullptr);
    // Only objects without a parent are recorded, since a child is destroyed together with its
    // parent.
    if (parent != nullptr)
        TransformOf(go).SetParent(parent, false);
    else
        m_Roots.push_back(go.GetInstanceID());
    return go;
}

Animation& AnimationWorld::NewAnimated(const std::string& name, Transform* parent)
{
    GameObject& go = NewObject(name, parent, { "Animation" });
    return *go.QueryComponent<Animation>();
}

ClipBuilder AnimationWorld::NewClip(const std::string& name)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->Reset();
    clip->SetName(name.c_str());
    m_Clips.push_back(clip->GetInstanceID());
    return ClipBuilder(*clip);
}

// From 0 to 0.6 the clock goes to 0.25, 0.5 and 0.6, but the manager updates once, at the end, so
// the animations see one frame.
void AnimationWorld::FrameAt(double t)
{
    // The clock moves by less than the time manager's largest step at a time.
    while (GetTimeManager().GetCurTime() + 0.25 < t)
        AdvanceGameTimeTo(GetTimeManager().GetCurTime() + 0.25);
    AdvanceGameTimeTo(t);
    manager.Update();
}

double AnimationWorld::Now() const
{
    return GetTimeManager().GetCurTime();
}

Transform& TransformOf(GameObject& go)
{
    return *go.QueryComponent<Transform>();
}

Transform& TransformOf(Component& component)
{
    return TransformOf(component.GetGameObject());
}
