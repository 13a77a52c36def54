// Internal calls of the wheel collider: each resolves its receiver
// (NullReferenceException without one), reads the stored value or the kit
// shape's, or calls the wheel's setter. The ground hit is a record whose
// fields lie where the runtime puts them, its collider last.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Physics.generated.h"

#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// Turns the script object into its native wheel; the accessors below go through it, so a missing
// receiver raises before a value is read or changed.
WheelCollider& Wheel(MonoObject* self)
{
    return ScriptingWrapperToReceiver<WheelCollider>(self);
}

// Byte offsets of the managed record's fields, counted from the start of its unboxed data. The
// check in GetWheelHitOffsets walks the members as a run of eight ints.
struct WheelHitOffsets
{
    int point, normal, forwardDir, sidewaysDir, force, forwardSlip, sidewaysSlip, collider;
};

// Offset of a field within the unboxed value, or -1 when the class has no field of that name. With
// the 8-byte header of a 32-bit runtime, a first field reported at 8 gives 0, and the one after a
// 12-byte vector, reported at 20, gives 12.
int FieldOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    // A value type's field offsets count the object header of its boxed form.
    return found != nullptr ? (int)mono_field_get_offset(found) - (int)sizeof(MonoObject) : -1;
}

// Looks the offsets up by name once and answers from the static copy afterwards. A missing class
// or field gives null and leaves known unset, so the next call searches again.
const WheelHitOffsets* GetWheelHitOffsets()
{
    static WheelHitOffsets offsets;
    static bool known = false;
    if (known)
        return &offsets;
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "WheelHit");
    if (klass == nullptr)
        return nullptr;
    offsets = { FieldOffset(klass, "m_Point"),       FieldOffset(klass, "m_Normal"),
                FieldOffset(klass, "m_ForwardDir"),  FieldOffset(klass, "m_SidewaysDir"),
                FieldOffset(klass, "m_Force"),       FieldOffset(klass, "m_ForwardSlip"),
                FieldOffset(klass, "m_SidewaysSlip"), FieldOffset(klass, "m_Collider") };
    const int* all = &offsets.point;
    // A single -1 rejects the whole set, since a write at that offset would land before the
    // record. The bound has to follow the member list.
    for (int i = 0; i < 8; ++i)
        if (all[i] < 0)
            return nullptr;
    known = true;
    return &offsets;
}

// Writes sizeof(T) bytes at the offset, so T must match the managed field's type. For plain values
// only: a reference needs the write barrier used in GetGroundHit.
template<class T> void Put(void* record, int offset, const T& value)
{
    *reinterpret_cast<T*>(static_cast<char*>(record) + offset) = value;
}
}

extern "C" void ZorvaEngine_WheelCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Wheel(self).GetCenter();
}

extern "C" void ZorvaEngine_WheelCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    Wheel(self).SetCenter(*value);
}

extern "C" float ZorvaEngine_WheelCollider_get_radius(MonoObject* self)
{
    return Wheel(self).GetRadius();
}

// The number goes to the setter as the script gave it; no range is checked on this side.
extern "C" void ZorvaEngine_WheelCollider_set_radius(MonoObject* self, float value)
{
    Wheel(self).SetRadius(value);
}

extern "C" float ZorvaEngine_WheelCollider_get_suspensionDistance(MonoObject* self)
{
    return Wheel(self).GetSuspensionDistance();
}

extern "C" void ZorvaEngine_WheelCollider_set_suspensionDistance(MonoObject* self, float value)
{
    Wheel(self).SetSuspensionDistance(value);
}

// The spring crosses as raw memory, so the managed struct must have the field order and sizes of
// JointSpring. The friction curves below depend on the same match.
extern "C" void ZorvaEngine_WheelCollider_INTERNAL_get_suspensionSpring(MonoObject* self, JointSpring* value)
{
    *value = Wheel(self).GetSuspensionSpring();
}

