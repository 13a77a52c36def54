// Internal calls of the physics scene: the single-hit ray query and the
// body a collider belongs to, answered by the installed physics raycaster;
// the global settings and the collision switches of the physics manager;
// the Collision objects that collision handlers with a parameter receive.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Physics.generated.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ControllerHitMessage.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/ExportGenerated/PhysicsScripting.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/MonoBehaviour.h"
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
    WriteField(hitInfo, offsets->faceID, hit.faceID);
    WriteField(hitInfo, offsets->distance, hit.distance);
    WriteField(hitInfo, offsets->uv, hit.barycentric);
    WriteReference(hitInfo, offsets->collider, ObjectToScriptingWrapper(hit.collider));
    return true;
}

extern "C" MonoObject* ZorvaEngine_Collider_get_attachedRigidbody(MonoObject* self)
{
    Component& collider = ScriptingWrapperToReceiver<Component>(self);
    return ObjectToScriptingWrapper(PhysicsAttachedRigidbody(collider));
}

// ---------------------------------------------------------------- settings
// Each reads or gives the physics manager's setting; the manager keeps the
// kit's own forms (the bounce threshold negated, sleep speeds squared) and
// does nothing on a set while no kit is loaded.

extern "C" void ZorvaEngine_Physics_INTERNAL_get_gravity(Vector3f* value)
{
    *value = GetPhysicsManager().GetGravity();
}

extern "C" void ZorvaEngine_Physics_INTERNAL_set_gravity(Vector3f* value)
{
    GetPhysicsManager().SetGravity(*value);
}

extern "C" float ZorvaEngine_Physics_get_minPenetrationForPenalty()
{
    return GetPhysicsManager().GetMinPenetrationForPenalty();
}

extern "C" void ZorvaEngine_Physics_set_minPenetrationForPenalty(float value)
{
    GetPhysicsManager().SetMinPenetrationForPenalty(value);
}

extern "C" float ZorvaEngine_Physics_get_bounceThreshold()
{
    return GetPhysicsManager().GetBounceThreshold();
}

extern "C" void ZorvaEngine_Physics_set_bounceThreshold(float value)
{
    GetPhysicsManager().SetBounceThreshold(value);
}

extern "C" float ZorvaEngine_Physics_get_sleepVelocity()
{
    return GetPhysicsManager().GetSleepVelocity();
}

extern "C" void ZorvaEngine_Physics_set_sleepVelocity(float value)
{
    GetPhysicsManager().SetSleepVelocity(value);
}

extern "C" float ZorvaEngine_Physics_get_sleepAngularVelocity()
{
    return GetPhysicsManager().GetSleepAngularVelocity();
}

extern "C" void ZorvaEngine_Physics_set_sleepAngularVelocity(float value)
{
    GetPhysicsManager().SetSleepAngularVelocity(value);
}

extern "C" float ZorvaEngine_Physics_get_maxAngularVelocity()
{
    return GetPhysicsManager().GetMaxAngularVelocity();
}

extern "C" void ZorvaEngine_Physics_set_maxAngularVelocity(float value)
{
    GetPhysicsManager().SetMaxAngularVelocity(value);
}

extern "C" int ZorvaEngine_Physics_get_solverIterationCount()
{
    // Loaded settings are not clamped on the way in; scripts see the range.
    return std::max(1, std::min(GetPhysicsManager().GetSolverIterationCount(), 100));
}

extern "C" void ZorvaEngine_Physics_set_solverIterationCount(int value)
{
    GetPhysicsManager().SetSolverIterationCount(value);
}

extern "C" float ZorvaEngine_Physics_get_penetrationPenaltyForce()
{
    return 0.0f;
}

extern "C" void ZorvaEngine_Physics_set_penetrationPenaltyForce(float value)
{
    (void)value;
}

// ---------------------------------------------------------------- switches

extern "C" void ZorvaEngine_Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    // The first missing collider raises before anything changes.
    Collider& first = ScriptingWrapperToReceiver<Collider>(collider1);
    Collider& second = ScriptingWrapperToReceiver<Collider>(collider2);
    GetPhysicsManager().IgnoreCollision(first, second, ignore != 0);
}

