// The kit's ray-cast wheels over Bullet's ray test: suspension and tyre
// forces applied to the wheel's actor before each step, in creation order.
#include "Platform/Physics/BulletKitParts.h"
#include "Platform/Physics/PhysicsWheels.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Handed to SceneError with the line number, so a reported error names this source.
const char kWheelFile[] = "Platform/Physics/BulletWheels.cpp";

bool Finite(float v)
{
    return std::isfinite(v);
}

btVector3 Bt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

NxVec3 Nx(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

// The matrix goes through a unit quaternion, so small scale or skew errors in the pose are
// dropped. The inverses taken of these transforms rely on a pure rotation.
btTransform Bt(const NxMat34& m)
{
    const btMatrix3x3 basis(m.M.m[0][0], m.M.m[0][1], m.M.m[0][2], m.M.m[1][0], m.M.m[1][1], m.M.m[1][2], m.M.m[2][0],
                            m.M.m[2][1], m.M.m[2][2]);
    btQuaternion q;
    basis.getRotation(q);
    return btTransform(q.normalized(), Bt(m.t));
}

NxMat34 Nx(const btTransform& t)
{
    NxMat34 m;
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.M.m[r][c] = b[r][c];
    m.t = Nx(t.getOrigin());
    return m;
}

// The first solid, non-trigger shape along the ray other than the wheel's own actor.
struct GroundRay final : btCollisionWorld::ClosestRayResultCallback
{
    GroundRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : btCollisionWorld::ClosestRayResultCallback(from, to), m_Self(self)
    {
    }
    // Replaces the base class's test of collision groups and masks, so groups do not hide an
    // object from the wheel. Only the wheel's own body is left out here; shapes are sorted out in
    // addSingleResult.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return static_cast<const btCollisionObject*>(proxy->m_clientObject) != m_Self;
    }
    // A rejected hit returns 1, which leaves the ray at full length and the closest fraction as it
    // was, so ground behind a trigger is still found. An accepted hit goes to the base class,
    // which shortens the ray and stores point and normal.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        NxActor* actor = kitparts::ActorOfObject(*result.m_collisionObject);
        if (actor == nullptr)
            return 1.0f;
        // The local info's index is used as the child index; a hit that brings no local info
        // counts as child 0.
        const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        NxShape* shape = kitparts::ChildShape(*actor, index);
        if (shape == nullptr || (shape->getFlags() & NX_TRIGGER_ENABLE) != 0)
            return 1.0f;
        m_Shape = shape;
        return btCollisionWorld::ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    const btCollisionObject* m_Self;
    // Stays null until a hit is accepted, and then belongs to the same hit as the base class's
    // point and normal.
    NxShape* m_Shape = nullptr;
};

class KitWheelSet;

// One wheel: its settings, the axle speed carried from step to step, and the ground found by the
// last Probe. The setters for radius, travel, springs, tyres, mass, torques, angle and speed
// silently keep the old value when given one out of range, which protects the divisions in Apply.
class KitWheel final : public NxWheelShape
{
public:
    KitWheel(NxActor& actor, const NxWheelShapeDesc& desc);

