// Internal calls of the animation classes: curves, clips, events, the
// Animation component and its states.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Animations.generated.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// The curve a managed curve owns. An object whose constructor never ran
// (made through reflection or a serializer) holds none and is refused.
AnimationCurve& NativeCurve(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // The managed object's first field holds the native pointer; Init writes it and Cleanup clears
    // it.
    AnimationCurve* curve = static_cast<AnimationCurve*>(ScriptingObjectFirstField(self));
    if (curve == nullptr)
        RaiseNullReferenceException();
    return *curve;
}

// Accepts 0 to the key count minus one: with three keys, 2 passes while 3 and -1 raise. An empty
// curve refuses every index. Callers run it before they touch the key, as they pass the index on
// without another test.
void CheckKeyIndex(const AnimationCurve& curve, int index)
{
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("%s", "");
}

// Has the untyped signature the release queue takes. The cast restores the type so that the right
// destructor runs, so only pointers stored by Init may be queued with it.
void DeleteCurve(void* curve)
{
    delete static_cast<AnimationCurve*>(curve);
}

// Replaces the keys with the array's, sorted by time; equal times keep
// their order. Null means no keys.
void SetCurveKeys(AnimationCurve& curve, MonoArray* keys)
{
    // A null array counts as zero, so the loop is skipped and Assign gets an empty range, which
    // leaves the curve without keys.
    const int count = GetScriptingArrayLengthOrZero(keys);
    // The sorting is done on a copy, so the script's own array keeps its order.
    std::vector<Keyframe> sorted;
    sorted.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        sorted.push_back(GetScriptingArrayElement<Keyframe>(keys, i));
    curve.InvalidateCache();
    // Keys at times 2, 0, 2 end up as the second, the first, the third. A plain sort could swap
    // the two keys at time 2, and with them the order the script chose.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.Assign(sorted.data(), sorted.data() + sorted.size());
    // Dropped again now that the new keys are in, so that nothing worked out from the old ones is
    // used with them.
    curve.InvalidateCache();
}
} // namespace

// Runs on the runtime's finalizer thread: the curve is freed on the main thread.
extern "C" void ZorvaEngine_AnimationCurve_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // An object that holds no curve is no error here, unlike in NativeCurve: the finalizer also
    // reaches objects whose Init never ran.
    if (void* curve = ScriptingObjectFirstField(self))
        QueueReleaseFromFinalizer(&DeleteCurve, curve);
    // Cleared so that a second Cleanup queues nothing and a later use raises in NativeCurve
    // instead of reaching a curve that is due to be freed.
    ScriptingObjectFirstField(self) = nullptr;
}

extern "C" float ZorvaEngine_AnimationCurve_Evaluate(MonoObject* self, float time)
{
    return NativeCurve(self).Evaluate(time);
}

extern "C" MonoArray* ZorvaEngine_AnimationCurve_GetKeys(MonoObject* self)
{
    AnimationCurve& curve = NativeCurve(self);
    const int count = curve.GetKeyCount();
    // Key 0 is not asked for on an empty curve, which has none. Otherwise its address and the
    // count describe the whole run, so the curve must keep its keys side by side, in the layout of
    // the managed Keyframe.
    return CreateScriptingArrayFromData(count ? &curve.GetKey(0) : nullptr, count,
                                        GetMonoManager().GetCommonClasses().keyframe);
}

extern "C" void ZorvaEngine_AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
{
    SetCurveKeys(NativeCurve(self), keys);
}

// Takes a bare time and value and leaves the tangents to AddKeySmoothed; AddKey_Internal below
// hands over a complete key instead.
extern "C" int ZorvaEngine_AnimationCurve_AddKey(MonoObject* self, float time, float value)
{
    return NativeCurve(self).AddKeySmoothed(time, value);
}

extern "C" int ZorvaEngine_AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* curve, Keyframe* key)
{
    return NativeCurve(curve).AddKey(*key);
}

