// Internal calls of the physics queries: the single-hit ray query and the
// body a collider belongs to, answered by the installed physics raycaster.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Physics.generated.h"

#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// A shorter direction (NaN included) is no direction: nothing is asked.
const float kDirectionEpsilon = 1e-5f;

// Where the fields of the script side's hit record lie in its data.
struct HitRecordOffsets
{
    int point;
    int normal;
    int faceID;
    int distance;
    int uv;
    int collider;
};

int DataOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    // A value type's field offsets count the object header of its boxed form.
    return found != nullptr ? (int)mono_field_get_offset(found) - (int)sizeof(MonoObject) : -1;
}

const HitRecordOffsets* GetHitRecordOffsets()
{
    static HitRecordOffsets offsets;
    static bool known = false;
    if (known)
        return &offsets;
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "RaycastHit");
    if (klass == nullptr)
        return nullptr;
    offsets = { DataOffset(klass, "m_Point"), DataOffset(klass, "m_Normal"), DataOffset(klass, "m_FaceID"),
                DataOffset(klass, "m_Distance"), DataOffset(klass, "m_UV"), DataOffset(klass, "m_Collider") };
    const int* all = &offsets.point;
    for (int i = 0; i < 6; ++i)
        if (all[i] < 0)
            return nullptr;
    known = true;
    return &offsets;
}

template<class T> void WriteField(void* data, int offset, const T& value)
{
    *reinterpret_cast<T*>(static_cast<char*>(data) + offset) = value;
}

void WriteReference(void* data, int offset, MonoObject* value)
{
    mono_gc_wbarrier_generic_store(static_cast<char*>(data) + offset, value);
}
} // namespace

extern "C" MonoBoolean ZorvaEngine_Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction,
                                                                        void* hitInfo, float distance, int layermask)
{
    const HitRecordOffsets* offsets = GetHitRecordOffsets();
    if (offsets == nullptr)
        return false;
    WriteReference(hitInfo, offsets->collider, nullptr);
    const float length = std::sqrt(direction->x * direction->x + direction->y * direction->y + direction->z * direction->z);
    if (!(length > kDirectionEpsilon))
        return false;
    const Vector3f unit(direction->x / length, direction->y / length, direction->z / length);
    // An unlimited query asks for the farthest finite distance.
    const float reach = std::isinf(distance) && distance > 0.0f ? FLT_MAX : distance;
    RaycastHit hit = {};
    if (!PhysicsRaycast(*origin, unit, reach, hit, (uint32_t)layermask))
        return false;
    WriteField(hitInfo, offsets->point, hit.point);
    WriteField(hitInfo, offsets->normal, hit.normal);
    WriteField(hitInfo, offsets->faceID, 0);
    WriteField(hitInfo, offsets->distance, hit.distance);
    WriteField(hitInfo, offsets->uv, Vector2f(0.0f, 0.0f));
    WriteReference(hitInfo, offsets->collider, ObjectToScriptingWrapper(hit.collider));
    return true;
}

extern "C" MonoObject* ZorvaEngine_Collider_get_attachedRigidbody(MonoObject* self)
{
    Component& collider = ScriptingWrapperToReceiver<Component>(self);
    return ObjectToScriptingWrapper(PhysicsAttachedRigidbody(collider));
}
