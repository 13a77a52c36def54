#pragma once
// The component that plays keyframed clips on its game object and the game
// object's children: one state per clip, play, cross-fade, blend, queued
// plays, stop, rewind, sampling and layer syncing. The animation manager
// steps it every frame (or fixed step) while it is enabled, active and seen;
// each step advances the states, fires their events, starts queued plays
// and writes the blended result into the bound properties.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AnimationState;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum PlayMode
    {
        kStopSameLayer = 0,
        kPlayQueuedMode = 1,
        kStopAll = 4,
    };
    enum QueueMode
    {
        kCompleteOthers = 0,
        kPlayNow = 2,
    };
    enum CullingType
    {
        kCulling_AlwaysAnimate = 0,
        kCulling_BasedOnRenderers = 1,
        kCulling_BasedOnClipBounds = 2,
        kCulling_BasedOnUserBounds = 3,
    };
    enum
    {
        kMaxActiveStates = 32
    };
    typedef std::vector<AnimationState*> States;
    typedef std::vector<PPtr<AnimationClip> > Clips;

    Animation(BaseAllocator* allocator, int mode);
    ~Animation() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- Playback
    // False when nothing was played (no state of the name).
    bool Play(const std::string& name, int playMode);
    bool Play(AnimationState& state, int playMode);
    bool PlayDefaultAnimation(int playMode);
    void CrossFade(const std::string& name, float fadeLength, int playMode);
    void CrossFade(AnimationState& state, float fadeLength, int playMode, bool stopQueued);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    void Stop();
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    void SyncLayer(int layer) { m_SyncedLayers.insert(layer); }
    // Samples the current state of the states; time stands still.
    void Sample();

    // --- States and clips
    AnimationState* GetState(const std::string& name);
    AnimationState* GetState(AnimationClip* clip);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);
    const States& GetStatesInternal() const { return m_AnimationStates; }
    bool HasState(const AnimationState& state) const;
    // Whole clip: firstFrame INT_MIN and lastFrame INT_MAX.
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip& clip) { AddClip(clip, clip.GetName(), INT32_MIN, INT32_MAX, false); }
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return int(m_Animations.size()); }
    const Clips& GetClips() const { return m_Animations; }
    void SetClips(const Clips& clips) { m_Animations = clips; }
    AnimationClip* GetClip() const { return m_Animation.Dereference(); }
    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int GetDirtyMask() const { return m_DirtyMask; }

    // --- The step (the manager calls it)
    void UpdateAnimation(double globalTime);
    bool IsUpdating() const { return m_UpdateDepth != 0; }

    // --- Sampling
    void SampleAndApply();
    void RebuildBindings();
    void ClearBindings();
    const std::vector<BoundCurve>& GetBindings() const { return m_BoundCurves; }
    const std::vector<AnimatedMaterialSlot>& GetAnimatedMaterials() const { return m_AnimatedMaterials; }
    const std::vector<Transform*>& GetTopmostBoundTransforms() const { return m_TopmostBoundTransforms; }
    int GetAffectedPropertyMask() const { return m_AffectedPropertyMask; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }

    // --- Culling and visibility
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    void HookRenderers();
    void UnhookRenderers();
    void UpdateVisibilityFromRenderers();
    void ForgetRenderer(Renderer& renderer);
    const std::vector<Renderer*>& GetHookedRenderers() const { return m_HookedRenderers; }
    AABB GetWorldCullingBounds() const;
    void RecomputeClipBounds();
    const AABB& GetClipBounds() const { return m_ClipBounds; }
    const AABB& GetUserBounds() const { return m_UserAABB; }
    void SetUserBounds(const AABB& bounds) { m_UserAABB = bounds; }
    // Script "localBounds": the user bounds, then culling type 3.
    void SetLocalBounds(const AABB& bounds);
    AABB GetLocalBounds() const;
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    ListNode<Animation>& GetManagerNode() { return m_ManagerNode; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    struct QueuedAnimation
    {
        int playMode;
        float fadeLength;
        AnimationState* state;
    };
    // The scene's view of a component that animates while its box is seen.
    class CullingRecord : public SceneAnimationRecord
    {
    public:
        explicit CullingRecord(Animation& owner) : m_Owner(owner) {}
        int GetLayer() const override;
        AABB GetWorldBounds() const override { return m_Owner.GetWorldCullingBounds(); }
        void SetRendererVisible(bool visible) override { m_Owner.SetVisible(visible); }

    private:
        Animation& m_Owner;
    };

    void BuildAnimationStates();
    AnimationState* NewState(AnimationClip& clip, const std::string& name);
    AnimationState* CloneAnimationState(AnimationState& state);
    void UpdateQueuedAnimations(bool& needsSampling);
    void SyncLayerTime(int layer);
    void SortStates();
    // Deletes the state now, or at the end of the running step.
    void DestroyState(States::iterator it);
    void DeleteAllStates();
    // Around every step and sampling of any component: states of a component
    // destroyed meanwhile are freed when the outermost one returns.
    static void EnterStep();
    static void LeaveStep();
    // Deletes the states marked for destruction once no step or sampling runs.
    void SweepDestroyedStates();
    void ReleaseQueuedClone(AnimationState* state);
    bool BuildActiveStateList();
    // False when a post-load call of a written component destroyed this
    // component or dropped its bindings: nothing more may be written.
    bool BlendActiveStates(const ObjectSurvivalCheck& alive);
    bool BlendAllStates(const ObjectSurvivalCheck& alive);
    // Static, since the component may be gone: nothing of it is touched
    // unless it is still alive.
    static bool BindingsStillValid(const Animation& animation, const ObjectSurvivalCheck& alive, uint32_t version)
    {
        return alive() && animation.m_BindingsVersion == version;
    }
    void BlendAdditiveStates();
    void NotifyTransformsChanged();
    void LeaveCullingList();
    void SetupCulling();
    void ReportNotFound(const std::string& name, int line);
    void ReportNotAttached(const AnimationState& state, int line);
    static void OnBoundComponentDestroyed(Object* target, void* receiver);

    int m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    bool m_Visible;
    int m_CullingType;
    std::vector<Transform*> m_TopmostBoundTransforms;
    int m_AffectedPropertyMask;
    std::vector<Renderer*> m_HookedRenderers;
    std::vector<BoundCurve> m_BoundCurves;
    std::vector<AnimatedMaterialSlot> m_AnimatedMaterials;
    States m_AnimationStates;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int m_ActiveStateCount;
    int m_DirtyMask;
    ListNode<Animation> m_ManagerNode;
    std::set<int> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    Clips m_Animations;
    std::vector<QueuedAnimation> m_Queued;
    AABB m_ClipBounds;
    AABB m_UserAABB;
    CullingRecord m_CullingRecord;
    // Steps running on this component (a handler may start another one);
    // states removed meanwhile wait in the list, marked, until the outermost
    // step returns.
    int m_UpdateDepth;
    // While the step walks its states they are not re-sorted.
    int m_WalkingStates;
    // While a sampling runs (its post-load calls may remove states) states
    // are not deleted either.
    int m_SamplingDepth;
    // Whether the bound owners' destruction notifications are registered.
    bool m_HasNotifications;
    // Changes whenever the bindings are dropped or rebuilt.
    uint32_t m_BindingsVersion;
};

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", 2048);
    transfer.Transfer(m_Animations, "m_Animations", 2048);
    transfer.Transfer(m_WrapMode, "m_WrapMode", 0);
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 2048);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics", 0);
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType", 0);
    transfer.Transfer(m_UserAABB, "m_UserAABB", 1);
}

// Samples the clip once onto the game object's hierarchy, at the time wrapped
// by the wrap mode; no states, weights or events.
void SampleAnimation(GameObject& go, AnimationClip& clip, float time, int wrapMode);
