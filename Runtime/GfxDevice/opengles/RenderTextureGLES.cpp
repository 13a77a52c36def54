/*
 * Creates, binds and destroys the render surfaces of the ES 1.1 device, copies the screen into
 * them and reads pixels back into images. A single framebuffer object, made on demand, serves the
 * surfaces: SetRenderTargetsGLES swaps their textures or renderbuffers in and out of its
 * attachments. gTargets holds that object's name, the screen's framebuffer and the active pair,
 * and the functions here share it. The screen's framebuffer is learned from GL's binding, so it
 * must still be bound at the first real target change. Textures are bound through the device,
 * which keeps its cache of bindings in step with GL.
 */
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"

#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// What is bound now, kept on the CPU so that redundant changes are cut short and the outgoing
// target is known. The default values describe the screen with nothing yet asked of GL.
struct RenderTargetState
{
    // Borrowed pointers, null for the screen. DestroyRenderSurfaceGLES must switch away from a
    // surface before deleting it, or these would dangle.
    RenderSurfaceGLES* activeColor = nullptr;
    RenderSurfaceGLES* activeDepth = nullptr;
    int activeFace = 0;
    // A separate flag because 0 is itself a valid framebuffer name and can't mean "not asked yet".
    bool screenFramebufferKnown = false;
    GLuint screenFramebuffer = 0;
    GLuint framebuffer = 0;
};
RenderTargetState gTargets;

// Generates the shared framebuffer's name once; later calls do nothing. Without render-to-texture
// support the name stays 0.
void EnsureFramebuffer()
{
    if (gTargets.framebuffer == 0 && gGraphicsCaps.hasRenderToTexture)
        gGL.glGenFramebuffersOES(1, &gTargets.framebuffer);
}

// The bound framebuffer; the screen's when GL cannot say.
GLuint GetCurrentFramebuffer()
{
    // Errors left by earlier calls are dropped first, so the check below sees just this query's
    // outcome.
    DiscardGLErrors();
    GLint framebuffer = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
    // During the first lookup screenFramebuffer is still 0, so a failed query yields 0. Later a
    // failure yields the screen's name, which makes SetRenderTargetsGLES skip its detaching step.
    if (gGL.glGetError() != GL_NO_ERROR)
        return gTargets.screenFramebuffer;
    return static_cast<GLuint>(framebuffer);
}

// Takes whatever is bound at the first call as the screen's framebuffer and keeps it until the
// state is reset. Calling it first with the shared framebuffer bound would record the wrong name
// for good.
GLuint GetScreenFramebuffer()
{
    if (!gTargets.screenFramebufferKnown)
    {
        gTargets.screenFramebuffer = GetCurrentFramebuffer();
        gTargets.screenFramebufferKnown = true;
    }
    return gTargets.screenFramebuffer;
}

// Direct read-back of a texture-format image: the GL format and type.
bool GetReadFormat(TextureFormat format, GLenum& glFormat, GLenum& glType)
{
    switch (format)
    {
    case kTexFormatAlpha8: glFormat = GL_ALPHA; glType = GL_UNSIGNED_BYTE; return true;
    case kTexFormatRGB24: glFormat = GL_RGB; glType = GL_UNSIGNED_BYTE; return true;
    case kTexFormatRGBA32: glFormat = GL_RGBA; glType = GL_UNSIGNED_BYTE; return true;
    default: return false;
    }
}
} // namespace

