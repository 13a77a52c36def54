// Draw calls per second for the frame of Benchmarks/DeviceFrame.h through the
// ES 1.1 device beside the same GL calls made directly (goal: vs_direct_gl
// below 1.3), beside the ES 2.0 device's figure (bench_GLES20Device).
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/DeviceFrame.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
using devicebench::kDrawsPerFrame;
typedef devicebench::Scene<GfxDeviceGLES> Scene;

Scene& GetScene()
{
    static Scene* scene = new Scene(kGLContextAPIOpenGLES1, &CreateGfxDeviceGLES);  // lives as long as the process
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
    devicebench::CompareFrames(state, scene, direct);
}
BENCHMARK(BM_FrameThroughDevice)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
