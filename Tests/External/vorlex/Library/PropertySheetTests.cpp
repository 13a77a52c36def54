/*
 * Checks a property sheet that keeps floats, vectors, matrices and texture environments in
 * separate maps keyed by property ID. Each texture entry points to two companion vectors, "_ST"
 * and "_TexelSize", which the setters keep in step with the texture and its placement. An
 * environment also registers with its texture, which writes later changes of uv scale back through
 * it. Many cases therefore test that these pointers stay right through growth, removal, copying
 * and destruction in either order. A companion with a built-in name lives in the current device
 * instead of the sheet.
 */
#include "External/vorlex/Library/properties.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/External/vorlex/Library/VorlexTestTexture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
using Vorlex::PropertySheet;
using Vorlex::TexEnv;
using Vorlex::TexEnvEntry;

// The assertion on null returns from this helper alone: the failure is recorded and the calling
// test goes on, so a caller that dereferences the pointer itself needs its own check.
void ExpectVector(const Vector4f& expected, const Vector4f* actual)
{
    ASSERT_NE(nullptr, actual);
    EXPECT_FLOAT_EQ(expected.x, actual->x);
    EXPECT_FLOAT_EQ(expected.y, actual->y);
    EXPECT_FLOAT_EQ(expected.z, actual->z);
    EXPECT_FLOAT_EQ(expected.w, actual->w);
}

int ID(const char* name)
{
    return GetShaderPropertyID(name);
}

class PropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeShaderLibrary(); }
    void TearDown() override
    {
        for (VorlexTestTexture* t : m_Textures)
            if (t != nullptr)
                DestroySingleObject(t);
    }
    // The fixture destroys the texture in TearDown, after the sheets local to the test body are
    // gone. A test that destroys a texture itself must call Make directly, or it would be
    // destroyed twice.
    VorlexTestTexture* NewTexture(int dimension, int width, int height)
    {
        m_Textures.push_back(VorlexTestTexture::Make(dimension, width, height));
        return m_Textures.back();
    }

    RecordingGfxDevice m_Device;
    // Sheets reach built-in companions through the current device, so one has to be installed for
    // the whole test. Being declared after m_Device, the scope ends before the device does.
    ScopedGfxDevice m_Scope{m_Device};
    std::vector<VorlexTestTexture*> m_Textures;
};

// The sheet finds vectors and environments through an index of its own:
// each look-up must answer the map's own entry, or null for an ID the map
// does not hold.
void ExpectLookupsAnswerTheMaps(const PropertySheet& sheet, const std::set<int>& ids)
{
    for (int id : ids)
    {
        const PropertySheet::Vectors::const_iterator v = sheet.GetVectors().find(id);
        // Addresses are compared, not values, so an index that still points to a removed entry, or
        // to the source of a copy, is caught even when the numbers agree.
        EXPECT_EQ(v != sheet.GetVectors().end() ? &v->second : nullptr, sheet.GetVector(id)) << id;
        const PropertySheet::TexEnvs::const_iterator t = sheet.GetTexEnvs().find(id);
        EXPECT_EQ(t != sheet.GetTexEnvs().end() ? &t->second : nullptr, sheet.GetTexEnvEntry(id)) << id;
        EXPECT_EQ(v != sheet.GetVectors().end(), sheet.HasVector(id)) << id;
        EXPECT_EQ(t != sheet.GetTexEnvs().end(), sheet.HasTexEnv(id)) << id;
    }
}

TEST_F(PropertySheetTest, LookupsOfAbsentPropertiesCreateNothing)
{
    PropertySheet sheet;
    const int id = ID("_Absent");
    EXPECT_EQ(0.0f, sheet.GetFloat(id));
    EXPECT_EQ(nullptr, sheet.GetVector(id));
    // This accessor answers an absent ID with a zero vector, so its callers need no null check.
    ExpectVector(Vector4f(0, 0, 0, 0), sheet.GetVectorOrZero(id));
    EXPECT_EQ(nullptr, sheet.GetTexEnv(id));
    EXPECT_EQ(nullptr, sheet.GetTexEnvEntry(id));
    EXPECT_FALSE(sheet.HasProperty(id));
    // 96 is the estimate for an empty sheet. Had one of the look-ups above inserted an entry, the
    // figure would be higher.
    EXPECT_EQ(96u, sheet.GetMemoryEstimate());
}