// Returns null with outBytes 0 when the request can't be met. On success with a texture, outBytes
// is the size also added to the frame statistics.
RenderSurfaceHandle CreateRenderColorSurfaceGLES(GfxDeviceGLES& device, TextureID textureID, int width, int height,
                                                 int format, bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes)
{
    outBytes = 0;
    // The default is resolved before the checks, so the format it yields is tested like one the
    // caller named.
    if (format == kRTFormatDefault)
        format = GetDefaultRenderTextureFormatGLES();
    // The range tests stand before the table lookup because the format is its index.
    if (!CanMakeGLESRenderSurface(isPowerOfTwo) || isCube || format < 0 || format >= kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return nullptr;
    GLESColorStorage storage = {};
    if (!IsDepthRTFormat(format) && !GetGLESColorStorage(format, storage))
        return nullptr;
    EnsureFramebuffer();

    RenderSurfaceGLES* surface = NewGLESRenderSurface<RenderSurfaceGLES>(width, height, isPowerOfTwo, true, format);
    surface->mipMaps = mipMaps && gGraphicsCaps.hasRenderTextureMipmaps;
    // A depth-format surface in the color slot gets no texture or storage here: textureID isn't
    // recorded, outBytes stays 0 and the statistics don't change.
    if (IsDepthRTFormat(format))
        return surface;

    surface->textureID = textureID;
    device.SetTexture(0, textureID, kTexDim2D);
    DiscardGLErrors();
    // GL's default minifying filter samples mipmaps, which would leave a texture with level 0
    // alone incomplete. Nearest filtering and edge clamping work without a chain.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, storage.format, width, height, 0, storage.format, storage.type, nullptr);
    int64_t bytes = int64_t(width) * height * storage.bytesPerPixel;
    if (surface->mipMaps)
    {
        gGL.glGenerateMipmapOES(GL_TEXTURE_2D);
        // The lower levels add a quarter, a sixteenth and so on, together about a third. A 256 x
        // 256 surface at 4 bytes per pixel has 262,144 bytes in level 0 and is counted as 349,525.
        bytes += bytes / 3;
    }
    // Storage GL refused (a size past its limits), or more than a surface's
    // count holds, is no surface.
    int counted = 0;
    if (gGL.glGetError() != GL_NO_ERROR || !CountSurfaceBytes(bytes, counted))
    {
        // The caller's texture is deleted on this path too, so its ID holds no image after a null
        // return.
        device.DeleteTexture(textureID);
        delete surface;
        return nullptr;
    }
    outBytes = counted;
    device.frameStats.renderTextureBytes += outBytes;
    return surface;
}

// The depth storage is a texture when textureID is given, else a renderbuffer, else nothing for
// kDepthFormatNone. The last still yields a surface, with 0 bytes, so that it can be paired with a
// color surface: SetRenderTargetsGLES needs both handles to leave the screen.
RenderSurfaceHandle CreateRenderDepthSurfaceGLES(GfxDeviceGLES& device, TextureID textureID, int width, int height,
                                                 int depthFormat, bool isPowerOfTwo, bool, int& outBytes)
{
    outBytes = 0;
    if (!CanMakeGLESRenderSurface(isPowerOfTwo))
        return nullptr;
    EnsureFramebuffer();

    RenderSurfaceGLES* surface = NewGLESRenderSurface<RenderSurfaceGLES>(width, height, isPowerOfTwo, false, depthFormat);
    int64_t bytes = 0;
    DiscardGLErrors();
    if (textureID != 0)
    {
        surface->textureID = textureID;
        device.SetTexture(0, textureID, kTexDim2D);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                         nullptr);
        bytes = int64_t(width) * height * 2;
    }
    else if (depthFormat != kDepthFormatNone)
    {
        // Formats other than the 16-bit one get 24 bits where the context has them and fall back
        // to 16 otherwise.
        const bool deep = depthFormat != kDepthFormat16 && gGraphicsCaps.gles.hasDepth24;
        // The bound renderbuffer tells the screen's format: leave it bound.
        GLint previous = 0;
        // GetDefaultRenderTextureFormatGLES queries the bound renderbuffer while the screen is
        // active, so leaving the new one bound would make it report a depth format's storage.
        gGL.glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previous);
        gGL.glGenRenderbuffersOES(1, &surface->renderbuffer);
        gGL.glBindRenderbufferOES(GL_RENDERBUFFER_OES, surface->renderbuffer);
        gGL.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, deep ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16_OES,
                                     width, height);
        gGL.glBindRenderbufferOES(GL_RENDERBUFFER_OES, static_cast<GLuint>(previous));
        // 24-bit depth is counted as 4 bytes per pixel: 512 x 512 gives 1,048,576 bytes, against
        // 524,288 at 16 bits.
        bytes = int64_t(width) * height * (deep ? 4 : 2);
    }
    // Storage GL refused (a depth texture, which this API has not; a size
    // past its limits), or more than a surface's count holds, is no surface.
    int counted = 0;
    if (gGL.glGetError() != GL_NO_ERROR || !CountSurfaceBytes(bytes, counted))
    {
        if (surface->textureID != 0)
            device.DeleteTexture(surface->textureID);
        if (surface->renderbuffer != 0)
            gGL.glDeleteRenderbuffersOES(1, &surface->renderbuffer);
        delete surface;
        return nullptr;
    }
    outBytes = counted;
    device.frameStats.renderTextureBytes += outBytes;
    return surface;
}

