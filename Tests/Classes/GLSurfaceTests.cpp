/*
 * Checks how a GL surface is created, presented, resolved, discarded and destroyed, by comparing
 * the GL calls it issues, its fields and the frames it presents. The fixture installs engine
 * callbacks that read and write one global set of answers, then makes a context current, hands it
 * to the shell and builds a 4 by 2 view. Tests create the surface either through the fixture's
 * helper, which fakes the extension string, or directly with the extension flags off. The surface,
 * the flags and the screen framebuffer are globals, so setup resets them and teardown destroys the
 * buffers with their context current.
 */
#include "Classes/GLSurface.h"

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/View.h"
#include "Tests/Support/GLCallRecorder.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The callbacks below capture nothing, so whatever a test wants them to answer or to remember has
// to live in this global. A test changes it in the middle of its run to act as the engine changing
// its mind.
struct EngineAnswers
{
    bool use32Bit = true;
    int targetResolution = 1;
    // Returned whatever argument the callback gets. When it differs from the surface's current
    // count, a present takes it up, so tests that compare a present's calls keep the two equal.
    int samples = 0;
    // Each scale reported to the engine, in call order. An empty list shows that no scale was
    // applied.
    std::vector<float> scales;
    int finishCalls = 0;
    bool screenshotPending = false;
    std::vector<size_t> captureAt;  // recorded call count at each capture
    // Not owned. Init points it at the running test's recorder; while it is null a capture is
    // noted as position 0.
    GLCallRecorder* recorder = nullptr;
};
EngineAnswers gAnswers;

// Entries match the struct's fields by position, so a field added or moved there needs the same
// change here.
const GLSurfaceEngineCalls kTestCalls = {
    [] { return gAnswers.use32Bit; },
    [] { return gAnswers.targetResolution; },
    [](int) { return gAnswers.samples; },
    [](float scale) { gAnswers.scales.push_back(scale); },
    nullptr,  // the faked GL extension string answers
    [] { ++gAnswers.finishCalls; },
    [] { return gAnswers.screenshotPending; },
    [] {
        // Clearing the request makes it good for one capture, as a later present then finds
        // nothing pending.
        gAnswers.screenshotPending = false;
        // The number of calls recorded so far places the capture among the GL calls, which the
        // recorder alone could not show. Error checks are counted too.
        gAnswers.captureAt.push_back(gAnswers.recorder ? gAnswers.recorder->Calls().size() : 0);
    },
};

// Expected calls are spelled by the recorder's own text function, so they can be compared as
// strings with what it recorded.
template <typename... Args>
std::string T(const char* name, Args... args)
{
    return GLCallRecorder::CallText(name, args...);
}

// The recorded calls without the error checks, pointers shown as 0x0 (the
// driver's out-parameters differ from run to run).
std::vector<std::string> Calls(const GLCallRecorder& recorder)
{
    std::vector<std::string> texts;
    // Taken by value because the pointers are blanked below while the recorder's own list must
    // stay as it was.
    for (GLCall call : recorder.Calls())
    {
        // Dropping the checks shifts the indexes: entry 2 here may be entry 4 in recorder.Calls(),
        // so positions from the two lists must not be mixed.
        if (call.name == "glGetError")
            continue;
        // Object names and lists of names are left alone and take part in the comparison.
        for (GLCallArg& arg : call.args)
            if (arg.kind == GLCallArg::kPointer)
                arg.pointer = nullptr;
        texts.push_back(GLCallRecorder::FormatCall(call.function, call.name, call.args));
    }
    return texts;
}

class GLSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override { StartWithAPI(kGLContextAPIOpenGLES2); }

    // Shared by the ES 2 and ES 1 fixtures, which differ just in the API they pass. The globals
    // are reset before the context is made, so a test starts from the same state whatever ran
    // before it.
    void StartWithAPI(int api)
    {
        gAnswers = EngineAnswers();
        m_Surface = GLSurface();
        // The table that was installed before is kept so that teardown can put it back.
        m_Previous = SetGLSurfaceEngineCalls(kTestCalls);
        discardSupported = false;
        multisampleSupported = false;
        presentSuppressed = false;
        screenFramebuffer = 0;
        m_Context = GLContext::Create(api);
        // A fatal failure here returns from this method only, but as it happens during SetUp,
        // Google Test skips the test body and still runs TearDown.
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(GLContext::SetCurrent(m_Context.get()));
        // The test's own GL calls need the current context, while present and destroy switch to
        // the shell's one. Here both are the same; one test makes them differ.
        SetShellGLContext(m_Context.get());
        // The expected sizes come from this rectangle: 4 by 2 as it stands, 8 by 4 when a screen
        // scale of 2 applies.
        m_View = std::make_shared<View>(MakeViewRect(0, 0, 4, 2), kViewLayerDrawable);
        SetPresentedFramesKept(true);
    }

    void TearDown() override
    {
        SetPresentedFramesKept(false);
        // Null when the context could not be created or when the ES 1 fixture skipped before
        // starting, since TearDown runs in both cases.
        if (m_Context)
        {
            // A test may stop early with another context current, and the surface's buffers belong
            // to this one.
            GLContext::SetCurrent(m_Context.get());
            DestroySurfaceBuffers(m_Surface);
        }
        // The shell holds a plain pointer, so it is cleared before m_Context is destroyed along
        // with the fixture.
        SetShellGLContext(nullptr);
        GLContext::SetCurrent(nullptr);
        SetGLSurfaceEngineCalls(m_Previous);
        discardSupported = multisampleSupported = presentSuppressed = false;
        // The scale and the system version are global too. Restoring them here covers a test that
        // changed them and then stopped at a failed assertion.
        Screen::Main().SetScale(1.0f);
        SimulatedDevice::Get().SetSystemVersion("4.3");
    }

    // Probes the faked extensions and makes the surface, recording into `recorder`.
    void Init(GLCallRecorder& recorder, const char* extensions, unsigned int samples = 0)
    {
        // This must come before the probe, which sets the extension flags from the string. The
        // path taken then depends on the test and not on the driver's real extensions.
        recorder.FakeString(GL_EXTENSIONS, extensions);
        // The extensions are only claimed by the faked string, so their functions are recorded
        // without reaching a driver that may lack them. No pixels are resolved as a result, which
        // is why the multisampled tests compare calls and not colours.
        recorder.DontForward("glRenderbufferStorageMultisampleAPPLE");
        recorder.DontForward("glResolveMultisampleFramebufferAPPLE");
        recorder.DontForward("glDiscardFramebufferEXT");
        gAnswers.recorder = &recorder;
        ProbeGLExtensions();
        // Drops the probe's calls, so the record starts with the creation of the surface.
        recorder.Clear();
        InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, samples, m_Surface);
    }

    // Draws into screenFramebuffer and not into the surface's own framebuffer, because a
    // multisampled surface directs drawing to its second framebuffer. It uses the core bind call,
    // so it serves the ES 2 tests only.
    void ClearScreen(float r, float g, float b)
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
        gGL.glViewport(0, 0, static_cast<GLsizei>(m_Surface.width), static_cast<GLsizei>(m_Surface.height));
        gGL.glClearColor(r, g, b, 1.0f);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
    }

    GLSurfaceEngineCalls m_Previous = {};
    std::unique_ptr<GLContext> m_Context;
    std::shared_ptr<View> m_View;
    // The surface that PresentMainSurface and CanResolveMSAAInto work on.
    GLSurface& m_Surface = GetMainGLSurface();
};

const char* const kBothExtensions = "GL_APPLE_framebuffer_multisample GL_EXT_discard_framebuffer";
} // namespace

