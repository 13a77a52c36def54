/*
 * Tests lights from the outside: their stored form and clamps, the choice of cookie and keyword,
 * device records, light matrices, attenuation, the light list, and halos and flares. Most tests
 * make lights in a fresh world, change them through setters, and compare getters, global shader
 * values or the calls that the recording device noted. To get a raw value past the setters, a test
 * writes the light to bytes, finds the field by comparing two writes, patches it and reads the
 * light back. The effect tests swap in hooks that turn each halo or flare call into a line of
 * text.
 */
#include "Runtime/Camera/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/LightTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Gives a test its own world and keeps the textures it makes, so that a test can create them
// freely without deleting them.
class LightTest : public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so the textures are deleted while the world,
    // with its lights and settings, still stands.
    ~LightTest() override
    {
        for (Object* texture : m_Textures)
            DestroySingleObject(texture);
    }

    Texture2D* NewTexture2D(int width, int height)
    {
        Texture2D* texture = CreateTexture2DObject(0);
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        m_Textures.push_back(texture);
        return texture;
    }

    Cubemap* NewCubemap(int size)
    {
        Cubemap* cube = CreateCubemapObject(0);
        cube->InitTexture(size, size, kTexFormatRGBA32, 0, 6);
        m_Textures.push_back(cube);
        return cube;
    }

    LightWorld world;
    // Held by their common base, so that flat textures and cubemaps share one list and one way of
    // being destroyed.
    std::vector<Object*> m_Textures;
};

void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance = 1e-5f)
{
    // Elements are stored column by column: index 12 is row 0, column 3, the x translation. A
    // tolerance of zero demands equal values.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element (row " << i % 4 << ", column " << i / 4 << ")";
}

// Treats the point as having w = 1, so the fourth column is added in full. The resulting w is
// returned without dividing by it, because the spot matrix is checked on that very component.
Vector4f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector4f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3),
                    m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3));
}

void ExpectVector4Near(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// The braces that callers pass follow the order of the record's fields: position, spot direction,
// colour, range, quadratic attenuation, spot angle, type. The vectors get an absolute tolerance,
// since they can come out of a rotation.
void ExpectRecord(const VertexLightData& expected, const VertexLightData& actual)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected.position[i], actual.position[i], 1e-5f) << "position " << i;
        EXPECT_NEAR(expected.spotDirection[i], actual.spotDirection[i], 1e-5f) << "spot direction " << i;
        EXPECT_NEAR(expected.color[i], actual.color[i], 1e-5f) << "colour " << i;
    }
    EXPECT_FLOAT_EQ(expected.range, actual.range);
    EXPECT_FLOAT_EQ(expected.quadraticAttenuation, actual.quadraticAttenuation);
    EXPECT_FLOAT_EQ(expected.spotAngle, actual.spotAngle);
    EXPECT_EQ(expected.type, actual.type);
}

// Rounded to four places, without a negative zero.
float Rounded(float v)
{
    // Adding positive zero turns a negative zero into a positive one, which matters once the value
    // is printed. For -0.00001 the product is -0.1, rounding gives -0, and the sum gives 0, so the
    // text reads "0" and not "-0".
    return std::round(v * 10000.0f) / 10000.0f + 0.0f;
}

// ---------------------------------------------------------------- stored form

TEST_F(LightTest, TheStoredFormListsTheFieldsInOrderWithTheirFlags)
{
    Light* light = world.NewLight(kLightPoint);
    const std::vector<SerializedField> fields = SerializedFields(*light);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t flags;
        bool alignedAfter;
    };
    // Order matters here, because the comparison goes by position. The two bools stand side by
    // side and alignment follows the second alone, so they share one padded group in the stream.
    const Expected expected[] = {
        { "m_Type", "int", 0x800, false },
        { "m_Color", "ColorRGBA", 0x800 | kCompactValueMask, false },
        { "m_Intensity", "float", 0, false },
        { "m_Range", "float", 0x800, false },
        { "m_SpotAngle", "float", 0x800, false },
        { "m_CookieSize", "float", 0, false },
        { "m_Shadows", "ShadowSettings", 0, false },
        { "m_Cookie", "PPtr<Texture>", 0, false },
        { "m_DrawHalo", "bool", 0x800, false },
        { "m_ActuallyLightmapped", "bool", 0, true },
        { "m_Flare", "PPtr<Flare>", 0, false },
        { "m_RenderMode", "int", 0, false },
        { "m_CullingMask", "BitField", 0, false },
        { "m_Lightmapping", "int", 0, false },
    };
    const size_t count = sizeof(expected) / sizeof(expected[0]);
    // The light's own fields are counted from the end, so the base class may have more or fewer
    // without changing the table. A list shorter than the table would make the unsigned
    // subtraction wrap, hence the hard stop.
    ASSERT_GE(fields.size(), count);
    // The behaviour's fields come first.
    const size_t first = fields.size() - count;
    EXPECT_EQ("m_Enabled", fields[first - 1].name);
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, fields[first + i].name);
        EXPECT_EQ(expected[i].type, fields[first + i].type);
        EXPECT_EQ(expected[i].flags, fields[first + i].metaFlags);
        EXPECT_EQ(expected[i].alignedAfter, fields[first + i].alignedAfter);
    }

    // The nested shadow settings are listed by the path of their parent field. Their names are
    // checked in order, but the flags for the type alone.
    const std::vector<SerializedField> shadows = SerializedFields(*light, "m_Shadows");
    const char* const shadowNames[] = { "m_Type", "m_Resolution", "m_Strength", "m_Bias", "m_Softness", "m_SoftnessFade" };
    ASSERT_EQ(6u, shadows.size());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shadowNames[i], shadows[i].name);
    EXPECT_EQ(0x800u, shadows[0].metaFlags);
}

