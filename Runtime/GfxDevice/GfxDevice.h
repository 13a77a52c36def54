#pragma once
// The one rendering interface every drawing subsystem calls. Exactly one
// device exists per process; the OpenGL ES 1.1 and 2.0 devices implement it.
// The order of the operations is part of the interface: every device and
// every caller uses it. Matrices are 16 floats, column-major; colours four
// floats (r, g, b, a); rectangles x, y, width, height in pixels with the
// origin at the bottom left.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class DynamicVBO;
class GpuProgram;
class ImageReference;
class VBO;
namespace Vorlex { class PropertySheet; }

enum
{
    kMaxSupportedTextureUnits = 8,
    kMaxSupportedVertexLights = 8,
    kMaxSupportedTextureCoords = 8,
    // Immediate geometry is drawn from client memory in pieces of whole
    // primitives of at most this many vertices.
    kMaxImmediateVerticesPerDraw = 252,
    kImmediateQuadCount = 256,
};

// The current immediate-mode vertex: 92 bytes.
struct ImmediateVertexData
{
    Vector3f vertex;
    Vector3f normal;
    uint32_t color;  // red in the lowest byte
    Vector2f texCoords[kMaxSupportedTextureCoords];
};

struct ImmediateModeData
{
    ImmediateVertexData current;
    std::vector<ImmediateVertexData> vertices;
    ImmediateMode mode;

    ImmediateModeData();
};

// Indices v+1, v+2, v, v+2, v+3, v for the quad starting at vertex v: two
// triangles a quad, for drawing quads on hardware that has none.
void FillQuadIndices(uint16_t* out, int quadCount);

// The per-draw matrix bindings: the device's own table, and the three tables
// in use (a programmable device points them at its current programs' tables).
struct GfxBuiltinMatrixTables
{
    BuiltinMatrixParamTable defaults;
    const BuiltinMatrixParamTable* inUse[3];
};

// The virtual functions stand in the interface's slot order, in groups:
// state caching and clearing, state objects, matrices, lighting and material
// colours, viewport and scissor, texture combiners and textures, GPU programs,
// lights and fog, vertex buffers, render surfaces, texture uploads, frames,
// immediate mode, readback, draw-call preparation and resource reloading.
class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets every cached GL state, so the next setter issues its GL calls.
    virtual void InvalidateState() = 0;
    virtual void ResetCombinerCache() = 0;
    // Colour is cleared only when no depth-type surface is the colour
    // target; clearing colour or depth forces their write masks on.
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable) = 0;
    virtual bool ReadbackNeedsVerticalFlip() const = 0;

    // Find-or-create; equal descriptions give the same pointer, valid
    // for the device's life.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state);
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state);

    // A null state is recorded and changes nothing; setting the same
    // state (and reference) again is skipped.
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;

    // Front faces wind clockwise when this equals the per-object flip of SetNormalizationAndFrontFace.
    virtual void SetUserFrontFaceFlip(bool flip) = 0;
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    // Also resets the world matrix to identity.
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    // View x world.
    virtual void GetWorldViewMatrix(float outMatrix[16]) const = 0;
    // Valid until the next setter.
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    virtual const float* GetDeviceProjectionMatrix() const = 0;
    // The flip is set for objects with a negative scale.
    virtual void SetNormalizationAndFrontFace(NormalizationMode mode, bool backface) = 0;
    virtual void SetFixedFunctionLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) = 0;
    // Shininess 0-1.
    virtual void SetMaterialColors(const float ambient[4], const float diffuse[4], const float specular[4],
                                   const float emissive[4], float shininess) = 0;
    // The constant colour for meshes without colours; also the colour of
    // following immediate vertices.
    virtual void SetColor(const float color[4]) = 0;
    // Viewport and scissor rectangle.
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int outRect[4]) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int outRect[4]) const = 0;

    // Null when the device cannot run these stages; the pass is then unsupported.
    virtual TextureCombiners* CreateTextureCombiners(int count, const TextureStage* stages, const Vorlex::PropertySheet* props,
                                                     bool hasVertexColorOrLighting, bool usesAddSpecular) = 0;
    // Frees and clears the caller's pointer.
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombiners* combiners, const Vorlex::PropertySheet* props) = 0;
    // Dimension 2 for 2D, 4 for cube.
    virtual void SetTexture(int unit, TextureID texture, int dimension) = 0;
    // Binds on unit 0.
    virtual void SetTextureParams(TextureID texture, int dimension, TextureFilterMode filter, TextureWrapMode wrap,
                                  int anisoLevel, bool hasMipMap) = 0;
    virtual void SetTextureBias(int unit, float bias) = 0;
    virtual void SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity, const float matrix[16]) = 0;

    // GPU programs.
    virtual void SetGpuPrograms(GpuProgram* vertex, GpuProgram* fragment, const Vorlex::PropertySheet* props) = 0;
    virtual bool IsShaderActive() const = 0;
    // Every GL-family program's destructor calls it.
    virtual void OnGpuProgramDeleted(GpuProgram* program) = 0;

    // Lights from that index up to maxLights.
    virtual void DisableLights(int startLight) = 0;
    // Light index 0-7.
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    // Fog.
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    // Vertex buffers.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;

    // Add the surface's bytes to the render-texture total.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int format,
                                                         bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int depthFormat,
                                                         bool isPowerOfTwo, bool shadowMap, int& outBytes) = 0;
    // Subtracts the bytes and invalidates the state.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface, int bytes) = 0;
    // Both null is the screen; false when nothing changed.
    virtual bool SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face) = 0;
    virtual void SetRenderTargetsWithFlags(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face, uint32_t flags);
    // Null for the screen.
    virtual RenderSurfaceHandle GetActiveColorSurface() const = 0;
    virtual RenderSurfaceHandle GetActiveDepthSurface() const = 0;
    virtual bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const;
    // Flags of a render surface.
    virtual void SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags);
    virtual uint32_t GetRenderSurfaceFlags(RenderSurfaceHandle surface) const;

    // From 1, never reused in a run; safe on any thread.
    virtual TextureID AllocateTextureID();
    // Texture uploads.
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height, int format,
                                 int mipCount, uint8_t uploadFlags, int skipMipLevels, int lightmapFormat) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                        int width, int height, int format) = 0;
    // Faces one after the other, faceDataSize bytes apart.
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                                   int mipCount, uint8_t uploadFlags) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth, int format,
                                 int mipCount, uint8_t uploadFlags) = 0;
    virtual bool IsTextureValid(TextureID texture) const = 0;
    // Also unbinds it from every unit that holds it.
    virtual void DeleteTexture(TextureID texture) = 0;

    // Frames.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool IsProgrammableDevice() const = 0;
    // Hands frameStats to the shell's statistics display.
    virtual void ReportFrameStats() = 0;
    virtual bool IsValidState() const = 0;
    // Waits until GL has finished all work.
    virtual void FinishRendering() = 0;

    // Immediate mode, the same on every device. Long sequences are
    // drawn in pieces of whole primitives (see ImmediateVertex).
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(ImmediateMode mode);
    // Draws the collected vertices and empties the list.
    virtual void ImmediateEnd() = 0;

    // 32-bit RGBA pixels of the current target.
    virtual bool ReadbackPixels(int x, int y, int width, int height, uint8_t* dest) = 0;
    virtual bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                       int width, int height) = 0;
    // Brings pending state to GL before every draw call.
    virtual void BeforeDrawCall(bool immediateMode) = 0;
    // Whether texture coordinates are generated from positions or normals.
    virtual bool IsTexGenFromPosition(int unit) const = 0;
    virtual bool IsTexGenFromNormal(int unit) const = 0;
    virtual bool AnyTexGenFromPosition() const = 0;
    virtual bool AnyTexGenFromNormal() const = 0;
    // Rebuilds every GL object, then invalidates the state.
    virtual void ReloadResources() = 0;
    virtual int GetDefaultRenderTextureFormat() const;

    // Data other parts of the system read directly.
    GfxDeviceRenderer renderer;
    bool usesOpenGLConventions;  // clip depth -1..1, render-texture images not flipped
    bool usesHalfTexelOffset;
    // Frames the device may queue ahead: at most 10, -1 for its own choice.
    int maxBufferedFrames;
    BuiltinShaderParamValues builtinParamValues;
    GfxBuiltinMatrixTables builtinMatrixTable;
    GfxDeviceStats frameStats;

    // The immediate vertex list, for the devices' ImmediateEnd and tests.
    const ImmediateModeData& GetImmediateData() const { return m_Immediate; }

