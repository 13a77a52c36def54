/*
 * Drives GL contexts and layer-backed renderbuffers by clearing to known colours, presenting, and
 * comparing the pixels that come back. A fixture makes a context current, attaches a layer's
 * storage to a framebuffer and fetches what a present showed; the pixel helpers then allow for
 * driver rounding. The offered API, the presented-frame counter, the kept screen and the frame
 * sink outlive a single test, so tests compare the counter with a value read beforehand and put
 * settings back when done. The display opens once per process, which is why the rasterizer's
 * threads are counted in forked children.
 */
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLFunctions.h"
#include "Platform/GL/GLPresentedFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The framebuffer-object calls as the engine makes them on each API: core
// in ES 2.0, the OES extension in ES 1.1.
struct FramebufferGL
{
    // The order of these fields is a contract: FramebufferCallsFor fills them by position, and
    // several share a signature, so a swapped pair would still compile and call the wrong
    // function.
    void(GL_APIENTRY* genRenderbuffers)(GLsizei, GLuint*);
    void(GL_APIENTRY* bindRenderbuffer)(GLenum, GLuint);
    void(GL_APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*);
    void(GL_APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(GL_APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(GL_APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
    GLenum(GL_APIENTRY* checkFramebufferStatus)(GLenum);
    void(GL_APIENTRY* getRenderbufferParameteriv)(GLenum, GLenum, GLint*);
};

// Copies the pointers gGL holds at the time of the call, so the fixture asks for them only after
// its context has become current. Any value other than ES 1.1 gets the core entry points.
FramebufferGL FramebufferCallsFor(int api)
{
    if (api == kGLContextAPIOpenGLES1)
        return {gGL.glGenRenderbuffersOES, gGL.glBindRenderbufferOES, gGL.glDeleteRenderbuffersOES,
                gGL.glGenFramebuffersOES, gGL.glBindFramebufferOES, gGL.glFramebufferRenderbufferOES,
                gGL.glCheckFramebufferStatusOES, gGL.glGetRenderbufferParameterivOES};
    return {gGL.glGenRenderbuffers, gGL.glBindRenderbuffer, gGL.glDeleteRenderbuffers,
            gGL.glGenFramebuffers, gGL.glBindFramebuffer, gGL.glFramebufferRenderbuffer,
            gGL.glCheckFramebufferStatus, gGL.glGetRenderbufferParameteriv};
}

// A current context with a layer-backed renderbuffer attached to a
// framebuffer, as the shell sets up its surface.
class GLSurfaceFixture
{
public:
    // When the context can't be made or can't become current, m_Context ends up null and the
    // entries of m_GL stay null. A test must therefore check Available() before it calls anything
    // else here. Frames are kept from now on, since Present reads the last one back.
    explicit GLSurfaceFixture(int api)
        : m_Context(GLContext::Create(api))
    {
        if (m_Context && GLContext::SetCurrent(m_Context.get()))
            m_GL = FramebufferCallsFor(api);
        else
            m_Context.reset();
        SetPresentedFramesKept(true);
    }

    // The body runs before the members are destroyed, so the context stops being current before
    // m_Context deletes it. Turning the kept screen off keeps the setting from reaching the next
    // test.
    ~GLSurfaceFixture()
    {
        SetPresentedFramesKept(false);
        if (m_Context)
            GLContext::SetCurrent(nullptr);
    }

    bool Available() const { return m_Context != nullptr; }
    GLContext& Context() { return *m_Context; }
    const FramebufferGL& GL() const { return m_GL; }

    // Renderbuffer storage from the layer, attached to a fresh framebuffer.
    bool Attach(const GLDrawableLayer& layer)
    {
        // A second call generates new names and overwrites the members without deleting the old
        // objects, which live on in the context. StorageFollowsTheLayerWhenItTurns relies on this
        // to present the earlier renderbuffer.
        m_GL.genRenderbuffers(1, &m_Renderbuffer);
        m_GL.bindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        // The storage goes to the renderbuffer bound just above. A refusal returns before a
        // framebuffer exists, so m_Framebuffer keeps its former value.
        if (!m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
            return false;
        m_GL.genFramebuffers(1, &m_Framebuffer);
        m_GL.bindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        m_GL.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        gGL.glViewport(0, 0, layer.GetPixelWidth(), layer.GetPixelHeight());
        return m_GL.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    GLuint Renderbuffer() const { return m_Renderbuffer; }
    GLuint Framebuffer() const { return m_Framebuffer; }

    void Clear(float r, float g, float b, float a)
    {
        gGL.glClearColor(r, g, b, a);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
    }

    bool PresentCleared(float r, float g, float b, float a, GLPresentedFrame& frame)
    {
        Clear(r, g, b, a);
        return Present(frame);
    }

    // Presents and fetches the frame it showed.
    bool Present(GLPresentedFrame& frame)
    {
        // Presenting works on whatever renderbuffer is bound, and a test may have bound another
        // one since Attach.
        m_GL.bindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        uint64_t before = GetPresentedFrameCount();
        if (!m_Context->PresentRenderbuffer(GL_RENDERBUFFER))
            return false;
        // Succeeds only if exactly one frame was counted and that frame was kept. With the kept
        // screen off this returns false even though the present itself went through, so such tests
        // call PresentRenderbuffer directly.
        return GetPresentedFrameCount() == before + 1 && GetLastPresentedFrame(frame);
    }

private:
    std::unique_ptr<GLContext> m_Context;
    FramebufferGL m_GL = {};
    GLuint m_Renderbuffer = 0;
    GLuint m_Framebuffer = 0;
};

struct RGBA
{
    int r, g, b, a;
};

// Rows are tightly packed, four bytes a pixel, with row 0 at the top. In a frame 8 wide, pixel (7,
// 5) starts at byte (5 * 8 + 7) * 4 = 188. Nothing checks the range: x and y must lie inside the
// frame.
RGBA PixelAt(const GLPresentedFrame& frame, int x, int y)
{
    const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Exact up to the rounding of a driver's float-to-byte conversion.
::testing::AssertionResult PixelNear(const GLPresentedFrame& frame, int x, int y, RGBA expected)
{
    RGBA got = PixelAt(frame, x, y);
    // The tolerance of 1 covers values halfway between two bytes: a clear to 0.5 is 127.5 of 255,
    // which a driver may store as 127 or 128, and both match an expected 128.
    if (std::abs(got.r - expected.r) <= 1 && std::abs(got.g - expected.g) <= 1 &&
        std::abs(got.b - expected.b) <= 1 && std::abs(got.a - expected.a) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", "
                                         << got.b << ", " << got.a << "), expected (" << expected.r << ", "
                                         << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

::testing::AssertionResult AllPixelsNear(const GLPresentedFrame& frame, RGBA expected)
{
    // Stops at the first pixel that differs, so a failure names one position rather than all of
    // them. A frame without pixels passes, so this says nothing about the frame's size.
    for (int y = 0; y < frame.height; ++y)
    {
        for (int x = 0; x < frame.width; ++x)
        {
            ::testing::AssertionResult result = PixelNear(frame, x, y, expected);
            if (!result)
                return result;
        }
    }
    return ::testing::AssertionSuccess();
}

std::string GLString(GLenum name)
{
    // glGetString gives null on an error, and building a std::string from null is undefined, so
    // null becomes an empty string.
    const GLubyte* text = gGL.glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The parameter is the API number handed to GLContext::Create, 1 or 2.
class GLContextAPITest : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST(GLContext, RefusesAPIsOtherThanOneAndTwo)
{
    // 0 lifts the limit in SetOfferedAPI, but it is no API to create a context for.
    for (int api : {0, 3, -1, 4})
        EXPECT_EQ(GLContext::Create(api), nullptr) << "API " << api;
}

TEST(GLContext, OffersOnlyTheAPIItIsSetTo)
{
    // The offered API is a setting of the whole process; 0 means that both are offered. The two
    // contexts made next, before any limit is set, show whether the system has both, without which
    // a refusal below would prove nothing.
    ASSERT_EQ(GLContext::GetOfferedAPI(), 0);
    std::unique_ptr<GLContext> es2 = GLContext::Create(kGLContextAPIOpenGLES2);
    std::unique_ptr<GLContext> es1 = GLContext::Create(kGLContextAPIOpenGLES1);
    if (!es1 || !es2)
        GTEST_SKIP() << "the system offers only one of the APIs";
    for (int api : {kGLContextAPIOpenGLES1, kGLContextAPIOpenGLES2})
    {
        SCOPED_TRACE(api);
        ASSERT_TRUE(GLContext::SetOfferedAPI(api));
        EXPECT_EQ(GLContext::GetOfferedAPI(), api);
        std::unique_ptr<GLContext> offered = GLContext::Create(api);
        ASSERT_NE(offered, nullptr);
        EXPECT_EQ(offered->GetAPI(), api);
        // 3 - api turns 1 into 2 and 2 into 1.
        EXPECT_EQ(GLContext::Create(3 - api), nullptr) << "the other API";
    }
    EXPECT_FALSE(GLContext::SetOfferedAPI(3));
    // The loop ended on ES 2.0, so that is the value the refused 3 must leave in place.
    EXPECT_EQ(GLContext::GetOfferedAPI(), kGLContextAPIOpenGLES2) << "a refused value keeps the old one";
    // Lifts the limit again; left in place, it would make later tests that ask for ES 1.1 get no
    // context.
    ASSERT_TRUE(GLContext::SetOfferedAPI(0));
    EXPECT_NE(GLContext::Create(kGLContextAPIOpenGLES1), nullptr);
    EXPECT_NE(GLContext::Create(kGLContextAPIOpenGLES2), nullptr);
}

TEST_P(GLContextAPITest, ClearedLayerIsPresentedTopRowFirst)
{
    GLSurfaceFixture surface(GetParam());
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no context for API " << GetParam();
    EXPECT_EQ(surface.Context().GetAPI(), GetParam());
    EXPECT_EQ(GLContext::GetCurrent(), &surface.Context());
    const std::string version = GLString(GL_VERSION);
    // rfind with position 0 tests for a prefix. ES 1.x names its profile in the version string,
    // while an ES 2.0 context may report a later ES version, so only the common start is required
    // there.
    EXPECT_EQ(version.rfind(GetParam() == 1 ? "OpenGL ES-CM 1." : "OpenGL ES ", 0), 0u) << version;

    // 4 x 3 points at scale 2: 8 x 6 pixels of storage.
    GLDrawableLayer layer(4.0f, 3.0f, 2.0f);
    layer.SetOpaque(true);
    ASSERT_TRUE(surface.Attach(layer));
    GLint width = 0;
    GLint height = 0;
    surface.GL().getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    surface.GL().getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 6);

    GLPresentedFrame frame;
    ASSERT_TRUE(surface.PresentCleared(1.0f, 0.5f, 0.0f, 1.0f, frame));
    EXPECT_EQ(frame.width, 8);
    EXPECT_EQ(frame.height, 6);
    ASSERT_EQ(frame.pixels.size(), 8u * 6u * 4u);
    EXPECT_TRUE(AllPixelsNear(frame, {255, 128, 0, 255}));

    // GL's bottom row is the frame's last row.
    gGL.glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box, so only GL's row 0 turns blue. In a frame of height 6 that is
    // row 5, while row 4 keeps the orange of the first clear; an unflipped image would show blue
    // in row 0 instead.
    gGL.glScissor(0, 0, 8, 1);
    surface.Clear(0.0f, 0.0f, 1.0f, 1.0f);
    gGL.glDisable(GL_SCISSOR_TEST);
    // Saved first because Present overwrites frame.
    uint64_t previousNumber = frame.number;
    ASSERT_TRUE(surface.Present(frame));
    EXPECT_EQ(frame.number, previousNumber + 1);
    EXPECT_TRUE(PixelNear(frame, 0, 5, {0, 0, 255, 255}));
    EXPECT_TRUE(PixelNear(frame, 7, 5, {0, 0, 255, 255}));
    EXPECT_TRUE(PixelNear(frame, 0, 4, {255, 128, 0, 255}));
    EXPECT_TRUE(PixelNear(frame, 3, 0, {255, 128, 0, 255}));
    EXPECT_EQ(gGL.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLContextAPITest, PresentLeavesTheEngineStateAsItWas)
{
    GLSurfaceFixture surface(GetParam());
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no context for API " << GetParam();
    // The odd width matters for the pack alignment set below: a row is 5 * 4 = 20 bytes, which an
    // alignment of 8 pads to 24.
    GLDrawableLayer layer(5.0f, 3.0f, 1.0f);
    ASSERT_TRUE(surface.Attach(layer));
    surface.Clear(0.0f, 1.0f, 0.0f, 1.0f);

    // An engine framebuffer of its own is bound while the screen is presented.
    GLuint other = 0;
    // This framebuffer has no attachment and so is incomplete: pixels can't be read through it.
    // The present has to reach the layer's renderbuffer by other means and then bind this one
    // again.
    surface.GL().genFramebuffers(1, &other);
    surface.GL().bindFramebuffer(GL_FRAMEBUFFER, other);
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, surface.Renderbuffer());
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 8);

    ASSERT_TRUE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER));
    GLint binding = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, static_cast<GLint>(other));
    // Asked only on an ES 3 driver, because plain ES 2.0 doesn't know this name and would raise an
    // error that the glGetError check below would report.
    if (GetParam() == kGLContextAPIOpenGLES2 && GLString(GL_VERSION).rfind("OpenGL ES 3", 0) == 0)
    {
        // A driver with separate read framebuffers keeps that binding too.
        const GLenum readFramebufferBinding = 0x8CAA;
        gGL.glGetIntegerv(readFramebufferBinding, &binding);
        EXPECT_EQ(binding, static_cast<GLint>(other));
    }
    gGL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, static_cast<GLint>(surface.Renderbuffer()));
    GLint alignment = 0;
    gGL.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(gGL.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // An odd width with the engine's pack alignment of 8 still reads whole rows.
    GLPresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(frame));
    EXPECT_EQ(frame.width, 5);
    // Had the rows been read with the padding of 4 bytes left in, some pixels would hold padding
    // or come from the wrong place, and the comparison with green would fail.
    EXPECT_TRUE(AllPixelsNear(frame, {0, 255, 0, 255}));
}


TEST(GLContext, OpenGLES2IsOfferedHeadless)
{
    // Unlike the parameterized tests, this one doesn't skip: ES 2.0 must be there even without a
    // screen.
    std::unique_ptr<GLContext> context = GLContext::Create(kGLContextAPIOpenGLES2);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(GLContext::SetCurrent(context.get()));
    EXPECT_FALSE(GLString(GL_RENDERER).empty());
    EXPECT_NE(GLString(GL_EXTENSIONS).find("GL_OES_"), std::string::npos);
    EXPECT_TRUE(GLContext::SetCurrent(nullptr));
}

// The threads of this process whose name starts with PREFIX.
int ThreadsNamed(const std::string& prefix)
{
    // Reads the names Linux lists for each thread under /proc. The kernel cuts a thread's name to
    // 15 characters, so a longer prefix would never match. A thread that ends during the walk
    // leaves its name empty and isn't counted. Returns -1 when the folder can't be opened.
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) == 0)
            ++count;
    }
    closedir(tasks);
    return count;
}