// A null handle is ignored, and the caller's handle is nulled at the end, so a repeated call with
// it does nothing.
void DestroyRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(handle);
    if (surface == nullptr)
        return;
    if (surface->textureID != 0)
        device.DeleteTexture(surface->textureID);
    // If either slot holds the surface, both are given up for the screen. This has to happen
    // before the delete below, while the pointers in gTargets are still valid.
    if (surface == gTargets.activeColor || surface == gTargets.activeDepth)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // The surface is going: nothing of it is to be finished.
        if (surface == gTargets.activeColor)
            gTargets.activeColor->mipMaps = false;
        device.SetRenderTargets(nullptr, nullptr, 0);
    }
    if (surface->renderbuffer != 0)
        gGL.glDeleteRenderbuffersOES(1, &surface->renderbuffer);
    delete surface;
    handle = nullptr;
}

// Returns false when the pair and face are already active, and makes no GL call then. Both
// surfaces are needed to render off screen; if either is null the screen's framebuffer is bound.
bool SetRenderTargetsGLES(GfxDeviceGLES& device, RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int face)
{
    RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(colorHandle);
    RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(depthHandle);
    if (color == gTargets.activeColor && depth == gTargets.activeDepth && face == gTargets.activeFace)
        return false;
    // Looked up before the shared framebuffer is bound below, since the first lookup records the
    // current binding.
    const GLuint screen = GetScreenFramebuffer();
    device.frameStats.stateChanges[kGfxStatRenderTargetChanges]++;

    if (color != nullptr && depth != nullptr)
    {
        EnsureFramebuffer();
        gGL.glBindFramebufferOES(GL_FRAMEBUFFER_OES, gTargets.framebuffer);
        // A texture wins over a renderbuffer when the surface has both. With neither, texture name
        // 0 is attached, which in GL leaves the color attachment empty.
        if (color->renderbuffer != 0 && color->textureID == 0)
            gGL.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color->renderbuffer);
        else
            gGL.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, color->textureID, 0);
        if (depth->textureID != 0)
            gGL.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D, depth->textureID, 0);
        else
            gGL.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth->renderbuffer);
    }
    else
    {
        // The attachments are cleared while the shared framebuffer is still bound, so it keeps no
        // hold on the old surfaces. When the screen's own framebuffer is bound this must be
        // skipped, or the screen would lose its attachments.
        if (GetCurrentFramebuffer() != screen)
        {
            GLint type = GL_NONE;
            gGL.glGetFramebufferAttachmentParameterivOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                                         GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, &type);
            // The attachment is cleared by the call that matches its kind; an empty one, GL_NONE,
            // takes the texture path.
            if (type == GL_RENDERBUFFER_OES)
                gGL.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
            else
                gGL.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
            gGL.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
        }
        gGL.glBindFramebufferOES(GL_FRAMEBUFFER_OES, screen);
    }

    // Leaving a target with mipmaps brings its chain up to date.
    RenderSurfaceGLES* previous = gTargets.activeColor;
    // Runs before gTargets is overwritten, as it needs the outgoing color surface. It also runs
    // when that surface stays and just its depth partner changes.
    if (previous != nullptr && previous->isPowerOfTwo && previous->mipMaps)
    {
        device.SetTexture(0, previous->textureID, kTexDim2D);
        gGL.glGenerateMipmapOES(GL_TEXTURE_2D);
    }
    gTargets.activeColor = color;
    gTargets.activeDepth = depth;
    gTargets.activeFace = face;
    return true;
}

RenderSurfaceGLES* GetActiveColorSurfaceGLES()
{
    return gTargets.activeColor;
}

RenderSurfaceGLES* GetActiveDepthSurfaceGLES()
{
    return gTargets.activeDepth;
}

// False for the screen, where no color surface is active.
bool IsActiveColorSurfaceDepthGLES()
{
    return gTargets.activeColor != nullptr && IsDepthRTFormat(gTargets.activeColor->format);
}

// Follows the active color surface, or the bound renderbuffer's storage when the screen is active.
// An unknown or unsupported result becomes kRTFormatARGB32, so the value returned is a valid index
// into the format table.
int GetDefaultRenderTextureFormatGLES()
{
    int format = kRTFormatARGB32;
    if (gTargets.activeColor != nullptr)
    {
        format = gTargets.activeColor->format;
    }
    else
    {
        GLint internalFormat = 0;
        gGL.glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES, &internalFormat);
        format = RenderTextureFormatOfRenderbuffer(internalFormat);
    }
    if (format < 0 || format >= kRenderTextureFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
        return kRTFormatARGB32;
    return format;
}

