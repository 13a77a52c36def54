// Draw calls per second for the frame of Benchmarks/DeviceFrame.h through the
// ES 2.0 device beside the same GL calls made directly (goal: vs_direct_gl
// below 1.3).
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/DeviceFrame.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
using devicebench::kDrawsPerFrame;
typedef devicebench::Scene<GfxDeviceGLES20> Scene;

Scene& GetScene()
{
    static Scene* scene = new Scene(kGLContextAPIOpenGLES2, &CreateGfxDeviceGLES20);  // lives as long as the process
    return *scene;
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
    devicebench::CompareFrames(state, scene, direct);
}
BENCHMARK(BM_FrameThroughDevice)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
