/*
 * Computes a gusting wind at a bounding box by adding up the zones linked into one process-wide
 * list. Each zone carries its own list node and takes itself in and out of the list. The manager
 * reads the clock once per query and hands that time to each zone, which returns wind in x, y, z
 * and turbulence in w.
 */
#include "Runtime/Terrain/Wind.h"

#include <cmath>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/MathConstants.h"

IMPLEMENT_CLASS(WindZone, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(WindZone)

WindZone::WindZone(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_Mode(kDirectional)
    , m_Radius(20.0f)
    , m_WindMain(1.0f)
    , m_WindTurbulence(1.0f)
    , m_WindPulseMagnitude(0.5f)
    , m_WindPulseFrequency(0.01f)
    , m_Node(this)
{
}

WindZone::~WindZone()
{
    // The list links through a node inside the zone, so it must be unlinked before the zone's
    // memory goes.
    WindManager::RemoveZone(*this);
}

void WindZone::Reset()
{
    Super::Reset();
    // Same values as the constructor's; change both together.
    m_Mode = kDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AddToManager()
{
    WindManager::GetInstance().AddZone(*this);
}

void WindZone::RemoveFromManager()
{
    WindManager::RemoveZone(*this);
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.GetCenter();
    // Position shifts the phase so that separate boxes gust out of step: 10 units along x add 1
    // radian.
    const float phase = c.x * 0.1f + time * kPI * m_WindPulseFrequency + c.z * 0.1f;
    // The cosines sum to 3 at most, so the default magnitude of 0.5 keeps the pulse between about
    // 0.5 and 1.5.
    float pulse = (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * m_WindPulseMagnitude + 1.0f;
    const Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return Vector4f(0, 0, 0, 0);
    Vector3f direction;
    if (m_Mode != kDirectional)
    {
        const Vector3f position = transform->GetPosition();
        // Falls off with squared distance: 10 away at radius 20 gives 1 - 100 / 400 = 0.75.
        const float s = 1.0f - SqrDistancePointAABB(position, bounds) / (m_Radius * m_Radius);
        // Negated so that the NaN from radius 0 at distance 0 also means no wind.
        if (!(s > 0.0f))
            return Vector4f(0, 0, 0, 0);
        // A zone standing on the sampled point blows in no direction.
        direction = NormalizeSafe(Vector3f(c.x, c.y + bounds.GetExtent().y * 0.5f, c.z) - position);
        // Scales turbulence as well, since both results use the pulse.
        pulse *= s;
    }
    else
        direction = NormalizeSafe(RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1)));
    const float steady = pulse * m_WindMain;
    return Vector4f(steady * direction.x, steady * direction.y, steady * direction.z, pulse * m_WindTurbulence);
}

WindManager& WindManager::GetInstance()
{
    // Not deleted at exit, so a zone destroyed late still has a valid list to leave.
    static WindManager* manager = new WindManager();
    return *manager;
}

void WindManager::AddZone(WindZone& zone)
{
    m_Zones.PushBack(zone.m_Node);
}

void WindManager::RemoveZone(WindZone& zone)
{
    zone.m_Node.RemoveFromList();
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds) const
{
    const TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    Vector4f sum(0, 0, 0, 0);
    for (const IntrusiveListNode* node = m_Zones.First(); node != m_Zones.End(); node = node->GetNext())
    {
        const Vector4f force = static_cast<const ListNode<WindZone>*>(node)->GetData()->ComputeWindForce(bounds, t);
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}
