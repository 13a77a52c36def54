/*
 * Draws a polyline as a camera-facing band. The setters change the stored points and parameters,
 * and those that affect the box mark it dirty, so that UpdateRenderer reports the change later.
 * Render brings the points into world space and passes them to DrawLineStrip, which has
 * BuildLineStrip write camera-space vertices straight into a dynamic buffer chunk and then draws
 * them under an identity view. The two box queries work from the same points, converting them only
 * when the space they are stored in differs from the one asked for.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(LineRenderer, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

LineStripPoints::LineStripPoints(int count)
    : m_Points(m_Stack)
{
    // Up to kStackPoints the array inside the object is used and nothing is allocated; either way
    // the points live only as long as this object.
    if (count > kStackPoints)
    {
        m_Heap.resize(size_t(count));
        m_Points = m_Heap.data();
    }
}

// Takes world-space points and returns true only once the strip has been drawn. The chunk must be
// obtained, filled, released and drawn in that order. The bounds grow by the points as passed in,
// not by the widened camera-space vertices.
bool DrawLineStrip(LineStripParams& params, const Vector3f* points, int count, const ChannelAssigns& channels,
                   MinMaxAABB& bounds)
{
    // BuildLineStrip writes nothing for fewer than two points, so the chunk would otherwise be
    // drawn unfilled.
    if (count < 2)
        return false;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    if (!vbo.GetChunk(kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, 2 * count, 0, kDrawTriangleStrip,
                      &memory, nullptr))
        return false;

    params.output = static_cast<LineStripVertex*>(memory);
    params.bounds = &bounds;
    params.transform = camera->GetWorldToCameraMatrix();
    BuildLineStrip(params, points, count);
    // The params outlive this call, while the chunk memory and the caller's box need not, so
    // neither pointer is kept.
    params.output = nullptr;
    params.bounds = nullptr;
    vbo.ReleaseChunk(2 * count, 0);

    // The vertices are in camera space already.
    float savedView[16];
    // The matrix is copied out because the identity set next replaces the device's current view;
    // leaving the old view in place would apply the camera transform twice.
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView);
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    // A strip has two triangles fewer than vertices: 3 points give 6 vertices and 4 triangles.
    vbo.DrawChunk(&channels, 2 * count - 2);
    device.SetViewMatrix(savedView);
    return true;
}

LineRenderer::LineRenderer(BaseAllocator* allocator, int mode)
    : Renderer(allocator, mode, kRendererLine)
    , m_BoundsDirty(false)
    , m_UseWorldSpace(true)
{
    // There are no points yet; Reset or PostLoad turns visibility on.
    SetVisible(false);
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_Positions.clear();
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    m_UseWorldSpace = true;
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    SetVisible(m_Positions.size() > 1);
    if ((mode & 1) == 0)
        m_BoundsDirty = true;
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsDirty)
    {
        // Several changes between two updates lead to a single notification.
        BoundsChanged();
        m_BoundsDirty = false;
    }
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    m_BoundsDirty = true;
    SetInUpdateList(true);
    if (index < 0 || index >= (int)m_Positions.size())
    {
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", this);
        return;
    }
    // Only existing points can be set; SetVertexCount has to make room first.
    m_Positions[index] = position;
}

void LineRenderer::SetVertexCount(int count)
{
    // A negative count would ask the point array for a size near its limit.
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount count must not be negative!", this);
        return;
    }
    m_BoundsDirty = true;
    SetInUpdateList(true);
    // Points that remain keep their values, and added ones start at the origin. Going from 2 to 4
    // keeps points 0 and 1 and puts 2 and 3 at zero.
    m_Positions.resize(size_t(count), Vector3f(0.0f, 0.0f, 0.0f));
    SetVisible(count > 1);
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    // The stored points are not converted: the same numbers are now read in the other space, which
    // moves the box.
    m_UseWorldSpace = useWorldSpace;
    m_BoundsDirty = true;
    SetInUpdateList(true);
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    m_BoundsDirty = true;
}

void LineRenderer::SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor)
{
    m_Parameters.startColor = ColorRGBAfToRGBA32(startColor);
    m_Parameters.endColor = ColorRGBAfToRGBA32(endColor);
}

namespace
{
// The box around the points, each through the matrix unless they are taken as they are.
void PointsBox(const std::vector<Vector3f>& points, const Matrix4x4f* matrix, AABB& out)
{
    // Without points the box would stay in its initial state, which encloses nothing, so the zero
    // box is given instead.
    if (points.empty())
    {
        out = AABB::zero;
        return;
    }
    MinMaxAABB box = MinMaxBoxInit();
    for (const Vector3f& p : points)
        MinMaxBoxEncapsulatePoint(box, matrix != nullptr ? matrix->MultiplyPoint3(p) : p);
    out = MinMaxBoxToAABB(box);
}
} // namespace

void LineRenderer::GetWorldAABB(AABB& out)
{
    Transform* transform = QueryComponent<Transform>();
    // World-space points are already what is asked for; without a transform, local points are
    // taken as world ones, as Render does.
    if (m_UseWorldSpace || transform == nullptr)
    {
        PointsBox(m_Positions, nullptr, out);
        return;
    }
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    PointsBox(m_Positions, &localToWorld, out);
}

void LineRenderer::GetLocalAABB(AABB& out)
{
    Transform* transform = QueryComponent<Transform>();
    // The mirror of GetWorldAABB: here it is the world-space points that need converting, through
    // the inverse matrix.
    if (!m_UseWorldSpace || transform == nullptr)
    {
        PointsBox(m_Positions, nullptr, out);
        return;
    }
    const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
    PointsBox(m_Positions, &worldToLocal, out);
}

void LineRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    // 1. Nothing to draw below two points.
    const int count = (int)m_Positions.size();
    if (count <= 1)
        return;

    // 2. The points in world space.
    LineStripPoints points(count);
    Transform* transform = QueryComponent<Transform>();
    // DrawLineStrip applies only the world-to-camera matrix, so local points must go through the
    // transform here.
    if (m_UseWorldSpace || transform == nullptr)
        std::copy(m_Positions.begin(), m_Positions.end(), points.Data());
    else
        for (int i = 0; i < count; ++i)
            points.Data()[i] = transform->TransformPoint(m_Positions[i]);

    // 3. - 7. The band, two colours and no gradient; its box is not kept.
    m_Parameters.gradient = nullptr;
    MinMaxAABB unused = MinMaxBoxInit();
    DrawLineStrip(m_Parameters, points.Data(), count, channels, unused);
}
