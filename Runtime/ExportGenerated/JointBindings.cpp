// Internal calls of the joints: each resolves its receiver (a Joint
// receiver takes every joint class), raises NullReferenceException without
// one, and reads the stored field or calls the joint's operation. Value
// records cross as copies, the motor through its script-side mirror.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Physics.generated.h"

#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/ExportGenerated/JointScripting.h"
#include "Runtime/Mono/MonoUtility.h"

using Zorva::CharacterJoint;
using Zorva::ConfigurableJoint;
using Zorva::HingeJoint;
using Zorva::Joint;
using Zorva::SpringJoint;

// ---------------------------------------------------------------- Joint

extern "C" MonoObject* ZorvaEngine_Joint_get_connectedBody(MonoObject* self)
{
    // The setter hands the joint an instance ID, not a pointer, so a body destroyed in the
    // meantime cannot come back from here as a stale address.
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<Joint>(self).GetConnectedBody());
}

// A null value clears the connection by storing ID 0, which stands for no body. The null test has
// to stay in front of the ID lookup, because a null argument is legal here while a null self is
// not.
extern "C" void ZorvaEngine_Joint_set_connectedBody(MonoObject* self, MonoObject* value)
{
    // The receiver is resolved before the argument is looked at, so a missing joint raises and
    // nothing is stored.
    Joint& joint = ScriptingWrapperToReceiver<Joint>(self);
    // Whatever the argument names is kept; a destroyed body or another
    // class reads back as none.
    joint.SetConnectedBody(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0);
}

// The INTERNAL_ accessors pass structs through a pointer to the caller's storage instead of
// returning them. The receiver is resolved before the write, so when it raises, the caller's
// record keeps its old contents.
extern "C" void ZorvaEngine_Joint_INTERNAL_get_axis(MonoObject* self, Vector3f* value)
{
    *value = ScriptingWrapperToReceiver<Joint>(self).GetAxis();
}

extern "C" void ZorvaEngine_Joint_INTERNAL_set_axis(MonoObject* self, Vector3f* value)
{
    // The vector goes on exactly as the script gave it: it is not normalised or tested for zero
    // length here, so (0, 2, 0) reaches SetAxis as (0, 2, 0).
    ScriptingWrapperToReceiver<Joint>(self).SetAxis(*value);
}

// Resolving through Joint rather than a concrete class lets this one entry serve hinge, spring,
// character and configurable joints alike; the same holds for the axis, break force and break
// torque calls.
extern "C" void ZorvaEngine_Joint_INTERNAL_get_anchor(MonoObject* self, Vector3f* value)
{
    *value = ScriptingWrapperToReceiver<Joint>(self).GetAnchor();
}

extern "C" void ZorvaEngine_Joint_INTERNAL_set_anchor(MonoObject* self, Vector3f* value)
{
    // value is dereferenced without a null test, so the caller must pass the address of a complete
    // Vector3f.
    ScriptingWrapperToReceiver<Joint>(self).SetAnchor(*value);
}

extern "C" float ZorvaEngine_Joint_get_breakForce(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Joint>(self).GetBreakForce();
}

// Negative, infinite and NaN values are passed on unchanged; any range rule has to live in
// SetBreakForce.
extern "C" void ZorvaEngine_Joint_set_breakForce(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<Joint>(self).SetBreakForce(value);
}

extern "C" float ZorvaEngine_Joint_get_breakTorque(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Joint>(self).GetBreakTorque();
}

// Independent of the break force: setting one of the two limits makes no call that touches the
// other.
extern "C" void ZorvaEngine_Joint_set_breakTorque(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<Joint>(self).SetBreakTorque(value);
}

// ---------------------------------------------------------------- HingeJoint

extern "C" void ZorvaEngine_HingeJoint_INTERNAL_get_motor(MonoObject* self, ScriptJointMotor* value)
{
    // Unlike limits and spring below, the motor cannot be assigned straight across, because its
    // script form is a separate type. ToScriptMotor fills the caller's record from the engine's.
    ToScriptMotor(ScriptingWrapperToReceiver<HingeJoint>(self).GetMotor(), *value);
}

extern "C" void ZorvaEngine_HingeJoint_INTERNAL_set_motor(MonoObject* self, ScriptJointMotor* value)
{
    // The whole motor is replaced, so a script that wants to change one field must read the motor,
    // edit its copy and write it back. Editing the copy alone does not reach the joint.
    ScriptingWrapperToReceiver<HingeJoint>(self).SetMotor(FromScriptMotor(*value));
}

// JointLimits is used on both sides with no conversion, so its fields and their order must stay
// equal to the managed struct's. A field added on one side only would shift what scripts read.
extern "C" void ZorvaEngine_HingeJoint_INTERNAL_get_limits(MonoObject* self, JointLimits* value)
{
    *value = ScriptingWrapperToReceiver<HingeJoint>(self).GetLimits();
}

extern "C" void ZorvaEngine_HingeJoint_INTERNAL_set_limits(MonoObject* self, JointLimits* value)
{
    ScriptingWrapperToReceiver<HingeJoint>(self).SetLimits(*value);
}

