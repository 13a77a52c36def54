#pragma once
// The recording device of the tests, quietened for timing: its matrix calls
// keep the matrices without writing them into its call log, and its dynamic
// buffer hands out scratch memory without keeping the drawn chunks, so that
// what is timed is the engine's work rather than the device's log.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Support/RecordingGfxDevice.h"

// The dynamic buffer of a device that draws nothing: chunks go into scratch
// memory that only grows, as on the recording device, but drawn chunks are
// not kept.
class ScratchDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode, void** outVertices,
                  uint16_t** outIndices) override
    {
        BeginChunk(channelMask, mode);
        const size_t vertexBytes = size_t(maxVertices) * GetChunkStride();
        if (m_Vertices.size() < vertexBytes)
            m_Vertices.resize(vertexBytes);
        if (m_Indices.size() < size_t(std::max(maxIndices, 0)))
            m_Indices.resize(size_t(maxIndices));
        *outVertices = m_Vertices.data();
        if (outIndices != nullptr)
            *outIndices = IsIndexedMode(mode) ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(int actualVertices, int actualIndices) override { EndChunk(actualVertices, actualIndices); }
    void DrawChunk(const ChannelAssigns*, int primitiveCount) override
    {
        if (HasChunkToDraw())
            drawnPrimitives += primitiveCount;
    }

    int64_t drawnPrimitives = 0;

private:
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

// The recording device without the text of its matrix calls and with the
// scratch buffer above, so that what is timed is the engine's work rather
// than the device's log.
class QuietDevice : public RecordingGfxDevice
{
public:
    void SetWorldMatrix(const float matrix[16]) override { std::copy(matrix, matrix + 16, m_World); }
    void SetViewMatrix(const float matrix[16]) override
    {
        std::copy(matrix, matrix + 16, m_View);
        std::copy(IdentityMatrix4x4.GetPtr(), IdentityMatrix4x4.GetPtr() + 16, m_World);
    }
    void SetProjectionMatrix(const float matrix[16]) override { std::copy(matrix, matrix + 16, m_Projection); }
    const float* GetWorldMatrix() const override { return m_World; }
    const float* GetViewMatrix() const override { return m_View; }
    const float* GetProjectionMatrix() const override { return m_Projection; }
    DynamicVBO& GetDynamicVBO() override { return scratch; }

    ScratchDynamicVBO scratch;

private:
    float m_World[16] = {};
    float m_View[16] = {};
    float m_Projection[16] = {};
};

