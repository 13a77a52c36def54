/*
 * Checks how textures pass their sampling settings to the device, and how global modes, texture
 * users and class registration behave around them. The fixture installs a device that records
 * calls as strings, so most tests clear the record, act, and compare the strings or count them.
 * The anisotropic mode, the master texture limit and the reload log are global and outlive a test;
 * the fixture resets them in its teardown. Because changing a global mode touches live textures,
 * the order of setting, clearing and checking matters.
 */
#include "Runtime/Graphics/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Graphics/GraphicsTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// A device, textures made on it (each with a device texture the device
// knows), and the anisotropic mode put back afterwards.
class TextureTest : public ::testing::Test
{
protected:
    // The scope is held by pointer, not as a plain member, so that TearDown can choose when the
    // device is taken out.
    void SetUp() override { m_Scope.reset(new ScopedGfxDevice(m_Device)); }
    void TearDown() override
    {
        // Textures go first, while the device is still installed. With none left, resetting the
        // mode below has no texture to reapply.
        for (TestTexture* t : m_Textures)
            DestroySingleObject(t);
        SetAnisotropicFilteringMode(kAnisotropicEnable);
        SetMasterTextureLimit(0, false);
        // The log is shared by all tests, and some compare its whole contents without clearing it
        // first.
        ReloadLog().clear();
        m_Scope.reset();
    }

    TestTexture* NewTexture()
    {
        TestTexture* texture = Object::Produce<TestTexture>();
        // Uploads an empty 16 x 16 image so that the device knows the ID. Applying settings asks
        // IsTextureValid first and sets nothing on an ID the device does not know.
        m_Device.UploadTexture2D(texture->GetTextureID(), kTexDim2D, nullptr, 16, 16, kTexFormatRGBA32, 1, 0, 0, 0);
        m_Textures.push_back(texture);
        return texture;
    }

    // For tests that end a texture early. It leaves the list first so that TearDown does not
    // destroy it again. The texture must come from NewTexture, since erasing at end() is
    // undefined.
    void Destroy(TestTexture* texture)
    {
        m_Textures.erase(std::find(m_Textures.begin(), m_Textures.end(), texture));
        DestroySingleObject(texture);
    }

    std::string ParamsCall(TestTexture* t, int filter, int wrap, int aniso) const
    {
        return FormatString("SetTextureParams(%u,2,%d,%d,%d,0)", t->GetTextureID(), filter, wrap, aniso);
    }

    RecordingGfxDevice m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    std::vector<TestTexture*> m_Textures;
};

// Keeps each callback's value in order of arrival, so a test can check both how often a user was
// told and what it was told.
class RecordingUser : public TextureUser
{
public:
    void OnTextureMipBias(float bias) override { biases.push_back(bias); }
    void OnTextureUVScale(const Vector2f& scale) override { scales.push_back(scale); }

    std::vector<float> biases;
    std::vector<Vector2f> scales;
};

TEST(GLTextureSettings, DefaultsAndSerializedOrder)
{
    GLTextureSettings settings;
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 0);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.Transfer(settings, "m_TextureSettings");
    EXPECT_EQ(tree.m_Type, "GLTextureSettings");
    // Four fields of 4 bytes, with no padding. The field order below is part of the serialized
    // layout, so moving a field has to show up here.
    EXPECT_EQ(tree.m_ByteSize, 16);
    const char* names[] = { "m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode" };
    const char* types[] = { "int", "int", "float", "int" };
    ASSERT_EQ(tree.m_Children.size(), 4u);
    int i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i]);
        EXPECT_EQ(child.m_Type, types[i]);
        EXPECT_EQ(child.m_ByteSize, 4);
        ++i;
    }
}

TEST(GLTextureSettings, CheckConsistencyClamps)
{
    struct Case
    {
        int filter, wrap;
        int expectedFilter, expectedWrap;
    };
    // Values out of range go to the nearest limit and not to the default: a filter of 5 becomes 2,
    // and one of -1 becomes 0. Wrap modes end at 1.
    const Case cases[] = {
        { 5, -3, 2, 0 }, { -1, 7, 0, 1 }, { 1, 1, 1, 1 }, { 2, 0, 2, 0 },
    };
    for (const Case& c : cases)
    {
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_WrapMode = c.wrap;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_FilterMode, c.expectedFilter);
        EXPECT_EQ(settings.m_WrapMode, c.expectedWrap);
    }
}

