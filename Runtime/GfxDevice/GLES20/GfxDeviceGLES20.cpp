/*
 * Carries out the graphics device's work with OpenGL ES 2.0 and replaces the fixed-function
 * pipeline, which ES 2.0 lacks, with generated programs. Some setters issue GL calls at once,
 * filtered through the cached state in m_State; others only record matrices, materials, lights,
 * fog or texture stages. BeforeDrawCall turns those records into shader values, selects the
 * program and uploads the matrices, so it has to run after the last state change and before the GL
 * draw. InvalidateState drops the cache once GL may have changed behind it. Free functions reach
 * the live device through one global pointer.
 */
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GLES20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/GLES20/RenderTextureGLES20.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GLES20/TexturesGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

// These values hold until ProbeGLES20Capabilities writes the fields; CreateGfxDeviceGLES20 runs
// the probe before it builds the device.
GLES20DeviceCaps gGLES20Caps = {true, false, false, false};

namespace
{
// Set by the constructor, so the newest device is the registered one, and cleared by that device's
// destructor. While it is null, the program helpers below call GL directly.
GfxDeviceGLES20* gGLES20Device = nullptr;

// Indexed by the blend mode's number, so the order must be that of the enum; the assertion after
// it checks only the length.
const GLenum kBlendModes[] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};
static_assert(std::size(kBlendModes) == kBlendCount, "one GL blend factor per blend mode");
// Disabled maps to GL_NEVER, which the depth setter takes as "test off".
const GLenum kCompareFunctions[] = {
    GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};
static_assert(std::size(kCompareFunctions) == kFuncCount, "one GL function per compare function");
const GLenum kStencilOps[] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};
static_assert(std::size(kStencilOps) == kStencilOpCount, "one GL operation per stencil operation");

// Looks up an engine enum value in a GL table. The sign is tested before the cast to size_t, so
// -1, or 9 in the nine-entry compare table, gives the fallback instead of a read outside the
// table.
template<size_t N>
GLenum Translate(const GLenum (&table)[N], int value, GLenum fallback)
{
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : fallback;
}

void SetVector(Vector4f& v, float x, float y, float z, float w)
{
    v = Vector4f(x, y, z, w);
}

void SetVector(Vector4f& v, const float c[4])
{
    v = Vector4f(c[0], c[1], c[2], c[3]);
}

} // namespace