extern "C" void ZorvaEngine_WheelCollider_INTERNAL_set_suspensionSpring(MonoObject* self, JointSpring* value)
{
    Wheel(self).SetSuspensionSpring(*value);
}

extern "C" float ZorvaEngine_WheelCollider_get_mass(MonoObject* self)
{
    return Wheel(self).GetMass();
}

extern "C" void ZorvaEngine_WheelCollider_set_mass(MonoObject* self, float value)
{
    Wheel(self).SetMass(value);
}

extern "C" void ZorvaEngine_WheelCollider_INTERNAL_get_forwardFriction(MonoObject* self, WheelFrictionCurve* value)
{
    *value = Wheel(self).GetForwardFriction();
}

extern "C" void ZorvaEngine_WheelCollider_INTERNAL_set_forwardFriction(MonoObject* self, WheelFrictionCurve* value)
{
    Wheel(self).SetForwardFriction(*value);
}

extern "C" void ZorvaEngine_WheelCollider_INTERNAL_get_sidewaysFriction(MonoObject* self, WheelFrictionCurve* value)
{
    *value = Wheel(self).GetSidewaysFriction();
}

extern "C" void ZorvaEngine_WheelCollider_INTERNAL_set_sidewaysFriction(MonoObject* self, WheelFrictionCurve* value)
{
    Wheel(self).SetSidewaysFriction(*value);
}

extern "C" float ZorvaEngine_WheelCollider_get_motorTorque(MonoObject* self)
{
    return Wheel(self).GetMotorTorque();
}

extern "C" void ZorvaEngine_WheelCollider_set_motorTorque(MonoObject* self, float value)
{
    Wheel(self).SetMotorTorque(value);
}

extern "C" float ZorvaEngine_WheelCollider_get_brakeTorque(MonoObject* self)
{
    return Wheel(self).GetBrakeTorque();
}

extern "C" void ZorvaEngine_WheelCollider_set_brakeTorque(MonoObject* self, float value)
{
    Wheel(self).SetBrakeTorque(value);
}

extern "C" float ZorvaEngine_WheelCollider_get_steerAngle(MonoObject* self)
{
    return Wheel(self).GetSteerAngle();
}

extern "C" void ZorvaEngine_WheelCollider_set_steerAngle(MonoObject* self, float value)
{
    Wheel(self).SetSteerAngle(value);
}

extern "C" MonoBoolean ZorvaEngine_WheelCollider_get_isGrounded(MonoObject* self)
{
    return Wheel(self).IsGrounded();
}

// Fills the script's record with the wheel's ground contact. False leaves the record untouched,
// either because the wheel has no hit or because the record's layout could not be found.
extern "C" MonoBoolean ZorvaEngine_WheelCollider_GetGroundHit(MonoObject* self, void* hit)
{
    WheelCollider& wheel = Wheel(self);
    WheelHit found;
    if (!wheel.GetGroundHit(found))
        return false;
    const WheelHitOffsets* offsets = GetWheelHitOffsets();
    if (offsets == nullptr)
        return false;
    Put(hit, offsets->point, found.point);
    Put(hit, offsets->normal, found.normal);
    Put(hit, offsets->forwardDir, found.forwardDir);
    Put(hit, offsets->sidewaysDir, found.sidewaysDir);
    Put(hit, offsets->force, found.force);
    Put(hit, offsets->forwardSlip, found.forwardSlip);
    Put(hit, offsets->sidewaysSlip, found.sidewaysSlip);
    // The collider is a managed reference, so the store has to go through the garbage collector's
    // barrier: the record may lie inside a heap object, and a plain write there could hide the
    // wrapper from a partial collection.
    mono_gc_wbarrier_generic_store(static_cast<char*>(hit) + offsets->collider,
                                   ObjectToScriptingWrapper(found.collider));
    return true;
}

extern "C" float ZorvaEngine_WheelCollider_get_rpm(MonoObject* self)
{
    return Wheel(self).GetRpm();
}
