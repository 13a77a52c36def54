#pragma once
// Vertex buffers of the OpenGL ES 1.1 device. GLESVBO keeps a mesh's
// interleaved vertices in one GL buffer (or in client memory for data
// rewritten every frame) and reads its indices from the mesh's own memory;
// where the platform has vertex array objects, a plainly wired draw's
// client-array setup is kept in one per channel-source mask.
// DynamicGLESVBO hands out scratch memory for per-frame geometry and draws
// it from client memory. Both feed GL's client arrays: vertex, colour,
// normal and the texture coordinates of each unit.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/VBO.h"

class ChannelAssigns;
class GfxDeviceGLES;

enum
{
    // Client arrays enabled, by bit: 1 vertex, 2 colour, 3 normal, 5 + unit
    // texture coordinates (the ChannelAssigns target numbers).
    kGLESClientArrayVertex = 1 << 1,
    kGLESClientArrayColor = 1 << 2,
    kGLESClientArrayNormal = 1 << 3,
    kGLESClientArrayTexCoord0 = 1 << 5,
};

// Enables, points and disables the client arrays the channel assignment
// wants, minus those of missing channels, from the streams (client pointers,
// or offsets into the bound GL buffer); only what changed is enabled or
// disabled. Units generating coordinates from positions or normals read
// those instead.
void SetupClientArrays(GfxDeviceGLES& device, uint8_t* const streams[kShaderChannelCount], int stride,
                       const ChannelAssigns& channels, uint32_t missingChannels);
// Unbinds any vertex array object and disables every client array.
void ResetClientArrays();
uint32_t GetEnabledClientArrayMask();

class GLESVBO : public VBO
{
public:
    explicit GLESVBO(GfxDeviceGLES& device);
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const VertexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns* channels, uint32_t firstIndexByte, uint32_t indexCount, bool isStrip,
                 uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelAssigns* channels, void* indices, uint32_t indexCount, bool isStrip,
                           uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexRangeEnd,
                           uint32_t vertexCount, uint32_t missingChannels) override;
    void ReleaseBuffers() override;
    void RecreateBuffers() override;
    bool MapVertexStream(VertexStreamData& outData) override;
    void UnmapVertexStream() override;
    bool IsVertexBufferLost() const override;
    int MapVertexStreamForRead(VertexStreamData& outData) override;
    bool GetVertexStreamData(VertexStreamData& outData) override;
    void AfterUnmap() override {}
    int GetVertexDataSize() const override { return m_DataSize; }

    unsigned int GetBufferName() const { return m_Buffer; }
    // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT: how the indices are drawn.
    unsigned int GetIndexType() const { return m_IndexType; }
    size_t GetVertexArrayObjectCount() const { return m_VAOs.size(); }

private:
    void DeleteVertexArrayObjects();
    // Gives data that changes rarely a GL buffer (made when there is none)
    // holding the whole data copy.
    void CreateAndUploadBuffer();
    void DrawInternal(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, unsigned int indexType,
                      bool isStrip, uint32_t triangleCount, uint32_t vertexCount, uint32_t missingChannels);

    GfxDeviceGLES& m_Device;
    // Pointers into the data copy; drawn from the GL buffer they become
    // offsets into it.
    VertexStreamData m_Streams;
    bool m_UseBuffer;
    unsigned int m_Buffer;
    uint8_t* m_DataCopy;
    int m_DataSize;
    bool m_SkipNextUpload;
    std::map<uint32_t, unsigned int> m_VAOs;
    // The mesh's indices (owned by the mesh), or the 16-bit copy made when
    // 32-bit indices cannot be drawn as they are.
    const void* m_IndexData;
    std::vector<uint16_t> m_ConvertedIndices;
    int m_BytesPerIndex;
    int m_IndexCount;
    unsigned int m_IndexType;
};

class DynamicGLESVBO : public DynamicVBO
{
public:
    explicit DynamicGLESVBO(GfxDeviceGLES& device);

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const ChannelAssigns* channels, int primitiveCount) override;

    size_t GetVertexCapacity() const { return m_Scratch.vertexCapacity; }
    size_t GetIndexCapacity() const { return m_Scratch.indexCapacity; }

private:
    void DrawQuads(const ChannelAssigns& channels, uint32_t missingChannels, int primitiveCount);

    GfxDeviceGLES& m_Device;
    DynamicChunkScratch m_Scratch;
};