// In a child process of its own (the display opens once per process): the
// environment's thread count as given (none when null), a context made and
// a frame drawn; the child's exit code is the number of the software
// rasterizer's worker threads, 100 when the renderer is another one, 101
// when no context could be made, 102 when this process had opened the
// display before (the child shares it, with the settings it was opened with).
int RasterizerThreadsWith(const char* threadCount)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // Doubles as the test for an open display: the folder is refused once a display is open,
        // and a child inherits that state from the process that forked it. It has to come before
        // the context is made.
        if (!GLContext::SetDriverCacheFolder("/tmp/zorva-rasterizer-threads-cache"))
            _exit(102);
        // Set before the context exists, since the driver reads its settings when it starts. The
        // change stays in the child and leaves the test process's environment alone.
        if (threadCount != nullptr)
            setenv("LP_NUM_THREADS", threadCount, 1);
        else
            unsetenv("LP_NUM_THREADS");
        std::unique_ptr<GLContext> context = GLContext::Create(kGLContextAPIOpenGLES2);
        if (context == nullptr || !GLContext::SetCurrent(context.get()))
            _exit(101);
        if (GLString(GL_RENDERER).find("llvmpipe") == std::string::npos)
            _exit(100);
        gGL.glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
        // Waits until the clear has really been drawn, so the threads are counted after the
        // rasterizer has done work.
        gGL.glFinish();
        // A worker names itself once it runs, which on a busy machine can be
        // a while after the context made it: wait for the count asked for
        // (or, with none asked for, a moment for any that would come).
        const int awaited = threadCount != nullptr ? std::atoi(threadCount) : 1;
        // At 25 ms a check, a requested count gets up to 200 * 25 ms = 5 s to appear, while the
        // default case waits at most 10 * 25 ms = 0.25 s to see that none does. The loop ends
        // early once the awaited number is reached.
        const int checks = threadCount != nullptr ? 200 : 10;
        int named = ThreadsNamed("llvmpipe");
        for (int i = 0; i < checks && named < awaited; ++i)
        {
            usleep(25000);
            named = ThreadsNamed("llvmpipe");
        }
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice. The count shares the exit code with 100 to 102, so it
        // is unambiguous only below 100.
        _exit(named);
    }
    int status = 0;
    // -1 stands for a failed fork or wait and for a child that a signal ended, so a crash in the
    // driver fails the test instead of passing for a count.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The software rasterizer's worker threads can signal a finished scene's
