#pragma once
// What the two OpenGL ES devices (Runtime/GfxDevice/opengles for 1.1,
// Runtime/GfxDevice/GLES20 for 2.0) do alike: the GL calls of state both
// APIs share, compared with each device's own cache first, and small pieces
// of buffer and query work.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/TextureFormat.h"

// The renderer, vendor and version strings into the capabilities (the
// fallbacks where GL gives none), printed to the console with the extension
// list; answers the extension string (null when GL gives none).
const char* ProbeGLStrings(const char* rendererFallback, const char* vendorFallback, const char* versionFallback);
// Anisotropic filtering and its largest level (1 without the extension).
void ProbeGLAnisotropy(bool hasExtension);
// glGetIntegerv of one value; the fallback when GL leaves it alone.
GLint GetGLInteger(GLenum name, GLint fallback);

// The viewport and the scissor rectangle, and whether the scissor test is
// on (-1 unknown).
struct GLRectangles
{
    int viewport[4] = {0, 0, 0, 0};
    int scissor[4] = {0, 0, 0, 0};

    void Reset();
    void SetViewport(int x, int y, int width, int height);
    // Enables the test when the cache says it is not on.
    void SetScissor(int& scissorEnabled, int x, int y, int width, int height);
    static void DisableScissor(int& scissorEnabled);
};

// Clears what the flags ask for; colour only where `colorAllowed`. Clearing
// colour forces all four channels on, clearing depth forces depth writes on,
// and the caches follow. Answers which state pointers the device must
// forget: bit 0 blend, bit 1 depth.
enum
{
    kGLForgetBlendState = 1,
    kGLForgetDepthState = 2,
};
int ClearGLBuffers(uint32_t clearFlags, const float color[4], float depth, int stencil, bool colorAllowed,
                   int& colorWriteMask, int& depthWrite);

// Culling and polygon offset, each only when it differs from the cache.
void ApplyGLRasterState(const GfxRasterState& state, int& culling, float& offsetFactor, float& offsetUnits);

// The depth test (the GL function, and whether the test is on at all) and
// depth writes, each only when it differs from the cache.
void ApplyGLDepthState(unsigned int function, bool testOn, bool write, int& cachedFunction, int& cachedWrite);

// Wrap, magnification and minification (mipmapped when the texture has
// mipmaps) of the texture bound to the target; anisotropy where the
// capabilities have it.
void ApplyGLTextureParams(GLenum target, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel, bool hasMipMap);

// The draw of an immediate-mode vertex list whose arrays are set up, with
// its statistics.
void DrawImmediateVertices(ImmediateMode mode, int count, const uint16_t* quadIndices, GfxDeviceStats& stats);

// glDrawElements, answering the ticks it took.
uint64_t DrawElementsTimed(GLenum mode, GLsizei count, GLenum type, const void* indices);

// The render-texture format of a colour renderbuffer's internal format, or
// 32-bit RGBA for one that is neither 16-bit format or cannot be rendered to.
int RenderTextureFormatOfRenderbuffer(GLint internalFormat);

// Whether a colour texture of the 16-bit formats can be rendered to: each
// as the colour attachment of a test framebuffer with a 16-bit depth
// renderbuffer. The framebuffer calls are those of the context's API (core
// in ES 2.0, the extension's in ES 1.1; the enumerations are the same).
struct GLFramebufferCalls
{
    decltype(GLFunctions::glGenFramebuffers) GLFunctions::*genFramebuffers;
    decltype(GLFunctions::glGenRenderbuffers) GLFunctions::*genRenderbuffers;
    decltype(GLFunctions::glBindFramebuffer) GLFunctions::*bindFramebuffer;
    decltype(GLFunctions::glBindRenderbuffer) GLFunctions::*bindRenderbuffer;
    decltype(GLFunctions::glRenderbufferStorage) GLFunctions::*renderbufferStorage;
    decltype(GLFunctions::glFramebufferTexture2D) GLFunctions::*framebufferTexture2D;
    decltype(GLFunctions::glFramebufferRenderbuffer) GLFunctions::*framebufferRenderbuffer;
    decltype(GLFunctions::glCheckFramebufferStatus) GLFunctions::*checkFramebufferStatus;
    decltype(GLFunctions::glDeleteRenderbuffers) GLFunctions::*deleteRenderbuffers;
    decltype(GLFunctions::glDeleteFramebuffers) GLFunctions::*deleteFramebuffers;
};
extern const GLFramebufferCalls kCoreFramebufferCalls;
extern const GLFramebufferCalls kOESFramebufferCalls;
void TestRenderTextureFormats(const GLFramebufferCalls& calls, bool& rgb565, bool& argb4444, bool& argb1555);

