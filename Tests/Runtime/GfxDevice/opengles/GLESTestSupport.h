#pragma once
// Shared by the ES 1.1 device tests: a current OpenGL ES 1.1 context drawing
// into a small framebuffer with the device made on it, or a device made on a
// driver that answers every call itself, whose calls are recorded.
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Tests/Support/GLCallRecorder.h"
#include "Tests/Support/GLDeviceTestSupport.h"

class GLESSurface : public GLTestSurface
{
public:
    GLESSurface(int width = 32, int height = 32) : GLTestSurface(kGLContextAPIOpenGLES1, width, height) {}
};

// A surface with the device made on it as the global device.
class GLESDeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GfxDeviceGLES& Device() { return *m_Device; }

    std::unique_ptr<GLESSurface> m_Surface;
    GfxDeviceGLES* m_Device = nullptr;
};

// The extensions a driver like Mesa's gives an ES 1.1 context, for the
// recording fixture.
extern const char* const kRecordedExtensions;

// A device made on a driver that answers every call itself, with the given
// renderer and extension strings and two texture units; the calls it makes
// are recorded.
class GLESRecordingFixture : public ::testing::Test
{
protected:
    void MakeDevice(const char* renderer = "Software Rasterizer", const char* extensions = kRecordedExtensions,
                    int textureUnits = 2, int maxTextureSize = 2048);
    void TearDown() override;
    // The calls since the last look, and forget them.
    Calls Take();
    GfxDeviceGLES& Device() { return *m_Device; }

    std::unique_ptr<GLCallRecorder> m_Recorder;
    std::unique_ptr<GfxDeviceGLES> m_Device;
};