// Fills the capability records from the current context, which therefore has to exist already. The
// extension list is fetched first because the later has() tests search it. Several fields are
// fixed for this device and others depend on an extension, an integer query or a trial on the
// context.
void ProbeGLES20Capabilities()
{
    GraphicsCaps& caps = gGraphicsCaps;

    // Strings.
    const char* extensions = ProbeGLStrings("OpenGLES2.0", "POWERVR", "OpenGL ES 2.0");
    caps.vendorID = 0;
    caps.rendererID = 0;
    auto has = [extensions](const char* name) { return IsWordInList(extensions, name); };

    // Fixed values.
    caps.shaderCaps = 30;
    caps.videoMemoryMB = 24.0f;
    caps.hasVertexPrograms = true;
    caps.hasAdvancedRenderingPaths = true;
    caps.maxLights = kGLES20MaxLights;
    caps.hasCubeTextures = true;
    caps.has3DTextures = false;
    caps.hasRenderToTexture = true;
    // A cube map's face is a framebuffer colour attachment in core ES 2.0.
    caps.hasRenderToCubemap = true;
    caps.hasRenderTextureMipmaps = false;

    // Filtering, units, sizes.
    ProbeGLAnisotropy(has("GL_EXT_texture_filter_anisotropic"));
    // Clamped at both ends: at least one unit is always reported, and loops that run up to this
    // value stay inside arrays sized by kMaxSupportedTextureUnits.
    caps.maxTextureUnits = std::clamp<int>(GetGLInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 1), 1, kMaxSupportedTextureUnits);
    caps.maxTexCoords = caps.maxTextureUnits;
    caps.maxTextureSize = GetGLInteger(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    caps.maxCubeMapSize = GetGLInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = GetGLInteger(GL_MAX_RENDERBUFFER_SIZE, caps.maxRenderTextureSize);

    // Mip bias and level limit, multisampling, non-power-of-two textures, packed depth and stencil.
    caps.hasMipLevelBias = has("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = has("GL_APPLE_texture_max_level");
    caps.hasMultiSample = has("GL_APPLE_framebuffer_multisample");
    // Core ES 2.0 already samples such textures with clamped coordinates and no mipmaps, so the
    // value is 1 even without an extension; either extension raises it to 2.
    caps.npotSupport = (has("GL_OES_texture_npot") || has("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    caps.hasStencilInDepthTexture = has("GL_OES_packed_depth_stencil");
    // SetStencilState reads this flag to choose between separate front and back calls and a single
    // call that takes the front values.
    gGLES20Caps.hasTwoSidedStencil = caps.hasStencilInDepthTexture;

    // Texture formats (numbers of the texture format table).
    caps.supportsTextureFormat[5] = false;  // ARGB32
    caps.supportsTextureFormat[8] = false;
    caps.supportsTextureFormat[9] = false;
    // The full extension covers formats 10, 11 and 12, while the DXT1 one alone brings only format
    // 10, hence the extra test on that line.
    const bool s3tc = has("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[10] = s3tc || has("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[11] = s3tc;
    caps.supportsTextureFormat[12] = s3tc;
    const bool pvrtc = has("GL_IMG_texture_compression_pvrtc");
    for (int format = 30; format <= 33; ++format)
        caps.supportsTextureFormat[format] = pvrtc;
    caps.supportsTextureFormat[34] = has("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = has("GL_AMD_compressed_ATC_texture") || has("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[35] = atc;
    caps.supportsTextureFormat[36] = atc;
    // Of those, only what the context takes.
    ProbeCompressedTextureUploads();

    // Render-texture formats.
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    // The answers come back through these three flags. They start false, so a format counts as
    // unsupported unless the test sets it.
    bool rgb565 = false, argb4444 = false, argb1555 = false;
    TestRenderTextureFormats(kCoreFramebufferCalls, rgb565, argb4444, argb1555);
    caps.supportsRenderTextureFormat[kRTFormatRGB565] = rgb565;
    caps.supportsRenderTextureFormat[kRTFormatARGB4444] = argb4444;
    caps.supportsRenderTextureFormat[kRTFormatARGB1555] = argb1555;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture");
    caps.supportsRenderTextureFormat[2] = false;
    caps.supportsRenderTextureFormat[kRTFormatShadowMap] = false;
    // A depth render texture is sampled from its depth attachment, and a
    // colour target's depth may render into a texture too.
    caps.hasNativeDepthTexture = caps.supportsRenderTextureFormat[kRTFormatDepth];

    // The ES 2.0 block.
    gGLES20Caps.hasGLSL = true;
    caps.gles20.maxVertexAttributes = GetGLInteger(GL_MAX_VERTEX_ATTRIBS, 16);
    caps.gles20.hasDepth24 = has("GL_OES_depth24");
    caps.gles20.hasVertexArrayObject = has("GL_OES_vertex_array_object");
    caps.gles20.hasMapbuffer = has("GL_OES_mapbuffer");
    const GfxPlatformHooks& platform = GetGfxPlatformHooks();
    // A platform without this hook counts as not needing the full mask; the null test has to stand
    // before the call.
    gGLES20Caps.needsFullColorMask = platform.needsFullColorMask != nullptr && platform.needsFullColorMask();
    caps.gles20.isPowerVR = caps.rendererString.find("PowerVR") != std::string::npos;
    gGLES20Caps.hasElementIndexUint = has("GL_OES_element_index_uint");
}

// Reduces the state to what selects a generated program. Colours, matrices and the alpha reference
// are left out because they are passed as values at draw time, so states that differ only in those
// share one program. A field added to the generator's choices has to be added here as well, or two
// different states would get the same program.
FFProgramKeyGLES20 BuildFFProgramKey(const GLES20StateCache& state, bool hasVertexColorArray, int fogMode)
{
    FFProgramKeyGLES20 key;
    key.unitCount = state.textureCount;
    for (int i = 0; i < state.textureCount && i < kMaxSupportedTextureUnits; ++i)
    {
        const GLES20TextureUnitState& unit = state.textures[i];
        key.colorCombiner[i] = unit.colorCombiner;
        key.alphaCombiner[i] = unit.alphaCombiner;
        key.isCube[i] = unit.dimension == kTexDimCUBE;
        key.texGen[i] = unit.texGen;
    }

    key.lighting = state.lighting;
    if (state.lighting)
    {
        key.specular = state.separateSpecular;
        int count = state.vertexLightCount;
        // Three lights with one spot light among them clear this flag, and the count becomes (3 +
        // 3) / 4 * 4 = 4; three directional lights stay at 3. The added slot contributes nothing
        // as long as it holds the zero colour that DisableLights gives to unused lights. With no
        // lights the flag stays true and the count is 0.
        bool onlyDirectional = true;
        for (int i = 0; i < count && i < kGLES20MaxLights; ++i)
            if (state.lightTypes[i] != kLightDirectional)
                onlyDirectional = false;
        // Mixed lights all go through the spot-light path; four of them keep
        // the number of distinct programs small.
        if (!onlyDirectional)
            count = (count + 3) / 4 * 4;
        key.onlyDirectional = onlyDirectional;
        key.lightCount = static_cast<uint8_t>(count);
    }

    // The unset value -1 that follows an invalidation is below kFogDisabled, so it gives a program
    // without fog.
    key.fogMode = fogMode > kFogDisabled ? static_cast<uint8_t>(fogMode) : 0;
    // Never counts as off, as stored shaders expect.
    const int alpha = state.alphaFunc;
    key.alphaTest = (alpha == kGLES20Unset || alpha == kFuncDisabled || alpha == kFuncNever || alpha == kFuncAlways)
        ? 0 : static_cast<uint8_t>(alpha);
    key.useConstantColor = !hasVertexColorArray;

    // A mode other than these three is logged and leaves both vertex-colour fields as the key's
    // constructor set them.
    switch (state.colorMaterial)
    {
    case kColorMatDisabled:
        break;
    case kColorMatEmission:
        key.emissionFromVertex = 1;
        break;
    case kColorMatAmbientAndDiffuse:
        key.ambientDiffuseFromVertex = 1;
        break;
    default:
        ErrorString("Unsupported color material mode");
        break;
    }
    return key;
}

// Probes before constructing, because the device reads its unit and attribute limits from the
// capability record. The new device is handed to the caller.
GfxDevice* CreateGfxDeviceGLES20()
{
    ProbeGLES20Capabilities();
    return new GfxDeviceGLES20();
}

GfxDeviceGLES20* GetGLES20Device()
{
    return gGLES20Device;
}

// Switches programs through the device so that its cached program number stays true. A direct
// glUseProgram elsewhere would leave the cache stale, and a later UseProgram could then skip a
// switch that is needed.
void UseGLES20Program(unsigned int program)
{
    if (gGLES20Device != nullptr)
        gGLES20Device->UseProgram(program);
    else
        gGL.glUseProgram(program);
}

// The device forgets the number before GL frees it. GL may give the same number to a new program,
// and with the old one still cached UseProgram would take the new program for the current one.
void DeleteGLES20Program(unsigned int program)
{
    if (gGLES20Device != nullptr)
        gGLES20Device->OnGLProgramDeleted(program);
    gGL.glDeleteProgram(program);
}

// Returns one unit to "nothing known". The matrix and its identity flag are reset together because
// ComputeTextureMatrix trusts the flag and does not look at the matrix when it is set. The texgen
// flags change here without the device's masks, so a caller that resets a single unit must also
// call UpdateTexGenMasks.
void GLES20TextureUnitState::Invalidate()
{
    textureID = kGLES20Unset;
    dimension = 0;
    colorCombiner = 0xFFFFFFFFu;
    alphaCombiner = 0xFFFFFFFFu;
    for (float& c : constantColor)
        c = -1.0f;
    texGen = kGLES20Unset;
    matrix = IdentityMatrix4x4;
    bias = 1000000.0f;
    identityMatrix = true;
    texGenFromPosition = false;
    texGenFromNormal = false;
}

// The framebuffer name is set here because Invalidate leaves it alone; EnsureFramebuffer depends
// on 0 meaning that none has been made.
GLES20StateCache::GLES20StateCache()
    : framebuffer(0)
{
    Invalidate();
}

// Touches the record only and makes no GL call. The two flip flags get real values instead of an
// unset marker: both false stands for clockwise front faces, so whoever calls this on a live
// context also has to issue glFrontFace(GL_CW), as InvalidateState does.
void GLES20StateCache::Invalidate()
{
    depthFunc = kGLES20Unset;
    depthWrite = kGLES20Unset;
    blending = kGLES20Unset;
    srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = kGLES20Unset;
    alphaFunc = kGLES20Unset;
    alphaValue = -1.0f;
    culling = kGLES20Unset;
    appBackfaceMode = false;
    userBackfaceMode = false;
    normalization = kGLES20Unset;
    scissor = kGLES20Unset;
    lighting = false;
    separateSpecular = false;
    for (int i = 0; i < 4; ++i)
    {
        matDiffuse[i] = matAmbient[i] = matSpecular[i] = matEmissive[i] = -1.0f;
        color[i] = -1.0f;
    }
    matShininess = -1.0f;
    colorMaterial = kGLES20Unset;
    offsetFactor = offsetUnits = -1000.0f;
    colorWriteMask = kGLES20Unset;
    for (GLES20TextureUnitState& unit : textures)
        unit.Invalidate();
    textureCount = 0;
    activeTextureUnit = kGLES20Unset;
    texGenPositionMask = 0;
    texGenNormalMask = 0;
    vertexLightCount = 0;
    for (int& type : lightTypes)
        type = kLightDirectional;
    currentProgram = kGLES20Unset;
}

// Members that InvalidateState reads or frees, above all m_DynamicVBO, need their initial values
// before the body runs, since that call deletes the buffer object. The dirty value 7 is the sum of
// the bits 1 for world, 2 for view and 4 for projection. The index array holds two triangles, thus
// six indices, per immediate quad, and is filled once.
GfxDeviceGLES20::GfxDeviceGLES20()
    : m_Fog()
    , m_World(IdentityMatrix4x4)
    , m_View(IdentityMatrix4x4)
    , m_Proj(IdentityMatrix4x4)
    , m_DeviceProj(IdentityMatrix4x4)
    , m_WorldView(IdentityMatrix4x4)
    , m_MatrixDirty(7)
    , m_VertexProgram(nullptr)
    , m_Props(nullptr)
    , m_CurrBlendState(nullptr)
    , m_CurrDepthState(nullptr)
    , m_CurrStencilState(nullptr)
    , m_CurrRasterState(nullptr)
    , m_CurrStencilRef(-1)
    , m_ImmediateQuadIndices(new uint16_t[kImmediateQuadCount * 6])
    , m_DynamicVBO(nullptr)
    , m_HasVertexColorArray(true)
    , m_RedundantUseProgram(0)
    , m_ActiveColorSurface(nullptr)
    , m_ActiveDepthSurface(nullptr)
    , m_ActiveCubeFace(0)
    , m_ScreenFramebuffer(-1)
{
    ConsolePrintf("Creating OpenGLES2.0 graphics device\n");
    gGLES20Device = this;
    SetGlslProgramFactory(&CreateGlslGpuProgramGLES20);
    FillQuadIndices(m_ImmediateQuadIndices, kImmediateQuadCount);
    InvalidateState();
    ResetFrameStats(frameStats);
    renderer = kGfxRendererOpenGLES20;
    usesOpenGLConventions = true;
    usesHalfTexelOffset = false;
    m_CurrBlendState = nullptr;
    m_CurrDepthState = nullptr;
    m_CurrStencilState = nullptr;
    m_CurrRasterState = nullptr;
}

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    // The GL objects the device made go with it (its context is current):
    // the dynamic buffers, the render-texture framebuffer and, for the
    // device the fixed-function programs were made for, their cache.
    delete m_DynamicVBO;
    // Zero means that no render texture ever needed the framebuffer, so there is nothing to
    // delete.
    if (m_State.framebuffer != 0)
        gGL.glDeleteFramebuffers(1, &m_State.framebuffer);
    delete[] m_ImmediateQuadIndices;
    // If a newer device has registered itself meanwhile, the program cache and the factory belong
    // to that one and are left alone.
    if (gGLES20Device == this)
    {
        ClearFFPrograms();
        gGLES20Device = nullptr;
        SetGlslProgramFactory(nullptr);
    }
}

// Makes the setters issue their GL calls again after the context was changed from outside or a
// surface went away. It does more than forget: the matrices return to identity and the bound
// program and property sheet are dropped, so callers have to set all of these again before
// drawing. The active surfaces, the device's framebuffer and the remembered screen framebuffer
// survive.
void GfxDeviceGLES20::InvalidateState()
{
    // Fog: every value unknown.
    m_Fog.fogMode = kGLES20Unset;
    for (float& c : m_Fog.color)
        c = -1.0f;
    m_Fog.start = m_Fog.end = m_Fog.density = -1.0f;

    // Cached GL state, buffers, viewport, scissor, program and state objects forgotten.
    m_State.Invalidate();
    // Matches the two flip flags, which the reset has just cleared; without this call the flip
    // setters would compare against a winding that GL might not have.
    gGL.glFrontFace(GL_CW);
    // GetDynamicVBO makes a new one on demand. A reference obtained from it earlier is dangling
    // after this line.
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    m_HasVertexColorArray = true;
    m_Rects.Reset();
    m_VertexProgram = nullptr;
    m_Props = nullptr;
    ResetVertexAttributes();
    // After foreign GL use no state object is known to be in force.
    m_CurrBlendState = nullptr;
    m_CurrDepthState = nullptr;
    m_CurrStencilState = nullptr;
    m_CurrRasterState = nullptr;
    m_CurrStencilRef = -1;

    // Matrices identity, all three dirty.
    m_World = m_View = m_Proj = m_DeviceProj = m_WorldView = IdentityMatrix4x4;
    m_MatrixDirty = 7;

    // Built-in shader values at their defaults.
    Vector4f* vectors = builtinParamValues.vectors;
    // Runs over indices 83 to 87, emission to shininess; the next loop covers 88 to 90, the alpha
    // reference and the two fog vectors.
    for (int i = kShaderVecFFMatEmission; i <= kShaderVecFFMatShininess; ++i)
        SetVector(vectors[i], 1, 1, 1, 1);
    for (int i = kShaderVecFFAlphaTestRef; i <= kShaderVecFFFogParams; ++i)
        SetVector(vectors[i], 0, 0, 0, 0);
    SetVector(vectors[kShaderVecFFColor], 1, 1, 1, 1);
    for (int i = 0; i < kMaxSupportedTextureUnits; ++i)
        SetVector(vectors[kShaderVecFFTextureEnvColor0 + i], 0, 0, 0, 0);
}

// A colour clear is disallowed while the target is a depth-format texture. ClearGLBuffers works
// with the cached colour mask and depth-write values and reports which state objects no longer
// describe GL. Those pointers are cleared, because otherwise setting the same object again would
// return early and leave the clear's settings in force.
void GfxDeviceGLES20::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    const bool colorAllowed = !(m_ActiveColorSurface != nullptr && IsDepthRTFormat(m_ActiveColorSurface->format));
    const int forget = ClearGLBuffers(clearFlags, color, depth, stencil, colorAllowed, m_State.colorWriteMask, m_State.depthWrite);
    if (forget & kGLForgetBlendState)
        m_CurrBlendState = nullptr;
    if (forget & kGLForgetDepthState)
        m_CurrDepthState = nullptr;
}

// The GL function is worked out when the state object is created, so SetDepthState has nothing
// left to translate. A compare value outside the table becomes GL_ALWAYS, which lets every
// fragment pass.
DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.FindOrCreate(state, [](DeviceDepthStateGLES20& s) {
        s.depthFunc = Translate(kCompareFunctions, s.sourceState.depthFunc, GL_ALWAYS);
    });
}

// Translates both faces in advance, even if the device later uses only the front set. The
// description's "stencil pass" operation goes into the depthPass field because GL names its third
// operation after the case where stencil and depth tests both pass. Unknown operations become
// GL_KEEP and leave the stencil buffer unchanged.
DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.FindOrCreate(state, [](DeviceStencilStateGLES20& s) {
        const GfxStencilState& d = s.sourceState;
        s.stencilFuncFront = Translate(kCompareFunctions, d.stencilFuncFront, GL_ALWAYS);
        s.stencilFailOpFront = Translate(kStencilOps, d.stencilFailOpFront, GL_KEEP);
        s.depthFailOpFront = Translate(kStencilOps, d.depthFailOpFront, GL_KEEP);
        s.depthPassOpFront = Translate(kStencilOps, d.stencilPassOpFront, GL_KEEP);
        s.stencilFuncBack = Translate(kCompareFunctions, d.stencilFuncBack, GL_ALWAYS);
        s.stencilFailOpBack = Translate(kStencilOps, d.stencilFailOpBack, GL_KEEP);
        s.depthFailOpBack = Translate(kStencilOps, d.depthFailOpBack, GL_KEEP);
        s.depthPassOpBack = Translate(kStencilOps, d.stencilPassOpBack, GL_KEEP);
    });
}

// Applies write mask, blending and alpha-test values in turn, with GL calls only where the cache
// differs. The mask also depends on the render target, which the early return does not look at, so
// code that changes the target must clear m_CurrBlendState, as SetRenderTargets does.
void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The reference value is part of the test because one state object can be used with several
    // alpha references.
    if (state == m_CurrBlendState && alphaRef == m_State.alphaValue)
        return;
    m_CurrBlendState = state;
    // Null only forgets the current object, so the next real state is applied in full; GL itself
    // is not touched.
    if (state == nullptr)
        return;
    const GfxBlendState& desc = state->sourceState;
    const GLenum src = Translate(kBlendModes, desc.srcBlend, GL_ONE);
    const GLenum dst = Translate(kBlendModes, desc.dstBlend, GL_ZERO);
    const GLenum srcAlpha = Translate(kBlendModes, desc.srcBlendAlpha, GL_ONE);
    const GLenum dstAlpha = Translate(kBlendModes, desc.dstBlendAlpha, GL_ZERO);
    // One times source plus zero times destination is just the source, so blending can be switched
    // off without changing the result.
    const bool passThrough = src == GL_ONE && dst == GL_ZERO && srcAlpha == GL_ONE && dstAlpha == GL_ZERO;

    int mask = static_cast<int>(desc.renderTargetWriteMask);
    if (m_ActiveColorSurface != nullptr && IsDepthRTFormat(m_ActiveColorSurface->format))
    {
        // A depth-format target takes no colour, so all four channels are masked whatever the
        // state asks for.
        mask = 0;
    }
    else if (mask != 0 && mask != kColorWriteAll && gGLES20Caps.needsFullColorMask && !passThrough)
    {
        // Reached for a partial mask, such as colour without alpha, combined with real blending on
        // a platform that needs the full mask. The platform is asked about the current
        // framebuffer, and only its yes widens the mask to all channels.
        const GfxPlatformHooks& platform = GetGfxPlatformHooks();
        if (platform.isMultisampledOffscreenTarget != nullptr && platform.isMultisampledOffscreenTarget(m_State.framebuffer))
            mask = kColorWriteAll;
    }
    if (mask != m_State.colorWriteMask)
    {
        gGL.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                        (mask & kColorWriteA) != 0);
        m_State.colorWriteMask = mask;
    }

    if (passThrough)
    {
        // The cached blend factors are kept while blending is off, since GL keeps them too;
        // turning it on again with the same factors then costs only the glEnable.
        if (m_State.blending != 0)
        {
            gGL.glDisable(GL_BLEND);
            m_State.blending = 0;
        }
    }
    else
    {
        // After an invalidation the cached factors are -1, which differs from any GL factor, so
        // the first blended state always sends them.
        if (static_cast<int>(src) != m_State.srcBlend || static_cast<int>(dst) != m_State.destBlend ||
            static_cast<int>(srcAlpha) != m_State.srcBlendAlpha || static_cast<int>(dstAlpha) != m_State.destBlendAlpha)
        {
            gGL.glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
            m_State.srcBlend = src;
            m_State.destBlend = dst;
            m_State.srcBlendAlpha = srcAlpha;
            m_State.destBlendAlpha = dstAlpha;
        }
        if (m_State.blending != 1)
        {
            gGL.glEnable(GL_BLEND);
            m_State.blending = 1;
        }
    }

    // The alpha test is done by the programs; only its values are kept.
    int alphaFunc = desc.alphaTest;
    // On PowerVR a "greater" test against a reference of 0.01 or less is dropped, while one
    // against 0.02 stays. The changed function is what BuildFFProgramKey later sees; the reference
    // is stored as it was given, which keeps the early return above working.
    if (gGraphicsCaps.gles20.isPowerVR && alphaFunc == kFuncGreater && alphaRef <= 0.01f)
        alphaFunc = kFuncDisabled;
    m_State.alphaFunc = alphaFunc;
    m_State.alphaValue = alphaRef;
}

