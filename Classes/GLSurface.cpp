/*
 * Creates, rebuilds, presents and destroys the GL buffers behind the screen. InitGLSurface sets up
 * the layer and builds a framebuffer whose colour storage comes from it; with anti-aliasing, a
 * second, multisampled framebuffer takes the drawing instead. PresentSurface resolves that one
 * into the first, takes a pending screenshot, discards what is no longer needed, shows the result
 * and then applies a changed sample count. The shell context must be set and current before
 * buffers are created, and the extension flags steer which of these steps run.
 */
#include "Classes/GLSurface.h"

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/View.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

// This flag and the next stay false until ProbeGLExtensions has run, so before that nothing is
// discarded and no multisampled buffers are made.
bool discardSupported = false;
bool multisampleSupported = false;
// While true, PresentSurface returns at once: a pending screenshot and a changed sample count wait
// as well.
bool presentSuppressed = false;
// The framebuffer that counts as the screen for drawing: the multisampled one when it exists,
// otherwise the one attached to the layer's colour buffer.
GLuint screenFramebuffer = 0;

namespace
{
GLSurface gMainSurface = {};
GLContext* gShellContext = nullptr;
// A member left null falls back to the engine's own function or setting, or to a default, so hooks
// can be replaced one at a time.
GLSurfaceEngineCalls gEngine = {};

// Every GL call of the surface is followed by an error check naming its line.
#define GL_CHK(call)                                   \
    do                                                 \
    {                                                  \
        call;                                          \
        CheckGLError(ZORVA_SOURCE_FILE, __LINE__);     \
    } while (0)

// The framebuffer-object calls of the shell context's API: core in OpenGL
// ES 2.0, the OES extension in ES 1.1 (same enumerations). Read from gGL on
// every use, so a table installed later is what gets called.
struct FramebufferGL
{
    // SurfaceGL fills these by position. Several members share a signature, such as
    // genFramebuffers and genRenderbuffers, so a changed order would still compile and call the
    // wrong function.
    void(GL_APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(GL_APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(GL_APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*);
    void(GL_APIENTRY* genRenderbuffers)(GLsizei, GLuint*);
    void(GL_APIENTRY* bindRenderbuffer)(GLenum, GLuint);
    void(GL_APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*);
    void(GL_APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(GL_APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    void(GL_APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
};

// Without a shell context the ES 2.0 entries are chosen.
FramebufferGL SurfaceGL()
{
    if (gShellContext != nullptr && gShellContext->GetAPI() == kGLContextAPIOpenGLES1)
        return {gGL.glGenFramebuffersOES, gGL.glBindFramebufferOES, gGL.glDeleteFramebuffersOES,
                gGL.glGenRenderbuffersOES, gGL.glBindRenderbufferOES, gGL.glDeleteRenderbuffersOES,
                gGL.glRenderbufferStorageOES, gGL.glFramebufferRenderbufferOES, gGL.glFramebufferTexture2DOES};
    return {gGL.glGenFramebuffers, gGL.glBindFramebuffer, gGL.glDeleteFramebuffers,
            gGL.glGenRenderbuffers, gGL.glBindRenderbuffer, gGL.glDeleteRenderbuffers,
            gGL.glRenderbufferStorage, gGL.glFramebufferRenderbuffer, gGL.glFramebufferTexture2D};
}

bool Use32BitDisplayBuffer()
{
    if (gEngine.use32BitDisplayBuffer != nullptr)
        return gEngine.use32BitDisplayBuffer();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetUse32BitDisplayBuffer();
}

int GetTargetResolution()
{
    if (gEngine.getTargetResolution != nullptr)
        return gEngine.getTargetResolution();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing settings give 0, which CreateSurfaceBuffers treats as a request for the screen's
    // full scale.
    return settings != nullptr ? settings->GetTargetResolution() : 0;
}

int GetMSAASampleCount(int defaultCount)
{
    return gEngine.getMSAASampleCount != nullptr ? gEngine.getMSAASampleCount(defaultCount) : defaultCount;
}

void SetScreenScale(float scale)
{
    if (gEngine.setScreenScale != nullptr)
        gEngine.setScreenScale(scale);
}

bool IsGLExtensionAvailable(const char* name)
{
    if (gEngine.isGLExtensionAvailable != nullptr)
        return gEngine.isGLExtensionAvailable(name);
    return IsWordInList(reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS)), name);
}

void FinishRendering()
{
    if (gEngine.finishRendering != nullptr)
        gEngine.finishRendering();
    else if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
}

bool IsScreenshotPending()
{
    return gEngine.isScreenshotPending != nullptr ? gEngine.isScreenshotPending() : IsScreenshotRequested();
}

void CaptureScreenshotFromFramebuffer()
{
    if (gEngine.captureScreenshotFromFramebuffer != nullptr)
        gEngine.captureScreenshotFromFramebuffer();
    else
        CaptureScreenshotNow();
}

// Samples at which the screen really is multisampled: with 0 or 1 no
// multisampled buffers exist, so there is nothing to resolve from.
bool RendersMultisampled(const GLSurface& surface)
{
    return surface.msaaSamples >= 2 && multisampleSupported;
}

// Makes the shell's context current when another one is; gives the one to
// restore afterwards, or null when nothing changed.
struct ShellContextScope
{
    GLContext* previous = nullptr;
    bool switched = false;

    ShellContextScope()
    {
        previous = GLContext::GetCurrent();
        // Stays false when the switch fails or was not needed, so the destructor restores a
        // context only after a real change.
        if (gShellContext != nullptr && previous != gShellContext)
            switched = GLContext::SetCurrent(gShellContext);
    }
    ~ShellContextScope()
    {
        if (switched)
            GLContext::SetCurrent(previous);
    }
};

// Changes the binding and the recorded screen together. Temporary binds, as in PresentSurface and
// ResolveMSAAInto, call bindFramebuffer directly so that screenFramebuffer keeps its value.
void BindFramebufferAsScreen(const FramebufferGL& gl, GLuint framebuffer)
{
    GL_CHK(gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    screenFramebuffer = framebuffer;
}

// The name is taken by reference and zeroed, and 0 is skipped, so destroying the same surface
// twice does no harm.
void DeleteRenderbuffer(const FramebufferGL& gl, GLuint& name)
{
    if (name != 0)
        GL_CHK(gl.deleteRenderbuffers(1, &name));
    name = 0;
}

void DeleteFramebuffer(const FramebufferGL& gl, GLuint& name)
{
    if (name != 0)
        GL_CHK(gl.deleteFramebuffers(1, &name));
    name = 0;
}
} // namespace

GLSurface& GetMainGLSurface()
{
    return gMainSurface;
}

void SetShellGLContext(GLContext* context)
{
    // Stores the pointer without making the context current. Presenting and DestroySurfaceBuffers
    // switch to it themselves, but InitGLSurface and CreateSurfaceBuffers issue their calls on
    // whichever context is current.
    gShellContext = context;
}

GLContext* GetShellGLContext()
{
    return gShellContext;
}

// Returns the replaced table so that the caller can put it back later.
GLSurfaceEngineCalls SetGLSurfaceEngineCalls(const GLSurfaceEngineCalls& calls)
{
    GLSurfaceEngineCalls previous = gEngine;
    gEngine = calls;
    return previous;
}

void CheckGLError(const char* file, int line)
{
    // glGetError also clears the error it returns, so a later check does not report it again.
    GLenum error = gGL.glGetError();
    if (error != GL_NO_ERROR)
        ConsolePrintf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}

bool InitGLSurface(View* view, GLenum colorFormat, GLenum depthFormat, unsigned int msaaSamples, GLSurface& surface)
{
    // Overwrites any buffer names the surface held without deleting them, so a surface in use must
    // go through DestroySurfaceBuffers first.
    surface = GLSurface();
    surface.colorFormat = colorFormat;
    surface.depthFormat = depthFormat;
    surface.msaaSamples = msaaSamples;

    GLDrawableLayer* layer = view != nullptr ? view->GetDrawableLayer() : nullptr;
    if (layer != nullptr)
    {
        layer->SetOpaque(true);
        // The pixel format has to be set before CreateSurfaceBuffers, because the colour storage
        // is allocated from the layer with these properties.
        layer->SetDrawableProperties(false, Use32BitDisplayBuffer() ? kGLDrawableColorFormatRGBA8 : kGLDrawableColorFormatRGB565);
    }
    CreateSurfaceBuffers(view, surface);
    return true;
}

void CreateSurfaceBuffers(View* view, GLSurface& surface)
{
    const GLDrawableLayer* layer = view != nullptr ? view->GetDrawableLayer() : nullptr;
    float width = layer != nullptr ? std::round(layer->GetBoundsWidth()) : 0.0f;
    float height = layer != nullptr ? std::round(layer->GetBoundsHeight()) : 0.0f;

    int targetResolution = GetTargetResolution();
    if ((targetResolution == 0 || targetResolution == 2) && view != nullptr && view->RespondsToContentScaleFactor())
    {
        float scale = Screen::Main().GetScale();
        // The view's scale is set before CreateFramebuffer takes storage from its layer, so that
        // the storage and the size computed here agree. Bounds of 320 x 480 at scale 2 give 640 x
        // 960. Since the bounds were rounded first, a width of 320.4 also gives 640, not 641.
        view->SetContentScaleFactor(scale);
        width = std::round(width * scale);
        height = std::round(height * scale);
        SetScreenScale(scale);
    }

    surface.width = width;
    surface.height = height;
    CreateFramebuffer(surface, layer);
    // Must come before the next call, which would otherwise use the multisample entry point of an
    // extension that is absent.
    if (!multisampleSupported)
        surface.msaaSamples = 0;
    CreateDepthAndMSAABuffers(surface);
    // The call above may leave a depth buffer bound; the colour buffer is the one to leave bound.
    GL_CHK(SurfaceGL().bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
}

// On success the new colour buffer stays bound and the new framebuffer becomes the screen. On
// failure both names in the surface are left as they were or zeroed, and no framebuffer is
// generated.
void CreateFramebuffer(GLSurface& surface, const GLDrawableLayer* layer)
{
    FramebufferGL gl = SurfaceGL();
    GLint previousRenderbuffer = 0;
    GL_CHK(gGL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer));
    GL_CHK(gl.genRenderbuffers(1, &surface.colorRenderbuffer));
    GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));

    // Size and format of this storage come from the layer; the surface's width, height and
    // colorFormat are used for the depth and multisampled buffers.
    bool stored = gShellContext != nullptr && gShellContext->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer);
    if (stored)
    {
        GL_CHK(gl.genFramebuffers(1, &surface.framebuffer));
        BindFramebufferAsScreen(gl, surface.framebuffer);
        GL_CHK(gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.colorRenderbuffer));
    }
    else
    {
        // The name is zeroed with the renderbuffer: a stale name would later
        // delete whatever object GL gives that name next.
        DeleteRenderbuffer(gl, surface.colorRenderbuffer);
        // Deleting a bound renderbuffer resets the binding to 0, so the earlier one is bound
        // again.
        GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer)));
        ConsolePrintf("FAILED allocating render buffer storage from gles context\n");
    }
}

