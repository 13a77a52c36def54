/*
 * Sends state, clears, draws and queries to OpenGL ES through the function table gGL, and keeps
 * what the context can do in gGraphicsCaps. The raster and depth calls take the device's cached
 * values by reference, skip GL where they already match and then store the new ones, so state
 * changed elsewhere must also reach those caches. ProbeCompressedTextureUploads narrows the flags
 * that ChooseGLESUploadFormat reads, so it has to run first. The GL functions need a current
 * context. DynamicChunkScratch deals in CPU memory alone: Reserve makes room, then PointChannels
 * places the channel pointers in it.
 */
#include "Runtime/GfxDevice/GLESCommon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Indexed directly by the filter mode in ApplyGLTextureParams, so the entries must stay in the
// order of that enum; the assertion below checks their number, not their order.
const GLint kMipMinFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
static_assert(sizeof(kMipMinFilters) / sizeof(kMipMinFilters[0]) == kTexFilterTrilinear + 1,
              "one mipmapped minification filter per filter mode");

// Grows a malloc block to at least the bytes needed and keeps its contents. On failure it answers
// null while the old block and its capacity stay valid, so the caller must keep its own pointer
// until it has checked the result.
void* AllocateAtLeast(void* buffer, size_t& capacity, size_t needed)
{
    if (needed <= capacity && buffer != nullptr)
        return buffer;
    // The block may move here, so pointers into the old one are stale afterwards. With a null
    // buffer realloc acts as malloc, which lets a block whose first allocation failed be made
    // later.
    void* grown = std::realloc(buffer, needed);
    if (grown == nullptr)
        return nullptr;
    capacity = needed;
    return grown;
}
const char* GLStringOr(GLenum name, const char* fallback)
{
    const GLubyte* text = gGL.glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : fallback;
}
} // namespace

// The returned string belongs to GL and must not be freed by the caller.
const char* ProbeGLStrings(const char* rendererFallback, const char* vendorFallback, const char* versionFallback)
{
    GraphicsCaps& caps = gGraphicsCaps;
    caps.rendererString = GLStringOr(GL_RENDERER, rendererFallback);
    caps.vendorString = GLStringOr(GL_VENDOR, vendorFallback);
    caps.fixedVersionString = GLStringOr(GL_VERSION, versionFallback);
    // GL has one version string to give, so both version fields hold the same text.
    caps.driverVersionString = caps.fixedVersionString;
    ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrintf("Version:  %s\n", caps.fixedVersionString.c_str());
    // The driver's extension list is one line of thousands of characters:
    // only the verbose console shows it; its failure is always shown.
    const char* extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else if (IsConsoleVerbose())
        ConsolePrintf("%s\n", extensions);
    return extensions;
}

void ProbeGLAnisotropy(bool hasExtension)
{
    GraphicsCaps& caps = gGraphicsCaps;
    caps.hasAnisoFilter = hasExtension;
    // Set before the early return, so a context without the extension is left with level 1 and not
    // with a value from an earlier probe.
    caps.maxAnisoLevel = 1;
    // Without the extension the query below would be an unknown enumeration and leave a GL error
    // pending.
    if (!hasExtension)
        return;
    GLfloat aniso = 1.0f;
    gGL.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    caps.maxAnisoLevel = static_cast<int>(aniso);
}

// GL writes nothing when it rejects the name, so the fallback put in first survives. Only for
// names that yield a single integer: one such as GL_VIEWPORT writes four and would overrun the
// local.
GLint GetGLInteger(GLenum name, GLint fallback)
{
    GLint value = fallback;
    gGL.glGetIntegerv(name, &value);
    return value;
}

// Touches the record only; GL keeps its own rectangles until the next SetViewport or SetScissor.
void GLRectangles::Reset()
{
    std::fill(viewport, viewport + 4, 0);
    std::fill(scissor, scissor + 4, 0);
}

// Sent to GL on each call without a comparison, so it also puts right a viewport that was changed
// behind the record.
void GLRectangles::SetViewport(int x, int y, int width, int height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    gGL.glViewport(x, y, width, height);
}

void GLRectangles::SetScissor(int& scissorEnabled, int x, int y, int width, int height)
{
    // Unknown (-1) counts as not on, so the first call after the cache is invalidated enables the
    // test again.
    if (scissorEnabled != 1)
    {
        gGL.glEnable(GL_SCISSOR_TEST);
        scissorEnabled = 1;
    }
    scissor[0] = x;
    scissor[1] = y;
    scissor[2] = width;
    scissor[3] = height;
    gGL.glScissor(x, y, width, height);
}