// fence after the drawing thread has freed it, so by default it draws on
// the drawing thread; a thread count the environment sets is kept.
TEST(GLContext, TheSoftwareRasterizerDrawsOnTheDrawingThreadUnlessTheEnvironmentSetsItsThreads)
{
    const int byDefault = RasterizerThreadsWith(nullptr);
    if (byDefault == 100)
        GTEST_SKIP() << "the system's renderer is not the software rasterizer";
    if (byDefault == 102)
        GTEST_SKIP() << "an earlier test of this process opened the display";
    ASSERT_NE(101, byDefault) << "no context";
    EXPECT_EQ(0, byDefault);
    // The display was opened only in the first child, so this process is still without one and the
    // second child can start its driver with another setting.
    EXPECT_EQ(2, RasterizerThreadsWith("2"));
}

TEST(GLContext, TheDriversCacheFolderIsRefusedEmptyAndOnceTheDisplayIsOpen)
{
    const char* before = std::getenv("MESA_SHADER_CACHE_DIR");
    // Copied at once, because a later change to the environment may invalidate the pointer getenv
    // returned. An unset variable counts as empty, here and in the comparison at the end.
    const std::string previous = before != nullptr ? before : "";
    EXPECT_FALSE(GLContext::SetDriverCacheFolder(""));
    // The driver read its settings with the first context: a later folder
    // would never be used, so it is not taken.
    ASSERT_NE(GLContext::Create(kGLContextAPIOpenGLES2), nullptr);
    EXPECT_FALSE(GLContext::SetDriverCacheFolder("/tmp/zorva-later-cache"));
    const char* after = std::getenv("MESA_SHADER_CACHE_DIR");
    EXPECT_EQ(previous, after != nullptr ? after : "");
}