TEST_F(PropertySheetTest, SettersInsertOrOverwriteAndTheEstimateCountsEachMap)
{
    PropertySheet sheet;
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    sheet.SetFloat(ID("_F"), 1.0f);
    sheet.SetFloat(ID("_F"), 2.5f);
    sheet.SetVector(ID("_V"), 1, 2, 3, 4);
    const float v[4] = {5, 6, 7, 8};
    sheet.SetVector(ID("_W"), v);
    // Setting one component of an absent vector creates it with zeros in the others, giving (0, 0,
    // 5, 0). On the existing "_V" below, the other three components are kept.
    sheet.SetVectorComponent(ID("_C"), 2, 5.0f);
    sheet.SetVectorComponent(ID("_V"), 0, 9.0f);
    // The first call inserts and returns true; repeating it with the same matrix returns false.
    EXPECT_TRUE(sheet.SetMatrix(ID("_M"), matrix));
    EXPECT_FALSE(sheet.SetMatrix(ID("_M"), matrix));

    EXPECT_EQ(2.5f, sheet.GetFloat(ID("_F")));
    ExpectVector(Vector4f(9, 2, 3, 4), sheet.GetVector(ID("_V")));
    ExpectVector(Vector4f(5, 6, 7, 8), sheet.GetVector(ID("_W")));
    ExpectVector(Vector4f(0, 0, 5, 0), sheet.GetVector(ID("_C")));
    EXPECT_EQ(2.0f, (*sheet.GetMatrix(ID("_M")))[5]);
    struct Case { const char* name; bool f, v, m, t; };
    const Case cases[] = {
        {"_F", true, false, false, false}, {"_V", false, true, false, false}, {"_M", false, false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.f, sheet.HasFloat(ID(c.name)));
        EXPECT_EQ(c.v, sheet.HasVector(ID(c.name)));
        EXPECT_EQ(c.m, sheet.HasMatrix(ID(c.name)));
        EXPECT_EQ(c.t, sheet.HasTexEnv(ID(c.name)));
        EXPECT_TRUE(sheet.HasProperty(ID(c.name)));
    }
    // 1 float, 3 vectors, 1 matrix.
    EXPECT_EQ(8u + 60u + 68u + 96u, sheet.GetMemoryEstimate());
    // Even a null texture creates the entry. The vectors go from 3 to 5 at 20 bytes each, so 60
    // becomes 100, and the environment adds 16.
    sheet.SetTexture(ID("_Tex"), nullptr);
    // The texture adds its environment and its two companion vectors.
    EXPECT_EQ(8u + 100u + 68u + 16u + 96u, sheet.GetMemoryEstimate());
}

