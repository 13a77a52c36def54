// Internal calls of the physics scene: its queries (the single-hit ray
// answered by the installed physics raycaster, the rest by the physics
// manager); the global settings and the collision switches; bodies,
// constant forces, colliders and materials; the Collision objects that
// collision handlers with a parameter receive.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Physics.generated.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/ControllerHitMessage.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/ExportGenerated/PhysicsScripting.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/GameObjectUtility.h"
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
    // The class of the elements in a hit array. The offsets below were looked up in this same
    // class, so the two must stay together.
    MonoClass* klass;
    // The offsets count from the first byte of the record's data, without an object header,
    // because a record is handled either as the caller's own value or as an element inside an
    // array.
    int point;
    int normal;
    int faceID;
    int distance;
    // This field receives the engine hit's barycentric value. The script field's name differs from
    // the native one, so the two are paired by hand wherever hits are copied.
    int uv;
    // The one reference in the record. It is written apart from the values, since it needs the
    // collector's store and a script wrapper in place of the native pointer.
    int collider;
    // The distance in bytes from one array element to the next, as the runtime reports it. It
    // takes part in the test for a shared layout but not in the test for missing fields.
    int elementSize;
    bool valuesAsNative;
};

// Finds where a field of a value type lies in unboxed data, or gives -1 when the class has no such
// field. With an object header of 8 bytes, a field that the runtime reports at 20 lies at 12 in
// the data. Use ObjectOffset for classes whose instances are addressed from their header.
int DataOffset(MonoClass* klass, const char* field)
{
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    // A value type's field offsets count the object header of its boxed form.
    return found != nullptr ? (int)mono_field_get_offset(found) - (int)sizeof(MonoObject) : -1;
}

// Looks the record's layout up once and hands out the same static copy afterwards. Null means that
// the class or one of its fields was not found. A failure is not remembered, so the next call
// searches again. Callers must test for null before they touch a record.
const HitRecordOffsets* GetHitRecordOffsets()
{
    // This is filled before the fields are checked, so a failed attempt can leave a partial layout
    // here. Only the flag below says whether it may be used.
    static HitRecordOffsets offsets;
    static bool known = false;
    if (known)
        return &offsets;
    // The class the manager already holds is preferred. The search by name is the fallback for
    // when that entry is empty.
    MonoClass* klass = GetMonoManager().GetCommonClasses().raycastHit;
    if (klass == nullptr)
        klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "RaycastHit");
    if (klass == nullptr)
        return nullptr;
    // The values are matched to the members by position, so this list must keep the order in which
    // the struct declares them. The last one starts as false and is worked out once the offsets
    // are known to be good.
    offsets = { klass, DataOffset(klass, "m_Point"), DataOffset(klass, "m_Normal"), DataOffset(klass, "m_FaceID"),
                DataOffset(klass, "m_Distance"), DataOffset(klass, "m_UV"), DataOffset(klass, "m_Collider"),
                mono_class_array_element_size(klass), false };
    // DataOffset answers -1 for a missing field. Writing at such an offset would land in front of
    // the record, so a single missing field rejects the whole layout.
    for (int offset : { offsets.point, offsets.normal, offsets.faceID, offsets.distance, offsets.uv, offsets.collider })
        if (offset < 0)
            return nullptr;
    // True only if each script field lies exactly where its native partner does and the total
    // sizes agree too. A field moved or added on one side turns this off, and the copy then goes
    // field by field without any other change.
    offsets.valuesAsNative = offsets.point == (int)offsetof(RaycastHit, point) &&
                             offsets.normal == (int)offsetof(RaycastHit, normal) &&
                             offsets.faceID == (int)offsetof(RaycastHit, faceID) &&
                             offsets.distance == (int)offsetof(RaycastHit, distance) &&
                             offsets.uv == (int)offsetof(RaycastHit, barycentric) &&
                             offsets.collider == (int)offsetof(RaycastHit, collider) &&
                             offsets.elementSize == (int)sizeof(RaycastHit);
    // Set last, after all the checks, so that the early return at the top never hands out a
    // rejected layout.
    known = true;
    return &offsets;
}

// Stores a plain value at a byte offset. The number of bytes written is the size of T, so the
// argument must have the exact width of the script field; a wider type would run over the field
// that follows. References to script objects go through WriteReference or WriteMemberReference
// instead.
template<class T> void WriteField(void* data, int offset, const T& value)
{
    *reinterpret_cast<T*>(static_cast<char*>(data) + offset) = value;
}

// Stores a script reference where only the address of the slot is known. The query functions
// receive their record as a bare pointer that names no owning object, which is why this uses the
// generic barrier. Passing null clears the slot.
void WriteReference(void* data, int offset, MonoObject* value)
{
    mono_gc_wbarrier_generic_store(static_cast<char*>(data) + offset, value);
}

// A reference into a field of an object of the script heap (or of an
// element of an array there): the owner's barrier, cheaper than the
// generic one that must first find where the slot lives.
// The collector does not move objects and keeps no remembered set, so its
// write barrier is the store itself; the runtime's exported barrier adds a
// change of the thread's collector state around it on every call, the most
// of what building a Collision cost.
void WriteMemberReference(MonoObject* owner, void* data, int offset, MonoObject* value)
{
    (void)owner;
    std::memcpy(static_cast<char*>(data) + offset, &value, sizeof value);
}

// The value fields of an engine hit into a script record's data: in one
// block when the runtime lays them out as the engine does (the collider,
// last in both, is never copied: a native pointer is no reference), else
// one by one.
void WriteHitValues(void* data, const HitRecordOffsets& offsets, const RaycastHit& hit)
{
    // The layout was compared once, when it was looked up, so each hit costs one test here and no
    // further comparison.
    if (offsets.valuesAsNative)
    {
        // The length is the offset of the native collider, which means the copy stops just before
        // the pointer. The reference slot in the script record keeps what it held.
        std::memcpy(data, &hit, offsetof(RaycastHit, collider));
        return;
    }
    WriteField(data, offsets.point, hit.point);
    WriteField(data, offsets.normal, hit.normal);
    WriteField(data, offsets.faceID, hit.faceID);
    WriteField(data, offsets.distance, hit.distance);
    WriteField(data, offsets.uv, hit.barycentric);
}

// A single hit into the caller's record, its collider as the wrapper. Every
// single-hit query and sweep fills its record here.
void WriteHitRecord(void* data, const HitRecordOffsets& offsets, const RaycastHit& hit)
{
    // Values first, then the reference. The two writes cover different bytes, and together they
    // fill all the fields the layout names.
    WriteHitValues(data, offsets, hit);
    WriteReference(data, offsets.collider, ObjectToScriptingWrapper(hit.collider));
}

// A new array of the engine's hits in their order. The values are copied
// first; the references are stored from the engine's vector, so no slot
// ever holds a native pointer while wrappers are made.
MonoArray* MakeHitArray(const std::vector<RaycastHit>& hits)
{
    // Without a layout there is no class to make an array of, so the answer is null. That is the
    // one case in which the queries that return arrays give null here rather than an empty array.
    const HitRecordOffsets* offsets = GetHitRecordOffsets();
    if (offsets == nullptr)
        return nullptr;
    const int count = (int)hits.size();
    // The runtime clears a new array, so the collider slots stay null through the first loop and
    // are filled by the second. With no hits the array has length 0 and both loops are skipped.
    MonoArray* array = CreateScriptingArray(offsets->klass, count);
    for (int i = 0; i < count; ++i)
        WriteHitValues(GetScriptingArrayElementAddress(array, offsets->elementSize, i), *offsets, hits[i]);
    for (int i = 0; i < count; ++i)
        WriteReference(GetScriptingArrayElementAddress(array, offsets->elementSize, i), offsets->collider,
                       ObjectToScriptingWrapper(hits[i].collider));
    return array;
}

