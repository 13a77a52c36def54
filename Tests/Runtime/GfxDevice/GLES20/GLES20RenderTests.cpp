// The ES 2.0 device drawing on a real OpenGL ES 2.0 context (Mesa).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct QuadVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint8_t color[4];
    float u, v;
};

const uint32_t kAllQuadChannels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0;

uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

int ToInt(float value)
{
    return static_cast<int>(value * 255.0f + 0.5f);
}

// A quad over the rectangle at depth z, in perimeter order as the quad
// index list expects.
std::vector<QuadVertex> Quad(float x0, float y0, float x1, float y1, float z, const float color[4])
{
    const uint8_t c[4] = {ToByte(color[0]), ToByte(color[1]), ToByte(color[2]), ToByte(color[3])};
    std::vector<QuadVertex> quad = {
        {x0, y0, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 0, 0},
        {x1, y0, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 1, 0},
        {x1, y1, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 1, 1},
        {x0, y1, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 0, 1},
    };
    return quad;
}

// Writes the present channels interleaved, in channel order.
void WriteVertices(const std::vector<QuadVertex>& vertices, uint32_t mask, uint8_t* out)
{
    for (const QuadVertex& v : vertices)
    {
        std::memcpy(out, &v.x, 12);
        out += 12;
        if (mask & kChannelMaskNormal)
        {
            std::memcpy(out, &v.nx, 12);
            out += 12;
        }
        if (mask & kChannelMaskColor)
        {
            std::memcpy(out, v.color, 4);
            out += 4;
        }
        if (mask & kChannelMaskTexCoord0)
        {
            std::memcpy(out, &v.u, 8);
            out += 8;
        }
    }
}

void DrawDynamicQuads(GfxDevice& device, const std::vector<QuadVertex>& vertices, uint32_t mask,
                      const ChannelAssigns& channels)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* out = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(mask, static_cast<int>(vertices.size()), 0, kDrawQuads, &out, &indices));
    WriteVertices(vertices, mask, static_cast<uint8_t*>(out));
    vbo.ReleaseChunk(static_cast<int>(vertices.size()), 0);
    vbo.DrawChunk(&channels, static_cast<int>(vertices.size() / 2));
}

unsigned int MakeTexture2D(int width, int height, const std::vector<uint8_t>& pixels)
{
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

unsigned int MakeCubeTexture(const uint8_t color[4])
{
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (int face = 0; face < 6; ++face)
        gGL.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, color);
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texture;
}

class GLES20Render : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        if (m_Device == nullptr)
            return;
        GfxDevice& device = Device();
        device.SetViewport(0, 0, m_Surface->Width(), m_Surface->Height());
        SetIdentityTransforms(device);
        GfxDepthState depth;
        depth.depthWrite = false;
        depth.depthFunc = kFuncAlways;
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
        device.SetRasterState(device.CreateRasterState(GfxRasterState()));
        device.SetFixedFunctionLighting(false, false, kColorMatDisabled);
        device.DisableFog();
        ClearTo(0, 0, 0, 0);
    }

    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        Device().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    RGBA Center() const { return m_Surface->Pixel(m_Surface->Width() / 2, m_Surface->Height() / 2); }

    // One stage of the given texture and combiner words.
    void SetStages(const TestTextureStage* stages, int count)
    {
        m_Combiners = Device().CreateTextureCombiners(count, AsTextureStages(stages), nullptr, false, false);
        ASSERT_NE(m_Combiners, nullptr);
        Device().SetTextureCombiners(m_Combiners, nullptr);
    }

    void TearDown() override
    {
        if (m_Combiners != nullptr)
            Device().DeleteTextureCombiners(m_Combiners);
        for (unsigned int texture : m_Textures)
            gGL.glDeleteTextures(1, &texture);
        GLES20DeviceFixture::TearDown();
    }

    unsigned int Texture2D(int width, int height, const std::vector<uint8_t>& pixels)
    {
        m_Textures.push_back(MakeTexture2D(width, height, pixels));
        return m_Textures.back();
    }

    TestStageHooks m_Hooks;
    TextureCombiners* m_Combiners = nullptr;
    std::vector<unsigned int> m_Textures;
};

const float kWhite[4] = {1, 1, 1, 1};
} // namespace