TEST_P(GLContextAPITest, LayerAlphaShowsOnlyWhenTheLayerIsNotOpaque)
{
    GLSurfaceFixture surface(GetParam());
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no context for API " << GetParam();
    GLDrawableLayer layer(2.0f, 2.0f, 1.0f);
    ASSERT_TRUE(surface.Attach(layer));
    GLPresentedFrame frame;
    ASSERT_TRUE(surface.PresentCleared(0.0f, 0.0f, 1.0f, 0.5f, frame));
    // The colour comes back as cleared, not multiplied by the alpha: blue stays 255 beside an
    // alpha of 128.
    EXPECT_TRUE(AllPixelsNear(frame, {0, 0, 255, 128}));

    layer.SetOpaque(true);
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, surface.Renderbuffer());
    // Takes the storage again after the layer became opaque, so the test doesn't depend on the
    // change reaching storage that already exists. The renderbuffer is still attached to the bound
    // framebuffer, so the next clear draws into the new storage.
    ASSERT_TRUE(surface.Context().RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    ASSERT_TRUE(surface.PresentCleared(0.0f, 0.0f, 1.0f, 0.5f, frame));
    EXPECT_TRUE(AllPixelsNear(frame, {0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(APIs, GLContextAPITest, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names the instances by API, so a failure reads OpenGLES2 or
                             // OpenGLES1 rather than an index.
                             return info.param == 2 ? std::string("OpenGLES2") : std::string("OpenGLES1");
                         });

TEST(GLContext, RGB565LayerGetsSixteenBitStorage)
{
    GLSurfaceFixture surface(kGLContextAPIOpenGLES2);
    ASSERT_TRUE(surface.Available());
    GLDrawableLayer layer(3.0f, 2.0f, 1.0f);
    layer.SetDrawableProperties(false, kGLDrawableColorFormatRGB565);
    ASSERT_TRUE(surface.Attach(layer));
    GLint format = 0;
    surface.GL().getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGB565);
    GLPresentedFrame frame;
    // Only full and zero channels are used because these survive 5 and 6 bits exactly. A 0.5 in 5
    // bits becomes 15 or 16 of 31, about 123 or 132 of 255, outside the tolerance around 128. The
    // format has no alpha, which therefore reads as 255.
    ASSERT_TRUE(surface.PresentCleared(1.0f, 0.0f, 1.0f, 1.0f, frame));
    EXPECT_TRUE(AllPixelsNear(frame, {255, 0, 255, 255}));
}

TEST(GLContext, StorageFollowsTheLayerWhenItTurns)
{
    GLSurfaceFixture surface(kGLContextAPIOpenGLES2);
    ASSERT_TRUE(surface.Available());
    GLDrawableLayer layer(4.0f, 2.0f, 1.0f);
    ASSERT_TRUE(surface.Attach(layer));
    // Kept aside because the next Attach overwrites the fixture's renderbuffer name.
    GLuint portrait = surface.Renderbuffer();

    // Turned to landscape: the shell destroys its buffers and takes new storage.
    layer.SetBounds(2.0f, 4.0f);
    ASSERT_TRUE(surface.Attach(layer));
    GLPresentedFrame frame;
    ASSERT_TRUE(surface.PresentCleared(1.0f, 1.0f, 1.0f, 1.0f, frame));
    EXPECT_EQ(frame.width, 2);
    EXPECT_EQ(frame.height, 4);

    // The earlier renderbuffer no longer holds the layer's storage.
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, portrait);
    EXPECT_FALSE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER));
}