// Replaces the key at the index and returns what the native curve reports. The receiver is
// resolved first, because the index can only be judged against that curve's key count.
extern "C" int ZorvaEngine_AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* curve, int index, Keyframe* key)
{
    AnimationCurve& native = NativeCurve(curve);
    CheckKeyIndex(native, index);
    return native.MoveKey(index, *key);
}

extern "C" void ZorvaEngine_AnimationCurve_RemoveKey(MonoObject* self, int index)
{
    AnimationCurve& curve = NativeCurve(self);
    CheckKeyIndex(curve, index);
    curve.RemoveKey(index);
    // The removed key may still be part of what the curve has cached, so the cache is dropped once
    // the key is gone.
    curve.InvalidateCache();
}

extern "C" int ZorvaEngine_AnimationCurve_get_length(MonoObject* self)
{
    return NativeCurve(self).GetKeyCount();
}

// The key is returned by value: a script that changes it has to hand it back through MoveKey for
// the curve to notice.
extern "C" Keyframe ZorvaEngine_AnimationCurve_GetKey_Internal(MonoObject* self, int index)
{
    AnimationCurve& curve = NativeCurve(self);
    CheckKeyIndex(curve, index);
    return curve.GetKey(index);
}

extern "C" void ZorvaEngine_AnimationCurve_SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve& curve = NativeCurve(self);
    CheckKeyIndex(curve, index);
    curve.SmoothTangents(index, weight);
}

// Wrap modes cross as plain integers with no translation in either direction, so the script's enum
// values and the curve's infinity values must be the same numbers.
extern "C" int ZorvaEngine_AnimationCurve_get_preWrapMode(MonoObject* self)
{
    return NativeCurve(self).GetPreInfinity();
}

extern "C" void ZorvaEngine_AnimationCurve_set_preWrapMode(MonoObject* self, int value)
{
    NativeCurve(self).SetPreInfinity(value);
}

extern "C" int ZorvaEngine_AnimationCurve_get_postWrapMode(MonoObject* self)
{
    return NativeCurve(self).GetPostInfinity();
}

extern "C" void ZorvaEngine_AnimationCurve_set_postWrapMode(MonoObject* self, int value)
{
    NativeCurve(self).SetPostInfinity(value);
}

// Gives a new managed curve its native one. The first field is overwritten without being read, so
// this belongs on a fresh object, once.
extern "C" void ZorvaEngine_AnimationCurve_Init(MonoObject* self, MonoArray* keys)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    AnimationCurve* curve = new AnimationCurve();
    // Stored before the keys are read: from here on the managed object owns the curve, and Cleanup
    // will release it.
    ScriptingObjectFirstField(self) = curve;
    // Null leaves the curve just as its constructor made it.
    if (keys != nullptr)
        SetCurveKeys(*curve, keys);
}

// ================================================================ AnimationEvent

namespace
{
const char kEventOutOfScope[] = "Animation Event is out of scope";

// The second word of a managed event: 1 when it owns its record.
int32_t& EventSource(MonoObject* self)
{
    // The word follows the object header and the record pointer. With an 8-byte header and 4-byte
    // pointers it lies at byte 12. The managed class must declare its fields in this order, or
    // another field would be read as the flag.
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderBytes + sizeof(void*));
}

// Access for reading, open to owned and lent events alike. A null object raises the plain
// exception; an object whose record pointer is empty raises the one with the out-of-scope text.
AnimationEvent& EventRecord(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    AnimationEvent* event = static_cast<AnimationEvent*>(ScriptingObjectFirstField(self));
    if (event == nullptr)
        RaiseNullReferenceExceptionFormat("%s", kEventOutOfScope);
    return *event;
}

// An event lent during a dispatch is read-only; the test comes first.
AnimationEvent& WritableEventRecord(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // Only the exact value 1 passes. As this comes before the record is looked at, a lent event
    // kept beyond its dispatch gets the read-only message on a write and the out-of-scope message
    // on a read.
    if (EventSource(self) != 1)
        RaiseZorvaException("%s", "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data");
    return EventRecord(self);
}

