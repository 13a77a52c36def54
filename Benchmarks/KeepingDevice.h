#pragma once
// A recording device whose dynamic buffer keeps the chunk written into it
// and draws nothing: what the benchmarks time is the writing of the
// vertices, not a rasteriser.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/VBO.h"
#include "Tests/Support/RecordingGfxDevice.h"

// A dynamic buffer that keeps its chunk and draws nothing.
class KeepingVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t channelMask, int maxVertices, int, DynamicVBORenderMode mode, void** outVertices,
                  uint16_t** outIndices) override
    {
        BeginChunk(channelMask, mode);
        const size_t bytes = size_t(maxVertices) * GetChunkStride();
        if (scratch.size() < bytes)
            scratch.resize(bytes);
        *outVertices = scratch.data();
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    void ReleaseChunk(int vertices, int indices) override { EndChunk(vertices, indices); }
    void DrawChunk(const ChannelAssigns*, int primitives) override { drawn += primitives; }

    std::vector<uint8_t> scratch;
    long drawn = 0;
};

class KeepingDevice : public RecordingGfxDevice
{
public:
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    KeepingVBO vbo;
};
