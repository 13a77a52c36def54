#pragma once
// Values and records every graphics device shares. Enumerations are stored as
// 32-bit integers; state descriptions are plain value records that the device
// interns into state objects.
#include <cstdint>
#include <tuple>

enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

enum BlendMode
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    kBlendCount
};

enum StencilOp
{
    kStencilOpKeep = 0,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrSat,
    kStencilOpDecrSat,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap,
    kStencilOpCount
};

enum CullMode
{
    kCullOff = 0,
    kCullFront,
    kCullBack,
};

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear,
    kFogExp,
    kFogExp2,
};

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear,
    kTexFilterTrilinear,
};

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp,
};

enum TexGenMode
{
    kTexGenNone = 0,
    kTexGenSphereMap,
    kTexGenObject,
    kTexGenEyeLinear,
    kTexGenCubeReflect,
    kTexGenCubeNormal,
};

enum NormalizationMode
{
    kNormalizationDisabled = 0,
    kNormalizationFull,
    kNormalizationScale,
};

enum ColorMaterialMode
{
    kColorMatDisabled = 0,
    kColorMatEmission,
    kColorMatAmbientAndDiffuse,
};

enum ImmediateMode
{
    kImmediateTriangles = 0,
    kImmediateTriangleStrip,
    kImmediateQuads,
    kImmediateLines,
};

enum GfxDeviceRenderer
{
    kGfxRendererOpenGLES = 7,
    kGfxRendererOpenGLES20 = 8,
    // Program text may target it; no device of this system reports it.
    kGfxRendererOpenGLES20Desktop = 10,
};

enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
};

inline bool IsDepthRTFormat(int format) { return format == kRTFormatDepth || format == kRTFormatShadowMap; }

enum DepthBufferFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16,
    kDepthFormat24,
};

enum ClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

enum TextureDimension
{
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
};

// The GL texture name the devices use.
typedef unsigned int TextureID;

// Render-target write mask bits.
enum
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

struct GfxBlendState
{
    int srcBlend = kBlendOne;
    int dstBlend = kBlendZero;
    int srcBlendAlpha = kBlendOne;
    int dstBlendAlpha = kBlendZero;
    uint32_t renderTargetWriteMask = kColorWriteAll;
    int alphaTest = kFuncDisabled;
    bool passFlag = false;  // carried from the pass; the GL ES devices do not act on it

    auto Fields() const { return std::tie(srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha, renderTargetWriteMask, alphaTest, passFlag); }
};

struct GfxDepthState
{
    bool depthWrite = true;
    int depthFunc = kFuncLess;

    auto Fields() const { return std::tie(depthWrite, depthFunc); }
};

struct GfxStencilState
{
    bool stencilEnable = false;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    int stencilFuncFront = kFuncAlways;
    int stencilFailOpFront = kStencilOpKeep;
    int depthFailOpFront = kStencilOpKeep;
    int stencilPassOpFront = kStencilOpKeep;
    int stencilFuncBack = kFuncAlways;
    int stencilFailOpBack = kStencilOpKeep;
    int depthFailOpBack = kStencilOpKeep;
    int stencilPassOpBack = kStencilOpKeep;

    auto Fields() const
    {
        return std::tie(stencilEnable, readMask, writeMask,
                        stencilFuncFront, stencilFailOpFront, depthFailOpFront, stencilPassOpFront,
                        stencilFuncBack, stencilFailOpBack, depthFailOpBack, stencilPassOpBack);
    }
};

struct GfxRasterState
{
    int cullMode = kCullOff;
    int depthBias = 0;                  // constant part of the polygon offset
    float slopeScaledDepthBias = 0.0f;  // slope part

    auto Fields() const { return std::tie(cullMode, depthBias, slopeScaledDepthBias); }
};

// Descriptions compare field by field; the devices' state maps order them
// lexicographically over all fields.
#define GFX_STATE_COMPARISONS(T) \
    inline bool operator==(const T& a, const T& b) { return a.Fields() == b.Fields(); } \
    inline bool operator!=(const T& a, const T& b) { return a.Fields() != b.Fields(); } \
    inline bool operator<(const T& a, const T& b) { return a.Fields() < b.Fields(); }
GFX_STATE_COMPARISONS(GfxBlendState)
GFX_STATE_COMPARISONS(GfxDepthState)
GFX_STATE_COMPARISONS(GfxStencilState)
GFX_STATE_COMPARISONS(GfxRasterState)
#undef GFX_STATE_COMPARISONS

// State objects begin with their description; a device derives its own kind
// to add the values it translated them into.
struct DeviceBlendState { GfxBlendState sourceState; };
struct DeviceDepthState { GfxDepthState sourceState; };
struct DeviceStencilState { GfxStencilState sourceState; };
struct DeviceRasterState { GfxRasterState sourceState; };

enum LightType
{
    kLightSpot = 0,
    kLightDirectional,
    kLightPoint,
};

struct GfxVertexLight
{
    float position[4];       // w = 0: directional, x, y, z the direction the light points
    float spotDirection[4];
    float color[4];          // colour times intensity
    float range;
    float quadraticAttenuation;
    float spotAngle;         // full cone angle in degrees; -1 when not a spot
    int type;                // LightType
};

struct GfxFogParams
{
    int fogMode;
    float color[4];
    float start;
    float end;
    float density;
};

struct TextureStage;

// Made by the device from a pass's texture stages; the stages stay owned by
// the pass and must outlive it.
struct TextureCombiners
{
    int count;
    const TextureStage* stages;
};

// One 32-bit combiner word per stage for colour and one for alpha.
enum CombinerWordLayout
{
    kCombinerSourceMask = 0x3,        // 0 previous, 1 texture, 2 constant, 3 primary colour
    kCombinerOperandMask = 0x3,       // above an argument's source
    kCombinerArg1SourceShift = 0,
    kCombinerArg1OperandShift = 2,    // 0 colour, 1 alpha, 2 one minus colour, 3 one minus alpha
    kCombinerOperationShift = 8,
    kCombinerThreeArgFlag = 0x8000,
    kCombinerArg2SourceShift = 8,
    kCombinerArg2OperandShift = 10,
    kCombinerThreeArgFormShift = 13,
    kCombinerArg0SourceShift = 16,
    kCombinerArg0OperandShift = 18,
    kCombinerScaleShift = 24,
};

enum CombinerOperation
{
    kCombinerReplace = 0,
    kCombinerModulate,
    kCombinerAdd,
    kCombinerAddSigned,
    kCombinerSubtract,
    kCombinerInterpolate,
    kCombinerDot3,
    kCombinerDot3RGBA,
};

// A render surface handed out by a device; each device derives what it holds.
struct RenderSurfaceBase
{
};
typedef RenderSurfaceBase* RenderSurfaceHandle;
