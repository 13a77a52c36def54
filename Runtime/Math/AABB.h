#pragma once
// Axis-aligned boxes: AABB as center and half size, MinMaxAABB as corners
// while a box is grown point by point.
#include "Runtime/Math/Vector3.h"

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

    static const char* GetTypeString() { return "AABB"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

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