// The GL values of a texture format, alike on both APIs: internal format
// (the same as the format; 0 where GL has none), format (0 for compressed
// formats) and type, and the format uploaded in its place when GL or the GPU
// cannot take it.
struct GLESTextureFormatInfo
{
    unsigned int internalFormat;
    unsigned int format;
    unsigned int type;
    TextureFormat replacement;
};
// All zero with replacement RGBA32 for numbers GL has no entry for.
GLESTextureFormatInfo GetGLESTextureFormatInfo(TextureFormat format);
// What a texture of the format is uploaded as: itself when GL has it and the
// capabilities allow it, else its replacement. `decompress` says whether
// the data must be decompressed first; decompressing prints the family's
// console warning.
TextureFormat ChooseGLESUploadFormat(TextureFormat format, bool& decompress);
// Keeps in the capability record only the compressed formats the current
// context really takes: each one its extensions listed that the device
// uploads as itself goes up as one 4 x 4 image into a texture of its own,
// and a format GL refuses is cleared, so that its textures are decoded in
// software as on a context without the extension. The bound texture stays.
void ProbeCompressedTextureUploads();
// ARGB 4-4-4-4 words rotated left by four bits: RGBA order, as GL takes it.
void RotateARGB4444(const uint8_t* source, size_t pixels, uint8_t* destination);

// The colour storage of a render-texture format: GL format (also the
// internal format), type and bytes a pixel; false for depth formats and
// numbers without one.
struct GLESColorStorage
{
    GLenum format;
    GLenum type;
    int bytesPerPixel;
};
bool GetGLESColorStorage(int renderTextureFormat, GLESColorStorage& out);
// Whether render surfaces can be made at all, and of a size that is (not)
// a power of two.
bool CanMakeGLESRenderSurface(bool isPowerOfTwo);
// The bytes of a render surface's storage as the devices count them (an
// int): false for storage of 2 GiB or more, which no such count holds.
bool CountSurfaceBytes(int64_t bytes, int& out);
// Forgets the GL errors still pending, so that the next read of the error
// tells of what follows (a surface's storage, a query) and nothing is left
// for a later error check to find.
void DiscardGLErrors();
// A new surface record of either device with its size and format.
template <class Surface>
Surface* NewGLESRenderSurface(int width, int height, bool isPowerOfTwo, bool isColor, int format)
{
    Surface* surface = new Surface();
    surface->width = width;
    surface->height = height;
    surface->isPowerOfTwo = isPowerOfTwo;
    surface->isColor = isColor;
    surface->format = format;
    return surface;
}

// 32-bit indices as 16-bit ones; false, with `out` empty, when one does not fit.
bool ConvertIndicesTo16Bit(const uint32_t* indices, int count, std::vector<uint16_t>& out);

// The scratch memory of a dynamic vertex buffer: a vertex block (32,768
// bytes at first) and an index block (8,096 bytes at first) that only grow,
// the channel pointers of the chunk last released, and the quad index list
// for kDynamicQuadVertexLimit vertices, made on first use.
enum
{
    kDynamicQuadCount = 16380,
    kDynamicQuadVertexLimit = kDynamicQuadCount * 4,
};

class DynamicChunkScratch
{
public:
    DynamicChunkScratch();
    ~DynamicChunkScratch();
    DynamicChunkScratch(const DynamicChunkScratch&) = delete;
    DynamicChunkScratch& operator=(const DynamicChunkScratch&) = delete;

    // Room for the vertices at the stride ((maxVertices, or 8 when 0) x
    // stride, plus 4 when that is not a multiple of 8) and, when `indexed`,
    // for the indices; false when memory cannot be had.
    bool Reserve(int stride, int maxVertices, int maxIndices, bool indexed);
    // Each channel of the mask, in channel order, at its running offset
    // into the vertex block; the others null.
    void PointChannels(uint32_t channelMask);
    const uint16_t* QuadIndices();

    uint8_t* vertices;
    size_t vertexCapacity;
    uint16_t* indices;
    size_t indexCapacity;
    uint8_t* channels[kShaderChannelCount];

private:
    uint16_t* m_QuadIndices;
};

// Calls draw(streams, first, count) for each piece of a quad chunk of at
// most kDynamicQuadVertexLimit vertices, with the streams moved to the
// piece's first vertex.
template <class Draw>
void ForEachQuadPiece(uint8_t* const channels[kShaderChannelCount], int stride, int vertexCount, Draw draw)
{
    for (int first = 0; first < vertexCount; first += kDynamicQuadVertexLimit)
    {
        const int count = vertexCount - first < kDynamicQuadVertexLimit ? vertexCount - first : kDynamicQuadVertexLimit;
        uint8_t* streams[kShaderChannelCount];
        for (int c = 0; c < kShaderChannelCount; ++c)
            streams[c] = channels[c] != nullptr ? channels[c] + static_cast<size_t>(first) * stride : nullptr;
        draw(streams, first, count);
    }
}
