#pragma once
// What the kit's own sources share with one another: the library's bodies
// and worlds behind the kit's actors and scenes. Included by the kit's
// .cpp files only; the library's types are only named here.
#include <memory>

#include "Platform/Physics/PhysicsJoints.h"

class btRigidBody;
class btTransform;
class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace kitparts
{
// The library body of an actor; its world transform is the actor's mass
// frame: body = actor pose * MassLocal.
btRigidBody& ActorBody(const NxActor& actor);
void ActorMassLocal(const NxActor& actor, btTransform& massLocal);
// Dynamic and not kinematic.
bool ActorSimulated(const NxActor& actor);
btDiscreteDynamicsWorld& SceneWorld(NxScene& scene);
// The kit actor behind a library object, or null for one of the kit's own.
NxActor* ActorOfObject(const btCollisionObject& object);
// The shape of an actor's library child (its solid shapes in their order).
NxShape* ChildShape(const NxActor& actor, int index);
// Whether the description is of a wheel, which the wheel set makes.
bool IsWheelDesc(const NxShapeDesc& desc);
void SceneError(const NxScene& scene, NxErrorCode code, const char* message, const char* file, int line);

// A scene's joints, kept in creation order.
class JointSet
{
public:
    virtual ~JointSet() {}
    virtual NxJoint* Create(const NxJointDesc& desc) = 0;
    virtual void Release(NxJoint& joint) = 0;
    virtual uint32_t Count() const = 0;
    // Around each step of dt.
    virtual void BeforeStep(float dt) = 0;
    virtual void AfterStep(float dt) = 0;
    // The step's breaks, told to notify (released when it answers true).
    virtual void ReportBreaks(NxUserNotify* notify) = 0;
    // The actor is going: its joints become unbound.
    virtual void ActorGone(NxActor& actor) = 0;
};

std::unique_ptr<JointSet> MakeJointSet(NxScene& scene);

// A scene's wheel shapes, kept in creation order. They are their actors'
// shapes too, but no part of their solid shapes.
class WheelSet
{
public:
    virtual ~WheelSet() {}
    virtual NxShape* Create(NxActor& actor, const NxShapeDesc& desc) = 0;
    // False when the shape is no wheel of this set.
    virtual bool Release(NxShape& shape) = 0;
    virtual void ActorGone(NxActor& actor) = 0;
    virtual void BeforeStep(float dt) = 0;
};

std::unique_ptr<WheelSet> MakeWheelSet(NxScene& scene);
}
