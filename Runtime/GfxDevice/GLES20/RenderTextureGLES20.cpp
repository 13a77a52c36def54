#include "Runtime/GfxDevice/GLES20/RenderTextureGLES20.h"

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GLint BoundFramebuffer()
{
    GLint framebuffer = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer;
}

// After a surface's storage calls: true, with the bytes added to the
// caller's, when GL took them all and a surface's count holds the bytes;
// else the surface's texture and renderbuffer are deleted, the record freed
// and false answered.
bool KeepSurfaceStorage(GfxDeviceGLES20& device, RenderSurfaceGLES20*& surface, int64_t bytes, int& outBytes)
{
    int counted = 0;
    if (gGL.glGetError() == GL_NO_ERROR && CountSurfaceBytes(int64_t(outBytes) + bytes, counted))
    {
        outBytes = counted;
        return true;
    }
    if (surface->textureID != 0)
        device.DeleteTexture(surface->textureID);
    if (surface->renderBuffer != 0)
        gGL.glDeleteRenderbuffers(1, &surface->renderBuffer);
    delete surface;
    surface = nullptr;
    return false;
}
} // namespace

RenderSurfaceGLES20* CreateColorSurfaceGLES20(GfxDeviceGLES20& device, TextureID textureID, int width, int height,
                                              int format, bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes)
{
    // Refused: no surfaces of that size on this device, or a format it cannot render to.
    if (!CanMakeGLESRenderSurface(isPowerOfTwo) || format < 0 || format >= kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return nullptr;
    GLESColorStorage gl = {};
    if (!IsDepthRTFormat(format) && !GetGLESColorStorage(format, gl))
        return nullptr;

    // The surface record.
    RenderSurfaceGLES20* surface = NewGLESRenderSurface<RenderSurfaceGLES20>(width, height, isPowerOfTwo, true, format);
    surface->textureID = textureID;
    surface->isCube = isCube;
    surface->wantsMipmaps = mipMaps && gGraphicsCaps.hasRenderTextureMipmaps;
    DiscardGLErrors();
    int64_t bytes = 0;

    // A depth-only render texture still needs a colour attachment.
    if (IsDepthRTFormat(format))
    {
        gGL.glGenRenderbuffers(1, &surface->renderBuffer);
        gGL.glBindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width, height);
        bytes += int64_t(width) * height * 4;
    }
    // The texture's storage: one 2D level (with its mip chain when asked) or six cube faces.
    else if (!isCube)
    {
        device.SetTexture(0, textureID, kTexDim2D);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), width, height, 0, gl.format, gl.type,
                         nullptr);
        bytes += int64_t(width) * height * gl.bytesPerPixel;
        if (surface->wantsMipmaps)
        {
            ConsolePrintf("WARNING: Render target created with mip-map chain - potential performance penalty!\n");
            gGL.glGenerateMipmap(GL_TEXTURE_2D);
            bytes += int64_t(width) * height * gl.bytesPerPixel / 3;
        }
    }
    else
    {
        device.SetTexture(0, textureID, kTexDimCUBE);
        for (int face = 0; face < 6; ++face)
            gGL.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(gl.format), width, height, 0,
                             gl.format, gl.type, nullptr);
        bytes += 6 * int64_t(width) * height * gl.bytesPerPixel;
    }
    // Storage GL refused (a size past its limits) is no surface.
    if (!KeepSurfaceStorage(device, surface, bytes, outBytes))
        return nullptr;
    return surface;
}

RenderSurfaceGLES20* CreateDepthSurfaceGLES20(GfxDeviceGLES20& device, TextureID textureID, int width, int height,
                                              int depthFormat, bool isPowerOfTwo, int& outBytes)
{
    // Refused: no surfaces of that size on this device.
    if (!CanMakeGLESRenderSurface(isPowerOfTwo))
        return nullptr;
    RenderSurfaceGLES20* surface =
        NewGLESRenderSurface<RenderSurfaceGLES20>(width, height, isPowerOfTwo, false, depthFormat);
    surface->textureID = textureID;

    // The depth storage: 16 bits, or 24 (with stencil where a depth texture can hold it) when asked and supported.
    GLenum storage = GL_DEPTH_COMPONENT16;
    GLenum textureFormat = GL_DEPTH_COMPONENT;
    GLenum type = GL_UNSIGNED_INT;
    int bytesPerPixel = 2;
    if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasStencilInDepthTexture)
    {
        storage = GL_DEPTH24_STENCIL8_OES;
        textureFormat = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
        bytesPerPixel = 4;
    }
    else if (depthFormat == kDepthFormat24 && gGraphicsCaps.gles20.hasDepth24)
    {
        storage = GL_DEPTH_COMPONENT24_OES;
        bytesPerPixel = 4;
    }

    // A renderbuffer when no texture is to be sampled (none at all without depth), else a depth texture.
    DiscardGLErrors();
    if (textureID == 0)
    {
        if (depthFormat == kDepthFormatNone)
            return surface;
        gGL.glGenRenderbuffers(1, &surface->renderBuffer);
        gGL.glBindRenderbuffer(GL_RENDERBUFFER, surface->renderBuffer);
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
    }
    else
    {
        device.SetTexture(0, textureID, kTexDim2D);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GLint(textureFormat), width, height, 0, textureFormat, type, nullptr);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Storage GL refused (a size past its limits) is no surface; else the memory it takes.
    if (!KeepSurfaceStorage(device, surface, int64_t(width) * height * bytesPerPixel, outBytes))
        return nullptr;
    return surface;
}