TEST_F(GLSurfaceTest, CreatesFramebufferAndDepthInOrder)
{
    // Forwarding lets the driver hand out real object names, which the expected texts below are
    // built from.
    GLCallRecorder recorder(GLCallRecorder::kForward);
    Init(recorder, "GL_OES_rgb8_rgba8");
    const GLSurface& s = m_Surface;
    ASSERT_NE(s.framebuffer, 0u);
    ASSERT_NE(s.colorRenderbuffer, 0u);
    ASSERT_NE(s.depthRenderbuffer, 0u);
    EXPECT_EQ(s.msaaFramebuffer, 0u);
    EXPECT_EQ(s.width, 4.0f);
    EXPECT_EQ(s.height, 2.0f);
    EXPECT_EQ(screenFramebuffer, s.framebuffer);
    EXPECT_TRUE(m_View->GetDrawableLayer()->IsOpaque());
    EXPECT_FALSE(m_View->GetDrawableLayer()->GetRetainedBacking());
    EXPECT_EQ(m_View->GetDrawableLayer()->GetColorFormat(), kGLDrawableColorFormatRGBA8);

    // The comparison is exact, including the repeated binds of the same two objects, so removing a
    // redundant bind from the surface code means removing it here. The colour buffer has no
    // glRenderbufferStorage entry, as its storage comes from the view's drawable layer; only the
    // depth buffer is sized by a GL call, at 4 by 2.
    std::vector<std::string> expected = {
        T("glGetIntegerv", GL_RENDERBUFFER_BINDING, nullptr),
        T("glGenRenderbuffers", 1, nullptr),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.colorRenderbuffer),
        T("glGenFramebuffers", 1, nullptr),
        T("glBindFramebuffer", GL_FRAMEBUFFER, s.framebuffer),
        T("glFramebufferRenderbuffer", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colorRenderbuffer),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.colorRenderbuffer),
        T("glBindFramebuffer", GL_FRAMEBUFFER, s.framebuffer),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.colorRenderbuffer),
        T("glBindFramebuffer", GL_FRAMEBUFFER, s.framebuffer),
        T("glGenRenderbuffers", 1, nullptr),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.depthRenderbuffer),
        T("glRenderbufferStorage", GL_RENDERBUFFER, GL_DEPTH_COMPONENT16_OES, 4, 2),
        T("glFramebufferRenderbuffer", GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.colorRenderbuffer),
    };
    EXPECT_EQ(Calls(recorder), expected);
    // An error check follows every call.
    EXPECT_EQ(recorder.Count("glGetError"), expected.size());
}

TEST_F(GLSurfaceTest, MultisampledSurfaceIsCreatedResolvedDiscardedAndPresented)
{
    GLCallRecorder recorder(GLCallRecorder::kForward);
    // Equal to the count given to Init. With another answer the present below would also rebuild
    // the buffers, and its calls would no longer match the list.
    gAnswers.samples = 4;
    Init(recorder, kBothExtensions, 4);
    const GLSurface& s = m_Surface;
    ASSERT_TRUE(multisampleSupported);
    ASSERT_TRUE(discardSupported);
    EXPECT_EQ(s.msaaSamples, 4u);
    // Depth testing happens where drawing happens, so a multisampled surface has its depth buffer
    // on the multisampled framebuffer and none on the plain one.
    EXPECT_EQ(s.depthRenderbuffer, 0u);
    ASSERT_NE(s.msaaFramebuffer, 0u);
    EXPECT_EQ(screenFramebuffer, s.msaaFramebuffer);

    std::vector<std::string> creation = Calls(recorder);
    // Only the last 11 calls are compared. What precedes them is the creation of the plain colour
    // buffer, which the test above covers.
    std::vector<std::string> expectedTail = {
        T("glGenRenderbuffers", 1, nullptr),
        T("glGenFramebuffers", 1, nullptr),
        T("glBindFramebuffer", GL_FRAMEBUFFER, s.msaaFramebuffer),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.msaaColorRenderbuffer),
        T("glRenderbufferStorageMultisampleAPPLE", GL_RENDERBUFFER, 4, GL_RGBA8_OES, 4, 2),
        T("glFramebufferRenderbuffer", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msaaColorRenderbuffer),
        T("glGenRenderbuffers", 1, nullptr),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.msaaDepthRenderbuffer),
        T("glRenderbufferStorageMultisampleAPPLE", GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT16_OES, 4, 2),
        T("glFramebufferRenderbuffer", GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.msaaDepthRenderbuffer),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.colorRenderbuffer),
    };
    // Has to stop the test, because with fewer calls than the tail has, the subtraction from end()
    // below would step before the beginning.
    ASSERT_GE(creation.size(), expectedTail.size());
    EXPECT_EQ(std::vector<std::string>(creation.end() - expectedTail.size(), creation.end()), expectedTail);

    recorder.Clear();
    uint64_t framesBefore = GetPresentedFrameCount();
    PresentMainSurface();
    EXPECT_EQ(GetPresentedFrameCount(), framesBefore + 1);
    // The order matters: the resolve reads the multisampled colour, so the discard that gives that
    // colour up can only follow it. The colour renderbuffer is then bound to be presented, and the
    // last bind returns drawing to the multisampled framebuffer for the next frame.
    std::vector<std::string> present = {
        T("glBindFramebuffer", GL_READ_FRAMEBUFFER_APPLE, s.msaaFramebuffer),
        T("glBindFramebuffer", GL_DRAW_FRAMEBUFFER_APPLE, s.framebuffer),
        T("glResolveMultisampleFramebufferAPPLE"),
        T("glDiscardFramebufferEXT", GL_READ_FRAMEBUFFER_APPLE, 3,
          std::vector<unsigned>{GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}),
        T("glBindRenderbuffer", GL_RENDERBUFFER, s.colorRenderbuffer),
        T("glBindFramebuffer", GL_FRAMEBUFFER, s.msaaFramebuffer),
    };
    EXPECT_EQ(Calls(recorder), present);
}