// The release function for owned records, queued by Destroy; a lent record must not reach it.
void DeleteEvent(void* event)
{
    delete static_cast<AnimationEvent*>(event);
}
} // namespace

extern "C" void ZorvaEngine_AnimationEvent_ctor(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // The two words belong together: the pointer gives the event its record, and the 1 makes that
    // record writable and tells Destroy to free it.
    ScriptingObjectFirstField(self) = new AnimationEvent();
    EventSource(self) = 1;
}

// Runs on the runtime's finalizer thread: an owned record is freed on the
// main thread; a lent one is the clip's.
extern "C" void ZorvaEngine_AnimationEvent_Destroy(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    void* event = ScriptingObjectFirstField(self);
    if (event != nullptr && EventSource(self) == 1)
        QueueReleaseFromFinalizer(&DeleteEvent, event);
    // Cleared for lent events too, so that reads through this object raise from now on and a
    // second Destroy finds nothing to queue.
    ScriptingObjectFirstField(self) = nullptr;
}

extern "C" MonoString* ZorvaEngine_AnimationEvent_get_data(MonoObject* self)
{
    return CreateScriptingStringFromStd(EventRecord(self).data);
}

extern "C" void ZorvaEngine_AnimationEvent_set_data(MonoObject* self, MonoString* value)
{
    WritableEventRecord(self).data = ScriptingStringToStdString(value);
}

// Reads the same native field as get_data: the two script properties are two names for one string,
// and a write through either shows in both.
extern "C" MonoString* ZorvaEngine_AnimationEvent_get_stringParameter(MonoObject* self)
{
    return CreateScriptingStringFromStd(EventRecord(self).data);
}

extern "C" void ZorvaEngine_AnimationEvent_set_stringParameter(MonoObject* self, MonoString* value)
{
    WritableEventRecord(self).data = ScriptingStringToStdString(value);
}

extern "C" float ZorvaEngine_AnimationEvent_get_floatParameter(MonoObject* self)
{
    return EventRecord(self).floatParameter;
}

extern "C" void ZorvaEngine_AnimationEvent_set_floatParameter(MonoObject* self, float value)
{
    WritableEventRecord(self).floatParameter = value;
}

extern "C" int ZorvaEngine_AnimationEvent_get_intParameter(MonoObject* self)
{
    return EventRecord(self).intParameter;
}

extern "C" void ZorvaEngine_AnimationEvent_set_intParameter(MonoObject* self, int value)
{
    WritableEventRecord(self).intParameter = value;
}

extern "C" MonoObject* ZorvaEngine_AnimationEvent_get_objectReferenceParameter(MonoObject* self)
{
    // The event keeps a reference by instance ID, not a pointer, so the object is looked up anew
    // on each read.
    return ObjectToScriptingWrapper(EventRecord(self).objectReferenceParameter.Dereference());
}

extern "C" void ZorvaEngine_AnimationEvent_set_objectReferenceParameter(MonoObject* self, MonoObject* value)
{
    AnimationEvent& event = WritableEventRecord(self);
    // Null is stored as instance ID 0, the reference to nothing. For a wrapper only its ID is
    // read, so the object itself is not resolved here.
    event.objectReferenceParameter = PPtr<Object>::FromInstanceID(value ? GetScriptingWrapperInstanceID(value) : 0);
}

extern "C" MonoString* ZorvaEngine_AnimationEvent_get_functionName(MonoObject* self)
{
    return CreateScriptingStringFromStd(EventRecord(self).functionName);
}

extern "C" void ZorvaEngine_AnimationEvent_set_functionName(MonoObject* self, MonoString* value)
{
    WritableEventRecord(self).functionName = ScriptingStringToStdString(value);
}

extern "C" float ZorvaEngine_AnimationEvent_get_time(MonoObject* self)
{
    return EventRecord(self).time;
}

extern "C" void ZorvaEngine_AnimationEvent_set_time(MonoObject* self, float value)
{
    WritableEventRecord(self).time = value;
}