// Serves both first creation and a changed sample count: old depth and multisampled buffers go
// first, while the layer's colour buffer and its framebuffer are kept.
void CreateDepthAndMSAABuffers(GLSurface& surface)
{
    FramebufferGL gl = SurfaceGL();
    GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    // Deleting a renderbuffer detaches it only from the framebuffer bound at that moment. With
    // this one bound, the old depth buffer does not linger as an attachment when the surface turns
    // multisampled.
    BindFramebufferAsScreen(gl, surface.framebuffer);
    DestroyMSAAAndDepthBuffers(surface);
    GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    BindFramebufferAsScreen(gl, surface.framebuffer);

    GLsizei width = static_cast<GLsizei>(surface.width);
    GLsizei height = static_cast<GLsizei>(surface.height);
    // Counts 0 and 1 both mean plain rendering: depth goes straight onto the layer's framebuffer,
    // which remains the screen.
    if (surface.msaaSamples < 2)
    {
        if (surface.depthFormat != 0)
        {
            GL_CHK(gl.genRenderbuffers(1, &surface.depthRenderbuffer));
            GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer));
            GL_CHK(gl.renderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, width, height));
            GL_CHK(gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer));
        }
        return;
    }

    GLsizei samples = static_cast<GLsizei>(surface.msaaSamples);
    GL_CHK(gl.genRenderbuffers(1, &surface.msaaColorRenderbuffer));
    GL_CHK(gl.genFramebuffers(1, &surface.msaaFramebuffer));
    // From here the multisampled framebuffer is the screen, with its own colour and depth at the
    // same size. The layer's framebuffer keeps only colour and serves as the target of the
    // resolve.
    BindFramebufferAsScreen(gl, surface.msaaFramebuffer);
    GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.msaaColorRenderbuffer));
    GL_CHK(gGL.glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, samples, surface.colorFormat, width, height));
    GL_CHK(gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.msaaColorRenderbuffer));
    if (surface.depthFormat != 0)
    {
        GL_CHK(gl.genRenderbuffers(1, &surface.msaaDepthRenderbuffer));
        GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.msaaDepthRenderbuffer));
        // Here depthFormat only decides whether a depth buffer exists; its storage is 16 bits
        // whatever the value.
        GL_CHK(gGL.glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT16_OES, width, height));
        GL_CHK(gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.msaaDepthRenderbuffer));
    }
}