TEST_F(GLSurfaceTest, AntiAliasingChangeTakesEffectAfterTheNextPresent)
{
    GLCallRecorder recorder(GLCallRecorder::kForward);
    Init(recorder, kBothExtensions, 0);
    EXPECT_EQ(m_Surface.msaaFramebuffer, 0u);
    EXPECT_NE(m_Surface.depthRenderbuffer, 0u);

    gAnswers.samples = 4;
    EXPECT_EQ(m_Surface.msaaSamples, 0u) << "nothing changes before the present";
    // This present picks up the answer of 4. The depth buffer moves with it: the plain one goes to
    // 0 and a multisampled one appears.
    PresentMainSurface();
    EXPECT_EQ(m_Surface.msaaSamples, 4u);
    EXPECT_NE(m_Surface.msaaFramebuffer, 0u);
    EXPECT_NE(m_Surface.msaaDepthRenderbuffer, 0u);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(screenFramebuffer, m_Surface.msaaFramebuffer);

    // A count of 1 is stored as 1 but brings back the plain layout, so a nonzero msaaSamples does
    // not mean that multisampled buffers exist; msaaFramebuffer tells that.
    gAnswers.samples = 1;
    PresentMainSurface();
    EXPECT_EQ(m_Surface.msaaSamples, 1u);
    EXPECT_EQ(m_Surface.msaaFramebuffer, 0u);
    EXPECT_EQ(m_Surface.msaaColorRenderbuffer, 0u);
    EXPECT_NE(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(screenFramebuffer, m_Surface.framebuffer);

    // One sample has no multisampled buffers: nothing to resolve from.
    recorder.Clear();
    PresentMainSurface();
    EXPECT_EQ(recorder.Count("glResolveMultisampleFramebufferAPPLE"), 0u);
    // An arbitrary name that is not one of the surface's own. Those are refused even with
    // multisampling, so using one would not show that the missing buffers are the reason.
    EXPECT_FALSE(CanResolveMSAAInto(12345));
}

TEST_F(GLSurfaceTest, WithoutTheMultisampleExtensionNeverMultisamples)
{
    GLCallRecorder recorder(GLCallRecorder::kForward);
    gAnswers.samples = 4;
    Init(recorder, "GL_EXT_discard_framebuffer", 4);
    EXPECT_EQ(m_Surface.msaaSamples, 0u);
    // Two presents are needed: if the engine's 4 were taken up wrongly, the first would create the
    // buffers and the second would resolve from them.
    PresentMainSurface();
    PresentMainSurface();
    EXPECT_EQ(m_Surface.msaaSamples, 0u);
    EXPECT_EQ(m_Surface.msaaFramebuffer, 0u);
    EXPECT_EQ(recorder.Count("glRenderbufferStorageMultisampleAPPLE"), 0u);
    EXPECT_EQ(recorder.Count("glResolveMultisampleFramebufferAPPLE"), 0u);
    EXPECT_EQ(screenFramebuffer, m_Surface.framebuffer);
}

TEST_F(GLSurfaceTest, DiscardListFollowsExtensionsSamplesAndDepth)
{
    struct Case
    {
        const char* extensions;
        unsigned int samples;
        GLenum depthFormat;
        std::string expected;  // empty: no discard
    };
    // Stencil is in each discard, and depth joins it when a depth format is given (0 means no
    // depth buffer). Colour is added only with a multisampled framebuffer, and the target is then
    // the read framebuffer. The fourth case asks for 4 samples without the multisample extension,
    // so it gets the same list as the third with 0 samples.
    const std::vector<Case> cases = {
        {"GL_APPLE_framebuffer_multisample", 4, GL_DEPTH_COMPONENT16_OES, ""},
        {"GL_EXT_discard_framebuffer", 0, GL_DEPTH_COMPONENT16_OES,
         T("glDiscardFramebufferEXT", GL_FRAMEBUFFER, 2, std::vector<unsigned>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT})},
        {"GL_EXT_discard_framebuffer", 0, 0, T("glDiscardFramebufferEXT", GL_FRAMEBUFFER, 1, std::vector<unsigned>{GL_STENCIL_ATTACHMENT})},
        {"GL_EXT_discard_framebuffer", 4, 0, T("glDiscardFramebufferEXT", GL_FRAMEBUFFER, 1, std::vector<unsigned>{GL_STENCIL_ATTACHMENT})},
        {kBothExtensions, 2, 0,
         T("glDiscardFramebufferEXT", GL_READ_FRAMEBUFFER_APPLE, 2, std::vector<unsigned>{GL_COLOR_ATTACHMENT0, GL_STENCIL_ATTACHMENT})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.extensions << " samples " << c.samples << " depth " << c.depthFormat);
        GLCallRecorder recorder(GLCallRecorder::kForward);
        recorder.FakeString(GL_EXTENSIONS, c.extensions);
        recorder.DontForward("glRenderbufferStorageMultisampleAPPLE");
        recorder.DontForward("glResolveMultisampleFramebufferAPPLE");
        recorder.DontForward("glDiscardFramebufferEXT");
        // Probing again for each case has to turn flags off as well as on: the first case enables
        // multisampling and the fourth relies on it being disabled.
        ProbeGLExtensions();
        // Keeps the engine's answer equal to the surface's count, so the present does not rebuild
        // the buffers.
        gAnswers.samples = static_cast<int>(c.samples);
        InitGLSurface(m_View.get(), GL_RGBA8_OES, c.depthFormat, c.samples, m_Surface);
        recorder.Clear();
        PresentMainSurface();
        std::vector<GLCall> discards = recorder.CallsNamed("glDiscardFramebufferEXT");
        if (c.expected.empty())
            EXPECT_TRUE(discards.empty());
        else
        {
            ASSERT_EQ(discards.size(), 1u);
            EXPECT_EQ(discards[0].Text(), c.expected);
        }
        // The cases share one global surface, so its buffers go before the next InitGLSurface
        // fills in new names.
        DestroySurfaceBuffers(m_Surface);
    }
}