extern "C" int ZorvaEngine_AnimationEvent_get_messageOptions(MonoObject* self)
{
    return EventRecord(self).messageOptions;
}

extern "C" void ZorvaEngine_AnimationEvent_set_messageOptions(MonoObject* self, int value)
{
    WritableEventRecord(self).messageOptions = value;
}

extern "C" MonoObject* ZorvaEngine_AnimationEvent_get_animationState(MonoObject* self)
{
    return GetOrCreateTrackedScriptingObject(EventRecord(self).stateSender,
                                             GetMonoManager().GetCommonClasses().animationState);
}

// ================================================================ AnimationClip

namespace
{
// Used for clips that are arguments as well as for receivers, so a missing clip passed to AddClip
// or RemoveClip raises in the same way.
AnimationClip& ClipReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<AnimationClip>(self);
}
} // namespace

extern "C" void ZorvaEngine_AnimationClip_ctor(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // The native clip goes through Reset and PostLoad before the wrapper is bound to it, so that
    // the script object is not tied to a clip that is still being set up.
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->Reset();
    clip->PostLoad(4);
    BindScriptingWrapper(self, clip);
}

extern "C" float ZorvaEngine_AnimationClip_get_length(MonoObject* self)
{
    // The length is the end of the clip's range, not its extent: a range from 1 to 3 gives 3, not
    // 2.
    return ClipReceiver(self).GetRange().second;
}

extern "C" float ZorvaEngine_AnimationClip_get_frameRate(MonoObject* self)
{
    return ClipReceiver(self).GetSampleRate();
}

// Adds a curve for one property of a component type. The type is checked and resolved before the
// clip, so a script class that cannot be found ends the call with a logged error and no exception,
// and the clip is unchanged.
extern "C" void ZorvaEngine_AnimationClip_SetCurve(MonoObject* self, MonoString* relativePath, MonoReflectionType* type,
                                                  MonoString* propertyName, MonoObject* curve)
{
    if (type == nullptr)
        RaiseNullReferenceException();
    MonoClass* klass = ScriptingTypeToClass(type);
    const int classID = GetClassIDForScriptingClass(klass);
    // Stays empty for built-in component types, which their class ID identifies fully.
    MonoScriptPPtr script;
    // Script components share this one class ID, so the ID alone would not tell which script the
    // curve drives; the script asset has to be named as well.
    if (classID == ClassID(MonoBehaviour))
    {
        MonoScript* found = FindMonoScriptByClass(klass);
        if (found == nullptr)
        {
            ErrorString("The script class couldn't be found");
            return;
        }
        script = MonoScriptPPtr::FromInstanceID(found->GetInstanceID());
    }
    AnimationClip& clip = ClipReceiver(self);
    // A null curve is allowed and goes on as a null pointer. A managed curve without a native one
    // is still refused by NativeCurve.
    const AnimationCurve* native = curve != nullptr ? &NativeCurve(curve) : nullptr;
    clip.SetCurve(ScriptingStringToStdString(relativePath), classID, script, ScriptingStringToStdString(propertyName),
                  native);
}

extern "C" void ZorvaEngine_AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* clip)
{
    ClipReceiver(clip).EnsureQuaternionContinuity();
}

extern "C" void ZorvaEngine_AnimationClip_INTERNAL_CALL_ClearCurves(MonoObject* clip)
{
    ClipReceiver(clip).ClearCurves();
}

extern "C" int ZorvaEngine_AnimationClip_get_wrapMode(MonoObject* self)
{
    return ClipReceiver(self).GetWrapMode();
}

extern "C" void ZorvaEngine_AnimationClip_set_wrapMode(MonoObject* self, int value)
{
    ClipReceiver(self).SetWrapMode(value);
}

