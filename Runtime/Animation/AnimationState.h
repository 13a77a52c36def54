#pragma once
// The playback state of one clip inside one Animation component: enabled
// flag, time, speed, weight and fade, layer, wrap and blend modes, the
// transforms it is limited to and the table of its clip's curves for the
// component's bindings. A plain record owned by its component, which
// creates, steps and destroys it; scripts see it through a managed object
// held by the record's first word.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;
class AnimationClip;
class IntrusiveList;
class Transform;

// Below this clip length a looping or ping-pong state holds its time as a
// clamped one: wrapping over one instant has no meaning.
const float kAnimationStateMinWrapLength = 1e-6f;

// 1 / x when x > 0.0001, else 0 (also for negative x and NaN).
inline float SafeReciprocal(float x)
{
    return x > 0.0001f ? 1.0f / x : 0.0f;
}

class AnimationState : public TrackedScriptingRecord
{
public:
    enum WrapMode
    {
        kWrapDefault = 0,
        kWrapOnce = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8,
    };
    enum BlendMode
    {
        kBlend = 0,
        kAdditive = 1,
    };
    enum Flags
    {
        kFading = 0x01,
        kEnabled = 0x02,
        kStopWhenFaded = 0x04,
        kDestroyWhenStopped = 0x08,
        kOwnsCurves = 0x10,
        kAutoFadeStarted = 0x20,
        kShouldDestroy = 0x40,
        kHasEvents = 0x80,
    };
    enum EventFlags
    {
        kIsClone = 0x01,
        kEventCursorMask = 0x06,
    };
    // Where the event index stands.
    enum EventCursor
    {
        kEventIndexValid = 0,
        kEventIndexFindAgain = 2,
        kEventIndexNoneAhead = 4,
        kEventIndexParked = 6,
    };
    enum DirtyBits
    {
        kRebindDirty = 1,
        kLayersDirty = 2,
    };
    // Transform instance ID -> recursive.
    typedef std::map<int, bool> MixingTransforms;

    AnimationState();
    // Unlinks from the clip, frees an owned curve table and lets go of the
    // managed object (which then sees no state).
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    // --- Time and playback
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(int wrapMode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void Stop();
    // Time wrapped into the clip range by the wrap mode.
    float WrapTime(float time) const { return WrapTime(time, m_ClipRange, m_WrapMode); }
    static float WrapTime(float time, std::pair<float, float> range, int wrapMode);

    // --- Weights and fades
    float GetWeight() const { return m_Weight; }
    // The script's weight: no fade is touched.
    void SetWeight(float weight) { m_Weight = weight; }
    void SetWeightTarget(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetFadeTarget() const { return m_FadeTarget; }

    // One step to the global time; true when the state stopped itself. The
    // events crossed are fired to the owner's game object (none without one).
    bool UpdateAnimation(double globalTime, Animation* owner);
    void PrepareFinalSample();
    void RestoreAfterFinalSample();

    // --- Layer, blending and mixing transforms
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kLayersDirty;
    }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;
    const MixingTransforms& GetMixingTransforms() const { return m_MixingTransforms; }

    // --- Curve table (one entry per binding of the owner)
    void AllocateCurves(int count);
    void FreeCurves();
    void ShareCurvesWith(const AnimationState& other);
    void** GetCurves() const { return m_Curves; }
    void* GetCurve(int binding) const { return m_Curves[binding]; }
    void SetCurve(int binding, void* curve) { m_Curves[binding] = curve; }

    // --- Flags, names, clip
    uint8_t GetFlags() const { return m_Flags; }
    bool ShouldDestroy() const { return (m_Flags & kShouldDestroy) != 0; }
    void MarkShouldDestroy() { m_Flags |= kShouldDestroy; }
    bool IsDestroyWhenStopped() const { return (m_Flags & kDestroyWhenStopped) != 0; }
    void SetDestroyWhenStopped() { m_Flags |= kDestroyWhenStopped; }
    bool IsClone() const { return (m_EventFlags & kIsClone) != 0; }
    int GetEventCursor() const { return m_EventFlags & kEventCursorMask; }
    int GetEventIndex() const { return m_EventIndex; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    std::pair<float, float> GetClipRange() const { return m_ClipRange; }
    // The clip range end.
    float GetLength() const { return m_ClipRange.second; }
    float GetStopTime() const { return m_StopTime; }
    float GetNormalizedSpeed() const { return m_Speed * SafeReciprocal(GetLength()); }
    void SetNormalizedSpeed(float speed);
    float GetNormalizedTime() const { return float(m_Time * double(SafeReciprocal(GetLength()))); }
    void SetNormalizedTime(float time) { SetTime(time * GetLength()); }

    // The owning component is gone while this state is still being stepped:
    // the state stops and fires nothing more.
    void Orphan()
    {
        Stop();
        m_Orphaned = true;
    }

    // The clip-modified hook: the clip changed (range and events refreshed)
    // or, without a clip, is being destroyed (the states forget it).
    static void OnClipChanged(AnimationClip* clip, IntrusiveList& users);

    // Fires the events up to a limit in one direction; true when it ran out
    // of events to fire, false when a handler interrupted it.
    bool FireEvents(float limit, bool forward, Animation& owner, float base, double offset, bool reverse);

private:
    void UpdateStopTime();
    bool UpdateFading(float delta);
    void SetEventCursor(int cursor) { m_EventFlags = uint8_t((m_EventFlags & ~kEventCursorMask) | cursor); }
    void RefreshFromClip();
    void FireStepEvents(double oldTime, float oldWrappedTime, float step, double newTime, float newWrappedTime,
                        Animation& owner);
    // Looping and ping-pong over a clip of one instant act as clamped.
    int EffectiveWrapMode() const;

    void** m_Curves;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_SyncedSpeed;
    float m_StopTime;
    float m_FadeOutLength;
    float m_FadeTarget;
    uint8_t m_Flags;
    uint8_t m_EventFlags;
    int m_EventIndex;
    int m_DirtyMask;
    int m_WrapMode;
    int m_BlendMode;
    float m_FadeSpeed;
    float m_SavedWrappedTime;
    float m_SavedWeight;
    std::pair<float, float> m_ClipRange;
    AnimationClip* m_Clip;
    ListNode<AnimationState> m_ClipLink;
    std::string m_Name;
    std::string m_ParentName;
    MixingTransforms m_MixingTransforms;
    // Set while a step fires events: a handler that changes the wrapped time
    // tells the step to keep it.
    bool m_WrappedTimeChangedByHandler;
    bool m_Orphaned;
};
