#pragma once
// The frame both OpenGL ES devices' benchmarks draw: 1000 meshes of one
// small quad each (positions and colours), drawn through the device with
// their own world matrices, side by side with the same GL calls issued
// directly (counter vs_direct_gl: device time / direct time). On the
// software renderer into a 32 x 32 framebuffer, so rasterisation stays small
// beside the calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"

namespace devicebench
{
const int kDrawsPerFrame = 1000;

// The context of the API, its framebuffer, the device the factory makes on
// it and the meshes, made once.
template <class Device>
struct Scene
{
    std::unique_ptr<GLContext> context;
    Device* device = nullptr;
    std::vector<VBO*> meshes;
    std::vector<Matrix4x4f> worlds;
    ChannelAssigns channels;
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    std::vector<uint16_t> indices;
    bool ready = false;

    Scene(int api, GfxDevice* (*create)())
    {
        context = GLContext::Create(api);
        if (!context || !GLContext::SetCurrent(context.get()))
            return;
        const GLFramebufferCalls& gl = api == kGLContextAPIOpenGLES1 ? kOESFramebufferCalls : kCoreFramebufferCalls;
        GLDrawableLayer layer(32, 32, 1);
        GLuint framebuffer = 0, color = 0;
        (gGL.*gl.genFramebuffers)(1, &framebuffer);
        (gGL.*gl.bindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        (gGL.*gl.genRenderbuffers)(1, &color);
        (gGL.*gl.bindRenderbuffer)(GL_RENDERBUFFER, color);
        if (!context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
            return;
        (gGL.*gl.framebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);

        // The device's start-up lines go to stderr, away from the results.
        FILE* console = SetLogConsoleStreamForTests(stderr);
        device = static_cast<Device*>(create());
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

// The frame through the device beside the direct one, and the draw rate.
template <class Device, class Direct>
void CompareFrames(benchmark::State& state, Scene<Device>& scene, Direct& direct)
{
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
} // namespace devicebench