TEST_F(LightTest, WrittenSettingsReadBackIntoAnotherLight)
{
    // Each value given to the source differs from the one that Reset leaves in the target, for
    // example range 7 against 10 and lightmapping 2 against 1. A field lost in writing or reading
    // would therefore show its default and fail.
    Light* source = world.NewLight(kLightSpot, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 2.5f,
                                   ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetRange(7.0f);
    source->SetSpotAngle(45.0f);
    source->SetCookieSize(3.0f);
    source->SetRenderMode(kLightRenderModeImportant);
    source->SetCullingMask(0x0Fu);
    source->SetLightmapping(2);
    source->SetShadows(1);
    Light* target = world.NewLight(kLightPoint);
    ASSERT_TRUE(ReadObject(*target, WriteObject(*source)));
    EXPECT_EQ(kLightSpot, target->GetType());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), target->GetColor());
    EXPECT_FLOAT_EQ(2.5f, target->GetIntensity());
    EXPECT_FLOAT_EQ(7.0f, target->GetRange());
    EXPECT_FLOAT_EQ(45.0f, target->GetSpotAngle());
    EXPECT_FLOAT_EQ(3.0f, target->GetCookieSize());
    EXPECT_EQ(kLightRenderModeImportant, target->GetRenderMode());
    EXPECT_EQ(0x0Fu, target->GetCullingMask());
    EXPECT_EQ(2, target->GetLightmapping());
    EXPECT_EQ(1, target->GetShadows());
}

TEST_F(LightTest, ResetGivesTheDefaultsAndAFreshLightItsStartingState)
{
    // Made bare, without a game object, so that the first group of checks sees what construction
    // alone leaves behind. Colour and type are then changed on purpose, to prove that Reset puts
    // them back.
    Light* light = Object::Produce<Light>();
    EXPECT_TRUE(light->GetEnabled());
    EXPECT_EQ(-1, light->GetListIndex());
    EXPECT_EQ(-1, light->GetFlareHandle());
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_EQ(1, light->GetKeywordIndex());
    EXPECT_FALSE(light->IsVertexLightValid());
    EXPECT_EQ(nullptr, light->GetLightTexture());
    EXPECT_FALSE(light->GetActuallyLightmapped());
    light->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    light->SetType(kLightSpot);
    light->Reset();
    EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), light->GetColor());
    EXPECT_FLOAT_EQ(1.0f, light->GetIntensity());
    EXPECT_FLOAT_EQ(10.0f, light->GetRange());
    EXPECT_FLOAT_EQ(10.0f, light->GetCookieSize());
    EXPECT_FLOAT_EQ(30.0f, light->GetSpotAngle());
    EXPECT_EQ(1, light->GetLightmapping());
    EXPECT_EQ(kLightRenderModeAuto, light->GetRenderMode());
    EXPECT_FALSE(light->GetDrawHalo());
    EXPECT_EQ(kLightPoint, light->GetType());
    EXPECT_EQ(0xFFFFFFFFu, light->GetCullingMask());
    const ShadowSettings& shadows = light->GetShadowSettings();
    EXPECT_EQ(0, shadows.m_Type);
    EXPECT_EQ(-1, shadows.m_Resolution);
    EXPECT_FLOAT_EQ(1.0f, shadows.m_Strength);
    EXPECT_FLOAT_EQ(0.05f, shadows.m_Bias);
    EXPECT_FLOAT_EQ(4.0f, shadows.m_Softness);
    EXPECT_FLOAT_EQ(1.0f, shadows.m_SoftnessFade);
    // cot(15 degrees)
    EXPECT_NEAR(3.7320508f, light->GetSpotCotangent(), 1e-4f);
    // This light was not made through the world and has no game object, so the test must destroy
    // it itself.
    DestroySingleObject(light);
}

// ---------------------------------------------------------------- clamps and cookies

// The offset of the one 32-bit word in which the light's stored form differs
// between two settings of one field: that field's place in the stream.
template<class Set>
size_t FieldOffset(Light& light, Set set, float first, float second)
{
    set(light, first);
    // Between the two writes nothing but the setter runs, so a difference in the bytes belongs to
    // its field. Both values must be ones the setter keeps apart, and the light is left holding
    // the second.
    const std::vector<uint8_t> bytesA = WriteObject(light);
    set(light, second);
    const std::vector<uint8_t> bytesB = WriteObject(light);
    if (bytesA.size() != bytesB.size())
        return bytesA.size();
    // The first differing byte need not be the first byte of the field, so its index is rounded
    // down to a multiple of four. In little-endian order 3.0f and 2.0f differ only in their third
    // byte: a field at 16 is noticed at 18, and 18 & ~3 gives 16 again.
    for (size_t i = 0; i < bytesA.size(); ++i)
        if (bytesA[i] != bytesB[i])
            return i & ~size_t(3);
    // Identical streams yield their own length, an offset past the end, which the bounds assertion
    // in the callers turns into a failure.
    return bytesA.size();
}