// JointSpring crosses by plain assignment as well and carries the same layout condition as
// JointLimits.
extern "C" void ZorvaEngine_HingeJoint_INTERNAL_get_spring(MonoObject* self, JointSpring* value)
{
    *value = ScriptingWrapperToReceiver<HingeJoint>(self).GetSpring();
}

extern "C" void ZorvaEngine_HingeJoint_INTERNAL_set_spring(MonoObject* self, JointSpring* value)
{
    ScriptingWrapperToReceiver<HingeJoint>(self).SetSpring(*value);
}

extern "C" MonoBoolean ZorvaEngine_HingeJoint_get_useMotor(MonoObject* self)
{
    return ScriptingWrapperToReceiver<HingeJoint>(self).GetUseMotor();
}

extern "C" void ZorvaEngine_HingeJoint_set_useMotor(MonoObject* self, MonoBoolean value)
{
    // Any non-zero byte counts as true: a value of 2 becomes true here, so the setter sees only
    // true or false.
    ScriptingWrapperToReceiver<HingeJoint>(self).SetUseMotor(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_HingeJoint_get_useLimits(MonoObject* self)
{
    return ScriptingWrapperToReceiver<HingeJoint>(self).GetUseLimits();
}

// The switch and the limit values travel in separate calls. A script that sets limits and wants
// them switched on makes both calls, as nothing in the limits binding calls SetUseLimits.
extern "C" void ZorvaEngine_HingeJoint_set_useLimits(MonoObject* self, MonoBoolean value)
{
    ScriptingWrapperToReceiver<HingeJoint>(self).SetUseLimits(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_HingeJoint_get_useSpring(MonoObject* self)
{
    return ScriptingWrapperToReceiver<HingeJoint>(self).GetUseSpring();
}

extern "C" void ZorvaEngine_HingeJoint_set_useSpring(MonoObject* self, MonoBoolean value)
{
    ScriptingWrapperToReceiver<HingeJoint>(self).SetUseSpring(value != 0);
}

// Velocity and angle are results read from the joint, so they have a getter each and no setter
// beside it.
extern "C" float ZorvaEngine_HingeJoint_get_velocity(MonoObject* self)
{
    return ScriptingWrapperToReceiver<HingeJoint>(self).GetVelocity();
}

extern "C" float ZorvaEngine_HingeJoint_get_angle(MonoObject* self)
{
    return ScriptingWrapperToReceiver<HingeJoint>(self).GetAngle();
}

// ---------------------------------------------------------------- SpringJoint

extern "C" float ZorvaEngine_SpringJoint_get_spring(MonoObject* self)
{
    // Here spring is a single float returned by value, whereas the hinge's property of the same
    // name is a JointSpring struct and therefore uses the INTERNAL_ pointer form.
    return ScriptingWrapperToReceiver<SpringJoint>(self).GetSpring();
}

extern "C" void ZorvaEngine_SpringJoint_set_spring(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<SpringJoint>(self).SetSpring(value);
}

extern "C" float ZorvaEngine_SpringJoint_get_damper(MonoObject* self)
{
    return ScriptingWrapperToReceiver<SpringJoint>(self).GetDamper();
}

extern "C" void ZorvaEngine_SpringJoint_set_damper(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<SpringJoint>(self).SetDamper(value);
}

extern "C" float ZorvaEngine_SpringJoint_get_minDistance(MonoObject* self)
{
    return ScriptingWrapperToReceiver<SpringJoint>(self).GetMinDistance();
}

// The two distances are set one at a time and not compared here. Moving a range of 1 to 2 up to 5
// to 6, minimum first, passes through a minimum of 5 with a maximum of 2 until the second call
// arrives.
extern "C" void ZorvaEngine_SpringJoint_set_minDistance(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<SpringJoint>(self).SetMinDistance(value);
}

extern "C" float ZorvaEngine_SpringJoint_get_maxDistance(MonoObject* self)
{
    return ScriptingWrapperToReceiver<SpringJoint>(self).GetMaxDistance();
}

extern "C" void ZorvaEngine_SpringJoint_set_maxDistance(MonoObject* self, float value)
{
    ScriptingWrapperToReceiver<SpringJoint>(self).SetMaxDistance(value);
}

// ---------------------------------------------------------------- CharacterJoint and ConfigurableJoint
// A value property crossing by reference: the stored value out, the setter with the caller's.

#define ZORVA_JOINT_VALUE_PROPERTY(Class, name, Type, Getter, Setter) \
    extern "C" void ZorvaEngine_##Class##_INTERNAL_get_##name(MonoObject* self, Type* value) \
    { \
        *value = ScriptingWrapperToReceiver<Class>(self).Getter(); \
    } \
    extern "C" void ZorvaEngine_##Class##_INTERNAL_set_##name(MonoObject* self, Type* value) \
    { \
        ScriptingWrapperToReceiver<Class>(self).Setter(*value); \
    }

// A scalar property: enumerations cross as 32-bit integers unchanged.
#define ZORVA_JOINT_SCALAR_PROPERTY(Class, name, Type, Getter, Setter) \
    extern "C" Type ZorvaEngine_##Class##_get_##name(MonoObject* self) \
    { \
        return ScriptingWrapperToReceiver<Class>(self).Getter(); \
    } \
    extern "C" void ZorvaEngine_##Class##_set_##name(MonoObject* self, Type value) \
    { \
        ScriptingWrapperToReceiver<Class>(self).Setter(value); \
    }

// Each line below expands to a getter and a setter; this one defines
// ZorvaEngine_CharacterJoint_INTERNAL_get_swingAxis and its set twin. The first two arguments are
// pasted into the symbol, so renaming either renames the exported function. The class must be an
// unqualified name, as Zorva::CharacterJoint could not be pasted, which is why the using
// declarations above are needed. Lines take no semicolon because they produce whole function
// definitions. In the scalar lines an int is not checked against its enumeration: a motion of 7
// reaches SetXMotion as 7.
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, swingAxis, Vector3f, GetSwingAxis, SetSwingAxis)
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, lowTwistLimit, SoftJointLimit, GetLowTwistLimit, SetLowTwistLimit)
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, highTwistLimit, SoftJointLimit, GetHighTwistLimit, SetHighTwistLimit)
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, swing1Limit, SoftJointLimit, GetSwing1Limit, SetSwing1Limit)
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, swing2Limit, SoftJointLimit, GetSwing2Limit, SetSwing2Limit)
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, targetRotation, Quaternionf, GetTargetRotation, SetTargetRotation)
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, targetAngularVelocity, Vector3f, GetTargetAngularVelocity,
                           SetTargetAngularVelocity)