TEST_F(GLSurfaceTest, TargetResolutionDecidesWhetherTheScreenScaleApplies)
{
    struct Case
    {
        int targetResolution;
        const char* systemVersion;
        float width, height;
        std::vector<float> scales;
    };
    // With a screen scale of 2 the 4 by 2 view becomes 8 by 4 and the engine hears of 2.0 once. A
    // target of 1 leaves the size alone and reports nothing. The last row has a target that would
    // scale, but system 3.2 prevents it, so it ends like the third.
    const Case cases[] = {
        {0, "4.3", 8, 4, {2.0f}},
        {2, "4.3", 8, 4, {2.0f}},
        {1, "4.3", 4, 2, {}},
        {0, "3.2", 4, 2, {}},  // the view has no content scale before 4.0
    };
    Screen::Main().SetScale(2.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "targetResolution " << c.targetResolution << " system " << c.systemVersion);
        SimulatedDevice::Get().SetSystemVersion(c.systemVersion);
        // A new view for each case, so that nothing the previous case set on its view or layer
        // carries over.
        m_View = std::make_shared<View>(MakeViewRect(0, 0, 4, 2), kViewLayerDrawable);
        gAnswers.targetResolution = c.targetResolution;
        gAnswers.scales.clear();
        InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, m_Surface);
        EXPECT_EQ(m_Surface.width, c.width);
        EXPECT_EQ(m_Surface.height, c.height);
        EXPECT_EQ(gAnswers.scales, c.scales);
        EXPECT_EQ(m_View->GetDrawableLayer()->GetPixelWidth(), static_cast<int>(c.width)) << "the storage has the surface's size";
        EXPECT_NE(m_Surface.framebuffer, 0u);
        DestroySurfaceBuffers(m_Surface);
    }
}