TEST(GLContext, StorageRefusalsLeaveNoGLError)
{
    GLSurfaceFixture surface(kGLContextAPIOpenGLES2);
    ASSERT_TRUE(surface.Available());
    GLint maxSize = 0;
    gGL.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);

    GLDrawableLayer good(4.0f, 4.0f, 1.0f);
    GLDrawableLayer empty(0.0f, 3.0f, 1.0f);
    // One pixel wider than the driver's limit, and only one high, so it is the width alone that
    // gets this layer refused.
    GLDrawableLayer tooLarge(static_cast<float>(maxSize) + 1.0f, 1.0f, 1.0f);
    GLDrawableLayer negativeScale(4.0f, 4.0f, -1.0f);
    struct Case
    {
        const char* what;
        GLenum target;
        const GLDrawableLayer* layer;
        bool bindRenderbuffer;
    };
    // Each case departs from a valid request in one point, so a refusal can be put down to that
    // point.
    const Case cases[] = {
        {"no layer", GL_RENDERBUFFER, nullptr, true},
        {"no pixels", GL_RENDERBUFFER, &empty, true},
        {"beyond the largest renderbuffer", GL_RENDERBUFFER, &tooLarge, true},
        {"negative scale", GL_RENDERBUFFER, &negativeScale, true},
        {"not the renderbuffer target", GL_FRAMEBUFFER, &good, true},
        {"no renderbuffer bound", GL_RENDERBUFFER, &good, false},
    };
    GLuint renderbuffer = 0;
    surface.GL().genRenderbuffers(1, &renderbuffer);
    for (const Case& c : cases)
    {
        surface.GL().bindRenderbuffer(GL_RENDERBUFFER, c.bindRenderbuffer ? renderbuffer : 0);
        EXPECT_FALSE(surface.Context().RenderbufferStorageFromDrawable(c.target, c.layer)) << c.what;
        // glGetError also clears the error it reports, so an error left by one case isn't blamed
        // on the next.
        EXPECT_EQ(gGL.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    }

    // Nor may a context that is not current take storage.
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Creating a context doesn't make it current, so the fixture's context still is.
    std::unique_ptr<GLContext> other = GLContext::Create(kGLContextAPIOpenGLES2);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &good));
    // The same renderbuffer, target and layer succeed through the current context, which shows
    // that the refusal just above was about the context and that the earlier refusals did no
    // lasting harm.
    EXPECT_TRUE(surface.Context().RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &good));
}