void GLRectangles::DisableScissor(int& scissorEnabled)
{
    if (scissorEnabled == 1)
    {
        gGL.glDisable(GL_SCISSOR_TEST);
        scissorEnabled = 0;
    }
}

// glClear obeys the colour and depth write masks, so a mask left closed by earlier drawing would
// silently keep the old contents. The masks are therefore opened first, and the returned bits tell
// the device that its current blend or depth state no longer describes GL.
int ClearGLBuffers(uint32_t clearFlags, const float color[4], float depth, int stencil, bool colorAllowed,
                   int& colorWriteMask, int& depthWrite)
{
    int forget = 0;
    GLbitfield buffers = 0;
    // A colour request without colorAllowed is dropped whole: neither the mask nor the clear
    // colour is touched, and depth and stencil are still cleared.
    if ((clearFlags & kGfxClearColor) && colorAllowed)
    {
        if (colorWriteMask != kColorWriteAll)
        {
            gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            colorWriteMask = kColorWriteAll;
            // Reported only when the mask really changed; with all channels already on, the blend
            // state still holds.
            forget |= kGLForgetBlendState;
        }
        gGL.glClearColor(color[0], color[1], color[2], color[3]);
        buffers |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // Sent whatever the cache says, and the depth state is reported as forgotten each time,
        // unlike the colour mask above.
        gGL.glDepthMask(GL_TRUE);
        depthWrite = GL_TRUE;
        forget |= kGLForgetDepthState;
        gGL.glClearDepthf(depth);
        buffers |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gGL.glClearStencil(stencil);
        buffers |= GL_STENCIL_BUFFER_BIT;
    }
    // One call for all the buffers gathered above. With no flag set the mask is 0 and the call
    // clears nothing.
    gGL.glClear(buffers);
    return forget;
}

void ApplyGLRasterState(const GfxRasterState& state, int& culling, float& offsetFactor, float& offsetUnits)
{
    if (state.cullMode != culling)
    {
        switch (state.cullMode)
        {
        case kCullFront:
            gGL.glCullFace(GL_FRONT);
            gGL.glEnable(GL_CULL_FACE);
            break;
        case kCullBack:
            gGL.glCullFace(GL_BACK);
            gGL.glEnable(GL_CULL_FACE);
            break;
        // Any mode other than front or back turns culling off. The face last given to glCullFace
        // stays in GL, which does no harm because both cases above set it again before enabling.
        default:
            gGL.glDisable(GL_CULL_FACE);
            break;
        }
        culling = state.cullMode;
    }
    const float factor = state.slopeScaledDepthBias;
    const float units = static_cast<float>(state.depthBias);
    // Factor and units go to GL together, so a change of either sends both.
    if (factor != offsetFactor || units != offsetUnits)
    {
        gGL.glPolygonOffset(factor, units);
        // An offset of zero on both counts has no effect, so the fill offset is switched off; a
        // single non-zero value, such as factor 0 with units 1, keeps it on.
        if (factor == 0.0f && units == 0.0f)
            gGL.glDisable(GL_POLYGON_OFFSET_FILL);
        else
            gGL.glEnable(GL_POLYGON_OFFSET_FILL);
        offsetFactor = factor;
        offsetUnits = units;
    }
}

// testOn is looked at only when the function differs from the cached one. A change of testOn alone
// sends nothing, so the function value passed in has to differ between test on and test off.
void ApplyGLDepthState(unsigned int function, bool testOn, bool write, int& cachedFunction, int& cachedWrite)
{
    if (static_cast<int>(function) != cachedFunction)
    {
        if (!testOn)
        {
            gGL.glDisable(GL_DEPTH_TEST);
        }
        else
        {
            gGL.glDepthFunc(function);
            gGL.glEnable(GL_DEPTH_TEST);
        }
        // Stored in the disabled case too, so repeating the same disabled state costs no GL call.
        cachedFunction = static_cast<int>(function);
    }
    const int writeValue = write ? GL_TRUE : GL_FALSE;
    if (writeValue != cachedWrite)
    {
        gGL.glDepthMask(static_cast<GLboolean>(writeValue));
        cachedWrite = writeValue;
    }
}