// Every member that adds or drops a vector or an environment, over enough
// properties that the index grows several times, on a copy and after a
// removal; IDs of every kind, including the built-in kinds and none.
TEST_F(PropertySheetTest, LookupsFindEveryEntryAfterEachKindOfChange)
{
    // These IDs are probed in every check. Two of them are given vectors below and the other two
    // stay absent, so misses are tested at each size of the index too.
    std::set<int> ids = {kShaderPropertyNone, kShaderPropBuiltinKindMask | 3, 0x3FFFFFFF, ID("_NeverSet")};
    // The set is captured by reference, so IDs added later are probed as well. The sheet's own
    // keys are merged in to cover companion vectors, whose IDs the test does not collect.
    auto checkAll = [&ids](const PropertySheet& sheet) {
        std::set<int> all = ids;
        for (const auto& v : sheet.GetVectors())
            all.insert(v.first);
        for (const auto& t : sheet.GetTexEnvs())
            all.insert(t.first);
        ExpectLookupsAnswerTheMaps(sheet, all);
    };
    PropertySheet sheet;
    checkAll(sheet);
    sheet.SetVector(kShaderPropertyNone, 1, 1, 1, 1);
    sheet.SetVector(kShaderPropBuiltinKindMask | 3, 2, 2, 2, 2);
    std::vector<int> vectors, textures;
    for (int i = 0; i < 200; ++i)
    {
        vectors.push_back(ID(FormatString("_IndexVector%d", i).c_str()));
        ids.insert(vectors.back());
        const float value[4] = {float(i), 0, 0, 0};
        // The remainder rotates through the three ways to insert a vector: from an array, from
        // four values and by a single component.
        if (i % 3 == 0)
            sheet.SetVector(vectors.back(), value);
        else if (i % 3 == 1)
            sheet.SetVector(vectors.back(), float(i), 1, 2, 3);
        else
            sheet.SetVectorComponent(vectors.back(), 1, float(i));
    }
    checkAll(sheet);
    // Overwrites keep the entries where they were.
    const Vector4f* first = sheet.GetVector(vectors[0]);
    // Both overwrites go through the pointer's own entry: the first writes (5, 6, 7, 8), the
    // second changes w to 9. Texture entries hold such pointers to their companions, so an entry
    // that moved would leave them dangling.
    sheet.SetVector(vectors[0], 5, 6, 7, 8);
    sheet.SetVectorComponent(vectors[0], 3, 9.0f);
    EXPECT_EQ(first, sheet.GetVector(vectors[0]));
    ExpectVector(Vector4f(5, 6, 7, 9), first);

    for (int i = 0; i < 100; ++i)
    {
        textures.push_back(ID(FormatString("_IndexTexture%d", i).c_str()));
        ids.insert(textures.back());
        // Three ways to create an environment take turns here; the last two do so without a
        // texture.
        if (i % 3 == 0)
            sheet.SetTexture(textures.back(), NewTexture(kTexDim2D, 4, 4));
        else if (i % 3 == 1)
            sheet.SetTextureOffset(textures.back(), 0.5f, 0.5f);
        else
            sheet.GetOrCreateTexEnv(textures.back());
    }
    // A vector set first under a companion's name stays the companion.
    const int named = ID("_IndexNamed");
    sheet.SetVector(ID("_IndexNamed_ST"), 3, 3, 0, 0);
    EXPECT_EQ(sheet.GetVector(ID("_IndexNamed_ST")), sheet.GetOrCreateTexEnv(named).scaleOffset);
    checkAll(sheet);

    // A step of three removes exactly the environments made with SetTexture, and leaves those of
    // the other two kinds between them.
    for (size_t i = 0; i < textures.size(); i += 3)
        sheet.RemoveTexEnv(textures[i]);
    // Removing an ID that has no environment must change nothing.
    sheet.RemoveTexEnv(ID("_NeverSet"));
    checkAll(sheet);
    EXPECT_EQ(nullptr, sheet.GetTexEnv(textures[0]));
    EXPECT_NE(nullptr, sheet.GetTexEnv(textures[1]));
    // The ID was removed above, so this inserts it again into an index that has already dropped
    // it.
    sheet.SetTexture(textures[0], nullptr);
    checkAll(sheet);

    std::unique_ptr<PropertySheet> source(new PropertySheet(sheet));
    PropertySheet copy(*source);
    source.reset();   // the copy's look-ups reach nothing of its source
    checkAll(copy);
    ExpectVector(Vector4f(5, 6, 7, 9), copy.GetVector(vectors[0]));
    // Adding to the copy and removing from it must go through its own index, with the source
    // already destroyed.
    copy.SetVector(ID("_IndexAfterCopy"), 1, 2, 3, 4);
    copy.RemoveTexEnv(textures[1]);
    checkAll(copy);

    PropertySheet destination;
    // Both sides hold (5, 6, 7, 9) for the first vector, so halfway between them is the same
    // value. The vector added to the copy alone does not reach the destination, whose size matches
    // the start's.
    PropertySheet::Lerp(destination, sheet, copy, 0.5f);
    checkAll(destination);
    EXPECT_EQ(sheet.GetVectors().size(), destination.GetVectors().size());
    ExpectVector(Vector4f(5, 6, 7, 9), destination.GetVector(vectors[0]));
}

