#pragma once
// The graphics device on OpenGL ES 2.0. ES 2.0 has no fixed-function
// pipeline, so lights, material, fog, texture stages, texture matrices and
// the alpha test are kept as data; right before every draw the device binds
// the current pass's GLSL program or a generated one that reproduces the
// fixed-function state, and uploads the built-in uniforms. All other GL
// state is mirrored in a cache and set only when it really changes.
#include <cstdint>

#include "Runtime/GfxDevice/GLES20/GLES20StateCache.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class DynamicGLES2VBO;
class GlslGpuProgramGLES20;

struct DeviceDepthStateGLES20 : DeviceDepthState
{
    unsigned int depthFunc;  // GL function
};

struct DeviceStencilStateGLES20 : DeviceStencilState
{
    unsigned int stencilFuncFront, stencilFailOpFront, depthFailOpFront, depthPassOpFront;
    unsigned int stencilFuncBack, stencilFailOpBack, depthFailOpBack, depthPassOpBack;
};

// A render texture's colour or depth surface (RenderTextureGLES20).
struct RenderSurfaceGLES20 : RenderSurfaceBase
{
    unsigned int textureID = 0;     // 0 for a surface that is a renderbuffer or nothing
    int width = 0;
    int height = 0;
    bool isPowerOfTwo = false;
    bool isColor = true;
    unsigned int renderBuffer = 0;  // 0 for none
    int format = 0;                 // render-texture format, or depth format for a depth surface
    // Colour surfaces only.
    bool isCube = false;
    bool wantsMipmaps = false;
};

// Fills gGraphicsCaps from the current context: the first half of the
// device's creator, CreateGfxDeviceGLES20 (GfxDeviceFactory.h).
void ProbeGLES20Capabilities();

// Capabilities of the ES 2.0 device that the shared record has no field for.
struct GLES20DeviceCaps
{
    bool hasGLSL;
    bool needsFullColorMask;
    bool hasTwoSidedStencil;
    bool hasElementIndexUint;  // 32-bit indices can be drawn as they are
};
extern GLES20DeviceCaps gGLES20Caps;

class GfxDeviceGLES20 : public GfxDevice
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void ResetCombinerCache() override {}
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    bool ReadbackNeedsVerticalFlip() const override { return false; }

    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;

    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;

    void SetUserFrontFaceFlip(bool flip) override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World.GetPtr(); }
    const float* GetViewMatrix() const override { return m_View.GetPtr(); }
    const float* GetProjectionMatrix() const override { return m_Proj.GetPtr(); }
    const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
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
    bool IsShaderActive() const override { return m_VertexProgram != nullptr; }
    // A deleted program is no longer the selected one.
    void OnGpuProgramDeleted(GpuProgram* program) override;

    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int format,
                                                 bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int depthFormat,
                                                 bool isPowerOfTwo, bool shadowMap, int& outBytes) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface, int bytes) override;
    bool SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face) override;
    RenderSurfaceHandle GetActiveColorSurface() const override { return m_ActiveColorSurface; }
    RenderSurfaceHandle GetActiveDepthSurface() const override { return m_ActiveDepthSurface; }
    int GetActiveCubeFace() const { return m_ActiveCubeFace; }
    void SetActiveRenderTarget(RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth, int face);
    // The framebuffer object render textures attach to, made on first use.
    unsigned int GetDeviceFramebuffer();
    // The screen's framebuffer: the one bound when the screen was last left
    // for a render texture (read from GL the first time it is needed). The
    // shell may give the screen a new framebuffer between frames.
    unsigned int GetScreenFramebuffer();
    void SetScreenFramebuffer(unsigned int framebuffer) { m_ScreenFramebuffer = int(framebuffer); }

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

    void BeginFrame() override {}
    void EndFrame() override {}
    bool IsProgrammableDevice() const override { return true; }
    void ReportFrameStats() override;
    bool IsValidState() const override { return true; }
    void FinishRendering() override;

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

    // Set by the vertex buffers before every draw: whether the draw feeds a
    // per-vertex colour stream.
    void SetVertexColorArrayPresent(bool present) { m_HasVertexColorArray = present; }
    // glUseProgram only when the program is not already current.
    void UseProgram(unsigned int program);
    // Called before a GL program is deleted: GL may give its name to the
    // next program, which must then still be bound.
    void OnGLProgramDeleted(unsigned int program);

    const GLES20StateCache& GetState() const { return m_State; }
    const GfxFogParams& GetFogParams() const { return m_Fog; }
    GlslGpuProgramGLES20* GetSelectedProgram() const { return m_VertexProgram; }
    int GetRedundantUseProgramCount() const { return m_RedundantUseProgram; }
    // The world-view matrix, brought up to date first.
    const Matrix4x4f& GetWorldViewMatrixRef() const;

private:
    void EnsureFramebuffer();
    void UploadBuiltinMatrices(const BuiltinMatrixParamTable& table);
    void ComputeTextureMatrix(int unit, Matrix4x4f& out) const;
    void UpdateTexGenMasks(int unit);

    GLES20StateCache m_State;
    GfxFogParams m_Fog;

    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Proj;
    Matrix4x4f m_DeviceProj;
    mutable Matrix4x4f m_WorldView;
    mutable uint32_t m_MatrixDirty;  // bit 0 world, bit 1 view, bit 2 projection

    GLRectangles m_Rects;

    GlslGpuProgramGLES20* m_VertexProgram;
    const Vorlex::PropertySheet* m_Props;

    GfxStateCache<GfxDepthState, DeviceDepthStateGLES20> m_DepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilStateGLES20> m_StencilStates;
    const DeviceBlendState* m_CurrBlendState;
    const DeviceDepthState* m_CurrDepthState;
    const DeviceStencilState* m_CurrStencilState;
    const DeviceRasterState* m_CurrRasterState;
    int m_CurrStencilRef;

    uint16_t* m_ImmediateQuadIndices;
    DynamicGLES2VBO* m_DynamicVBO;
    bool m_HasVertexColorArray;
    int m_RedundantUseProgram;

    RenderSurfaceGLES20* m_ActiveColorSurface;
    RenderSurfaceGLES20* m_ActiveDepthSurface;
    int m_ActiveCubeFace;
    int m_ScreenFramebuffer;  // -1 until read
};

// The ES 2.0 device when it is the current device, else null.
GfxDeviceGLES20* GetGLES20Device();
// The device's UseProgram when there is one, else glUseProgram.
void UseGLES20Program(unsigned int program);
// glDeleteProgram, telling the device first.
void DeleteGLES20Program(unsigned int program);