    NxActor& getActor() const override { return m_Actor; }
    NxShapeType getType() const override { return NX_SHAPE_WHEEL; }
    void setLocalPose(const NxMat34& pose) override { m_Local = Bt(pose); }
    NxMat34 getLocalPose() const override { return Nx(m_Local); }
    // Stored relative to the actor's pose at the time of the call, so the wheel moves with the
    // actor afterwards.
    void setGlobalPose(const NxMat34& pose) override { m_Local = ActorPose().inverse() * Bt(pose); }
    NxMat34 getGlobalPose() const override { return Nx(WorldPose()); }
    void setGroup(NxCollisionGroup group) override { m_Group = group; }
    NxCollisionGroup getGroup() const override { return m_Group; }
    void setMaterial(NxMaterialIndex index) override { m_Material = index; }
    NxMaterialIndex getMaterial() const override { return m_Material; }
    void setFlag(NxShapeFlag flag, bool value) override { m_Flags = value ? m_Flags | flag : m_Flags & ~flag; }
    bool getFlag(NxShapeFlag flag) const override { return (m_Flags & flag) != 0; }
    uint32_t getFlags() const override { return m_Flags; }
    // A cube about the wheel's centre that holds the suspension ray whichever way the wheel is
    // turned. Radius 0.4 and travel 0.2 give 0.6 to each side.
    void getWorldBounds(NxBounds3& bounds) const override
    {
        const btVector3 c = WorldPose().getOrigin();
        const float r = m_Radius + m_Travel;
        bounds.min = Nx(c - btVector3(r, r, r));
        bounds.max = Nx(c + btVector3(r, r, r));
    }
    NxCCDSkeleton* getCCDSkeleton() const override { return nullptr; }
    void setCCDSkeleton(NxCCDSkeleton*) override {}
    // Ignored: the size changes through setRadius alone, and getDimensions repeats the radius
    // three times.
    void setDimensions(const NxVec3&) override {}
    NxVec3 getDimensions() const override { return NxVec3(m_Radius, m_Radius, m_Radius); }
    void setRadius(float radius) override
    {
        if (Finite(radius) && radius > 0)
            m_Radius = radius;
    }
    float getRadius() const override { return m_Radius; }
    void setHeight(float) override {}
    float getHeight() const override { return 0.0f; }
    // A wheel is found by no query.
    bool raycast(const NxRay&, float, uint32_t, NxRaycastHit&, bool) const override { return false; }
    bool checkOverlapSphere(const NxSphere&) const override { return false; }

    void setSuspensionTravel(float travel) override
    {
        if (Finite(travel) && travel > 0)
            m_Travel = travel;
    }
    float getSuspensionTravel() const override { return m_Travel; }
    void setSuspension(const NxSpringDesc& spring) override
    {
        if (Finite(spring.spring) && spring.spring >= 0 && Finite(spring.damper) && spring.damper >= 0 &&
            Finite(spring.targetValue))
            m_Suspension = spring;
    }
    NxSpringDesc getSuspension() const override { return m_Suspension; }
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& f) override
    {
        if (f.isValid())
            m_Longitudinal = f;
    }
    NxTireFunctionDesc getLongitudalTireForceFunction() const override { return m_Longitudinal; }
    void setLateralTireForceFunction(const NxTireFunctionDesc& f) override
    {
        if (f.isValid())
            m_Lateral = f;
    }
    NxTireFunctionDesc getLateralTireForceFunction() const override { return m_Lateral; }
    void setInverseWheelMass(float inverse) override
    {
        if (Finite(inverse) && inverse > 0)
            m_InverseMass = inverse;
    }
    float getInverseWheelMass() const override { return m_InverseMass; }
    void setWheelFlags(uint32_t flags) override { m_WheelFlags = flags; }
    uint32_t getWheelFlags() const override { return m_WheelFlags; }
    void setMotorTorque(float torque) override
    {
        if (Finite(torque))
            m_MotorTorque = torque;
    }
    float getMotorTorque() const override { return m_MotorTorque; }
    void setBrakeTorque(float torque) override
    {
        if (Finite(torque) && torque >= 0)
            m_BrakeTorque = torque;
    }
    float getBrakeTorque() const override { return m_BrakeTorque; }
    void setSteerAngle(float angle) override
    {
        if (Finite(angle))
            m_SteerAngle = angle;
    }
    float getSteerAngle() const override { return m_SteerAngle; }
    void setAxleSpeed(float speed) override
    {
        if (Finite(speed))
            m_AxleSpeed = speed;
    }
    float getAxleSpeed() const override { return m_AxleSpeed; }
    // Without ground the caller's data is left untouched. Otherwise it receives what the last
    // Apply wrote, and the shape returned is the ground's, not the wheel's.
    NxShape* getContact(NxWheelContactData& data) const override
    {
        if (m_Ground == nullptr)
            return nullptr;
        data = m_Contact;
        return m_Ground;
    }

    // Finds the ground; true when the wheel touches it.
    bool Probe();
    // The forces of the step, the slip caps shared among the actor's grounded
    // wheels not yet applied this step, itself included (so that together they
    // cancel a slip at most: a half of what the one before last leaves, all the rest
    // for the last).
    void Apply(float dt, int sharing);
    // Drops the pointer before it dangles. It asks the ground shape for its actor, so it must run
    // while that shape still exists.
    void GroundGone(NxActor& actor)
    {
        if (m_Ground != nullptr && &m_Ground->getActor() == &actor)
            m_Ground = nullptr;
    }

    NxActor& m_Actor;