TEST_F(LightTest, TheConsistencyCheckClampsWhatAFileHolds)
{
    // One field with the value planted in its bytes and the value expected after the check. The
    // accessors are plain function pointers, which works because the lambdas below capture
    // nothing.
    struct Case
    {
        const char* field;
        void (*set)(Light&, float);
        float (*get)(const Light&);
        float stored;
        float expected;
    };
    auto setAngle = [](Light& l, float v) { l.SetSpotAngle(v); };
    auto getAngle = [](const Light& l) { return l.GetSpotAngle(); };
    auto setRange = [](Light& l, float v) { l.SetRange(v); };
    auto getRange = [](const Light& l) { return l.GetRange(); };
    auto setSize = [](Light& l, float v) { l.SetCookieSize(v); };
    auto getSize = [](const Light& l) { return l.GetCookieSize(); };
    auto setBias = [](Light& l, float v) { l.SetShadowBias(v); };
    auto getBias = [](const Light& l) { return l.GetShadowSettings().m_Bias; };
    auto setSoft = [](Light& l, float v) { l.SetShadowSoftness(v); };
    auto getSoft = [](const Light& l) { return l.GetShadowSettings().m_Softness; };
    auto setFade = [](Light& l, float v) { l.SetShadowSoftnessFade(v); };
    auto getFade = [](const Light& l) { return l.GetShadowSettings().m_SoftnessFade; };
    // Together the rows show the limits: spot angle 1 to 179, range and cookie size from 0 up,
    // bias 0 to 10, softness 1 to 8, softness fade 0.1 to 5. The rows with 90 and 3 lie inside and
    // must come back unchanged.
    const Case cases[] = {
        { "spot angle", setAngle, getAngle, 200.0f, 179.0f }, { "spot angle", setAngle, getAngle, 0.5f, 1.0f },
        { "spot angle", setAngle, getAngle, 90.0f, 90.0f },   { "range", setRange, getRange, -1.0f, 0.0f },
        { "range", setRange, getRange, 3.0f, 3.0f },          { "cookie size", setSize, getSize, -2.0f, 0.0f },
        { "bias", setBias, getBias, 11.0f, 10.0f },           { "bias", setBias, getBias, -1.0f, 0.0f },
        { "softness", setSoft, getSoft, 0.5f, 1.0f },         { "softness", setSoft, getSoft, 9.0f, 8.0f },
        { "softness fade", setFade, getFade, 0.0f, 0.1f },    { "softness fade", setFade, getFade, 6.0f, 5.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.stored));
        Light* b = world.NewLight(kLightSpot);
        // The probe values 3 and 2 lie within the limits of every field in the table, so no clamp
        // can make them equal and hide the field.
        const size_t offset = FieldOffset(*b, c.set, 3.0f, 2.0f);
        std::vector<uint8_t> bytes = WriteObject(*b);
        ASSERT_LT(offset, bytes.size());
        // Copied as raw bytes, since the stream is a byte vector and the field is a native 32-bit
        // float in it.
        std::memcpy(&bytes[offset], &c.stored, sizeof(float));
        ASSERT_TRUE(ReadObject(*b, bytes));
        // Reading must deliver the stored value as it is; the clamp is the work of the consistency
        // check that follows. Without this step a clamp made during reading would go unnoticed.
        EXPECT_FLOAT_EQ(c.stored, c.get(*b));
        b->CheckConsistency();
        EXPECT_FLOAT_EQ(c.expected, c.get(*b));
    }
}

TEST_F(LightTest, ScriptIntensityIsClampedToZeroToEight)
{
    Light* light = world.NewLight(kLightPoint);
    // Each pair is the value set and the value read back; the last one shows that the upper limit
    // itself is accepted.
    const float cases[][2] = { { 9.0f, 8.0f }, { -1.0f, 0.0f }, { 3.5f, 3.5f }, { 8.0f, 8.0f } };
    for (const auto& c : cases)
    {
        light->SetIntensity(c[0]);
        EXPECT_FLOAT_EQ(c[1], light->GetIntensity()) << c[0];
    }
}

TEST_F(LightTest, ACookieMustSuitTheLightType)
{
    Texture2D* flat = NewTexture2D(16, 16);
    Texture2D* wide = NewTexture2D(32, 16);
    Cubemap* cube = NewCubemap(8);
    struct Case
    {
        int type;
        Texture* cookie;
        bool kept;
        bool squareError;
    };
    // A point light takes a cube, a spot light a square flat texture, and a directional light a
    // flat texture of either shape. A wrong dimension is refused silently; only the wide texture
    // on a spot light is refused with a message.
    const Case cases[] = {
        { kLightPoint, flat, false, false },      { kLightPoint, cube, true, false },
        { kLightSpot, cube, false, false },       { kLightSpot, flat, true, false },
        { kLightSpot, wide, false, true },        { kLightDirectional, cube, false, false },
        { kLightDirectional, wide, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " cookie " << c.cookie->GetDataWidth() << "x"
                                          << c.cookie->GetDataHeight() << " dimension " << c.cookie->GetDimension());
        // A new light for each row, so that a cookie kept from an earlier row cannot affect the
        // result. The capture is opened after it, so that the entries come from setting the
        // cookie.
        Light* light = world.NewLight(c.type);
        LogCapture log;
        light->SetCookie(PPtr<Texture>(c.cookie));
        EXPECT_EQ(c.kept, light->GetCookie() == c.cookie);
        const std::vector<CapturedLogEntry> entries = log.Entries();
        if (c.squareError)
        {
            ASSERT_EQ(1u, entries.size());
            EXPECT_EQ("Spotlight cookies must be square (width and height must be equal)", entries[0].message);
            // The source line is part of the expectation, so this number has to change whenever
            // the logging statement moves within its file.
            EXPECT_EQ(175, entries[0].line);
            EXPECT_EQ(light->GetInstanceID(), entries[0].instanceID);
            EXPECT_EQ("Runtime/Camera/Light", entries[0].file);
        }
        else
        {
            EXPECT_TRUE(entries.empty());
        }
    }
}