// The answer for a query that is refused before it is asked. Script code can loop over the result
// without a null test as long as the record's layout is known. Each call makes a new array; only
// the empty native vector is shared.
MonoArray* EmptyHitArray()
{
    static const std::vector<RaycastHit> none;
    return MakeHitArray(none);
}

// The unit direction of a query, or false for none. A finite direction so
// long that its single-precision length overflows is measured in double.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    // For (3, 0, 4) this is the root of 25, which is 5, and the unit direction becomes (0.6, 0,
    // 0.8). For a component of 1e20 the square would be 1e40, beyond the range of float, and the
    // length comes out infinite.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // An infinite length has two causes: large but finite components, which still have a
    // direction, or an infinite component, which has none. Only the first case is handled here;
    // the second falls through to the test below.
    if (std::isinf(length) && std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z))
    {
        // Double holds the square of even the largest float, so this sum cannot overflow. A
        // direction of (1e20, 0, 0) has a wide length of 1e20 and gives (1, 0, 0).
        const double x = direction.x, y = direction.y, z = direction.z;
        const double wide = std::sqrt(x * x + y * y + z * z);
        unit = Vector3f((float)(x / wide), (float)(y / wide), (float)(z / wide));
        return true;
    }
    // The comparison is written with a negation on purpose. A NaN length makes any comparison
    // false, so it is refused here, while the plain form "length <= epsilon" would let it pass. A
    // length of 1e-6 is refused as too short.
    if (!(length > kDirectionEpsilon) || std::isinf(length))
        return false;
    // Reached only with a finite length above the epsilon, so the division is never by zero. On
    // the false paths the output argument is left as it was, and callers must not read it.
    unit = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

// Only +infinity means "unlimited"; NaN and negative distances, -infinity
// included, reach nothing.
bool DistanceReaches(float distance)
{
    // Zero passes and so does +infinity. NaN fails because any comparison with it is false, so it
    // needs no test of its own.
    return distance >= 0.0f;
}

// A point with a NaN or infinite coordinate, or a NaN, negative or infinite
// radius, is no place to look.
bool FinitePoint(const Vector3f& p)
{
    // One bad coordinate is enough to refuse the point. The tests stand in front of the calls to
    // the physics manager, so it is not asked about such a place.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A radius of zero is accepted, which leaves it to the physics manager to answer for a sphere or
// capsule without thickness. NaN fails the first comparison, and +infinity is stopped by the
// second test, unlike an infinite distance, which is allowed.
bool UsableRadius(float radius)
{
    return radius >= 0.0f && std::isfinite(radius);
}

// The manager is fetched anew for each call and may be null. The callers in this file test it
// before use and fall back to a miss, an empty array, a default setting or no change.
PhysicsManager* QueryManager()
{
    return GetPhysicsManagerPtr();
}
} // namespace

// Answers the single-hit ray query. Its result and its record go together: on true the record is
// filled completely, and on false only its collider has been cleared, while the other fields keep
// the caller's earlier contents. If the layout is unknown, even that is not done.
extern "C" MonoBoolean ZorvaEngine_Physics_INTERNAL_CALL_Internal_Raycast(Vector3f* origin, Vector3f* direction,
                                                                        void* hitInfo, float distance, int layermask)
{
    const HitRecordOffsets* offsets = GetHitRecordOffsets();
    if (offsets == nullptr)
        return false;
    // Cleared before any test can return, so that a record used again after an earlier hit does
    // not keep that hit's collider when this query misses.
    WriteReference(hitInfo, offsets->collider, nullptr);
    Vector3f unit;
    if (!UnitDirection(*direction, unit) || !DistanceReaches(distance) || !FinitePoint(*origin))
        return false;
    // An installed raycaster answers (it may stand in for the scene);
    // without one the physics manager does. An unlimited query asks for
    // the farthest finite distance.
    RaycastHit hit = {};
    if (GetPhysicsRaycaster() != nullptr)
    {
        // Only +infinity can be infinite at this point, since DistanceReaches has refused the
        // negative one. A distance of 50 stays 50, and an infinite one becomes FLT_MAX. The
        // manager's branch below passes infinity on unchanged.
        const float reach = std::isinf(distance) ? FLT_MAX : distance;
        if (!PhysicsRaycast(*origin, unit, reach, hit, (uint32_t)layermask))
            return false;
    }
    else
    {
        // This path can miss for two reasons, no manager or no hit, and the script sees the same
        // false for both. The ray is built from the unit direction, so the distance is measured in
        // world units.
        PhysicsManager* manager = QueryManager();
        if (manager == nullptr || !manager->Raycast(Ray(*origin, unit), distance, hit, layermask))
            return false;
    }
    WriteHitRecord(hitInfo, *offsets, hit);
    return true;
}

// The yes-or-no form of the ray query. It has no record to fill, so it needs no layout. It goes to
// the physics manager even when a raycaster is installed, so its answer and that of
// Internal_Raycast can come from different sources.
extern "C" MonoBoolean ZorvaEngine_Physics_INTERNAL_CALL_Internal_RaycastTest(Vector3f* origin, Vector3f* direction,
                                                                            float distance, int layermask)
{
    Vector3f unit;
    PhysicsManager* manager = QueryManager();
    if (manager == nullptr || !UnitDirection(*direction, unit) || !DistanceReaches(distance) || !FinitePoint(*origin))
        return false;
    // The result is turned into exactly 0 or 1, the form in which a script boolean is passed.
    return manager->RaycastTest(Ray(*origin, unit), distance, layermask) ? 1 : 0;
}

// Returns the hits in the order the manager reports them; nothing is sorted here. A script that
// needs the nearest hit must compare the distances itself.
extern "C" MonoArray* ZorvaEngine_Physics_INTERNAL_CALL_RaycastAll(Vector3f* origin, Vector3f* direction,
                                                                  float distance, int layermask)
{
    Vector3f unit;
    PhysicsManager* manager = QueryManager();
    if (manager == nullptr || !UnitDirection(*direction, unit) || !DistanceReaches(distance) || !FinitePoint(*origin))
        return EmptyHitArray();
    return MakeHitArray(manager->RaycastAll(Ray(*origin, unit), distance, layermask));
}

// Sweeps a capsule, given by two points and a radius, along a direction. It follows the order of
// the ray query: find the layout, clear the collider, test the input, ask, then fill the record.
// An installed raycaster is not consulted.
extern "C" MonoBoolean ZorvaEngine_Physics_INTERNAL_CALL_Internal_CapsuleCast(Vector3f* point1, Vector3f* point2,
                                                                            float radius, Vector3f* direction,
                                                                            void* hitInfo, float distance,
                                                                            int layermask)
{
    const HitRecordOffsets* offsets = GetHitRecordOffsets();
    if (offsets == nullptr)
        return false;
    WriteReference(hitInfo, offsets->collider, nullptr);
    Vector3f unit;
    PhysicsManager* manager = QueryManager();
    // The null test stands first and the conditions stop at the first that holds. The calls below
    // therefore have a manager, a unit direction and finite points.
    if (manager == nullptr || !UnitDirection(*direction, unit) || !DistanceReaches(distance) ||
        !FinitePoint(*point1) || !FinitePoint(*point2) || !UsableRadius(radius))
        return false;
    RaycastHit hit = {};
    if (!manager->CapsuleCast(*point1, *point2, radius, unit, distance, hit, layermask))
        return false;
    WriteHitRecord(hitInfo, *offsets, hit);
    return true;
}

