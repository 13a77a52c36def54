/*
 * Checks the render settings object: its stored layout, its defaults, the limits on its values,
 * and where those values go once set. The tests follow a value from a setter to the place that
 * uses it, which is a built-in shader constant, the scene fog mode, a global texture property or a
 * call on the recording device. The fixture's LightWorld owns both the settings and the device.
 * Tests that compare device calls clear the recording first, so that only the call under test is
 * listed.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderState.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/Camera/LightTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class RenderSettingsTest : public ::testing::Test
{
protected:
    LightWorld world;
    RenderSettings& settings = world.settings;
};

// Reads the texture bound to a global shader property through the global property sheet. A
// property without a texture entry gives 0, so a missing binding fails the comparison with a real
// texture's ID instead of crashing.
TextureID GlobalTextureID(const char* name)
{
    Vorlex::TexEnv* env = GetGlobalProperties()->GetTexEnv(GetShaderPropertyID(name));
    return env != nullptr ? env->assignedTextureID : 0;
}

TEST_F(RenderSettingsTest, TheStoredFormListsTheFieldsInOrderWithTheirFlags)
{
    const std::vector<SerializedField> fields = SerializedFields(settings);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t flags;
        bool alignedAfter;
    };
    // The order is part of the stored form, so moving a field changes how existing data reads. The
    // two colours add the compact flag, the last four fields carry no flags, and only the leading
    // bool is followed by alignment.
    const Expected expected[] = {
        { "m_Fog", "bool", 0x800, true },
        { "m_FogColor", "ColorRGBA", 0x800 | kCompactValueMask, false },
        { "m_FogMode", "int", 0x800, false },
        { "m_FogDensity", "float", 0x800, false },
        { "m_LinearFogStart", "float", 0x800, false },
        { "m_LinearFogEnd", "float", 0x800, false },
        { "m_AmbientLight", "ColorRGBA", 0x800 | kCompactValueMask, false },
        { "m_SkyboxMaterial", "PPtr<Material>", 0x800, false },
        { "m_HaloStrength", "float", 0, false },
        { "m_FlareStrength", "float", 0, false },
        { "m_HaloTexture", "PPtr<Texture2D>", 0, false },
        { "m_SpotCookie", "PPtr<Texture2D>", 0, false },
    };
    // Asserted because the loop below runs over the actual fields and would index past this table
    // if there were more of them.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, fields[i].name);
        EXPECT_EQ(expected[i].type, fields[i].type);
        EXPECT_EQ(expected[i].flags, fields[i].metaFlags);
        EXPECT_EQ(expected[i].alignedAfter, fields[i].alignedAfter);
    }
}

TEST_F(RenderSettingsTest, ResetRestoresTheDefaultsAndWrittenValuesReadBack)
{
    EXPECT_EQ(104, settings.GetClassID());
    EXPECT_EQ(&settings, GetRenderSettingsPtr());
    EXPECT_EQ(&settings.GetLightManager(), GetLightManagerPtr());
    // The values set here differ from the defaults checked below, so both the reset and the
    // read-back have a visible effect; density, for example, goes 0.5, 0.01, 0.5.
    settings.SetUseFog(true);
    settings.SetFogMode(kFogLinear);
    settings.SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    settings.SetFogDensity(0.5f);
    settings.SetLinearFogStart(2.0f);
    settings.SetLinearFogEnd(20.0f);
    settings.SetAmbientLight(ColorRGBAf(0.6f, 0.5f, 0.4f, 1.0f));
    settings.SetHaloStrength(0.75f);
    settings.SetFlareStrength(0.25f);
    // The bytes have to be taken before the reset, since they are the only copy of the changed
    // values.
    const std::vector<uint8_t> bytes = WriteObject(settings);

    settings.Reset();
    EXPECT_EQ(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), settings.GetAmbientLight());
    EXPECT_FLOAT_EQ(0.5f, settings.GetHaloStrength());
    EXPECT_FLOAT_EQ(1.0f, settings.GetFlareStrength());
    EXPECT_FALSE(settings.GetUseFog());
    EXPECT_EQ(3, settings.GetFogMode());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), settings.GetFogColor());
    EXPECT_FLOAT_EQ(0.0f, settings.GetLinearFogStart());
    EXPECT_FLOAT_EQ(300.0f, settings.GetLinearFogEnd());
    EXPECT_FLOAT_EQ(0.01f, settings.GetFogDensity());
    EXPECT_TRUE(settings.GetSpotCookie().IsNull());
    EXPECT_TRUE(settings.GetHaloTexture().IsNull());
    EXPECT_TRUE(settings.GetSkyboxMaterialPPtr().IsNull());

    ASSERT_TRUE(ReadObject(settings, bytes));
    EXPECT_TRUE(settings.GetUseFog());
    EXPECT_EQ(kFogLinear, settings.GetFogMode());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), settings.GetFogColor());
    EXPECT_FLOAT_EQ(0.5f, settings.GetFogDensity());
    EXPECT_FLOAT_EQ(2.0f, settings.GetLinearFogStart());
    EXPECT_FLOAT_EQ(20.0f, settings.GetLinearFogEnd());
    EXPECT_EQ(ColorRGBAf(0.6f, 0.5f, 0.4f, 1.0f), settings.GetAmbientLight());
    EXPECT_FLOAT_EQ(0.75f, settings.GetHaloStrength());
    EXPECT_FLOAT_EQ(0.25f, settings.GetFlareStrength());
}

TEST_F(RenderSettingsTest, TheConsistencyCheckClampsDensityAndHaloStrength)
{
    // Each row is density set, density expected, halo strength set, halo strength expected. Both
    // are held to the range 0 to 1: density 2 becomes 1 and -0.5 becomes 0, while 0.3 and 0.6 pass
    // unchanged.
    const float cases[][4] = { { 2.0f, 1.0f, -1.0f, 0.0f }, { -0.5f, 0.0f, 3.0f, 1.0f }, { 0.3f, 0.3f, 0.6f, 0.6f } };
    for (const auto& c : cases)
    {
        settings.SetFogDensity(c[0]);
        settings.SetHaloStrength(c[2]);
        settings.CheckConsistency();
        EXPECT_FLOAT_EQ(c[1], settings.GetFogDensity()) << c[0];
        EXPECT_FLOAT_EQ(c[3], settings.GetHaloStrength()) << c[2];
    }
}

TEST_F(RenderSettingsTest, FogValuesGoToTheBuiltInConstantsAndTheSceneFogMode)
{
    settings.SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    settings.SetLinearFogStart(5.0f);
    settings.SetLinearFogEnd(50.0f);
    settings.SetFogDensity(0.25f);
    settings.SetFogMode(kFogLinear);
    // The setters alone are enough to update the constants; there is no separate apply step. A
    // single number is repeated in all four components.
    EXPECT_EQ(Vector4f(5.0f, 5.0f, 5.0f, 5.0f), BuiltinVector("zorva_FogStart"));
    EXPECT_EQ(Vector4f(50.0f, 50.0f, 50.0f, 50.0f), BuiltinVector("zorva_FogEnd"));
    EXPECT_EQ(Vector4f(0.25f, 0.25f, 0.25f, 0.25f), BuiltinVector("zorva_FogDensity"));
    EXPECT_EQ(Vector4f(0.1f, 0.2f, 0.3f, 0.4f), BuiltinVector("zorva_FogColor"));
    // Off, whatever the mode.
    EXPECT_EQ(kFogDisabled, Vorlex::GetSceneFogMode());
    // Turning fog on picks up the linear mode that was stored while it was off. After that a
    // change of mode takes effect at once.
    settings.SetUseFog(true);
    EXPECT_EQ(kFogLinear, Vorlex::GetSceneFogMode());
    settings.SetFogMode(kFogExp);
    EXPECT_EQ(kFogExp, Vorlex::GetSceneFogMode());
    settings.SetUseFog(false);
    EXPECT_EQ(kFogDisabled, Vorlex::GetSceneFogMode());
}

TEST_F(RenderSettingsTest, TheFogFactorGrowsWithTheSquareOfDistanceTimesDensity)
{
    settings.SetFogDensity(0.1f);
    // With fog off the factor is exactly 0, even at a distance that gives about 0.63 once fog is
    // on.
    EXPECT_EQ(0.0f, settings.CalcFogFactor(10.0f));
    settings.SetUseFog(true);
    // The factor is 1 - exp(-(distance * density)^2). With density 0.1, distance 10 gives 1 -
    // exp(-1), about 0.632, and distance 5 gives 0.5 squared, so 1 - exp(-0.25), about 0.221. At
    // 100 the exponent is -100 and the result is 1 within the tolerance.
    const float cases[][2] = { { 0.0f, 0.0f }, { 10.0f, 1.0f - std::exp(-1.0f) }, { 5.0f, 1.0f - std::exp(-0.25f) },
                               { 100.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR(c[1], settings.CalcFogFactor(c[0]), 1e-6f) << c[0];
    settings.SetUseFog(false);
    EXPECT_EQ(0.0f, settings.CalcFogFactor(100.0f));
}

TEST_F(RenderSettingsTest, TheDeviceAmbientIsHalfTheStoredColour)
{
    // Alpha is halved with the colour: 0.8 reaches the device as 0.4.
    settings.SetAmbientLight(ColorRGBAf(0.4f, 0.6f, 1.0f, 0.8f));
    world.device.ClearCalls();
    settings.SetupAmbient();
    EXPECT_EQ((std::vector<std::string>{ "SetAmbient([0.2,0.3,0.5,0.4])" }), world.device.Calls());
}

TEST_F(RenderSettingsTest, LoadingBindsTheLightTexturesAndTurnsTheDeviceLightsOff)
{
    world.device.ClearCalls();
    settings.PostLoad(0);
    // The full list is compared, so loading must make this one device call and no others.
    EXPECT_EQ((std::vector<std::string>{ "DisableLights(0)" }), world.device.Calls());
    ASSERT_NE(nullptr, GetAttenuationTexture());
    EXPECT_EQ(GetAttenuationTexture()->GetTextureID(), GlobalTextureID("_LightTextureB0"));
    // With no halo texture assigned, the halo falloff property falls back to the default spot
    // cookie.
    EXPECT_EQ(GetDefaultSpotCookieTexture()->GetTextureID(), GlobalTextureID("_HaloFalloff"));

    Texture2D* halo = CreateTexture2DObject(0);
    halo->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
    settings.SetHaloTexture(PPtr<Texture2D>(halo));
    // The assigned texture is bound to the global property by this call.
    settings.ApplyHaloTexture();
    EXPECT_EQ(halo->GetTextureID(), GlobalTextureID("_HaloFalloff"));
    // The reference is cleared before the texture is destroyed, so the settings do not keep
    // pointing at it.
    settings.SetHaloTexture(PPtr<Texture2D>());
    DestroySingleObject(halo);
}

TEST_F(RenderSettingsTest, TheDefaultSpotCookieIsTheAssignedOneElseTheBuiltInOne)
{
    Texture2D* cookie = CreateTexture2DObject(0);
    cookie->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
    settings.SetSpotCookie(PPtr<Texture2D>(cookie));
    EXPECT_EQ(cookie, settings.GetDefaultSpotCookie());
    settings.SetSpotCookie(PPtr<Texture2D>());
    // The built-in resources are not loaded here: the built-in falloff stands in.
    EXPECT_EQ(GetDefaultSpotCookieTexture(), settings.GetDefaultSpotCookie());
    // Asked a second time because the fallback has to give the same texture on repeated calls.
    EXPECT_EQ(GetDefaultSpotCookieTexture(), settings.GetDefaultSpotCookie());
    DestroySingleObject(cookie);
}
} // namespace