// ---------------------------------------------------------------- keywords and light textures

TEST_F(LightTest, PrecalcChoosesTheLightTextureKindAndKeyword)
{
    Texture2D* flat = NewTexture2D(16, 16);
    Cubemap* cube = NewCubemap(8);
    Texture2D* levelCookie = NewTexture2D(8, 8);
    struct Case
    {
        int type;
        Texture* cookie;
        int kind;
        int keyword;
        Texture* texture;
    };
    // A cookie moves the directional keyword from 1 to 2 and the point keyword from 3 to 4, while
    // a spot light keeps 0 whether the texture is its own or the level's. A directional light
    // without a cookie has no light texture at all.
    const Case cases[] = {
        { kLightDirectional, nullptr, kLightTextureNone, 1, nullptr },
        { kLightDirectional, flat, kLightTextureDirectionalCookie, 2, flat },
        { kLightPoint, nullptr, kLightTexturePoint, 3, GetAttenuationTexture() },
        { kLightPoint, cube, kLightTexturePoint, 4, cube },
        { kLightSpot, flat, kLightTextureSpotCookie, 0, flat },
        { kLightSpot, nullptr, kLightTextureSpotCookie, 0, levelCookie },
    };
    // With a null falloff the point row would compare null with null and pass without proving
    // anything.
    ASSERT_NE(nullptr, GetAttenuationTexture());
    world.settings.SetSpotCookie(PPtr<Texture2D>(levelCookie));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " cookie " << (c.cookie != nullptr));
        Light* light = world.NewLight(c.type);
        if (c.cookie != nullptr)
            light->SetCookie(PPtr<Texture>(c.cookie));
        EXPECT_EQ(c.kind, light->GetLightTextureKind());
        EXPECT_EQ(c.keyword, light->GetKeywordIndex());
        EXPECT_EQ(c.texture, light->GetLightTexture());
        // A spot light that borrows the level's cookie still reports that it has none; the answer
        // concerns its own cookie only.
        EXPECT_EQ(c.cookie != nullptr, light->HasCookie());
    }
}

TEST_F(LightTest, ASpotWithoutAnyCookieFallsBackToTheBuiltInFalloff)
{
    // Neither the light nor this world's settings are given a cookie, so this is the last step of
    // the choice: own cookie, then the level's, then the built-in one.
    Light* light = world.NewLight(kLightSpot);
    ASSERT_NE(nullptr, GetDefaultSpotCookieTexture());
    EXPECT_EQ(GetDefaultSpotCookieTexture(), light->GetLightTexture());
}

// The built-in falloffs go with their device: a light made on the first one
// uses the second device's own once that is current, never the deleted ones.
TEST_F(LightTest, LightsWithoutCookiesUseTheCurrentDevicesBuiltInFalloffs)
{
    Light* point = world.NewLight(kLightPoint);
    Light* spot = world.NewLight(kLightSpot);
    ASSERT_NE(nullptr, GetAttenuationTexture());
    ASSERT_NE(nullptr, GetDefaultSpotCookieTexture());
    EXPECT_EQ(GetAttenuationTexture(), point->GetLightTexture());
    EXPECT_EQ(GetDefaultSpotCookieTexture(), spot->GetLightTexture());
    // Instance IDs are kept instead of pointers, because the objects are gone by the time they are
    // looked up again, and an ID can still be asked for safely.
    const int firstFalloff = GetAttenuationTexture()->GetInstanceID();
    const int firstCookie = GetDefaultSpotCookieTexture()->GetInstanceID();
    {
        // The device is declared before the scope that makes it current, so the scope ends first
        // and the device outlives its time as the current one.
        RecordingGfxDevice second;
        ScopedGfxDevice scope(second);
        ASSERT_EQ(nullptr, Object::FindInstanceInMemory(firstFalloff));
        ASSERT_EQ(nullptr, Object::FindInstanceInMemory(firstCookie));
        ASSERT_NE(nullptr, GetAttenuationTexture());
        EXPECT_EQ(GetAttenuationTexture(), point->GetLightTexture());
        EXPECT_EQ(GetDefaultSpotCookieTexture(), spot->GetLightTexture());
    }
    // Back on the first device the lights must follow once more. The comparison is with what the
    // getters return now, not with the IDs noted earlier.
    EXPECT_EQ(GetAttenuationTexture(), point->GetLightTexture());
    EXPECT_EQ(GetDefaultSpotCookieTexture(), spot->GetLightTexture());
}

TEST_F(LightTest, TheLightKeywordReplacesOnlyTheFiveLightBits)
{
    // The mask is global to the program, so it is saved here and put back at the end to keep other
    // tests unaffected.
    const uint32_t saved = g_ShaderKeywords.mask;
    const int types[] = { kLightSpot, kLightDirectional, kLightPoint };
    const int expectedKeyword[] = { kKeywordSpot, kKeywordDirectional, kKeywordPoint };
    for (int i = 0; i < 3; ++i)
    {
        Light* light = world.NewLight(types[i]);
        // Starting with all bits set shows both halves of the rule: the five low bits are cleared
        // and the rest survive. For keyword index 3 the result is 0xFFFFFFE0 | 0x8 = 0xFFFFFFE8.
        g_ShaderKeywords.mask = 0xFFFFFFFFu;
        light->SetLightKeyword();
        EXPECT_EQ((0xFFFFFFFFu & ~0x1Fu) | (1u << expectedKeyword[i]), g_ShaderKeywords.mask) << types[i];
    }
    g_ShaderKeywords.mask = saved;
}

