/*
 * Gives box, sphere and capsule colliders their kit shapes. Create drops the old shape, sizes a
 * descriptor from the local fields and the transform's world scale, and hands it to
 * FinalizeCreate. The centre, and for a capsule its axis, stay out of the descriptor and reach the
 * kit through the pose methods. Setters store their value first and touch m_Shape only when there
 * is one, so a collider can be configured before its shape exists. PostLoad repairs the sizes it
 * read and replays the setters on a live shape.
 */
#include "Runtime/Dynamics/ShapeColliders.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(BoxCollider, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
IMPLEMENT_CLASS(SphereCollider, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
IMPLEMENT_CLASS(CapsuleCollider, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace
{
// Without a Transform the scale counts as one on each axis, so the local sizes are used as they
// are.
Vector3f LossyScale(const Component& c)
{
    const Transform* transform = c.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

float MaxAbs(float a, float b)
{
    return std::max(std::fabs(a), std::fabs(b));
}

// A file's size that no kit shape can have is reported and replaced.
float RepairedSize(float value, float fallback, const char* what, const Object& owner)
{
    // Zero passes, as does 1e18 itself; NaN, infinities, negative values and larger ones are
    // reported and replaced.
    if (std::isfinite(value) && value >= 0.0f && value <= 1e18f)
        return value;
    ErrorStringObject(FormatString("The collider's %s %g is not a usable size; %g is used.", what, value, fallback),
                      &owner);
    return fallback;
}

// Hands the kit a mesh of local-space points, three indices to a triangle. Without a kit SDK the
// result is null, which the CreateCCDSkeleton methods pass on to their caller.
NxCCDSkeleton* MakeSkeleton(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
{
    NxPhysicsSDK* sdk = GetPhysicsSDKIfKit();
    if (sdk == nullptr)
        return nullptr;
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = static_cast<uint32_t>(points.size());
    mesh.numTriangles = static_cast<uint32_t>(triangles.size() / 3);
    // Both strides are 12 bytes: three 4-byte floats to a point and three 4-byte indices to a
    // triangle. They must change together with the element types of the vectors.
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = points.data();
    mesh.triangles = triangles.data();
    return sdk->createCCDSkeleton(mesh);
}

} // namespace

// Tries an active, enabled renderer first, then the shared mesh of the mesh filter, so an object
// whose renderer is disabled can still be fitted. On false the bounds are zero and callers fall
// back to Reset.
bool GetColliderFitBounds(GameObject& go, AABB& bounds)
{
    Renderer* renderer = go.QueryComponent<Renderer>();
    if (renderer != nullptr && renderer->IsActive() && renderer->GetEnabled())
    {
        renderer->GetLocalAABB(bounds);
        return true;
    }
    if (MeshFilter* filter = go.QueryComponent<MeshFilter>())
        if (Mesh* mesh = filter->GetSharedMesh())
        {
            bounds = mesh->GetBounds();
            return true;
        }
    bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return false;
}

// ------------------------------------------------------------ box

BoxCollider::BoxCollider(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode), m_Center(0, 0, 0), m_Size(1, 1, 1)
{
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

// An extent is half a side, so it is doubled: extents (1, 2, 0.5) give a size of (2, 4, 1). The
// fields are written directly, not through the setters, so this method sends nothing to m_Shape
// itself.
void BoxCollider::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetColliderFitBounds(GetGameObject(), bounds))
    {
        m_Size = bounds.GetExtent() * 2.0f;
        m_Center = bounds.GetCenter();
    }
    else
        Reset();
}

// Half sides in world scale, as the kit's dimensions expect them. The absolute value keeps
// mirrored objects valid: size x 2 under scale x -3 gives 3.
Vector3f BoxCollider::GetGlobalExtents() const
{
    const Vector3f s = LossyScale(*this);
    return Vector3f(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f),
                    std::fabs(s.z * m_Size.z * 0.5f));
}

// Cleanup has to come first, so that the collider does not hold an earlier shape when
// FinalizeCreate makes the new one.
void BoxCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    NxBoxShapeDesc desc;
    desc.dimensions = ToNx(GetGlobalExtents());
    FinalizeCreate(desc, true, ignore);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setDimensions(ToNx(GetGlobalExtents()));
}

// Only the centre offset matters here, since a box has no axis of its own to turn; the capsule
// adds a rotation to the same result.
bool BoxCollider::GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    return GetCenteredRelativePose(own, body, m_Center, pose);
}