// Tries the platform's resolve hook first; if there is none or it returns false, the rectangle is
// copied from the bound framebuffer to the texture's origin. That copy fills color alone and
// leaves the depth surface untouched.
void GrabIntoRenderTextureGLES(GfxDeviceGLES& device, RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle,
                               int x, int y, int width, int height)
{
    RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(colorHandle);
    RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(depthHandle);
    if (color == nullptr)
        return;
    const GfxPlatformHooks& platform = GetGfxPlatformHooks();
    if (platform.resolveScreenInto != nullptr)
    {
        EnsureFramebuffer();
        // Depth-format surfaces pass 0, as they have no color texture to receive the pixels.
        const GLuint colorTexture = IsDepthRTFormat(color->format) ? 0 : color->textureID;
        const GLuint depthTexture = depth != nullptr ? depth->textureID : 0;
        const GLuint depthRenderbuffer = depth != nullptr ? depth->renderbuffer : 0;
        if (platform.resolveScreenInto(gTargets.framebuffer, colorTexture, color->renderbuffer, depthTexture, depthRenderbuffer))
            return;
    }
    device.SetTexture(0, color->textureID, kTexDim2D);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// False means the image's format isn't handled. An empty rectangle, or one with no part in the
// image, counts as success and reads nothing.
bool ReadbackImageGLES(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 && format != kTexFormatARGB32)
        return false;
    // Rows are written without padding: five RGB24 pixels take 15 bytes, where GL's default
    // alignment of 4 would step 16.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ImageReference destination = GetSubImage(image, destX, destY, width, height);
    if (destination.GetImageData() == nullptr || width <= 0 || height <= 0)
        return true;

    // Read as the image's own format where GL reads that, else as RGBA.
    GLenum glFormat = GL_RGBA, glType = GL_UNSIGNED_BYTE;
    TextureFormat readFormat = kTexFormatRGBA32;
    GLenum directFormat = 0, directType = 0;
    if (GetReadFormat(format, directFormat, directType))
    {
        GLint preferredFormat = 0, preferredType = 0;
        // GL ES reads RGBA bytes from any color buffer, so that format needs no query. Beyond it
        // GL promises just one pair of its own choosing, so Alpha8 and RGB24 are read directly
        // when they match that pair. ARGB32 has no direct format and goes through RGBA.
        if (format != kTexFormatRGBA32)
        {
            gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &preferredFormat);
            gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &preferredType);
        }
        if (format == kTexFormatRGBA32 || (static_cast<GLenum>(preferredFormat) == directFormat &&
                                            static_cast<GLenum>(preferredType) == directType))
        {
            glFormat = directFormat;
            glType = directType;
            readFormat = format;
        }
    }

    // Rows land where the image has them: a rectangle narrower than the
    // image, or cut at its edges, is read apart and copied row by row.
    const int rowBytes = GetRowBytes(width, readFormat);
    // For example, a 32-pixel-wide RGBA32 read needs rows of 128 bytes, but a 64-pixel-wide image
    // steps 256, so GL can't write into it directly.
    const bool inPlace = readFormat == format && destination.GetWidth() == width && destination.GetHeight() == height &&
                         destination.GetRowBytes() == rowBytes;
    if (inPlace)
    {
        gGL.glReadPixels(x, y, width, height, glFormat, glType, destination.GetImageData());
        return true;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * height);
    gGL.glReadPixels(x, y, width, height, glFormat, glType, pixels.data());
    ImageReference read(width, height, rowBytes, readFormat, pixels.data());
    // Also converts the pixels when they were read as RGBA for an image of another format.
    BlitImage(destination, read, kImageBlitNoScaling);
    return true;
}

// Makes no GL call: the framebuffer's name is forgotten, not deleted, and the screen's is asked
// for again at the next target change. Surfaces still alive stay with their owners.
void ResetRenderTargetStateGLES()
{
    gTargets = RenderTargetState();
}

// Needs the context that made the framebuffer to be current, and must delete it before the reset
// drops its name.
void ReleaseRenderTargetStateGLES()
{
    if (gTargets.framebuffer != 0)
        gGL.glDeleteFramebuffersOES(1, &gTargets.framebuffer);
    ResetRenderTargetStateGLES();
}

// 0 until a surface has been created or another call here has needed the framebuffer, and again
// after a reset.
unsigned int GetRenderTargetFramebufferGLES()
{
    return gTargets.framebuffer;
}