TEST_F(TextureTest, ApplyHandsTheEffectiveAnisotropyToTheDevice)
{
    struct Case
    {
        int mode;
        int filter;
        int aniso;
        int expected;
    };
    // Enable limits the level to 1 to 16, and disable gives 1. Force enable raises the level to at
    // least 9, so 1 becomes 9 while 12 stays and 30 drops to 16. A level of 0 opts a texture out
    // of forcing and still gives 1.
    const Case cases[] = {
        { kAnisotropicEnable, 0, 8, 1 },   // point sampling never filters anisotropically
        { kAnisotropicEnable, 1, 8, 8 },
        { kAnisotropicEnable, 2, 20, 16 },
        { kAnisotropicEnable, 1, 0, 1 },
        { kAnisotropicEnable, 1, 1, 1 },
        { kAnisotropicForceEnable, 1, 1, 9 },
        { kAnisotropicForceEnable, 1, 12, 12 },
        { kAnisotropicForceEnable, 2, 30, 16 },
        { kAnisotropicForceEnable, 1, 0, 1 },
        { kAnisotropicForceEnable, 0, 8, 1 },
        { kAnisotropicDisable, 1, 8, 1 },
        { kAnisotropicDisable, 2, 16, 1 },
    };
    TestTexture* texture = NewTexture();
    for (const Case& c : cases)
    {
        SetAnisotropicFilteringMode(c.mode);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        settings.m_WrapMode = 1;
        // Must follow the mode change, which itself reapplies settings to the live texture and
        // would leave extra calls in the record.
        m_Device.ClearCalls();
        settings.Apply(texture->GetTextureID(), kTexDim2D, true);
        // The validity query has to come first. In the second call, the 1 before the anisotropy is
        // the wrap mode set above and the last 1 is the true passed to Apply.
        const std::vector<std::string> expected = {
            FormatString("IsTextureValid(%u)", texture->GetTextureID()),
            FormatString("SetTextureParams(%u,2,%d,1,%d,1)", texture->GetTextureID(), c.filter, c.expected),
        };
        EXPECT_EQ(m_Device.Calls(), expected) << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso;
    }
}

TEST_F(TextureTest, ApplyLeavesAnUnknownTextureAlone)
{
    GLTextureSettings settings;
    // No texture was uploaded under 777, so the query is the whole record and no parameters
    // follow.
    settings.Apply(777, kTexDim2D, false);
    EXPECT_EQ(m_Device.Calls(), std::vector<std::string>{ "IsTextureValid(777)" });
}

TEST_F(TextureTest, AnisotropicModeSetsTheUserRangeAndReappliesEveryTexture)
{
    struct Case
    {
        int mode;
        int minimum, maximum;
    };
    // Neighbouring rows differ in mode, and the first differs from the default, because setting
    // the current mode again does nothing. The unknown mode 7 is stored as given and gets the same
    // range as enable.
    const Case cases[] = {
        { kAnisotropicDisable, 1, 1 },
        { kAnisotropicForceEnable, 9, 16 },
        { kAnisotropicEnable, 1, 16 },
        { 7, 1, 16 },
    };
    TestTexture* a = NewTexture();
    TestTexture* b = NewTexture();
    for (const Case& c : cases)
    {
        m_Device.ClearCalls();
        SetAnisotropicFilteringMode(c.mode);
        EXPECT_EQ(GetAnisotropicFilteringMode(), c.mode);
        EXPECT_EQ(gUserMinAniso, c.minimum) << c.mode;
        EXPECT_EQ(gUserMaxAniso, c.maximum) << c.mode;
        // One call for each of the two live textures.
        EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 2) << c.mode;
    }
    m_Device.ClearCalls();
    SetAnisotropicFilteringMode(7);
    EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 0) << "the same mode again changes nothing";
    (void)a;
    (void)b;
}

