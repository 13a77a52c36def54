// Internal calls of the character controller: each resolves its receiver
// (NullReferenceException without one) and reads the stored value or calls
// the controller's operation. The moves run the controller's hit messages
// before they return.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Physics.generated.h"

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// Returns a reference, so the callers need no null test: a missing receiver raises here, before
// any controller code runs.
CharacterController& Controller(MonoObject* self)
{
    return ScriptingWrapperToReceiver<CharacterController>(self);
}
}

extern "C" MonoBoolean ZorvaEngine_CharacterController_INTERNAL_CALL_SimpleMove(MonoObject* self, Vector3f* speed)
{
    // The vector comes by pointer and is read without a check, so the managed side must pass a
    // valid address.
    return Controller(self).SimpleMove(*speed);
}

// Hands back an int from the controller, where SimpleMove gives only a boolean.
extern "C" int ZorvaEngine_CharacterController_INTERNAL_CALL_Move(MonoObject* self, Vector3f* motion)
{
    return Controller(self).Move(*motion);
}

extern "C" MonoBoolean ZorvaEngine_CharacterController_get_isGrounded(MonoObject* self)
{
    return Controller(self).IsGrounded();
}

extern "C" void ZorvaEngine_CharacterController_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Controller(self).GetVelocity();
}

extern "C" int ZorvaEngine_CharacterController_get_collisionFlags(MonoObject* self)
{
    // Reads the flags the controller holds and moves nothing.
    return Controller(self).GetCollisionFlags();
}

extern "C" float ZorvaEngine_CharacterController_get_radius(MonoObject* self)
{
    return Controller(self).GetRadius();
}

extern "C" void ZorvaEngine_CharacterController_set_radius(MonoObject* self, float value)
{
    // The number goes on as given, zero, negative or NaN included; this layer checks no ranges.
    Controller(self).SetRadius(value);
}

extern "C" float ZorvaEngine_CharacterController_get_height(MonoObject* self)
{
    return Controller(self).GetHeight();
}

extern "C" void ZorvaEngine_CharacterController_set_height(MonoObject* self, float value)
{
    // Height and radius are set by separate calls, so a script changing both passes through a
    // state with one old and one new value.
    Controller(self).SetHeight(value);
}

extern "C" void ZorvaEngine_CharacterController_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Controller(self).GetCenter();
}

extern "C" void ZorvaEngine_CharacterController_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    // The pointer is only read during the call, and the caller keeps ownership of the vector.
    Controller(self).SetCenter(*value);
}

extern "C" float ZorvaEngine_CharacterController_get_slopeLimit(MonoObject* self)
{
    return Controller(self).GetSlopeLimit();
}

extern "C" void ZorvaEngine_CharacterController_set_slopeLimit(MonoObject* self, float value)
{
    // No unit conversion happens here: the controller gets the very number the script gave.
    Controller(self).SetSlopeLimit(value);
}

extern "C" float ZorvaEngine_CharacterController_get_stepOffset(MonoObject* self)
{
    return Controller(self).GetStepOffset();
}

extern "C" void ZorvaEngine_CharacterController_set_stepOffset(MonoObject* self, float value)
{
    // Not compared with the height or radius here, so the order in which a script sets them makes
    // no difference to this layer.
    Controller(self).SetStepOffset(value);
}

extern "C" MonoBoolean ZorvaEngine_CharacterController_get_detectCollisions(MonoObject* self)
{
    return Controller(self).GetDetectCollisions();
}

extern "C" void ZorvaEngine_CharacterController_set_detectCollisions(MonoObject* self, MonoBoolean value)
{
    // The managed boolean arrives as an integer type; comparing with 0 turns any nonzero value
    // into true.
    Controller(self).SetDetectCollisions(value != 0);
}