// Does not return early for an unchanged object; the cached culling and offset values go along to
// ApplyGLRasterState instead. Null is remembered and changes nothing in GL.
void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    m_CurrRasterState = state;
    if (state == nullptr)
        return;
    ApplyGLRasterState(state->sourceState, m_State.culling, m_State.offsetFactor, m_State.offsetUnits);
}

// The object must come from CreateDepthState, because it is cast to the ES 2.0 type to reach the
// translated function. Null makes the next call apply its state even if that is the object used
// before.
void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrDepthState)
        return;
    m_CurrDepthState = state;
    if (state == nullptr)
        return;
    const DeviceDepthStateGLES20& gles = *static_cast<const DeviceDepthStateGLES20*>(state);
    // "Never" is kept as "off", as stored shaders expect.
    ApplyGLDepthState(gles.depthFunc, gles.depthFunc != GL_NEVER, gles.sourceState.depthWrite, m_State.depthFunc,
                      m_State.depthWrite);
}

void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_CurrStencilState && stencilRef == m_CurrStencilRef)
        return;
    // The null path leaves the stored reference alone. That is enough, because the next real
    // object differs from null and so passes the test above whatever its reference is.
    m_CurrStencilState = state;
    if (state == nullptr)
        return;
    const DeviceStencilStateGLES20& gles = *static_cast<const DeviceStencilStateGLES20*>(state);
    const GfxStencilState& desc = gles.sourceState;
    if (desc.stencilEnable)
        gGL.glEnable(GL_STENCIL_TEST);
    else
        gGL.glDisable(GL_STENCIL_TEST);
    // With separate calls each face gets its own function and operations, though both share the
    // reference and masks. Otherwise the front values apply to both faces and the back values of
    // the description are not used.
    if (gGLES20Caps.hasTwoSidedStencil)
    {
        gGL.glStencilFuncSeparate(GL_FRONT, gles.stencilFuncFront, stencilRef, desc.readMask);
        gGL.glStencilOpSeparate(GL_FRONT, gles.stencilFailOpFront, gles.depthFailOpFront, gles.depthPassOpFront);
        gGL.glStencilFuncSeparate(GL_BACK, gles.stencilFuncBack, stencilRef, desc.readMask);
        gGL.glStencilOpSeparate(GL_BACK, gles.stencilFailOpBack, gles.depthFailOpBack, gles.depthPassOpBack);
    }
    else
    {
        gGL.glStencilFunc(gles.stencilFuncFront, stencilRef, desc.readMask);
        gGL.glStencilOp(gles.stencilFailOpFront, gles.depthFailOpFront, gles.depthPassOpFront);
    }
    gGL.glStencilMask(desc.writeMask);
    m_CurrStencilRef = stencilRef;
}

