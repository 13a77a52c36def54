/*
 * Stands in for the real renderer behind the GfxDevice interface, so that code under test can run
 * unchanged and its calls be inspected afterwards. A test builds the device, usually makes it
 * global through the scope guard at the end, runs the code, and then reads the log, the drawn
 * chunks or the immediate draws. Both vertex buffer classes hold a reference back to the device
 * that they were built with, so the device has to outlive them. The log, the chunk list and the
 * immediate draw list are separate containers, and clearing the log leaves the other two as they
 * were.
 */
#pragma once
// A graphics device for tests: it draws nothing and records every operation
// called on it, in order, as "Name(arguments)" (state objects by their
// description fields, pointers as "null" or "ptr"). It keeps the state a
// caller can read back (matrices, viewport, scissor, render targets, texture
// IDs), its VBOs interleave into memory, and its dynamic VBO keeps every
// drawn chunk.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"

class RecordingGfxDevice;

// Serves for both color and depth surfaces, so isColor must be checked before format is
// interpreted: the same integer field holds values from two different sets.
struct RecordingRenderSurface : RenderSurfaceBase
{
    TextureID textureID;
    int width;
    int height;
    int format;   // render-texture format, or depth format for a depth surface
    bool isColor;
};

class RecordingVBO : public VBO
{
public:
    // Explicit, so a device is never silently converted to a buffer. The reference is stored and
    // cannot be rebound, which ties the buffer to this one device for its whole life.
    explicit RecordingVBO(RecordingGfxDevice& device);

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const VertexBufferData& buffer) override;
    // firstIndexByte is an offset in bytes, not an index number: with two-byte indices, starting
    // at index 6 means passing 12.
    void DrawVBO(const ChannelAssigns* channels, uint32_t firstIndexByte, uint32_t indexCount, bool isStrip,
                 uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels) override;
    // Here the indices come from the caller's pointer, where DrawVBO is given only an offset.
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
    void AfterUnmap() override;
    int GetVertexDataSize() const override;

    // Returns a reference to the buffer's own bytes, not a snapshot. A test that compares the
    // contents before and after an update has to copy the vector first.
    const std::vector<uint8_t>& GetData() const { return m_Data; }
    int GetUploadCount() const { return m_Uploads; }

private:
    RecordingGfxDevice& m_Device;
    VertexBufferData m_Buffer;
    std::vector<uint8_t> m_Data;
    bool m_MappedForRead;
    bool m_Released;
    int m_Uploads;
};

// A chunk the dynamic VBO drew.
struct RecordedChunk
{
    uint32_t channelMask;
    DynamicVBORenderMode mode;
    // Vertices are kept as untyped bytes, so a reader steps through them by stride: with a stride
    // of 16, vertex 2 starts at byte 32.
    int stride;
    std::vector<uint8_t> vertices;
    // Sixteen-bit indices can address vertices 0 to 65535 within a chunk and no further.
    std::vector<uint16_t> indices;
    int primitiveCount;
};

// Use goes in three steps: GetChunk asks for room by upper limits and hands out write pointers,
// ReleaseChunk states how much was really written, and DrawChunk draws the result. For example, a
// caller may ask for 100 vertices, write 40 and release with 40. The pointers should be treated as
// dead after the release, since the scratch vectors behind this class may move when they grow.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(RecordingGfxDevice& device);

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const ChannelAssigns* channels, int primitiveCount) override;

    // The reference follows the live list, so references to single chunks can become invalid when
    // another chunk is added.
    const std::vector<RecordedChunk>& DrawnChunks() const { return m_Drawn; }
    // The next GetChunk answers false, as when scratch memory cannot grow.
    bool failNextChunk = false;

private:
    RecordingGfxDevice& m_Device;
    std::vector<uint8_t> m_VertexScratch;
    std::vector<uint16_t> m_IndexScratch;
    std::vector<RecordedChunk> m_Drawn;
};

// One immediate-mode draw.
struct RecordedImmediateDraw
{
    ImmediateMode mode;
    std::vector<ImmediateVertexData> vertices;
};

class RecordingGfxDevice : public GfxDevice
{
public:
    // The renderer kind is a parameter because calling code may branch on it; a test for another
    // branch passes that kind instead of the default.
    explicit RecordingGfxDevice(GfxDeviceRenderer rendererKind = kGfxRendererOpenGLES20);
    ~RecordingGfxDevice() override;

    // The log.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    // Only the operation names, without arguments.
    std::vector<std::string> CallNames() const;
    int CountCalls(const std::string& name) const;
    // Empties the log only. Call it after setup so that later checks see just the operations of
    // the step being tested; matrices, targets and other state stay set.
    void ClearCalls() { m_Calls.clear(); }
    // Const, so that const overrides and the buffer classes can log too; this is why m_Calls is
    // mutable. Appending may reallocate the vector, so do not hold a reference to a single entry
    // across further device calls.
    void Record(const std::string& call) const { m_Calls.push_back(call); }

    const std::vector<RecordedImmediateDraw>& ImmediateDraws() const { return m_ImmediateDraws; }
    // Returns the concrete type, giving tests access to DrawnChunks and failNextChunk, which this
    // class adds to the DynamicVBO interface.
    RecordingDynamicVBO& GetRecordingDynamicVBO() { return m_DynamicVBO; }

    // Answers the test sets.
    bool texGenFromPosition = false;
    bool texGenFromNormal = false;
    bool refuseCombiners = false;

