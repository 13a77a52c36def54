#include "Platform/GL/GLContext.h"

#include "Platform/GL/GLFunctions.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Runtime/Utilities/LogAssert.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace
{
// OpenGL ES 3 names, for contexts that have separate read framebuffers.
const GLenum kGLReadFramebuffer = 0x8CA8;
const GLenum kGLReadFramebufferBinding = 0x8CAA;
// GL_ANGLE_pack_reverse_row_order: reads that give the top row first.
const GLenum kGLPackReverseRowOrder = 0x93A4;
// OpenGL ES 3 fences.
const GLenum kGLSyncGPUCommandsComplete = 0x9117;
const GLuint64 kGLTimeoutForever = ~GLuint64(0);
// How many frames nobody reads GL may still be drawing as the next is made.
const size_t kMaxUnreadFramesInFlight = 2;

// One pass over the frame's 32-bit pixels: rows taken bottom-up from the
// read-back ones when they are to be flipped, each pixel's alpha byte set
// to 255 when the layer is opaque. In place when source is destination and
// nothing is flipped.
void CopyRowsSettingAlpha(const uint8_t* source, uint8_t* destination, size_t width, size_t height, bool flip, bool opaque)
{
    const uint8_t alphaBytes[4] = {0, 0, 0, 255};
    uint32_t alpha = 0;
    if (opaque)
        std::memcpy(&alpha, alphaBytes, sizeof(alpha));
    const size_t rowBytes = width * 4;
    for (size_t row = 0; row < height; ++row)
    {
        const uint8_t* from = source + (flip ? height - 1 - row : row) * rowBytes;
        uint8_t* to = destination + row * rowBytes;
        for (size_t x = 0; x < rowBytes; x += 4)
        {
            uint32_t pixel;
            std::memcpy(&pixel, from + x, sizeof(pixel));
            pixel |= alpha;
            std::memcpy(to + x, &pixel, sizeof(pixel));
        }
    }
}

bool HasWord(const char* list, const char* word)
{
    if (list == nullptr || word == nullptr || *word == '\0')
        return false;
    size_t length = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += length)
    {
        bool startsWord = p == list || p[-1] == ' ';
        bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// The process's one EGL display: the surfaceless platform when the system
// has it (no window system needed), else the default display, whose
// contexts then each get a 1 x 1 pbuffer to be current with.
struct EGLDisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfacelessContexts = false;
};

EGLDisplay OpenSurfacelessDisplay()
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasWord(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return EGL_NO_DISPLAY;

    typedef EGLDisplay (*GetPlatformDisplay)(EGLenum, void*, const EGLAttrib*);
    typedef EGLDisplay (*GetPlatformDisplayEXT)(EGLenum, void*, const EGLint*);
    EGLDisplay display = EGL_NO_DISPLAY;
    if (GetPlatformDisplay get = reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplay")))
        display = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    else if (GetPlatformDisplayEXT getEXT = reinterpret_cast<GetPlatformDisplayEXT>(eglGetProcAddress("eglGetPlatformDisplayEXT")))
        display = getEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    if (!eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}

// Set as the display opens: the driver has read its settings by then.
std::atomic<bool> gDisplayOpened(false);

EGLDisplayState OpenDisplay()
{
    gDisplayOpened = true;
    // Mesa's software rasterizer, given worker threads, can still signal a
    // finished scene's fence after the drawing thread, seeing it done, has
    // freed it: its unlock then writes into whatever the heap put there
    // (seen once in a few hundred whole-level runs). Rasterizing on the
    // drawing thread has no such race and gives the same pixels. A thread
    // count the environment sets is kept.
    setenv("LP_NUM_THREADS", "0", 0);
    EGLDisplayState state;
    state.display = OpenSurfacelessDisplay();
    if (state.display == EGL_NO_DISPLAY)
    {
        EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
            state.display = display;
    }
    if (state.display != EGL_NO_DISPLAY)
        state.surfacelessContexts = HasWord(eglQueryString(state.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    return state;
}

const EGLDisplayState& GetDisplay()
{
    static const EGLDisplayState state = OpenDisplay();
    return state;
}

thread_local GLContext* gCurrentContext = nullptr;
std::atomic<int> gOfferedAPI(0);

// The framebuffer-object calls of a context's API: core in ES 2.0, the OES
// extension in ES 1.1. The enumerations are the same in both.
struct FramebufferCalls
{
    void(GL_APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(GL_APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(GL_APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    GLenum(GL_APIENTRY* checkFramebufferStatus)(GLenum);
    void(GL_APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(GL_APIENTRY* getRenderbufferParameteriv)(GLenum, GLenum, GLint*);
};

FramebufferCalls GetFramebufferCalls(int api)
{
    const GLFunctions& gl = GetSystemGLFunctions();
    if (api == kGLContextAPIOpenGLES1)
        return {gl.glBindFramebufferOES, gl.glGenFramebuffersOES, gl.glFramebufferRenderbufferOES,
                gl.glCheckFramebufferStatusOES, gl.glRenderbufferStorageOES, gl.glGetRenderbufferParameterivOES};
    return {gl.glBindFramebuffer, gl.glGenFramebuffers, gl.glFramebufferRenderbuffer,
            gl.glCheckFramebufferStatus, gl.glRenderbufferStorage, gl.glGetRenderbufferParameteriv};
}

bool HasAllFramebufferCalls(const FramebufferCalls& calls)
{
    return calls.bindFramebuffer && calls.genFramebuffers && calls.framebufferRenderbuffer &&
           calls.checkFramebufferStatus && calls.renderbufferStorage && calls.getRenderbufferParameteriv;
}

// "OpenGL ES 3.2 Mesa ..." -> 3; the ES 1.1 form "OpenGL ES-CM 1.1" -> 1.
int ParseMajorVersion(const char* version)
{
    if (version == nullptr)
        return 0;
    const char* p = version;
    while (*p != '\0' && (*p < '0' || *p > '9'))
        ++p;
    return std::atoi(p);
}
} // namespace

struct GLContext::Impl
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    FramebufferCalls framebufferCalls = {};
    // Known once the context has been current.
    bool queried = false;
    bool hasFramebufferObjects = false;
    bool hasRGBA8 = false;
    bool hasReadFramebufferTarget = false;
    bool hasPackReverseRowOrder = false;
    GLint maxRenderbufferSize = 0;
    // Fences, where the context has them (OpenGL ES 3).
    GLsync(GL_APIENTRY* fenceSync)(GLenum, GLbitfield) = nullptr;
    GLenum(GL_APIENTRY* clientWaitSync)(GLsync, GLbitfield, GLuint64) = nullptr;
    void(GL_APIENTRY* deleteSync)(GLsync) = nullptr;
    // One for each frame nobody read that GL may still be drawing, oldest
    // first: set as the frame was handed to GL, done once its commands are.
    std::deque<GLsync> unreadFramesDone;
    // The framebuffer presenting reads through; made on first present.
    GLuint readFramebuffer = 0;
    // Rows as GL gives them, bottom row first, when GL cannot flip them.
    std::vector<uint8_t> readRows;

    struct LayerStorage
    {
        uint64_t layer;
        bool opaque;
        GLenum format;
    };
    // Renderbuffer name -> the layer whose storage it holds.
    std::map<GLuint, LayerStorage> layerStorage;

    void QueryContext(int api);
    void ForgetUnreadFrames();
};

void GLContext::Impl::QueryContext(int api)
{
    if (queried)
        return;
    queried = true;
    const GLFunctions& gl = GetSystemGLFunctions();
    if (gl.glGetString == nullptr || gl.glGetIntegerv == nullptr)
        return;
    const char* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
    int major = ParseMajorVersion(reinterpret_cast<const char*>(gl.glGetString(GL_VERSION)));
    hasFramebufferObjects = HasAllFramebufferCalls(framebufferCalls) &&
                            (api == kGLContextAPIOpenGLES2 || HasWord(extensions, "GL_OES_framebuffer_object"));
    hasRGBA8 = major >= 3 || HasWord(extensions, "GL_OES_rgb8_rgba8");
    hasReadFramebufferTarget = api == kGLContextAPIOpenGLES2 && major >= 3;
    hasPackReverseRowOrder = HasWord(extensions, "GL_ANGLE_pack_reverse_row_order");
    if (hasFramebufferObjects)
        gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbufferSize);
    if (api == kGLContextAPIOpenGLES2 && major >= 3)
    {
        fenceSync = reinterpret_cast<decltype(fenceSync)>(eglGetProcAddress("glFenceSync"));
        clientWaitSync = reinterpret_cast<decltype(clientWaitSync)>(eglGetProcAddress("glClientWaitSync"));
        deleteSync = reinterpret_cast<decltype(deleteSync)>(eglGetProcAddress("glDeleteSync"));
        if (!fenceSync || !clientWaitSync || !deleteSync)
            fenceSync = nullptr;
    }
}

void GLContext::Impl::ForgetUnreadFrames()
{
    for (GLsync done : unreadFramesDone)
        deleteSync(done);
    unreadFramesDone.clear();
}

bool GLContext::SetOfferedAPI(int api)
{
    if (api != 0 && api != kGLContextAPIOpenGLES1 && api != kGLContextAPIOpenGLES2)
        return false;
    gOfferedAPI = api;
    return true;
}

int GLContext::GetOfferedAPI()
{
    return gOfferedAPI;
}

namespace
{
// The driver keeps its cache's index in a file it maps into memory: on a
// file system without room for the index's pages its first compile ends
// the process with a bus error. A folder that cannot take a test write, or
// whose file system has less room than the index and its first entries,
// keeps no cache.
const uint64_t kDriverCacheMinimumFreeBytes = 8 * 1024 * 1024;
const size_t kDriverCacheProbeBytes = 64 * 1024;

// Why the folder cannot take the driver's cache; "" when it can.
std::string DriverCacheFolderFault(const std::string& folder)
{
    struct statvfs system;
    if (statvfs(folder.c_str(), &system) != 0)
        return std::strerror(errno);
    const uint64_t available = static_cast<uint64_t>(system.f_bavail) * system.f_frsize;
    if (available < kDriverCacheMinimumFreeBytes)
        return "only " + std::to_string(available / 1024) + " KB free";
    std::string probe = folder + "/.driver-cache-probe-XXXXXX";
    const int file = mkstemp(&probe[0]);
    if (file < 0)
        return std::strerror(errno);
    const std::vector<char> zeros(kDriverCacheProbeBytes, 0);
    std::string fault;
    for (size_t written = 0; written < zeros.size() && fault.empty();)
    {
        const ssize_t wrote = write(file, zeros.data() + written, zeros.size() - written);
        if (wrote < 0 && errno != EINTR)
            fault = std::strerror(errno);
        else if (wrote > 0)
            written += static_cast<size_t>(wrote);
    }
    if (close(file) != 0 && fault.empty())
        fault = std::strerror(errno);
    unlink(probe.c_str());
    return fault;
}
} // namespace

bool GLContext::SetDriverCacheFolder(const std::string& folder)
{
    if (folder.empty() || gDisplayOpened)
        return false;
    const std::string fault = DriverCacheFolderFault(folder);
    if (!fault.empty())
    {
        ConsolePrintf("The GL driver's shader cache cannot be kept in %s (%s): it is off\n", folder.c_str(), fault.c_str());
        return setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;
    }
    // Mesa's shader cache goes into that folder (in a folder of its own there).
    return setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1) == 0;
}

std::unique_ptr<GLContext> GLContext::Create(int api)
{
    if (api != kGLContextAPIOpenGLES1 && api != kGLContextAPIOpenGLES2)
        return nullptr;
    const int offered = gOfferedAPI;
    if (offered != 0 && offered != api)
        return nullptr;
    const EGLDisplayState& display = GetDisplay();
    if (display.display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;

    const EGLint configAttributes[] = {
        EGL_RENDERABLE_TYPE, api == kGLContextAPIOpenGLES2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display.display, configAttributes, &config, 1, &configCount) || configCount < 1)
        return nullptr;

    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, api, EGL_NONE};
    EGLContext context = eglCreateContext(display.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;

    EGLSurface surface = EGL_NO_SURFACE;
    if (!display.surfacelessContexts)
    {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display.display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE)
        {
            eglDestroyContext(display.display, context);
            return nullptr;
        }
    }

    std::unique_ptr<Impl> impl(new Impl);
    impl->display = display.display;
    impl->context = context;
    impl->surface = surface;
    impl->framebufferCalls = GetFramebufferCalls(api);
    BindSystemGLFunctions();
    return std::unique_ptr<GLContext>(new GLContext(api, std::move(impl)));
}

GLContext::GLContext(int api, std::unique_ptr<Impl> impl)
    : m_API(api)
    , m_Impl(std::move(impl))
{
}

GLContext::~GLContext()
{
    if (gCurrentContext == this)
    {
        m_Impl->ForgetUnreadFrames();
        SetCurrent(nullptr);
    }
    if (m_Impl->surface != EGL_NO_SURFACE)
        eglDestroySurface(m_Impl->display, m_Impl->surface);
    eglDestroyContext(m_Impl->display, m_Impl->context);
}

bool GLContext::SetCurrent(GLContext* context)
{
    const EGLDisplayState& display = GetDisplay();
    if (display.display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    bool made;
    if (context == nullptr)
        made = eglMakeCurrent(display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    else
        made = eglMakeCurrent(display.display, context->m_Impl->surface, context->m_Impl->surface, context->m_Impl->context);
    if (!made)
        return false;
    gCurrentContext = context;
    if (context != nullptr)
        context->m_Impl->QueryContext(context->m_API);
    return true;
}

GLContext* GLContext::GetCurrent()
{
    return gCurrentContext;
}

bool GLContext::RenderbufferStorageFromDrawable(GLenum target, const GLDrawableLayer* layer)
{
    if (gCurrentContext != this || target != GL_RENDERBUFFER || layer == nullptr)
        return false;
    Impl& impl = *m_Impl;
    if (!impl.hasFramebufferObjects)
        return false;
    const GLFunctions& gl = GetSystemGLFunctions();

    GLint renderbuffer = 0;
    gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    if (renderbuffer == 0)
        return false;

    // Checked here rather than left to GL, so a refusal leaves no GL error
    // behind for the engine's own error checks to find.
    int width = layer->GetPixelWidth();
    int height = layer->GetPixelHeight();
    if (width <= 0 || height <= 0 || width > impl.maxRenderbufferSize || height > impl.maxRenderbufferSize)
        return false;
    GLenum format;
    if (layer->GetColorFormat() == kGLDrawableColorFormatRGB565)
        format = GL_RGB565;
    else if (impl.hasRGBA8)
        format = GL_RGBA8_OES;
    else
        return false;

    impl.framebufferCalls.renderbufferStorage(GL_RENDERBUFFER, format, width, height);
    GLint storedWidth = 0;
    GLint storedHeight = 0;
    impl.framebufferCalls.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &storedWidth);
    impl.framebufferCalls.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &storedHeight);
    if (storedWidth != width || storedHeight != height)
        return false;

    // A layer shows one renderbuffer at a time: the newest storage taken from it.
    for (auto it = impl.layerStorage.begin(); it != impl.layerStorage.end();)
    {
        if (it->second.layer == layer->GetIdentifier())
            it = impl.layerStorage.erase(it);
        else
            ++it;
    }
    impl.layerStorage[static_cast<GLuint>(renderbuffer)] = {layer->GetIdentifier(), layer->IsOpaque(), format};
    return true;
}

bool GLContext::PresentRenderbuffer(GLenum target)
{
    if (gCurrentContext != this || target != GL_RENDERBUFFER)
        return false;
    Impl& impl = *m_Impl;
    if (!impl.hasFramebufferObjects)
        return false;
    const GLFunctions& gl = GetSystemGLFunctions();
    const FramebufferCalls& fbo = impl.framebufferCalls;

    GLint renderbuffer = 0;
    gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    auto storage = impl.layerStorage.find(static_cast<GLuint>(renderbuffer));
    if (renderbuffer == 0 || storage == impl.layerStorage.end())
        return false;
    GLint width = 0;
    GLint height = 0;
    GLint format = 0;
    fbo.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    fbo.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    fbo.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    // Storage the engine gave the renderbuffer since is no longer the layer's.
    if (width <= 0 || height <= 0 || static_cast<GLenum>(format) != storage->second.format)
        return false;

    GLPresentedFrame frame;
    frame.width = width;
    frame.height = height;
    if (!IsNextPresentedFrameWanted())
    {
        // Nobody looks at this frame: what is left of presenting it is
        // handing the frame's commands to GL. GL draws it while the next
        // frames are made, but only a few frames are let to queue up: the
        // software rasterizer, left to queue frames without bound, soon
        // makes each frame wait until the one before is drawn, so that the
        // frames are made and drawn by turns rather than side by side (on
        // two processors a third slower than with the queue kept short).
        if (impl.fenceSync != nullptr)
            impl.unreadFramesDone.push_back(impl.fenceSync(kGLSyncGPUCommandsComplete, 0));
        gl.glFlush();
        if (impl.unreadFramesDone.size() > kMaxUnreadFramesInFlight)
        {
            impl.clientWaitSync(impl.unreadFramesDone.front(), 0, kGLTimeoutForever);
            impl.deleteSync(impl.unreadFramesDone.front());
            impl.unreadFramesDone.pop_front();
        }
        PublishPresentedFrame(std::move(frame));
        return true;
    }

    // Read through a framebuffer of our own, bound only for the read, so the
    // engine's bindings (and the state it caches) stay as they were.
    GLenum readTarget = impl.hasReadFramebufferTarget ? kGLReadFramebuffer : GL_FRAMEBUFFER;
    GLint previousFramebuffer = 0;
    gl.glGetIntegerv(impl.hasReadFramebufferTarget ? kGLReadFramebufferBinding : GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GLint previousPackAlignment = 4;
    gl.glGetIntegerv(GL_PACK_ALIGNMENT, &previousPackAlignment);
    GLint previousReverseRows = 0;
    if (impl.hasPackReverseRowOrder)
        gl.glGetIntegerv(kGLPackReverseRowOrder, &previousReverseRows);

    if (impl.readFramebuffer == 0)
        fbo.genFramebuffers(1, &impl.readFramebuffer);
    fbo.bindFramebuffer(readTarget, impl.readFramebuffer);
    fbo.framebufferRenderbuffer(readTarget, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    bool complete = fbo.checkFramebufferStatus(readTarget) == GL_FRAMEBUFFER_COMPLETE;

    if (complete)
    {
        const size_t rowPixels = static_cast<size_t>(width);
        const size_t rows = static_cast<size_t>(height);
        frame.pixels = TakePresentedFramePixels(rowPixels * 4 * rows);
        // GL gives the bottom row first; where it can turn the rows round
        // itself, they land in the frame directly.
        uint8_t* readInto = frame.pixels.data();
        if (!impl.hasPackReverseRowOrder)
        {
            impl.readRows.resize(frame.pixels.size());
            readInto = impl.readRows.data();
        }
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (impl.hasPackReverseRowOrder)
            gl.glPixelStorei(kGLPackReverseRowOrder, GL_TRUE);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readInto);
        // The read waited for every frame before it.
        impl.ForgetUnreadFrames();
        gl.glPixelStorei(GL_PACK_ALIGNMENT, previousPackAlignment);
        if (impl.hasPackReverseRowOrder)
            gl.glPixelStorei(kGLPackReverseRowOrder, previousReverseRows);
        if (!impl.hasPackReverseRowOrder || storage->second.opaque)
            CopyRowsSettingAlpha(readInto, frame.pixels.data(), rowPixels, rows, !impl.hasPackReverseRowOrder,
                                 storage->second.opaque);
    }
    fbo.framebufferRenderbuffer(readTarget, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    fbo.bindFramebuffer(readTarget, static_cast<GLuint>(previousFramebuffer));
    if (!complete)
        return false;

    PublishPresentedFrame(std::move(frame));
    return true;
}