void GfxDeviceGLES20::SetUserFrontFaceFlip(bool flip)
{
    if (flip == m_State.userBackfaceMode)
        return;
    m_State.userBackfaceMode = flip;
    // The two flips cancel out: none or both give clockwise front faces, exactly one gives
    // counter-clockwise. SetNormalizationAndFrontFace uses the same rule, so either setter can
    // change without knowing what the other last did.
    gGL.glFrontFace(m_State.userBackfaceMode == m_State.appBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGLES20::SetNormalizationAndFrontFace(NormalizationMode mode, bool backface)
{
    // Recorded before the early return, since the mode may change while the facing does not;
    // UploadBuiltinMatrices reads it to decide on rescaling.
    m_State.normalization = mode;
    if (backface == m_State.appBackfaceMode)
        return;
    m_State.appBackfaceMode = backface;
    gGL.glFrontFace(m_State.userBackfaceMode == m_State.appBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGLES20::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World.GetPtr(), matrix, sizeof(float) * 16);
    m_MatrixDirty |= 1;
}

// Setting the view also resets the world matrix to identity, so a caller has to set the view first
// and the object's world matrix after it. Both dirty bits end up set.
void GfxDeviceGLES20::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View.GetPtr(), matrix, sizeof(float) * 16);
    m_MatrixDirty |= 2;
    SetWorldMatrix(IdentityMatrix4x4.GetPtr());
}

// Both projection copies receive the matrix unchanged. The world-view product does not depend on
// it, and the full product with the projection is formed for each upload that needs it.
void GfxDeviceGLES20::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Proj.GetPtr(), matrix, sizeof(float) * 16);
    std::memcpy(m_DeviceProj.GetPtr(), matrix, sizeof(float) * 16);
    m_MatrixDirty |= 4;
}

// Multiplies view by world only when bit 1 or 2 is dirty, then clears just those two, leaving the
// projection bit 4 as it is. The method is const but refreshes the cached product. The reference
// shows later changes after the next call, so code that needs a lasting value should take a copy.
const Matrix4x4f& GfxDeviceGLES20::GetWorldViewMatrixRef() const
{
    if (m_MatrixDirty & 3)
    {
        MultiplyMatrices4x4(&m_View, &m_World, &m_WorldView);
        m_MatrixDirty &= ~3u;
    }
    return m_WorldView;
}

void GfxDeviceGLES20::GetWorldViewMatrix(float outMatrix[16]) const
{
    std::memcpy(outMatrix, GetWorldViewMatrixRef().GetPtr(), sizeof(float) * 16);
}

// Makes no GL call: BuildFFProgramKey turns these values into a program choice at the next
// fixed-function draw.
void GfxDeviceGLES20::SetFixedFunctionLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    m_State.lighting = on;
    m_State.separateSpecular = separateSpecular;
    m_State.colorMaterial = colorMaterial;
}

// Only the diffuse colour keeps its own alpha; the other three get alpha 1 whatever the caller
// passes. Shininess comes in as 0 to 1 and is stored as 0 to 128, so 0.5 becomes 64 and anything
// above 1 becomes 128.
void GfxDeviceGLES20::SetMaterialColors(const float ambient[4], const float diffuse[4], const float specular[4],
                                        const float emissive[4], float shininess)
{
    for (int i = 0; i < 3; ++i)
    {
        m_State.matAmbient[i] = ambient[i];
        m_State.matSpecular[i] = specular[i];
        m_State.matEmissive[i] = emissive[i];
    }
    m_State.matAmbient[3] = m_State.matSpecular[3] = m_State.matEmissive[3] = 1.0f;
    std::memcpy(m_State.matDiffuse, diffuse, sizeof(float) * 4);
    m_State.matShininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

// The colour is needed in two places: the cached copy becomes the constant colour of
// fixed-function programs, and the immediate one goes with vertices issued one by one.
void GfxDeviceGLES20::SetColor(const float color[4])
{
    std::memcpy(m_State.color, color, sizeof(float) * 4);
    SetImmediateColor(color);
}

void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    m_Rects.SetViewport(x, y, width, height);
}