TEST(GLContext, PresentRefusalsShowNoFrame)
{
    GLSurfaceFixture surface(kGLContextAPIOpenGLES2);
    ASSERT_TRUE(surface.Available());
    GLDrawableLayer layer(2.0f, 2.0f, 1.0f);
    ASSERT_TRUE(surface.Attach(layer));
    uint64_t before = GetPresentedFrameCount();

    // A renderbuffer with storage of its own is not a layer's.
    GLuint plain = 0;
    surface.GL().genRenderbuffers(1, &plain);
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, plain);
    // Has the size of the layer, 2 x 2, so where the storage came from is what gets it refused,
    // not its dimensions.
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 2, 2);
    EXPECT_FALSE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER));
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER));
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, surface.Renderbuffer());
    // The layer's own renderbuffer is bound here, so only the target is wrong.
    EXPECT_FALSE(surface.Context().PresentRenderbuffer(GL_FRAMEBUFFER));

    std::unique_ptr<GLContext> other = GLContext::Create(kGLContextAPIOpenGLES2);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(GetPresentedFrameCount(), before);
    EXPECT_EQ(gGL.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The counterpart to the refusals: the renderbuffer bound above is presentable with the right
    // target and context, and this is the first frame counted.
    EXPECT_TRUE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(GetPresentedFrameCount(), before + 1);

    // Storage the engine gave the layer's renderbuffer itself is not the
    // layer's either, whether or not the frame is read back.
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 2, 2);
    for (bool kept : {false, true})
    {
        SetPresentedFramesKept(kept);
        EXPECT_FALSE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER)) << kept;
    }
    EXPECT_EQ(GetPresentedFrameCount(), before + 1);
    EXPECT_EQ(gGL.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLContext, FrameSinkGetsTheFramesItWantsAndNothingElseIsRead)
{
    GLSurfaceFixture surface(kGLContextAPIOpenGLES2);
    ASSERT_TRUE(surface.Available());
    GLDrawableLayer layer(3.0f, 2.0f, 1.0f);
    layer.SetOpaque(true);
    ASSERT_TRUE(surface.Attach(layer));
    // Turns off what the fixture turned on, so that the sink alone decides whether a frame is
    // read.
    SetPresentedFramesKept(false);

    // The counter runs on through the whole process, so expected numbers are relative to the next
    // frame's.
    const uint64_t first = GetPresentedFrameCount() + 1;
    std::vector<uint64_t> asked;
    std::vector<GLPresentedFrame> sunk;
    GLFrameSink sink;
    // Accepts every second frame: of the four presents it takes first and first + 2 and declines
    // the others, but it is asked about all four.
    sink.wants = [&](uint64_t number) {
        asked.push_back(number);
        return (number - first) % 2 == 0;
    };
    sink.take = [&sunk](GLPresentedFrame&& frame) { sunk.push_back(std::move(frame)); };
    SetGLFrameSink(sink);
    const float reds[] = {0.0f, 1.0f, 0.2f, 0.6f};
    for (float red : reds)
    {
        surface.Clear(red, 0.0f, 0.0f, 1.0f);
        surface.GL().bindRenderbuffer(GL_RENDERBUFFER, surface.Renderbuffer());
        ASSERT_TRUE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER));
        // A frame nobody keeps is counted, but the screen has no content to give.
        GLPresentedFrame screen;
        EXPECT_FALSE(GetLastPresentedFrame(screen));
    }
    // Both callbacks refer to local vectors, so the sink has to go before those do.
    SetGLFrameSink(GLFrameSink());
    EXPECT_EQ(GetPresentedFrameCount(), first + 3);

    EXPECT_EQ(asked, (std::vector<uint64_t>{first, first + 1, first + 2, first + 3}));
    ASSERT_EQ(sunk.size(), 2u);
    for (size_t i = 0; i < sunk.size(); ++i)
    {
        EXPECT_EQ(sunk[i].number, first + 2 * i);
        EXPECT_EQ(sunk[i].width, 3);
        EXPECT_EQ(sunk[i].height, 2);
        // The sunk frames are presents 0 and 2, so frame i has the red of reds[2 * i]: 0.0 gives
        // 0, and 0.2 gives 0.2 * 255 = 51.
        EXPECT_TRUE(AllPixelsNear(sunk[i], {static_cast<int>(reds[2 * i] * 255.0f + 0.5f), 0, 0, 255})) << "frame " << i;
    }
}