void DestroyMSAAAndDepthBuffers(GLSurface& surface)
{
    FramebufferGL gl = SurfaceGL();
    DeleteRenderbuffer(gl, surface.depthRenderbuffer);
    DeleteRenderbuffer(gl, surface.msaaDepthRenderbuffer);
    DeleteRenderbuffer(gl, surface.msaaColorRenderbuffer);
    DeleteFramebuffer(gl, surface.msaaFramebuffer);
}

void DestroyFramebuffer(GLSurface& surface)
{
    FramebufferGL gl = SurfaceGL();
    DeleteRenderbuffer(gl, surface.colorRenderbuffer);
    DeleteFramebuffer(gl, surface.framebuffer);
    DestroyMSAAAndDepthBuffers(surface);
}

void DestroySurfaceBuffers(GLSurface& surface)
{
    // The names belong to the shell context, so it has to be current for the deletes. The scope
    // puts the earlier context back once they are done.
    ShellContextScope context;
    // Rendering is finished before the buffers it may still be using are deleted.
    FinishRendering();
    DestroyFramebuffer(surface);
}

void PresentSurface(GLSurface& surface)
{
    if (presentSuppressed)
        return;
    ShellContextScope context;
    FramebufferGL gl = SurfaceGL();

    // Before present: resolve, screenshot, discard.
    bool multisampled = RendersMultisampled(surface);
    if (multisampled)
    {
        // Resolving reads from the multisampled framebuffer and writes to the layer's, so the two
        // bindings differ here.
        GL_CHK(gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface.msaaFramebuffer));
        GL_CHK(gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, surface.framebuffer));
        GL_CHK(gGL.glResolveMultisampleFramebufferAPPLE());
    }
    // Comes after the resolve, because the picture is read from the layer's framebuffer, and
    // before presenting, after which its contents may no longer be defined.
    if (IsScreenshotPending())
    {
        GLint previousFramebuffer = 0;
        GL_CHK(gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer));
        GL_CHK(gl.bindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer));
        CaptureScreenshotFromFramebuffer();
        GL_CHK(gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer)));
    }
    if (discardSupported)
    {
        GLenum attachments[3];
        GLsizei count = 0;
        // Colour is listed only for a multisampled surface; otherwise the colour attachment is the
        // very image about to be shown. A multisampled surface with depth lists three attachments,
        // a plain one without depth only stencil.
        if (multisampled)
            attachments[count++] = GL_COLOR_ATTACHMENT0;
        if (surface.depthFormat != 0)
            attachments[count++] = GL_DEPTH_ATTACHMENT;
        attachments[count++] = GL_STENCIL_ATTACHMENT;
        GL_CHK(gGL.glDiscardFramebufferEXT(multisampled ? GL_READ_FRAMEBUFFER_APPLE : GL_FRAMEBUFFER, count, attachments));
    }

    // Presenting shows the renderbuffer that is bound, and creating the buffers or drawing may
    // have left another one there.
    GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
    if (gShellContext == nullptr || !gShellContext->PresentRenderbuffer(GL_RENDERBUFFER))
        ConsolePrintf("failed to present renderbuffer (%s:%i)\n", ZORVA_SOURCE_FILE, __LINE__);

    // After present: a changed anti-aliasing level takes effect now.
    if (multisampleSupported)
    {
        // Without a hook this gives 0. A change from 0 to 4 rebuilds the buffers only now, when
        // the finished frame has already been handed over.
        unsigned int samples = static_cast<unsigned int>(GetMSAASampleCount(0));
        if (samples != surface.msaaSamples)
        {
            surface.msaaSamples = samples;
            CreateDepthAndMSAABuffers(surface);
            GL_CHK(gl.bindRenderbuffer(GL_RENDERBUFFER, surface.colorRenderbuffer));
        }
        // The resolve left the layer's framebuffer bound for drawing, so the next frame needs the
        // multisampled one back.
        if (surface.msaaSamples >= 2)
            BindFramebufferAsScreen(gl, surface.msaaFramebuffer);
    }
}

