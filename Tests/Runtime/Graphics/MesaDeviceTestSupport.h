#pragma once
// The ES 2.0 device on a small Mesa surface for the graphics tests that
// look at pixels, and a program of the tests' own that draws what a device
// texture holds, texel for pixel, so its contents can be read back.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Tests/Support/GLCallRecorder.h"
#include "Tests/Support/GLDeviceTestSupport.h"

class MesaGLES20Device
{
public:
    // With a maximum render-buffer size, the device is made on a driver that
    // answers that limit (the rest is Mesa's).
    explicit MesaGLES20Device(int width = 32, int height = 32, int fakeMaxRenderbufferSize = 0);
    ~MesaGLES20Device();
    MesaGLES20Device(const MesaGLES20Device&) = delete;
    MesaGLES20Device& operator=(const MesaGLES20Device&) = delete;

    bool Available() const { return m_Device != nullptr; }
    GfxDeviceGLES20& Device() { return *m_Device; }
    GLTestSurface& Surface() { return *m_Surface; }

    // What channel the drawing shows.
    enum Sample
    {
        kSampleRGBA,
        kSampleRed,    // red into every channel (depth textures)
        kSampleAlpha,  // alpha into every channel (alpha textures)
    };
    // The 2D texture drawn texel for pixel into the screen's bottom-left
    // width x height, nearest-sampled, and read back bottom row first; the
    // screen is the target afterwards and the device's state forgotten.
    std::vector<uint8_t> DrawTexture(TextureID texture, int width, int height, Sample sample = kSampleRGBA);
    // One face direction of a cube map, drawn over the whole screen: the
    // colour at its centre.
    RGBA DrawCube(TextureID texture, const float direction[3]);

private:
    std::unique_ptr<GLTestSurface> m_Surface;
    GfxDeviceGLES20* m_Device = nullptr;
    unsigned int m_Programs[3] = {};
    unsigned int m_CubeProgram = 0;
};

// The real device of one GL ES version (kGfxDeviceAPIOpenGLES20 or
// kGfxDeviceAPIOpenGLES11) on a Mesa surface, current while it lives.
class MesaGLESDevice
{
public:
    MesaGLESDevice(int api, int width, int height);
    ~MesaGLESDevice();
    MesaGLESDevice(const MesaGLESDevice&) = delete;
    MesaGLESDevice& operator=(const MesaGLESDevice&) = delete;

    bool Available() const { return m_Available; }
    // Why a test on a system without the context is skipped.
    const char* Missing() const;
    bool IsES20() const { return m_ES20 != nullptr; }
    // The ES 2.0 device's own helpers (null on ES 1.1).
    MesaGLES20Device* ES20() { return m_ES20.get(); }
    GLTestSurface& Surface() { return m_ES20 != nullptr ? m_ES20->Surface() : *m_Surface; }

private:
    std::unique_ptr<MesaGLES20Device> m_ES20;
    std::unique_ptr<GLTestSurface> m_Surface;
    std::unique_ptr<GfxDevice> m_Device;
    bool m_Available = false;
};

// The pixel at (x, y) of rows read bottom first.
RGBA PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y);