protected:
    // Also what SetColor makes the colour of following immediate vertices.
    void SetImmediateColor(const float color[4]);

    ImmediateModeData m_Immediate;

private:
    GfxStateCache<GfxBlendState, DeviceBlendState> m_CachedBlendStates;
    GfxStateCache<GfxDepthState, DeviceDepthState> m_CachedDepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilState> m_CachedStencilStates;
    GfxStateCache<GfxRasterState, DeviceRasterState> m_CachedRasterStates;
    std::atomic<int> m_TextureIDCounter;
};

GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();  // null before start-up
void SetGfxDevice(GfxDevice* device);

// Devices are made by the table of Runtime/GfxDevice/GfxDeviceFactory.h.

// The projection as the GPU takes it: unchanged on a device with GL
// conventions, else with clip depth mapped from -1..1 to 0..1.
void GetGPUProjectionMatrix(const float matrix[16], bool renderIntoTexture, float outMatrix[16]);

// Set by the vertex-lit render loop for its duration: the fixed-function
// device then skips texture combiners already applied.
bool IsVertexLitLoopActive();
void SetVertexLitLoopActive(bool active);

// What ReloadResourcesOfKinds rebuilds.
enum GfxResourceKinds
{
    kGfxReloadRenderTextures = 1,
    kGfxReloadShaders = 2,
    kGfxReloadTextures = 4,
    kGfxReloadAll = 7,
};
// The areas that own each kind install how it is rebuilt; a null entry
// leaves that kind alone.
struct GfxResourceReloadHooks
{
    void (*releaseRenderTextures)();  // the screen made current, every render texture released
    void (*reloadShaders)();
    void (*reloadTextures)();         // every texture re-uploads itself
};
// Returns the previous hooks.
GfxResourceReloadHooks SetGfxResourceReloadHooks(const GfxResourceReloadHooks& hooks);
// Textures first, then shaders, then render textures, as the flags ask.
void ReloadResourcesOfKinds(uint32_t flags);

// 0 or fewer bits: none; up to 16: 16-bit; more: 24-bit.
DepthBufferFormat DepthBitsToFormat(int bits);

// Whether any component of the two colours differs.
inline bool CompareColorsDiffer(const float a[4], const float b[4])
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
}
