#pragma once
// The graphics device on the fixed-function OpenGL ES 1.1 pipeline, made when
// the shell could only get an ES 1.1 context. Texture stages become
// GL_COMBINE setups, lights and materials GL lights and materials, texture
// coordinate generation is emulated with texture matrices, and GPU programs
// are refused. Every setter compares with a cache of what it last issued.
// Vertex buffers (VBOGLES), render surfaces and read-back
// (RenderTextureGLES) and texture uploads (TexturesGLES) have files of
// their own.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"

class DynamicGLESVBO;
struct RenderSurfaceGLES;

// The GL values the device translates a state description into.
struct DeviceBlendStateGLES : DeviceBlendState
{
    unsigned int alphaFunc;  // GL function of the alpha test; 0 = test off
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    unsigned int depthFunc;  // GL function; 0 = test off
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    unsigned int stencilFuncFront, stencilFailOpFront, depthFailOpFront, depthPassOpFront;
    unsigned int stencilFuncBack, stencilFailOpBack, depthFailOpBack, depthPassOpBack;
};

enum
{
    kGLESMaxLights = 8,
    kGLESUnset = -1,
};

// Unset values: -1 for integers and enumerations, -1.0 for colours and
// floats, -1000.0 for polygon offsets and spot angles, 1,000,000.0 for mipmap
// biases, all bits for combiner words.
struct GLESTextureUnitState
{
    int textureID;
    bool enabled;
    int texGen;                // TexGenMode
    Matrix4x4f matrix;
    bool identityMatrix;
    bool identityLoaded;       // GL's texture matrix of the unit is the identity
    bool texGenFromPosition;
    bool texGenFromNormal;
    float bias;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;

    void Invalidate();
};

struct GLESLightState
{
    bool enabled;
    float quadraticAttenuation;
    float spotAngle;
};

struct GLESStateCache
{
    int depthFunc;
    int depthWrite;
    int blending;
    int srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    int alphaFunc;
    float alphaValue;
    int culling;
    bool appBackfaceMode;      // the per-object flip
    bool userBackfaceMode;     // the script-level flip
    int normalization;
    int scissor;
    int lighting;
    int colorMaterial;
    float matAmbient[4], matDiffuse[4], matSpecular[4], matEmissive[4];
    float matShininess;
    float color[4];
    float ambient[4];
    float offsetFactor, offsetUnits;
    int colorWriteMask;
    int activeTextureUnit;
    GLESTextureUnitState textures[kMaxSupportedTextureUnits];
    uint32_t texGenPositionMask;  // bit = unit
    uint32_t texGenNormalMask;
    GLESLightState lights[kGLESMaxLights];

    GLESStateCache();
    void Invalidate();
};

// Capabilities of the ES 1.1 device that the shared record has no field for.
struct GLESDeviceCaps
{
    bool hasElementIndexUint;       // 32-bit indices can be drawn as they are
    bool hasFramebufferObject;      // render surfaces can be made
};
extern GLESDeviceCaps gGLESCaps;

// Fills gGraphicsCaps from the current context: the first half of the
// device's creator, CreateGfxDeviceGLES (GfxDeviceFactory.h).
void ProbeGLESCapabilities();
// Whether the context's extension string holds the name as a whole word.
// The string is fetched on the first call after a probe and kept.
bool IsGLExtensionSupported(const char* name);

class GfxDeviceGLES : public GfxDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void ResetCombinerCache() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    bool ReadbackNeedsVerticalFlip() const override { return false; }

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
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
    // Read back from GL's model-view matrix.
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
    bool IsShaderActive() const override { return false; }
    void OnGpuProgramDeleted(GpuProgram*) override {}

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
    RenderSurfaceHandle GetActiveColorSurface() const override;
    RenderSurfaceHandle GetActiveDepthSurface() const override;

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
    bool IsProgrammableDevice() const override { return false; }
    void ReportFrameStats() override;
    bool IsValidState() const override { return true; }
    void FinishRendering() override;

    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateEnd() override;

    bool ReadbackPixels(int x, int y, int width, int height, uint8_t* dest) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                               int width, int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsTexGenFromPosition(int unit) const override;
    bool IsTexGenFromNormal(int unit) const override;
    bool AnyTexGenFromPosition() const override { return m_State.texGenPositionMask != 0; }
    bool AnyTexGenFromNormal() const override { return m_State.texGenNormalMask != 0; }
    void ReloadResources() override;
    int GetDefaultRenderTextureFormat() const override;

    const GLESStateCache& GetState() const { return m_State; }
    const GfxFogParams& GetFogParams() const { return m_Fog; }
    // Makes the unit the active one when it is not.
    void ActivateTextureUnit(int unit);
    // After a render-target change the write mask must be applied again.
    void ForgetBlendState() { m_CurrBlendState = nullptr; }

private:
    void ApplyFrontFace();
    void UpdateTexGenMasks(int unit);
    void ApplyCombinerWords(int unit, uint32_t colorCombiner, uint32_t alphaCombiner);
    void LoadModelView();

    GLESStateCache m_State;
    GfxFogParams m_Fog;

    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Proj;
    bool m_WorldIsIdentity;

    GLRectangles m_Rects;

    GfxStateCache<GfxBlendState, DeviceBlendStateGLES> m_BlendStates;
    GfxStateCache<GfxDepthState, DeviceDepthStateGLES> m_DepthStates;
    GfxStateCache<GfxStencilState, DeviceStencilStateGLES> m_StencilStates;
    const DeviceBlendState* m_CurrBlendState;
    const DeviceDepthState* m_CurrDepthState;
    const DeviceStencilState* m_CurrStencilState;
    const DeviceRasterState* m_CurrRasterState;
    int m_CurrStencilRef;

    const TextureCombiners* m_LastCombiners;
    const Vorlex::PropertySheet* m_LastProps;

    uint16_t* m_ImmediateQuadIndices;
    DynamicGLESVBO* m_DynamicVBO;
};

// The ES 1.1 device when it is the current device, else null.
GfxDeviceGLES* GetGLESDevice();