TEST_F(PropertySheetTest, SetTextureCreatesTheEnvironmentAndFillsBothCompanions)
{
    PropertySheet sheet;
    VorlexTestTexture* texture = NewTexture(kTexDim2D, 32, 16);
    texture->SetUVScale(Vector2f(0.5f, 0.25f));
    TexEnv* env = sheet.SetTexture(ID("_MainTex"), texture);
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(env, sheet.GetTexEnv(ID("_MainTex")));
    EXPECT_EQ(texture->GetTextureID(), env->assignedTextureID);
    EXPECT_EQ(kTexDim2D, env->dimension);
    // Binding registered the environment with the texture. That registration is how a later change
    // of uv scale finds its way to the sheet.
    EXPECT_EQ(1u, texture->GetTexEnvUserCount());
    const TexEnvEntry* entry = sheet.GetTexEnvEntry(ID("_MainTex"));
    EXPECT_EQ(sheet.GetVector(ID("_MainTex_ST")), entry->scaleOffset);
    EXPECT_EQ(sheet.GetVector(ID("_MainTex_TexelSize")), entry->texelSizeVector);
    // "_ST" is the placement's scale times the texture's uv scale, then the offset: 1 * 0.5 and 1
    // * 0.25, with no offset.
    ExpectVector(Vector4f(0.5f, 0.25f, 0, 0), entry->scaleOffset);
    // The texel size vector holds 1 / width, 1 / height, width and height.
    ExpectVector(Vector4f(1 / 32.0f, 1 / 16.0f, 32, 16), entry->texelSizeVector);
    // The environment keeps its own pointer to the "_ST" vector, and the texture's changes are
    // written through it without a call to the sheet.
    EXPECT_EQ(entry->scaleOffset, env->scaleOffsetTarget);

    // A change of the texture's uv scale reaches "_ST" at once.
    sheet.SetTextureScale(ID("_MainTex"), 2, 3);
    texture->SetUVScale(Vector2f(1.0f, 0.5f));
    // The placement scale (2, 3) times the new uv scale (1, 0.5) gives (2, 1.5).
    ExpectVector(Vector4f(2, 1.5f, 0, 0), entry->scaleOffset);

    // Null resets both companions, whatever the placement.
    sheet.SetTextureOffset(ID("_MainTex"), 0.5f, 0.25f);
    sheet.SetTexture(ID("_MainTex"), nullptr);
    // The scale (2, 3) and the offset (0.5, 0.25) set earlier do not show here: without a texture
    // "_ST" is plain (1, 1, 0, 0).
    ExpectVector(Vector4f(1, 1, 0, 0), entry->scaleOffset);
    ExpectVector(Vector4f(1, 1, 1, 1), entry->texelSizeVector);
    EXPECT_EQ(0u, env->assignedTextureID);
}

TEST_F(PropertySheetTest, DimensionMismatchIsLoggedAndTheTextureStaysBound)
{
    // A mismatch between the declared dimension and the texture's is reported but not refused. The
    // two setters log different line numbers, which shows which of them reported it.
    struct Case { int declared; int dimension; bool placement; const char* message; int line; };
    const Case cases[] = {
        {kTexDimCUBE, kTexDim2D, false,
         "Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match", 104},
        {kTexDim2D, kTexDim3D, true,
         "Error assigning 3D texture to 2D texture property '_Cube': Dimensions must match", 154},
        {kTexDimAny, kTexDimCUBE, false, nullptr, 0},
        {kTexDim2D, kTexDim2D, true, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.declared * 10 + c.dimension);
        PropertySheet sheet;
        // The environment has to exist before the texture is set, because the declared dimension
        // it carries is what the setter compares against.
        sheet.GetOrCreateTexEnv(ID("_Cube")).texEnv->declaredDimension = c.declared;
        VorlexTestTexture* texture = NewTexture(c.dimension, 4, 4);
        // Capturing starts after the texture is made, so the count covers the setter's messages
        // alone.
        LogCapture log;
        if (c.placement)
            sheet.SetTextureWithPlacement(ID("_Cube"), texture, 1, 1, 0, 0, 0, 0, 0);
        else
            sheet.SetTexture(ID("_Cube"), texture);
        // The texture is bound with its own dimension, not the declared one, whether or not a
        // message was logged.
        EXPECT_EQ(texture->GetTextureID(), sheet.GetTexEnv(ID("_Cube"))->assignedTextureID);
        EXPECT_EQ(c.dimension, sheet.GetTexEnv(ID("_Cube"))->dimension);
        if (c.message == nullptr)
        {
            EXPECT_EQ(0u, log.Count());
            continue;
        }
        ASSERT_EQ(1u, log.Count());
        const CapturedLogEntry entry = log.Entries()[0];
        EXPECT_EQ(c.message, entry.message);
        EXPECT_EQ("External/vorlex/Library/properties", entry.file);
        EXPECT_EQ(c.line, entry.line);
    }
}

