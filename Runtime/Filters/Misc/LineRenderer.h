#pragma once
// Draws a polyline as one camera-facing band whose width and colour go from
// the start values at the first point to the end values at the last. The
// band is rebuilt in camera space on every draw, straight into the device's
// dynamic buffer.
#include <vector>

#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    LineRenderer(BaseAllocator* allocator, int mode);

    void PostLoad(int mode) override;
    void Reset() override;
    void GetWorldAABB(AABB& out) override;
    void GetLocalAABB(AABB& out) override;
    void UpdateRenderer() override;
    // The subset is not used.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // An index outside the points is refused with an error.
    void SetPosition(int index, const Vector3f& position);
    // A negative count is refused with an error; new points are at the origin.
    void SetVertexCount(int count);
    int GetVertexCount() const { return (int)m_Positions.size(); }
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    // Widths do not enter the bounds, so the renderer is not queued.
    void SetWidth(float startWidth, float endWidth);
    void SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor);
    const LineStripParams& GetParameters() const { return m_Parameters; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    bool m_BoundsDirty;
    bool m_UseWorldSpace;
    LineStripParams m_Parameters;
    std::vector<Vector3f> m_Positions;
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 2048);
    transfer.Transfer(m_Parameters, "m_Parameters", 2048);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace", 0);
    // Every object's bytes end on a four-byte boundary.
    transfer.Align();
}

// The points of a strip in world space for one draw: on the stack for short
// strips (below 2000 bytes), from the heap for longer ones.
class LineStripPoints
{
public:
    explicit LineStripPoints(int count);
    Vector3f* Data() { return m_Points; }

private:
    enum { kStackPoints = 166 };
    Vector3f m_Stack[kStackPoints];
    std::vector<Vector3f> m_Heap;
    Vector3f* m_Points;
};

// Builds the strip of count > 1 points into the device's dynamic buffer with
// the current camera's world-to-camera matrix and draws it with identity view
// and world matrices, the device's view matrix restored afterwards. The points
// grow `bounds`. False when there is no camera or no chunk (nothing drawn).
bool DrawLineStrip(LineStripParams& params, const Vector3f* points, int count, const ChannelAssigns& channels,
                   MinMaxAABB& bounds);