void PresentMainSurface()
{
    PresentSurface(gMainSurface);
}

bool CanResolveMSAAInto(GLuint targetFramebuffer)
{
    const GLSurface& surface = gMainSurface;
    // The surface's own two framebuffers are refused: one is the source of the resolve and the
    // other is served by PresentSurface.
    return RendersMultisampled(surface) && targetFramebuffer != surface.msaaFramebuffer &&
           targetFramebuffer != surface.framebuffer;
}

// Resolves the main surface into another framebuffer. For colour and depth alike a texture wins
// over a renderbuffer, and with both 0 the target keeps the attachment it has. On false no GL call
// has been made.
bool ResolveMSAAInto(GLuint targetFramebuffer, GLuint colorTexture, GLuint colorRenderbuffer, GLuint depthTexture,
                     GLuint depthRenderbuffer)
{
    if (!CanResolveMSAAInto(targetFramebuffer))
        return false;
    FramebufferGL gl = SurfaceGL();
    GLint previousFramebuffer = 0;
    GL_CHK(gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer));
    GL_CHK(gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, targetFramebuffer));
    if (colorTexture != 0)
        GL_CHK(gl.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0));
    else if (colorRenderbuffer != 0)
        GL_CHK(gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer));
    if (depthTexture != 0)
        GL_CHK(gl.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0));
    else if (depthRenderbuffer != 0)
        GL_CHK(gl.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer));
    GL_CHK(gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, gMainSurface.msaaFramebuffer));
    GL_CHK(gGL.glResolveMultisampleFramebufferAPPLE());
    // Binding to GL_FRAMEBUFFER replaces the read and the draw binding together.
    GL_CHK(gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer)));
    return true;
}

// Needs a current context, since the extension list is read from it. A surface created before this
// call has its sample count set to 0; the next PresentSurface then compares that with the wanted
// count and builds the multisampled buffers.
void ProbeGLExtensions()
{
    discardSupported = IsGLExtensionAvailable("GL_EXT_discard_framebuffer");
    multisampleSupported = IsGLExtensionAvailable("GL_APPLE_framebuffer_multisample");
}