void GfxDeviceGLES20::GetViewport(int outRect[4]) const
{
    std::copy(m_Rects.viewport, m_Rects.viewport + 4, outRect);
}

void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    m_Rects.SetScissor(m_State.scissor, x, y, width, height);
}

void GfxDeviceGLES20::DisableScissor()
{
    GLRectangles::DisableScissor(m_State.scissor);
}

// The unset value after an invalidation is reported as not enabled, because only 1 counts as on.
bool GfxDeviceGLES20::IsScissorEnabled() const
{
    return m_State.scissor == 1;
}

void GfxDeviceGLES20::GetScissorRect(int outRect[4]) const
{
    std::copy(m_Rects.scissor, m_Rects.scissor + 4, outRect);
}

// Null tells the caller that this many stages cannot be drawn. With 16 vertex attributes, 12
// stages pass since 12 + 3 is 15, while 13 are refused. A non-null result is released through
// DeleteTextureCombiners, which also clears the caller's pointer.
TextureCombiners* GfxDeviceGLES20::CreateTextureCombiners(int count, const TextureStage* stages, const Vorlex::PropertySheet*,
                                                          bool, bool)
{
    // Texture coordinates of unit i come in through attribute 3 + i.
    if (count + 3 >= gGraphicsCaps.gles20.maxVertexAttributes)
        return nullptr;
    return new TextureCombiners{count, stages};
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

// Binds the textures of all stages and records their combiners for the next fixed-function draw.
// The combiners must not be null, as they are read at once. Since this drops the bound GLSL
// program, SetGpuPrograms has to come after it if a program is to be used.
void GfxDeviceGLES20::SetTextureCombiners(TextureCombiners* combiners, const Vorlex::PropertySheet* props)
{
    const int count = std::min(combiners->count, std::min(gGraphicsCaps.maxTextureUnits, static_cast<int>(kMaxSupportedTextureUnits)));
    // Set before the stages are applied: SetTexture skips a repeated texture only for units below
    // this count, and raises the count if a higher unit is bound.
    m_State.textureCount = count;
    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    for (int unit = 0; unit < count; ++unit)
    {
        if (hooks.applyTextureStage == nullptr)
            continue;
        // Filled with the unit's present values first, so whatever the hook does not write keeps
        // its old value when the binding is copied back.
        GfxTextureStageBinding binding;
        binding.hasConstantColor = false;
        binding.colorCombiner = m_State.textures[unit].colorCombiner;
        binding.alphaCombiner = m_State.textures[unit].alphaCombiner;
        std::memcpy(binding.constantColor, m_State.textures[unit].constantColor, sizeof(binding.constantColor));
        hooks.applyTextureStage(*this, combiners->stages, unit, props, unit, binding);
        GLES20TextureUnitState& state = m_State.textures[unit];
        std::memcpy(state.constantColor, binding.constantColor, sizeof(state.constantColor));
        state.colorCombiner = binding.colorCombiner;
        state.alphaCombiner = binding.alphaCombiner;
    }
    // Units past the count are not drawn, but bits left from an earlier, longer set would still
    // make the AnyTexGen queries answer yes.
    for (int unit = count; unit < gGraphicsCaps.maxTextureUnits && unit < kMaxSupportedTextureUnits; ++unit)
    {
        m_State.texGenPositionMask &= ~(1u << unit);
        m_State.texGenNormalMask &= ~(1u << unit);
    }
    // Fixed-function drawing follows.
    m_VertexProgram = nullptr;
    if (m_State.activeTextureUnit != 0)
    {
        gGL.glActiveTexture(GL_TEXTURE0);
        m_State.activeTextureUnit = 0;
    }
}

// Copies the unit's two flags into the device-wide masks. Every change of the flags has to be
// followed by this call, because the AnyTexGen queries look only at the masks.
void GfxDeviceGLES20::UpdateTexGenMasks(int unit)
{
    const uint32_t bit = 1u << unit;
    const GLES20TextureUnitState& state = m_State.textures[unit];
    m_State.texGenPositionMask = state.texGenFromPosition ? (m_State.texGenPositionMask | bit) : (m_State.texGenPositionMask & ~bit);
    m_State.texGenNormalMask = state.texGenFromNormal ? (m_State.texGenNormalMask | bit) : (m_State.texGenNormalMask & ~bit);
}

// Binds a texture to a unit unless it is there already, and counts both outcomes in the frame
// statistics. Units outside the supported range are ignored.
void GfxDeviceGLES20::SetTexture(int unit, TextureID texture, int dimension)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return;
    // Done before the redundancy test, so the unit is the active one on return even if the bind is
    // skipped. SetTextureParams needs this, because GL applies texture parameters to whatever is
    // bound on the active unit.
    if (m_State.activeTextureUnit != unit)
    {
        gGL.glActiveTexture(GL_TEXTURE0 + unit);
        m_State.activeTextureUnit = unit;
    }
    GLES20TextureUnitState& state = m_State.textures[unit];
    // A unit at or beyond the count is bound again even with the same texture, which also brings
    // it back into the count.
    if (unit < m_State.textureCount && state.textureID == static_cast<int>(texture))
    {
        frameStats.redundantStateChanges[kGfxStatTextureBinds]++;
        return;
    }
    if (dimension == kTexDim2D)
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
    else if (dimension == kTexDimCUBE)
        gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    frameStats.stateChanges[kGfxStatTextureBinds]++;
    // Binding unit 4 while two units are in use raises the count to 5. Only SetTextureCombiners
    // and an invalidation lower it.
    if (m_State.textureCount < unit + 1)
        m_State.textureCount = unit + 1;
    state.textureID = static_cast<int>(texture);
    state.dimension = dimension;
    // A unit bound without a texture transform needs a real mode here; the unset value would reach
    // the error case of ComputeTextureMatrix.
    if (state.texGen == kGLES20Unset)
        state.texGen = kTexGenNone;
    UpdateTexGenMasks(unit);
}

// GL sets parameters on a bound texture, so this one is bound to unit 0 and stays there, replacing
// what that unit held.
void GfxDeviceGLES20::SetTextureParams(TextureID texture, int dimension, TextureFilterMode filter, TextureWrapMode wrap,
                                       int anisoLevel, bool hasMipMap)
{
    SetTexture(0, texture, dimension);
    ApplyGLTextureParams(dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, filter, wrap, anisoLevel, hasMipMap);
}

void GfxDeviceGLES20::SetTextureBias(int unit, float bias)
{
    if (unit >= 0 && unit < kMaxSupportedTextureUnits)
        m_State.textures[unit].bias = bias;
}

// Records how the unit's coordinates are made; the matrix itself is computed at draw time. Sphere
// map and both cube modes start from the normal, object and eye-linear from the position, and
// kTexGenNone from neither.
void GfxDeviceGLES20::SetTextureTransform(int unit, int, TexGenMode texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return;
    GLES20TextureUnitState& state = m_State.textures[unit];
    state.texGen = texGen;
    state.texGenFromNormal = texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
    state.texGenFromPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    // A null matrix is treated as identity even if the caller did not set the flag, so
    // ComputeTextureMatrix gets a usable matrix either way.
    if (identity || matrix == nullptr)
        state.matrix = IdentityMatrix4x4;
    else
        std::memcpy(state.matrix.GetPtr(), matrix, sizeof(float) * 16);
    state.identityMatrix = identity;
    UpdateTexGenMasks(unit);
}

// Only the first program counts, since a GLSL program object links both stages; null or a program
// of another kind selects fixed-function drawing. The sheet is kept as a pointer and read in
// BeforeDrawCall, so it must stay alive until the draw.
void GfxDeviceGLES20::SetGpuPrograms(GpuProgram* vertex, GpuProgram*, const Vorlex::PropertySheet* props)
{
    m_VertexProgram = (vertex != nullptr && vertex->GetType() == kGpuProgramGLSL) ? static_cast<GlslGpuProgramGLES20*>(vertex) : nullptr;
    m_Props = props;
}