TEST(GLContext, KeptScreenAndSinkBothGetTheFrameAndPixelsGivenBackAreUsedAgain)
{
    GLSurfaceFixture surface(kGLContextAPIOpenGLES2);
    ASSERT_TRUE(surface.Available());
    GLDrawableLayer layer(4.0f, 4.0f, 1.0f);
    ASSERT_TRUE(surface.Attach(layer));

    std::vector<GLPresentedFrame> sunk;
    GLFrameSink sink;
    // wants is left unset, and the sink is still expected to receive the frame.
    sink.take = [&sunk](GLPresentedFrame&& frame) { sunk.push_back(std::move(frame)); };
    SetGLFrameSink(sink);
    GLPresentedFrame screen;
    ASSERT_TRUE(surface.PresentCleared(0.0f, 1.0f, 0.0f, 1.0f, screen));
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].number, screen.number);
    // Equal contents in separate vectors: the sink owns its frame, so taking it must not empty the
    // kept screen.
    EXPECT_EQ(sunk[0].pixels, screen.pixels);
    EXPECT_TRUE(AllPixelsNear(screen, {0, 255, 0, 255}));
    // A look at the kept screen where it lies sees the same frame.
    int views = 0;
    EXPECT_TRUE(ViewLastPresentedFrame([&](const GLPresentedFrame& viewed) {
        ++views;
        EXPECT_EQ(viewed.number, screen.number);
        EXPECT_EQ(viewed.pixels, screen.pixels);
    }));
    EXPECT_EQ(1, views);

    // Without the kept screen, the sink's frame is read into the memory it gave back.
    SetPresentedFramesKept(false);
    // Only the address is remembered, for comparison. Moving a vector passes its memory on
    // unchanged, and the next frame has the same 4 * 4 * 4 = 64 bytes, so it fits that memory.
    const uint8_t* given = sunk[0].pixels.data();
    RecyclePresentedFramePixels(std::move(sunk[0].pixels));
    // Drops the frame whose pixels were moved out, so that sunk[0] below is the new one.
    sunk.clear();
    surface.Clear(0.0f, 0.0f, 1.0f, 1.0f);
    surface.GL().bindRenderbuffer(GL_RENDERBUFFER, surface.Renderbuffer());
    ASSERT_TRUE(surface.Context().PresentRenderbuffer(GL_RENDERBUFFER));
    SetGLFrameSink(GLFrameSink());
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].pixels.data(), given);
    EXPECT_TRUE(AllPixelsNear(sunk[0], {0, 0, 255, 255}));
    // The green frame kept earlier must not be given out as the last one, since a newer frame has
    // been shown.
    EXPECT_FALSE(GetLastPresentedFrame(screen)) << "the last present was not kept";
    EXPECT_FALSE(ViewLastPresentedFrame([&](const GLPresentedFrame&) { ++views; }));
    // Still 1: a view that fails must not call its callback.
    EXPECT_EQ(1, views);
}