// SetCenter also comes through here with flags of its own, so a moved centre and a moved transform
// share one path to the shape's pose.
void BoxCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    UpdateShapePose(flags);
}

void BoxCollider::UpdateStaticPose()
{
    if (m_Shape != nullptr)
        m_Shape->setGlobalPose(StaticPose(m_Center));
}

// Built from the local size and centre, without the world scale. Bits 0, 1 and 2 of the index
// choose the sign on x, y and z, so corner 5 is (+x, -y, +z). The triangle list depends on that
// numbering, two triangles to each of the six faces.
NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const Vector3f h = m_Size * (scale * 0.5f);
    std::vector<Vector3f> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(m_Center + Vector3f(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    const std::vector<uint32_t> triangles = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
    return MakeSkeleton(points, triangles);
}

// There is no early return for an equal size, which lets PostLoad use this to push a repaired
// value. The mass update follows the new dimensions so that it works from them.
void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    m_Shape->setDimensions(ToNx(GetGlobalExtents()));
    UpdateAttachedRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& centre)
{
    if (centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape != nullptr)
        TransformChanged(Collider::kCenterChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

// Sizes are repaired before anything else uses them, and Collider::PostLoad runs last, on the
// repaired values.
void BoxCollider::PostLoad(int mode)
{
    m_Size = Vector3f(RepairedSize(m_Size.x, 1, "size x", *this), RepairedSize(m_Size.y, 1, "size y", *this),
                      RepairedSize(m_Size.z, 1, "size z", *this));
    if (m_Shape != nullptr)
    {
        const Vector3f size = m_Size, centre = m_Center;
        SetSize(size);
        // SetCenter ignores an unchanged centre, so the field is first set to a value that no
        // finite centre equals. The real centre must be copied beforehand, because this line
        // overwrites it.
        m_Center = Vector3f(INFINITY, 0, 0);
        SetCenter(centre);
    }
    Collider::PostLoad(mode);
}

// ------------------------------------------------------------ sphere

SphereCollider::SphereCollider(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode), m_Radius(0.5f), m_Center(0, 0, 0)
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

// Takes the largest half side as radius: extents (1, 2, 3) give 3. The sphere reaches every face
// of the bounds, but the corners of a box stay outside.
void SphereCollider::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetColliderFitBounds(GetGameObject(), bounds))
    {
        const Vector3f e = bounds.GetExtent();
        m_Radius = std::max(e.x, std::max(e.y, e.z));
        m_Center = bounds.GetCenter();
    }
    else
        Reset();
}

float SphereCollider::GetGlobalRadius() const
{
    const Vector3f s = LossyScale(*this);
    return std::max(kMinColliderSize, std::fabs(m_Radius * std::max(MaxAbs(s.x, s.y), std::fabs(s.z))));
}

// Computed from the fields and the transform, so it needs no kit shape. Without a Transform the
// local centre is used.
AABB SphereCollider::GetBounds()
{
    const Transform* transform = QueryComponent<Transform>();
    const float r = GetGlobalRadius();
    return AABB(transform != nullptr ? transform->TransformPoint(m_Center) : m_Center, Vector3f(r, r, r));
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    NxSphereShapeDesc desc;
    desc.radius = GetGlobalRadius();
    FinalizeCreate(desc, true, ignore);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setRadius(GetGlobalRadius());
}

bool SphereCollider::GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    return GetCenteredRelativePose(own, body, m_Center, pose);
}

void SphereCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    UpdateShapePose(flags);
}

void SphereCollider::UpdateStaticPose()
{
    if (m_Shape != nullptr)
        m_Shape->setGlobalPose(StaticPose(m_Center));
}

