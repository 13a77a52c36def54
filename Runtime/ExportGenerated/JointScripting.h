#pragma once
// The script side's joint motor: two floats and a one-byte freeSpin, then
// padding the engine never touches. The engine keeps the flag as 32 bits.
#include <cstdint>

#include "Runtime/Dynamics/Joint.h"

struct ScriptJointMotor
{
    float targetVelocity;
    float force;
    uint8_t freeSpin;
    uint8_t padding[3];
};
static_assert(sizeof(ScriptJointMotor) == 12, "the script side's motor is 12 bytes");

inline JointMotor FromScriptMotor(const ScriptJointMotor& motor)
{
    JointMotor engine;
    engine.targetVelocity = motor.targetVelocity;
    engine.force = motor.force;
    engine.freeSpin = motor.freeSpin != 0 ? 1 : 0;
    return engine;
}

// Only the fields: the caller's padding stays as it was.
inline void ToScriptMotor(const JointMotor& motor, ScriptJointMotor& out)
{
    out.targetVelocity = motor.targetVelocity;
    out.force = motor.force;
    out.freeSpin = motor.freeSpin != 0 ? 1 : 0;
}
