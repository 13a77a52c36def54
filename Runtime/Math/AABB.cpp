/*
 * Point tests, growth, transforms and distance queries for boxes held as center and half size. The
 * transform functions share TransformExtents for the size and differ in how they move the center.
 * Growing a box and finding its closest point work on corners instead, while the plain squared
 * distance stays in center form.
 */
#include "Runtime/Math/AABB.h"

#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

bool AABB::IsInside(const Vector3f& point) const
{
    // The comparison is negated so that a NaN coordinate counts as outside.
    for (int i = 0; i < 3; i++)
        if (!(std::fabs(point[i] - m_Center[i]) <= m_Extent[i]))
            return false;
    return true;
}

void AABB::Encapsulate(const Vector3f& point)
{
    // Only one side may move, which corners express directly: x from -1 to 1 grown to 3 becomes -1
    // to 3, so center 1 and extent 2.
    MinMaxAABB box(GetMin(), GetMax());
    MinMaxBoxEncapsulatePoint(box, point);
    *this = MinMaxBoxToAABB(box);
}

namespace
{
// Extents of the box under a linear map given by its 3x3 elements.
template<class Matrix>
Vector3f TransformExtents(const Matrix& m, const Vector3f& extent)
{
    // Absolute values pick the corner reaching farthest along each output axis: 45 degrees about z
    // takes (1, 1, 0) to about (1.414, 1.414, 0). A separate result keeps the input intact until
    // all rows are done.
    Vector3f out;
    for (int r = 0; r < 3; r++)
        out[r] = std::fabs(m.Get(r, 0)) * extent.x + std::fabs(m.Get(r, 1)) * extent.y + std::fabs(m.Get(r, 2)) * extent.z;
    return out;
}
}

void TransformAABB(const AABB& in, const Matrix4x4f& transform, AABB& out)
{
    const Vector3f extent = TransformExtents(transform, in.m_Extent);
    out.m_Center = transform.MultiplyPoint3(in.m_Center);
    out.m_Extent = extent;
}

void TransformAABB(const AABB& in, const Matrix3x3f& rotation, AABB& out)
{
    const Vector3f extent = TransformExtents(rotation, in.m_Extent);
    out.m_Center = rotation.MultiplyVector3(in.m_Center);
    out.m_Extent = extent;
}

void TransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    const Matrix3x3f m = QuaternionToMatrix3x3(rotation);
    const Vector3f extent = TransformExtents(m, in.m_Extent);
    out.m_Center = position + m.MultiplyVector3(in.m_Center);
    out.m_Extent = extent;
}

void InverseTransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    const Matrix3x3f m = QuaternionToMatrix3x3(QuaternionConjugate(rotation));
    const Vector3f extent = TransformExtents(m, in.m_Extent);
    // The position comes off before the inverse rotation, the reverse of the forward order.
    // Extents do not shrink back: a box turned 45 degrees and back is larger than at the start.
    out.m_Center = m.MultiplyVector3(in.m_Center - position);
    out.m_Extent = extent;
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; i++)
    {
        const float d = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (d < -e)
        {
            const float outside = d + e;
            sqrDistance += outside * outside;
        }
        else if (d > e)
        {
            const float outside = d - e;
            sqrDistance += outside * outside;
        }
    }
    return sqrDistance;
}

void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance)
{
    const Vector3f lo = box.GetMin();
    const Vector3f hi = box.GetMax();
    Vector3f clamped = point;
    float sum = 0.0f;
    for (int i = 0; i < 3; i++)
    {
        if (point[i] < lo[i])
            clamped[i] = lo[i];
        else if (point[i] > hi[i])
            clamped[i] = hi[i];
        const float d = point[i] - clamped[i];
        sum += d * d;
    }
    // Written only after the last read of point, so closest may refer to the same vector.
    closest = clamped;
    sqrDistance = sum;
}