// An octahedron with its six corners at distance r from the centre along the axes, joined by eight
// triangles. As with the box, the world scale is left out.
NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    const float r = scale * m_Radius;
    const std::vector<Vector3f> points = { m_Center + Vector3f(-r, 0, 0), m_Center + Vector3f(r, 0, 0),
                                           m_Center + Vector3f(0, -r, 0), m_Center + Vector3f(0, r, 0),
                                           m_Center + Vector3f(0, 0, -r), m_Center + Vector3f(0, 0, r) };
    const std::vector<uint32_t> triangles = { 0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5 };
    return MakeSkeleton(points, triangles);
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->setRadius(GetGlobalRadius());
    UpdateAttachedRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& centre)
{
    if (centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape != nullptr)
        TransformChanged(Collider::kCenterChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

// SetRadius accepts an equal value, but SetCenter does not, hence the infinite centre in between.
void SphereCollider::PostLoad(int mode)
{
    m_Radius = RepairedSize(m_Radius, 0.5f, "radius", *this);
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        const Vector3f centre = m_Center;
        m_Center = Vector3f(INFINITY, 0, 0);
        SetCenter(centre);
    }
    Collider::PostLoad(mode);
}

// ------------------------------------------------------------ capsule

CapsuleCollider::CapsuleCollider(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0, 0, 0)
{
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

// Fits a capsule standing along y: extents (0.5, 1, 0.25) give radius 0.5 and height 2. That
// height includes both round ends.
void CapsuleCollider::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetColliderFitBounds(GetGameObject(), bounds))
    {
        const Vector3f e = bounds.GetExtent();
        m_Radius = std::max(e.x, e.z);
        m_Height = 2.0f * e.y;
        m_Center = bounds.GetCenter();
    }
    else
        Reset();
}

float CapsuleCollider::GetGlobalRadius() const
{
    const Vector3f s = LossyScale(*this);
    return std::max(kMinColliderSize, m_Radius * MaxAbs(s.z, s.x));
}

// m_Height spans the whole capsule while the kit wants the part between the cap centres, so two
// scaled radii come off. Height 2 and radius 0.5 under scale (1, 3, 2) give 6 - 2 = 4. When the
// caps use up the height, as with the defaults at unit scale, kMinColliderSize is left.
float CapsuleCollider::GetGlobalCylinderHeight() const
{
    const Vector3f s = LossyScale(*this);
    const float r = m_Radius * MaxAbs(s.z, s.x);
    return std::max(kMinColliderSize, std::max(kMinColliderSize, std::fabs(m_Height * s.y)) - 2.0f * r);
}

// The capsule is laid out along y, and this rotation turns it to the axis m_Direction selects.
// Values other than 0 and 2 share the last return. Bounds, poses and the skeleton all use it, so
// they stay in agreement.
Quaternionf CapsuleCollider::GetAxisRotation() const
{
    const float half = std::sqrt(0.5f);
    if (m_Direction == 2)
        return Quaternionf(half, 0, 0, half);
    if (m_Direction == 0)
        return Quaternionf(0, 0, half, half);
    return Quaternionf(1, 0, 0, 0);
}

// Finds the two cap centres and grows the box around them by the radius. With cylinder height 2
// and radius 0.5 upright at the origin, they lie at y = 1 and -1, and the extents are (0.5, 1.5,
// 0.5). Without a Transform the box is a point.
AABB CapsuleCollider::GetBounds()
{
    const Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return AABB(m_Center, Vector3f(0, 0, 0));
    const Quaternionf rotation = transform->GetRotation() * GetAxisRotation();
    const Vector3f centre = transform->TransformPoint(m_Center);
    const float h = GetGlobalCylinderHeight(), r = GetGlobalRadius();
    const Vector3f axis = RotateVectorByQuat(rotation, Vector3f(0, h * 0.5f, 0));
    const Vector3f a = centre + axis, b = centre - axis;
    const Vector3f low(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r);
    const Vector3f high(std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r);
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    NxCapsuleShapeDesc desc;
    desc.radius = GetGlobalRadius();
    desc.height = GetGlobalCylinderHeight();
    FinalizeCreate(desc, true, ignore);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setRadius(GetGlobalRadius());
    m_Shape->setHeight(GetGlobalCylinderHeight());
}

