// The built-in textures on a recording device whose capabilities differ
// from the ES 2.0 device's: no cube maps, but volume textures and 16-bit
// texels. The class pass runs before any device exists, as the tools'
// does, and makes nothing; the first call with a device makes them; they go
// with that device and the next one makes its own.
#include "Runtime/Graphics/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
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

// A device numbers its textures from 1: the built-in textures go with the
// device they were made on (deleted there, their names and default IDs
// forgotten), and the next device makes its own under the same names.
TEST(BuiltinTexturesRecorded, TheyGoWithTheirDeviceAndTheNextDeviceMakesItsOwn)
{
    int white = -1;
    ASSERT_TRUE(GetBuiltinTexParamIndex("white", &white));
    const int firstWhite = GetDefaultDeviceTexture()->GetInstanceID();
    const std::vector<Texture*> firstTextures = Loaded<Texture>();
    ASSERT_EQ(10u, firstTextures.size());
    gDevice->ClearCalls();
    {
        RecordingGfxDevice second;
        SetGfxDevice(&second);
        // Every one deleted on the first device, none left of it.
        EXPECT_EQ(10, gDevice->CountCalls("DeleteTexture"));
        EXPECT_EQ(nullptr, Object::FindInstanceInMemory(firstWhite));
        EXPECT_EQ(nullptr, gDevice->builtinParamValues.texEnvs[white]);
        // The second device's own, numbered from 1 again, bound on it.
        const std::vector<Texture*> secondTextures = Loaded<Texture>();
        EXPECT_EQ(10u, secondTextures.size());
        Texture2D* whiteTexture = GetDefaultDeviceTexture();
        ASSERT_NE(nullptr, whiteTexture);
        EXPECT_NE(firstWhite, whiteTexture->GetInstanceID());
        EXPECT_EQ(9, second.CountCalls("UploadTexture2D"));
        EXPECT_EQ(1, second.CountCalls("UploadTexture3D"));
        ASSERT_NE(nullptr, second.builtinParamValues.texEnvs[white]);
        EXPECT_EQ(whiteTexture->GetTextureID(), second.builtinParamValues.texEnvs[white]->assignedTextureID);
        TextureID smallest = ~0u;
        for (Texture* texture : secondTextures)
            smallest = std::min(smallest, texture->GetTextureID());
        EXPECT_EQ(1u, smallest);
        const TextureID grey = GetDefaultTextureIDForDimension(kTexDim2D);
        EXPECT_NE(0u, grey);
        EXPECT_EQ(grey, GetDefaultTextureIDForDimension(kTexDimAny));
        EXPECT_NE(0u, GetDefaultTextureIDForDimension(kTexDim3D));
        EXPECT_NE(0u, GetBlackTextureID());
        // Cleared, the device takes them along and nothing is made.
        SetGfxDevice(nullptr);
        EXPECT_EQ(10, second.CountCalls("DeleteTexture"));
        EXPECT_TRUE(Loaded<Texture>().empty());
        EXPECT_EQ(nullptr, GetDefaultDeviceTexture());
        EXPECT_EQ(0u, GetDefaultTextureIDForDimension(kTexDim2D));
        EXPECT_EQ(0u, GetBlackTextureID());
    }
    // The first device again, for the other tests: it makes them anew.
    SetGfxDevice(gDevice);
    EXPECT_EQ(10u, Loaded<Texture>().size());
    EXPECT_NE(nullptr, GetDefaultDeviceTexture());
}