// Applies the same input tests as the single capsule sweep, but answers a refused query with an
// empty array, since there is no record to clear.
extern "C" MonoArray* ZorvaEngine_Physics_INTERNAL_CALL_CapsuleCastAll(Vector3f* point1, Vector3f* point2,
                                                                      float radius, Vector3f* direction,
                                                                      float distance, int layermask)
{
    Vector3f unit;
    PhysicsManager* manager = QueryManager();
    if (manager == nullptr || !UnitDirection(*direction, unit) || !DistanceReaches(distance) ||
        !FinitePoint(*point1) || !FinitePoint(*point2) || !UsableRadius(radius))
        return EmptyHitArray();
    return MakeHitArray(manager->CapsuleCastAll(*point1, *point2, radius, unit, distance, layermask));
}

// Collects the colliders that the manager finds in a sphere into a new script array, in the
// manager's order. Bad input or a missing manager gives an array of length 0.
extern "C" MonoArray* ZorvaEngine_Physics_INTERNAL_CALL_OverlapSphere(Vector3f* position, float radius, int layerMask)
{
    // Static, so that the reference below has a vector to bind to when no query is made.
    static const std::vector<Collider*> none;
    PhysicsManager* manager = QueryManager();
    // Worked out beforehand so that the manager is used only when it exists and the sphere is
    // usable.
    const bool asks = manager != nullptr && FinitePoint(*position) && UsableRadius(radius);
    const std::vector<Collider*>& found = asks ? manager->OverlapSphere(*position, radius, layerMask) : none;
    const int count = (int)found.size();
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().collider, count);
    // The array's own reference store is used because its elements are references. The hit arrays
    // differ: their elements are whole records with a reference somewhere inside.
    for (int i = 0; i < count; ++i)
        mono_array_setref(array, i, ObjectToScriptingWrapper(found[i]));
    return array;
}

extern "C" MonoBoolean ZorvaEngine_Physics_INTERNAL_CALL_CheckSphere(Vector3f* position, float radius, int layerMask)
{
    PhysicsManager* manager = QueryManager();
    // The conditions are evaluated from left to right, so the manager is asked last and only with
    // a finite centre and a usable radius. Anything refused counts as an empty place and gives 0.
    return manager != nullptr && FinitePoint(*position) && UsableRadius(radius) &&
                   manager->CheckSphere(*position, radius, layerMask)
               ? 1
               : 0;
}

extern "C" MonoBoolean ZorvaEngine_Physics_INTERNAL_CALL_CheckCapsule(Vector3f* start, Vector3f* end, float radius,
                                                                    int layermask)
{
    PhysicsManager* manager = QueryManager();
    // Both ends are tested, since one bad point spoils the capsule. The order matters as in the
    // sphere check: the call on the manager comes after the test that it exists.
    return manager != nullptr && FinitePoint(*start) && FinitePoint(*end) && UsableRadius(radius) &&
                   manager->CheckCapsule(*start, *end, radius, layermask)
               ? 1
               : 0;
}

// ---------------------------------------------------------------- settings
// Each reads or gives the physics manager's setting; the manager keeps the
// kit's own forms (the bounce threshold negated, sleep speeds squared) and
// does nothing on a set while no kit is loaded. A bundle with no physics
// manager reads the starting settings and its sets change nothing.

namespace
{
// Shared by the float settings. The getter arrives as a pointer to a member function and the
// starting value as the fallback, so a new setting needs only one line in its own function.
float ReadSetting(float (PhysicsManager::*get)() const, float fallback)
{
    PhysicsManager* manager = QueryManager();
    return manager != nullptr ? (manager->*get)() : fallback;
}

// The counterpart for writing. Without a manager the value is dropped, and a later read gives the
// starting setting, not the value written. No range is checked here.
void WriteSetting(void (PhysicsManager::*set)(float), float value)
{
    if (PhysicsManager* manager = QueryManager())
        (manager->*set)(value);
}
} // namespace

extern "C" void ZorvaEngine_Physics_INTERNAL_get_gravity(Vector3f* value)
{
    // The fallback vector points along y only and takes its size from the default setting, so
    // scripts can compute with gravity even when there is no manager.
    PhysicsManager* manager = QueryManager();
    *value = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, PhysicsDefaults::kGravityY, 0.0f);
}

extern "C" void ZorvaEngine_Physics_INTERNAL_set_gravity(Vector3f* value)
{
    if (PhysicsManager* manager = QueryManager())
        manager->SetGravity(*value);
}

extern "C" float ZorvaEngine_Physics_get_minPenetrationForPenalty()
{
    return ReadSetting(&PhysicsManager::GetMinPenetrationForPenalty, PhysicsDefaults::kMinPenetrationForPenalty);
}

extern "C" void ZorvaEngine_Physics_set_minPenetrationForPenalty(float value)
{
    WriteSetting(&PhysicsManager::SetMinPenetrationForPenalty, value);
}

extern "C" float ZorvaEngine_Physics_get_bounceThreshold()
{
    return ReadSetting(&PhysicsManager::GetBounceThreshold, PhysicsDefaults::kBounceThreshold);
}

extern "C" void ZorvaEngine_Physics_set_bounceThreshold(float value)
{
    WriteSetting(&PhysicsManager::SetBounceThreshold, value);
}

extern "C" float ZorvaEngine_Physics_get_sleepVelocity()
{
    return ReadSetting(&PhysicsManager::GetSleepVelocity, PhysicsDefaults::kSleepVelocity);
}

extern "C" void ZorvaEngine_Physics_set_sleepVelocity(float value)
{
    WriteSetting(&PhysicsManager::SetSleepVelocity, value);
}

extern "C" float ZorvaEngine_Physics_get_sleepAngularVelocity()
{
    return ReadSetting(&PhysicsManager::GetSleepAngularVelocity, PhysicsDefaults::kSleepAngularVelocity);
}

extern "C" void ZorvaEngine_Physics_set_sleepAngularVelocity(float value)
{
    WriteSetting(&PhysicsManager::SetSleepAngularVelocity, value);
}

extern "C" float ZorvaEngine_Physics_get_maxAngularVelocity()
{
    return ReadSetting(&PhysicsManager::GetMaxAngularVelocity, PhysicsDefaults::kMaxAngularVelocity);
}

extern "C" void ZorvaEngine_Physics_set_maxAngularVelocity(float value)
{
    WriteSetting(&PhysicsManager::SetMaxAngularVelocity, value);
}

extern "C" int ZorvaEngine_Physics_get_solverIterationCount()
{
    // This does not go through ReadSetting, because the setting is an integer and its result is
    // clamped. The default is returned as it is, without the clamp.
    PhysicsManager* manager = QueryManager();
    if (manager == nullptr)
        return PhysicsDefaults::kSolverIterationCount;
    // Loaded settings are not clamped on the way in; scripts see the range.
    return std::max(1, std::min(manager->GetSolverIterationCount(), 100));
}

// The value is handed over unclamped. The limit to the range from 1 to 100 belongs to the getter:
// a stored 0 reads as 1, a stored 250 reads as 100, and a stored 7 stays 7.
extern "C" void ZorvaEngine_Physics_set_solverIterationCount(int value)
{
    if (PhysicsManager* manager = QueryManager())
        manager->SetSolverIterationCount(value);
}

// Answers 0 whatever was set before; the physics manager is not asked.
extern "C" float ZorvaEngine_Physics_get_penetrationPenaltyForce()
{
    return 0.0f;
}

extern "C" void ZorvaEngine_Physics_set_penetrationPenaltyForce(float value)
{
    (void)value;
}