TEST(GLContext, CurrentContextFollowsSetCurrent)
{
    std::unique_ptr<GLContext> first = GLContext::Create(kGLContextAPIOpenGLES2);
    std::unique_ptr<GLContext> second = GLContext::Create(kGLContextAPIOpenGLES2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    ASSERT_TRUE(GLContext::SetCurrent(first.get()));
    EXPECT_EQ(GLContext::GetCurrent(), first.get());
    ASSERT_TRUE(GLContext::SetCurrent(second.get()));
    EXPECT_EQ(GLContext::GetCurrent(), second.get());
    ASSERT_TRUE(GLContext::SetCurrent(nullptr));
    EXPECT_EQ(GLContext::GetCurrent(), nullptr);

    // Destroying the current context leaves the thread without one.
    ASSERT_TRUE(GLContext::SetCurrent(first.get()));
    // The second context is still alive at this point, but it must not take the place of the
    // destroyed one.
    first.reset();
    EXPECT_EQ(GLContext::GetCurrent(), nullptr);
}

TEST(GLDrawableLayer, PixelSizeIsBoundsTimesScaleRounded)
{
    struct Case
    {
        float width, height, scale;
        int pixelWidth, pixelHeight;
    };
    // Rounds to the nearest pixel: 100.4 gives 100 and 100.6 gives 101. Negative sizes and sizes
    // too large for an int, such as 1e20, give 0, as converting such a float to int would be
    // undefined. Each dimension is judged by itself, so the other one keeps its 5.
    const Case cases[] = {
        {320.0f, 480.0f, 1.0f, 320, 480},
        {320.0f, 480.0f, 2.0f, 640, 960},
        {100.4f, 100.6f, 1.0f, 100, 101},
        {10.0f, 10.0f, 1.5f, 15, 15},
        {0.0f, 5.0f, 2.0f, 0, 10},
        {-4.0f, 5.0f, 1.0f, 0, 5},
        {1e20f, 5.0f, 1.0f, 0, 5},
    };
    for (const Case& c : cases)
    {
        GLDrawableLayer layer(c.width, c.height, c.scale);
        EXPECT_EQ(layer.GetPixelWidth(), c.pixelWidth) << c.width << " x " << c.scale;
        EXPECT_EQ(layer.GetPixelHeight(), c.pixelHeight) << c.height << " x " << c.scale;
    }
}
