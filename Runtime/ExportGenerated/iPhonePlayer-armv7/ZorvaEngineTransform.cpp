// Internal calls of transforms: local and world pose, hierarchy, space
// conversions and turning. Local getters copy fields; world getters walk the
// parent chain every time.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineTransform.generated.h"

#include <vector>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// Axes this short give no direction to turn about.
const float kAxisEpsilon = 0.00001f;

Transform& Receiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Transform>(self);
}
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetPosition();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_set_position(MonoObject* self, Vector3f* value)
{
    Receiver(self).SetPosition(*value);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLocalPosition();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_set_localPosition(MonoObject* self, Vector3f* value)
{
    Receiver(self).SetLocalPosition(*value);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLocalEulerAngles();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_set_localEulerAngles(MonoObject* self, Vector3f* value)
{
    Receiver(self).SetLocalEulerAngles(*value);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Receiver(self).GetRotation();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_set_rotation(MonoObject* self, Quaternionf* value)
{
    Receiver(self).SetRotation(*value);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = Receiver(self).GetLocalRotation();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_set_localRotation(MonoObject* self, Quaternionf* value)
{
    Receiver(self).SetLocalRotation(*value);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLocalScale();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_set_localScale(MonoObject* self, Vector3f* value)
{
    Receiver(self).SetLocalScale(*value);
}

extern "C" MonoObject* ZorvaEngine_Transform_get_parent(MonoObject* self)
{
    return ObjectToScriptingWrapper(Receiver(self).GetParent());
}

extern "C" void ZorvaEngine_Transform_set_parent(MonoObject* self, MonoObject* value)
{
    Transform& transform = Receiver(self);
    // A missing parent means none; the engine refuses its own subtree and prefabs.
    transform.SetParent(ScriptingWrapperTo<Transform>(value), true);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Receiver(self).GetWorldToLocalMatrix();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Receiver(self).GetLocalToWorldMatrix();
}

extern "C" void ZorvaEngine_Transform_INTERNAL_CALL_LookAt(MonoObject* self, Vector3f* worldPosition, Vector3f* worldUp)
{
    // The rotation that looks from the transform to the point with the up
    // given (or the shortest turn onto that direction); a point at the
    // transform's own position leaves the rotation as it is.
    const Vector3f forward = *worldPosition - Receiver(self).GetPosition();
    Quaternionf rotation = Quaternionf::identity;
    if (!LookRotationOrTurnToQuaternion(forward, *worldUp, &rotation))
        return;
    Receiver(self).SetRotation(rotation);
}

extern "C" Vector3f ZorvaEngine_Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, Vector3f* direction)
{
    return Receiver(self).TransformDirection(*direction);
}

extern "C" Vector3f ZorvaEngine_Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, Vector3f* direction)
{
    return Receiver(self).InverseTransformDirection(*direction);
}

extern "C" Vector3f ZorvaEngine_Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).TransformPoint(*position);
}

extern "C" Vector3f ZorvaEngine_Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, Vector3f* position)
{
    return Receiver(self).InverseTransformPoint(*position);
}

extern "C" MonoObject* ZorvaEngine_Transform_get_root(MonoObject* self)
{
    return ObjectToScriptingWrapper(Receiver(self).GetRoot());
}

extern "C" int ZorvaEngine_Transform_get_childCount(MonoObject* self)
{
    return Receiver(self).GetChildrenCount();
}

extern "C" void ZorvaEngine_Transform_DetachChildren(MonoObject* self)
{
    Transform& transform = Receiver(self);
    // Each child once, from a copy of the list: the engine refuses to move a
    // prefab's children, and taking "the first child" until none is left
    // would then never end. The first refusal ends the walk; its log line
    // says why.
    std::vector<PPtr<Transform> > children;
    children.reserve(transform.GetChildrenCount());
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        children.push_back(PPtr<Transform>(transform.GetChild(i)));
    for (const PPtr<Transform>& reference : children)
    {
        Transform* child = reference.Dereference();
        if (child != nullptr && !child->SetParent(nullptr, true))
            break;
    }
}

extern "C" MonoObject* ZorvaEngine_Transform_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = Receiver(self);
    return ObjectToScriptingWrapper(transform.FindChildByPath(ScriptingStringToStdString(name).c_str()));
}

extern "C" void ZorvaEngine_Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetWorldScaleLossy();
}

extern "C" MonoBoolean ZorvaEngine_Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Receiver(self);
    Transform* other = ScriptingWrapperTo<Transform>(parent);
    if (other == nullptr)
        RaiseNullReferenceException(parent);
    return transform.IsChildOf(*other);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_CALL_RotateAround(MonoObject* self, Vector3f* axis, float angle)
{
    Receiver(self).RotateAroundWorldAxis(*axis, angle);
}

extern "C" void ZorvaEngine_Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, Vector3f* axis, float angle)
{
    Transform& transform = Receiver(self);
    // As the world form, with the axis already in the transform's own space.
    if (Dot(*axis, *axis) <= kAxisEpsilon)
        return;
    const Quaternionf turn = AxisAngleToQuaternion(NormalizeVector3(*axis), angle);
    transform.SetLocalRotation(QuaternionNormalize(transform.GetLocalRotation() * turn));
}

extern "C" MonoObject* ZorvaEngine_Transform_GetChild(MonoObject* self, int index)
{
    Transform& transform = Receiver(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseZorvaException("Transform child out of bounds");
    return ObjectToScriptingWrapper(transform.GetChild(index));
}

extern "C" int ZorvaEngine_Transform_GetChildCount(MonoObject* self)
{
    return Receiver(self).GetChildrenCount();
}