TEST_F(LightTest, ColourAndTextureGoToTheBuiltInValues)
{
    Light* light = world.NewLight(kLightPoint, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), 2.0f,
                                  ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    // The factor multiplies colour and intensity, alpha included: 2 x 0.5 = 1, so the light's
    // colour arrives unchanged, with red at 0.5 x 2 x 0.5 = 0.5.
    light->SetLightColorAndTexture(0.5f);
    ExpectVector4Near(Vector4f(0.5f, 0.25f, 1.0f, 0.5f), BuiltinVector("_LightColor0"));
    Vorlex::PropertySheet* global = GetGlobalProperties();
    ASSERT_NE(nullptr, global);
    Vorlex::TexEnv* env = global->GetTexEnv(GetShaderPropertyID("_LightTexture0"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(GetAttenuationTexture()->GetTextureID(), env->assignedTextureID);
}

// ---------------------------------------------------------------- device records

TEST_F(LightTest, VertexLightRecordsFollowTheType)
{
    const Vector3f down(0.0f, -1.0f, 0.0f);
    Light* directional = world.NewLight(kLightDirectional, Vector3f(5.0f, 5.0f, 5.0f), down, 2.0f,
                                        ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    Light* point = world.NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), down, 1.0f);
    point->SetRange(5.0f);
    Light* spot = world.NewLight(kLightSpot, Vector3f(-1.0f, 0.0f, 4.0f), Vector3f(1.0f, 0.0f, 0.0f), 0.5f);
    spot->SetRange(10.0f);
    spot->SetSpotAngle(40.0f);

    // A directional light puts its direction into the position with w = 0, and its place at (5, 5,
    // 5) does not appear. Colour is multiplied by intensity: (0.5, 0.25, 1, 1) x 2 = (1, 0.5, 2,
    // 2). The quadratic attenuation is 0, so distance has no influence.
    ExpectRecord({ { 0, -1, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0.5f, 2, 2 }, 10, 0, -1, kLightDirectional },
                 directional->GetVertexLightData());
    // The point light was aimed down, yet its record holds the fixed spot direction (1, 0, 0) and
    // the angle -1, as for the directional light. Only a spot light fills in its cone.
    ExpectRecord({ { 1, 2, 3, 1 }, { 1, 0, 0, 0 }, { 1, 1, 1, 1 }, 5, 1, -1, kLightPoint }, point->GetVertexLightData());
    ExpectRecord({ { -1, 0, 4, 1 }, { 1, 0, 0, 0 }, { 0.5f, 0.5f, 0.5f, 0.5f }, 10, 0.25f, 40, kLightSpot },
                 spot->GetVertexLightData());
    // The record goes to the device under the index.
    world.device.ClearCalls();
    point->SetupVertexLight(1);
    // The recorded call lists the index first, then the fields in the order of the record, with
    // the type last.
    EXPECT_EQ((std::vector<std::string>{ "SetLight(1,[1,2,3,1],[1,0,0,0],[1,1,1,1],5,1,-1,2)" }), world.device.Calls());
    EXPECT_TRUE(spot->IsVertexLightValid());

    // A change invalidates the cache; the next setup recomputes it.
    spot->SetIntensity(1.0f);
    EXPECT_FALSE(spot->IsVertexLightValid());
    // Moving the transform must invalidate the record just as a setter on the light does, or the
    // device would keep receiving the old position.
    world.SetPosition(*point, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(point->IsVertexLightValid());
    world.device.ClearCalls();
    point->SetupVertexLight(1);
    EXPECT_EQ("SetLight(1,[0,0,0,1],[1,0,0,0],[1,1,1,1],5,1,-1,2)", world.device.Calls().at(0));
}

// An unknown type read from a file lights as a point light after one
// message, and the device never gets a record with unset fields.
TEST_F(LightTest, AnUnknownTypeFromAFileIsLoggedOnceAndLightsAsAPoint)
{
    Light* loaded = world.NewLight(kLightDirectional);
    // The offset search passes floats, so the type is converted here.
    auto setType = [](Light& l, float type) { l.SetType(int(type)); };
    // The search leaves the light a spot, its second value, so the bytes written next describe a
    // valid spot light until the type in them is overwritten.
    const size_t typeOffset = FieldOffset(*loaded, setType, float(kLightPoint), float(kLightSpot));
    std::vector<uint8_t> spotBytes = WriteObject(*loaded);
    ASSERT_LT(typeOffset, spotBytes.size());
    const int32_t unknown = 7;
    std::memcpy(&spotBytes[typeOffset], &unknown, sizeof(unknown));

    LogCapture log;
    ASSERT_TRUE(ReadObject(*loaded, spotBytes));
    // The check runs twice with the load step between them, to prove that the type is corrected
    // the first time and the later passes find nothing to report.
    loaded->CheckConsistency();
    loaded->PostLoad(0);
    loaded->CheckConsistency();
    EXPECT_EQ(1u, log.CountContaining("Unsupported light type"));
    EXPECT_EQ(kLightPoint, loaded->GetType());
    EXPECT_EQ(3, loaded->GetKeywordIndex());

    world.device.ClearCalls();
    loaded->SetupVertexLight(0);
    // After the fallback the record is that of an ordinary point light with default range: w = 1,
    // range 10, attenuation 25 / 100 = 0.25 and no spot angle.
    ExpectRecord({ { 0, 0, 0, 1 }, { 1, 0, 0, 0 }, { 1, 1, 1, 1 }, 10, 0.25f, -1, kLightPoint }, loaded->GetVertexLightData());
    EXPECT_EQ("SetLight(0,[0,0,0,1],[1,0,0,0],[1,1,1,1],10,0.25,-1,2)", world.device.Calls().at(0));
    EXPECT_EQ(1u, log.CountContaining("Unsupported light type"));
}

TEST_F(LightTest, AScriptTypeOutsideTheEnumerationIsRefusedAsAPoint)
{
    Light* light = world.NewLight(kLightSpot);
    LogCapture log;
    // Through the setter the correction happens at once, without a consistency check: the light
    // does not stay a spot but becomes a point light.
    light->SetType(-3);
    EXPECT_EQ(kLightPoint, light->GetType());
    EXPECT_EQ(1u, log.CountContaining("Unsupported light type"));
}

// ---------------------------------------------------------------- light matrices

TEST_F(LightTest, LightMatricesMapLightSpaceOntoTheTexture)
{
    // A spot at (1, 2, 3) looking along +z, range 10, cone 90 degrees (cotangent 1).
    Light* spot = world.NewLight(kLightSpot, Vector3f(1.0f, 2.0f, 3.0f));
    spot->SetRange(10.0f);
    spot->SetSpotAngle(90.0f);
    EXPECT_NEAR(1.0f, spot->GetSpotCotangent(), 1e-5f);
    Matrix4x4f m;
    // The z that enters w is the one already divided by the range: 5 / 10 = 0.5, and 2 x 0.5 / 1 =
    // 1.
    spot->ComputeLightMatrix(spot->GetWorldToLightMatrix(), m);
    // A point 5 ahead and 2 to the side: light space (2, 0, 5), scaled by
    // 1/10, w = 2 z / cotangent.
    ExpectVector4Near(Vector4f(0.2f, 0.0f, 0.5f, 1.0f), Apply(m, Vector3f(3.0f, 2.0f, 8.0f)));

    // A point light at (1, 2, 3), range 4: the offset over the range.
    Light* point = world.NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    point->SetRange(4.0f);
    point->ComputeLightMatrix(point->GetWorldToLightMatrix(), m);
    // The offset is (3, 1, 7) - (1, 2, 3) = (2, -1, 4), and a quarter of it is (0.5, -0.25, 1).
    // Here w stays 1.
    ExpectVector4Near(Vector4f(0.5f, -0.25f, 1.0f, 1.0f), Apply(m, Vector3f(3.0f, 1.0f, 7.0f)));

    // A directional cookie of size 5 shining down (+z onto -y): x and y of
    // light space over the size, offset by a half; z dropped.
    Texture2D* cookie = NewTexture2D(8, 8);
    Light* directional = world.NewLight(kLightDirectional, Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    directional->SetCookie(PPtr<Texture>(cookie));
    directional->SetCookieSize(5.0f);
    directional->ComputeLightMatrix(directional->GetWorldToLightMatrix(), m);
    const Vector3f world0(2.0f, 0.0f, -1.0f);
    // The expected value is built from the light's own world-to-light matrix, so the test does not
    // depend on where the rotation leaves the light's x and y axes.
    const Vector4f lightSpace = Apply(directional->GetWorldToLightMatrix(), world0);
    ExpectVector4Near(Vector4f(lightSpace.x / 5.0f + 0.5f, lightSpace.y / 5.0f + 0.5f, 0.0f, 1.0f), Apply(m, world0));
}

TEST_F(LightTest, ADirectionalLightWithoutACookieWritesNoLightMatrix)
{
    Light* light = world.NewLight(kLightDirectional);
    Matrix4x4f sentinel;
    // Sixteen different values, so that a write to any element, or an exchange of two, would be
    // seen.
    for (int i = 0; i < 16; ++i)
        sentinel[i] = float(i + 1);
    BuiltinMatrix("_LightMatrix0") = sentinel;
    light->SetLightMatrix();
    ExpectMatrixNear(sentinel, BuiltinMatrix("_LightMatrix0"), 0.0f);
    // The same must hold for the direct computation: the output keeps what the caller put there,
    // so a caller cannot count on it being filled for such a light.
    Matrix4x4f out = sentinel;
    light->ComputeLightMatrix(light->GetWorldToLightMatrix(), out);
    ExpectMatrixNear(sentinel, out, 0.0f);
}

// ---------------------------------------------------------------- attenuation

TEST(LightAttenuation, TheNormalizedCurveFadesToZeroBetweenPoint64AndOne)
{
    // Up to 0.64 the curve is 1 / (1 + 25x), so 0.5 gives 1 / 13.5. From there a linear factor
    // takes it to zero at 1: at 0.82 the factor is 1 - 0.18 / 0.36 = 0.5, half of 1 / 21.5. The
    // row at 0.64 shows that the fade starts without a jump.
    const float cases[][2] = {
        { 0.0f, 1.0f },
        { 0.5f, 1.0f / 13.5f },
        { 0.64f, 1.0f / 17.0f },
        { 0.82f, (1.0f / (1.0f + 25.0f * 0.82f)) * (1.0f - (0.82f - 0.64f) / 0.36f) },
        { 1.0f, 0.0f },
        { 1.5f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c[1], LightAttenuateNormalized(c[0]), 1e-5f) << c[0];
}

TEST_F(LightTest, QuadraticAttenuationAndTheApproximationShareTheRange)
{
    // The factor is 25 over the square of the range: 25 / 25 = 1 and 25 / 100 = 0.25.
    EXPECT_FLOAT_EQ(1.0f, GetQuadAttenuation(5.0f));
    EXPECT_FLOAT_EQ(0.25f, GetQuadAttenuation(10.0f));
    Light* light = world.NewLight(kLightPoint);
    light->SetRange(5.0f);
    EXPECT_FLOAT_EQ(1.0f, LightAttenuateApprox(*light, 0.0f));
    EXPECT_FLOAT_EQ(0.5f, LightAttenuateApprox(*light, 1.0f));
    // The approximation is 1 / (1 + factor x argument), here 1 / (1 + 1 x 25). It has no fade, so
    // it gets small but does not reach zero.
    EXPECT_FLOAT_EQ(1.0f / 26.0f, LightAttenuateApprox(*light, 25.0f));
}

TEST_F(LightTest, HasEffectNeedsARangeAndASpotAngle)
{
    Light* spot = world.NewLight(kLightSpot);
    EXPECT_TRUE(spot->HasEffect());
    // The lower limit for the range depends on the type: 0.0005 is too little for a spot light,
    // while a point light still counts at 0.000001 and fails only at zero. A directional light is
    // not judged by its range.
    spot->SetRange(0.0005f);
    EXPECT_FALSE(spot->HasEffect());
    Light* point = world.NewLight(kLightPoint);
    point->SetRange(0.0f);
    EXPECT_FALSE(point->HasEffect());
    point->SetRange(1e-6f);
    EXPECT_TRUE(point->HasEffect());
    Light* directional = world.NewLight(kLightDirectional);
    directional->SetRange(0.0f);
    EXPECT_TRUE(directional->HasEffect());
}

// ---------------------------------------------------------------- registration, halo and flare

TEST_F(LightTest, AnEnabledLightOnAnActiveObjectIsListedUnderAStableIndex)
{
    Light* a = world.NewLight(kLightPoint);
    Light* b = world.NewLight(kLightPoint);
    Light* c = world.NewLight(kLightPoint);
    EXPECT_EQ(0, a->GetListIndex());
    EXPECT_EQ(1, b->GetListIndex());
    EXPECT_EQ(2, c->GetListIndex());
    b->SetEnabled(false);
    EXPECT_EQ(-1, b->GetListIndex());
    // The list closes the gap left by the disabled light, although the others keep their indices;
    // a position in this list is therefore not a list index.
    EXPECT_EQ((std::vector<Light*>{ a, c }), world.lights.GetLights());
    world.SetActive(*c, false);
    EXPECT_EQ(-1, c->GetListIndex());
    // The freed slots are taken first, lowest first.
    c->GetGameObject().Activate();
    // Slots 1 and 2 are free at this point. The light that held 2 comes back first and gets 1, so
    // the other one, which held 1, ends up with 2.
    EXPECT_EQ(1, c->GetListIndex());
    b->SetEnabled(true);
    EXPECT_EQ(2, b->GetListIndex());
    EXPECT_EQ(0, a->GetListIndex());
    // Both lights reused freed slots, so the entries did not grow beyond the three first handed
    // out.
    EXPECT_EQ(3, world.lights.GetEntryCount());
}

TEST_F(LightTest, TheListEntryFollowsTheLightsTransformAndRange)
{
    Light* point = world.NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    point->SetRange(4.0f);
    const LightListEntry& entry = world.lights.GetEntries()[point->GetListIndex()];
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), entry.center);
    // The box reaches as far as the range along each axis from the light's position.
    EXPECT_EQ(Vector3f(4.0f, 4.0f, 4.0f), entry.extents);
    world.SetPosition(*point, Vector3f(-5.0f, 0.0f, 0.0f));
    // Looked up again by index, which is the lasting way to name an entry, and not through the
    // reference taken before the move.
    EXPECT_EQ(Vector3f(-5.0f, 0.0f, 0.0f), world.lights.GetEntries()[point->GetListIndex()].center);
    EXPECT_EQ(Vector3f(-5.0f, 0.0f, 0.0f), point->GetWorldPosition());

    Light* sun = world.NewLight(kLightDirectional, Vector3f(7.0f, 7.0f, 7.0f));
    const LightListEntry& sunEntry = world.lights.GetEntries()[sun->GetListIndex()];
    // A directional light reaches everywhere, so its entry ignores the position (7, 7, 7) and uses
    // a huge box around the origin.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), sunEntry.center);
    EXPECT_EQ(Vector3f(1000000.0f, 1000000.0f, 1000000.0f), sunEntry.extents);
}

// Records the halo and flare entries the lights keep.
struct EffectLog
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    // Halos and flares draw from the same counter. It starts at 1 because a light without a halo
    // reports handle 0.
    static int& NextHandle()
    {
        static int next = 1;
        return next;
    }
    static Object*& Flare()
    {
        static Object* flare = nullptr;
        return flare;
    }
};

// Replaces the halo and flare hooks for the length of one test, so that the effects can be checked
// as text without a real halo or flare system.
class LightEffectsTest : public LightTest
{
protected:
    void SetUp() override
    {
        EffectLog::Lines().clear();
        EffectLog::NextHandle() = 1;
        LightEffectHooks hooks = {};
        hooks.addHalo = []() { EffectLog::Lines().push_back("addHalo"); return EffectLog::NextHandle()++; };
        hooks.updateHalo = [](int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t mask) {
            EffectLog::Lines().push_back(FormatString("updateHalo %d (%g,%g,%g) (%d,%d,%d,%d) %g %x", handle, position.x,
                                                      position.y, position.z, color.r, color.g, color.b, color.a, size,
                                                      mask));
        };
        hooks.deleteHalo = [](int handle) { EffectLog::Lines().push_back(FormatString("deleteHalo %d", handle)); };
        // Any reference that is not null resolves to the one object set by the test, so the
        // instance ID used for a flare need not belong to anything.
        hooks.resolveFlare = [](const FlarePPtr& flare) { return flare.IsNull() ? nullptr : EffectLog::Flare(); };
        hooks.addFlare = []() { EffectLog::Lines().push_back("addFlare"); return EffectLog::NextHandle()++; };
        hooks.updateFlare = [](int handle, Object*, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, uint32_t mask) {
            // The position is rounded because for a directional light it comes out of a rotation,
            // which leaves tiny residues that would spoil the comparison of text.
            EffectLog::Lines().push_back(FormatString("updateFlare %d (%g,%g,%g) %d %g (%g,%g,%g,%g) %x", handle,
                                                      Rounded(position.x), Rounded(position.y), Rounded(position.z), directional ? 1 : 0, brightness,
                                                      color.r, color.g, color.b, color.a, mask));
        };
        hooks.deleteFlare = [](int handle) { EffectLog::Lines().push_back(FormatString("deleteFlare %d", handle)); };
        m_Previous = SetLightEffectHooks(hooks);
    }
    // Runs before the world is destroyed, so the lights are taken down under the previous hooks
    // and not these.
    void TearDown() override { SetLightEffectHooks(m_Previous); }

    LightEffectHooks m_Previous;
};

TEST_F(LightEffectsTest, DisablingALightRemovesItsHaloAndFlareAndEnablingBringsThemBack)
{
    // Any object stands in for the flare asset.
    EffectLog::Flare() = &world.settings;
    Light* light = world.NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 1.0f), 2.0f,
                                  ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f));
    // The layer becomes a mask of one bit, 1 << 3 = 8, which is the last number in both update
    // lines.
    light->GetGameObject().SetLayer(3);
    light->SetRange(4.0f);
    light->SetDrawHalo(true);
    light->SetFlare(FlarePPtr::FromInstanceID(1234));
    EXPECT_NE(0, light->GetHaloHandle());
    EXPECT_NE(-1, light->GetFlareHandle());
    ASSERT_FALSE(EffectLog::Lines().empty());
    // Halo colour: e = 0.5 x 2 x 1 = 1 times the colour; size 0.5 x 4.
    EXPECT_EQ("updateHalo 1 (1,2,3) (64,128,255,255) 2 8", EffectLog::Lines()[1]);
    // The halo took handle 1, so the flare has 2. Its colour is multiplied by the intensity
    // without a limit at 1: (0.25, 0.5, 1, 1) x 2 = (0.5, 1, 2, 2).
    EXPECT_EQ("updateFlare 2 (1,2,3) 0 1 (0.5,1,2,2) 8", EffectLog::Lines().back());

    EffectLog::Lines().clear();
    light->SetEnabled(false);
    EXPECT_EQ((std::vector<std::string>{ "deleteHalo 1", "deleteFlare 2" }), EffectLog::Lines());
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_EQ(-1, light->GetFlareHandle());

    EffectLog::Lines().clear();
    light->SetEnabled(true);
    // At least an add and an update for each of the two effects.
    ASSERT_GE(EffectLog::Lines().size(), 4u);
    EXPECT_EQ("addHalo", EffectLog::Lines()[0]);
    EXPECT_NE(0, light->GetHaloHandle());
    EXPECT_NE(-1, light->GetFlareHandle());
    // The static would otherwise keep pointing at settings that are destroyed with this world.
    EffectLog::Flare() = nullptr;
}