TEST_F(PropertySheetTest, CompanionOfABuiltinNameLivesInTheDevice)
{
    PropertySheet sheet;
    VorlexTestTexture* texture = NewTexture(kTexDim2D, 64, 32);
    sheet.SetTexture(ID("_LightTextureB0"), texture);
    int index = -1;
    ASSERT_TRUE(GetBuiltinVectorParamIndex("_LightTextureB0_TexelSize", &index));
    const TexEnvEntry* entry = sheet.GetTexEnvEntry(ID("_LightTextureB0"));
    // The entry points straight into the device's table, so the value is shared by whatever reads
    // that built-in.
    EXPECT_EQ(&m_Device.builtinParamValues.vectors[index], entry->texelSizeVector);
    EXPECT_FALSE(sheet.HasVector(ID("_LightTextureB0_TexelSize")));
    ExpectVector(Vector4f(1 / 64.0f, 1 / 32.0f, 64, 32), &m_Device.builtinParamValues.vectors[index]);
    // "_ST" has no built-in of that name and stays in the sheet.
    EXPECT_EQ(sheet.GetVector(ID("_LightTextureB0_ST")), entry->scaleOffset);
}

// The built-in companion is the current device's value: a sheet that set
// it on one device writes the next device's own, never the earlier one's.
TEST_F(PropertySheetTest, ABuiltinCompanionFollowsTheCurrentDevice)
{
    PropertySheet sheet;
    const int id = ID("_LightTextureB0");
    sheet.SetTexture(id, NewTexture(kTexDim2D, 64, 32));
    int index = -1;
    ASSERT_TRUE(GetBuiltinVectorParamIndex("_LightTextureB0_TexelSize", &index));
    const Vector4f untouched = m_Device.builtinParamValues.vectors[index];
    {
        // The second device is declared before its scope, so the scope ends first, and both are
        // gone before the last part of the test.
        std::unique_ptr<RecordingGfxDevice> next(new RecordingGfxDevice());
        ScopedGfxDevice scope(*next);
        // Zeroed so that the value checked next can come only from the SetTexture call that
        // follows.
        next->builtinParamValues.vectors[index] = Vector4f(0, 0, 0, 0);
        sheet.SetTexture(id, NewTexture(kTexDim2D, 8, 4));
        ExpectVector(Vector4f(1 / 8.0f, 1 / 4.0f, 8, 4), &next->builtinParamValues.vectors[index]);
        // The entry was created while the first device was current, yet its pointer now leads to
        // the second one's table.
        EXPECT_EQ(&next->builtinParamValues.vectors[index], sheet.GetTexEnvEntry(id)->texelSizeVector);
        // A copy made now has the built-in companion too, and reads nothing
        // of the first device.
        PropertySheet copy(sheet);
        EXPECT_EQ(&next->builtinParamValues.vectors[index], copy.GetTexEnvEntry(id)->texelSizeVector);
        m_Device.builtinParamValues.vectors[index] = untouched;
        sheet.SetTexture(id, nullptr);
        ExpectVector(Vector4f(1, 1, 1, 1), &next->builtinParamValues.vectors[index]);
    }
    ExpectVector(untouched, &m_Device.builtinParamValues.vectors[index]);
    // Back on the first device (the other one gone), that device's value.
    sheet.SetTextureWithPlacement(id, NewTexture(kTexDim2D, 16, 2), 1, 1, 0, 0, 0, 0, 0);
    ExpectVector(Vector4f(1 / 16.0f, 1 / 2.0f, 16, 2), &m_Device.builtinParamValues.vectors[index]);
    // The entry must not keep a pointer into the destroyed device; it has to lead back to the
    // first device's table.
    EXPECT_EQ(&m_Device.builtinParamValues.vectors[index], sheet.GetTexEnvEntry(id)->texelSizeVector);
}