private:
    // The body sits in the mass frame, so the mass offset is taken off again to get the pose that
    // m_Local is relative to.
    btTransform ActorPose() const
    {
        btTransform massLocal;
        kitparts::ActorMassLocal(m_Actor, massLocal);
        return kitparts::ActorBody(m_Actor).getWorldTransform() * massLocal.inverse();
    }
    btTransform WorldPose() const { return ActorPose() * m_Local; }
    // A solid disc, half of mass times radius squared. Radius 0.4 and inverse mass 0.1 give 0.5 *
    // 0.16 / 0.1 = 0.8.
    float Inertia() const { return 0.5f * m_Radius * m_Radius / m_InverseMass; }

    btTransform m_Local;
    NxCollisionGroup m_Group;
    NxMaterialIndex m_Material;
    uint32_t m_Flags;
    float m_Radius;
    float m_Travel;
    // The target value is a share of the travel. With spring 20000, travel 0.2 and target 0.5, the
    // spring part is zero at compression 0.1 and 1000 at 0.15.
    NxSpringDesc m_Suspension;
    NxTireFunctionDesc m_Longitudinal;
    NxTireFunctionDesc m_Lateral;
    float m_InverseMass;
    uint32_t m_WheelFlags;
    float m_MotorTorque;
    float m_BrakeTorque;
    float m_SteerAngle;
    // In radians per unit of time; times the radius it is the speed of the rim.
    float m_AxleSpeed = 0.0f;
    // The compression at the last grounded step, from which the damper's rate is taken; zero after
    // a step without ground.
    float m_LastCompression = 0.0f;
    // Not owned. Set by Probe, and cleared by a miss or by GroundGone.
    NxShape* m_Ground = nullptr;
    float m_HitDistance = 0.0f;
    btVector3 m_HitPoint;
    btVector3 m_HitNormal;
    NxWheelContactData m_Contact;
};

// The values are taken as they come, so the description must already satisfy
// NxWheelShapeDesc::isValid; a radius of zero would give a zero inertia, by which Apply divides.
KitWheel::KitWheel(NxActor& actor, const NxWheelShapeDesc& desc)
    : m_Actor(actor)
    , m_Local(Bt(desc.localPose))
    , m_Group(desc.group)
    , m_Material(desc.materialIndex)
    , m_Flags(desc.shapeFlags)
    , m_Radius(desc.radius)
    , m_Travel(desc.suspensionTravel)
    , m_Suspension(desc.suspension)
    , m_Longitudinal(desc.longitudalTireForceFunction)
    , m_Lateral(desc.lateralTireForceFunction)
    , m_InverseMass(desc.inverseWheelMass)
    , m_WheelFlags(desc.wheelFlags)
    , m_MotorTorque(desc.motorTorque)
    , m_BrakeTorque(desc.brakeTorque)
    , m_SteerAngle(desc.steerAngle)
{
    userData = desc.userData;
}

// The impulse that one body's point takes to change its velocity along u by one.
float InverseMassAt(const btRigidBody& body, const btVector3& r, const btVector3& u)
{
    // Yields the velocity gained along u per unit of impulse at offset r: the linear part plus the
    // turning part. A mass of 1000 pushed in line with its centre gives 0.001, so a slip of 2
    // takes an impulse of 2 / 0.001 = 2000.
    const btVector3 ru = r.cross(u);
    return body.getInvMass() + ru.dot(body.getInvInertiaTensorWorld() * ru);
}

// Casts from the wheel's centre down its own Y axis. It changes no velocity; the hit is kept in
// the members for Apply to use in the same step.
bool KitWheel::Probe()
{
    btRigidBody& body = kitparts::ActorBody(m_Actor);
    const btTransform pose = WorldPose();
    const btVector3 up = pose.getBasis().getColumn(1);
    const btVector3 centre = pose.getOrigin();
    const float reach = m_Travel + m_Radius;
    GroundRay ray(centre, centre - up * reach, &body);
    kitparts::SceneWorld(m_Actor.getScene()).rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    if (!ray.hasHit() || ray.m_Shape == nullptr)
    {
        m_Ground = nullptr;
        // The next landing then measures its compression from zero, so the damper sees the whole
        // of it as made in one step.
        m_LastCompression = 0.0f;
        return false;
    }
    m_Ground = ray.m_Shape;
    // The fraction becomes a distance from the wheel's centre: 0.75 of a reach of 0.6 is 0.45.
    m_HitDistance = ray.m_closestHitFraction * reach;
    m_HitPoint = ray.m_hitPointWorld;
    m_HitNormal = ray.m_hitNormalWorld;
    return true;
}