// Works on whatever texture is bound to the target at the time, so the caller binds it first.
void ApplyGLTextureParams(GLenum target, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel, bool hasMipMap)
{
    // Without the extension the parameter name is unknown to GL. With it, the request is capped at
    // the probed limit: level 16 on a GPU with a limit of 8 becomes 8.
    if (gGraphicsCaps.hasAnisoFilter)
        gGL.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            static_cast<float>(std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel)));
    // Every wrap mode other than clamp repeats.
    const GLint wrapMode = wrap == kTexWrapClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    // Trilinear without mipmaps is plain linear.
    const GLint plain = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    // Magnification has no mipmapped filters in GL, so it takes the plain one even for trilinear.
    gGL.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, plain);
    // A texture without mipmaps must keep the plain filter: with a mipmapped one GL treats it as
    // incomplete and it does not sample properly. The range test also keeps an unexpected filter
    // value from indexing outside the table.
    GLint minFilter = plain;
    if (hasMipMap && filter >= kTexFilterNearest && filter <= kTexFilterTrilinear)
        minFilter = kMipMinFilters[filter];
    gGL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
}

// The caller has the vertex arrays bound; quadIndices is read for quads alone. The time recorded
// is what the CPU spent issuing the call, not what the GPU spent drawing.
void DrawImmediateVertices(ImmediateMode mode, int count, const uint16_t* quadIndices, GfxDeviceStats& stats)
{
    int primitives = 0;
    int triangles = 0;
    const uint64_t start = GetGfxTimerTicks();
    switch (mode)
    {
    case kImmediateTriangles:
        gGL.glDrawArrays(GL_TRIANGLES, 0, count);
        primitives = triangles = count / 3;
        break;
    case kImmediateTriangleStrip:
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        // Each vertex after the second adds a triangle: 5 vertices give 3. The lower bound keeps a
        // list of 0 or 1 vertices from counting as negative.
        primitives = triangles = std::max(count - 2, 0);
        break;
    case kImmediateQuads:
        // Each quad of 4 vertices becomes 2 triangles, or 6 indices: 8 vertices give 8 / 2 * 3 =
        // 12 indices and 4 triangles.
        gGL.glDrawElements(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, quadIndices);
        primitives = triangles = count / 2;
        break;
    case kImmediateLines:
        gGL.glDrawArrays(GL_LINES, 0, count);
        // Lines count as primitives but leave the triangle count at 0.
        primitives = count / 2;
        break;
    }
    RecordDrawCall(stats, triangles, count, primitives, GetGfxTimerTicks() - start);
}

// Measures the CPU time of the call; the GPU may carry out the draw later.
uint64_t DrawElementsTimed(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    const uint64_t start = GetGfxTimerTicks();
    gGL.glDrawElements(mode, count, type, indices);
    return GetGfxTimerTicks() - start;
}

// The answer is checked against the capabilities, so those flags must be filled in before this is
// asked.
int RenderTextureFormatOfRenderbuffer(GLint internalFormat)
{
    int format = kRTFormatARGB32;
    switch (internalFormat)
    {
    case GL_RGBA4: format = kRTFormatARGB4444; break;
    case GL_RGB5_A1: format = kRTFormatARGB1555; break;
    case GL_RGB565: format = kRTFormatRGB565; break;
    default: break;
    }
    return gGraphicsCaps.supportsRenderTextureFormat[format] ? format : kRTFormatARGB32;
}

// Entries are matched to the struct's fields by position. Several share a signature, such as the
// two generate calls, so the compiler would not notice them swapped. They name members of
// GLFunctions, not loaded addresses, so the table does not depend on when gGL is filled.
const GLFramebufferCalls kCoreFramebufferCalls = {
    &GLFunctions::glGenFramebuffers, &GLFunctions::glGenRenderbuffers, &GLFunctions::glBindFramebuffer,
    &GLFunctions::glBindRenderbuffer, &GLFunctions::glRenderbufferStorage, &GLFunctions::glFramebufferTexture2D,
    &GLFunctions::glFramebufferRenderbuffer, &GLFunctions::glCheckFramebufferStatus,
    &GLFunctions::glDeleteRenderbuffers, &GLFunctions::glDeleteFramebuffers,
};
const GLFramebufferCalls kOESFramebufferCalls = {
    &GLFunctions::glGenFramebuffersOES, &GLFunctions::glGenRenderbuffersOES, &GLFunctions::glBindFramebufferOES,
    &GLFunctions::glBindRenderbufferOES, &GLFunctions::glRenderbufferStorageOES, &GLFunctions::glFramebufferTexture2DOES,
    &GLFunctions::glFramebufferRenderbufferOES, &GLFunctions::glCheckFramebufferStatusOES,
    &GLFunctions::glDeleteRenderbuffersOES, &GLFunctions::glDeleteFramebuffersOES,
};