void DestroySurfaceGLES20(GfxDeviceGLES20& device, RenderSurfaceGLES20*& surface)
{
    if (surface == nullptr)
        return;
    if (surface->textureID != 0)
        device.DeleteTexture(surface->textureID);
    if (surface == device.GetActiveColorSurface() || surface == device.GetActiveDepthSurface())
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTargetsGLES20(device, nullptr, nullptr, 0);
    }
    if (surface->renderBuffer != 0)
        gGL.glDeleteRenderbuffers(1, &surface->renderBuffer);
    delete surface;
    surface = nullptr;
}

bool SetRenderTargetsGLES20(GfxDeviceGLES20& device, RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth, int face)
{
    RenderSurfaceGLES20* previousColor = static_cast<RenderSurfaceGLES20*>(device.GetActiveColorSurface());
    // Nothing to do when the same targets are current.
    if (color == previousColor && depth == device.GetActiveDepthSurface() && face == device.GetActiveCubeFace())
        return false;
    // Leaving the screen: whatever the shell has bound as its screen now is
    // the one to come back to (it makes a new one when its surface changes),
    // unless that is the device's own framebuffer object.
    const GLuint bound = GLuint(BoundFramebuffer());
    const GLuint own = device.GetDeviceFramebuffer();
    if (previousColor == nullptr && device.GetActiveDepthSurface() == nullptr && bound != own)
        device.SetScreenFramebuffer(bound);
    // A change of target counts in the frame's statistics.
    const unsigned int screen = device.GetScreenFramebuffer();
    device.frameStats.stateChanges[kGfxStatRenderTargetChanges]++;

    if (color == nullptr || depth == nullptr)
    {
        // The screen: the device's framebuffer object lets go of what it
        // held; another's attachments are not the device's to change.
        if (bound == own && bound != screen)
        {
            gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, screen);
        // The screen is what is current now, whatever half was given.
        color = nullptr;
        depth = nullptr;
        face = 0;
    }
    else
    {
        // A render texture: the device's framebuffer object takes its colour and depth attachments.
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, device.GetDeviceFramebuffer());
        if (!IsDepthRTFormat(color->format) && color->textureID != 0)
        {
            const GLenum target = color->isCube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GLenum(GL_TEXTURE_2D);
            gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, color->textureID, 0);
        }
        else if (color->renderBuffer != 0)
        {
            gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color->renderBuffer);
        }
        if (depth->textureID == 0)
            gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderBuffer);
        else
            gGL.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->textureID, 0);
    }

    // The previous target's rendering has ended: its mip chain is made again.
    if (previousColor != nullptr && previousColor->isPowerOfTwo && previousColor->wantsMipmaps)
    {
        device.SetTexture(0, previousColor->textureID, kTexDim2D);
        gGL.glGenerateMipmap(GL_TEXTURE_2D);
    }
    // The device remembers what is current.
    device.SetActiveRenderTarget(color, depth, face);
    return true;
}

void GrabIntoRenderTextureGLES20(GfxDeviceGLES20& device, RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth,
                                 int x, int y, int width, int height)
{
    if (color == nullptr)
        return;
    const GfxPlatformHooks& platform = GetGfxPlatformHooks();
    const unsigned int framebuffer = device.GetDeviceFramebuffer();
    auto copyInto = [&]() {
        device.SetTexture(0, color->textureID, kTexDim2D);
        gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gGL.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    };
    const bool multisampled = platform.isMultisampledOffscreenTarget != nullptr &&
                              platform.isMultisampledOffscreenTarget(framebuffer) &&
                              platform.resolveScreenInto != nullptr;
    if (!multisampled)
    {
        copyInto();
        return;
    }

    // The multisampled screen is resolved before it can be read.
    int screenWidth = 0, screenHeight = 0;
    if (platform.getScreenSize != nullptr)
        platform.getScreenSize(&screenWidth, &screenHeight);
    if (x == 0 && y == 0 && width == screenWidth && height == screenHeight)
    {
        const bool colorTexture = !IsDepthRTFormat(color->format);
        platform.resolveScreenInto(framebuffer, colorTexture ? color->textureID : 0, color->renderBuffer,
                                   depth != nullptr ? depth->textureID : 0, depth != nullptr ? depth->renderBuffer : 0);
        return;
    }
    GLuint textures[2];
    gGL.glGenTextures(2, textures);
    int bytes = 0;
    RenderSurfaceGLES20* temporaryColor = CreateColorSurfaceGLES20(device, textures[0], screenWidth, screenHeight,
                                                                   kRTFormatARGB32, true, false, false, bytes);
    RenderSurfaceGLES20* temporaryDepth = CreateDepthSurfaceGLES20(device, textures[1], screenWidth, screenHeight,
                                                                   kDepthFormat16, true, bytes);
    if (temporaryColor != nullptr && temporaryDepth != nullptr)
    {
        platform.resolveScreenInto(framebuffer, textures[0], 0, textures[1], 0);
        const GLint saved = BoundFramebuffer();
        RenderSurfaceGLES20* activeColor = static_cast<RenderSurfaceGLES20*>(device.GetActiveColorSurface());
        RenderSurfaceGLES20* activeDepth = static_cast<RenderSurfaceGLES20*>(device.GetActiveDepthSurface());
        const int activeFace = device.GetActiveCubeFace();
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        SetRenderTargetsGLES20(device, temporaryColor, temporaryDepth, 0);
        copyInto();
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved));
        SetRenderTargetsGLES20(device, activeColor, activeDepth, activeFace);
    }
    DestroySurfaceGLES20(device, temporaryColor);
    DestroySurfaceGLES20(device, temporaryDepth);
}