// Needs this step's Probe first and a dt above zero. The axle is updated even in the air; the rest
// needs ground. Impulses change velocities at once, so a wheel applied later sees the effect of
// those before it.
void KitWheel::Apply(float dt, int sharing)
{
    btRigidBody& body = kitparts::ActorBody(m_Actor);
    const float inertia = Inertia();
    // The axle: the motor drives it, the brake stops it without turning it back.
    m_AxleSpeed += m_MotorTorque / inertia * dt;
    const float brake = m_BrakeTorque / inertia * dt;
    // A brake step of 2 takes a speed of -5 to -3, and a speed of 1.5 to 0 rather than to -0.5.
    m_AxleSpeed = std::fabs(m_AxleSpeed) <= brake ? 0.0f : m_AxleSpeed - std::copysign(brake, m_AxleSpeed);
    if (m_Ground == nullptr)
        return;
    const btTransform pose = WorldPose();
    const btVector3 up = pose.getBasis().getColumn(1);
    const float distance = m_HitDistance;
    // Zero when the ground is at the ray's end, and equal to the travel when it is one radius
    // away. Travel 0.2, radius 0.4 and distance 0.45 give 0.15; ground nearer than the radius
    // gives more than the travel.
    const float compression = m_Travel - (distance - m_Radius);
    const float rate = (compression - m_LastCompression) / dt;
    m_LastCompression = compression;
    const btVector3 point = m_HitPoint;
    btVector3 normal = m_HitNormal;
    normal.normalize();

    // A sleeping or kinematic actor gets no impulse and is not woken here, though the contact data
    // is still worked out.
    const bool simulated = kitparts::ActorSimulated(m_Actor) && body.isActive();
    NxActor& groundActor = m_Ground->getActor();
    // Null for static or kinematic ground, which then counts as standing still and takes no
    // impulse.
    btRigidBody* ground = kitparts::ActorSimulated(groundActor) ? &kitparts::ActorBody(groundActor) : nullptr;
    // Measured from the centre of mass, in world axes, as Bullet expects for both point velocities
    // and impulses.
    const btVector3 r = point - body.getCenterOfMassPosition();

    // The suspension pushes, never pulls.
    const float force = std::max(
        0.0f, m_Suspension.spring * (compression - m_Suspension.targetValue * m_Travel) + m_Suspension.damper * rate);

    // The rolling and lateral directions on the ground, the rolling one turned by the steering.
    btVector3 forward = pose.getBasis().getColumn(2);
    // Turns forward about the wheel's up axis, which is at right angles to it. A positive angle
    // turns Z towards X.
    forward = forward * std::cos(m_SteerAngle) + up.cross(forward) * std::sin(m_SteerAngle);
    forward -= normal * forward.dot(normal);
    // When the rolling direction points along the normal, nothing is left of it in the ground
    // plane and it could not be normalized; the wheel's X axis supplies a direction instead.
    if (forward.length2() < 1e-12f)
        forward = normal.cross(pose.getBasis().getColumn(0));
    forward.normalize();
    const btVector3 lateral = normal.cross(forward).normalized();

    btVector3 velocity = body.getVelocityInLocalPoint(r);
    if (ground != nullptr)
        velocity -= ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
    // The slips are those the step will end with: gravity's share of the step is
    // added first, so a tyre that grips holds a car standing across a slope instead of
    // letting it creep down by what gravity adds between two steps.
    if (simulated)
        velocity += body.getGravity() * dt;
    const float along = velocity.dot(forward);
    // Positive when the ground passes faster than the rim turns. Along 10, axle speed 20 and
    // radius 0.4 give 10 - 8 = 2, and the tyre then slows the actor and speeds up the axle. As a
    // ratio that is 2 / 10 = 0.2; the floor of 0.1 keeps the ratio finite at a standstill.
    const float longSlipVelocity = along - m_AxleSpeed * m_Radius;
    const float latSlipVelocity = velocity.dot(lateral);
    const float longInput = (m_WheelFlags & NX_WF_INPUT_LNG_SLIPVELOCITY)
                                ? longSlipVelocity
                                : longSlipVelocity / std::max(0.1f, std::max(std::fabs(along), std::fabs(m_AxleSpeed * m_Radius)));
    // Without the flag the input is the slip angle in radians. Taking the size of the rolling
    // speed gives the same angle in reverse.
    const float latInput =
        (m_WheelFlags & NX_WF_INPUT_LAT_SLIPVELOCITY) ? latSlipVelocity : std::atan2(latSlipVelocity, std::fabs(along));

    // Tyre forces against the slips, no impulse more than cancelling its slip.
    float longForce = -m_Longitudinal.hermiteEval(longInput) * m_Longitudinal.stiffnessFactor;
    float latForce = -m_Lateral.hermiteEval(latInput) * m_Lateral.stiffnessFactor;
    // A rolling force changes the slip twice, by moving the body and by turning the axle, so both
    // responses add up. Radius 0.4 and inertia 0.8 add 0.16 / 0.8 = 0.2 to the body's part.
    const float longResponse = InverseMassAt(body, r, forward) + m_Radius * m_Radius / inertia;
    const float latResponse = InverseMassAt(body, r, lateral);
    const float share = static_cast<float>(std::max(1, sharing));
    // The force that would cancel the slip within dt, divided among the sharing wheels. Slip 2,
    // response 0.201 and dt 0.02 give about 498, or about 124 for each of four. Without the cap a
    // stiff tyre could reverse the slip each step and make the car shake.
    const float longCap = longResponse > 0 ? std::fabs(longSlipVelocity) / longResponse / dt / share : 0.0f;
    const float latCap = latResponse > 0 ? std::fabs(latSlipVelocity) / latResponse / dt / share : 0.0f;
    longForce = std::max(-longCap, std::min(longCap, longForce));
    latForce = std::max(-latCap, std::min(latCap, latForce));

    // The road turns the axle.
    m_AxleSpeed -= longForce * m_Radius / inertia * dt;

    // The suspension pushes along the wheel's up axis, not the ground's normal. Forces are
    // multiplied by dt because Bullet is given impulses.
    const btVector3 impulse = (up * force + forward * longForce + lateral * latForce) * dt;
    if (simulated)
        body.applyImpulse(impulse, r);
    if (ground != nullptr)
    {
        // An impulse does not wake a sleeping body by itself, so ground that was at rest is woken
        // before it takes the opposite push.
        ground->activate();
        ground->applyImpulse(-impulse, point - ground->getCenterOfMassPosition());
    }

    m_Contact.contactPoint = Nx(point);
    m_Contact.contactNormal = Nx(normal);
    m_Contact.longitudalDirection = Nx(forward);
    m_Contact.lateralDirection = Nx(lateral);
    m_Contact.contactForce = force;
    m_Contact.longitudalSlip = longInput;
    m_Contact.lateralSlip = latInput;
    m_Contact.longitudalImpulse = longForce * dt;
    m_Contact.lateralImpulse = latForce * dt;
    m_Contact.otherShapeMaterialIndex = m_Ground->getMaterial();
    // How far the wheel hangs below its mounting: 0.45 - 0.4 = 0.05. It is negative when the
    // ground is nearer than the radius.
    m_Contact.contactPosition = distance - m_Radius;
}