// Also sets the number of lights in use, as lights below startLight are the active ones.
// DisableLights(2) gives a count of 2 and turns slots 2 and 3 black. Out-of-range arguments are
// clamped, so a negative one turns off all lights.
void GfxDeviceGLES20::DisableLights(int startLight)
{
    const int count = std::clamp(startLight, 0, std::min(gGraphicsCaps.maxLights, static_cast<int>(kGLES20MaxLights)));
    m_State.vertexLightCount = count;
    for (int i = count; i < kGLES20MaxLights; ++i)
    {
        SetVector(builtinParamValues.vectors[kShaderVecLightColor0 + i], 0, 0, 0, 0);
        SetVector(builtinParamValues.vectors[kShaderVecLightPosition0 + i], 0, 0, 1, 0);
    }
}

// Converts a light to eye space and stores it under the built-in vector indices. The view matrix
// has to be set beforehand, and the lights set again when it changes, because the result is not
// updated later. The number of active lights is not changed here; DisableLights does that.
void GfxDeviceGLES20::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kGLES20MaxLights)
        return;
    m_State.lightTypes[light] = data.type;
    Vector4f* vectors = builtinParamValues.vectors;

    // Eye space: the view transform current at the time of the call.
    if (data.spotAngle > 0.0f)
    {
        const Vector3f d = m_View.MultiplyVector3(Vector3f(data.spotDirection[0], data.spotDirection[1], data.spotDirection[2]));
        SetVector(vectors[kShaderVecLightSpotDirection0 + light], -d.x, -d.y, -d.z, 0);
    }
    else
    {
        SetVector(vectors[kShaderVecLightSpotDirection0 + light], 0, 0, 1, 0);
    }
    if (data.type == kLightDirectional)
    {
        const Vector3f d = m_View.MultiplyVector3(Vector3f(data.position[0], data.position[1], data.position[2]));
        // Negated, so the vector points towards the light, with w = 0 marking a direction. Other
        // lights store their eye-space position with w = 1, so a program can tell the two apart by
        // w.
        SetVector(vectors[kShaderVecLightPosition0 + light], -d.x, -d.y, -d.z, 0);
    }
    else
    {
        const Vector3f p = m_View.MultiplyPoint3(Vector3f(data.position[0], data.position[1], data.position[2]));
        SetVector(vectors[kShaderVecLightPosition0 + light], p.x, p.y, p.z, 1);
    }
    SetVector(vectors[kShaderVecLightColor0 + light], data.color);

    Vector4f& atten = vectors[kShaderVecLightAtten0 + light];
    if (data.spotAngle > 0.0f)
    {
        // The angle is the full cone in degrees. For 60, the outer cosine is cos 30 = 0.866 and
        // the inner one cos 15 = 0.966, so y is 1 / 0.0999, about 10. Then (c - x) * y rises from
        // 0 at the cone's edge to 1 at half that angle. A zero difference falls back to 1 to avoid
        // dividing by zero.
        const float a = data.spotAngle / 360.0f * 2.0f * static_cast<float>(M_PI);
        const float outer = std::cos(a * 0.5f);
        const float difference = std::cos(a * 0.25f) - outer;
        atten.x = outer;
        atten.y = difference != 0.0f ? 1.0f / difference : 1.0f;
    }
    else
    {
        // Without a cone, c - x is c + 1, which is not negative for any cosine, so the same
        // formula cuts nothing off.
        atten.x = -1.0f;
        atten.y = 1.0f;
    }
    atten.z = data.quadraticAttenuation;
    atten.w = 0.0f;
}

void GfxDeviceGLES20::SetAmbient(const float ambient[4])
{
    std::memcpy(m_State.ambient, ambient, sizeof(float) * 4);
    SetVector(builtinParamValues.vectors[kShaderVecLightModelAmbient], ambient);
}

// Kept as data: the mode picks the generated program and the numbers become shader values in
// BeforeDrawCall.
void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    m_Fog = fog;
}

void GfxDeviceGLES20::DisableFog()
{
    // Also true for the unset mode after an invalidation, which thereby becomes a definite "off".
    if (m_Fog.fogMode != kFogDisabled)
    {
        m_Fog.fogMode = kFogDisabled;
        m_Fog.density = 0.0f;
    }
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    return new GLES2VBO(*this);
}

void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

// Created on first use and again after each InvalidateState, which deletes it. Fetch the reference
// anew for each use instead of keeping it.
DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = new DynamicGLES2VBO(*this);
    return *m_DynamicVBO;
}

// Makes the framebuffer for render textures once, on first need. The name stays 0 where
// render-to-texture is missing, and it is kept when the rest of the state is invalidated.
void GfxDeviceGLES20::EnsureFramebuffer()
{
    if (m_State.framebuffer == 0 && gGraphicsCaps.hasRenderToTexture)
        gGL.glGenFramebuffers(1, &m_State.framebuffer);
}

unsigned int GfxDeviceGLES20::GetDeviceFramebuffer()
{
    EnsureFramebuffer();
    return m_State.framebuffer;
}

// The screen's framebuffer need not be 0 on every platform, so it is read from the current binding
// and then remembered. The first call must therefore happen while the screen is bound; a later
// call returns the stored number whatever is bound.
unsigned int GfxDeviceGLES20::GetScreenFramebuffer()
{
    if (m_ScreenFramebuffer < 0)
        m_ScreenFramebuffer = GetGLInteger(GL_FRAMEBUFFER_BINDING, 0);
    return unsigned(m_ScreenFramebuffer);
}

// Records the target without binding anything. The record has to match what GL renders to, because
// Clear and SetBlendState decide from the colour surface's format whether colour may be written.
void GfxDeviceGLES20::SetActiveRenderTarget(RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth, int face)
{
    m_ActiveColorSurface = color;
    m_ActiveDepthSurface = depth;
    m_ActiveCubeFace = face;
}

// The framebuffer is made first so that the creation code can use it. On success the size is added
// to the statistics and also returned; the caller has to give the same number to
// DestroyRenderSurface, or the running total drifts.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID textureID, int width, int height, int format,
                                                              bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes)
{
    EnsureFramebuffer();
    int bytes = 0;
    RenderSurfaceGLES20* surface =
        CreateColorSurfaceGLES20(*this, textureID, width, height, format, isPowerOfTwo, isCube, mipMaps, bytes);
    outBytes = bytes;
    if (surface != nullptr)
        frameStats.renderTextureBytes += bytes;
    return surface;
}

// Follows the same steps as the colour version, including the byte count that the caller hands
// back on destruction.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID textureID, int width, int height, int depthFormat,
                                                              bool isPowerOfTwo, bool, int& outBytes)
{
    EnsureFramebuffer();
    int bytes = 0;
    RenderSurfaceGLES20* surface = CreateDepthSurfaceGLES20(*this, textureID, width, height, depthFormat, isPowerOfTwo, bytes);
    outBytes = bytes;
    if (surface != nullptr)
        frameStats.renderTextureBytes += bytes;
    return surface;
}

// Clears the caller's handle, so a second call with it does nothing. The closing invalidation also
// resets matrices, programs and fog, which callers have to set again before they draw.
void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& surface, int bytes)
{
    if (surface == nullptr)
        return;
    RenderSurfaceGLES20* gles = static_cast<RenderSurfaceGLES20*>(surface);
    DestroySurfaceGLES20(*this, gles);
    surface = nullptr;
    frameStats.renderTextureBytes -= bytes;
    InvalidateState();
}

bool GfxDeviceGLES20::SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face)
{
    EnsureFramebuffer();
    // On failure the method returns before it clears the blend state, so the cached object stays
    // current.
    if (!SetRenderTargetsGLES20(*this, static_cast<RenderSurfaceGLES20*>(color), static_cast<RenderSurfaceGLES20*>(depth),
                                face))
        return false;
    // The write mask depends on the target.
    m_CurrBlendState = nullptr;
    return true;
}

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                                      int format, int mipCount, uint8_t, int skipMipLevels, int)
{
    UploadTexture2DGLES20(*this, texture, dimension, data, width, height, format, mipCount, skipMipLevels);
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                             int width, int height, int format)
{
    UploadTextureSubData2DGLES20(*this, texture, data, mipLevel, x, y, width, height, format);
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                                        int mipCount, uint8_t)
{
    UploadTextureCubeGLES20(*this, texture, data, faceDataSize, size, format, mipCount);
}

