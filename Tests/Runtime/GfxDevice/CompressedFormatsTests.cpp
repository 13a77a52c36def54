// Compressed textures on both OpenGL ES devices over Mesa: the capability
// record lists a compressed format only where the context takes an upload
// of it, and a DXT1, DXT5, ETC1 and PVRTC texture each draws the colours of
// the software decoder, natively or decoded, alike on both devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Support/GLDeviceTestSupport.h"
#include "Tests/Support/HandMadeTextures.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int kSize = 32;

// The device of the API on a small Mesa surface, as the global device; the
// capability record its probe filled is put back as it was afterwards.
class DeviceOnMesa
{
public:
    explicit DeviceOnMesa(int api) : m_Caps(gGraphicsCaps), m_Surface(new GLTestSurface(api, kSize, kSize))
    {
        if (!m_Surface->Available())
            return;
        LogCapture quiet;  // the probe's banner lines
        m_Device.reset(CreateGfxDeviceForAPI(api));
        SetGfxDevice(m_Device.get());
    }
    ~DeviceOnMesa()
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = m_Caps;
    }
    GfxDevice* Device() { return m_Device.get(); }

    // The level-0 texels of the texture as drawn texel for pixel from the
    // bottom left, nearest-sampled, colour and alpha as they are: RGBA
    // bottom row first.
    std::vector<RGBA> Draw(const HandMadeTexture& texture)
    {
        GfxDevice& device = *m_Device;
        const TextureID id = device.AllocateTextureID() + 3000;
        device.UploadTexture2D(id, kTexDim2D, texture.bytes.data(), texture.width, texture.height, texture.format, 1, 0,
                               0, 0);
        device.SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        ResetToPlainState(device, kSize, kSize);
        TestStageHooks hooks;
        TestTextureStage stage = {id, kTexDim2D, kTexGenNone, CombinerWord(kCombinerReplace, 1, 0),
                                  CombinerWord(kCombinerReplace, 1, 1), {0, 0, 0, 0}, nullptr};
        TextureCombiners* combiners = device.CreateTextureCombiners(1, AsTextureStages(&stage), nullptr, false, false);
        device.SetTextureCombiners(combiners, nullptr);
        const float white[4] = {1, 1, 1, 1};
        const float x1 = -1.0f + 2.0f * texture.width / kSize, y1 = -1.0f + 2.0f * texture.height / kSize;
        DrawDynamicQuads(device, Quad(-1, -1, x1, y1, 0, white), kChannelMaskVertex | kChannelMaskTexCoord0,
                         DirectChannels(kChannelMaskTexCoord0));
        device.DeleteTextureCombiners(combiners);
        device.DeleteTexture(id);
        std::vector<RGBA> texels;
        for (int y = 0; y < texture.height; ++y)
            for (int x = 0; x < texture.width; ++x)
                texels.push_back(m_Surface->Pixel(x, y));
        return texels;
    }

private:
    const GraphicsCapabilities m_Caps;
    std::unique_ptr<GLTestSurface> m_Surface;
    std::unique_ptr<GfxDevice> m_Device;
};

// The software decoder's level 0, bottom row first as drawn.
std::vector<RGBA> Decoded(const HandMadeTexture& texture)
{
    std::vector<uint8_t> pixels(size_t(texture.width) * texture.height * 4);
    EXPECT_TRUE(DecompressTextureLevel(texture.format, texture.width, texture.height, texture.bytes.data(), pixels.data()));
    std::vector<RGBA> texels;
    for (size_t i = 0; i < pixels.size(); i += 4)
        texels.push_back({pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]});
    return texels;
}

// The greatest difference of any channel of any texel.
int MostApart(const std::vector<RGBA>& a, const std::vector<RGBA>& b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max({most, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                         std::abs(a[i].a - b[i].a)});
    return most;
}

const int kAPIs[] = {kGLContextAPIOpenGLES1, kGLContextAPIOpenGLES2};
} // namespace

TEST(CompressedFormats, TheCapabilityRecordListsOnlyWhatTheContextUploads)
{
    const TextureFormat formats[] = {kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatPVRTC2RGB,
                                     kTexFormatPVRTC2RGBA, kTexFormatPVRTC4RGB, kTexFormatPVRTC4RGBA,
                                     kTexFormatETC1RGB};
    for (int api : kAPIs)
    {
        SCOPED_TRACE(api);
        DeviceOnMesa mesa(api);
        if (mesa.Device() == nullptr)
            GTEST_SKIP() << "the system offers no context of API " << api;
        for (TextureFormat format : formats)
        {
            SCOPED_TRACE(format);
            const std::vector<uint8_t> image(size_t(GetTextureImageSize(4, 4, format)), 0);
            GLuint texture = 0;
            while (gGL.glGetError() != GL_NO_ERROR)
            {
            }
            gGL.glGenTextures(1, &texture);
            gGL.glBindTexture(GL_TEXTURE_2D, texture);
            gGL.glCompressedTexImage2D(GL_TEXTURE_2D, 0, GetGLESTextureFormatInfo(format).internalFormat, 4, 4, 0,
                                       GLsizei(image.size()), image.data());
            const bool uploads = gGL.glGetError() == GL_NO_ERROR;
            gGL.glDeleteTextures(1, &texture);
            EXPECT_EQ(uploads, gGraphicsCaps.supportsTextureFormat[format]);
        }
        // The ES 1.1 context lists DXT1 and then refuses it.
        const char* extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
        if (api == kGLContextAPIOpenGLES1 && IsWordInList(extensions, "GL_EXT_texture_compression_dxt1"))
        {
            EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[kTexFormatDXT1]) << "listed, yet refused";
        }
        EXPECT_EQ(unsigned(GL_NO_ERROR), gGL.glGetError()) << "the probe leaves no error behind";
    }
}

TEST(CompressedFormats, EachFamilyDrawsTheDecodersColoursAlikeOnBothDevices)
{
    const HandMadeTexture textures[] = {GetHandMadeTexture("dxt1-blend"), GetHandMadeTexture("dxt5-alpha"),
                                        GetETC1PatternTexture(), GetHandMadeTexture("pvrtc4-levels")};
    std::vector<std::vector<RGBA>> drawn[2];
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(kAPIs[i]);
        DeviceOnMesa mesa(kAPIs[i]);
        if (mesa.Device() == nullptr)
            GTEST_SKIP() << "the system offers no context of API " << kAPIs[i];
        for (const HandMadeTexture& texture : textures)
        {
            SCOPED_TRACE(texture.name);
            ASSERT_FALSE(texture.bytes.empty());
            LogCapture quiet;  // the decoded families' warnings
            drawn[i].push_back(mesa.Draw(texture));
            // Within one level: a driver's own decoding may round a blend.
            EXPECT_LE(MostApart(drawn[i].back(), Decoded(texture)), 1);
        }
    }
    for (size_t t = 0; t < drawn[0].size(); ++t)
        EXPECT_LE(MostApart(drawn[0][t], drawn[1][t]), 1) << textures[t].name;
}