// ---------------------------------------------------------------- switches
// Without a physics manager every pair collides and switches change nothing;
// missing colliders and layers outside the matrix are still refused.

extern "C" void ZorvaEngine_Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    // The first missing collider raises before anything changes.
    Collider& first = ScriptingWrapperToReceiver<Collider>(collider1);
    // A statement of its own, not an argument of the call below, because C++ does not fix the
    // order in which arguments are evaluated. This way the first collider is always looked up
    // before the second.
    Collider& second = ScriptingWrapperToReceiver<Collider>(collider2);
    if (PhysicsManager* manager = QueryManager())
        manager->IgnoreCollision(first, second, ignore != 0);
}

extern "C" void ZorvaEngine_Physics_IgnoreLayerCollision(int layer1, int layer2, MonoBoolean ignore)
{
    // The manager receives the layer numbers as the script gave them. In the branch without a
    // manager the range check is called for its own effect and its result is not used, so bad
    // layers are treated alike with or without physics.
    if (PhysicsManager* manager = QueryManager())
        manager->IgnoreLayerCollision(layer1, layer2, ignore != 0);
    else
        PhysicsManager::LayersInRange(layer1, layer2);
}

extern "C" MonoBoolean ZorvaEngine_Physics_GetIgnoreLayerCollision(int layer1, int layer2)
{
    if (PhysicsManager* manager = QueryManager())
        return manager->GetIgnoreLayerCollision(layer1, layer2) ? 1 : 0;
    // Checked before the answer is given, so that a layer outside the matrix does not simply read
    // as "not ignored".
    PhysicsManager::LayersInRange(layer1, layer2);
    return 0;
}

// ---------------------------------------------------------------- bodies

namespace
{
// Turns the script's object into its native body. A missing body raises inside the lookup, so the
// functions below work with a reference and need no null test. They look the body up on each call
// and keep no pointer between calls.
Rigidbody& Body(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Rigidbody>(self);
}

// The same lookup for constant forces, with the same behaviour for a missing object.
ConstantForce& Force(MonoObject* self)
{
    return ScriptingWrapperToReceiver<ConstantForce>(self);
}
} // namespace

