// Draw calls per second for a frame of 1000 small meshes through the ES 2.0
// device, side by side in each iteration with the same GL calls issued
// directly (counter vs_direct_gl: device time / direct time; goal below
// 1.3). Runs on the software renderer into a 32 x 32 framebuffer, so
// rasterisation stays small beside the calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/GfxDevice/VBO.h"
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
    GfxDeviceGLES20* device = nullptr;
    std::vector<VBO*> meshes;
    std::vector<Matrix4x4f> worlds;
    ChannelAssigns channels;
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices;
    bool ready = false;

    Scene()
    {
        context = GLContext::Create(kGLContextAPIOpenGLES2);
        if (!context || !GLContext::SetCurrent(context.get()))
            return;
        GLDrawableLayer layer(32, 32, 1);
        GLuint framebuffer = 0, color = 0;
        gGL.glGenFramebuffers(1, &framebuffer);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gGL.glGenRenderbuffers(1, &color);
        gGL.glBindRenderbuffer(GL_RENDERBUFFER, color);
        if (!context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
            return;
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);

        // The device's start-up lines go to stderr, away from the results.
        FILE* console = SetLogConsoleStreamForTests(stderr);
        device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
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

void SetDrawRate(benchmark::State& state)
{
    state.counters["draws_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kDrawsPerFrame, benchmark::Counter::kIsRate);
}

// The calls the device makes for each of these draws, made by hand: the
// generated program bound once a frame, and per draw the mesh's buffers and
// attributes (or its vertex array object), the matrix and the draw.
struct DirectFrame
{
    explicit DirectFrame(Scene& scene)
        : scene(scene)
    {
        // The same program the device generated for this state.
        scene.PrepareDevice();
        scene.device->BeforeDrawCall(false);
        program = static_cast<GLuint>(scene.device->GetState().currentProgram);
        mvp = gGL.glGetUniformLocation(program, "glstate_matrix_mvp");
        vao = gGraphicsCaps.gles20.hasVertexArrayObject;
        arrays.assign(kDrawsPerFrame, 0);
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            const GLES2VBO& mesh = *static_cast<GLES2VBO*>(scene.meshes[i]);
            if (vao)
            {
                gGL.glGenVertexArraysOES(1, &arrays[i]);
                gGL.glBindVertexArrayOES(arrays[i]);
            }
            gGL.glBindBuffer(GL_ARRAY_BUFFER, mesh.GetVertexBufferName(0));
            gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.GetIndexBufferName());
            gGL.glEnableVertexAttribArray(0);
            gGL.glEnableVertexAttribArray(1);
            gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(32));
            gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, reinterpret_cast<const void*>(44));
        }
        if (vao)
            gGL.glBindVertexArrayOES(0);
    }
    ~DirectFrame() { gGL.glDeleteVertexArraysOES(kDrawsPerFrame, arrays.data()); }
    DirectFrame(const DirectFrame&) = delete;
    DirectFrame& operator=(const DirectFrame&) = delete;

    void operator()()
    {
        gGL.glUseProgram(program);
        const Matrix4x4f& view = IdentityMatrix4x4;
        const Matrix4x4f& projection = IdentityMatrix4x4;
        for (int i = 0; i < kDrawsPerFrame; ++i)
        {
            if (vao)
            {
                gGL.glBindVertexArrayOES(arrays[i]);
            }
            else
            {
                const GLES2VBO& mesh = *static_cast<GLES2VBO*>(scene.meshes[i]);
                gGL.glBindBuffer(GL_ARRAY_BUFFER, mesh.GetVertexBufferName(0));
                gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.GetIndexBufferName());
                gGL.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(32));
                gGL.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, reinterpret_cast<const void*>(44));
            }
            Matrix4x4f worldView, matrix;
            MultiplyMatrices4x4(&view, &scene.worlds[i], &worldView);
            MultiplyMatrices4x4(&projection, &worldView, &matrix);
            benchmark::DoNotOptimize(matrix);
            gGL.glUniformMatrix4fv(mvp, 1, GL_FALSE, matrix.GetPtr());
            gGL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            if (vao)
                gGL.glBindVertexArrayOES(0);
        }
        gGL.glFinish();
    }

    Scene& scene;
    GLuint program = 0;
    GLint mvp = -1;
    bool vao = false;
    std::vector<GLuint> arrays;
};

void BM_FrameThroughDevice(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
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
    SetDrawRate(state);
}
BENCHMARK(BM_FrameThroughDevice)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
