#include "Runtime/GfxDevice/VertexData.h"

#include <cstring>

#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
const int kVertexChannelSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};
} // namespace

int GetVertexChannelSize(int channel)
{
    return kVertexChannelSizes[channel];
}

int GetChannelMaskStride(uint32_t channelMask)
{
    int stride = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (channelMask & (1u << i))
            stride += kVertexChannelSizes[i];
    return stride;
}

VertexBufferData::VertexBufferData()
    : indices(nullptr)
    , bytesPerIndex(2)
    , vertexCount(0)
    , indexCount(0)
{
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        channel[i] = nullptr;
        channelFormat[i] = 0;
    }
}

uint32_t VertexBufferData::GetChannelMask() const
{
    uint32_t mask = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (channel[i] != nullptr)
            mask |= 1u << i;
    return mask;
}

int ComputeVertexDataSize(const VertexBufferData& data)
{
    return GetChannelMaskStride(data.GetChannelMask()) * data.vertexCount;
}

int GetIndexDataSize(const VertexBufferData& data)
{
    return data.indices != nullptr ? data.indexCount * data.bytesPerIndex : 0;
}

int InterleaveVertexChannels(const VertexBufferData& data, void* dest)
{
    const bool swapColor = gGraphicsCaps.needsVertexColorSwap;
    uint8_t* out = static_cast<uint8_t*>(dest);
    for (int v = 0; v < data.vertexCount; ++v)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (data.channel[c] == nullptr)
                continue;
            const int size = kVertexChannelSizes[c];
            const uint8_t* src = static_cast<const uint8_t*>(data.channel[c]) + v * size;
            std::memcpy(out, src, size);
            if (c == kShaderChannelColor && swapColor)
            {
                out[0] = src[2];
                out[2] = src[0];
            }
            out += size;
        }
    }
    return GetChannelMaskStride(data.GetChannelMask());
}

void BuildVertexStreamData(const VertexBufferData& data, uint8_t* base, VertexStreamData& out)
{
    out.indices = data.indices;
    out.bytesPerIndex = data.bytesPerIndex;
    for (int i = 0; i < kShaderChannelCount; ++i)
        out.channelFormat[i] = data.channelFormat[i];
    out.vertexCount = data.vertexCount;
    out.indexCount = data.indexCount;

    out.channel[kShaderChannelVertex] = base;
    // Offsets, not addresses, when base is zero: pointer arithmetic on null
    // is undefined, so they are built as integers.
    uintptr_t offset = kVertexChannelSizes[kShaderChannelVertex];
    for (int c = kShaderChannelVertex + 1; c < kShaderChannelCount; ++c)
    {
        if (data.channel[c] == nullptr)
        {
            out.channel[c] = nullptr;
            continue;
        }
        out.channel[c] = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base) + offset);
        offset += kVertexChannelSizes[c];
    }
}