// In this pattern a vector or quaternion travels through a pointer in both directions, while
// floats, integers and booleans are passed directly. The getters overwrite the whole value, so
// what the caller had in it does not matter.
extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Body(self).GetVelocity();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_set_velocity(MonoObject* self, Vector3f* value)
{
    Body(self).SetVelocity(*value);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value)
{
    *value = Body(self).GetAngularVelocity();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_set_angularVelocity(MonoObject* self, Vector3f* value)
{
    Body(self).SetAngularVelocity(*value);
}

extern "C" float ZorvaEngine_Rigidbody_get_drag(MonoObject* self)
{
    return Body(self).GetDrag();
}

extern "C" void ZorvaEngine_Rigidbody_set_drag(MonoObject* self, float value)
{
    Body(self).SetDrag(value);
}

extern "C" float ZorvaEngine_Rigidbody_get_angularDrag(MonoObject* self)
{
    return Body(self).GetAngularDrag();
}

extern "C" void ZorvaEngine_Rigidbody_set_angularDrag(MonoObject* self, float value)
{
    Body(self).SetAngularDrag(value);
}

extern "C" float ZorvaEngine_Rigidbody_get_mass(MonoObject* self)
{
    return Body(self).GetMass();
}

extern "C" void ZorvaEngine_Rigidbody_set_mass(MonoObject* self, float value)
{
    Body(self).SetMass(value);
}

extern "C" MonoBoolean ZorvaEngine_Rigidbody_get_useGravity(MonoObject* self)
{
    // Script booleans are a byte here, so the native bool is written out as 1 or 0. The other
    // boolean getters do the same.
    return Body(self).GetUseGravity() ? 1 : 0;
}

extern "C" void ZorvaEngine_Rigidbody_set_useGravity(MonoObject* self, MonoBoolean value)
{
    // Any byte other than 0 counts as true. Comparing with 0 avoids relying on the script side to
    // pass exactly 1.
    Body(self).SetUseGravity(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Rigidbody_get_isKinematic(MonoObject* self)
{
    return Body(self).GetIsKinematic() ? 1 : 0;
}

extern "C" void ZorvaEngine_Rigidbody_set_isKinematic(MonoObject* self, MonoBoolean value)
{
    Body(self).SetIsKinematic(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Rigidbody_get_freezeRotation(MonoObject* self)
{
    return Body(self).GetFreezeRotation() ? 1 : 0;
}

extern "C" void ZorvaEngine_Rigidbody_set_freezeRotation(MonoObject* self, MonoBoolean value)
{
    Body(self).SetFreezeRotation(value != 0);
}

// Passed as a plain integer in both directions. Neither this function nor its setter checks or
// masks the value, so the body sees whatever number the script sent.
extern "C" int ZorvaEngine_Rigidbody_get_constraints(MonoObject* self)
{
    return Body(self).GetConstraints();
}

extern "C" void ZorvaEngine_Rigidbody_set_constraints(MonoObject* self, int value)
{
    Body(self).SetConstraints(value);
}

extern "C" int ZorvaEngine_Rigidbody_get_collisionDetectionMode(MonoObject* self)
{
    return Body(self).GetCollisionDetectionMode();
}

// The mode is also a plain integer and is not compared with any list of modes here. The same holds
// for interpolation below.
extern "C" void ZorvaEngine_Rigidbody_set_collisionDetectionMode(MonoObject* self, int value)
{
    Body(self).SetCollisionDetectionMode(value);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_centerOfMass(MonoObject* self, Vector3f* value)
{
    *value = Body(self).GetCenterOfMass();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_set_centerOfMass(MonoObject* self, Vector3f* value)
{
    Body(self).SetCenterOfMass(*value);
}

// The centre in world space has a getter only. To change it, scripts set the local centre above.
extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector3f* value)
{
    *value = Body(self).GetWorldCenterOfMass();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    *value = Body(self).GetInertiaTensorRotation();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_set_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    Body(self).SetInertiaTensorRotation(*value);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_inertiaTensor(MonoObject* self, Vector3f* value)
{
    *value = Body(self).GetInertiaTensor();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_set_inertiaTensor(MonoObject* self, Vector3f* value)
{
    Body(self).SetInertiaTensor(*value);
}

extern "C" MonoBoolean ZorvaEngine_Rigidbody_get_detectCollisions(MonoObject* self)
{
    return Body(self).GetDetectCollisions() ? 1 : 0;
}

extern "C" void ZorvaEngine_Rigidbody_set_detectCollisions(MonoObject* self, MonoBoolean value)
{
    Body(self).SetDetectCollisions(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Rigidbody_get_useConeFriction(MonoObject* self)
{
    return Body(self).GetUseConeFriction() ? 1 : 0;
}

extern "C" void ZorvaEngine_Rigidbody_set_useConeFriction(MonoObject* self, MonoBoolean value)
{
    Body(self).SetUseConeFriction(value != 0);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Body(self).GetPosition();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_set_position(MonoObject* self, Vector3f* value)
{
    Body(self).SetPosition(*value);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Body(self).GetRotation();
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_set_rotation(MonoObject* self, Quaternionf* value)
{
    Body(self).SetRotation(*value);
}

extern "C" int ZorvaEngine_Rigidbody_get_interpolation(MonoObject* self)
{
    return Body(self).GetInterpolation();
}

extern "C" void ZorvaEngine_Rigidbody_set_interpolation(MonoObject* self, int value)
{
    Body(self).SetInterpolation(value);
}

// The count of this one body, returned as the body reports it. The 1 to 100 clamp of the global
// count is not applied here.
extern "C" int ZorvaEngine_Rigidbody_get_solverIterationCount(MonoObject* self)
{
    return Body(self).GetSolverIterationCount();
}

extern "C" void ZorvaEngine_Rigidbody_set_solverIterationCount(MonoObject* self, int value)
{
    Body(self).SetSolverIterationCount(value);
}

extern "C" float ZorvaEngine_Rigidbody_get_sleepVelocity(MonoObject* self)
{
    return Body(self).GetSleepVelocity();
}

extern "C" void ZorvaEngine_Rigidbody_set_sleepVelocity(MonoObject* self, float value)
{
    Body(self).SetSleepVelocity(value);
}

extern "C" float ZorvaEngine_Rigidbody_get_sleepAngularVelocity(MonoObject* self)
{
    return Body(self).GetSleepAngularVelocity();
}

extern "C" void ZorvaEngine_Rigidbody_set_sleepAngularVelocity(MonoObject* self, float value)
{
    Body(self).SetSleepAngularVelocity(value);
}

extern "C" float ZorvaEngine_Rigidbody_get_maxAngularVelocity(MonoObject* self)
{
    return Body(self).GetMaxAngularVelocity();
}

extern "C" void ZorvaEngine_Rigidbody_set_maxAngularVelocity(MonoObject* self, float value)
{
    Body(self).SetMaxAngularVelocity(value);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_SetDensity(MonoObject* self, float density)
{
    Body(self).SetDensity(density);
}

// The force vector is read through the pointer during the call, and the mode goes on as the
// script's integer. The force and torque calls below follow the same shape and differ in which
// method of the body receives them.
extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_AddForce(MonoObject* self, Vector3f* force, int mode)
{
    Body(self).AddForce(*force, mode);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_AddRelativeForce(MonoObject* self, Vector3f* force, int mode)
{
    Body(self).AddRelativeForce(*force, mode);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_AddTorque(MonoObject* self, Vector3f* torque, int mode)
{
    Body(self).AddTorque(*torque, mode);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_AddRelativeTorque(MonoObject* self, Vector3f* torque, int mode)
{
    Body(self).AddRelativeTorque(*torque, mode);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, Vector3f* force,
                                                                      Vector3f* position, int mode)
{
    Body(self).AddForceAtPosition(*force, *position, mode);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float explosionForce,
                                                                     Vector3f* explosionPosition,
                                                                     float explosionRadius, float upwardsModifier,
                                                                     int mode)
{
    Body(self).AddExplosionForce(explosionForce, *explosionPosition, explosionRadius, upwardsModifier, mode);
}

extern "C" Vector3f ZorvaEngine_Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, Vector3f* position)
{
    // The engine method also reports how far away the point is. The script call has no place for
    // that number, so it goes into a local and is dropped.
    float squaredDistance = 0.0f;
    return Body(self).ClosestPointOnBounds(*position, &squaredDistance);
}

// The vector is returned by value here, unlike in the property getters, which write through a
// pointer. The form has to match the script side's declaration of the call.
extern "C" Vector3f ZorvaEngine_Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self,
                                                                                Vector3f* relativePoint)
{
    return Body(self).GetRelativePointVelocity(*relativePoint);
}

extern "C" Vector3f ZorvaEngine_Rigidbody_INTERNAL_CALL_GetPointVelocity(MonoObject* self, Vector3f* worldPoint)
{
    return Body(self).GetPointVelocity(*worldPoint);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_MovePosition(MonoObject* self, Vector3f* position)
{
    Body(self).MovePosition(*position);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_MoveRotation(MonoObject* self, Quaternionf* rot)
{
    Body(self).MoveRotation(*rot);
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_Sleep(MonoObject* self)
{
    Body(self).Sleep();
}

extern "C" MonoBoolean ZorvaEngine_Rigidbody_INTERNAL_CALL_IsSleeping(MonoObject* self)
{
    return Body(self).IsSleeping() ? 1 : 0;
}

extern "C" void ZorvaEngine_Rigidbody_INTERNAL_CALL_WakeUp(MonoObject* self)
{
    Body(self).WakeUp();
}

// Sweeps the body itself along a direction and fills the record with one hit. As with the ray
// query, the record's collider is cleared first, so it is null after any false answer that
// follows.
extern "C" MonoBoolean ZorvaEngine_Rigidbody_INTERNAL_CALL_SweepTest(MonoObject* self, Vector3f* direction,
                                                                    void* hitInfo, float distance)
{
    const HitRecordOffsets* offsets = GetHitRecordOffsets();
    if (offsets == nullptr)
        return false;
    WriteReference(hitInfo, offsets->collider, nullptr);
    // The direction is tested before the body is looked up: a short one
    // answers false even for a missing body.
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return false;
    // From here on a missing body raises. It therefore does so even when the distance is unusable,
    // because the distance is tested afterwards.
    Rigidbody& body = Body(self);
    if (!DistanceReaches(distance))
        return false;
    RaycastHit hit = {};
    if (!body.SweepTest(unit, distance, hit))
        return false;
    WriteHitRecord(hitInfo, *offsets, hit);
    return true;
}

// Uses the order of the single sweep: direction, body, distance. For a missing body, a zero
// direction still gives an empty array, while a good direction with a distance of -1 raises.
extern "C" MonoArray* ZorvaEngine_Rigidbody_INTERNAL_CALL_SweepTestAll(MonoObject* self, Vector3f* direction,
                                                                      float distance)
{
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return EmptyHitArray();
    Rigidbody& body = Body(self);
    if (!DistanceReaches(distance))
        return EmptyHitArray();
    // The native hits are turned into records before the call returns, so the script receives an
    // array that does not depend on the native vector.
    return MakeHitArray(body.SweepTestAll(unit, distance));
}

// ---------------------------------------------------------------- constant forces

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_get_force(MonoObject* self, Vector3f* value)
{
    *value = Force(self).GetForce();
}

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_set_force(MonoObject* self, Vector3f* value)
{
    Force(self).SetForce(*value);
}

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_get_relativeForce(MonoObject* self, Vector3f* value)
{
    *value = Force(self).GetRelativeForce();
}

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_set_relativeForce(MonoObject* self, Vector3f* value)
{
    Force(self).SetRelativeForce(*value);
}

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_get_torque(MonoObject* self, Vector3f* value)
{
    *value = Force(self).GetTorque();
}

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_set_torque(MonoObject* self, Vector3f* value)
{
    Force(self).SetTorque(*value);
}

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_get_relativeTorque(MonoObject* self, Vector3f* value)
{
    *value = Force(self).GetRelativeTorque();
}

extern "C" void ZorvaEngine_ConstantForce_INTERNAL_set_relativeTorque(MonoObject* self, Vector3f* value)
{
    Force(self).SetRelativeTorque(*value);
}

// ---------------------------------------------------------------- colliders

namespace
{
// Looks up any kind of collider through the common base class, for the properties they share. The
// functions for boxes, spheres, capsules and meshes ask for their own class instead.
Collider& ColliderReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Collider>(self);
}

// Materials are kept by reference: whatever the argument is, its instance
// ID is what the collider resolves.
PhysicMaterial* MaterialArgument(MonoObject* value)
{
    // Null is handled first, because an ID can be read only from an object; it becomes ID 0.
    // Nothing here checks whether the material is still alive.
    return PPtr<PhysicMaterial>::FromInstanceID(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0);
}
} // namespace

extern "C" MonoBoolean ZorvaEngine_Collider_get_enabled(MonoObject* self)
{
    return ColliderReceiver(self).GetEnabled() ? 1 : 0;
}

extern "C" void ZorvaEngine_Collider_set_enabled(MonoObject* self, MonoBoolean value)
{
    ColliderReceiver(self).SetEnabled(value != 0);
}

// A collider in the physics scene knows its body; anything else (no kit
// shape) asks the installed raycaster, which may stand in for the scene.
extern "C" MonoObject* ZorvaEngine_Collider_get_attachedRigidbody(MonoObject* self)
{
    // The receiver is looked up as a component and not as a collider, so that a component which is
    // no native Collider can still reach the raycaster's answer below. A missing component raises
    // as elsewhere.
    Component& component = ScriptingWrapperToReceiver<Component>(self);
    // Null when the component is not a collider. That is a normal case here and leads to the
    // second answer, just as a collider without a shape does.
    Collider* collider = dynamic_cast<Collider*>(&component);
    if (collider != nullptr && collider->GetShape() != nullptr)
        return ObjectToScriptingWrapper(collider->GetRigidbody());
    return ObjectToScriptingWrapper(PhysicsAttachedRigidbody(component));
}

extern "C" MonoBoolean ZorvaEngine_Collider_get_isTrigger(MonoObject* self)
{
    return ColliderReceiver(self).GetIsTrigger() ? 1 : 0;
}

extern "C" void ZorvaEngine_Collider_set_isTrigger(MonoObject* self, MonoBoolean value)
{
    ColliderReceiver(self).SetIsTrigger(value != 0);
}

// The collider's own material: its shared one when that was made for it,
// else a copy (or a default one) that it uses from now on. The receiver is
// looked up again before each step, since a step may end it.
extern "C" MonoObject* ZorvaEngine_Collider_get_material(MonoObject* self)
{
    // The collider is looked up three times in this function instead of being kept in a reference.
    // A kept reference would go stale if the steps between ended the collider.
    PhysicMaterial* shared = ColliderReceiver(self).GetMaterial();
    PhysicMaterial* own = PhysicMaterial::GetInstantiatedMaterial(shared, &ColliderReceiver(self));
    // When the current material already belongs to this collider, the same pointer comes back and
    // nothing is set. Reading the property again therefore gives the same material and does not
    // make a new copy each time.
    if (own != shared)
        ColliderReceiver(self).SetMaterial(own);
    return ObjectToScriptingWrapper(own);
}

// Assigning stores the given material itself; no copy is made at this point. A copy can come
// later, when a script reads the material property.
extern "C" void ZorvaEngine_Collider_set_material(MonoObject* self, MonoObject* value)
{
    ColliderReceiver(self).SetMaterial(MaterialArgument(value));
}

extern "C" Vector3f ZorvaEngine_Collider_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, Vector3f* position)
{
    // Needed by the engine method but not by the script, so the distance is dropped here, as it is
    // for bodies.
    float squaredDistance = 0.0f;
    return ColliderReceiver(self).ClosestPointOnBounds(*position, &squaredDistance);
}

extern "C" void ZorvaEngine_Collider_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = ColliderReceiver(self).GetBounds();
}

// Tests a ray against one collider only, without the scene's manager or a layer mask. The distance
// is the only input tested here; the ray goes on as the caller built it.
extern "C" MonoBoolean ZorvaEngine_Collider_INTERNAL_CALL_Internal_Raycast(MonoObject* col, Ray* ray, void* hitInfo,
                                                                         float distance)
{
    const HitRecordOffsets* offsets = GetHitRecordOffsets();
    if (offsets == nullptr)
        return false;
    // Cleared before the collider is looked up, so the slot is null even if the lookup raises.
    WriteReference(hitInfo, offsets->collider, nullptr);
    Collider& collider = ColliderReceiver(col);
    if (!DistanceReaches(distance))
        return false;
    RaycastHit hit = {};
    if (!collider.Raycast(*ray, distance, hit))
        return false;
    // The caller's own reference, not a wrapper looked up again.
    WriteHitValues(hitInfo, *offsets, hit);
    // The hit can only be on the collider that was asked, so its wrapper is already at hand and
    // the lookup done by WriteHitRecord is not needed.
    WriteReference(hitInfo, offsets->collider, col);
    return true;
}

// Gives the material as it is, without making a copy for this collider as the material property
// may do. Changes to the result can therefore show on other colliders that use the same material.
extern "C" MonoObject* ZorvaEngine_Collider_get_sharedMaterial(MonoObject* self)
{
    return ObjectToScriptingWrapper(ColliderReceiver(self).GetMaterial());
}

// Does the same as the setter of the material property. The two properties differ only when they
// are read.
extern "C" void ZorvaEngine_Collider_set_sharedMaterial(MonoObject* self, MonoObject* value)
{
    ColliderReceiver(self).SetMaterial(MaterialArgument(value));
}

// The receiver's type is given for each call in this group, because the centre, size, radius and
// similar values belong to the single shapes and not to the common base class.
extern "C" void ZorvaEngine_BoxCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ScriptingWrapperToReceiver<BoxCollider>(self).GetCenter();
}

extern "C" void ZorvaEngine_BoxCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    ScriptingWrapperToReceiver<BoxCollider>(self).SetCenter(*value);
}

extern "C" void ZorvaEngine_BoxCollider_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = ScriptingWrapperToReceiver<BoxCollider>(self).GetSize();
}

extern "C" void ZorvaEngine_BoxCollider_INTERNAL_set_size(MonoObject* self, Vector3f* value)
{
    ScriptingWrapperToReceiver<BoxCollider>(self).SetSize(*value);
}

extern "C" void ZorvaEngine_SphereCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ScriptingWrapperToReceiver<SphereCollider>(self).GetCenter();
}

extern "C" void ZorvaEngine_SphereCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    ScriptingWrapperToReceiver<SphereCollider>(self).SetCenter(*value);
}

extern "C" float ZorvaEngine_SphereCollider_get_radius(MonoObject* self)
{
    return ScriptingWrapperToReceiver<SphereCollider>(self).GetRadius();
}

extern "C" void ZorvaEngine_SphereCollider_set_radius(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<SphereCollider>(self).SetRadius(value);
}

extern "C" void ZorvaEngine_CapsuleCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ScriptingWrapperToReceiver<CapsuleCollider>(self).GetCenter();
}

extern "C" void ZorvaEngine_CapsuleCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    ScriptingWrapperToReceiver<CapsuleCollider>(self).SetCenter(*value);
}

extern "C" float ZorvaEngine_CapsuleCollider_get_radius(MonoObject* self)
{
    return ScriptingWrapperToReceiver<CapsuleCollider>(self).GetRadius();
}

extern "C" void ZorvaEngine_CapsuleCollider_set_radius(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<CapsuleCollider>(self).SetRadius(value);
}

extern "C" float ZorvaEngine_CapsuleCollider_get_height(MonoObject* self)
{
    return ScriptingWrapperToReceiver<CapsuleCollider>(self).GetHeight();
}

extern "C" void ZorvaEngine_CapsuleCollider_set_height(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<CapsuleCollider>(self).SetHeight(value);
}

// The axis is an integer that neither this getter nor the setter checks.
extern "C" int ZorvaEngine_CapsuleCollider_get_direction(MonoObject* self)
{
    return ScriptingWrapperToReceiver<CapsuleCollider>(self).GetDirection();
}

extern "C" void ZorvaEngine_CapsuleCollider_set_direction(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<CapsuleCollider>(self).SetDirection(value);
}

extern "C" MonoObject* ZorvaEngine_MeshCollider_get_sharedMesh(MonoObject* self)
{
    // The mesh comes back as the collider holds it; unlike the collider's material, reading it
    // sets nothing.
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<MeshCollider>(self).GetSharedMesh());
}

// The mesh is kept by reference: whatever the argument is, its instance ID
// is what the collider resolves.
extern "C" void ZorvaEngine_MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    MeshCollider& collider = ScriptingWrapperToReceiver<MeshCollider>(self);
    // The collider was looked up in the statement above, so a missing one raises before the
    // argument is examined. A null mesh is passed on as ID 0.
    collider.SetSharedMesh(PPtr<Mesh>::FromInstanceID(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0));
}

extern "C" MonoBoolean ZorvaEngine_MeshCollider_get_convex(MonoObject* self)
{
    return ScriptingWrapperToReceiver<MeshCollider>(self).GetConvex() ? 1 : 0;
}

extern "C" void ZorvaEngine_MeshCollider_set_convex(MonoObject* self, MonoBoolean value)
{
    ScriptingWrapperToReceiver<MeshCollider>(self).SetConvex(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_MeshCollider_get_smoothSphereCollisions(MonoObject* self)
{
    return ScriptingWrapperToReceiver<MeshCollider>(self).GetSmoothSphereCollisions() ? 1 : 0;
}

extern "C" void ZorvaEngine_MeshCollider_set_smoothSphereCollisions(MonoObject* self, MonoBoolean value)
{
    ScriptingWrapperToReceiver<MeshCollider>(self).SetSmoothSphereCollisions(value != 0);
}

extern "C" void ZorvaEngine_RaycastCollider_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ScriptingWrapperToReceiver<RaycastCollider>(self).GetCenter();
}

extern "C" void ZorvaEngine_RaycastCollider_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    ScriptingWrapperToReceiver<RaycastCollider>(self).SetCenter(*value);
}

extern "C" float ZorvaEngine_RaycastCollider_get_length(MonoObject* self)
{
    return ScriptingWrapperToReceiver<RaycastCollider>(self).GetLength();
}

extern "C" void ZorvaEngine_RaycastCollider_set_length(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<RaycastCollider>(self).SetLength(value);
}

// ---------------------------------------------------------------- hit records

// A dead or missing collider is no collider here: nothing raises.
extern "C" void ZorvaEngine_RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* output, MonoObject* col,
                                                                            Vector2f* uv, Vector3f* point, int face,
                                                                            int textureChannel)
{
    *output = CalculateRaycastTexCoord(ScriptingWrapperTo<Collider>(col), *uv, *point, face, textureChannel);
}

// ---------------------------------------------------------------- materials

namespace
{
// The lookup used by the material properties below. A missing material raises here, so none of
// them tests for null.
PhysicMaterial& MaterialReceiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<PhysicMaterial>(self);
}
} // namespace

// Set up and named before the script's object is bound to it.
extern "C" void ZorvaEngine_PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* mat, MonoString* name)
{
    // The script object already exists when this runs, and this call gives it its native half. The
    // material is reached only through the local pointer until it is bound.
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    ResetObjectAndPostLoad(*material);
    material->SetName(ScriptingStringToStdString(name).c_str());
    // Last, so that the script object never refers to a material that is not yet set up or has no
    // name.
    BindScriptingWrapper(mat, material);
}

extern "C" float ZorvaEngine_PhysicMaterial_get_dynamicFriction(MonoObject* self)
{
    return MaterialReceiver(self).GetDynamicFriction();
}

extern "C" void ZorvaEngine_PhysicMaterial_set_dynamicFriction(MonoObject* self, float value)
{
    MaterialReceiver(self).SetDynamicFriction(value);
}

extern "C" float ZorvaEngine_PhysicMaterial_get_staticFriction(MonoObject* self)
{
    return MaterialReceiver(self).GetStaticFriction();
}

extern "C" void ZorvaEngine_PhysicMaterial_set_staticFriction(MonoObject* self, float value)
{
    MaterialReceiver(self).SetStaticFriction(value);
}

extern "C" float ZorvaEngine_PhysicMaterial_get_bounciness(MonoObject* self)
{
    return MaterialReceiver(self).GetBounciness();
}

extern "C" void ZorvaEngine_PhysicMaterial_set_bounciness(MonoObject* self, float value)
{
    MaterialReceiver(self).SetBounciness(value);
}

extern "C" void ZorvaEngine_PhysicMaterial_INTERNAL_get_frictionDirection2(MonoObject* self, Vector3f* value)
{
    *value = MaterialReceiver(self).GetFrictionDirection2();
}

extern "C" void ZorvaEngine_PhysicMaterial_INTERNAL_set_frictionDirection2(MonoObject* self, Vector3f* value)
{
    MaterialReceiver(self).SetFrictionDirection2(*value);
}

extern "C" float ZorvaEngine_PhysicMaterial_get_dynamicFriction2(MonoObject* self)
{
    return MaterialReceiver(self).GetDynamicFriction2();
}

extern "C" void ZorvaEngine_PhysicMaterial_set_dynamicFriction2(MonoObject* self, float value)
{
    MaterialReceiver(self).SetDynamicFriction2(value);
}

extern "C" float ZorvaEngine_PhysicMaterial_get_staticFriction2(MonoObject* self)
{
    return MaterialReceiver(self).GetStaticFriction2();
}

extern "C" void ZorvaEngine_PhysicMaterial_set_staticFriction2(MonoObject* self, float value)
{
    MaterialReceiver(self).SetStaticFriction2(value);
}

extern "C" int ZorvaEngine_PhysicMaterial_get_frictionCombine(MonoObject* self)
{
    return MaterialReceiver(self).GetFrictionCombine();
}

extern "C" void ZorvaEngine_PhysicMaterial_set_frictionCombine(MonoObject* self, int value)
{
    MaterialReceiver(self).SetFrictionCombine(value);
}

extern "C" int ZorvaEngine_PhysicMaterial_get_bounceCombine(MonoObject* self)
{
    return MaterialReceiver(self).GetBounceCombine();
}

extern "C" void ZorvaEngine_PhysicMaterial_set_bounceCombine(MonoObject* self, int value)
{
    MaterialReceiver(self).SetBounceCombine(value);
}

// ---------------------------------------------------------------- collisions

namespace
{
// Where the fields of the script side's Collision and ContactPoint lie.
struct CollisionLayout
{
    // The two classes have different kinds of offsets. A Collision is an object addressed from its
    // header, while a ContactPoint is a value stored directly inside its array. Mixing the two
    // kinds would shift each write by the size of the header.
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
    // The step from one contact to the next in the array, in bytes.
    int contactSize = 0;
};

// Gives the offset from the start of the object, header included, or -1 for a missing field. With
// an 8-byte header the first field of an object may lie at 8, and that is the number used here;
// DataOffset would turn it into 0.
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
    // The classes come only from the manager's common set; unlike for the hit record, there is no
    // search by name. If either is missing, nothing is remembered and a later call tries again.
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    if (common.collision == nullptr || common.contactPoint == nullptr)
        return nullptr;
    // Collected in a local first. The static copy is replaced only by a complete layout.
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
    // A single -1 rejects the whole layout, because the converter writes all of these fields
    // without looking at the offsets again.
    for (int offset : { found.relativeVelocity, found.rigidbody, found.collider, found.contacts, found.point,
                        found.normal, found.thisCollider, found.otherCollider })
        if (offset < 0)
            return nullptr;
    layout = found;
    known = true;
    return &layout;
}

// Counts the records that were turned into a Collision. Calls that end early for lack of a layout
// or a record are not counted.
uint64_t gCollisionsConverted = 0;

// A new Collision for one handler call, seen from the record's receiving
// side: the other side's body and collider, the velocity and the normals
// turned towards the receiver.
MonoObject* ConvertCollisionToScripting(void* nativeCollision)
{
    // Returns null when there is nothing to convert or nowhere to write it, so the caller must be
    // ready for a handler without a Collision.
    const CollisionLayout* layout = GetCollisionLayout();
    if (layout == nullptr || nativeCollision == nullptr)
        return nullptr;
    const Collision& record = *static_cast<const Collision*>(nativeCollision);
    // The record describes the contact once, with sides A and B. A receiving side of 0 means that
    // A gets the message; any other value means B does.
    const bool secondReceives = record.receivingSide != 0;
    ++gCollisionsConverted;

    MonoObject* collision = NewScriptingObject(layout->collision);
    // The offsets of a Collision include the header, so they are added to the address of the
    // object itself.
    char* data = reinterpret_cast<char*>(collision);
    // The contacts name the record's two colliders nearly always: their
    // wrappers are looked up once.
    MonoObject* wrapperA = ObjectToScriptingWrapper(record.colliderA);
    MonoObject* wrapperB = ObjectToScriptingWrapper(record.colliderB);
    // Compares the native pointers to pick one of the two wrappers already made. A contact that
    // names a third collider gets a lookup of its own, so the result is right for it too, only
    // slower.
    const auto wrapper = [&](Collider* collider) {
        return collider == record.colliderA ? wrapperA
               : collider == record.colliderB ? wrapperB
                                              : ObjectToScriptingWrapper(collider);
    };
    if (secondReceives)
    {
        // The second side receives, so "the other" is A, and the velocity is stored as recorded.
        // If the record holds -5 along y, B's handler sees -5.
        WriteMemberReference(collision, data, layout->rigidbody, ObjectToScriptingWrapper(record.rigidbodyA));
        WriteMemberReference(collision, data, layout->collider, wrapperA);
        WriteField(data, layout->relativeVelocity, record.relativeVelocity);
    }
    else
    {
        // The first side receives, so "the other" is B, and the velocity is reversed: a recorded
        // -5 along y reaches A's handler as 5. Both handlers thus get the same speed with opposite
        // signs.
        WriteMemberReference(collision, data, layout->rigidbody, ObjectToScriptingWrapper(record.rigidbodyB));
        WriteMemberReference(collision, data, layout->collider, wrapperB);
        WriteField(data, layout->relativeVelocity, -record.relativeVelocity);
    }

    // A record without contacts still gets an array, of length 0, so handlers can loop over the
    // contacts without a null test.
    const int count = (int)record.contacts.size();
    MonoArray* contacts = CreateScriptingArray(layout->contactPoint, count);
    // The array is reachable from the object before wrappers are made for its elements.
    WriteMemberReference(collision, data, layout->contacts, reinterpret_cast<MonoObject*>(contacts));
    for (int k = 0; k < count; ++k)
    {
        // The point is a position in the world and is the same for both sides. Only the normal and
        // the order of the two colliders depend on who receives.
        const ContactPoint& contact = record.contacts[k];
        char* element = GetScriptingArrayElementAddress(contacts, layout->contactSize, k);
        WriteField(element, layout->point, contact.point);
        // The normal follows the opposite rule to the velocity: it is kept for the first side and
        // reversed for the second. A recorded normal with y = 1 stays 1 for A and becomes -1 for
        // B.
        WriteField(element, layout->normal, secondReceives ? -contact.normal : contact.normal);
        // The contacts lie inside the array, so the array and not the Collision is named as the
        // owner of the references written into them.
        MonoObject* array = reinterpret_cast<MonoObject*>(contacts);
        // "This" is the receiver's own collider, so A and B trade places when the second side
        // receives. This has to agree with the branch above, where the Collision names the
        // opposite collider as the other one.
        WriteMemberReference(array, element, layout->thisCollider,
                             wrapper(secondReceives ? contact.colliderB : contact.colliderA));
        WriteMemberReference(array, element, layout->otherCollider,
                             wrapper(secondReceives ? contact.colliderA : contact.colliderB));
    }
    return collision;
}
} // namespace

// ---------------------------------------------------------------- controller hits

namespace
{
// Offsets for the script's record of a controller hit, counted from the object's header. Each
// starts at -1, the mark for a field that was not found.
struct ControllerHitLayout
{
    MonoClass* hitClass = nullptr;
    // The type with which the script class declares its controller field. It is kept so that a
    // wrapper can be tested against it before it is stored there.
    MonoClass* controllerClass = nullptr;
    int controller = -1;
    int collider = -1;
    int point = -1;
    int normal = -1;
    int moveDirection = -1;
    int moveLength = -1;
    int push = -1;
};

// Works like the collision layout: a complete result is kept for good, a failed attempt is not,
// and the next hit looks the class up again.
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
    // Read from the field's declaration, so the test in the maker follows the script class and no
    // second class name has to be kept here.
    found.controllerClass = mono_class_from_mono_type(
        mono_field_get_type(mono_class_get_field_from_name(hitClass, "m_Controller")));
    found.controller = ObjectOffset(hitClass, "m_Controller");
    found.collider = ObjectOffset(hitClass, "m_Collider");
    found.point = ObjectOffset(hitClass, "m_Point");
    found.normal = ObjectOffset(hitClass, "m_Normal");
    found.moveDirection = ObjectOffset(hitClass, "m_MoveDirection");
    found.moveLength = ObjectOffset(hitClass, "m_MoveLength");
    found.push = ObjectOffset(hitClass, "m_Push");
    // The maker below writes all seven fields without checking again, so one missing field makes
    // the whole layout unusable.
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
    // The third reason to return null, after shutdown and a missing manager. The caller gets no
    // object in each of these cases, and the hit itself is left unchanged.
    const ControllerHitLayout* layout = GetControllerHitLayout();
    if (layout == nullptr)
        return nullptr;
    MonoObject* object = NewScriptingObject(layout->hitClass);
    // Looked up as a general component, since the parameter's type does not promise a controller.
    // The test below decides whether this wrapper may be stored.
    MonoObject* controllerWrapper = ObjectToScriptingWrapper(&controller);
    // The field is typed: a component of another class is no controller.
    if (controllerWrapper != nullptr && layout->controllerClass != nullptr &&
        !ScriptingClassIsSubclassOf(mono_object_get_class(controllerWrapper), layout->controllerClass))
        controllerWrapper = nullptr;
    // A native store skips the type check that script code would get, which is why the wrapper was
    // tested first. If it failed, this writes null and the rest of the hit is still filled in. The
    // offsets count from the header, so the object's own address is the base.
    WriteReference(object, layout->controller, controllerWrapper);
    WriteReference(object, layout->collider, ObjectToScriptingWrapper(hit.collider));
    WriteField(object, layout->point, hit.point);
    WriteField(object, layout->normal, hit.normal);
    WriteField(object, layout->moveDirection, hit.moveDirection);
    WriteField(object, layout->moveLength, hit.moveLength);
    // The cast sets the width of the write to the single byte of a script boolean. A plain 0 would
    // be an int and would write over the bytes that follow the field.
    WriteField(object, layout->push, (MonoBoolean)0);
    return object;
}
} // namespace

// Gives other files access to the counter, whose name is visible only in this one. The count
// starts at 0 and nothing here sets it back.
uint64_t GetScriptingCollisionCount()
{
    return gCollisionsConverted;
}

// Hands the two makers to the physics side as function pointers. Both are local to this file and
// no internal call uses them, so this is the only way they are reached; it must run before
// collision or controller messages need script objects.
void InstallBindingServices()
{
    // The converter takes its record as an untyped pointer and casts it to Collision, so whoever
    // calls it must pass exactly that type.
    SetCollisionToScriptingConverter(&ConvertCollisionToScripting);
    SetControllerColliderHitMaker(&MakeScriptingControllerColliderHit);
}
