#pragma once
// The one drawable surface of the program: the framebuffer and colour
// renderbuffer taken from the view's drawable layer, the optional depth
// buffer, the optional multisampled buffers that follow the quality level's
// anti-aliasing, and presenting a finished frame (resolve, screenshot,
// discard, present). Main thread only, with the shell's GL context.
#include "Platform/GL/GLFunctions.h"

class GLContext;
class GLDrawableLayer;
class View;

// Plain record; every GL name is 0 while the object does not exist.
struct GLSurface
{
    GLenum colorFormat;             // GL_RGBA8_OES or GL_RGB565_OES
    GLenum depthFormat;             // GL_DEPTH_COMPONENT16_OES; 0: no depth buffer
    GLuint framebuffer;             // holds the layer-backed colour renderbuffer
    GLuint colorRenderbuffer;       // storage taken from the layer
    GLuint depthRenderbuffer;       // non-multisampled depth
    unsigned int msaaSamples;       // 0 or 1: none; 2 or more: multisampled rendering
    GLuint msaaFramebuffer;
    GLuint msaaColorRenderbuffer;
    GLuint msaaDepthRenderbuffer;
    float width, height;            // pixels: the layer's size times the content scale
};

// Process-wide state of the surface.
extern bool discardSupported;       // "GL_EXT_discard_framebuffer" is present
extern bool multisampleSupported;   // "GL_APPLE_framebuffer_multisample" is present
extern bool presentSuppressed;      // while set, presenting does nothing (rotation re-render)
// The framebuffer the graphics device renders to as the screen; written
// whenever the surface binds its main or multisampled framebuffer.
extern GLuint screenFramebuffer;

GLSurface& GetMainGLSurface();

// The shell's context: the surface makes it current when another one is,
// and takes storage and presents through it. Set by the shell when it makes
// the context (null forgets it).
void SetShellGLContext(GLContext* context);
GLContext* GetShellGLContext();

// What the surface asks of the engine's entry functions. The start-up code
// installs them; an entry left null answers as an engine without that part:
// "use32BitDisplayBuffer" and "targetResolution" from the player settings
// when they exist (else false and 0), the default sample count, no screen
// scale recorded, extensions from the GL extension string, the graphics
// device's finish when there is a device, the screenshot capture's own
// pending test and capture.
struct GLSurfaceEngineCalls
{
    bool (*use32BitDisplayBuffer)();
    int (*getTargetResolution)();
    int (*getMSAASampleCount)(int defaultCount);
    void (*setScreenScale)(float scale);
    bool (*isGLExtensionAvailable)(const char* name);
    void (*finishRendering)();
    bool (*isScreenshotPending)();
    void (*captureScreenshotFromFramebuffer)();
};
// Replaces every entry; returns the previous set.
GLSurfaceEngineCalls SetGLSurfaceEngineCalls(const GLSurfaceEngineCalls& calls);

// Fills the record (all GL names 0), makes the layer opaque, sets its
// drawable properties and creates the buffers. Always true.
bool InitGLSurface(View* view, GLenum colorFormat, GLenum depthFormat, unsigned int msaaSamples, GLSurface& surface);
// Size, scale and all buffers; also what a rotation between portrait and
// landscape calls after DestroySurfaceBuffers.
void CreateSurfaceBuffers(View* view, GLSurface& surface);
void CreateFramebuffer(GLSurface& surface, const GLDrawableLayer* layer);
void CreateDepthAndMSAABuffers(GLSurface& surface);
void DestroyMSAAAndDepthBuffers(GLSurface& surface);
void DestroyFramebuffer(GLSurface& surface);
void DestroySurfaceBuffers(GLSurface& surface);

void PresentSurface(GLSurface& surface);
// What the engine's present entry reaches.
void PresentMainSurface();

// Resolves the multisampled main surface into another framebuffer, attaching
// the colour texture (else the colour renderbuffer) and the depth texture
// (else the depth renderbuffer) first. False, doing nothing, unless
// CanResolveMSAAInto holds.
bool ResolveMSAAInto(GLuint targetFramebuffer, GLuint colorTexture, GLuint colorRenderbuffer, GLuint depthTexture,
                     GLuint depthRenderbuffer);
// The main surface renders multisampled and the target is neither of its
// own framebuffers.
bool CanResolveMSAAInto(GLuint targetFramebuffer);

void ProbeGLExtensions();

// Prints "OpenGLES error 0x%04X in %s:%i\n" when glGetError reports one.
void CheckGLError(const char* file, int line);
