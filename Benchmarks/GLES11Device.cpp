// Draw calls per second for a frame of 1000 small meshes through the ES 1.1
// device, side by side in each iteration with the same GL calls issued
// directly (counter vs_direct_gl: device time / direct time; goal below
// 1.3), beside the ES 2.0 device's figure (bench_GLES20Device). Runs on the
// software renderer into a 32 x 32 framebuffer, so rasterisation stays
// small beside the calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kDrawsPerFrame = 1000;

// The context, its framebuffer, the device and the meshes, made once.
struct Scene
{
    std::unique_ptr<GLContext> context;
    GfxDeviceGLES* device = nullptr;
    std::vector<VBO*> meshes;
    std::vector<Matrix4x4f> worlds;
    ChannelAssigns channels;
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices;
    bool ready = false;

    Scene()
    {
        context = GLContext::Create(kGLContextAPIOpenGLES1);
        if (!context || !GLContext::SetCurrent(context.get()))
            return;
        GLDrawableLayer layer(32, 32, 1);
        GLuint framebuffer = 0, color = 0;
        gGL.glGenFramebuffersOES(1, &framebuffer);
        gGL.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        gGL.glGenRenderbuffersOES(1, &color);
        gGL.glBindRenderbufferOES(GL_RENDERBUFFER_OES, color);
        if (!context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER_OES, &layer))
            return;
        gGL.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color);

        // The device's start-up lines go to stderr, away from the results.
        FILE* console = SetLogConsoleStreamForTests(stderr);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES());
        SetLogConsoleStreamForTests(console);
        SetGfxDevice(device);

        // A quad of one pixel's size.
        const float size = 1.0f / 16;
        positions = {0, 0, 0, size, 0, 0, size, size, 0, 0, size, 0};
        colors.assign(16, 255);
        indices = {0, 1, 2, 0, 2, 3};
        VertexBufferData data;
        data.channel[kShaderChannelVertex] = positions.data();
        data.channel[kShaderChannelColor] = colors.data();
        data.vertexCount = 4;
        data.indices = indices.data();
        data.indexCount = 6;
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            VBO* vbo = device->CreateVBO();
            vbo->UpdateVertexData(data);
            vbo->UpdateIndexData(data);
            meshes.push_back(vbo);
            Matrix4x4f world;
            world.SetTranslate(Vector3f((i % 32) / 16.0f - 1, (i / 32 % 32) / 16.0f - 1, 0));
            worlds.push_back(world);
        }
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        ready = true;
    }

    // Each run starts from known state: another run may have used GL behind
    // the device's back.
    void PrepareDevice()
    {
        device->InvalidateState();
        device->SetViewport(0, 0, 32, 32);
        device->SetProjectionMatrix(IdentityMatrix4x4.GetPtr());
        device->SetViewMatrix(IdentityMatrix4x4.GetPtr());
        device->SetFixedFunctionLighting(false, false, kColorMatDisabled);
        device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0);
    }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();  // lives as long as the process, like the GL objects it holds
    return *scene;
}

// The calls the device makes for each of these draws, made by hand: the
// model-view matrix, and per draw the mesh's buffer, its two arrays (or its
// vertex array object where the driver has them) and the draw.
struct DirectFrame
{
    explicit DirectFrame(Scene& scene)
        : scene(scene)
    {
        scene.PrepareDevice();
        vao = gGraphicsCaps.gles.hasVertexArrayObject;
        arrays.assign(kDrawsPerFrame, 0);
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glEnableClientState(GL_COLOR_ARRAY);
        for (int i = 0; i < kDrawsPerFrame && vao; ++i)
        {
            const GLESVBO& mesh = *static_cast<GLESVBO*>(scene.meshes[i]);
            gGL.glGenVertexArraysOES(1, &arrays[i]);
            gGL.glBindVertexArrayOES(arrays[i]);
            gGL.glBindBuffer(GL_ARRAY_BUFFER, mesh.GetBufferName());
            gGL.glEnableClientState(GL_VERTEX_ARRAY);
            gGL.glEnableClientState(GL_COLOR_ARRAY);
            gGL.glVertexPointer(3, GL_FLOAT, 16, nullptr);
            gGL.glColorPointer(4, GL_UNSIGNED_BYTE, 16, reinterpret_cast<const void*>(12));
        }
        if (vao)
            gGL.glBindVertexArrayOES(0);
    }
    ~DirectFrame()
    {
        if (vao)
            gGL.glDeleteVertexArraysOES(kDrawsPerFrame, arrays.data());
    }
    DirectFrame(const DirectFrame&) = delete;
    DirectFrame& operator=(const DirectFrame&) = delete;

    void operator()()
    {
        const Matrix4x4f& view = IdentityMatrix4x4;
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            Matrix4x4f worldView;
            MultiplyMatrices4x4(&view, &scene.worlds[i], &worldView);
            gGL.glLoadMatrixf(worldView.GetPtr());
            if (vao)
            {
                gGL.glBindVertexArrayOES(arrays[i]);
            }
            else
            {
                const GLESVBO& mesh = *static_cast<GLESVBO*>(scene.meshes[i]);
                gGL.glBindBuffer(GL_ARRAY_BUFFER, mesh.GetBufferName());
                gGL.glVertexPointer(3, GL_FLOAT, 16, nullptr);
                gGL.glColorPointer(4, GL_UNSIGNED_BYTE, 16, reinterpret_cast<const void*>(12));
            }
            gGL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, scene.indices.data());
            if (vao)
                gGL.glBindVertexArrayOES(0);
        }
        gGL.glFinish();
    }

    Scene& scene;
    bool vao = false;
    std::vector<GLuint> arrays;
};

void BM_FrameThroughDevice(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    DirectFrame direct(scene);
    sidebyside::Compare(
        state, "vs_direct_gl", sidebyside::kMeasuredOverReference,
        [&] {
            // The direct frame used GL behind the device's back.
            scene.PrepareDevice();
            for (int i = 0; i < kDrawsPerFrame; ++i)
            {
                scene.device->SetWorldMatrix(scene.worlds[i].GetPtr());
                scene.meshes[i]->DrawVBO(&scene.channels, 0, 6, false, 2, 0, 4, 0);
            }
            gGL.glFinish();
            benchmark::DoNotOptimize(scene.device->frameStats.draws);
        },
        [&] { direct(); });
    state.counters["draws_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kDrawsPerFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameThroughDevice)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
