#pragma once
// An OpenGL ES rendering context of the simulated device, made for one API
// (1: OpenGL ES 1.1, 2: OpenGL ES 2.0) and made current per thread, with the
// two calls that tie it to a drawable layer: renderbuffer storage taken from
// the layer, and presenting that renderbuffer.
//
// There is no window: a layer's storage is an ordinary offscreen
// renderbuffer, which the engine attaches to its own framebuffer exactly as
// on the device. Presenting reads the renderbuffer's pixels back into the
// simulated screen (GLPresentedFrames.h).
#include "Platform/GL/GLDrawableLayer.h"

#include <GLES2/gl2.h>

#include <memory>
#include <string>

enum GLContextAPI
{
    kGLContextAPIOpenGLES1 = 1,
    kGLContextAPIOpenGLES2 = 2,
};

class GLContext
{
public:
    // Null when the API is not 1 or 2, the device does not offer it, or the
    // system cannot give a context for it.
    static std::unique_ptr<GLContext> Create(int api);
    // Which API the simulated device offers: 0 both (the default), 1 only
    // OpenGL ES 1.1, 2 only OpenGL ES 2.0, as the handheld's models did.
    // Other values are refused and the old one kept.
    static bool SetOfferedAPI(int api);
    static int GetOfferedAPI();

    // The folder where the GL driver keeps what it caches from run to run
    // (compiled shader programs), in place of the user's own cache folder.
    // The driver reads it when the display opens, with the first context:
    // false, and nothing changed, once that has happened or for an empty
    // folder. A folder that cannot take the cache (a test write fails, or
    // its file system is nearly full) turns the cache off, with a line.
    static bool SetDriverCacheFolder(const std::string& folder);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    int GetAPI() const { return m_API; }

    // Makes the context current on the calling thread; null leaves the thread
    // without one. False when the system refuses (the previous one stays).
    static bool SetCurrent(GLContext* context);
    static GLContext* GetCurrent();

    // Gives the renderbuffer bound to `target` (GL_RENDERBUFFER) storage of
    // the layer's pixel size and colour format, and remembers it as the
    // layer's. The context must be current. False, with the storage
    // untouched, when there is no layer, no bound renderbuffer, no pixels,
    // or the size or format is beyond the context.
    bool RenderbufferStorageFromDrawable(GLenum target, const GLDrawableLayer* layer);

    // Shows the renderbuffer bound to `target`, which must hold a layer's
    // storage from this context: its pixels become the screen's frame. The
    // context must be current. The engine's GL state (framebuffer bindings,
    // pack alignment) is left as it was.
    bool PresentRenderbuffer(GLenum target);

private:
    struct Impl;
    GLContext(int api, std::unique_ptr<Impl> impl);

    int m_API;
    std::unique_ptr<Impl> m_Impl;
};
