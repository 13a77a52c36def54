#pragma once
// Vertex channels and the interleaved layout vertex buffers keep: for each
// vertex, its present channels in channel order with no gaps.
#include <cstddef>
#include <cstdint>

enum VertexChannel
{
    kShaderChannelVertex = 0,    // position, 3 floats
    kShaderChannelNormal,        // 3 floats
    kShaderChannelColor,         // 4 bytes: red, green, blue, alpha in memory order
    kShaderChannelTexCoord0,     // uv1, 2 floats
    kShaderChannelTexCoord1,     // uv2, 2 floats
    kShaderChannelTangent,       // 4 floats
    kShaderChannelCount
};

enum VertexChannelMask
{
    kChannelMaskVertex = 1 << kShaderChannelVertex,
    kChannelMaskNormal = 1 << kShaderChannelNormal,
    kChannelMaskColor = 1 << kShaderChannelColor,
    kChannelMaskTexCoord0 = 1 << kShaderChannelTexCoord0,
    kChannelMaskTexCoord1 = 1 << kShaderChannelTexCoord1,
    kChannelMaskTangent = 1 << kShaderChannelTangent,
    kChannelMaskAll = (1 << kShaderChannelCount) - 1,
};

// Bytes of one element of each channel, in channel order.
inline constexpr int kVertexChannelSizes[] = {12, 12, 4, 8, 8, 16};
static_assert(sizeof(kVertexChannelSizes) / sizeof(kVertexChannelSizes[0]) == kShaderChannelCount,
              "one size per vertex channel");

// Bytes of one element of the channel.
int GetVertexChannelSize(int channel);
// Interleaved stride of the channels in the mask. In line: every chunk of
// the dynamic buffer asks it.
inline int GetChannelMaskStride(uint32_t channelMask)
{
    int stride = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (channelMask & (1u << i))
            stride += kVertexChannelSizes[i];
    return stride;
}

// The mesh's vertex data as separate, tightly packed channel arrays.
struct VertexBufferData
{
    void* channel[kShaderChannelCount];  // null: channel absent
    void* indices;
    int bytesPerIndex;                   // 2, or 4 for 32-bit indices
    int channelFormat[kShaderChannelCount];  // passed through uninterpreted
    int vertexCount;
    int indexCount;

    VertexBufferData();
    uint32_t GetChannelMask() const;
};

int ComputeVertexDataSize(const VertexBufferData& data);
int GetIndexDataSize(const VertexBufferData& data);

// The interleaved layout a buffer reports: per channel the address of its
// first element (or its offset, when the data lives in a GL buffer), null when
// absent, and a copy of the rest of the data record.
struct VertexStreamData
{
    uint8_t* channel[kShaderChannelCount];
    void* indices;
    int bytesPerIndex;
    int channelFormat[kShaderChannelCount];
    int vertexCount;
    int indexCount;
};

// Copies the present channels of every vertex, in order, into dest; colours
// get red and blue exchanged when the device needs it. Returns the stride.
int InterleaveVertexChannels(const VertexBufferData& data, void* dest);

// The stream record for data interleaved at base (zero for offsets into a
// bound GL buffer). Every buffer carries positions, so they start at base.
void BuildVertexStreamData(const VertexBufferData& data, uint8_t* base, VertexStreamData& out);