extern "C" void ZorvaEngine_AnimationClip_AddEvent(MonoObject* self, MonoObject* evt)
{
    AnimationClip& clip = ClipReceiver(self);
    // The clip gets a copy, so later changes to the script's event do not reach it. The record is
    // fetched for reading only, so an event lent during a dispatch can be added too.
    AnimationEvent copy = EventRecord(evt);
    // The sender belongs to the dispatch the event came from; kept in the clip's copy, it could
    // point to a state that no longer exists.
    copy.stateSender = nullptr;
    clip.AddEvent(copy);
}

// Bounds cross through the caller's memory, so the managed struct must match AABB in layout.
extern "C" void ZorvaEngine_AnimationClip_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    *value = ClipReceiver(self).GetBounds();
}

extern "C" void ZorvaEngine_AnimationClip_INTERNAL_set_localBounds(MonoObject* self, AABB* value)
{
    ClipReceiver(self).SetBounds(*value);
}

// ================================================================ Animation

namespace
{
Animation& AnimationReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Animation>(self);
}

// Wraps a native state for scripts. The managed object is tracked by the state instead of owning
// it, which is why StateReceiver has to expect an empty pointer.
MonoObject* StateObject(AnimationState* state)
{
    return GetOrCreateTrackedScriptingObject(state, GetMonoManager().GetCommonClasses().animationState);
}
} // namespace

extern "C" MonoObject* ZorvaEngine_Animation_get_clip(MonoObject* self)
{
    return ObjectToScriptingWrapper(AnimationReceiver(self).GetClip());
}

extern "C" void ZorvaEngine_Animation_set_clip(MonoObject* self, MonoObject* value)
{
    // Converted to a pointer and not through ClipReceiver, so an absent clip is not refused as a
    // missing receiver would be.
    AnimationReceiver(self).SetClip(ScriptingWrapperTo<AnimationClip>(value));
}

extern "C" MonoBoolean ZorvaEngine_Animation_get_playAutomatically(MonoObject* self)
{
    return AnimationReceiver(self).GetPlayAutomatically();
}

extern "C" void ZorvaEngine_Animation_set_playAutomatically(MonoObject* self, MonoBoolean value)
{
    // A managed boolean arrives as a byte; the comparison turns any nonzero value into true.
    AnimationReceiver(self).SetPlayAutomatically(value != 0);
}

extern "C" int ZorvaEngine_Animation_get_wrapMode(MonoObject* self)
{
    return AnimationReceiver(self).GetWrapMode();
}

extern "C" void ZorvaEngine_Animation_set_wrapMode(MonoObject* self, int value)
{
    AnimationReceiver(self).SetWrapMode(value);
}

extern "C" MonoBoolean ZorvaEngine_Animation_get_isPlaying(MonoObject* self)
{
    return AnimationReceiver(self).IsPlaying();
}

extern "C" MonoBoolean ZorvaEngine_Animation_get_animatePhysics(MonoObject* self)
{
    return AnimationReceiver(self).GetAnimatePhysics();
}

