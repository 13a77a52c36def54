#pragma once
// A float curve as the serialized data holds it: its keys in time order and
// the wrap modes before the first and after the last key. Script fields
// of type AnimationCurve keep one of these behind their managed object.
#include <cstdint>

#include "Runtime/Serialize/GrowableArray.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/FieldFamilyTransfers.h"

// Time, value and the slopes into and out of the key; also the managed
// Keyframe's layout.
struct Keyframe
{
    float time = 0.0f;
    float value = 0.0f;
    float inSlope = 0.0f;
    float outSlope = 0.0f;

    bool operator==(const Keyframe& o) const
    {
        return time == o.time && value == o.value && inSlope == o.inSlope && outSlope == o.outSlope;
    }

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferKeyframe(*this, transfer); }
};

template<> struct IsPlainSerializedRecord<Keyframe> : std::true_type {};
static_assert(sizeof(Keyframe) == 16, "a key is four floats in the stream");

class AnimationCurve
{
public:
    // The wrap modes: what the curve gives outside its keys.
    enum WrapMode
    {
        kLoop = 1,
        kClampForever = 2,
        kPingPong = 4,
    };

    GrowableArray<Keyframe> m_Curve;
    int32_t m_PreInfinity = kClampForever;
    int32_t m_PostInfinity = kClampForever;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[static_cast<uint32_t>(index)]; }
    void AddKey(const Keyframe& key) { m_Curve.resize(m_Curve.size() + 1, key); }

    // Evaluation keeps no cached segment yet; the read tells it the keys changed.
    void InvalidateCache() {}

    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferAnimationCurve(*this, transfer); }
};
