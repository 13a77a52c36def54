#pragma once
// Shared by the ES 2.0 device tests: a current OpenGL ES 2.0 context drawing
// into a small layer-backed framebuffer, the device made on it, and texture
// stages that the test hooks bind in place of the shader library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLContext.h"
#include "Runtime/GfxDevice/GLES20/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLES20/GLES20Hooks.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Tests/Support/GLCallRecorder.h"

struct RGBA
{
    int r, g, b, a;
};

// A current ES 2.0 context with a framebuffer of a colour renderbuffer taken
// from a layer and a 16-bit depth renderbuffer.
class GLES20Surface
{
public:
    GLES20Surface(int width = 32, int height = 32);
    ~GLES20Surface();
    GLES20Surface(const GLES20Surface&) = delete;
    GLES20Surface& operator=(const GLES20Surface&) = delete;

    bool Available() const { return m_Available; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // Bottom row first, as GL reads them.
    std::vector<uint8_t> ReadPixels() const;
    RGBA Pixel(int x, int y) const;

private:
    std::unique_ptr<GLContext> m_Context;
    unsigned int m_Framebuffer = 0;
    unsigned int m_Color = 0;
    unsigned int m_Depth = 0;
    int m_Width;
    int m_Height;
    bool m_Available = false;
};

// Exact up to the rounding of a driver's float-to-byte conversion.
::testing::AssertionResult PixelNear(RGBA got, RGBA expected, int tolerance = 2);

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

// What the test hooks bind for a stage: a texture and its combiner words.
struct TestTextureStage
{
    unsigned int texture;
    int dimension;
    TexGenMode texGen;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    float constantColor[4];
    const float* matrix;  // the texture matrix; null for the identity
};

inline const TextureStage* AsTextureStages(const TestTextureStage* stages)
{
    return reinterpret_cast<const TextureStage*>(stages);
}

// Installs hooks that bind TestTextureStage records while alive.
class TestStageHooks
{
public:
    TestStageHooks();
    ~TestStageHooks();

private:
    GLES20ShaderLibraryHooks m_Previous;
};

// Combiner words: operation with argument 0 and argument 1 (sources 0
// previous, 1 texture, 2 constant, 3 primary colour; operands 0 colour,
// 1 alpha, 2 one minus colour, 3 one minus alpha) and a scale.
uint32_t CombinerWord(int operation, int source0, int operand0, int source1 = 0, int operand1 = 0, int scale = 1);

// The channel assignment of a mesh bound as it is: position, and the given
// further channels on their own targets.
ChannelAssigns DirectChannels(uint32_t channelMask);

// Identity matrices everywhere, so positions are clip-space coordinates.
void SetIdentityTransforms(GfxDevice& device);

using Calls = std::vector<std::string>;

template <typename... Args>
std::string Call(const char* name, Args... args)
{
    return GLCallRecorder::CallText(name, args...);
}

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
