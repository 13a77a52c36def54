#include "Runtime/GfxDevice/VertexData.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"

int GetVertexChannelSize(int channel)
{
    return kVertexChannelSizes[channel];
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

namespace
{
// One channel into its column of the interleaved layout. The element size
// is a constant here, so each copy is a few moves rather than a call.
template<int size>
void CopyChannelColumn(const uint8_t* src, uint8_t* out, int stride, int vertexCount)
{
    for (int v = 0; v < vertexCount; ++v, src += size, out += stride)
        std::memcpy(out, src, size);
}

void CopyColorColumn(const uint8_t* src, uint8_t* out, int stride, int vertexCount, bool swapRedBlue)
{
    if (!swapRedBlue)
    {
        CopyChannelColumn<4>(src, out, stride, vertexCount);
        return;
    }
    for (int v = 0; v < vertexCount; ++v, src += 4, out += stride)
    {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
        out[3] = src[3];
    }
}
} // namespace

int InterleaveVertexChannels(const VertexBufferData& data, void* dest)
{
    const int stride = GetChannelMaskStride(data.GetChannelMask());
    const bool swapColor = gGraphicsCaps.needsVertexColorSwap;
    // Channel by channel within blocks of vertices small enough that a
    // block of the destination stays in the first-level cache while each
    // channel's column is written into it; every source is read front to back.
    const int kBlockVertices = 256;
    uint8_t* out = static_cast<uint8_t*>(dest);
    for (int first = 0; first < data.vertexCount; first += kBlockVertices)
    {
        const int count = data.vertexCount - first < kBlockVertices ? data.vertexCount - first : kBlockVertices;
        uint8_t* column = out + size_t(first) * stride;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (data.channel[c] == nullptr)
                continue;
            const int size = kVertexChannelSizes[c];
            const uint8_t* src = static_cast<const uint8_t*>(data.channel[c]) + size_t(first) * size;
            switch (size)
            {
            case 4:
                CopyColorColumn(src, column, stride, count, swapColor);
                break;
            case 8:
                CopyChannelColumn<8>(src, column, stride, count);
                break;
            case 12:
                CopyChannelColumn<12>(src, column, stride, count);
                break;
            default:
                CopyChannelColumn<16>(src, column, stride, count);
                break;
            }
            column += size;
        }
    }
    return stride;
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