TEST(GLES20DeviceCreation, PrintsTheProbeLinesThenTheBanner)
{
    GLES20Surface surface;
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES20();
    const std::string console = log.ConsoleText();
    const std::string renderer = reinterpret_cast<const char*>(gGL.glGetString(GL_RENDERER));
    const std::string extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
    const size_t rendererLine = console.find("Renderer: " + renderer + "\n");
    const size_t vendorLine = console.find("Vendor:   ");
    const size_t versionLine = console.find("Version:  OpenGL ES ");
    const size_t extensionLine = console.find(extensions + "\n");
    const size_t banner = console.find("Creating OpenGLES2.0 graphics device\n");
    ASSERT_NE(rendererLine, std::string::npos) << console;
    EXPECT_LT(rendererLine, vendorLine);
    EXPECT_LT(vendorLine, versionLine);
    EXPECT_LT(versionLine, extensionLine);
    EXPECT_LT(extensionLine, banner);
    EXPECT_NE(banner, std::string::npos);

    EXPECT_EQ(device->renderer, kGfxRendererOpenGLES20);
    EXPECT_TRUE(device->usesOpenGLConventions);
    EXPECT_FALSE(device->usesHalfTexelOffset);
    EXPECT_EQ(gGraphicsCaps.shaderCaps, 30);
    EXPECT_EQ(gGraphicsCaps.maxLights, 4);
    EXPECT_GE(gGraphicsCaps.maxTextureUnits, 1);
    EXPECT_LE(gGraphicsCaps.maxTextureUnits, 8);
    EXPECT_GE(gGraphicsCaps.gles20.maxVertexAttributes, 8);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[5]);
    delete device;
}

TEST_F(GLES20Render, ClearIsReadBack)
{
    ClearTo(1.0f, 0.5f, 0.25f, 1.0f);
    std::vector<uint8_t> pixels(32 * 32 * 4);
    ASSERT_TRUE(Device().ReadbackPixels(0, 0, 32, 32, pixels.data()));
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_TRUE(PixelNear({pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}, {255, 128, 64, 255})) << i / 4;
}

TEST_F(GLES20Render, DynamicQuadDrawsItsVertexColourOverItsRectangle)
{
    const float green[4] = {0, 1, 0, 1};
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    DrawDynamicQuads(Device(), Quad(-1, -1, 0, 1, 0, green), kChannelMaskVertex | kChannelMaskColor, channels);
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(4, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(28, 16), {0, 0, 0, 0}));
    EXPECT_EQ(Device().frameStats.draws.calls, 1);
    EXPECT_EQ(Device().frameStats.draws.vertices, 4);
}

TEST_F(GLES20Render, MeshWithoutColoursTakesTheConstantColour)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    Device().SetColor(color);
    const ChannelAssigns channels = DirectChannels(0);
    DrawDynamicQuads(Device(), Quad(-1, -1, 1, 1, 0, kWhite), kChannelMaskVertex, channels);
    EXPECT_TRUE(PixelNear(Center(), {ToInt(0.2f), ToInt(0.4f), ToInt(0.6f), 255}));
}

TEST_F(GLES20Render, IndexedMeshBufferDrawsWithEveryIndexSize)
{
    // Two triangles over the left half, as a mesh hands them over.
    const std::vector<QuadVertex> quad = Quad(-1, -1, 0, 1, 0, kWhite);
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    const uint8_t red[4] = {255, 0, 0, 255};
    for (const QuadVertex& v : quad)
    {
        positions.insert(positions.end(), {v.x, v.y, v.z});
        colors.insert(colors.end(), red, red + 4);
    }
    const uint16_t indices16[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t indices32[6] = {0, 1, 2, 0, 2, 3};

    struct Case
    {
        const char* name;
        const void* indices;
        int bytesPerIndex;
        bool driverTakesUint;
        unsigned int expectedType;
    };
    const Case cases[] = {
        {"16-bit", indices16, 2, true, GL_UNSIGNED_SHORT},
        {"32-bit drawn as they are", indices32, 4, true, GL_UNSIGNED_INT},
        {"32-bit converted", indices32, 4, false, GL_UNSIGNED_SHORT},
    };
    const bool driverHasUint = gGLES20Caps.hasElementIndexUint;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.driverTakesUint && !driverHasUint && c.bytesPerIndex == 4)
            continue;
        gGLES20Caps.hasElementIndexUint = c.driverTakesUint;
        ClearTo(0, 0, 0, 0);
        VertexBufferData data;
        data.channel[kShaderChannelVertex] = positions.data();
        data.channel[kShaderChannelColor] = colors.data();
        data.vertexCount = 4;
        data.indices = const_cast<void*>(c.indices);
        data.bytesPerIndex = c.bytesPerIndex;
        data.indexCount = 6;
        VBO* vbo = Device().CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        EXPECT_EQ(static_cast<GLES2VBO*>(vbo)->GetIndexType(), c.expectedType);
        const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
        // The second triangle only: the first index byte counts in the mesh's own index size.
        vbo->DrawVBO(&channels, 3 * c.bytesPerIndex, 3, false, 1, 0, 4, 0);
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(2, 28), {255, 0, 0, 255}));   // upper left: second triangle
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(14, 2), {0, 0, 0, 0}));      // lower right of the half: first one only
        vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(14, 2), {255, 0, 0, 255}));
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(28, 16), {0, 0, 0, 0}));
        Device().DeleteVBO(vbo);
    }
    gGLES20Caps.hasElementIndexUint = driverHasUint;
}