TEST_F(PropertySheetTest, PlacementSettersWriteTheEnvironmentAndScaleOffset)
{
    PropertySheet sheet;
    VorlexTestTexture* texture = NewTexture(kTexDim2D, 8, 8);
    texture->SetUVScale(Vector2f(0.5f, 0.25f));
    sheet.SetTexture(ID("_T"), texture);
    const TexEnvEntry* entry = sheet.GetTexEnvEntry(ID("_T"));
    struct Step { int component; float value; Vector4f st; };
    // Components 0 and 1 are scales, multiplied by the uv scale (0.5, 0.25): 4 * 0.5 = 2 and 2 *
    // 0.25 = 0.5. Components 2 and 3 are offsets and reach "_ST" unchanged. The steps build on
    // each other.
    const Step steps[] = {
        {0, 4.0f, Vector4f(2, 0.25f, 0, 0)},
        {1, 2.0f, Vector4f(2, 0.5f, 0, 0)},
        {2, 0.75f, Vector4f(2, 0.5f, 0.75f, 0)},
        {3, -1.0f, Vector4f(2, 0.5f, 0.75f, -1)},
    };
    for (const Step& s : steps)
    {
        sheet.SetTextureScaleOffsetComponent(ID("_T"), s.component, s.value);
        // The environment keeps the value as it was given; the uv scale enters only into "_ST".
        EXPECT_EQ(s.value, entry->texEnv->GetPlacement(s.component));
        ExpectVector(s.st, entry->scaleOffset);
    }
    sheet.SetTextureRotation(ID("_T"), 90.0f);
    EXPECT_EQ(90.0f, entry->texEnv->GetPlacement(TexEnv::kPlacementRotation));
    // Rotation stays in the environment and leaves "_ST" as the last step set it.
    ExpectVector(Vector4f(2, 0.5f, 0.75f, -1), entry->scaleOffset);

    // The arguments after the texture are scale, offset, pivot and rotation. The scale (2, 4)
    // times the uv scale (0.5, 0.25) gives (1, 1).
    sheet.SetTextureWithPlacement(ID("_T"), texture, 2, 4, 0.5f, 0.25f, 0.5f, 0.5f, 45);
    ExpectVector(Vector4f(1, 1, 0.5f, 0.25f), entry->scaleOffset);
    EXPECT_EQ(0.5f, entry->texEnv->GetPlacement(TexEnv::kPlacementPivotX));
    EXPECT_EQ(45.0f, entry->texEnv->GetPlacement(TexEnv::kPlacementRotation));
}

TEST_F(PropertySheetTest, CopyKeepsCompanionValuesAndOwnsItsEnvironments)
{
    VorlexTestTexture* texture = NewTexture(kTexDim2D, 8, 4);
    std::unique_ptr<PropertySheet> source(new PropertySheet());
    source->SetFloat(ID("_F"), 3.0f);
    source->SetTexture(ID("_T"), texture);
    source->SetTextureOffset(ID("_T"), 0.5f, 0.25f);
    // A value written behind the setters' back survives the copy.
    source->SetVector(ID("_T_TexelSize"), 9, 9, 9, 9);

    PropertySheet copy(*source);
    EXPECT_EQ(3.0f, copy.GetFloat(ID("_F")));
    const TexEnvEntry* entry = copy.GetTexEnvEntry(ID("_T"));
    ASSERT_NE(nullptr, entry);
    // Each sheet has its own environment object, so destroying one sheet cannot take the other's
    // away.
    EXPECT_NE(source->GetTexEnv(ID("_T")), entry->texEnv);
    EXPECT_EQ(copy.GetVector(ID("_T_ST")), entry->scaleOffset);
    ExpectVector(Vector4f(1, 1, 0.5f, 0.25f), entry->scaleOffset);
    // A copy that recomputed its companions from the 8 by 4 texture would hold (1/8, 1/4, 8, 4)
    // here.
    ExpectVector(Vector4f(9, 9, 9, 9), entry->texelSizeVector);
    // The copy's environment registers with the texture too, making one user for each sheet.
    EXPECT_EQ(2u, texture->GetTexEnvUserCount());

    // The copy's environment writes the copy's "_ST", even once the source is gone.
    EXPECT_EQ(entry->scaleOffset, entry->texEnv->scaleOffsetTarget);
    source.reset();
    EXPECT_EQ(1u, texture->GetTexEnvUserCount());
    texture->SetUVScale(Vector2f(0.5f, 0.5f));
    // Destroying the source removed its registration alone, so the change still reaches the copy:
    // the scale becomes 1 * 0.5 and the offset is kept.
    ExpectVector(Vector4f(0.5f, 0.5f, 0.5f, 0.25f), entry->scaleOffset);
}

