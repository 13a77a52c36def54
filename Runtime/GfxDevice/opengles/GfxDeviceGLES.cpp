/*
 * Drives OpenGL ES 1.1 as a fixed-function device, skipping many GL calls whose effect is already
 * in force. A probe fills the process-wide capabilities first; the device then translates portable
 * state into GL values and compares requests with its cache. That cache must agree with GL, so
 * InvalidateState resets both sides after other code has used the context. World and view are
 * multiplied on the CPU when loaded, while texture matrices wait for BeforeDrawCall, which must
 * run before a draw. GL_MODELVIEW is the matrix mode left selected between calls.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/LogAssert.h"

GLESDeviceCaps gGLESCaps = {false, false};

namespace
{
GfxDeviceGLES* gGLESDevice = nullptr;

// The extension string, kept from the first query after a probe.
std::string gExtensions;
// Stays set even when GL returned no string, so later tests answer false until
// ProbeGLESCapabilities reads the strings again.
bool gExtensionsFetched = false;
bool gHasExtensionString = false;

// Marks a blend mode GL ES 1.1 does not take on that side, such as the source colour as a source
// factor. It is no GL enum: SetBlendState tests for it and turns blending off instead of passing
// it on.
const GLenum kUnsupportedFactor = 0xFFFFFFFFu;

// The depth and alpha tests are switched off for "disabled"; the stencil
// function takes GL_ALWAYS for it.
const GLenum kCompareFunctions[] = {
    GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};
// The table is indexed by the enum's value. The assertion catches an added or removed value but
// not a changed order, so reorder the enum and the table together; the same goes for the tables
// below.
static_assert(sizeof(kCompareFunctions) / sizeof(kCompareFunctions[0]) == kFuncCount, "one GL function per CompareFunction");

const GLenum kSourceFactors[] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, kUnsupportedFactor, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, kUnsupportedFactor,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};
static_assert(sizeof(kSourceFactors) / sizeof(kSourceFactors[0]) == kBlendCount, "one source factor per BlendMode");

const GLenum kDestinationFactors[] = {
    GL_ZERO, GL_ONE, kUnsupportedFactor, GL_SRC_COLOR, kUnsupportedFactor, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, kUnsupportedFactor, GL_ONE_MINUS_SRC_ALPHA,
};
static_assert(sizeof(kDestinationFactors) / sizeof(kDestinationFactors[0]) == kBlendCount,
              "one destination factor per BlendMode");

// GL ES 1.1 has no wrapping stencil operations.
const GLenum kStencilOps[] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR,
};
static_assert(sizeof(kStencilOps) / sizeof(kStencilOps[0]) == kStencilOpCount, "one GL operation per StencilOp");

const GLenum kFogModes[] = {GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2};
static_assert(sizeof(kFogModes) / sizeof(kFogModes[0]) == kFogExp2 + 1, "one GL fog mode per FogMode");

const GLenum kCombinerSources[] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
static_assert(sizeof(kCombinerSources) / sizeof(kCombinerSources[0]) == kCombinerSourceMask + 1,
              "one GL source per combiner source");
const GLenum kCombinerOperands[] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
static_assert(sizeof(kCombinerOperands) / sizeof(kCombinerOperands[0]) == kCombinerOperandMask + 1,
              "one GL operand per combiner operand");
const GLenum kCombinerOperations[] = {
    GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA,
};
static_assert(sizeof(kCombinerOperations) / sizeof(kCombinerOperations[0]) == kCombinerDot3RGBA + 1,
              "one GL operation per CombinerOperation");

// The table's length comes from its type, so a value outside it, negative ones included, yields
// the fallback instead of a read past the end. The fallbacks are harmless to drawing where
// possible: GL_ALWAYS for tests, GL_KEEP for stencil operations.
template<size_t N>
GLenum Translate(const GLenum (&table)[N], int value, GLenum fallback)
{
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : fallback;
}

void CopyColor(float out[4], const float in[4])
{
    std::memcpy(out, in, sizeof(float) * 4);
}

void SetColorValue(float out[4], float value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = value;
}

// Asks for one name and gives it back at once. Call it only when the extension is listed, because
// the entry points need not exist otherwise.
bool CanMakeVertexArrayObject()
{
    // Starts at 0 so that a call which fails without writing anything is seen as a refusal.
    GLuint name = 0;
    gGL.glGenVertexArraysOES(1, &name);
    if (name == 0)
    {
        // The refusal is not left for the next error check to report.
        DiscardGLErrors();
        return false;
    }
    gGL.glDeleteVertexArraysOES(1, &name);
    return true;
}

// What a unit's combiner argument (source in the low two bits, operand
// above) becomes.
GLenum CombinerSource(uint32_t argument)
{
    return kCombinerSources[argument & kCombinerSourceMask];
}

GLenum CombinerOperand(uint32_t argument, bool alphaForm)
{
    uint32_t operand = (argument >> kCombinerArg1OperandShift) & kCombinerOperandMask;
    // The operand table alternates colour and alpha forms, so setting the lowest bit picks the
    // alpha form of the same operand: 0 (GL_SRC_COLOR) becomes 1 (GL_SRC_ALPHA), 2
    // (GL_ONE_MINUS_SRC_COLOR) becomes 3 (GL_ONE_MINUS_SRC_ALPHA). The alpha half of a combiner
    // accepts no colour operands.
    if (alphaForm)
        operand |= 1;
    return kCombinerOperands[operand];
}

// One half of a unit's combiner: the colour part (GL_COMBINE_RGB, ...) or the
// alpha part (GL_COMBINE_ALPHA, ..., every operand in its alpha form).
struct CombinerNames
{
    GLenum combine, scale;
    GLenum source[3];
    GLenum operand[3];
    bool alphaOperands;
};

const CombinerNames kColorCombinerNames = {
    GL_COMBINE_RGB, GL_RGB_SCALE, {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
    {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB}, false,
};
const CombinerNames kAlphaCombinerNames = {
    GL_COMBINE_ALPHA, GL_ALPHA_SCALE, {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA},
    {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}, true,
};

// Sends one packed word to the texture unit that is active, so the caller selects the unit first.
// The colour and alpha words share one layout; names supplies the GL parameters that tell the
// halves apart.
void IssueCombinerWord(uint32_t word, const CombinerNames& names)
{
    const uint32_t operation = (word >> kCombinerOperationShift) & 0xFF;
    const uint32_t argument0 = (word >> kCombinerArg0SourceShift) & 0xFF;
    const uint32_t argument1 = (word >> kCombinerArg1SourceShift) & 0xFF;
    gGL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Bit 7 changes what the rest of the operation byte means. When it is clear, the low three
    // bits index the eight operations; when it is set, the operation is interpolation and the low
    // bits hold the third argument's source and operand.
    if (!(operation & 0x80))
    {
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.combine, kCombinerOperations[operation & 7]);
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.source[0], CombinerSource(argument0));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.operand[0], CombinerOperand(argument0, names.alphaOperands));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.source[1], CombinerSource(argument1));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.operand[1], CombinerOperand(argument1, names.alphaOperands));
    }
    else
    {
        // Argument 0 and argument 1 blended by the third, always an alpha.
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.combine, GL_INTERPOLATE);
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.source[0], CombinerSource(argument0));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.operand[0], CombinerOperand(argument0, names.alphaOperands));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.source[1], CombinerSource(argument1));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.operand[1], CombinerOperand(argument1, names.alphaOperands));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.source[2], CombinerSource(operation));
        gGL.glTexEnvi(GL_TEXTURE_ENV, names.operand[2], CombinerOperand(operation, true));
    }
    // The scale is stored as a plain number in the word's top bits. GL accepts only 1, 2 and 4
    // here.
    gGL.glTexEnvf(GL_TEXTURE_ENV, names.scale, static_cast<float>(word >> kCombinerScaleShift));
}
} // namespace

bool IsGLExtensionSupported(const char* name)
{
    if (!gExtensionsFetched)
    {
        // Reached only when an extension is asked for before any probe, since the probe fills the
        // same three variables itself.
        const GLubyte* text = gGL.glGetString(GL_EXTENSIONS);
        gHasExtensionString = text != nullptr;
        gExtensions = gHasExtensionString ? reinterpret_cast<const char*>(text) : "";
        gExtensionsFetched = true;
    }
    return gHasExtensionString && IsWordInList(gExtensions.c_str(), name);
}

// Needs a current context, and the order of its steps matters. The strings come first because the
// extension tests read the list kept from them. The compressed format flags are set before
// ProbeCompressedTextureUploads narrows them, and the framebuffer extension is tested before any
// render-texture format is tried.
void ProbeGLESCapabilities()
{
    GraphicsCaps& caps = gGraphicsCaps;

    // Strings, and the extension list as the console shows it; the list is
    // kept for the extension test.
    const char* extensions = ProbeGLStrings("OpenGLES", "POWERVR", "MBXlite");
    gHasExtensionString = extensions != nullptr;
    gExtensions = gHasExtensionString ? extensions : "";
    gExtensionsFetched = true;
    auto has = [](const char* name) { return IsGLExtensionSupported(name); };

    // Lights and filtering.
    caps.maxLights = kGLESMaxLights;
    ProbeGLAnisotropy(has("GL_EXT_texture_filter_anisotropic"));

    // Units and sizes.
    caps.maxTextureUnits = std::clamp<int>(GetGLInteger(GL_MAX_TEXTURE_UNITS, 1), 1, kMaxSupportedTextureUnits);
    // One coordinate set per unit. The unit count has been held to at least 1 and at most
    // kMaxSupportedTextureUnits, because unit numbers index the cached unit array; units a driver
    // offers beyond that go unused.
    caps.maxTexCoords = caps.maxTextureUnits;
    caps.maxTextureSize = GetGLInteger(GL_MAX_TEXTURE_SIZE, 1024);
    caps.maxRenderTextureSize = GetGLInteger(GL_MAX_RENDERBUFFER_SIZE_OES, 1024);

    // Mipmap controls and non-power-of-two sizes.
    caps.hasMipLevelBias = has("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = has("GL_APPLE_texture_max_level");
    // Support has three levels: 0 none, 1 limited, 2 full. The test for full support comes last so
    // that it wins when a driver lists both kinds of extension.
    caps.npotSupport = 0;
    if (has("GL_APPLE_texture_2D_limited_npot") || has("GL_IMG_texture_npot"))
        caps.npotSupport = 1;
    if (has("GL_OES_texture_npot") || has("GL_ARB_texture_non_power_of_two"))
        caps.npotSupport = 2;

    // Render textures need the framebuffer-object extension, whose entry
    // points a context without it does not have.
    gGLESCaps.hasFramebufferObject = has("GL_OES_framebuffer_object");
    caps.hasRenderToTexture = gGLESCaps.hasFramebufferObject;
    caps.hasCubeTextures = false;
    caps.has3DTextures = false;
    caps.hasRenderTextureMipmaps = false;
    caps.hasBlendColorFactors = true;
    caps.hasSeparateAlphaBlend = false;

    // Texture formats (numbers of the texture format table); 5, 8 and 9 are
    // converted on upload.
    caps.supportsTextureFormat[5] = false;
    caps.supportsTextureFormat[8] = false;
    caps.supportsTextureFormat[9] = false;
    // The DXT1 extension alone is enough for format 10, while 11 and 12 need the complete S3TC
    // one.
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

    // Render-texture formats: 32-bit always, the 16-bit ones as a live test says.
    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    // All three start as false, so a context without framebuffer objects, whose calls the live
    // test uses, reports the 16-bit formats as unsupported.
    bool rgb565 = false, argb4444 = false, argb1555 = false;
    if (gGLESCaps.hasFramebufferObject)
        TestRenderTextureFormats(kOESFramebufferCalls, rgb565, argb4444, argb1555);
    caps.supportsRenderTextureFormat[kRTFormatRGB565] = rgb565;
    caps.supportsRenderTextureFormat[kRTFormatARGB4444] = argb4444;
    caps.supportsRenderTextureFormat[kRTFormatARGB1555] = argb1555;

    // The ES 1.1 section.
    // Some drivers list vertex array objects for this API yet give no names
    // for them: such objects are of no use.
    caps.gles.hasVertexArrayObject = has("GL_OES_vertex_array_object") && CanMakeVertexArrayObject();
    caps.gles.hasDepth24 = has("GL_OES_depth24");
    caps.gles.hasMapbuffer = has("GL_OES_mapbuffer");
    caps.gles.isPowerVR = caps.rendererString.find("PowerVR") != std::string::npos;
    caps.needsVertexColorSwap = false;
    gGLESCaps.hasElementIndexUint = has("GL_OES_element_index_uint");
}

GfxDevice* CreateGfxDeviceGLES()
{
    // Has to precede the constructor, whose InvalidateState loops over the number of texture units
    // found here.
    ProbeGLESCapabilities();
    return new GfxDeviceGLES();
}

GfxDeviceGLES* GetGLESDevice()
{
    return gGLESDevice;
}

// The huge bias and the all-ones combiner words make the next ordinary setting differ from the
// cache and so reach GL. The enabled flag has no such third value: false is right only because
// InvalidateState also disables texturing on the device's units.
void GLESTextureUnitState::Invalidate()
{
    textureID = kGLESUnset;
    enabled = false;
    texGen = kTexGenNone;
    matrix = IdentityMatrix4x4;
    identityMatrix = true;
    // False although the cached matrix is the identity: what GL holds is unknown, so the next draw
    // that uses the unit has to load it.
    identityLoaded = false;
    texGenFromPosition = false;
    texGenFromNormal = false;
    bias = 1000000.0f;
    colorCombiner = 0xFFFFFFFFu;
    alphaCombiner = 0xFFFFFFFFu;
}

GLESStateCache::GLESStateCache()
{
    Invalidate();
}

// Changes only the cache, not GL. Most values become something no setter is normally asked for,
// such as negative colours, so the next request is seen as a change. The front-face flags and the
// lights' enabled flags have only two values; they are true only together with the GL calls
// InvalidateState makes afterwards.
void GLESStateCache::Invalidate()
{
    depthFunc = kGLESUnset;
    depthWrite = kGLESUnset;
    blending = kGLESUnset;
    srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = kGLESUnset;
    alphaFunc = kGLESUnset;
    alphaValue = -1.0f;
    culling = kGLESUnset;
    appBackfaceMode = false;
    userBackfaceMode = false;
    normalization = kGLESUnset;
    scissor = kGLESUnset;
    lighting = kGLESUnset;
    colorMaterial = kGLESUnset;
    SetColorValue(matAmbient, -1.0f);
    SetColorValue(matDiffuse, -1.0f);
    SetColorValue(matSpecular, -1.0f);
    SetColorValue(matEmissive, -1.0f);
    matShininess = -1.0f;
    SetColorValue(color, -1.0f);
    SetColorValue(ambient, -1.0f);
    offsetFactor = offsetUnits = -1000.0f;
    colorWriteMask = kGLESUnset;
    activeTextureUnit = kGLESUnset;
    for (GLESTextureUnitState& unit : textures)
        unit.Invalidate();
    texGenPositionMask = 0;
    texGenNormalMask = 0;
    for (GLESLightState& light : lights)
        light = GLESLightState{false, -1.0f, -1000.0f};
}

GfxDeviceGLES::GfxDeviceGLES()
    : m_Fog()
    , m_World(IdentityMatrix4x4)
    , m_View(IdentityMatrix4x4)
    , m_Proj(IdentityMatrix4x4)
    , m_WorldIsIdentity(true)
    , m_CurrBlendState(nullptr)
    , m_CurrDepthState(nullptr)
    , m_CurrStencilState(nullptr)
    , m_CurrRasterState(nullptr)
    , m_CurrStencilRef(-1)
    , m_LastCombiners(nullptr)
    , m_LastProps(nullptr)
    , m_ImmediateQuadIndices(new uint16_t[kImmediateQuadCount * 6])
    , m_DynamicVBO(nullptr)
{
    // Six indices for each quad's four vertices: 100 quads would use vertices 0 to 399. The
    // indices are 16-bit, so four times kImmediateQuadCount must not exceed 65536.
    FillQuadIndices(m_ImmediateQuadIndices, kImmediateQuadCount);
    ConsolePrintf("Creating OpenGLES1.x graphics device\n");
    gGLESDevice = this;
    // The render targets belong to the context the device is made on.
    ResetRenderTargetStateGLES();
    // InvalidateState deletes m_DynamicVBO, so that pointer must already be null here, as the
    // initialiser list makes it.
    InvalidateState();
    ResetFrameStats(frameStats);
    renderer = kGfxRendererOpenGLES;
    usesOpenGLConventions = true;
    usesHalfTexelOffset = false;
    m_CurrBlendState = nullptr;
    m_CurrDepthState = nullptr;
    m_CurrStencilState = nullptr;
    m_CurrRasterState = nullptr;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    delete m_DynamicVBO;
    delete[] m_ImmediateQuadIndices;
    // A newer device takes over the global pointer and the render-target state in its constructor.
    // Deleting the older one afterwards must leave both alone.
    if (gGLESDevice == this)
    {
        // The render-target state is process-wide: its framebuffer object
        // goes with the device's context, its surfaces with the device.
        ReleaseRenderTargetStateGLES();
        gGLESDevice = nullptr;
    }
}

// Brings the cache and GL back into agreement after code outside the cache has changed GL. Values
// with a sentinel are only forgotten and are sent again by their next setter; those without one,
// such as texturing, lights and the front face, are set in GL here. Callers must then set
// matrices, fog and lights again.
void GfxDeviceGLES::InvalidateState()
{
    // Fog unknown.
    m_Fog.fogMode = kGLESUnset;
    SetColorValue(m_Fog.color, -1.0f);
    m_Fog.start = m_Fog.end = m_Fog.density = -1.0f;

    // Every cached value to its sentinel.
    m_State.Invalidate();

    // Texturing off on every unit, unit 0 active.
    for (int unit = 0; unit < gGraphicsCaps.maxTextureUnits && unit < kMaxSupportedTextureUnits; ++unit)
    {
        gGL.glActiveTexture(GL_TEXTURE0 + unit);
        gGL.glDisable(GL_TEXTURE_2D);
    }
    gGL.glActiveTexture(GL_TEXTURE0);
    // Has to follow m_State.Invalidate, which marks the active unit as unknown, and must name the
    // unit selected just above.
    m_State.activeTextureUnit = 0;

    // Lights off.
    for (int light = 0; light < kGLESMaxLights; ++light)
        gGL.glDisable(GL_LIGHT0 + light);
    gGL.glDisable(GL_LIGHTING);
    m_State.lighting = 0;

    gGL.glHint(GL_FOG_HINT, GL_NICEST);
    gGL.glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);

    // Both front-face flags clear.
    gGL.glFrontFace(GL_CW);

    // Buffers, combiners, matrices and rectangles.
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    m_LastCombiners = nullptr;
    m_LastProps = nullptr;
    m_World = m_View = m_Proj = IdentityMatrix4x4;
    m_WorldIsIdentity = true;
    m_Rects.Reset();
    // After foreign GL use no state object is known to be in force.
    m_CurrBlendState = nullptr;
    m_CurrDepthState = nullptr;
    m_CurrStencilState = nullptr;
    m_CurrRasterState = nullptr;
    m_CurrStencilRef = -1;

    ResetClientArrays();

    // Fog off.
    gGL.glFogf(GL_FOG_DENSITY, 0.0f);
    gGL.glDisable(GL_FOG);
    // Replaces the unknown values from the top of the method, since fog is now known to be off.
    // DisableFog has nothing to do until EnableFog has run.
    m_Fog.fogMode = kFogDisabled;
    m_Fog.density = 0.0f;
}

// Makes the next SetTextureCombiners go through all units again. Its shortcut compares only the
// addresses of the combiners and the property sheet, so it cannot see values that changed behind
// an unchanged pointer.
void GfxDeviceGLES::ResetCombinerCache()
{
    m_LastCombiners = nullptr;
    m_LastProps = nullptr;
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // glClear obeys the colour and depth write masks, so the helper works with the cached masks
    // too. The bits it returns name the state objects that no longer describe GL; forgetting them
    // makes the next SetBlendState or SetDepthState run in full even for the same object.
    const int forget = ClearGLBuffers(clearFlags, color, depth, stencil, !IsActiveColorSurfaceDepthGLES(),
                                      m_State.colorWriteMask, m_State.depthWrite);
    if (forget & kGLForgetBlendState)
        m_CurrBlendState = nullptr;
    if (forget & kGLForgetDepthState)
        m_CurrDepthState = nullptr;
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // The callback stores the GL form of the alpha function beside the description, so
    // SetBlendState need not translate it. 0 stands for a disabled test and cannot be mistaken for
    // a function: the lowest one, GL_NEVER, is 0x0200.
    return m_BlendStates.FindOrCreate(state, [](DeviceBlendStateGLES& s) {
        const int function = s.sourceState.alphaTest;
        s.alphaFunc = function == kFuncDisabled ? 0 : Translate(kCompareFunctions, function, GL_ALWAYS);
    });
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.FindOrCreate(state, [](DeviceDepthStateGLES& s) {
        const int function = s.sourceState.depthFunc;
        s.depthFunc = function == kFuncDisabled ? 0 : Translate(kCompareFunctions, function, GL_ALWAYS);
    });
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.FindOrCreate(state, [](DeviceStencilStateGLES& s) {
        const GfxStencilState& d = s.sourceState;
        // A disabled function becomes GL_ALWAYS here and not 0, because stencilEnable decides
        // separately in SetStencilState whether the test is on.
        s.stencilFuncFront = Translate(kCompareFunctions, d.stencilFuncFront, GL_ALWAYS);
        s.stencilFailOpFront = Translate(kStencilOps, d.stencilFailOpFront, GL_KEEP);
        s.depthFailOpFront = Translate(kStencilOps, d.depthFailOpFront, GL_KEEP);
        s.depthPassOpFront = Translate(kStencilOps, d.stencilPassOpFront, GL_KEEP);
        // The back-face values are translated as well, but SetStencilState issues only the front
        // ones: GL ES 1.1 has a single stencil state for both faces.
        s.stencilFuncBack = Translate(kCompareFunctions, d.stencilFuncBack, GL_ALWAYS);
        s.stencilFailOpBack = Translate(kStencilOps, d.stencilFailOpBack, GL_KEEP);
        s.depthFailOpBack = Translate(kStencilOps, d.depthFailOpBack, GL_KEEP);
        s.depthPassOpBack = Translate(kStencilOps, d.stencilPassOpBack, GL_KEEP);
    });
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The reference value is not part of the state object, so the same object with another
    // reference must still reach the alpha test below. A null state is remembered but issues
    // nothing.
    if (state == m_CurrBlendState && alphaRef == m_State.alphaValue)
        return;
    m_CurrBlendState = state;
    if (state == nullptr)
        return;
    const GfxBlendState& desc = state->sourceState;

    // Colour write mask; nothing is written into a depth-type target's colour.
    const int mask = IsActiveColorSurfaceDepthGLES() ? 0 : static_cast<int>(desc.renderTargetWriteMask);
    if (mask != m_State.colorWriteMask)
    {
        gGL.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                        (mask & kColorWriteA) != 0);
        m_State.colorWriteMask = mask;
    }

    // Blend factors; GL ES 1.1 has no separate alpha factors.
    const GLenum src = Translate(kSourceFactors, desc.srcBlend, kUnsupportedFactor);
    const GLenum dst = Translate(kDestinationFactors, desc.dstBlend, kUnsupportedFactor);
    // The alpha pair is only cached. glBlendFunc takes one pair for colour and alpha together, so
    // an alpha factor GL lacks neither reports an error nor turns blending off.
    const GLenum srcAlpha = Translate(kSourceFactors, desc.srcBlendAlpha, kUnsupportedFactor);
    const GLenum dstAlpha = Translate(kDestinationFactors, desc.dstBlendAlpha, kUnsupportedFactor);
    bool blend = true;
    if (src == kUnsupportedFactor || dst == kUnsupportedFactor)
    {
        if (dst == kUnsupportedFactor)
            ErrorString("Blend mode not supported by OpenGLES! Check destination factor");
        else
            ErrorString("Blend mode not supported by OpenGLES! Check source factor");
        blend = false;
    }
    // One and zero for both pairs means the source simply replaces the target, which GL does
    // without blending.
    if (desc.srcBlend == kBlendOne && desc.dstBlend == kBlendZero && desc.srcBlendAlpha == kBlendOne &&
        desc.dstBlendAlpha == kBlendZero)
        blend = false;
    if (!blend)
    {
        // The cached factors stay as they are. GL keeps its blend function while blending is off,
        // so switching back on with the same factors needs only the enable.
        if (m_State.blending != 0)
        {
            gGL.glDisable(GL_BLEND);
            m_State.blending = 0;
        }
    }
    else
    {
        if (static_cast<int>(src) != m_State.srcBlend || static_cast<int>(dst) != m_State.destBlend ||
            static_cast<int>(srcAlpha) != m_State.srcBlendAlpha || static_cast<int>(dstAlpha) != m_State.destBlendAlpha)
        {
            gGL.glBlendFunc(src, dst);
            m_State.srcBlend = static_cast<int>(src);
            m_State.destBlend = static_cast<int>(dst);
            m_State.srcBlendAlpha = static_cast<int>(srcAlpha);
            m_State.destBlendAlpha = static_cast<int>(dstAlpha);
        }
        if (m_State.blending != 1)
        {
            gGL.glEnable(GL_BLEND);
            m_State.blending = 1;
        }
    }

    // Alpha test; "greater than almost nothing" costs PowerVR more than it saves.
    GLenum alphaFunc = static_cast<const DeviceBlendStateGLES*>(state)->alphaFunc;
    // With the test "greater", a reference of 0.005 switches it off and one of 0.5 keeps it. While
    // it is off, pixels with an alpha at or below the small reference are written instead of
    // discarded, so a fully transparent pixel still reaches blending and depth.
    if (gGraphicsCaps.gles.isPowerVR && desc.alphaTest == kFuncGreater && alphaRef <= 0.01f)
        alphaFunc = 0;
    // The cache holds the function after the PowerVR adjustment. Moving the reference from 0.005
    // to 0.5 with the same state object therefore shows up as a changed function and enables the
    // test again.
    if (static_cast<int>(alphaFunc) != m_State.alphaFunc || alphaRef != m_State.alphaValue)
    {
        if (alphaFunc == 0)
        {
            gGL.glDisable(GL_ALPHA_TEST);
        }
        else
        {
            gGL.glAlphaFunc(alphaFunc, alphaRef);
            gGL.glEnable(GL_ALPHA_TEST);
        }
        m_State.alphaFunc = static_cast<int>(alphaFunc);
        m_State.alphaValue = alphaRef;
    }
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    // Unlike the other state setters, this one does not return early for the same object; the
    // cached culling and offset values go to the helper with each non-null state.
    m_CurrRasterState = state;
    if (state == nullptr)
        return;
    ApplyGLRasterState(state->sourceState, m_State.culling, m_State.offsetFactor, m_State.offsetUnits);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrDepthState)
        return;
    m_CurrDepthState = state;
    if (state == nullptr)
        return;
    const DeviceDepthStateGLES& gles = *static_cast<const DeviceDepthStateGLES*>(state);
    // A function of 0 means that the depth test is disabled, so the second argument is the on/off
    // switch. The write flag is passed separately because it is a setting of its own.
    ApplyGLDepthState(gles.depthFunc, gles.depthFunc != 0, gles.sourceState.depthWrite, m_State.depthFunc, m_State.depthWrite);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // As with blending, the reference comes from outside the state object, so both have to match.
    // Past this point the stencil values are sent without being compared one by one.
    if (state == m_CurrStencilState && stencilRef == m_CurrStencilRef)
        return;
    m_CurrStencilState = state;
    m_CurrStencilRef = stencilRef;
    if (state == nullptr)
        return;
    const DeviceStencilStateGLES& gles = *static_cast<const DeviceStencilStateGLES*>(state);
    const GfxStencilState& desc = gles.sourceState;
    if (desc.stencilEnable)
        gGL.glEnable(GL_STENCIL_TEST);
    else
        gGL.glDisable(GL_STENCIL_TEST);
    gGL.glStencilFunc(gles.stencilFuncFront, stencilRef, desc.readMask);
    gGL.glStencilOp(gles.stencilFailOpFront, gles.depthFailOpFront, gles.depthPassOpFront);
    gGL.glStencilMask(desc.writeMask);
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // The two flips cancel out: with neither or both set the front is clockwise, with exactly one
    // set it is counter-clockwise. Call this after changing either flag.
    gGL.glFrontFace(m_State.appBackfaceMode == m_State.userBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserFrontFaceFlip(bool flip)
{
    if (flip == m_State.userBackfaceMode)
        return;
    m_State.userBackfaceMode = flip;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetNormalizationAndFrontFace(NormalizationMode mode, bool backface)
{
    if (mode != m_State.normalization)
    {
        // GL_NORMALIZE brings each normal to unit length. GL_RESCALE_NORMAL applies one factor
        // derived from the model-view matrix, which is cheaper but right only for unit normals
        // under a uniform scale. Each case sets both switches, so the mode before it does not
        // matter.
        switch (mode)
        {
        case kNormalizationFull:
            gGL.glEnable(GL_NORMALIZE);
            gGL.glDisable(GL_RESCALE_NORMAL);
            break;
        case kNormalizationScale:
            gGL.glDisable(GL_NORMALIZE);
            gGL.glEnable(GL_RESCALE_NORMAL);
            break;
        default:
            gGL.glDisable(GL_NORMALIZE);
            gGL.glDisable(GL_RESCALE_NORMAL);
            break;
        }
        m_State.normalization = mode;
    }
    if (backface == m_State.appBackfaceMode)
        return;
    m_State.appBackfaceMode = backface;
    ApplyFrontFace();
}

// Loads into whatever matrix mode is selected, so GL_MODELVIEW must be current;
// SetProjectionMatrix and BeforeDrawCall return to it for this reason. The product is view times
// world, so a vertex passes through the world matrix first.
void GfxDeviceGLES::LoadModelView()
{
    Matrix4x4f worldView;
    MultiplyMatrices4x4(&m_View, &m_World, &worldView);
    gGL.glLoadMatrixf(worldView.GetPtr());
}

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World.GetPtr(), matrix, sizeof(float) * 16);
    // Compared bit by bit: a matrix with a -0 in it counts as not being the identity. That is
    // harmless, as it only costs SetLight two extra matrix loads.
    m_WorldIsIdentity = std::memcmp(matrix, IdentityMatrix4x4.GetPtr(), sizeof(float) * 16) == 0;
    LoadModelView();
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    // The world becomes the identity below, so the view alone is the model-view matrix and no
    // product is needed. Set the view before the world: a world matrix set earlier is dropped
    // here.
    gGL.glLoadMatrixf(matrix);
    m_World = IdentityMatrix4x4;
    m_WorldIsIdentity = true;
    std::memcpy(m_View.GetPtr(), matrix, sizeof(float) * 16);
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Proj.GetPtr(), matrix, sizeof(float) * 16);
    gGL.glMatrixMode(GL_PROJECTION);
    gGL.glLoadMatrixf(matrix);
    gGL.glMatrixMode(GL_MODELVIEW);
}

void GfxDeviceGLES::GetWorldViewMatrix(float outMatrix[16]) const
{
    // Read back from GL instead of multiplied from m_View and m_World, so it is whatever was last
    // loaded.
    gGL.glGetFloatv(GL_MODELVIEW_MATRIX, outMatrix);
}

void GfxDeviceGLES::SetFixedFunctionLighting(bool on, bool, ColorMaterialMode colorMaterial)
{
    const int lighting = on ? 1 : 0;
    if (lighting != m_State.lighting)
    {
        if (on)
            gGL.glEnable(GL_LIGHTING);
        else
            gGL.glDisable(GL_LIGHTING);
        m_State.lighting = lighting;
    }
    if (colorMaterial != kColorMatDisabled && colorMaterial != kColorMatAmbientAndDiffuse)
        ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
    if (colorMaterial == m_State.colorMaterial)
        return;
    if (colorMaterial != kColorMatDisabled)
    {
        // GL ES has no glColorMaterial call to choose properties: while this is enabled, the
        // vertex colour drives ambient and diffuse together, hence the one mode accepted above.
        gGL.glEnable(GL_COLOR_MATERIAL);
    }
    else
    {
        gGL.glDisable(GL_COLOR_MATERIAL);
        // Colour material wrote the vertex colours into them.
        SetColorValue(m_State.matAmbient, -1.0f);
        SetColorValue(m_State.matDiffuse, -1.0f);
    }
    m_State.colorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterialColors(const float ambient[4], const float diffuse[4], const float specular[4],
                                      const float emissive[4], float shininess)
{
    struct Material
    {
        GLenum name;
        const float* value;
        // True for diffuse only. GL takes the alpha of a lit vertex from the diffuse material, so
        // the alphas of the other three colours have no effect and are sent as 1.
        bool ownAlpha;
        float* cache;
    };
    const Material materials[] = {
        {GL_AMBIENT, ambient, false, m_State.matAmbient},
        {GL_DIFFUSE, diffuse, true, m_State.matDiffuse},
        {GL_SPECULAR, specular, false, m_State.matSpecular},
        {GL_EMISSION, emissive, false, m_State.matEmissive},
    };
    for (const Material& material : materials)
    {
        const float value[4] = {material.value[0], material.value[1], material.value[2],
                                material.ownAlpha ? material.value[3] : 1.0f};
        // Compared after the alpha has been settled, because the cache holds that form. A specular
        // colour that differs only in its alpha causes no GL call.
        if (!CompareColorsDiffer(value, material.cache))
            continue;
        gGL.glMaterialfv(GL_FRONT_AND_BACK, material.name, value);
        CopyColor(material.cache, value);
    }
    // The portable range 0 to 1 is stretched to GL's 0 to 128, so 0.25 is sent as 32. Clamping
    // before the comparison makes 1.5 and 2 the same value and keeps the cache's -1 from ever
    // matching a request.
    const float clamped = std::clamp(shininess, 0.0f, 1.0f);
    if (clamped != m_State.matShininess)
    {
        gGL.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, clamped * 128.0f);
        m_State.matShininess = clamped;
    }
    // The vertex colours overwrite what colour material takes from them.
    if (m_State.colorMaterial == kColorMatAmbientAndDiffuse)
    {
        SetColorValue(m_State.matAmbient, -1.0f);
        SetColorValue(m_State.matDiffuse, -1.0f);
    }
    else if (m_State.colorMaterial == kColorMatEmission)
    {
        SetColorValue(m_State.matEmissive, -1.0f);
    }
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    if (CompareColorsDiffer(color, m_State.color))
    {
        gGL.glColor4f(color[0], color[1], color[2], color[3]);
        CopyColor(m_State.color, color);
    }
    // Stands outside the comparison because the colour for immediate vertices is kept separately
    // and must follow even when GL's current colour already matches.
    SetImmediateColor(color);
}

void GfxDeviceGLES::SetViewport(int x, int y, int width, int height)
{
    m_Rects.SetViewport(x, y, width, height);
}

void GfxDeviceGLES::GetViewport(int outRect[4]) const
{
    std::copy(m_Rects.viewport, m_Rects.viewport + 4, outRect);
}

void GfxDeviceGLES::SetScissorRect(int x, int y, int width, int height)
{
    m_Rects.SetScissor(m_State.scissor, x, y, width, height);
}

void GfxDeviceGLES::DisableScissor()
{
    GLRectangles::DisableScissor(m_State.scissor);
}

bool GfxDeviceGLES::IsScissorEnabled() const
{
    // The cached value has three states; one that is unknown after InvalidateState counts as not
    // enabled.
    return m_State.scissor == 1;
}

void GfxDeviceGLES::GetScissorRect(int outRect[4]) const
{
    std::copy(m_Rects.scissor, m_Rects.scissor + 4, outRect);
}

// Answers null for what this device cannot draw: more stages than units, a three-argument form
// other than interpolation, or a texture dimension the capabilities rule out. Without the
// describing hook only the number of stages is tested. A null result may be handed to
// SetTextureCombiners, which ignores it.
TextureCombiners* GfxDeviceGLES::CreateTextureCombiners(int count, const TextureStage* stages,
                                                        const Vorlex::PropertySheet* props, bool, bool)
{
    if (count > gGraphicsCaps.maxTextureUnits)
        return nullptr;
    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    for (int stage = 0; stage < count && hooks.describeTextureStage != nullptr; ++stage)
    {
        // Defaults for a stage the hook leaves untouched: it then passes as a two-dimensional
        // texture with no three-argument form.
        uint32_t colorCombiner = 0;
        int dimension = kTexDim2D;
        hooks.describeTextureStage(stages, stage, props, &colorCombiner, &dimension);
        // Of the three-argument forms only plain interpolation exists here.
        if ((colorCombiner & kCombinerThreeArgFlag) && ((colorCombiner >> kCombinerThreeArgFormShift) & 3) != 0)
            return nullptr;
        if (dimension == kTexDim3D && !gGraphicsCaps.has3DTextures)
            return nullptr;
        if (dimension == kTexDimCUBE && !gGraphicsCaps.hasCubeTextures)
            return nullptr;
    }
    return new TextureCombiners{count, stages};
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

void GfxDeviceGLES::ActivateTextureUnit(int unit)
{
    // Enabling, binding, combiner settings and the texture matrix all apply to the active unit, so
    // those calls come after this one. There is no range check here: callers pass a unit the
    // device has.
    if (m_State.activeTextureUnit == unit)
        return;
    gGL.glActiveTexture(GL_TEXTURE0 + unit);
    m_State.activeTextureUnit = unit;
}

void GfxDeviceGLES::ApplyCombinerWords(int unit, uint32_t colorCombiner, uint32_t alphaCombiner)
{
    // The words are compared with the cache of the given unit, but GL applies them to the active
    // one, so the two must be the same unit on entry.
    GLESTextureUnitState& state = m_State.textures[unit];
    if (colorCombiner != state.colorCombiner)
    {
        IssueCombinerWord(colorCombiner, kColorCombinerNames);
        state.colorCombiner = colorCombiner;
        // A dot3 result fills alpha too; there is no alpha part to set. A
        // three-argument form (bit 7 of the operation byte) has its third
        // source in the low bits and is no dot3.
        const uint32_t operation = (colorCombiner >> kCombinerOperationShift) & 0xFF;
        if (!(operation & 0x80) && (operation & 7) > kCombinerInterpolate)
        {
            state.alphaCombiner = alphaCombiner;
            return;
        }
    }
    if (alphaCombiner != state.alphaCombiner)
    {
        IssueCombinerWord(alphaCombiner, kAlphaCombinerNames);
        state.alphaCombiner = alphaCombiner;
    }
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombiners* combiners, const Vorlex::PropertySheet* props)
{
    if (combiners == nullptr)
        return;
    // Applies only inside the vertex-lit loop. Elsewhere even the same combiners are gone through
    // again, so that the hook can apply the current property values.
    if (IsVertexLitLoopActive() && combiners == m_LastCombiners && props == m_LastProps)
        return;
    m_LastCombiners = combiners;
    m_LastProps = props;

    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    const int units = std::min(gGraphicsCaps.maxTextureUnits, static_cast<int>(kMaxSupportedTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        GLESTextureUnitState& state = m_State.textures[unit];
        if (unit < combiners->count)
        {
            if (hooks.applyTextureStage == nullptr)
                continue;
            GfxTextureStageBinding binding = {};
            // Seeded with the words already in force, so a hook that leaves them alone causes no
            // combiner calls below.
            binding.colorCombiner = state.colorCombiner;
            binding.alphaCombiner = state.alphaCombiner;
            hooks.applyTextureStage(*this, combiners->stages, unit, props, unit, binding);
            // Selected after the hook and not before it: the hook is handed the device and can
            // change the active unit, for instance by calling SetTexture.
            ActivateTextureUnit(unit);
            // The constant colour has no cache and is sent whenever the hook supplies one.
            if (binding.hasConstantColor)
                gGL.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, binding.constantColor);
            ApplyCombinerWords(unit, binding.colorCombiner, binding.alphaCombiner);
        }
        else
        {
            // Units beyond the last stage are switched off so that textures of an earlier pass do
            // not take part. The texture ID stays in the cache, but SetTexture checks the enabled
            // flag too and so enables and binds the unit again on its next use.
            if (state.enabled)
            {
                ActivateTextureUnit(unit);
                gGL.glDisable(GL_TEXTURE_2D);
                state.enabled = false;
            }
            m_State.texGenPositionMask &= ~(1u << unit);
            m_State.texGenNormalMask &= ~(1u << unit);
        }
    }
    ActivateTextureUnit(0);
}

void GfxDeviceGLES::UpdateTexGenMasks(int unit)
{
    // A unit's bit is set only while the unit is enabled and also generates coordinates, so the
    // masks must follow a change of either. Unit 2 generating from positions, for example,
    // contributes 4 to the position mask. SetTextureCombiners clears the bits itself for the units
    // it switches off.
    const uint32_t bit = 1u << unit;
    const GLESTextureUnitState& state = m_State.textures[unit];
    const bool position = state.enabled && state.texGenFromPosition;
    const bool normal = state.enabled && state.texGenFromNormal;
    m_State.texGenPositionMask = position ? (m_State.texGenPositionMask | bit) : (m_State.texGenPositionMask & ~bit);
    m_State.texGenNormalMask = normal ? (m_State.texGenNormalMask | bit) : (m_State.texGenNormalMask & ~bit);
}

void GfxDeviceGLES::SetTexture(int unit, TextureID texture, int)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits || unit >= gGraphicsCaps.maxTextureUnits)
        return;
    // Happens even when the bind below proves redundant, because SetTextureParams relies on unit 0
    // being active with its texture bound when this returns.
    ActivateTextureUnit(unit);
    GLESTextureUnitState& state = m_State.textures[unit];
    if (state.enabled && state.textureID == static_cast<int>(texture))
    {
        frameStats.redundantStateChanges[kGfxStatTextureBinds]++;
        return;
    }
    gGL.glEnable(GL_TEXTURE_2D);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    frameStats.stateChanges[kGfxStatTextureBinds]++;
    state.enabled = true;
    state.textureID = static_cast<int>(texture);
    UpdateTexGenMasks(unit);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, TextureFilterMode filter, TextureWrapMode wrap,
                                     int anisoLevel, bool hasMipMap)
{
    // GL sets parameters on the bound texture, so this replaces whatever unit 0 was using. The
    // cache follows, and the next SetTexture for that unit binds the wanted texture again.
    SetTexture(0, texture, dimension);
    ApplyGLTextureParams(GL_TEXTURE_2D, filter, wrap, anisoLevel, hasMipMap);
}

void GfxDeviceGLES::SetTextureBias(int unit, float bias)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return;
    GLESTextureUnitState& state = m_State.textures[unit];
    if (bias == state.bias)
        return;
    // Without the extension the bias has no effect on drawing, but it is still cached, so a
    // repeated request returns early.
    if (gGraphicsCaps.hasMipLevelBias)
    {
        ActivateTextureUnit(unit);
        gGL.glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    }
    state.bias = bias;
}

void GfxDeviceGLES::SetTextureTransform(int unit, int, TexGenMode texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return;
    GLESTextureUnitState& state = m_State.textures[unit];
    // Only recorded here. The matrix goes to GL in BeforeDrawCall, since the eye-linear and
    // sphere-map modes combine it with the view and world matrices in force at the draw. Object
    // and eye-linear modes need positions as texture coordinates and the sphere map needs normals,
    // which is what the two flags tell.
    state.texGen = texGen;
    state.texGenFromPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    state.texGenFromNormal = texGen == kTexGenSphereMap;
    if (identity || matrix == nullptr)
        state.matrix = IdentityMatrix4x4;
    else
        std::memcpy(state.matrix.GetPtr(), matrix, sizeof(float) * 16);
    state.identityMatrix = identity || matrix == nullptr;
    UpdateTexGenMasks(unit);
}

void GfxDeviceGLES::SetGpuPrograms(GpuProgram* vertex, GpuProgram* fragment, const Vorlex::PropertySheet*)
{
    if (vertex != nullptr || fragment != nullptr)
        ErrorString("Shaders are not supported by OpenGLES!");
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    const int end = std::min(gGraphicsCaps.maxLights, static_cast<int>(kGLESMaxLights));
    static const float kBlack[4] = {0, 0, 0, 0};
    // A negative start counts as 0. Lights already off are skipped, so calling this with nothing
    // left to disable issues no GL calls.
    for (int light = std::max(startLight, 0); light < end; ++light)
    {
        GLESLightState& state = m_State.lights[light];
        if (!state.enabled)
            continue;
        gGL.glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, kBlack);
        gGL.glDisable(GL_LIGHT0 + light);
        state.enabled = false;
    }
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kGLESMaxLights || light >= gGraphicsCaps.maxLights)
        return;
    GLESLightState& state = m_State.lights[light];
    const GLenum name = GL_LIGHT0 + light;
    if (!state.enabled)
    {
        gGL.glEnable(name);
        state.enabled = true;
    }

    // Positions and directions are in world space: GL takes them through
    // the model-view matrix, which must then hold the view alone.
    if (!m_WorldIsIdentity)
        gGL.glLoadMatrixf(m_View.GetPtr());
    if (data.type == kLightDirectional)
    {
        // For a directional light the position field holds the direction the light travels, while
        // GL wants the vector towards the light, with a fourth component of 0. Light shining
        // straight down, (0, -1, 0), is sent as (0, 1, 0, 0).
        const float direction[4] = {-data.position[0], -data.position[1], -data.position[2], 0.0f};
        gGL.glLightfv(name, GL_POSITION, direction);
    }
    else
    {
        gGL.glLightfv(name, GL_POSITION, data.position);
    }
    if (data.type == kLightSpot)
        gGL.glLightfv(name, GL_SPOT_DIRECTION, data.spotDirection);
    // Puts the world matrix back into GL; otherwise the next draw would use the view alone.
    if (!m_WorldIsIdentity)
        LoadModelView();

    static const float kAmbient[4] = {0, 0, 0, 1};
    gGL.glLightfv(name, GL_DIFFUSE, data.color);
    gGL.glLightfv(name, GL_SPECULAR, data.color);
    gGL.glLightfv(name, GL_AMBIENT, kAmbient);
    // With the constant term at 1 and the linear term at GL's default of 0, the light falls off as
    // 1 / (1 + q * d * d): a q of 0.25 leaves half the light at distance 2.
    if (data.quadraticAttenuation != state.quadraticAttenuation)
    {
        gGL.glLightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        gGL.glLightf(name, GL_QUADRATIC_ATTENUATION, data.quadraticAttenuation);
        state.quadraticAttenuation = data.quadraticAttenuation;
    }
    if (data.spotAngle != state.spotAngle)
    {
        if (data.type != kLightSpot)
        {
            // 180 is GL's special value for a light without a cone.
            gGL.glLightf(name, GL_SPOT_CUTOFF, 180.0f);
        }
        else
        {
            // GL measures the cutoff from the axis, so it is half the full angle, and narrower
            // cones get a higher exponent, which gathers the light at the centre. An angle of 60
            // gives a cutoff of 30 and an exponent of 12; 180 gives 90 and 0, the lowest exponent
            // GL accepts.
            gGL.glLightf(name, GL_SPOT_CUTOFF, data.spotAngle * 0.5f);
            gGL.glLightf(name, GL_SPOT_EXPONENT, 18.0f - data.spotAngle * 0.1f);
        }
        state.spotAngle = data.spotAngle;
    }
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    if (!CompareColorsDiffer(ambient, m_State.ambient))
        return;
    gGL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    CopyColor(m_State.ambient, ambient);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    if (fog.fogMode != m_Fog.fogMode)
    {
        // An enum passes through the fixed-point call as its bare value, without the scaling by
        // 65536 that fixed-point numbers need.
        gGL.glFogx(GL_FOG_MODE, static_cast<GLfixed>(Translate(kFogModes, fog.fogMode, GL_LINEAR)));
        gGL.glEnable(GL_FOG);
        m_Fog.fogMode = fog.fogMode;
    }
    if (fog.start != m_Fog.start)
    {
        gGL.glFogf(GL_FOG_START, fog.start);
        m_Fog.start = fog.start;
    }
    if (fog.end != m_Fog.end)
    {
        gGL.glFogf(GL_FOG_END, fog.end);
        m_Fog.end = fog.end;
    }
    if (fog.density != m_Fog.density)
    {
        gGL.glFogf(GL_FOG_DENSITY, fog.density);
        m_Fog.density = fog.density;
    }
    if (CompareColorsDiffer(fog.color, m_Fog.color))
    {
        gGL.glFogfv(GL_FOG_COLOR, fog.color);
        CopyColor(m_Fog.color, fog.color);
    }
}

void GfxDeviceGLES::DisableFog()
{
    if (m_Fog.fogMode == kFogDisabled)
        return;
    gGL.glFogf(GL_FOG_DENSITY, 0.0f);
    gGL.glDisable(GL_FOG);
    m_Fog.fogMode = kFogDisabled;
    // Matches the density just given to GL, so EnableFog sees a nonzero density as a change and
    // sends it again.
    m_Fog.density = 0.0f;
}

VBO* GfxDeviceGLES::CreateVBO()
{
    // The base constructor puts the buffer on the list that RecreateAllVBOs walks, and deleting it
    // in DeleteVBO takes it off again.
    return new GLESVBO(*this);
}

void GfxDeviceGLES::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO& GfxDeviceGLES::GetDynamicVBO()
{
    // Made on first use and again after InvalidateState has freed it. Callers should ask each time
    // instead of keeping the reference, which also ends with DestroyRenderSurface and
    // ReloadResources.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = new DynamicGLESVBO(*this);
    return *m_DynamicVBO;
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID textureID, int width, int height, int format,
                                                            bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes)
{
    return CreateRenderColorSurfaceGLES(*this, textureID, width, height, format, isPowerOfTwo, isCube, mipMaps, outBytes);
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID textureID, int width, int height, int depthFormat,
                                                            bool isPowerOfTwo, bool shadowMap, int& outBytes)
{
    return CreateRenderDepthSurfaceGLES(*this, textureID, width, height, depthFormat, isPowerOfTwo, shadowMap, outBytes);
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& surface, int bytes)
{
    if (surface == nullptr)
        return;
    DestroyRenderSurfaceGLES(*this, surface);
    frameStats.renderTextureBytes -= bytes;
    // A full reset, so matrices, lights, fog and textures have to be set again after a surface is
    // destroyed. A null surface returns before this and disturbs nothing.
    InvalidateState();
}

bool GfxDeviceGLES::SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face)
{
    if (!SetRenderTargetsGLES(*this, color, depth, face))
        return false;
    // SetBlendState forces the colour mask to 0 on a depth-type target, so the same state object
    // can need a different mask on the new target. Forgetting it makes the next call work the mask
    // out again.
    m_CurrBlendState = nullptr;
    return true;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveColorSurface() const
{
    return GetActiveColorSurfaceGLES();
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveDepthSurface() const
{
    return GetActiveDepthSurfaceGLES();
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                                    int format, int mipCount, uint8_t, int skipMipLevels, int)
{
    UploadTexture2DGLES(*this, texture, dimension, data, width, height, format, mipCount, skipMipLevels);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                           int width, int height, int format)
{
    UploadTextureSubData2DGLES(*this, texture, data, mipLevel, x, y, width, height, format);
}

void GfxDeviceGLES::UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, uint8_t)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, uint8_t)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

bool GfxDeviceGLES::IsTextureValid(TextureID texture) const
{
    return gGL.glIsTexture(texture) == GL_TRUE;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    gGL.glDeleteTextures(1, &texture);
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        GLESTextureUnitState& state = m_State.textures[unit];
        // GL unbinds a deleted texture and may give its number to a new one. A unit that still
        // remembered the number would make SetTexture take the new texture for the one already
        // bound, so disabled units are cleared as well.
        if (state.textureID != static_cast<int>(texture))
            continue;
        state.textureID = kGLESUnset;
        state.enabled = false;
        UpdateTexGenMasks(unit);
    }
}

void GfxDeviceGLES::ReportFrameStats()
{
    const GfxPlatformHooks& platform = GetGfxPlatformHooks();
    if (platform.publishFrameStats != nullptr)
        platform.publishFrameStats(frameStats);
}

void GfxDeviceGLES::FinishRendering()
{
    // Blocks the calling thread until GL has completed the commands issued so far.
    gGL.glFinish();
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // The limit is the number of coordinate sets, not the number of units the device has.
    // Coordinates for a unit the device lacks are accepted here, and ImmediateEnd passes no array
    // for them.
    if (unit < 0 || unit >= kMaxSupportedTextureCoords)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    GfxDevice::ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceGLES::ImmediateEnd()
{
    std::vector<ImmediateVertexData>& vertices = m_Immediate.vertices;
    if (vertices.empty())
        return;
    // The pointers below step through memory by this record size and take each unit's coordinates
    // as two floats, 8 bytes apart: unit 3 starts 24 bytes into texCoords. A change to the record
    // has to be matched here.
    static_assert(sizeof(ImmediateVertexData) == 92, "immediate vertices are 92-byte records");
    const GLsizei stride = sizeof(ImmediateVertexData);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());

    // With no buffer bound, GL reads the pointers below as memory addresses. With one bound, it
    // would take them as offsets into that buffer.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glEnableClientState(GL_VERTEX_ARRAY);
    gGL.glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ImmediateVertexData, vertex));
    gGL.glEnableClientState(GL_NORMAL_ARRAY);
    gGL.glNormalPointer(GL_FLOAT, stride, base + offsetof(ImmediateVertexData, normal));
    gGL.glEnableClientState(GL_COLOR_ARRAY);
    gGL.glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ImmediateVertexData, color));
    for (int unit = 0; unit < gGraphicsCaps.maxTextureUnits && unit < kMaxSupportedTextureUnits; ++unit)
    {
        gGL.glClientActiveTexture(GL_TEXTURE0 + unit);
        gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ImmediateVertexData, texCoords) + 8 * unit);
    }
    BeforeDrawCall(true);

    DrawImmediateVertices(m_Immediate.mode, static_cast<int>(vertices.size()), m_ImmediateQuadIndices, frameStats);
    // The arrays point into the vector's memory, so they are reset before the vector is touched.
    // Clearing keeps its capacity, so a later batch of the same size needs no new allocation.
    ResetClientArrays();
    vertices.clear();
}

bool GfxDeviceGLES::ReadbackPixels(int x, int y, int width, int height, uint8_t* dest)
{
    // The destination needs four bytes per pixel: 100 by 50 pixels take 20000 bytes. Rows arrive
    // from the bottom up, and at GL's default pack alignment there is no padding between them.
    gGL.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, dest);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    return ReadbackImageGLES(image, x, y, width, height, destX, destY);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                          int width, int height)
{
    GrabIntoRenderTextureGLES(*this, color, depth, x, y, width, height);
}

// Loads the texture matrix of each enabled unit just before a draw. Core GL ES 1.1 has no
// coordinate generation, so the generated modes feed positions or normals in as texture
// coordinates and let this matrix turn them into the real ones. The view, world and unit settings
// must therefore be final when this is called.
void GfxDeviceGLES::BeforeDrawCall(bool)
{
    // The matrix mode is switched only when a first matrix is really loaded, so a draw whose units
    // all hold the identity already makes no GL calls here.
    bool textureMatrixMode = false;
    auto selectTextureMatrix = [&](int unit) {
        ActivateTextureUnit(unit);
        if (!textureMatrixMode)
        {
            gGL.glMatrixMode(GL_TEXTURE);
            textureMatrixMode = true;
        }
    };
    const int units = std::min(gGraphicsCaps.maxTextureUnits, static_cast<int>(kMaxSupportedTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        GLESTextureUnitState& state = m_State.textures[unit];
        if (!state.enabled)
            continue;
        switch (state.texGen)
        {
        case kTexGenSphereMap:
        {
            // The normals come in as coordinates: eye-space normals from
            // -1..1 to 0..1.
            Matrix4x4f rotation;
            MultiplyMatrices4x4(&m_View, &m_World, &rotation);
            // Normals are directions, so the translation must not shift them.
            rotation.SetPosition(Vector3f(0, 0, 0));
            // The scale is measured on the x axis alone, which stands for a uniform scale, and
            // divided out. An object scaled by 2 gives s = 0.25: a normal of 1 along x becomes 2
            // after the rotation, 0.5 after scaling and 1 after the offset, while -1 ends at 0. A
            // zero scale gives 0.5 throughout instead of a division by zero.
            const float length = Magnitude(rotation.GetAxisX());
            const float s = length != 0.0f ? 0.5f / length : 0.0f;
            Matrix4x4f scaleOffset;
            scaleOffset.SetScale(Vector3f(s, s, 0.0f));
            scaleOffset.SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
            Matrix4x4f temp, matrix;
            // Read from right to left, the product first rotates the normal into eye space, then
            // maps it to 0..1, and last applies the unit's own matrix.
            MultiplyMatrices4x4(&state.matrix, &scaleOffset, &temp);
            MultiplyMatrices4x4(&temp, &rotation, &matrix);
            selectTextureMatrix(unit);
            gGL.glLoadMatrixf(matrix.GetPtr());
            state.identityLoaded = false;
            break;
        }
        case kTexGenEyeLinear:
        {
            // The positions come in as coordinates.
            Matrix4x4f worldView, matrix;
            MultiplyMatrices4x4(&m_View, &m_World, &worldView);
            MultiplyMatrices4x4(&state.matrix, &worldView, &matrix);
            selectTextureMatrix(unit);
            gGL.glLoadMatrixf(matrix.GetPtr());
            // Clears the note that GL holds the identity, so a later switch to plain coordinates
            // loads it again. This matrix is rebuilt for each draw, as the view or world may have
            // changed since the last one.
            state.identityLoaded = false;
            break;
        }
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
            ErrorString("TexGen cube modes are not supported by OpenGLES!");
            selectTextureMatrix(unit);
            gGL.glLoadIdentity();
            state.identityLoaded = true;
            break;
        default:
            // Object-space generation comes here too, because untransformed positions need only
            // the unit's own matrix. Only the identity is remembered as loaded; any other matrix
            // is sent again at each draw.
            if (state.identityMatrix && state.identityLoaded)
                break;
            selectTextureMatrix(unit);
            if (state.identityMatrix)
                gGL.glLoadIdentity();
            else
                gGL.glLoadMatrixf(state.matrix.GetPtr());
            state.identityLoaded = state.identityMatrix;
            break;
        }
    }
    if (textureMatrixMode)
        gGL.glMatrixMode(GL_MODELVIEW);
}

bool GfxDeviceGLES::IsTexGenFromPosition(int unit) const
{
    // The range is tested before the shift, since shifting by a negative amount or by the full
    // width is undefined.
    return unit >= 0 && unit < kMaxSupportedTextureUnits && (m_State.texGenPositionMask & (1u << unit)) != 0;
}

bool GfxDeviceGLES::IsTexGenFromNormal(int unit) const
{
    return unit >= 0 && unit < kMaxSupportedTextureUnits && (m_State.texGenNormalMask & (1u << unit)) != 0;
}

void GfxDeviceGLES::ReloadResources()
{
    // Textures and render textures rebuild themselves through their own
    // code; the device owns the buffers.
    RecreateAllVBOs();
    // Comes second so that the reset also covers GL bindings changed while the buffers were
    // rebuilt. It frees the dynamic buffer as well, which is not on the VBO list and is made anew
    // on its next use.
    InvalidateState();
}

int GfxDeviceGLES::GetDefaultRenderTextureFormat() const
{
    return GetDefaultRenderTextureFormatGLES();
}
