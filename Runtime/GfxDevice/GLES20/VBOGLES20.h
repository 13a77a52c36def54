#pragma once
// Vertex buffers of the OpenGL ES 2.0 device. GLES2VBO keeps a mesh's
// interleaved vertices in one GL buffer (three in rotation for data
// rewritten every frame) and its indices in one element buffer, and draws
// through vertex array objects where the platform has them.
// DynamicGLES2VBO hands out scratch memory for per-frame geometry and draws
// it from client memory. Both feed the fixed attribute locations: position
// 0, colour 1, normal 2, texture coordinates of unit i at 3 + i.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/VBO.h"

class ChannelAssigns;
class GfxDeviceGLES20;

enum
{
    // The interleaved data starts this far into the data copy and each GL
    // buffer, so that no stream offset is 0.
    kGLES2VBODataOffset = 32,
};

// Points the attributes the channel assignment wants at the streams (client
// pointers, or offsets into the bound GL buffer), enabling and disabling
// only what changed; units that generate coordinates from positions or
// normals read them through their own texture-coordinate attribute.
void SetupVertexAttributes(GfxDeviceGLES20& device, const ChannelAssigns& channels, uint8_t* const streams[kShaderChannelCount],
                           int stride, uint32_t missingChannels);
// Unbinds any vertex array object and disables every attribute.
void ResetVertexAttributes();
// Enabled attributes, by ChannelAssigns target bit.
uint32_t GetEnabledVertexAttributeMask();

class GLES2VBO : public VBO
{
public:
    explicit GLES2VBO(GfxDeviceGLES20& device);
    ~GLES2VBO() override;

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
    int GetVertexDataSize() const override;

    unsigned int GetVertexBufferName(int index) const { return m_VertexBuffers[index]; }
    unsigned int GetIndexBufferName() const { return m_IndexBuffer; }
    int GetCurrentBuffer() const { return m_CurrentBuffer; }
    bool HasDataCopy() const { return m_DataCopy != nullptr; }
    // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT: how the element buffer is drawn.
    unsigned int GetIndexType() const { return m_IndexType; }
    size_t GetVertexArrayObjectCount() const { return m_VAOWithIndices.size() + m_VAOWithoutIndices.size(); }

private:
    typedef std::map<uint32_t, unsigned int> VAOMap;

    int GetBufferCount() const { return m_StreamMode == kStreamModeDynamic ? 3 : 1; }
    void DeleteVertexArrayObjects();
    void CreateVertexBuffers();
    void UploadIndexBuffer();
    void MoveStreamsInto(uint8_t* base, VertexStreamData& out) const;
    void DrawInternal(unsigned int vertexBuffer, unsigned int elementBuffer, const void* indices, uint32_t indexCount,
                      unsigned int indexType, bool isStrip, uint32_t triangleCount, uint32_t vertexCount,
                      const ChannelAssigns& channels, uint32_t missingChannels, VAOMap* vaos);

    GfxDeviceGLES20& m_Device;
    unsigned int m_VertexBuffers[3];
    int m_CurrentBuffer;
    unsigned int m_IndexBuffer;
    unsigned int m_Usage;
    uint8_t* m_DataCopy;
    int m_DataSize;
    VertexStreamData m_Streams;
    VertexStreamData m_MeshChannels;
    bool m_HasMeshChannels;
    // The mesh's indices (owned by the mesh), or the 16-bit copy made when
    // 32-bit indices cannot be drawn as they are.
    const void* m_IndexData;
    std::vector<uint16_t> m_ConvertedIndices;
    int m_IndexSize;
    int m_BytesPerIndex;     // as the mesh gave them
    int m_IndexCount;
    unsigned int m_IndexType;
    uint32_t m_IndexBase;
    VAOMap m_VAOWithIndices;
    VAOMap m_VAOWithoutIndices;
    bool m_VAOsValid;
    bool m_SkipUpload;
    bool m_MappedGLBuffer;
};

class DynamicGLES2VBO : public DynamicVBO
{
public:
    explicit DynamicGLES2VBO(GfxDeviceGLES20& device);
    ~DynamicGLES2VBO() override;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const ChannelAssigns* channels, int primitiveCount) override;

    size_t GetVertexCapacity() const { return m_Scratch.vertexCapacity; }
    size_t GetIndexCapacity() const { return m_Scratch.indexCapacity; }

private:
    void DrawQuads(const ChannelAssigns& channels, int primitiveCount);

    GfxDeviceGLES20& m_Device;
    DynamicChunkScratch m_Scratch;
    unsigned int m_BufferNames[3];  // never created by this device
};