extern "C" void ZorvaEngine_Physics_IgnoreLayerCollision(int layer1, int layer2, MonoBoolean ignore)
{
    GetPhysicsManager().IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

extern "C" MonoBoolean ZorvaEngine_Physics_GetIgnoreLayerCollision(int layer1, int layer2)
{
    return GetPhysicsManager().GetIgnoreLayerCollision(layer1, layer2) ? 1 : 0;
}

// ---------------------------------------------------------------- collisions

namespace
{
// Where the fields of the script side's Collision and ContactPoint lie.
struct CollisionLayout
{
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    // Offsets in the Collision object, header included.
    int relativeVelocity = -1;
    int rigidbody = -1;
    int collider = -1;
    int contacts = -1;
    // Offsets in a ContactPoint's data.
    int point = -1;
    int normal = -1;
    int thisCollider = -1;
    int otherCollider = -1;
    int contactSize = 0;
};

int ObjectOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    return found != nullptr ? (int)mono_field_get_offset(found) : -1;
}

// Null while the engine assembly lacks the classes or one of their fields.
const CollisionLayout* GetCollisionLayout()
{
    static CollisionLayout layout;
    static bool known = false;
    if (known)
        return &layout;
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    if (common.collision == nullptr || common.contactPoint == nullptr)
        return nullptr;
    CollisionLayout found;
    found.collision = common.collision;
    found.contactPoint = common.contactPoint;
    found.relativeVelocity = ObjectOffset(common.collision, "m_RelativeVelocity");
    found.rigidbody = ObjectOffset(common.collision, "m_Rigidbody");
    found.collider = ObjectOffset(common.collision, "m_Collider");
    found.contacts = ObjectOffset(common.collision, "m_Contacts");
    found.point = DataOffset(common.contactPoint, "m_Point");
    found.normal = DataOffset(common.contactPoint, "m_Normal");
    found.thisCollider = DataOffset(common.contactPoint, "m_ThisCollider");
    found.otherCollider = DataOffset(common.contactPoint, "m_OtherCollider");
    found.contactSize = mono_class_array_element_size(common.contactPoint);
    for (int offset : { found.relativeVelocity, found.rigidbody, found.collider, found.contacts, found.point,
                        found.normal, found.thisCollider, found.otherCollider })
        if (offset < 0)
            return nullptr;
    layout = found;
    known = true;
    return &layout;
}

uint64_t gCollisionsConverted = 0;

// A new Collision for one handler call, seen from the record's receiving
// side: the other side's body and collider, the velocity and the normals
// turned towards the receiver.
MonoObject* ConvertCollisionToScripting(void* nativeCollision)
{
    const CollisionLayout* layout = GetCollisionLayout();
    if (layout == nullptr || nativeCollision == nullptr)
        return nullptr;
    const Collision& record = *static_cast<const Collision*>(nativeCollision);
    const bool secondReceives = record.receivingSide != 0;
    ++gCollisionsConverted;

    MonoObject* collision = NewScriptingObject(layout->collision);
    char* data = reinterpret_cast<char*>(collision);
    if (secondReceives)
    {
        WriteReference(data, layout->rigidbody, ObjectToScriptingWrapper(record.rigidbodyA));
        WriteReference(data, layout->collider, ObjectToScriptingWrapper(record.colliderA));
        WriteField(data, layout->relativeVelocity, record.relativeVelocity);
    }
    else
    {
        WriteReference(data, layout->rigidbody, ObjectToScriptingWrapper(record.rigidbodyB));
        WriteReference(data, layout->collider, ObjectToScriptingWrapper(record.colliderB));
        WriteField(data, layout->relativeVelocity, -record.relativeVelocity);
    }

    const int count = (int)record.contacts.size();
    MonoArray* contacts = CreateScriptingArray(layout->contactPoint, count);
    // The array is reachable from the object before wrappers are made for its elements.
    WriteReference(data, layout->contacts, reinterpret_cast<MonoObject*>(contacts));
    for (int k = 0; k < count; ++k)
    {
        const ContactPoint& contact = record.contacts[k];
        char* element = GetScriptingArrayElementAddress(contacts, layout->contactSize, k);
        WriteField(element, layout->point, contact.point);
        WriteField(element, layout->normal, secondReceives ? -contact.normal : contact.normal);
        WriteReference(element, layout->thisCollider,
                       ObjectToScriptingWrapper(secondReceives ? contact.colliderB : contact.colliderA));
        WriteReference(element, layout->otherCollider,
                       ObjectToScriptingWrapper(secondReceives ? contact.colliderA : contact.colliderB));
    }
    return collision;
}
} // namespace