ZORVA_JOINT_VALUE_PROPERTY(CharacterJoint, rotationDrive, JointDrive, GetRotationDrive, SetRotationDrive)

ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, secondaryAxis, Vector3f, GetSecondaryAxis, SetSecondaryAxis)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, xMotion, int, GetXMotion, SetXMotion)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, yMotion, int, GetYMotion, SetYMotion)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, zMotion, int, GetZMotion, SetZMotion)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, angularXMotion, int, GetAngularXMotion, SetAngularXMotion)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, angularYMotion, int, GetAngularYMotion, SetAngularYMotion)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, angularZMotion, int, GetAngularZMotion, SetAngularZMotion)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, linearLimit, SoftJointLimit, GetLinearLimit, SetLinearLimit)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, lowAngularXLimit, SoftJointLimit, GetLowAngularXLimit,
                           SetLowAngularXLimit)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, highAngularXLimit, SoftJointLimit, GetHighAngularXLimit,
                           SetHighAngularXLimit)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, angularYLimit, SoftJointLimit, GetAngularYLimit, SetAngularYLimit)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, angularZLimit, SoftJointLimit, GetAngularZLimit, SetAngularZLimit)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, targetPosition, Vector3f, GetTargetPosition, SetTargetPosition)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, targetVelocity, Vector3f, GetTargetVelocity, SetTargetVelocity)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, xDrive, JointDrive, GetXDrive, SetXDrive)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, yDrive, JointDrive, GetYDrive, SetYDrive)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, zDrive, JointDrive, GetZDrive, SetZDrive)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, targetRotation, Quaternionf, GetTargetRotation, SetTargetRotation)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, targetAngularVelocity, Vector3f, GetTargetAngularVelocity,
                           SetTargetAngularVelocity)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, rotationDriveMode, int, GetRotationDriveMode, SetRotationDriveMode)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, angularXDrive, JointDrive, GetAngularXDrive, SetAngularXDrive)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, angularYZDrive, JointDrive, GetAngularYZDrive, SetAngularYZDrive)
ZORVA_JOINT_VALUE_PROPERTY(ConfigurableJoint, slerpDrive, JointDrive, GetSlerpDrive, SetSlerpDrive)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, projectionMode, int, GetProjectionMode, SetProjectionMode)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, projectionDistance, float, GetProjectionDistance,
                            SetProjectionDistance)
ZORVA_JOINT_SCALAR_PROPERTY(ConfigurableJoint, projectionAngle, float, GetProjectionAngle, SetProjectionAngle)

extern "C" MonoBoolean ZorvaEngine_ConfigurableJoint_get_configuredInWorldSpace(MonoObject* self)
{
    // The bool properties are written out by hand because the scalar macro forwards its argument
    // as it is, with no place for the byte-to-bool test the setter needs.
    return ScriptingWrapperToReceiver<ConfigurableJoint>(self).GetConfiguredInWorldSpace();
}

extern "C" void ZorvaEngine_ConfigurableJoint_set_configuredInWorldSpace(MonoObject* self, MonoBoolean value)
{
    // Only the flag is passed on here; this binding itself converts no axis, anchor or target
    // already stored in the joint.
    ScriptingWrapperToReceiver<ConfigurableJoint>(self).SetConfiguredInWorldSpace(value != 0);
}