TEST_F(TextureTest, SettersApplyOnlyOnAChange)
{
    TestTexture* texture = NewTexture();
    struct Case
    {
        const char* name;
        void (*set)(Texture&);
        std::string expected;
    };
    const int id = int(texture->GetTextureID());
    // The rows build on one another: each expected call holds the values left by the setters
    // before it, so the order cannot change. The bias is not among the recorded parameters, which
    // is why its string equals the one for wrap.
    const Case cases[] = {
        { "filter", [](Texture& t) { t.SetFilterMode(2); }, FormatString("SetTextureParams(%d,2,2,0,1,0)", id) },
        { "aniso", [](Texture& t) { t.SetAnisoLevel(4); }, FormatString("SetTextureParams(%d,2,2,0,4,0)", id) },
        { "wrap", [](Texture& t) { t.SetWrapMode(1); }, FormatString("SetTextureParams(%d,2,2,1,4,0)", id) },
        { "bias", [](Texture& t) { t.SetMipMapBias(-0.5f); }, FormatString("SetTextureParams(%d,2,2,1,4,0)", id) },
    };
    for (const Case& c : cases)
    {
        m_Device.ClearCalls();
        c.set(*texture);
        // The second call passes the value already set and must not reach the device, so the count
        // below stays at 1.
        c.set(*texture);
        ASSERT_EQ(m_Device.CountCalls("SetTextureParams"), 1) << c.name;
        EXPECT_EQ(m_Device.Calls().back(), c.expected) << c.name;
    }
    EXPECT_EQ(texture->GetMipMapBias(), -0.5f);
}

TEST_F(TextureTest, TextureEnvironmentsTakeMipBiasAndUVScale)
{
    TestTexture* texture = NewTexture();
    RecordingUser first, second;
    texture->AddTexEnvUser(first);
    texture->AddTexEnvUser(second);
    EXPECT_EQ(texture->GetTexEnvUserCount(), 2u);

    texture->SetMipMapBias(1.5f);
    texture->ApplySettings();
    // Two entries: one from the change of the bias and one from ApplySettings, which sends it
    // again even though it has not changed.
    EXPECT_EQ(first.biases, (std::vector<float>{ 1.5f, 1.5f }));
    EXPECT_EQ(second.biases, (std::vector<float>{ 1.5f, 1.5f }));

    texture->SetUVScale(Vector2f(0.5f, 0.25f));
    ASSERT_EQ(first.scales.size(), 1u);
    EXPECT_EQ(first.scales[0], Vector2f(0.5f, 0.25f));
    EXPECT_EQ(texture->GetUVScale(), Vector2f(0.5f, 0.25f));
}

TEST_F(TextureTest, UsersAndTexturesMayGoInEitherOrder)
{
    TestTexture* texture = NewTexture();
    RecordingUser staying;
    {
        RecordingUser leaving;
        texture->AddTexEnvUser(leaving);
        texture->AddTexEnvUser(staying);
    }
    // The inner block has ended, and the destroyed user has taken itself off the texture's list.
    // Otherwise ApplySettings below would call into a dead object.
    EXPECT_EQ(texture->GetTexEnvUserCount(), 1u);
    texture->ApplySettings();
    EXPECT_EQ(staying.biases.size(), 1u);

    Destroy(texture);
    // The other order: the dying texture unlinks the users it still has, so a surviving user's
    // node does not point into freed memory.
    EXPECT_FALSE(staying.GetTextureUserNode().IsInList());
}

TEST_F(TextureTest, ConstructionTakesADeviceNameAndDefaults)
{
    m_Device.ClearCalls();
    TestTexture* texture = NewTexture();
    ASSERT_FALSE(m_Device.Calls().empty());
    // The constructor takes the ID, so this call comes ahead of the upload made by NewTexture.
    EXPECT_EQ(m_Device.Calls().front(), FormatString("AllocateTextureID()=%u", texture->GetTextureID()));
    EXPECT_NE(texture->GetTextureID(), 0u);
    EXPECT_EQ(texture->GetUVScale(), Vector2f(1.0f, 1.0f));
    EXPECT_EQ(texture->GetTexelSize(), Vector2f(1.0f, 1.0f));
    EXPECT_EQ(texture->GetGLWidth(), texture->GetDataWidth());
    EXPECT_EQ(texture->GetGLHeight(), texture->GetDataHeight());
    EXPECT_TRUE(texture->SkipReferenceCollection());

    texture->SetLightmapFormat(3);
    texture->Reset();
    EXPECT_EQ(texture->GetLightmapFormat(), 0);
}

