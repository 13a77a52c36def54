#pragma once
// Leaves a fading band behind a moving game object: its world position is
// recorded as a new point whenever it has gone far enough from the last one,
// points older than the trail's time are dropped, and the points are drawn
// as a camera-facing strip from the object (start width, first colour) to the
// oldest point (end width, last colour). It can destroy its game object once
// the trail has died out.
#include <deque>

#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"

// The five colours of a trail, from the head (key 0) to the tail (key 4).
struct TrailGradient
{
    enum { kKeyCount = 5 };
    ColorRGBA32 keys[kKeyCount];

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kKeyCount] = { "m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]" };
        for (int i = 0; i < kKeyCount; ++i)
            transfer.Transfer(keys[i], kNames[i], 0);
    }
};

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kAutodestructOff = 0, kAutodestructOn = 1, kAutodestructArmed = 2 };

    TrailRenderer(BaseAllocator* allocator, int mode);

    void Reset() override;
    void GetWorldAABB(AABB& out) override;
    void GetLocalAABB(AABB& out) override;
    // Records and expires points; queues itself again, so it runs every frame while active.
    void UpdateRenderer() override;
    // The subset is not used.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? kAutodestructOn : kAutodestructOff; }
    int GetAutodestructState() const { return m_Autodestruct; }
    const ColorRGBA32* GetColors() const { return m_Colors.keys; }
    void SetColor(int key, const ColorRGBA32& color) { m_Colors.keys[key] = color; }
    // The recorded world positions and their times, newest first.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimes() const { return m_Times; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();

private:
    static void OnTransformChanged(Object* receiver, int messageIndex, MessageData& data);

    bool m_Moved;
    LineStripParams m_Parameters;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    float m_Time;
    float m_MinVertexDistance;
    TrailGradient m_Colors;
    AABB m_WorldBounds;
    int m_Autodestruct;
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 2048);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 2048);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 2048);
    transfer.Transfer(m_Colors, "m_Colors", 2048);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance", 0);
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "m_Autodestruct", 0);
    // Every object's bytes end on a four-byte boundary.
    transfer.Align();
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructOn;
    }
}
