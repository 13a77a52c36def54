#pragma once
// What the tests of both OpenGL ES devices share: pixels and their
// comparison, texture stages that test hooks bind in place of the shader
// library, combiner words, channel assignments, the recorded calls' texts,
// and quads drawn through the dynamic buffer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLContext.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Support/GLCallRecorder.h"

struct RGBA
{
    int r, g, b, a;
};

// A current context of the API (kGLContextAPIOpenGLES1 or 2) with a
// framebuffer of a colour renderbuffer taken from a layer and a 16-bit depth
// renderbuffer.
class GLTestSurface
{
public:
    GLTestSurface(int api, int width = 32, int height = 32);
    ~GLTestSurface();
    GLTestSurface(const GLTestSurface&) = delete;
    GLTestSurface& operator=(const GLTestSurface&) = delete;

    bool Available() const { return m_Available; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // Bottom row first, as GL reads them.
    std::vector<uint8_t> ReadPixels() const;
    RGBA Pixel(int x, int y) const;

private:
    std::unique_ptr<GLContext> m_Context;
    const GLFramebufferCalls& m_Calls;
    unsigned int m_Framebuffer = 0;
    unsigned int m_Color = 0;
    unsigned int m_Depth = 0;
    int m_Width;
    int m_Height;
    bool m_Available = false;
};

// Exact up to the rounding of a driver's float-to-byte conversion.
::testing::AssertionResult PixelNear(RGBA got, RGBA expected, int tolerance = 2);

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
    GfxShaderLibraryHooks m_Previous;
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
// What render tests start each case from: the state invalidated, the
// viewport over the surface, identity transforms, no blending, depth test or
// culling, no lighting, lights or fog, and the surface cleared to
// transparent black.
void ResetToPlainState(GfxDevice& device, int width, int height);

using Calls = std::vector<std::string>;

template <typename... Args>
std::string Call(const char* name, Args... args)
{
    return GLCallRecorder::CallText(name, args...);
}

struct QuadVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint8_t color[4];
    float u, v;
};

uint8_t ToByte(float value);
int ToInt(float value);

// A quad over the rectangle at depth z facing +z, in perimeter order as the
// quad index list expects, with texture coordinates 0..1.
std::vector<QuadVertex> Quad(float x0, float y0, float x1, float y1, float z, const float color[4]);
// Writes the present channels (position, normal, colour, uv1) interleaved.
void WriteVertices(const std::vector<QuadVertex>& vertices, uint32_t mask, uint8_t* out);
// One quad chunk through the device's dynamic buffer.
void DrawDynamicQuads(GfxDevice& device, const std::vector<QuadVertex>& vertices, uint32_t mask,
                      const ChannelAssigns& channels);
