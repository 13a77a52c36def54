#pragma once
// The keyframe animation asset: rotation, position and scale curves
// addressed by a transform path, float curves that drive a field of a
// component, a material property or a script field, time-sorted animation
// events, the sample rate the clip was authored at, its wrap mode and its
// local bounds. Rotation curves may be stored compressed; at run time a
// clip always holds them plain.
//
// Whoever plays clips installs one process-wide hook that hears of every
// change of a clip (with the clip and its user list, the animation states
// that play it) and of its destruction (with no clip).
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AnimationState;

// A reference to a script asset, held by its instance ID without the
// script host; the playback resolves it.
struct MonoScriptReferenceClass
{
    enum { kClassID = ClassID(MonoScript) };
};
typedef PPtr<MonoScriptReferenceClass> MonoScriptPPtr;

// Each record caches the hash of what its curve binds to: 0 until the
// playback computes it on the first binding; copied with the record, never
// serialized. A transform's rotation, position or scale curve is named by
// the transform's path; its stream holds the curve, then the path.
template<class Curve>
struct TransformCurveRecord
{
    std::string path;
    Curve curve;
    uint32_t hash = 0;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct QuaternionCurve : TransformCurveRecord<AnimationCurveQuat>
{
    static const char* GetTypeString() { return "QuaternionCurve"; }
};

struct Vector3Curve : TransformCurveRecord<AnimationCurveVec3>
{
    static const char* GetTypeString() { return "Vector3Curve"; }
};

// The field of a component of the target game object the curve drives:
// classID (114, a script, also names its script asset) and attribute. In
// the stream the curve comes first, then attribute before path.
struct FloatCurve
{
    std::string path;
    std::string attribute;
    int32_t classID = 0;
    MonoScriptPPtr script;
    AnimationCurve curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferAnimationCurveRecord(*this, transfer); }
};

// A script method called when playback passes the time; data is the
// string parameter. The state that fired it is set by the dispatch only.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferAnimationEvent(*this, transfer); }
};

// Records without references: the remapping pass need not walk them.
template<> struct SerializeTraits<QuaternionCurve> : ValueSerializeTraits<QuaternionCurve, 1, 0, false> {};
template<> struct SerializeTraits<Vector3Curve> : ValueSerializeTraits<Vector3Curve, 1, 0, false> {};
template<> struct SerializeTraits<CompressedAnimationCurve> : ValueSerializeTraits<CompressedAnimationCurve, 1, 0, false> {};

class AnimationClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AnimationClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef std::vector<CompressedAnimationCurve> CompressedQuaternionCurves;
    // With the clip on a change, with null when the clip is destroyed.
    typedef void (*ModifiedHook)(AnimationClip* clip, IntrusiveList& users);

    AnimationClip(BaseAllocator* allocator, int mode);
    ~AnimationClip() override;

    // After loading or creation, whatever the mode: NotifyModified.
    void PostLoad(int mode) override;
    void Reset() override;

    // The time span of every key and event, cached: (0, 1) without any,
    // and (0, 0) until something has notified the clip.
    std::pair<float, float> GetRange();
    // Marks the range as not computed and calls the hook.
    void NotifyModified();
    static void SetModifiedHook(ModifiedHook hook);

    // Adds, replaces (curve given) or removes (null) the curve of the
    // attribute. Transform (class 4) rotation, position and scale
    // attributes ("m_LocalPosition.x", "localRotation.w", ...) go into one
    // component of the path's compound curve; the rest are float curves.
    void SetCurve(const std::string& path, int classID, const MonoScriptPPtr& script, const std::string& attribute,
                  const AnimationCurve* curve);
    void ClearCurves();
    // A copy of the event, before the events of the same time.
    void AddEvent(const AnimationEvent& event);
    // Every rotation curve sign-continuous; the hook is called, the range kept.
    void EnsureQuaternionContinuity();
    // Keeps the keys between the frames (either order) at the sample rate,
    // shifted to start at 0, with a closing loop key when asked; curves left
    // without keys are removed. Neither the range nor the hook is touched.
    void CropToFrameRange(int firstFrame, int lastFrame, bool addLoopFrame);

    // One compressed record per rotation curve; the first curve starting
    // before 0 (beyond 0.00001 s) logs that the clip has negative times.
    void CompressRotationCurves(CompressedQuaternionCurves& compressed) const;
    // Rotation curves rebuilt from the records, one per record in order; a
    // record refused as unreadable is left out.
    void DecompressRotationCurves(const CompressedQuaternionCurves& compressed);

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    // A WrapMode number, stored as given.
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode) { m_WrapMode = wrapMode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    const Events& GetEvents() const { return m_Events; }
    Events& GetEvents() { return m_Events; }
    // The animation states playing the clip; each owns its node.
    IntrusiveList& GetUsers() { return m_AnimationStates; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // The Transform property a compound curve animates.
    struct TransformCurveNames
    {
        const char* fieldName;
        const char* scriptName;
        const char* removalNoun;
        int components;
    };
    template<class Record>
    void SetTransformCurve(std::vector<Record>& records, const TransformCurveNames& names, const std::string& path,
                           const std::string& attribute, const AnimationCurve* curve);

    IntrusiveList m_AnimationStates;
    float m_SampleRate;
    bool m_Compressed;
    int32_t m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;

    static ModifiedHook ms_ModifiedHook;
};

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
    transfer.Align();

    // Compressed clips store their rotation curves in the compressed records
    // and "m_RotationCurves" empty; the form not in use is read and dropped.
    if constexpr (TransferFunction::IsWriting())
    {
        QuaternionCurves plain;
        CompressedQuaternionCurves compressed;
        if (m_Compressed)
            CompressRotationCurves(compressed);
        transfer.Transfer(m_Compressed ? plain : m_RotationCurves, "m_RotationCurves", 1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 1);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        QuaternionCurves dropped;
        CompressedQuaternionCurves compressed;
        transfer.Transfer(m_Compressed ? dropped : m_RotationCurves, "m_RotationCurves", 1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 1);
        if (m_Compressed)
            DecompressRotationCurves(compressed);
    }
    else
    {
        CompressedQuaternionCurves compressed;
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", 1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 1);
    }

    transfer.Transfer(m_PositionCurves, "m_PositionCurves", 1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", 1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", 1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Events, "m_Events", 1);
}