// The probe reports 3D textures as missing, so a call here is a caller's mistake; it is logged and
// nothing is uploaded.
void GfxDeviceGLES20::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, uint8_t)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

// GL says no for a name that was generated but never bound, as the texture object comes into being
// at the first bind.
bool GfxDeviceGLES20::IsTextureValid(TextureID texture) const
{
    return gGL.glIsTexture(texture) == GL_TRUE;
}

// GL may hand the freed name out again. A unit that still remembered it would make SetTexture skip
// the bind of the new texture, so each unit holding the name is reset, and its texgen bits with
// it.
void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    gGL.glDeleteTextures(1, &texture);
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        if (m_State.textures[unit].textureID != static_cast<int>(texture))
            continue;
        m_State.textures[unit].Invalidate();
        UpdateTexGenMasks(unit);
    }
}

void GfxDeviceGLES20::ReportFrameStats()
{
    const GfxPlatformHooks& platform = GetGfxPlatformHooks();
    if (platform.publishFrameStats != nullptr)
        platform.publishFrameStats(frameStats);
}

void GfxDeviceGLES20::FinishRendering()
{
    gGL.glFinish();
}

// Draws the collected immediate vertices straight from client memory. The attribute numbers are
// fixed: 0 position, 1 colour, 2 normal, and 3 + unit for texture coordinates.
void GfxDeviceGLES20::ImmediateEnd()
{
    std::vector<ImmediateVertexData>& vertices = m_Immediate.vertices;
    if (vertices.empty())
        return;
    // Position and normal take 12 bytes each and the colour 4, which leaves 64 for texture
    // coordinates at 8 bytes a unit.
    static_assert(sizeof(ImmediateVertexData) == 92, "immediate vertices are 92-byte records");
    const GLsizei stride = sizeof(ImmediateVertexData);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());

    // With a buffer bound, GL would read the pointers below as offsets into it, so both targets
    // are unbound first.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexData, vertex));
    gGL.glEnableVertexAttribArray(0);
    gGL.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexData, normal));
    gGL.glEnableVertexAttribArray(2);
    gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ImmediateVertexData, color));
    gGL.glEnableVertexAttribArray(1);
    for (int unit = 0; unit < gGraphicsCaps.maxTextureUnits && unit < kMaxSupportedTextureUnits; ++unit)
    {
        // Units whose attribute number the context does not have are left out; with 8 attributes,
        // units 0 to 4 are sent.
        if (3 + unit >= gGraphicsCaps.gles20.maxVertexAttributes)
            continue;
        gGL.glVertexAttribPointer(3 + unit, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexData, texCoords) + 8 * unit);
        gGL.glEnableVertexAttribArray(3 + unit);
    }
    // Every immediate vertex carries its colour.
    SetVertexColorArrayPresent(true);
    // Has to follow the line above, because the program key records whether the vertices carry
    // colours.
    BeforeDrawCall(true);

    DrawImmediateVertices(m_Immediate.mode, static_cast<int>(vertices.size()), m_ImmediateQuadIndices, frameStats);
    // The attribute pointers lead into the vector's memory, so they are reset before the vertices
    // are dropped.
    ResetVertexAttributes();
    vertices.clear();
}

// The destination needs width * height * 4 bytes. GL writes the bottom row first.
bool GfxDeviceGLES20::ReadbackPixels(int x, int y, int width, int height, uint8_t* dest)
{
    gGL.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, dest);
    return true;
}

bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    return ReadbackImageGLES20(image, x, y, width, height, destX, destY);
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    EnsureFramebuffer();
    GrabIntoRenderTextureGLES20(*this, static_cast<RenderSurfaceGLES20*>(color), static_cast<RenderSurfaceGLES20*>(depth),
                                x, y, width, height);
}

// Builds the matrix that takes a unit's texgen input to texture coordinates. A unit that is not in
// use gets identity, so a program that still reads it receives plain coordinates.
void GfxDeviceGLES20::ComputeTextureMatrix(int unit, Matrix4x4f& out) const
{
    if (unit >= m_State.textureCount)
    {
        out = IdentityMatrix4x4;
        return;
    }
    const GLES20TextureUnitState& state = m_State.textures[unit];
    const Matrix4x4f& worldView = GetWorldViewMatrixRef();
    switch (state.texGen)
    {
    case kTexGenNone:
    case kTexGenObject:
        out = state.identityMatrix ? IdentityMatrix4x4 : state.matrix;
        break;
    case kTexGenEyeLinear:
        // The world-view matrix is applied first, turning the object position into eye space, and
        // the unit's own matrix after it.
        MultiplyMatrices4x4(&state.matrix, &worldView, &out);
        break;
    case kTexGenSphereMap:
    {
        // Eye-space normals from -1..1 to texture space 0..1.
        const float length = Magnitude(worldView.GetAxisX());
        // The X axis length serves as the object's scale, so uniform scaling is assumed. At scale
        // 2, s is 0.25: a transformed normal component from -2 to 2 becomes -0.5 to 0.5, and the
        // offset moves it to 0 to 1. A zero-length axis gives 0 instead of a division by zero.
        const float s = length != 0.0f ? 0.5f / length : 0.0f;
        Matrix4x4f scaleOffset;
        scaleOffset.SetScale(Vector3f(s, s, 0.0f));
        scaleOffset.SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f rotation = worldView;
        // Normals are directions, so the translation is removed before it could shift them.
        rotation.SetPosition(Vector3f(0, 0, 0));
        Matrix4x4f temp;
        MultiplyMatrices4x4(&state.matrix, &scaleOffset, &temp);
        MultiplyMatrices4x4(&temp, &rotation, &out);
        break;
    }
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
    {
        // Divides out the object's scale, again taken from the X axis alone, so that only the
        // rotation into eye space remains. The unit's own matrix plays no part in these two modes.
        const float length = Magnitude(m_World.GetAxisX());
        const float inverse = length != 0.0f ? 1.0f / length : 0.0f;
        out = worldView;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                out.Get(row, column) *= inverse;
        out.SetPosition(Vector3f(0, 0, 0));
        break;
    }
    default:
        ErrorString(FormatString("Unknown TexGen mode %d", state.texGen));
        out = IdentityMatrix4x4;
        break;
    }
}