// Owns the scene's wheels. The pointers given out stay good while the vector grows, since each
// wheel has its own allocation, and end with Release or ActorGone.
class KitWheelSet final : public kitparts::WheelSet
{
public:
    explicit KitWheelSet(NxScene& scene) : m_Scene(scene) {}
    NxShape* Create(NxActor& actor, const NxShapeDesc& desc) override
    {
        if (!actor.isDynamic())
        {
            kitparts::SceneError(m_Scene, NXE_INVALID_PARAMETER, "NxActor::createShape: a wheel needs a dynamic actor",
                                 kWheelFile, __LINE__);
            return nullptr;
        }
        // The cast is unchecked: the caller must pass a wheel description, which IsWheelDesc is
        // there to tell.
        m_Wheels.push_back(std::make_unique<KitWheel>(actor, static_cast<const NxWheelShapeDesc&>(desc)));
        return m_Wheels.back().get();
    }
    bool Release(NxShape& shape) override
    {
        auto it = std::find_if(m_Wheels.begin(), m_Wheels.end(),
                               [&](const std::unique_ptr<KitWheel>& w) { return w.get() == &shape; });
        if (it == m_Wheels.end())
            return false;
        m_Wheels.erase(it);
        return true;
    }
    // The actor's own wheels go first; the wheels that remain may have been standing on it and
    // must forget its shapes.
    void ActorGone(NxActor& actor) override
    {
        m_Wheels.erase(std::remove_if(m_Wheels.begin(), m_Wheels.end(),
                                      [&](const std::unique_ptr<KitWheel>& w) { return &w->m_Actor == &actor; }),
                       m_Wheels.end());
        for (const auto& w : m_Wheels)
            w->GroundGone(actor);
    }
    // Every wheel is probed before the first one is applied, because the sharing count looks ahead
    // to the wheels that come later.
    void BeforeStep(float dt) override
    {
        m_Grounded.assign(m_Wheels.size(), false);
        for (size_t i = 0; i < m_Wheels.size(); ++i)
            m_Grounded[i] = m_Wheels[i]->Probe();
        for (size_t i = 0; i < m_Wheels.size(); ++i)
        {
            // Counts from this wheel onward, so four grounded wheels of one actor get 4, 3, 2 and
            // 1. Each takes at most that share of the slip left by those before it: a quarter, a
            // third, a half, then all. Wheels in the air are not counted.
            int sharing = 0;
            for (size_t j = i; j < m_Wheels.size(); ++j)
                if (m_Grounded[j] && &m_Wheels[j]->m_Actor == &m_Wheels[i]->m_Actor)
                    ++sharing;
            m_Wheels[i]->Apply(dt, sharing);
        }
    }

private:
    NxScene& m_Scene;
    std::vector<std::unique_ptr<KitWheel>> m_Wheels;
    // Matches m_Wheels index by index and is refilled at each step, so adding or removing wheels
    // between steps does no harm.
    std::vector<bool> m_Grounded;
};
}