TEST_F(GLSurfaceTest, PresentShowsTheClearedColour)
{
    // Without a probe both extension flags keep the false they got in setup, so this takes the
    // plain path on any driver.
    InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, m_Surface);
    ClearScreen(1.0f, 0.0f, 1.0f);
    uint64_t before = GetPresentedFrameCount();
    PresentMainSurface();
    ASSERT_EQ(GetPresentedFrameCount(), before + 1);
    GLPresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(frame));
    ASSERT_EQ(frame.width, 4);
    ASSERT_EQ(frame.height, 2);
    // Four bytes a pixel, so a 4 by 2 frame holds 32 bytes and the loop checks 8 pixels. The clear
    // colour 1, 0, 1 with alpha 1 becomes 255, 0, 255, 255.
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
        EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin() + i, frame.pixels.begin() + i + 4),
                  (std::vector<uint8_t>{255, 0, 255, 255}));
}

TEST_F(GLSurfaceTest, SuppressedPresentDoesNothing)
{
    InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, m_Surface);
    // Made after the surface, so it holds the present's calls alone. The raw list is tested below,
    // which means that not even an error check may be issued.
    GLCallRecorder recorder(GLCallRecorder::kForward);
    presentSuppressed = true;
    uint64_t before = GetPresentedFrameCount();
    PresentMainSurface();
    EXPECT_EQ(GetPresentedFrameCount(), before);
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST_F(GLSurfaceTest, PresentAndDestroyUseTheShellContextAndRestoreTheOther)
{
    InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, m_Surface);
    // Painted while the fixture's context is still current, so the green exists only in that
    // context's buffers.
    ClearScreen(0.0f, 1.0f, 0.0f);
    std::unique_ptr<GLContext> other = GLContext::Create(kGLContextAPIOpenGLES2);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(GLContext::SetCurrent(other.get()));

    uint64_t before = GetPresentedFrameCount();
    PresentMainSurface();
    EXPECT_EQ(GetPresentedFrameCount(), before + 1);
    EXPECT_EQ(GLContext::GetCurrent(), other.get());
    GLPresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(frame));
    // Byte 1 is the green of the first pixel. Full green shows that the frame came from the
    // shell's context although another one was current.
    EXPECT_EQ(frame.pixels[1], 255);

    DestroySurfaceBuffers(m_Surface);
    EXPECT_EQ(GLContext::GetCurrent(), other.get());
    // Counted over creation, present and destruction together, so only one of them may finish the
    // engine's rendering, and only once.
    EXPECT_EQ(gAnswers.finishCalls, 1);
    EXPECT_EQ(m_Surface.framebuffer, 0u);
    EXPECT_EQ(m_Surface.colorRenderbuffer, 0u);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    // The other context is destroyed when this scope ends, before TearDown runs, so it must not be
    // the current one by then.
    GLContext::SetCurrent(m_Context.get());
}

