#pragma once
// Axis-aligned boxes: AABB as center and half size, MinMaxAABB as corners
// while a box is grown point by point.
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;
struct Quaternionf;

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f& GetCenter() { return m_Center; }
    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    const Vector3f& GetExtent() const { return m_Extent; }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Points on a face are inside.
    bool IsInside(const Vector3f& point) const;
    // Grows the box just enough to hold the point.
    void Encapsulate(const Vector3f& point);

    static const char* GetTypeString() { return "AABB"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    static const AABB zero;
};

inline const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// The box of the transformed box: the center moves as a point, and each
// extent of the result is the sum of the input extents weighted by the
// absolute values of the matrix row (its 3x3 part).
void TransformAABB(const AABB& in, const Matrix4x4f& transform, AABB& out);
void TransformAABB(const AABB& in, const Matrix3x3f& rotation, AABB& out);
// As above for the rotation of a quaternion (assumed unit length) followed
// by a move to position.
void TransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The box in the space in which the transform above maps it to world space.
void InverseTransformAABB(const AABB& in, const Vector3f& position, const Quaternionf& rotation, AABB& out);

// The squared distance from the point to the box; 0 inside and on the faces.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
// The point of the box closest to the point (the point itself when inside)
// and the squared distance between the two.
void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance);

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() = default;
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
};

// The empty box: valid again after its first encapsulated point.
inline MinMaxAABB MinMaxBoxInit()
{
    return MinMaxAABB(Vector3f::infinityVec, -Vector3f::infinityVec);
}

inline bool MinMaxBoxIsValid(const MinMaxAABB& box)
{
    return box.m_Min != Vector3f::infinityVec && box.m_Max != -Vector3f::infinityVec;
}

inline void MinMaxBoxEncapsulatePoint(MinMaxAABB& box, const Vector3f& p)
{
    box.m_Min = MinVector3(box.m_Min, p);
    box.m_Max = MaxVector3(box.m_Max, p);
}

inline void MinMaxBoxEncapsulateAABB(MinMaxAABB& box, const AABB& aabb)
{
    MinMaxBoxEncapsulatePoint(box, aabb.m_Center + aabb.m_Extent);
    MinMaxBoxEncapsulatePoint(box, aabb.m_Center - aabb.m_Extent);
}

inline AABB MinMaxBoxToAABB(const MinMaxAABB& box)
{
    return AABB((box.m_Max + box.m_Min) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}
