/*
 * Registers the component for class lookup and serialization, and starts each area as a unit box
 * at the origin, both view and target volume.
 */
#include "Runtime/Camera/OcclusionArea.h"

IMPLEMENT_CLASS(OcclusionArea, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

OcclusionArea::OcclusionArea(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
{
    Reset();
}

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetResolution = 0;
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
}