TEST_F(GLSurfaceTest, DestroyDeletesEveryBufferOnce)
{
    GLCallRecorder recorder(GLCallRecorder::kForward);
    Init(recorder, kBothExtensions, 4);
    // Destroying sets the names in the surface to 0, so they are copied first for the expected
    // list.
    GLSurface s = m_Surface;
    recorder.Clear();
    DestroySurfaceBuffers(m_Surface);
    // There is no plain depth buffer in the list because a multisampled surface has none; its
    // depth buffer is the third entry.
    std::vector<std::string> expected = {
        T("glDeleteRenderbuffers", 1, std::vector<unsigned>{s.colorRenderbuffer}),
        T("glDeleteFramebuffers", 1, std::vector<unsigned>{s.framebuffer}),
        T("glDeleteRenderbuffers", 1, std::vector<unsigned>{s.msaaDepthRenderbuffer}),
        T("glDeleteRenderbuffers", 1, std::vector<unsigned>{s.msaaColorRenderbuffer}),
        T("glDeleteFramebuffers", 1, std::vector<unsigned>{s.msaaFramebuffer}),
    };
    EXPECT_EQ(Calls(recorder), expected);
    EXPECT_EQ(m_Surface.msaaFramebuffer, 0u);
    EXPECT_EQ(m_Surface.msaaColorRenderbuffer, 0u);
    EXPECT_EQ(m_Surface.msaaDepthRenderbuffer, 0u);
}

TEST_F(GLSurfaceTest, StorageFailureLeavesNoFramebufferAndPresentFails)
{
    // An empty rectangle gives the drawable nothing to allocate, which brings about a real storage
    // failure without faking a GL call.
    m_View = std::make_shared<View>(MakeViewRect(0, 0, 0, 0), kViewLayerDrawable);
    LogCapture capture;
    InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, m_Surface);
    EXPECT_EQ(m_Surface.framebuffer, 0u);
    EXPECT_EQ(m_Surface.colorRenderbuffer, 0u);
    EXPECT_NE(capture.ConsoleText().find("FAILED allocating render buffer storage from gles context\n"), std::string::npos);

    // Presenting a surface without buffers has to be survivable: no frame is counted and the
    // failure is logged.
    uint64_t before = GetPresentedFrameCount();
    PresentMainSurface();
    EXPECT_EQ(GetPresentedFrameCount(), before);
    EXPECT_NE(capture.ConsoleText().find("failed to present renderbuffer (Classes/GLSurface:"), std::string::npos);
}

TEST_F(GLSurfaceTest, GLErrorsArePrintedWithTheirSource)
{
    LogCapture capture;
    gGL.glBindFramebuffer(0x1234, 0);  // not a target: GL_INVALID_ENUM
    CheckGLError("Classes/Somewhere", 42);
    EXPECT_NE(capture.ConsoleText().find("OpenGLES error 0x0500 in Classes/Somewhere:42\n"), std::string::npos);
    capture.Clear();
    // Reading a GL error also clears it, so the second check stays silent. Otherwise one error
    // would be reported again at each later place that checks.
    CheckGLError("Classes/Somewhere", 43);
    EXPECT_EQ(capture.ConsoleText(), "");
}

TEST_F(GLSurfaceTest, PendingScreenshotIsTakenFromTheMainFramebufferBeforeDiscard)
{
    GLCallRecorder recorder(GLCallRecorder::kForward);
    Init(recorder, "GL_EXT_discard_framebuffer", 0);
    // Leaves a binding other than the surface's framebuffer, so the record must show both the
    // switch made for the capture and the return to 0.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gAnswers.screenshotPending = true;
    recorder.Clear();
    PresentMainSurface();
    ASSERT_EQ(gAnswers.captureAt.size(), 1u);
    std::vector<std::string> calls = Calls(recorder);
    // The binding is queried first because it has to be restored after the capture. The discard
    // comes later, when the screenshot no longer needs the framebuffer's contents.
    std::vector<std::string> expected = {
        T("glGetIntegerv", GL_FRAMEBUFFER_BINDING, nullptr),
        T("glBindFramebuffer", GL_FRAMEBUFFER, m_Surface.framebuffer),
        // capture here
        T("glBindFramebuffer", GL_FRAMEBUFFER, 0),
        T("glDiscardFramebufferEXT", GL_FRAMEBUFFER, 2, std::vector<unsigned>{GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}),
        T("glBindRenderbuffer", GL_RENDERBUFFER, m_Surface.colorRenderbuffer),
    };
    EXPECT_EQ(calls, expected);
    // Two calls and their error checks came before the capture.
    EXPECT_EQ(gAnswers.captureAt[0], 4u);
}

