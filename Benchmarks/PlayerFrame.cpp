// The player's frame on the screen of the default simulated device (320 x
// 480 pixels, a 32-bit colour and a 16-bit depth buffer), side by side with
// a minimal GL program doing the same work in the same iteration (counter
// vs_raw_gl: engine time / raw time):
// - the empty frame: the screen cleared, as an empty scene's camera clears
//   it, and presented through the shell's surface, with nobody watching the
//   screen. The raw program clears a framebuffer of the same buffers,
//   discards its depth as the surface does, and flushes.
// - the watched frame (--frames-out): the same, with a frame sink that takes
//   every frame. The raw program reads its pixels back, top row first.
// Both sides wait for GL to finish the frame, so neither leaves work behind
// for the other's time.
// And the PNG encoding of a rendered frame with the SUB filter that
// --frames-out uses, against the encoder's choice of filter per row
// (counter vs_chosen_filter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Classes/GLSurface.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLFunctions.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/View.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kWidth = 320;
const int kHeight = 480;
// GL_ANGLE_pack_reverse_row_order.
const GLenum kPackReverseRowOrder = 0x93A4;

const GLSurfaceEngineCalls kSurfaceCalls = {
    [] { return true; },  // the 32-bit display buffer
    [] { return 1; },     // the screen's own resolution
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The shell's context, main surface and device on one side; on the other, in
// the same context, a framebuffer of the raw program's own.
struct Screen
{
    std::unique_ptr<GLContext> context;
    std::shared_ptr<View> view;
    GfxDevice* device = nullptr;
    GLuint rawFramebuffer = 0;
    GLuint rawColor = 0;
    GLuint rawDepth = 0;
    bool rawReadsTopRowFirst = false;
    std::vector<uint8_t> rawPixels;
    bool ready = false;

    Screen()
    {
        context = GLContext::Create(kGLContextAPIOpenGLES2);
        if (!context || !GLContext::SetCurrent(context.get()))
            return;
        SetShellGLContext(context.get());
        SetGLSurfaceEngineCalls(kSurfaceCalls);
        ProbeGLExtensions();
        view = std::make_shared<View>(MakeViewRect(0, 0, kWidth, kHeight), kViewLayerDrawable);
        InitGLSurface(view.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, GetMainGLSurface());
        if (GetMainGLSurface().framebuffer == 0)
            return;
        // The device's start-up lines go to stderr, away from the results.
        FILE* console = SetLogConsoleStreamForTests(stderr);
        device = CreateGfxDeviceForAPI(kGfxDeviceAPIOpenGLES20);
        SetLogConsoleStreamForTests(console);
        SetGfxDevice(device);

        gGL.glGenFramebuffers(1, &rawFramebuffer);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, rawFramebuffer);
        gGL.glGenRenderbuffers(1, &rawColor);
        gGL.glBindRenderbuffer(GL_RENDERBUFFER, rawColor);
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kWidth, kHeight);
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rawColor);
        gGL.glGenRenderbuffers(1, &rawDepth);
        gGL.glBindRenderbuffer(GL_RENDERBUFFER, rawDepth);
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rawDepth);
        if (gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return;
        const char* extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
        rawReadsTopRowFirst = extensions != nullptr && IsWordInList(extensions, "GL_ANGLE_pack_reverse_row_order");
        rawPixels.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        ready = true;
    }

    // An empty scene's frame: the render loop binds the screen, the camera
    // clears it; then the engine presents.
    void EngineFrame()
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
        device->SetViewport(0, 0, kWidth, kHeight);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        PresentMainSurface();
        gGL.glFinish();
    }

    void RawClear()
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, rawFramebuffer);
        gGL.glViewport(0, 0, kWidth, kHeight);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClearDepthf(1.0f);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void RawEmptyFrame()
    {
        RawClear();
        const GLenum depth = GL_DEPTH_ATTACHMENT;
        if (discardSupported)
            gGL.glDiscardFramebufferEXT(GL_FRAMEBUFFER, 1, &depth);
        gGL.glFlush();
        gGL.glFinish();
    }

    void RawWatchedFrame()
    {
        RawClear();
        if (rawReadsTopRowFirst)
            gGL.glPixelStorei(kPackReverseRowOrder, GL_TRUE);
        gGL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rawPixels.data());
        if (rawReadsTopRowFirst)
            gGL.glPixelStorei(kPackReverseRowOrder, GL_FALSE);
        gGL.glFinish();
        benchmark::DoNotOptimize(rawPixels.data());
    }
};

