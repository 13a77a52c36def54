#pragma once
// Game objects with Animation components, clips made in code, and a probe
// component whose serialized fields curves drive, for the playback tests.
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Color.h"

// A component with fields of the kinds curves can and cannot drive; each
// post-load call is counted and may run an action.
class AnimatedProbe : public Component
{
public:
    typedef Component Super;
    enum { kClassID = 196 };
    static const char* GetClassStringStatic() { return "AnimatedProbe"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    DECLARE_OBJECT_SERIALIZE()
public:
    AnimatedProbe(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(speed, "speed");
        transfer.Transfer(visible, "visible");
        transfer.Transfer(marked, "marked", 0x100);
        transfer.Transfer(plainByte, "plainByte");
        transfer.Align();
        transfer.Transfer(count, "count");
        transfer.Transfer(label, "label");
        transfer.Transfer(m_Color, "m_Color");
    }

    float speed = 0.0f;
    bool visible = false;
    uint8_t marked = 0;
    uint8_t plainByte = 0;
    int count = 0;
    std::string label;
    ColorRGBAf m_Color = ColorRGBAf(0, 0, 0, 0);
    int postLoads = 0;
    std::function<void()> onPostLoad;
};

void RegisterAnimationTestClasses();

typedef AnimationCurveQuat::Keyframe RotationKey;
typedef AnimationCurveVec3::Keyframe VectorKey;

// Clips made in code; they live until the world goes.
class ClipBuilder
{
public:
    explicit ClipBuilder(AnimationClip& clip) : m_Clip(clip) {}
    ClipBuilder& Position(const std::string& path, const std::vector<VectorKey>& keys);
    ClipBuilder& Scale(const std::string& path, const std::vector<VectorKey>& keys);
    ClipBuilder& Rotation(const std::string& path, const std::vector<RotationKey>& keys);
    ClipBuilder& Float(const std::string& path, int classID, const std::string& attribute, const std::vector<Keyframe>& keys,
                       int scriptInstanceID = 0);
    ClipBuilder& Event(float time, const std::string& function);
    ClipBuilder& Wrap(int wrapMode);
    AnimationClip& Done();

private:
    AnimationClip& m_Clip;
};

// An animation manager in the context for the test's life, game objects
// made through the engine's component rules, and clips.
class AnimationWorld
{
public:
    AnimationWorld();
    ~AnimationWorld();

    AnimationManager& manager;
    // A game object with a transform (under the parent when given) and the
    // named further components.
    GameObject& NewObject(const std::string& name, Transform* parent = nullptr,
                          std::initializer_list<const char*> components = {});
    Animation& NewAnimated(const std::string& name, Transform* parent = nullptr);
    ClipBuilder NewClip(const std::string& name);
    // Runs the manager's frame pass at game time t.
    void FrameAt(double t);
    double Now() const;

private:
    std::vector<int> m_Roots;
    std::vector<int> m_Clips;
};

Transform& TransformOf(GameObject& go);
Transform& TransformOf(Component& component);