extern "C" void ZorvaEngine_Animation_set_animatePhysics(MonoObject* self, MonoBoolean value)
{
    AnimationReceiver(self).SetAnimatePhysics(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Animation_get_animateOnlyIfVisible(MonoObject* self)
{
    // A yes-or-no view of the culling type: true for the renderer-based one, false for any other.
    return AnimationReceiver(self).GetCullingType() == Animation::kCulling_BasedOnRenderers;
}

extern "C" void ZorvaEngine_Animation_set_animateOnlyIfVisible(MonoObject* self, MonoBoolean value)
{
    // False selects kCulling_AlwaysAnimate whatever was set before. With a third culling type in
    // force, reading false and writing it back therefore changes the type; set_cullingType passes
    // the number through unaltered.
    AnimationReceiver(self).SetCullingType(value ? Animation::kCulling_BasedOnRenderers : Animation::kCulling_AlwaysAnimate);
}

extern "C" int ZorvaEngine_Animation_get_cullingType(MonoObject* self)
{
    return AnimationReceiver(self).GetCullingType();
}

extern "C" void ZorvaEngine_Animation_set_cullingType(MonoObject* self, int value)
{
    AnimationReceiver(self).SetCullingType(value);
}

extern "C" void ZorvaEngine_Animation_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    *value = AnimationReceiver(self).GetLocalBounds();
}

extern "C" void ZorvaEngine_Animation_INTERNAL_set_localBounds(MonoObject* self, AABB* value)
{
    AnimationReceiver(self).SetLocalBounds(*value);
}

extern "C" void ZorvaEngine_Animation_INTERNAL_CALL_Stop(MonoObject* animation)
{
    AnimationReceiver(animation).Stop();
}

extern "C" void ZorvaEngine_Animation_Internal_StopByName(MonoObject* self, MonoString* name)
{
    // Resolved in a statement of its own, so that a missing receiver raises before the name is
    // converted. The other calls that take a name keep this order.
    Animation& animation = AnimationReceiver(self);
    animation.Stop(ScriptingStringToStdString(name));
}

extern "C" void ZorvaEngine_Animation_Internal_RewindByName(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationReceiver(self);
    animation.Rewind(ScriptingStringToStdString(name));
}

extern "C" void ZorvaEngine_Animation_INTERNAL_CALL_Rewind(MonoObject* animation)
{
    AnimationReceiver(animation).Rewind();
}

extern "C" void ZorvaEngine_Animation_INTERNAL_CALL_Sample(MonoObject* animation)
{
    AnimationReceiver(animation).Sample();
}

extern "C" MonoBoolean ZorvaEngine_Animation_IsPlaying(MonoObject* self, MonoString* name)
{
    Animation& animation = AnimationReceiver(self);
    return animation.IsPlaying(ScriptingStringToStdString(name));
}

// The mode goes through as the script's number, and the result is the component's own answer to
// whether it played the named animation.
extern "C" MonoBoolean ZorvaEngine_Animation_Play(MonoObject* self, MonoString* animation, int mode)
{
    Animation& component = AnimationReceiver(self);
    return component.Play(ScriptingStringToStdString(animation), mode);
}

extern "C" MonoBoolean ZorvaEngine_Animation_PlayDefaultAnimation(MonoObject* self, int mode)
{
    return AnimationReceiver(self).PlayDefaultAnimation(mode);
}

extern "C" void ZorvaEngine_Animation_CrossFade(MonoObject* self, MonoString* animation, float fadeLength, int mode)
{
    Animation& component = AnimationReceiver(self);
    component.CrossFade(ScriptingStringToStdString(animation), fadeLength, mode);
}

extern "C" void ZorvaEngine_Animation_Blend(MonoObject* self, MonoString* animation, float targetWeight, float fadeLength)
{
    Animation& component = AnimationReceiver(self);
    component.Blend(ScriptingStringToStdString(animation), targetWeight, fadeLength);
}

extern "C" MonoObject* ZorvaEngine_Animation_CrossFadeQueued(MonoObject* self, MonoString* animation, float fadeLength,
                                                             int queue, int mode)
{
    Animation& component = AnimationReceiver(self);
    // The queued state is handed back as a managed object, so that the script can adjust that
    // state and not the one it named.
    return StateObject(component.QueueCrossFade(ScriptingStringToStdString(animation), fadeLength, queue, mode));
}

extern "C" MonoObject* ZorvaEngine_Animation_PlayQueued(MonoObject* self, MonoString* animation, int queue, int mode)
{
    Animation& component = AnimationReceiver(self);
    // Queued playing is a queued cross-fade of length zero; both calls share one native path, and
    // a change there affects both.
    return StateObject(component.QueueCrossFade(ScriptingStringToStdString(animation), 0.0f, queue, mode));
}

extern "C" void ZorvaEngine_Animation_AddClip(MonoObject* self, MonoObject* clip, MonoString* newName, int firstFrame,
                                             int lastFrame, MonoBoolean addLoopFrame)
{
    Animation& component = AnimationReceiver(self);
    // Both native objects are resolved before the name is converted, so a missing component or
    // clip raises with nothing added. The frame numbers are passed on without a check.
    AnimationClip& native = ClipReceiver(clip);
    component.AddClip(native, ScriptingStringToStdString(newName), firstFrame, lastFrame, addLoopFrame != 0);
}

extern "C" void ZorvaEngine_Animation_RemoveClip(MonoObject* self, MonoObject* clip)
{
    Animation& component = AnimationReceiver(self);
    component.RemoveClip(ClipReceiver(clip));
}

// The counterpart of RemoveClip that goes by name; it needs no clip object, so only the component
// is checked.
extern "C" void ZorvaEngine_Animation_RemoveClip2(MonoObject* self, MonoString* clipName)
{
    Animation& component = AnimationReceiver(self);
    component.RemoveClip(ScriptingStringToStdString(clipName));
}

extern "C" int ZorvaEngine_Animation_GetClipCount(MonoObject* self)
{
    return AnimationReceiver(self).GetClipCount();
}

extern "C" void ZorvaEngine_Animation_INTERNAL_CALL_SyncLayer(MonoObject* animation, int layer)
{
    AnimationReceiver(animation).SyncLayer(layer);
}

extern "C" MonoObject* ZorvaEngine_Animation_GetState(MonoObject* self, MonoString* name)
{
    Animation& component = AnimationReceiver(self);
    // Scripts ask by name every frame: the name is compared where it lies.
    const int count = component.GetStateCount();
    // The first match wins if two states share a name. The scan costs one comparison for each
    // state passed over, and no native string is built for the script's name.
    for (int i = 0; i < count; ++i)
    {
        AnimationState* state = component.GetStateAtIndex(i);
        if (ScriptingStringEquals(name, state->GetName()))
            return StateObject(state);
    }
    // An unknown name is an ordinary answer here, not an error, so scripts can test for a state by
    // asking for it.
    return nullptr;
}

extern "C" MonoObject* ZorvaEngine_Animation_GetStateAtIndex(MonoObject* self, int index)
{
    Animation& component = AnimationReceiver(self);
    // Unlike a look-up by name, a bad index raises: with two states, 0 and 1 pass while 2 and -1
    // do not. The count can change as states come and go, so an index holds only for the moment.
    if (index < 0 || index >= component.GetStateCount())
        RaiseZorvaException("%s", "Animation State out of bounds!");
    return StateObject(component.GetStateAtIndex(index));
}

extern "C" int ZorvaEngine_Animation_GetStateCount(MonoObject* self)
{
    return AnimationReceiver(self).GetStateCount();
}

// ================================================================ AnimationState

namespace
{
// The native state of a managed state; zero once the state is gone.
AnimationState& StateReceiver(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // The first field holds the state's tracking record, not a pointer the managed object owns.
    // Empty means that there is no native state behind the object any more, and it raises like a
    // null receiver.
    void* record = ScriptingObjectFirstField(self);
    if (record == nullptr)
        RaiseNullReferenceException();
    // The cast goes through the record type because that is what was stored. From there the
    // compiler can adjust the address to the whole state; a direct cast from void* would skip that
    // step and be wrong wherever the record is not at offset 0.
    return *static_cast<AnimationState*>(static_cast<TrackedScriptingRecord*>(record));
}

// Demands a transform: null is refused here, so neither adding nor removing reaches the state
// without one.
Transform& MixingTransform(MonoObject* mix)
{
    return ScriptingWrapperToReceiver<Transform>(mix);
}
} // namespace

extern "C" MonoBoolean ZorvaEngine_AnimationState_get_enabled(MonoObject* self)
{
    return StateReceiver(self).GetEnabled();
}

extern "C" void ZorvaEngine_AnimationState_set_enabled(MonoObject* self, MonoBoolean value)
{
    StateReceiver(self).SetEnabled(value != 0);
}

extern "C" float ZorvaEngine_AnimationState_get_weight(MonoObject* self)
{
    return StateReceiver(self).GetWeight();
}

extern "C" void ZorvaEngine_AnimationState_set_weight(MonoObject* self, float value)
{
    StateReceiver(self).SetWeight(value);
}

extern "C" int ZorvaEngine_AnimationState_get_wrapMode(MonoObject* self)
{
    return StateReceiver(self).GetWrapMode();
}

extern "C" void ZorvaEngine_AnimationState_set_wrapMode(MonoObject* self, int value)
{
    StateReceiver(self).SetWrapMode(value);
}

extern "C" float ZorvaEngine_AnimationState_get_time(MonoObject* self)
{
    // The explicit cast narrows to the float that scripts see; a time the state holds more
    // precisely is rounded on the way out.
    return static_cast<float>(StateReceiver(self).GetTime());
}

extern "C" void ZorvaEngine_AnimationState_set_time(MonoObject* self, float value)
{
    StateReceiver(self).SetTime(value);
}

extern "C" float ZorvaEngine_AnimationState_get_normalizedTime(MonoObject* self)
{
    return StateReceiver(self).GetNormalizedTime();
}

extern "C" void ZorvaEngine_AnimationState_set_normalizedTime(MonoObject* self, float value)
{
    StateReceiver(self).SetNormalizedTime(value);
}

extern "C" float ZorvaEngine_AnimationState_get_speed(MonoObject* self)
{
    return StateReceiver(self).GetSpeed();
}

extern "C" void ZorvaEngine_AnimationState_set_speed(MonoObject* self, float value)
{
    StateReceiver(self).SetSpeed(value);
}

extern "C" float ZorvaEngine_AnimationState_get_normalizedSpeed(MonoObject* self)
{
    return StateReceiver(self).GetNormalizedSpeed();
}

extern "C" void ZorvaEngine_AnimationState_set_normalizedSpeed(MonoObject* self, float value)
{
    StateReceiver(self).SetNormalizedSpeed(value);
}

extern "C" float ZorvaEngine_AnimationState_get_length(MonoObject* self)
{
    return StateReceiver(self).GetLength();
}

extern "C" int ZorvaEngine_AnimationState_get_layer(MonoObject* self)
{
    return StateReceiver(self).GetLayer();
}

extern "C" void ZorvaEngine_AnimationState_set_layer(MonoObject* self, int value)
{
    StateReceiver(self).SetLayer(value);
}

extern "C" MonoObject* ZorvaEngine_AnimationState_get_clip(MonoObject* self)
{
    return ObjectToScriptingWrapper(StateReceiver(self).GetClip());
}

// This is the name Animation.GetState compares with, so it is also the key under which scripts
// find the state.
extern "C" MonoString* ZorvaEngine_AnimationState_get_name(MonoObject* self)
{
    return CreateScriptingStringFromStd(StateReceiver(self).GetName());
}

extern "C" void ZorvaEngine_AnimationState_set_name(MonoObject* self, MonoString* value)
{
    // The state is resolved first, so a state that is gone raises before the new name is
    // converted.
    AnimationState& state = StateReceiver(self);
    state.SetName(ScriptingStringToStdString(value));
}

extern "C" int ZorvaEngine_AnimationState_get_blendMode(MonoObject* self)
{
    return StateReceiver(self).GetBlendMode();
}

extern "C" void ZorvaEngine_AnimationState_set_blendMode(MonoObject* self, int value)
{
    StateReceiver(self).SetBlendMode(value);
}

extern "C" void ZorvaEngine_AnimationState_AddMixingTransform(MonoObject* self, MonoObject* mix, MonoBoolean recursive)
{
    AnimationState& state = StateReceiver(self);
    // The state is already resolved here, so with both arguments missing it is the state that
    // raises. The recursive flag is a byte, made a true boolean by the comparison.
    state.AddMixingTransform(MixingTransform(mix), recursive != 0);
}

extern "C" void ZorvaEngine_AnimationState_RemoveMixingTransform(MonoObject* self, MonoObject* mix)
{
    AnimationState& state = StateReceiver(self);
    // Takes no recursive flag, unlike the adding call; how far the removal reaches is left to the
    // state.
    state.RemoveMixingTransform(MixingTransform(mix));
}