// The strict order 0 < extremumSlip < asymptoteSlip keeps both divisors in hermiteEval above zero.
bool NxTireFunctionDesc::isValid() const
{
    return Finite(extremumSlip) && Finite(extremumValue) && Finite(asymptoteSlip) && Finite(asymptoteValue) &&
           Finite(stiffnessFactor) && extremumSlip > 0 && asymptoteSlip > extremumSlip && extremumValue >= 0 &&
           asymptoteValue >= 0 && stiffnessFactor >= 0;
}

float NxTireFunctionDesc::hermiteEval(float slip) const
{
    const float s = std::fabs(slip);
    float value;
    if (s < extremumSlip)
    {
        // A cubic from 0, steepest there (1.5 times the mean slope), to the
        // extremum, where it is flat.
        const float t = s / extremumSlip;
        value = extremumValue * (1.5f * t - 0.5f * t * t * t);
    }
    else if (s < asymptoteSlip)
    {
        const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        // Runs from 0 to 1 and is flat at both ends, so the curve joins the extremum and the
        // asymptote without a kink.
        const float h = 3.0f * t * t - 2.0f * t * t * t;
        value = extremumValue + (asymptoteValue - extremumValue) * h;
    }
    else
        value = asymptoteValue;
    return slip < 0 ? -value : value;
}

// Holds a new wheel to the ranges that the setters keep later. Motor torque and steering angle
// need only be finite, since both may be negative.
bool NxWheelShapeDesc::isValid() const
{
    return NxShapeDesc::isValid() && Finite(radius) && radius > 0 && Finite(suspensionTravel) && suspensionTravel > 0 &&
           Finite(suspension.spring) && suspension.spring >= 0 && Finite(suspension.damper) && suspension.damper >= 0 &&
           Finite(suspension.targetValue) && longitudalTireForceFunction.isValid() &&
           lateralTireForceFunction.isValid() && Finite(inverseWheelMass) && inverseWheelMass > 0 &&
           Finite(motorTorque) && Finite(brakeTorque) && brakeTorque >= 0 && Finite(steerAngle);
}

namespace kitparts
{
// The set keeps a reference to the scene, so the scene must outlive it.
std::unique_ptr<WheelSet> MakeWheelSet(NxScene& scene)
{
    return std::make_unique<KitWheelSet>(scene);
}
}