// Sends the per-draw matrices that the program uses. The program must already be current, since
// glUniform calls act on the program in use; BeforeDrawCall sees to that order. A location of -1
// skips the upload and also the matrix work behind it.
void GfxDeviceGLES20::UploadBuiltinMatrices(const BuiltinMatrixParamTable& table)
{
    const BuiltinMatrixParam* params = table.params;
    const Matrix4x4f& worldView = GetWorldViewMatrixRef();
    const bool rescale = m_State.normalization == kNormalizationScale;
    // The index is the position of that name in the vector table, so it has to change if names are
    // inserted before it.
    const float scale = builtinParamValues.vectors[40].w;  // "zorva_Scale"
    Matrix4x4f m;

    if (params[kShaderInstanceMatMVP].location != -1)
    {
        MultiplyMatrices4x4(&m_Proj, &worldView, &m);
        gGL.glUniformMatrix4fv(params[kShaderInstanceMatMVP].location, 1, GL_FALSE, m.GetPtr());
    }
    if (params[kShaderInstanceMatMV].location != -1)
        gGL.glUniformMatrix4fv(params[kShaderInstanceMatMV].location, 1, GL_FALSE, worldView.GetPtr());
    if (params[kShaderInstanceMatM].location != -1)
        gGL.glUniformMatrix4fv(params[kShaderInstanceMatM].location, 1, GL_FALSE, m_World.GetPtr());
    if (params[kShaderInstanceMatP].location != -1)
        gGL.glUniformMatrix4fv(params[kShaderInstanceMatP].location, 1, GL_FALSE, m_Proj.GetPtr());
    if (params[kShaderInstanceMatInvM].location != -1)
    {
        // Only the upper 3x3 part is rescaled, so the translation of the inverse keeps its value.
        InvertAffineMatrix(m_World, m);
        if (rescale)
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    m.Get(row, column) *= scale;
        gGL.glUniformMatrix4fv(params[kShaderInstanceMatInvM].location, 1, GL_FALSE, m.GetPtr());
    }
    if (params[kShaderInstanceMatTransMV].location != -1)
    {
        m = worldView;
        m.Transpose();
        gGL.glUniformMatrix4fv(params[kShaderInstanceMatTransMV].location, 1, GL_FALSE, m.GetPtr());
    }
    if (params[kShaderInstanceMatInvTransMV].location != -1)
    {
        InvertAffineMatrix(worldView, m);
        m.Transpose();
        gGL.glUniformMatrix4fv(params[kShaderInstanceMatInvTransMV].location, 1, GL_FALSE, m.GetPtr());
    }
    if (params[kShaderInstanceMatNormalMatrix].location != -1)
    {
        float normal[9];
        // Takes the rotation and scale part of the world-view matrix, not its inverse transpose;
        // for uniform scaling both give the same directions, and the factor corrects the length.
        // Elements are stored column by column, as GL expects with GL_FALSE, the only transpose
        // value ES 2.0 accepts.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                normal[column * 3 + row] = worldView.Get(row, column) * (rescale ? scale : 1.0f);
        gGL.glUniformMatrix3fv(params[kShaderInstanceMatNormalMatrix].location, 1, GL_FALSE, normal);
    }
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        const int location = params[kShaderInstanceMatTexture0 + unit].location;
        if (location == -1)
            continue;
        ComputeTextureMatrix(unit, m);
        gGL.glUniformMatrix4fv(location, 1, GL_FALSE, m.GetPtr());
    }
}

// Brings the program and its values in line with the recorded state; each draw path calls it after
// its last setter and before the GL draw. The built-in vectors are filled before the program's
// parameters are applied, and the matrices are uploaded last because their locations come from the
// chosen program's table.
void GfxDeviceGLES20::BeforeDrawCall(bool)
{
    // The world-view matrix is brought up to date.
    GetWorldViewMatrixRef();
    Vector4f* vectors = builtinParamValues.vectors;

    // Material colours, while lighting is on.
    if (m_State.lighting)
    {
        // With lighting off the vectors keep their last values, as the generated program is then
        // chosen without lighting.
        SetVector(vectors[kShaderVecFFMatEmission], m_State.matEmissive);
        SetVector(vectors[kShaderVecFFMatAmbient], m_State.matAmbient);
        SetVector(vectors[kShaderVecFFMatDiffuse], m_State.matDiffuse);
        SetVector(vectors[kShaderVecFFMatSpecular], m_State.matSpecular);
        const float shininess = m_State.matShininess;
        SetVector(vectors[kShaderVecFFMatShininess], shininess, shininess, shininess, shininess);
    }

    // Fog colour and parameters, while fog is on.
    if (m_Fog.fogMode >= kFogLinear)
    {
        SetVector(vectors[kShaderVecFFFogColor], m_Fog.color);
        float params[4];
        ComputeGLES20FogParams(m_Fog, params);
        SetVector(vectors[kShaderVecFFFogParams], params);
    }

    // The alpha-test reference.
    const float alphaRef = m_State.alphaValue;
    SetVector(vectors[kShaderVecFFAlphaTestRef], alphaRef, alphaRef, alphaRef, alphaRef);

    // The program, with its values: the fixed-function program of the current
    // state, or the bound GLSL program's variant.
    const BuiltinMatrixParamTable* table = nullptr;
    if (m_VertexProgram == nullptr)
    {
        SetVector(vectors[kShaderVecFFColor], m_State.color);
        for (int unit = 0; unit < m_State.textureCount; ++unit)
            SetVector(vectors[kShaderVecFFTextureEnvColor0 + unit], m_State.textures[unit].constantColor);
        // Built anew for each fixed-function draw, so the setters need not track which of their
        // changes would call for another program.
        const FFProgramKeyGLES20 key = BuildFFProgramKey(m_State, m_HasVertexColorArray, m_Fog.fogMode);
        FFProgramGLES20* program = GetFFProgram(key);
        ApplyFFProgramParameters(*this, program->program, program->params, m_Props);
        table = &program->params.builtinMatrixTable;
    }
    else
    {
        // The property sheet can influence which variant runs, and every variant has its own
        // uniform locations, so the table must be that of the returned variant.
        const int variant = ApplyGlslProgram(*this, *m_VertexProgram, m_Props);
        table = &m_VertexProgram->GetVariantParams(variant).builtinMatrixTable;
    }
    // These point into the program's own data, so they are good only while that program exists.
    for (const BuiltinMatrixParamTable*& inUse : builtinMatrixTable.inUse)
        inUse = table;

    // The built-in matrices its table names.
    UploadBuiltinMatrices(*table);
}

// A bound GLSL program makes its own coordinates, so texgen counts only in fixed-function drawing.
// Units out of range or not in use answer no.
bool GfxDeviceGLES20::IsTexGenFromPosition(int unit) const
{
    if (unit < 0 || unit >= m_State.textureCount || m_VertexProgram != nullptr)
        return false;
    const int texGen = m_State.textures[unit].texGen;
    return texGen == kTexGenObject || texGen == kTexGenEyeLinear;
}

bool GfxDeviceGLES20::IsTexGenFromNormal(int unit) const
{
    if (unit < 0 || unit >= m_State.textureCount || m_VertexProgram != nullptr)
        return false;
    const int texGen = m_State.textures[unit].texGen;
    return texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
}

// Answers from the mask without a loop over the units, which is why the mask has to be kept
// current by UpdateTexGenMasks.
bool GfxDeviceGLES20::AnyTexGenFromPosition() const
{
    return m_State.texGenPositionMask != 0 && m_VertexProgram == nullptr;
}

bool GfxDeviceGLES20::AnyTexGenFromNormal() const
{
    return m_State.texGenNormalMask != 0 && m_VertexProgram == nullptr;
}

// The invalidation comes last, so that state cached while the resources were being recreated does
// not survive. The generated programs are dropped and made again by the draws that need them.
void GfxDeviceGLES20::ReloadResources()
{
    RecreateAllVBOs();
    ReloadResourcesOfKinds(kGfxReloadAll);
    ClearFFPrograms();
    InvalidateState();
}

// Takes the format of the active colour surface, or asks GL about the currently bound renderbuffer
// when none is set. An unknown or unsupported format is replaced by ARGB32, so the answer can be
// used to create a texture.
int GfxDeviceGLES20::GetDefaultRenderTextureFormat() const
{
    int format = kRTFormatARGB32;
    if (m_ActiveColorSurface != nullptr)
    {
        format = m_ActiveColorSurface->format;
    }
    else
    {
        GLint internalFormat = 0;
        gGL.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internalFormat);
        format = RenderTextureFormatOfRenderbuffer(internalFormat);
    }
    if (format < 0 || format >= kRenderTextureFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
        return kRTFormatARGB32;
    return format;
}

// Without this the next draw would follow a dangling pointer; with it, drawing falls back to the
// fixed-function path until another program is set.
void GfxDeviceGLES20::OnGpuProgramDeleted(GpuProgram* program)
{
    if (program == m_VertexProgram)
        m_VertexProgram = nullptr;
}

void GfxDeviceGLES20::OnGLProgramDeleted(unsigned int program)
{
    if (static_cast<int>(program) == m_State.currentProgram)
        m_State.currentProgram = kGLES20Unset;
}

// Skips the GL call if the program is already current and counts the skip. After an invalidation
// the cached number is -1, so the first call always reaches GL.
void GfxDeviceGLES20::UseProgram(unsigned int program)
{
    if (static_cast<int>(program) != m_State.currentProgram)
    {
        gGL.glUseProgram(program);
        m_State.currentProgram = static_cast<int>(program);
    }
    else
    {
        m_RedundantUseProgram++;
    }
}