TEST_F(PropertySheetTest, TextureAndSheetMayGoInEitherOrder)
{
    for (bool textureFirst : {true, false})
    {
        SCOPED_TRACE(textureFirst);
        // Made directly and not through NewTexture, because this test destroys the texture itself
        // in both orders.
        VorlexTestTexture* texture = VorlexTestTexture::Make(kTexDim2D, 4, 4);
        std::unique_ptr<PropertySheet> sheet(new PropertySheet());
        TexEnv* env = sheet->SetTexture(ID("_T"), texture);
        if (textureFirst)
        {
            DestroySingleObject(texture);
            // A dying texture takes its environments off its user list, so the sheet can be
            // destroyed afterwards without reaching for the freed texture.
            EXPECT_FALSE(env->IsInTextureUserList());
            sheet.reset();
        }
        else
        {
            sheet.reset();
            EXPECT_EQ(0u, texture->GetTexEnvUserCount());
            // With the sheet gone the texture has no users left. A stale registration would make
            // this call write through a freed environment.
            texture->SetUVScale(Vector2f(0.5f, 0.5f));
            DestroySingleObject(texture);
        }
    }
}

TEST_F(PropertySheetTest, LerpCoversTheFloatsAndVectorsOfTheStart)
{
    PropertySheet from, to, destination;
    from.SetFloat(ID("_A"), 0.0f);
    from.SetFloat(ID("_B"), 2.0f);
    from.SetVector(ID("_V"), 0, 4, 8, 1);
    from.SetVector(ID("_OnlyFromV"), 4, 4, 4, 4);
    to.SetFloat(ID("_A"), 4.0f);
    to.SetFloat(ID("_OnlyTo"), 7.0f);
    to.SetVector(ID("_V"), 4, 0, 8, 1);
    // An ID missing from the start is not touched, so this earlier value must survive the
    // interpolation even though the end holds 7 for it.
    destination.SetFloat(ID("_OnlyTo"), -1.0f);
    // A property absent from the end counts as zero there. A quarter of the way, "_B" is 2 + (0 -
    // 2) * 0.25 = 1.5 and "_OnlyFromV" goes from 4 to 3.
    PropertySheet::Lerp(destination, from, to, 0.25f);
    EXPECT_FLOAT_EQ(1.0f, destination.GetFloat(ID("_A")));
    EXPECT_FLOAT_EQ(1.5f, destination.GetFloat(ID("_B")));   // absent in to: 0
    EXPECT_EQ(-1.0f, destination.GetFloat(ID("_OnlyTo")));
    ExpectVector(Vector4f(1, 3, 8, 1), destination.GetVector(ID("_V")));
    ExpectVector(Vector4f(3, 3, 3, 3), destination.GetVector(ID("_OnlyFromV")));
    // t is not clamped.
    PropertySheet::Lerp(destination, from, to, 2.0f);
    // The result runs past the end value of 4: 0 + (4 - 0) * 2 = 8.
    EXPECT_FLOAT_EQ(8.0f, destination.GetFloat(ID("_A")));
}
} // namespace