// The axis rotation is the right-hand factor, so it turns the capsule about its own centre; the
// other order would swing the centre offset round as well. On false, pose is left unwritten.
bool CapsuleCollider::GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    Matrix4x4f centred;
    if (!GetCenteredRelativePose(own, body, m_Center, centred))
        return false;
    Matrix4x4f axis;
    axis.SetTR(Vector3f(0, 0, 0), GetAxisRotation());
    MultiplyMatrices4x4(&centred, &axis, &pose);
    return true;
}

void CapsuleCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    UpdateShapePose(flags);
}

// Poses the actor rather than the shape, unlike the box and the sphere, so anything else on that
// actor moves too.
void CapsuleCollider::UpdateStaticPose()
{
    const Transform* transform = QueryComponent<Transform>();
    if (m_Shape == nullptr || transform == nullptr)
        return;
    NxActor& actor = m_Shape->getActor();
    actor.setGlobalPosition(ToNx(transform->TransformPoint(m_Center)));
    actor.setGlobalOrientationQuat(ToNx(transform->GetRotation() * GetAxisRotation()));
}

// Ten points: a pole, a ring of four, a second ring of four and the other pole, joined by 16
// triangles. They are laid out along y, then turned by the axis rotation before the centre is
// added, so the index list holds for every direction.
NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    const float b = scale * m_Radius, d = scale * m_Height * 0.5f;
    const std::vector<Vector3f> local = { { 0, -b - d, 0 }, { -b, -d, 0 }, { 0, -d, -b }, { b, -d, 0 }, { 0, -d, b },
                                          { -b, d, 0 },     { 0, d, -b },  { b, d, 0 },   { 0, d, b },  { 0, b + d, 0 } };
    std::vector<Vector3f> points;
    const Quaternionf axis = GetAxisRotation();
    for (const Vector3f& p : local)
        points.push_back(m_Center + RotateVectorByQuat(axis, p));
    const std::vector<uint32_t> triangles = { 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 6, 2, 1, 5, 6, 2, 7, 3, 2, 6, 7,
                                              3, 8, 4, 3, 7, 8, 4, 5, 1, 4, 8, 5, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8 };
    return MakeSkeleton(points, triangles);
}

// The height is set again as well, because the cylinder part depends on the radius: at unit scale
// and height 2, going from radius 0.25 to 0.5 shortens it from 1.5 to 1.
void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->setRadius(GetGlobalRadius());
    m_Shape->setHeight(GetGlobalCylinderHeight());
    UpdateAttachedRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    m_Shape->setHeight(GetGlobalCylinderHeight());
    UpdateAttachedRigidbodyMass();
}

// A new direction alters only the pose, through GetAxisRotation, so radius and height are not sent
// again.
void CapsuleCollider::SetDirection(int direction)
{
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    if (m_Shape != nullptr)
        TransformChanged(Collider::kCenterChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& centre)
{
    if (centre == m_Center)
        return;
    m_Center = centre;
    if (m_Shape != nullptr)
        TransformChanged(Collider::kCenterChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

void CapsuleCollider::PostLoad(int mode)
{
    m_Radius = RepairedSize(m_Radius, 0.5f, "radius", *this);
    m_Height = RepairedSize(m_Height, 1.0f, "height", *this);
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        const Vector3f centre = m_Center;
        const int direction = m_Direction;
        m_Center = Vector3f(INFINITY, 0, 0);
        SetCenter(centre);
        // SetDirection skips an equal value just as SetCenter does; -1 differs from 0, 1 and 2 and
        // forces the update. SetDirection stores the real value before the pose is worked out, so
        // -1 never reaches it.
        m_Direction = -1;
        SetDirection(direction);
    }
    Collider::PostLoad(mode);
}