TEST_F(LightEffectsTest, ChangingTheHaloStrengthResizesAndRecoloursEveryHalo)
{
    Light* light = world.NewLight(kLightPoint, Vector3f(0.0f, 0.0f, 0.0f));
    light->SetDrawHalo(true);
    EffectLog::Lines().clear();
    world.settings.SetHaloStrength(0.25f);
    ASSERT_EQ(1u, EffectLog::Lines().size());
    // With the default range and intensity the size is 0.25 x 10 = 2.5 and each channel is 0.25 x
    // 255, rounded to 64. The single line shows that the halo is updated under its handle, not
    // deleted and added again.
    EXPECT_EQ("updateHalo 1 (0,0,0) (64,64,64,64) 2.5 1", EffectLog::Lines()[0]);
}

TEST_F(LightEffectsTest, ADirectionalFlareTakesTheLightDirection)
{
    EffectLog::Flare() = &world.settings;
    Light* light = world.NewLight(kLightDirectional, Vector3f(5.0f, 5.0f, 5.0f), Vector3f(0.0f, -1.0f, 0.0f));
    light->SetFlare(FlarePPtr::FromInstanceID(1234));
    // The direction stands where the position would be, the flag after it is 1, and the place (5,
    // 5, 5) is not used. No halo was made, so the flare gets handle 1.
    EXPECT_EQ("updateFlare 1 (0,-1,0) 1 1 (1,1,1,1) 1", EffectLog::Lines().back());
    EffectLog::Flare() = nullptr;
}
} // namespace
