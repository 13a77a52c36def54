// The built-in textures on a recording device whose capabilities differ
// from the ES 2.0 device's: no cube maps, but volume textures and 16-bit
// texels. The class pass runs before any device exists, as the tools'
// does, and makes nothing; the first call with a device makes them.
#include "Runtime/Graphics/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "External/vorlex/Library/texenv.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
RecordingGfxDevice* gDevice = nullptr;
size_t gTexturesBeforeDevice = 0;

class RecordedEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassRegistryForTests();
        std::vector<Texture*> textures;
        Object::FindObjectsOfType(textures);
        gTexturesBeforeDevice = textures.size();
        gGraphicsCaps.hasCubeTextures = false;
        gGraphicsCaps.has3DTextures = true;
        gGraphicsCaps.supportsTextureFormat[kTexFormat9] = true;
        gDevice = &m_Device;
        SetGfxDevice(&m_Device);
        InitializeBuiltinTextures();
    }
    void TearDown() override { SetGfxDevice(nullptr); }

private:
    RecordingGfxDevice m_Device;
};
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new RecordedEnvironment());

template<class T>
std::vector<T*> Loaded()
{
    std::vector<T*> objects;
    Object::FindObjectsOfType(objects);
    return objects;
}
} // namespace

TEST(BuiltinTexturesRecorded, NothingIsMadeWithoutADeviceAndTheFirstCallWithOneMakesThem)
{
    EXPECT_EQ(0u, gTexturesBeforeDevice);
    EXPECT_NE(nullptr, GetDefaultDeviceTexture());
    // Nine 2D textures and the volume one; no cube map.
    EXPECT_EQ(10u, Loaded<Texture>().size());
    EXPECT_TRUE(Loaded<Cubemap>().empty());
    EXPECT_EQ(0, gDevice->CountCalls("UploadTextureCube"));
}

TEST(BuiltinTexturesRecorded, WithoutCubeMapsTheCubeDefaultIsNone)
{
    EXPECT_EQ(0u, GetDefaultTextureIDForDimension(kTexDimCUBE));
    EXPECT_NE(0u, GetDefaultTextureIDForDimension(kTexDim2D));
}

TEST(BuiltinTexturesRecorded, WithVolumeTexturesTheirDefaultIsAGreyVoxel)
{
    const std::vector<Texture3D*> volumes = Loaded<Texture3D>();
    ASSERT_EQ(1u, volumes.size());
    const Texture3D& volume = *volumes[0];
    EXPECT_EQ(volume.GetTextureID(), GetDefaultTextureIDForDimension(kTexDim3D));
    EXPECT_EQ(1, volume.GetDataWidth());
    EXPECT_EQ(1, volume.GetDepth());
    EXPECT_EQ(13, volume.GetHideFlags());
    const uint8_t grey[4] = { 128, 128, 128, 128 };
    EXPECT_EQ(0, std::memcmp(grey, volume.GetRawImageData(), 4));
    EXPECT_EQ(1, gDevice->CountCalls("UploadTexture3D"));
}

TEST(BuiltinTexturesRecorded, TheAttenuationLookupTakesSixteenBitTexelsWhereTheDeviceHasThem)
{
    const Texture2D& attenuation = *GetAttenuationTexture();
    ASSERT_EQ(kTexFormat9, attenuation.GetTextureFormat());
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(attenuation.GetRawImageData());
    for (int x = 0; x < 1024; ++x)
    {
        const float t = float(x) / 1024.0f;
        float value = 1.0f / (1.0f + 25.0f * t);
        if (t >= 0.64000005f)
            value *= 1.0f + (t - 0.64000005f) / -0.35999995f;
        ASSERT_EQ(uint16_t(int(value * 65535.0f + 0.5f)), texels[x]) << x;
    }
    EXPECT_EQ(65535, texels[0]);
    // The last texel's 0.0001 still shows in 16 bits.
    EXPECT_EQ(7, texels[1023]);
}

TEST(BuiltinTexturesRecorded, LightAttenuationAtTheCurvesJoints)
{
    struct Case
    {
        float t;
        float value;
    };
    const Case cases[] = {
        { 0.0f, 1.0f }, { 0.5f, 1.0f / 13.5f }, { 1.0f, 0.0f }, { 1.5f, 0.0f }, { 2.0f, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.value, LightAttenuation(c.t)) << c.t;
    // Continuous where the fade begins.
    EXPECT_NEAR(LightAttenuation(0.64f), LightAttenuation(0.64000005f), 1e-5f);
    EXPECT_GT(LightAttenuation(0.9f), 0.0f);
}