TEST_F(GLSurfaceTest, ResolvesIntoAnotherFramebufferOnlyWhenMultisampled)
{
    GLCallRecorder recorder(GLCallRecorder::kForward);
    Init(recorder, kBothExtensions, 0);
    recorder.Clear();
    // Without multisampled buffers the call must return false before touching GL, so the caller's
    // bindings stay as they were.
    EXPECT_FALSE(ResolveMSAAInto(77, 5, 0, 0, 6));
    EXPECT_TRUE(recorder.Calls().empty());

    DestroySurfaceBuffers(m_Surface);
    gAnswers.samples = 4;
    InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 4, m_Surface);
    // The surface's own two framebuffers are refused as targets. The name 77 is accepted although
    // no such object was made here.
    EXPECT_FALSE(CanResolveMSAAInto(m_Surface.framebuffer));
    EXPECT_FALSE(CanResolveMSAAInto(m_Surface.msaaFramebuffer));
    ASSERT_TRUE(CanResolveMSAAInto(77));

    // The names 77, 5 and 6 belong to no real objects, so the calls that would use them are
    // recorded and kept from the driver.
    recorder.DontForward("glBindFramebuffer");
    recorder.DontForward("glFramebufferTexture2D");
    recorder.DontForward("glFramebufferRenderbuffer");
    recorder.DontForward("glGetIntegerv");
    // Plays the framebuffer the caller had bound; the last expected call must bind 31 again.
    recorder.FakeInteger(GL_FRAMEBUFFER_BINDING, {31});
    recorder.Clear();
    // In the list below 77 is the framebuffer, 5 the colour texture and 6 the depth renderbuffer.
    // The 9 appears in none of the calls.
    EXPECT_TRUE(ResolveMSAAInto(77, 5, 9, 0, 6));
    std::vector<std::string> expected = {
        T("glGetIntegerv", GL_FRAMEBUFFER_BINDING, nullptr),
        T("glBindFramebuffer", GL_DRAW_FRAMEBUFFER_APPLE, 77),
        T("glFramebufferTexture2D", GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 5, 0),
        T("glFramebufferRenderbuffer", GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 6),
        T("glBindFramebuffer", GL_READ_FRAMEBUFFER_APPLE, m_Surface.msaaFramebuffer),
        T("glResolveMultisampleFramebufferAPPLE"),
        T("glBindFramebuffer", GL_FRAMEBUFFER, 31),
    };
    EXPECT_EQ(Calls(recorder), expected);
}

// Runs the same fixture on an ES 1 context, and skips the test where the system cannot create one
// instead of failing it.
class GLSurfaceES1Test : public GLSurfaceTest
{
protected:
    void SetUp() override
    {
        // A trial context tells a missing API apart from a broken setup: StartWithAPI would report
        // the first as a failure. It is released before the real one is made.
        std::unique_ptr<GLContext> probe = GLContext::Create(kGLContextAPIOpenGLES1);
        if (!probe)
            GTEST_SKIP() << "the system offers no OpenGL ES 1.1 context";
        probe.reset();
        StartWithAPI(kGLContextAPIOpenGLES1);
    }
};

TEST_F(GLSurfaceES1Test, UsesTheFramebufferExtensionAndPresents)
{
    GLCallRecorder recorder(GLCallRecorder::kForward);
    InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, m_Surface);
    // ES 1.1 has framebuffer objects only through the OES extension, so a single call to the core
    // function would be a mistake.
    EXPECT_EQ(recorder.Count("glBindFramebuffer"), 0u);
    EXPECT_GT(recorder.Count("glBindFramebufferOES"), 0u);
    ASSERT_NE(m_Surface.framebuffer, 0u);
    // The clear is written out because ClearScreen binds through the core function, which this API
    // lacks.
    gGL.glBindFramebufferOES(GL_FRAMEBUFFER, screenFramebuffer);
    gGL.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    uint64_t before = GetPresentedFrameCount();
    PresentMainSurface();
    ASSERT_EQ(GetPresentedFrameCount(), before + 1);
    GLPresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(frame));
    EXPECT_EQ(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}