// Answers through the three references, each overwritten whatever it held. One texture is given
// new storage for each format in turn, while the 8 x 8 depth renderbuffer is shared, since the
// attachments must agree in size.
void TestRenderTextureFormats(const GLFramebufferCalls& calls, bool& rgb565, bool& argb4444, bool& argb1555)
{
    GLint previousFramebuffer = 0;
    GLint previousRenderbuffer = 0;
    // Kept so that the caller's framebuffer and renderbuffer can be bound again at the end; the
    // screen's framebuffer need not be number 0 on every platform.
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    gGL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    GLuint framebuffer = 0, renderbuffer = 0, texture = 0;
    (gGL.*calls.genFramebuffers)(1, &framebuffer);
    (gGL.*calls.genRenderbuffers)(1, &renderbuffer);
    gGL.glGenTextures(1, &texture);
    (gGL.*calls.bindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    (gGL.*calls.bindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
    (gGL.*calls.renderbufferStorage)(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);

    struct Candidate
    {
        GLenum format;
        GLenum type;
        bool* result;
    };
    const Candidate candidates[] = {
        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, &rgb565},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, &argb4444},
        {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, &argb1555},
    };
    for (const Candidate& candidate : candidates)
    {
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
        // GL's default minification filter expects mipmaps, and this texture has only level 0.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, candidate.format, 8, 8, 0, candidate.format, candidate.type, nullptr);
        (gGL.*calls.framebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        (gGL.*calls.framebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
        *candidate.result = (gGL.*calls.checkFramebufferStatus)(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    (gGL.*calls.framebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    (gGL.*calls.framebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    (gGL.*calls.bindFramebuffer)(GL_FRAMEBUFFER, previousFramebuffer);
    (gGL.*calls.bindRenderbuffer)(GL_RENDERBUFFER, previousRenderbuffer);
    // Deleted only after the attachments are taken off and the earlier framebuffer is bound again,
    // so that nothing still refers to the test objects.
    gGL.glDeleteTextures(1, &texture);
    (gGL.*calls.deleteRenderbuffers)(1, &renderbuffer);
    (gGL.*calls.deleteFramebuffers)(1, &framebuffer);
}

// An empty result does not by itself mean failure: a count of 0 or less also leaves the list empty
// but answers true, so callers must go by the return value.
bool ConvertIndicesTo16Bit(const uint32_t* indices, int count, std::vector<uint16_t>& out)
{
    out.resize(std::max(count, 0));
    for (int i = 0; i < count; ++i)
    {
        // 65535 still fits; 65536 would wrap to 0 and draw the wrong vertex, so the whole list is
        // refused.
        if (indices[i] > 0xFFFF)
        {
            out.clear();
            return false;
        }
        out[i] = static_cast<uint16_t>(indices[i]);
    }
    return true;
}

// Each capacity is worked out from its pointer, which relies on the pointers being declared before
// the capacities in the class. A failed allocation records capacity 0, and Reserve then tries
// again. Both capacities are in bytes, so the index block starts with room for 4,048 indices.
DynamicChunkScratch::DynamicChunkScratch()
    : vertices(static_cast<uint8_t*>(std::malloc(32768)))
    , vertexCapacity(vertices != nullptr ? 32768 : 0)
    , indices(static_cast<uint16_t*>(std::malloc(8096)))
    , indexCapacity(indices != nullptr ? 8096 : 0)
    , channels()
    , m_QuadIndices(nullptr)
{
}

DynamicChunkScratch::~DynamicChunkScratch()
{
    // The two blocks come from malloc and realloc and the quad list from new[], so each needs its
    // own way of release. Null is fine for all three.
    std::free(vertices);
    std::free(indices);
    delete[] m_QuadIndices;
}

// A block may move when it grows, so the pointers in channels are stale after this until
// PointChannels runs again. If only the index block fails, the answer is false but the grown
// vertex block is kept and still owned.
bool DynamicChunkScratch::Reserve(int stride, int maxVertices, int maxIndices, bool indexed)
{
    // Widened before multiplying, so a large chunk does not overflow int.
    size_t needed = static_cast<size_t>(stride) * (maxVertices > 0 ? maxVertices : 8);
    // With a stride that is a multiple of 4 this rounds up to a multiple of 8: 3 vertices of 12
    // bytes make 36, which becomes 40.
    if (needed % 8 != 0)
        needed += 4;
    void* grownVertices = AllocateAtLeast(vertices, vertexCapacity, needed);
    if (grownVertices == nullptr)
        return false;
    vertices = static_cast<uint8_t*>(grownVertices);
    if (!indexed || maxIndices <= 0)
        return true;
    // Two bytes an index, because the capacity is counted in bytes.
    void* grownIndices = AllocateAtLeast(indices, indexCapacity, static_cast<size_t>(maxIndices) * 2);
    if (grownIndices == nullptr)
        return false;
    indices = static_cast<uint16_t*>(grownIndices);
    return true;
}

// The offsets place the channels side by side within one interleaved vertex. If channel 0 took 12
// bytes and the mask were binary 101, channel 0 would start at 0, channel 1 would be null and
// channel 2 would start at 12.
void DynamicChunkScratch::PointChannels(uint32_t channelMask)
{
    size_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (channelMask & (1u << c))
        {
            channels[c] = vertices + offset;
            offset += GetVertexChannelSize(c);
        }
        else
        {
            channels[c] = nullptr;
        }
    }
}

const uint16_t* DynamicChunkScratch::QuadIndices()
{
    if (m_QuadIndices == nullptr)
    {
        // 16,380 quads use 65,520 vertices, so the highest index is 65,519 and fits 16 bits. The
        // list holds 98,280 indices, and it stays with the object until the destructor, so callers
        // must not free it.
        m_QuadIndices = new uint16_t[kDynamicQuadCount * 6];
        FillQuadIndices(m_QuadIndices, kDynamicQuadCount);
    }
    return m_QuadIndices;
}

namespace
{
// A format the capabilities turn off goes up as RGBA 32-bit instead.
GLESTextureFormatInfo MakeUncompressed(GLenum internalFormat, GLenum format, GLenum type)
{
    return {internalFormat, format, type, kTexFormatRGBA32};
}

GLESTextureFormatInfo MakeCompressed(GLenum internalFormat)
{
    return {internalFormat, 0, 0, kTexFormatRGBA32};
}

// Internal format 0 marks a format GL has no values for; ChooseGLESUploadFormat then takes the
// replacement whatever the capabilities say.
GLESTextureFormatInfo MakeReplaced(TextureFormat replacement)
{
    return {0, 0, 0, replacement};
}

// The console line a compressed family prints when it is decompressed;
// null for the families that decompress silently.
const char* DecompressionWarning(TextureFormat format)
{
    // The range tests here and for DXT rely on each family's formats standing next to each other
    // in the enum.
    if (format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA)
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format == kTexFormatETC1RGB)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == kTexFormatATCRGB || format == kTexFormatATCRGBA)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    return nullptr;
}
} // namespace

GLESTextureFormatInfo GetGLESTextureFormatInfo(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return MakeUncompressed(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
    case kTexFormatARGB4444: return MakeUncompressed(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case kTexFormatRGB24: return MakeUncompressed(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
    case kTexFormatRGBA32: return MakeUncompressed(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    case kTexFormatARGB32: return MakeReplaced(kTexFormatRGBA32);
    case kTexFormatRGBAFloat: return MakeReplaced(kTexFormatRGBA32);
    case kTexFormatRGB565: return MakeUncompressed(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case kTexFormat8: return MakeReplaced(kTexFormatRGB24);
    case kTexFormat9: return MakeReplaced(kTexFormatAlpha8);
    case kTexFormatDXT1: return MakeCompressed(GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    case kTexFormatDXT3: return MakeCompressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
    case kTexFormatDXT5: return MakeCompressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    case kTexFormatPVRTC2RGB: return MakeCompressed(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG);
    case kTexFormatPVRTC2RGBA: return MakeCompressed(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG);
    case kTexFormatPVRTC4RGB: return MakeCompressed(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG);
    case kTexFormatPVRTC4RGBA: return MakeCompressed(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
    case kTexFormatETC1RGB: return MakeCompressed(GL_ETC1_RGB8_OES);
    // Also takes in numbers outside the enum, so this can be called before the format is checked.
    // The ATC formats end here too, so they are decompressed.
    default: return MakeReplaced(kTexFormatRGBA32);
    }
}

// A result that differs from the format asked for means that the data must be converted before
// upload. With DXT1 turned off, decompress is true and the answer is RGBA32; for ARGB32 the answer
// is also RGBA32 but decompress stays false.
TextureFormat ChooseGLESUploadFormat(TextureFormat format, bool& decompress)
{
    decompress = false;
    const GLESTextureFormatInfo info = GetGLESTextureFormatInfo(format);
    // The range is tested first because the format indexes the capability array.
    const bool uploadable = format >= 0 && format < kTextureFormatCount && gGraphicsCaps.supportsTextureFormat[format];
    if (info.internalFormat != 0 && uploadable)
        return format;
    if (IsCompressedTextureFormat(format))
    {
        decompress = true;
        if (const char* warning = DecompressionWarning(format))
            ConsolePrintf("%s", warning);
    }
    return info.replacement;
}

// Can only clear flags, never set them, so the extension list must have been read into the
// capabilities beforehand.
void ProbeCompressedTextureUploads()
{
    GLint bound = 0;
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    for (int format = 0; format < kTextureFormatCount; ++format)
    {
        // Only the formats the device would upload as themselves.
        bool& listed = gGraphicsCaps.supportsTextureFormat[format];
        const GLESTextureFormatInfo info = GetGLESTextureFormatInfo(format);
        if (!listed || !IsCompressedTextureFormat(format) || info.internalFormat == 0)
            continue;
        // A driver may list a format that its API's upload then refuses:
        // what it does with one image is what counts.
        const std::vector<uint8_t> image(static_cast<size_t>(GetTextureImageSize(4, 4, format)), 0);
        GLuint texture = 0;
        // An older error still pending would otherwise be read below and blamed on this upload.
        DiscardGLErrors();
        gGL.glGenTextures(1, &texture);
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
        gGL.glCompressedTexImage2D(GL_TEXTURE_2D, 0, info.internalFormat, 4, 4, 0, static_cast<GLsizei>(image.size()),
                                   image.data());
        listed = gGL.glGetError() == GL_NO_ERROR;
        // Bound again before the delete, since deleting a bound texture would leave GL with
        // binding 0. Doing so in each round lets the binding be read just once, before the loop.
        gGL.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        gGL.glDeleteTextures(1, &texture);
    }
}

// The top four bits move to the bottom: the word 0xF123 becomes 0x123F. Each word is read whole
// before it is written, so source and destination may be the same buffer.
void RotateARGB4444(const uint8_t* source, size_t pixels, uint8_t* destination)
{
    for (size_t i = 0; i < pixels; ++i)
    {
        uint16_t word;
        // Copied by bytes because the source need not be aligned for 16-bit access.
        std::memcpy(&word, source + i * 2, 2);
        word = static_cast<uint16_t>((word << 4) | (word >> 12));
        std::memcpy(destination + i * 2, &word, 2);
    }
}

// On false, out is left as it was, so it must not be read then.
bool GetGLESColorStorage(int renderTextureFormat, GLESColorStorage& out)
{
    switch (renderTextureFormat)
    {
    case kRTFormatARGB32: out = {GL_RGBA, GL_UNSIGNED_BYTE, 4}; return true;
    case kRTFormatRGB565: out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
    case kRTFormatARGB4444: out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2}; return true;
    case kRTFormatARGB1555: out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2}; return true;
    default: return false;
    }
}

bool CanMakeGLESRenderSurface(bool isPowerOfTwo)
{
    return gGraphicsCaps.hasRenderToTexture && (isPowerOfTwo || gGraphicsCaps.npotSupport != 0);
}

// Takes 64 bits so that the product can be formed without overflow before it is tested: 32768 x
// 16384 x 4 is 2,147,483,648, one more than an int holds, and is refused. On false, out keeps its
// old value.
bool CountSurfaceBytes(int64_t bytes, int& out)
{
    if (bytes < 0 || bytes > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(bytes);
    return true;
}

// Each glGetError call hands back and clears one recorded error, and a context may hold several,
// hence the loop.
void DiscardGLErrors()
{
    // A context that lost its device answers with an error for ever: stop at some point.
    for (int i = 0; i < 32 && gGL.glGetError() != GL_NO_ERROR; ++i)
    {
    }
}
