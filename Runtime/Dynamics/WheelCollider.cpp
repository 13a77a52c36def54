/*
 * Keeps a wheel's stored settings and the kit's wheel shape in step. Create builds a descriptor
 * from the stored fields and attaches the shape to the body's actor; from then on the setters for
 * stored settings keep the new value, hand it to the live shape and wake the actor. Without a
 * shape they only store, and the next Create picks the values up. Motor torque, brake torque and
 * steer angle have no field here: they go straight to the shape and are lost with it in Cleanup.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(WheelCollider, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

namespace
{
// Besides sizes, this floors the mass, which keeps 1 / mass finite: the inverse mass passed to the
// kit is at most about 100000.
const float kMinSize = 1e-5f;
// The float just below 0.4.
const float kWakeCounter = 0.39999998f;
// The kit material with friction off that the physics manager makes with its scene.
const NxMaterialIndex kWheelMaterial = 2;

float DegToRad(float degrees)
{
    // The share of a full turn times two pi: 90 degrees is 0.25 of a turn, about 1.5708 radians.
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

// A size of at least 1e-5; NaN becomes 1e-5 too.
float KitSize(float v)
{
    // The sign is dropped so that a mirrored transform still gives a usable size: scale -2 with
    // radius 0.5 gives 1, not a negative radius.
    const float a = std::fabs(v);
    // Written as "greater than" so that NaN fails the test and takes the floor; swapping the
    // branches would let NaN through.
    return a > kMinSize ? a : kMinSize;
}

// The floor that masses are raised to; NaN passes no comparison and becomes it.
float FlooredMass(float mass)
{
    // Unlike KitSize this does not mirror negatives: a mass of -3 becomes 1e-5, not 3.
    return mass >= kMinSize ? mass : kMinSize;
}
}

WheelCollider::WheelCollider(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode)
    , m_Center(0, 0, 0)
    , m_Radius(1.0f)
    , m_SuspensionDistance(0.1f)
    , m_Mass(1.0f)
{
    m_SuspensionSpring = JointSpring{ 1, 0, 0 };
    // Value times stiffness comes to 20000 and 10000 here (0.02 and 0.01 times 1000000), the same
    // products as the curve that Reset sets with a stiffness of 1.
    m_ForwardFriction = m_SidewaysFriction = WheelFrictionCurve{ 1, 0.02f, 2, 0.01f, 1000000.0f };
}

// Assigns the fields directly, not through the setters, so these lines tell a live shape nothing;
// the stored values reach it when PostLoad or Create next runs.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_SuspensionSpring = JointSpring{ 1, 0, 0 };
    m_ForwardFriction = m_SidewaysFriction = WheelFrictionCurve{ 1, 20000, 2, 10000, 1 };
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

// Fits the wheel to the object's bounds through the setters, so a live shape follows at once. A y
// extent of 0.5 gives radius 0.5 and suspension distance 0.05.
void WheelCollider::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    AABB bounds;
    // The pointer is tested first because GetGameObject hands out a reference and needs an
    // attached game object.
    if (GetGameObjectPtr() != nullptr && GetColliderFitBounds(GetGameObject(), bounds))
    {
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(bounds.GetExtent().y * 0.1f);
    }
    else
    {
        SetCenter(Vector3f(0, 0, 0));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(WheelFrictionCurve{ 1, 20000, 2, 10000, 1 });
    SetSidewaysFriction(WheelFrictionCurve{ 1, 20000, 2, 10000, 1 });
}

float WheelCollider::GetKitRadius() const
{
    const Transform* t = QueryComponent<Transform>();
    // Computed afresh from the lossy scale on each call, so nothing cached can go stale: y scale 2
    // and radius 0.5 give 1. Without a transform the scale counts as 1.
    return KitSize((t != nullptr ? t->GetWorldScaleLossy().y : 1.0f) * m_Radius);
}

float WheelCollider::GetKitSuspensionTravel() const
{
    const Transform* t = QueryComponent<Transform>();
    return KitSize((t != nullptr ? t->GetWorldScaleLossy().y : 1.0f) * m_SuspensionDistance);
}

// Copies field by field, with no scaling or checks, so the kit sees the curve exactly as stored.
NxTireFunctionDesc WheelCollider::KitCurve(const WheelFrictionCurve& c)
{
    NxTireFunctionDesc kit;
    kit.extremumSlip = c.extremumSlip;
    kit.extremumValue = c.extremumValue;
    kit.asymptoteSlip = c.asymptoteSlip;
    kit.asymptoteValue = c.asymptoteValue;
    kit.stiffnessFactor = c.stiffnessFactor;
    return kit;
}

void WheelCollider::Wake() const
{
    // A sleeping actor is not simulated, so a changed setting would show no effect until something
    // else woke it. Does nothing without a shape.
    if (m_Shape != nullptr)
        m_Shape->getActor().wakeUp(kWakeCounter);
}

void WheelCollider::Create(const Rigidbody* ignore)
{
    // Releases the old shape first, so creating again replaces the wheel instead of adding a
    // second one to the actor.
    if (m_Shape != nullptr)
        Cleanup();
    NxWheelShapeDesc desc;
    desc.radius = GetKitRadius();
    desc.suspensionTravel = GetKitSuspensionTravel();
    desc.suspension.spring = m_SuspensionSpring.spring;
    desc.suspension.damper = m_SuspensionSpring.damper;
    desc.suspension.targetValue = m_SuspensionSpring.targetPosition;
    desc.longitudalTireForceFunction = KitCurve(m_ForwardFriction);
    desc.lateralTireForceFunction = KitCurve(m_SidewaysFriction);
    // Floored again although SetMass already does so, because loading writes m_Mass directly and
    // may leave 0 there. A mass of 20 gives 0.05.
    desc.inverseWheelMass = 1.0f / FlooredMass(m_Mass);
    // With these flags the kit feeds slip velocities to the tyre curves, in place of the slip
    // angle and slip ratio.
    desc.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
    desc.materialIndex = kWheelMaterial;
    // A wheel is never a trigger.
    m_IsTrigger = false;
    // Without a body the wheel ends up with no shape, the old one being gone already. Setters then
    // only store, and the kit-backed getters return 0 or false.
    if (FindNewAttachedRigidbody(ignore) == nullptr)
    {
        LogMessageString("WheelCollider requires an attached Rigidbody to function.", 0,
                         "Runtime/Dynamics/WheelCollider", 167, kLogModeError, GetInstanceID(), 0);
        return;
    }
    FinalizeCreate(desc, false, ignore);
}

void WheelCollider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    NxShape* shape = m_Shape;
    // The member is cleared before the release, so code that looks at this collider meanwhile
    // finds no shape rather than a dying one.
    m_Shape = nullptr;
    shape->getActor().releaseShape(*shape);
}

void WheelCollider::PostLoad(int mode)
{
    // The settings just read reach a shape that already exists: straight to
    // the kit, since the setters skip values equal to the stored ones.
    if (m_Shape != nullptr)
    {
        // The scale flag is left out because the two sizes are set explicitly just below; this
        // call brings the pose in line with the loaded centre.
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged);
        NxWheelShape& wheel = *GetWheelShape();
        wheel.setRadius(GetKitRadius());
        wheel.setSuspensionTravel(GetKitSuspensionTravel());
        NxSpringDesc spring;
        spring.spring = m_SuspensionSpring.spring;
        spring.damper = m_SuspensionSpring.damper;
        spring.targetValue = m_SuspensionSpring.targetPosition;
        wheel.setSuspension(spring);
        wheel.setLongitudalTireForceFunction(KitCurve(m_ForwardFriction));
        wheel.setLateralTireForceFunction(KitCurve(m_SidewaysFriction));
        wheel.setInverseWheelMass(1.0f / FlooredMass(m_Mass));
        Wake();
    }
    Super::PostLoad(mode);
}

bool WheelCollider::GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    return GetCenteredRelativePose(own, body, m_Center, pose);
}

void WheelCollider::UpdateStaticPose()
{
    if (m_Shape != nullptr)
        m_Shape->setGlobalPose(StaticPose(m_Center));
}

void WheelCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    GetWheelShape()->setRadius(GetKitRadius());
    GetWheelShape()->setSuspensionTravel(GetKitSuspensionTravel());
    Wake();
}

void WheelCollider::TransformChanged(int flags)
{
    if (m_Shape == nullptr)
        return;
    // The actor's user data is read as its Rigidbody, so whoever sets it on an actor carrying a
    // wheel must store that type or null.
    Rigidbody* body = static_cast<Rigidbody*>(m_Shape->getActor().userData);
    // On a moving body the shape is placed relative to the body's transform; otherwise it gets a
    // world pose.
    if (m_Shape->getActor().isDynamic() && body != nullptr)
    {
        Matrix4x4f pose;
        // When no relative pose can be had, the shape keeps the local pose it has.
        if (GetRelativePose(*QueryComponent<Transform>(), *body->QueryComponent<Transform>(), pose))
            m_Shape->setLocalPose(ToNxPose(pose));
    }
    else
        UpdateStaticPose();
    // Radius and suspension travel depend on scale alone, so a plain move or turn skips them.
    if (flags & Transform::kScaleChanged)
        ScaleChanged();
    Wake();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    // Must be stored before TransformChanged, which works out the new pose from m_Center.
    m_Center = center;
    if (m_Shape != nullptr)
    {
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged);
        Wake();
    }
}

void WheelCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    // The raw value is kept and only the kit's copy is cleaned up: at scale 1, -0.5 reads back as
    // -0.5 while the shape gets 0.5.
    m_Radius = radius;
    if (m_Shape != nullptr)
    {
        GetWheelShape()->setRadius(GetKitRadius());
        Wake();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    if (m_Shape != nullptr)
    {
        GetWheelShape()->setSuspensionTravel(GetKitSuspensionTravel());
        Wake();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (spring.spring == m_SuspensionSpring.spring && spring.damper == m_SuspensionSpring.damper &&
        spring.targetPosition == m_SuspensionSpring.targetPosition)
        return;
    m_SuspensionSpring = spring;
    if (m_Shape != nullptr)
    {
        NxSpringDesc kit;
        kit.spring = spring.spring;
        kit.damper = spring.damper;
        kit.targetValue = spring.targetPosition;
        GetWheelShape()->setSuspension(kit);
        Wake();
    }
}

void WheelCollider::SetMass(float mass)
{
    // Floored before the comparison, so setting 0 twice stores 1e-5 once and the second call
    // returns early.
    const float floored = FlooredMass(mass);
    if (floored == m_Mass)
        return;
    m_Mass = floored;
    if (m_Shape != nullptr)
    {
        GetWheelShape()->setInverseWheelMass(1.0f / m_Mass);
        Wake();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (!(curve == m_ForwardFriction))
        m_ForwardFriction = curve;
    // Handed on and woken also when nothing changed.
    if (m_Shape != nullptr)
    {
        GetWheelShape()->setLongitudalTireForceFunction(KitCurve(curve));
        Wake();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!(curve == m_SidewaysFriction))
        m_SidewaysFriction = curve;
    // As with the forward curve there is no early return: an equal curve is still sent and the
    // actor woken.
    if (m_Shape != nullptr)
    {
        GetWheelShape()->setLateralTireForceFunction(KitCurve(curve));
        Wake();
    }
}

float WheelCollider::GetMotorTorque() const
{
    return m_Shape != nullptr ? GetWheelShape()->getMotorTorque() : 0.0f;
}

void WheelCollider::SetMotorTorque(float torque)
{
    // Without a shape the torque is dropped, not kept for later, so it has to be set again after
    // the shape is created.
    if (m_Shape == nullptr)
        return;
    GetWheelShape()->setMotorTorque(torque);
    Wake();
}

float WheelCollider::GetBrakeTorque() const
{
    return m_Shape != nullptr ? GetWheelShape()->getBrakeTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (m_Shape == nullptr)
        return;
    GetWheelShape()->setBrakeTorque(torque);
    Wake();
}

float WheelCollider::GetSteerAngle() const
{
    // The inverse of DegToRad: 1.5708 radians halved, divided by pi and times 360 gives about 90
    // degrees.
    return m_Shape != nullptr ? GetWheelShape()->getSteerAngle() * 0.5f / 3.1415927f * 360.0f : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (m_Shape == nullptr)
        return;
    GetWheelShape()->setSteerAngle(DegToRad(degrees));
    Wake();
}

bool WheelCollider::IsGrounded() const
{
    NxWheelContactData data;
    // The kit returns the touched shape, or null while the wheel is in the air; the contact data
    // is needed only for the call.
    return m_Shape != nullptr && GetWheelShape()->getContact(data) != nullptr;
}

float WheelCollider::GetRpm() const
{
    // Axle speed is in radians per second: 6.2831855 is one turn a second, hence 60 turns a
    // minute.
    return m_Shape != nullptr ? GetWheelShape()->getAxleSpeed() / 6.2831855f * 60.0f : 0.0f;
}

// On false the record is left untouched, so callers must test the result before they read it.
bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    NxWheelContactData data;
    NxShape* touched = GetWheelShape()->getContact(data);
    if (touched == nullptr)
        return false;
    hit.point = FromNx(data.contactPoint);
    hit.normal = FromNx(data.contactNormal);
    hit.forwardDir = FromNx(data.longitudalDirection);
    hit.sidewaysDir = FromNx(data.lateralDirection);
    hit.force = data.contactForce;
    hit.forwardSlip = data.longitudalSlip;
    hit.sidewaysSlip = data.lateralSlip;
    // Relies on each shape's user data holding the Collider it belongs to, as a base class
    // pointer.
    hit.collider = static_cast<Collider*>(touched->userData);
    return true;
}