TEST_F(TextureTest, ConsistencyCheckClampsLoadedSettings)
{
    TestTexture* texture = NewTexture();
    // Writes through the reference, past the setters, so the bad values stay until the check, as
    // they would after loading.
    texture->GetSettings().m_FilterMode = 5;
    texture->GetSettings().m_WrapMode = -3;
    texture->CheckConsistency();
    EXPECT_EQ(texture->GetFilterMode(), 2);
    EXPECT_EQ(texture->GetWrapMode(), 0);
}

TEST_F(TextureTest, ReloadAllTexturesGoesInInstanceIDOrder)
{
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(NewTexture()->GetInstanceID());
    // Sorted here because the test does not rely on instance IDs rising in order of creation; the
    // reload order must follow the IDs either way.
    std::sort(ids.begin(), ids.end());
    ReloadAllTextures();
    EXPECT_EQ(ReloadLog(), ids);
}

TEST_F(TextureTest, MasterTextureLimitReloadsOnlyOnAChangeWithReload)
{
    NewTexture();
    NewTexture();
    struct Case
    {
        int limit;
        bool reload;
        size_t reloads;
    };
    // The rows run in sequence from a limit of 0. Setting 1 reloads both textures, and setting 1
    // again reloads none. Setting 2 without the flag only stores the limit, and going back to 0
    // reloads both.
    const Case cases[] = {
        { 1, true, 2 }, { 1, true, 0 }, { 2, false, 0 }, { 0, true, 2 },
    };
    for (const Case& c : cases)
    {
        ReloadLog().clear();
        SetMasterTextureLimit(c.limit, c.reload);
        EXPECT_EQ(GetMasterTextureLimit(), c.limit);
        EXPECT_EQ(ReloadLog().size(), c.reloads) << c.limit << " " << c.reload;
    }
}

TEST(TextureClasses, RegisteredWithTheirBases)
{
    struct Case
    {
        int classID;
        const char* name;
        int baseClassID;
        bool isAbstract;
        // Registered through its own class rather than from its table row.
        bool ownClass;
        bool hasFactory;
    };
    // Cubemap and Texture3D have Texture2D, 28, as their base, so a check for classes derived from
    // 28 takes them in as well. Texture is abstract and has no factory.
    const Case cases[] = {
        { 27, "Texture", 130, true, true, false },
        { 28, "Texture2D", 27, false, true, true },
        { 89, "Cubemap", 28, false, true, true },
        { 117, "Texture3D", 28, false, true, true },
        { 84, "RenderTexture", 27, false, true, true },
    };
    for (const Case& c : cases)
    {
        const ClassRecord* record = Object::FindClassRecord(c.classID);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->className, c.name);
        // An assert, not an expectation, because the next line reads through the pointer.
        ASSERT_NE(record->base, nullptr) << c.name;
        EXPECT_EQ(record->base->classID, c.baseClassID) << c.name;
        EXPECT_EQ(record->isAbstract, c.isAbstract) << c.name;
        EXPECT_TRUE(Object::IsClassDerivedFrom(c.classID, 27)) << c.name;
        EXPECT_TRUE(Object::IsClassDerivedFrom(c.classID, 130)) << c.name;
        EXPECT_EQ(record->factory != nullptr, c.hasFactory) << c.name;
        // A size above 0 tells a class registered through its own type. This holds for the
        // abstract Texture too, so a size does not mean that objects of the class can be made.
        EXPECT_EQ(record->size > 0, c.ownClass) << c.name;
    }
    const ClassRecord* texture = Object::FindClassRecord(27);
    EXPECT_EQ(texture->size, int(sizeof(Texture))) << "Texture registers through its own class";
    EXPECT_EQ(texture->factory, nullptr);
}
}