// ---------------------------------------------------------------- controller hits

namespace
{
struct ControllerHitLayout
{
    MonoClass* hitClass = nullptr;
    MonoClass* controllerClass = nullptr;
    int controller = -1;
    int collider = -1;
    int point = -1;
    int normal = -1;
    int moveDirection = -1;
    int moveLength = -1;
    int push = -1;
};

const ControllerHitLayout* GetControllerHitLayout()
{
    static ControllerHitLayout layout;
    static bool known = false;
    if (known)
        return &layout;
    MonoClass* hitClass = GetMonoManager().GetCommonClasses().controllerColliderHit;
    if (hitClass == nullptr)
        return nullptr;
    ControllerHitLayout found;
    found.hitClass = hitClass;
    found.controllerClass = mono_class_from_mono_type(
        mono_field_get_type(mono_class_get_field_from_name(hitClass, "m_Controller")));
    found.controller = ObjectOffset(hitClass, "m_Controller");
    found.collider = ObjectOffset(hitClass, "m_Collider");
    found.point = ObjectOffset(hitClass, "m_Point");
    found.normal = ObjectOffset(hitClass, "m_Normal");
    found.moveDirection = ObjectOffset(hitClass, "m_MoveDirection");
    found.moveLength = ObjectOffset(hitClass, "m_MoveLength");
    found.push = ObjectOffset(hitClass, "m_Push");
    for (int offset : { found.controller, found.collider, found.point, found.normal, found.moveDirection,
                        found.moveLength, found.push })
        if (offset < 0)
            return nullptr;
    layout = found;
    known = true;
    return &layout;
}

// One object per recorded hit, shared by every handler of its message.
void* MakeScriptingControllerColliderHit(Component& controller, const ControllerHitRecord& hit)
{
    // The runtime's shutdown ends script objects: none is made after it.
    if (mono_runtime_is_shutting_down() || GetMonoManagerIfExists() == nullptr)
        return nullptr;
    const ControllerHitLayout* layout = GetControllerHitLayout();
    if (layout == nullptr)
        return nullptr;
    MonoObject* object = NewScriptingObject(layout->hitClass);
    MonoObject* controllerWrapper = ObjectToScriptingWrapper(&controller);
    // The field is typed: a component of another class is no controller.
    if (controllerWrapper != nullptr && layout->controllerClass != nullptr &&
        !ScriptingClassIsSubclassOf(mono_object_get_class(controllerWrapper), layout->controllerClass))
        controllerWrapper = nullptr;
    WriteReference(object, layout->controller, controllerWrapper);
    WriteReference(object, layout->collider, ObjectToScriptingWrapper(hit.collider));
    WriteField(object, layout->point, hit.point);
    WriteField(object, layout->normal, hit.normal);
    WriteField(object, layout->moveDirection, hit.moveDirection);
    WriteField(object, layout->moveLength, hit.moveLength);
    WriteField(object, layout->push, (MonoBoolean)0);
    return object;
}
} // namespace

uint64_t GetScriptingCollisionCount()
{
    return gCollisionsConverted;
}

void InstallBindingServices()
{
    SetCollisionToScriptingConverter(&ConvertCollisionToScripting);
    SetControllerColliderHitMaker(&MakeScriptingControllerColliderHit);
}