    void InvalidateState() override;
    void ResetCombinerCache() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool ReadbackNeedsVerticalFlip() const override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetUserFrontFaceFlip(bool flip) override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    // The product has no field of its own, only its two factors do, so the result goes into an
    // array that the caller supplies. C++ passes the array as a plain pointer and does not check
    // the 16, so the caller must provide room for 16 floats.
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override;
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override;
    // Only one projection matrix is stored; there is no second field for a device-adjusted
    // version.
    const float* GetDeviceProjectionMatrix() const override;
    void SetNormalizationAndFrontFace(NormalizationMode mode, bool backface) override;
    void SetFixedFunctionLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetMaterialColors(const float ambient[4], const float diffuse[4], const float specular[4],
                           const float emissive[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outRect[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int outRect[4]) const override;
    // Returns a raw pointer while ownership sits in m_Combiners, so callers must give the object
    // back through DeleteTextureCombiners and never delete it themselves.
    TextureCombiners* CreateTextureCombiners(int count, const TextureStage* stages, const Vorlex::PropertySheet* props,
                                             bool hasVertexColorOrLighting, bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const Vorlex::PropertySheet* props) override;
    void SetTexture(int unit, TextureID texture, int dimension) override;
    void SetTextureParams(TextureID texture, int dimension, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMap) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity, const float matrix[16]) override;
    void SetGpuPrograms(GpuProgram* vertex, GpuProgram* fragment, const Vorlex::PropertySheet* props) override;
    bool IsShaderActive() const override;
    void OnGpuProgramDeleted(GpuProgram* program) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    // The device keeps no list of the buffers it creates, so each one has to be handed to
    // DeleteVBO while the device still exists.
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    // outBytes gives the caller a size to keep, since DestroyRenderSurface takes a byte count
    // along with the handle.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int format,
                                                 bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int depthFormat,
                                                 bool isPowerOfTwo, bool shadowMap, int& outBytes) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface, int bytes) override;
    bool SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face) override;
    void SetRenderTargetsWithFlags(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face, uint32_t flags) override;
    RenderSurfaceHandle GetActiveColorSurface() const override;
    RenderSurfaceHandle GetActiveDepthSurface() const override;
    bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const override;
    void SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags) override;
    uint32_t GetRenderSurfaceFlags(RenderSurfaceHandle surface) const override;
    TextureID AllocateTextureID() override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, uint8_t uploadFlags, int skipMipLevels, int lightmapFormat) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                           int mipCount, uint8_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth, int format,
                         int mipCount, uint8_t uploadFlags) override;
    bool IsTextureValid(TextureID texture) const override;
    void DeleteTexture(TextureID texture) override;
    void BeginFrame() override;
    void EndFrame() override;
    bool IsProgrammableDevice() const override;
    void ReportFrameStats() override;
    bool IsValidState() const override;
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(ImmediateMode mode) override;
    void ImmediateEnd() override;
    bool ReadbackPixels(int x, int y, int width, int height, uint8_t* dest) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                               int width, int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsTexGenFromPosition(int unit) const override;
    bool IsTexGenFromNormal(int unit) const override;
    bool AnyTexGenFromPosition() const override;
    bool AnyTexGenFromNormal() const override;
    void ReloadResources() override;
    int GetDefaultRenderTextureFormat() const override;

private:
    RenderSurfaceHandle MakeSurface(TextureID textureID, int width, int height, int format, bool isColor, int bytes);

    // Declared before m_DynamicVBO, so the log already exists when that member is constructed and
    // still exists when it is destroyed.
    mutable std::vector<std::string> m_Calls;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    int m_Viewport[4];
    int m_Scissor[4];
    // Kept apart from the rectangle, because no set of four numbers says by itself that scissoring
    // is off.
    bool m_ScissorEnabled;
    bool m_ShaderActive;
    RenderSurfaceHandle m_ActiveColor;
    RenderSurfaceHandle m_ActiveDepth;
    // A set holds each ID once: adding the same texture twice leaves one entry, and a single erase
    // removes it.
    std::set<TextureID> m_LiveTextures;
    // The unique_ptr elements free whatever is left when the device is destroyed. They also rule
    // out copying the device, which would otherwise give a copy whose dynamic VBO still referred
    // to the original.
    std::vector<std::unique_ptr<TextureCombiners> > m_Combiners;
    std::vector<RecordedImmediateDraw> m_ImmediateDraws;
    RecordingDynamicVBO m_DynamicVBO;
};

// Makes a device the global one for a scope and restores the previous one.
class ScopedGfxDevice
{
public:
    // The initializer list runs before the body, so the old global device is read before it is
    // replaced. Scopes nest: with A active, a scope for B saves A and puts it back at its end.
    // Declare the device before its scope object, so that reverse destruction restores the old
    // pointer before the device goes away.
    explicit ScopedGfxDevice(GfxDevice& device) : m_Previous(GetGfxDevicePtr()) { SetGfxDevice(&device); }
    ~ScopedGfxDevice() { SetGfxDevice(m_Previous); }
    // A copy would restore the same saved pointer a second time, possibly after another device had
    // been made global.
    ScopedGfxDevice(const ScopedGfxDevice&) = delete;
    ScopedGfxDevice& operator=(const ScopedGfxDevice&) = delete;

private:
    // Not owned; it must still be alive when the scope ends, because the destructor makes it
    // global again.
    GfxDevice* m_Previous;
};
