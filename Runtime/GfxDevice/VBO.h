#pragma once
// Vertex buffers: one VBO per mesh (or skinned renderer) holding its vertices
// interleaved, and the device's one DynamicVBO for geometry rebuilt every
// frame. Each device provides its own kinds.
#include <cstdint>

#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ChannelAssigns;

enum VBOStreamMode
{
    kStreamModeNoAccess = 0,  // changes rarely: kept in a GL buffer where possible
    kStreamModeDynamic = 1,   // rewritten every frame
};

class VBO
{
public:
    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexBufferData& buffer) = 0;
    // The mesh owns the indices and keeps them alive.
    virtual void UpdateIndexData(const VertexBufferData& buffer) = 0;
    // Nothing without index data; the triangle and vertex counts only feed the statistics.
    virtual void DrawVBO(const ChannelAssigns* channels, uint32_t firstIndexByte, uint32_t indexCount, bool isStrip,
                         uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns* channels, void* indices, uint32_t indexCount, bool isStrip,
                                   uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexRangeEnd,
                                   uint32_t vertexCount, uint32_t missingChannels) = 0;
    virtual void ReleaseBuffers() = 0;
    virtual void RecreateBuffers() = 0;
    virtual bool MapVertexStream(VertexStreamData& outData) = 0;
    // Uploads the data copy, unless the mapping was made for reading.
    virtual void UnmapVertexStream() = 0;
    // True when a GL buffer should exist but does not: the mesh must send its data again.
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsMapped() const { return m_IsMapped; }
    // As MapVertexStream, but the following unmap uploads nothing; returns the stride.
    virtual int MapVertexStreamForRead(VertexStreamData& outData) = 0;
    virtual bool GetVertexStreamData(VertexStreamData& outData) = 0;
    virtual void AfterUnmap() = 0;
    virtual int GetVertexDataSize() const = 0;

    int GetVertexStride() const { return m_VertexStride; }
    void SetSkinnedFlag(bool skinned) { m_SkinnedFlag = skinned; }
    bool GetSkinnedFlag() const { return m_SkinnedFlag; }
    void SetStreamMode(int mode) { m_StreamMode = mode; }
    int GetStreamMode() const { return m_StreamMode; }

protected:
    int m_VertexStride;
    bool m_IsMapped;
    bool m_SkinnedFlag;
    int m_StreamMode;

private:
    friend void RecreateAllVBOs();
    ListNode<VBO> m_ListNode;
};

// Every live VBO recreates its GL buffers (after the GL objects were lost).
void RecreateAllVBOs();

enum DynamicVBORenderMode
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1,         // no indices
    kDrawQuads = 2,                 // no indices: four vertices a quad, drawn through the quad index list
    kDrawIndexedTriangleStrip = 3,
};

// Per-frame geometry: GetChunk (locks) -> write at most the requested
// vertices and indices -> ReleaseChunk with the counts written (unlocks) ->
// DrawChunk. A chunk released with no vertices, or with no indices in an
// indexed mode, is not drawn.
class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // False when scratch memory cannot be grown: the caller draws nothing.
    virtual bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                          void** outVertices, uint16_t** outIndices) = 0;
    virtual void ReleaseChunk(int actualVertices, int actualIndices) = 0;
    virtual void DrawChunk(const ChannelAssigns* channels, int primitiveCount) = 0;

    bool IsLocked() const { return m_IsLocked; }
    // What the last released chunk holds; a mask of 0 means nothing to draw.
    uint32_t GetChunkChannelMask() const { return m_ChannelMask; }
    int GetChunkStride() const { return m_VertexStride; }
    int GetChunkVertexCount() const { return m_VertexCount; }
    int GetChunkIndexCount() const { return m_IndexCount; }
    DynamicVBORenderMode GetChunkRenderMode() const { return m_RenderMode; }

protected:
    // The bookkeeping every device's buffer shares: GetChunk calls
    // BeginChunk, ReleaseChunk calls EndChunk, DrawChunk draws only while
    // HasChunkToDraw.
    void BeginChunk(uint32_t channelMask, DynamicVBORenderMode mode)
    {
        m_IsLocked = true;
        m_ChannelMask = channelMask;
        m_VertexStride = GetChannelMaskStride(channelMask);
        m_RenderMode = mode;
        m_VertexCount = 0;
        m_IndexCount = 0;
    }
    void EndChunk(int actualVertices, int actualIndices)
    {
        m_IsLocked = false;
        m_VertexCount = actualVertices;
        m_IndexCount = IsIndexedMode(m_RenderMode) ? actualIndices : 0;
        if (actualVertices <= 0 || (IsIndexedMode(m_RenderMode) && actualIndices <= 0))
            m_ChannelMask = 0;
    }
    bool HasChunkToDraw() const { return m_ChannelMask != 0 && !m_IsLocked; }
    static bool IsIndexedMode(DynamicVBORenderMode mode)
    {
        return mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    }

    uint32_t m_ChannelMask;
    int m_VertexStride;
    int m_VertexCount;
    int m_IndexCount;
    DynamicVBORenderMode m_RenderMode;
    bool m_IsLocked;
};
