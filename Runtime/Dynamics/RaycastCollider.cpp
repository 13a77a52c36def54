/*
 * Builds the probe's capsule and keeps it in step with its settings and the transform. Centre and
 * length are stored in local units; on their way to the kit they pass through WorldPose and
 * GetWorldLength, which read the transform anew each time. The setters store the value first and
 * then touch the shape only if there is one, so a probe without a shape gets its length when
 * Create runs.
 */
#include "Runtime/Dynamics/RaycastCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"

IMPLEMENT_CLASS(RaycastCollider, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

namespace
{
// A trigger probe is thick enough to be found; a solid one is a line.
const float kTriggerRadius = 0.05f;
const float kProbeRadius = 1e-5f;
}

RaycastCollider::RaycastCollider(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode), m_Center(0, 0, 0), m_Length(1)
{
}

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Length = 1;
}

void RaycastCollider::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    AABB bounds;
    // The game object is tested first because GetGameObject is called for the bounds; without an
    // object or bounds the plain Reset values apply.
    if (GetGameObjectPtr() != nullptr && GetColliderFitBounds(GetGameObject(), bounds))
    {
        m_Length = bounds.GetExtent().y;
        m_Center = bounds.GetCenter();
    }
    else
        Reset();
}

float RaycastCollider::GetWorldLength() const
{
    const Transform* transform = QueryComponent<Transform>();
    const float y = transform != nullptr ? transform->GetWorldScaleLossy().y : 1.0f;
    // A mirrored or flat scale still gives a usable height: y scale -2 with length 1.5 gives 3,
    // and scale 0 gives kMinColliderSize.
    return std::max(kMinColliderSize, std::fabs(y * m_Length));
}

Matrix4x4f RaycastCollider::WorldPose() const
{
    const Transform& transform = *QueryComponent<Transform>();
    // Half the local length below the centre: centre y 0 and length 1 put the middle at local y
    // -0.5, which TransformPoint takes to the world. The transform must exist here.
    const Vector3f middle = transform.TransformPoint(Vector3f(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z));
    const Quaternionf down = transform.GetRotation() * AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f);
    Matrix4x4f pose;
    pose.SetTR(middle, down);
    return pose;
}

void RaycastCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    NxCapsuleShapeDesc desc;
    desc.radius = m_IsTrigger ? kTriggerRadius : kProbeRadius;
    desc.height = GetWorldLength();
    desc.flags = NX_SWEPT_SHAPE;
    FinalizeCreate(desc, true, ignore);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setHeight(GetWorldLength());
}

bool RaycastCollider::GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    (void)own;
    return PoseInBody(body, WorldPose(), pose);
}

void RaycastCollider::TransformChanged(int flags)
{
    // A new parent may bring another body; a probe never changes its body's
    // mass, so the body is not told of its moves.
    Collider::TransformChanged(flags);
    UpdateShapePose(flags, false);
}

void RaycastCollider::UpdateStaticPose()
{
    if (m_Shape != nullptr)
        m_Shape->setGlobalPose(ToNxPose(WorldPose()));
}

void RaycastCollider::SetCenter(const Vector3f& centre)
{
    if (centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape != nullptr)
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged);
}

void RaycastCollider::SetLength(float length)
{
    if (length == m_Length)
        return;
    m_Length = length;
    if (m_Shape == nullptr)
        return;
    m_Shape->setHeight(GetWorldLength());
    // The probe hangs from its centre: a new length moves its middle.
    TransformChanged(Transform::kPositionChanged);
}

void RaycastCollider::PostLoad(int mode)
{
    // A shape that already exists is brought to the current length and centre before the base
    // class goes on.
    if (m_Shape != nullptr)
    {
        m_Shape->setHeight(GetWorldLength());
        TransformChanged(Transform::kPositionChanged | Transform::kRotationChanged);
    }
    Collider::PostLoad(mode);
}