Screen& GetScreen()
{
    static Screen* screen = new Screen();  // lives as long as the process, like the GL objects it holds
    return *screen;
}

void SetFrameRate(benchmark::State& state)
{
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlayerEmptyFrame(benchmark::State& state)
{
    Screen& screen = GetScreen();
    if (!screen.ready)
    {
        state.SkipWithError("no OpenGL ES 2.0 screen");
        return;
    }
    sidebyside::Compare(state, "vs_raw_gl", sidebyside::kMeasuredOverReference, [&] { screen.EngineFrame(); },
                        [&] { screen.RawEmptyFrame(); });
    SetFrameRate(state);
}
BENCHMARK(BM_PlayerEmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlayerWatchedFrame(benchmark::State& state)
{
    Screen& screen = GetScreen();
    if (!screen.ready)
    {
        state.SkipWithError("no OpenGL ES 2.0 screen");
        return;
    }
    // What the frames writer does with a frame, but for the PNG file: it
    // holds the pixels, then gives them back.
    uint64_t taken = 0;
    GLFrameSink sink;
    sink.take = [&taken](GLPresentedFrame&& frame) {
        ++taken;
        benchmark::DoNotOptimize(frame.pixels.data());
        RecyclePresentedFramePixels(std::move(frame.pixels));
    };
    SetGLFrameSink(sink);
    sidebyside::Compare(state, "vs_raw_gl", sidebyside::kMeasuredOverReference, [&] { screen.EngineFrame(); },
                        [&] { screen.RawWatchedFrame(); });
    SetGLFrameSink(GLFrameSink());
    // Every timed frame at least (the comparison also runs each side untimed once).
    if (taken < static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a presented frame did not reach the sink");
    SetFrameRate(state);
}
BENCHMARK(BM_PlayerWatchedFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A frame as a game renders one: shaded surfaces, flat panels and edges.
std::vector<uint8_t> RenderedFrame()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            const bool panel = (x / 64 + y / 96) % 3 == 0;
            const float shade = 0.5f + 0.5f * std::sin(x * 0.05f) * std::cos(y * 0.03f);
            p[0] = panel ? 40 : static_cast<uint8_t>(200 * shade);
            p[1] = panel ? 90 : static_cast<uint8_t>(120 + 100 * shade * (y % 7 == 0 ? 0.5f : 1.0f));
            p[2] = panel ? 160 : static_cast<uint8_t>(255 * (1.0f - shade));
            p[3] = 255;
        }
    return pixels;
}

void BM_FrameToPNG(benchmark::State& state)
{
    std::vector<uint8_t> frame = RenderedFrame();
    const ImageReference image = TopRowFirstImageView(kWidth, kHeight, kTexFormatRGBA32, frame.data());
    std::vector<uint8_t> sub, chosen;
    sidebyside::Compare(
        state, "vs_chosen_filter", sidebyside::kMeasuredOverReference,
        [&] {
            EncodePNG(image, sub, kPNGFilterSub);
            benchmark::DoNotOptimize(sub.data());
        },
        [&] {
            EncodePNG(image, chosen, kPNGFilterChosenPerRow);
            benchmark::DoNotOptimize(chosen.data());
        });
    state.counters["bytes_vs_chosen_filter"] = chosen.empty() ? 0.0 : static_cast<double>(sub.size()) / chosen.size();
}
BENCHMARK(BM_FrameToPNG)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
