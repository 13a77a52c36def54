#pragma once
// Shared by the ES 2.0 device tests: a current OpenGL ES 2.0 context drawing
// into a small layer-backed framebuffer and the device made on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLContext.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Tests/Support/GLCallRecorder.h"
#include "Tests/Support/GLDeviceTestSupport.h"

// A current ES 2.0 context drawing into a small framebuffer.
class GLES20Surface : public GLTestSurface
{
public:
    GLES20Surface(int width = 32, int height = 32) : GLTestSurface(kGLContextAPIOpenGLES2, width, height) {}
};

// A surface with the device made on it as the global device. The generated
// programs are process-wide and belong to this context, so they are
// dropped with it.
class GLES20DeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GfxDeviceGLES20& Device() { return *m_Device; }

    std::unique_ptr<GLES20Surface> m_Surface;
    GfxDeviceGLES20* m_Device = nullptr;
};

// A device made on a driver that answers every call itself, with the given
// renderer and extension strings; the calls it makes are recorded.
class GLES20RecordingFixture : public ::testing::Test
{
protected:
    void MakeDevice(const char* renderer = "Software Rasterizer", const char* extensions = "GL_OES_element_index_uint",
                    int vertexAttributes = 16);
    void TearDown() override;
    // The calls since the last look, and forget them.
    Calls Take();
    GfxDeviceGLES20& Device() { return *m_Device; }

    std::unique_ptr<GLCallRecorder> m_Recorder;
    std::unique_ptr<GfxDeviceGLES20> m_Device;
};
