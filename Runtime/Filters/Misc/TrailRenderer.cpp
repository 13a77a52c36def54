#include "Runtime/Filters/Misc/TrailRenderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(TrailRenderer, &TrailRenderer::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace
{
// Before any other delayed call of the frame.
const float kDestroyDelay = -100.0f;
}

void TrailRenderer::InitializeClass()
{
    RegisterMessageCallback(ClassID(TrailRenderer), kOnTransformChanged, &TrailRenderer::OnTransformChanged,
                            MessageIdentifier::kIntParameter);
}

void TrailRenderer::OnTransformChanged(Object* receiver, int messageIndex, MessageData& data)
{
    Renderer::OnTransformChanged(receiver, messageIndex, data);
    static_cast<TrailRenderer*>(receiver)->m_Moved = true;
}

TrailRenderer::TrailRenderer(BaseAllocator* allocator, int mode)
    : Renderer(allocator, mode, kRendererTrail)
    , m_Moved(false)
    , m_Time(5.0f)
    , m_MinVertexDistance(0.1f)
    , m_WorldBounds(AABB::zero)
    , m_Autodestruct(kAutodestructOff)
{
    for (ColorRGBA32& key : m_Colors.keys)
        key = ColorRGBA32(255, 255, 255, 255);
    SetVisible(false);
}

void TrailRenderer::Reset()
{
    Super::Reset();
    m_Moved = true;
    m_Points.clear();
    m_Times.clear();
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    for (int i = 0; i < 4; ++i)
        m_Colors.keys[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.keys[4] = ColorRGBA32(255, 255, 255, 0);
}

void TrailRenderer::UpdateRenderer()
{
    // 1. - 2. The renderer's own update, then the game time.
    Super::UpdateRenderer();
    const float now = float(GetTimeManager().GetCurTime());

    // 3. Points older than the trail's time go, oldest first.
    while (!m_Times.empty() && m_Time + m_Times.back() < now)
    {
        m_Points.pop_back();
        m_Times.pop_back();
    }

    // 4. A new point once the object has gone far enough.
    Transform* transform = QueryComponent<Transform>();
    if (m_Moved && transform != nullptr)
    {
        const Vector3f p = transform->GetPosition();
        if (m_Points.empty() || SqrMagnitude(m_Points.front() - p) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(p);
            m_Times.push_front(now);
        }
        MinMaxAABB box(m_WorldBounds.GetMin(), m_WorldBounds.GetMax());
        MinMaxBoxEncapsulatePoint(box, m_Points.front());
        m_WorldBounds = MinMaxBoxToAABB(box);
    }

    // 5. The scene takes the grown bounds.
    BoundsChanged();

    // 6. Something to draw; an armed trail that has died out destroys its game object.
    if (m_Points.size() > 2)
    {
        SetVisible(true);
        if (m_Autodestruct != kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
    else
    {
        if (m_Autodestruct == kAutodestructArmed && IsWorldPlaying())
            if (void (*destroyDelayed)(Object*, float) = GetParticlePlayerHooks().destroyObjectDelayed)
                destroyDelayed(GetGameObjectPtr(), kDestroyDelay);
        SetVisible(false);
    }

    // 7. Again next frame.
    SetInUpdateList(true);
    m_Moved = false;
}

void TrailRenderer::GetWorldAABB(AABB& out)
{
    out = m_WorldBounds;
}

void TrailRenderer::GetLocalAABB(AABB& out)
{
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
    {
        out = m_WorldBounds;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    InverseTransformAABB(m_WorldBounds, position, rotation, out);
}

void TrailRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    // 1. Nothing to draw below two points.
    const int count = (int)m_Points.size();
    if (count <= 1)
        return;

    // 2. Newest first; the head follows the object.
    LineStripPoints points(count);
    std::copy(m_Points.begin(), m_Points.end(), points.Data());
    if (Transform* transform = QueryComponent<Transform>())
        points.Data()[0] = transform->GetPosition();

    // 3. - 6. and 8.: the strip with the gradient, its box gathered.
    m_Parameters.gradient = m_Colors.keys;
    MinMaxAABB box = MinMaxBoxInit();
    const bool drawn = DrawLineStrip(m_Parameters, points.Data(), count, channels, box);
    m_Parameters.gradient = nullptr;
    if (!drawn)
        return;

    // 7. The stored bounds: the drawn points, padded by the wider end.
    AABB bounds = MinMaxBoxToAABB(box);
    const float pad = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    bounds.m_Extent += Vector3f(pad, pad, pad);
    m_WorldBounds = bounds;
}
