/*
 * Checks the engine's name tables for built-in shader parameters against a second copy kept here,
 * where a name's place in its array is the index it must have. ExpectTable walks such an array in
 * both directions, from name to index and back, for vectors, matrices and textures. Further tests
 * cover alias names, names that a table must refuse, the per-draw matrix table filled by
 * SetBuiltinInstanceMatrixParam, and the starting values. An entry inserted in the middle of an
 * expected array shifts the indices used by the alias lists and by the numbers in the last two
 * tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace
{
// The tables as the device's programs and the property registry know them,
// written out independently of the engine's own copy.
const char* const kExpectedVectors[] = {
    "zorva_LightColor0", "zorva_LightColor1", "zorva_LightColor2", "zorva_LightColor3", "zorva_LightPosition0",
    "zorva_LightPosition1", "zorva_LightPosition2", "zorva_LightPosition3", "glstate_light0_spotDirection",
    "glstate_light1_spotDirection", "glstate_light2_spotDirection", "glstate_light3_spotDirection", "zorva_LightAtten0",
    "zorva_LightAtten1", "zorva_LightAtten2", "zorva_LightAtten3", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0",
    "_LightColor0", "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
    "_LightPositionRange", "zorva_Ambient", "zorva_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1",
    "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData", "zorva_LightShadowBias", "_LightSplitsNear",
    "_LightSplitsFar", "zorva_ShadowSplitSpheres0", "zorva_ShadowSplitSpheres1", "zorva_ShadowSplitSpheres2",
    "zorva_ShadowSplitSpheres3", "zorva_ShadowSplitSqRadii", "zorva_ShadowFadeCenterAndType", "zorva_Scale",
    "zorva_SHAr", "zorva_SHAg", "zorva_SHAb", "zorva_SHBr", "zorva_SHBg", "zorva_SHBb", "zorva_SHC", "_Time",
    "_SinTime", "_CosTime", "_PiTime", "zorva_4LightPosX0", "zorva_4LightPosY0", "zorva_4LightPosZ0",
    "zorva_4LightAtten0", "zorva_LightmapST", "zorva_FogStart", "zorva_FogEnd", "zorva_FogDensity", "zorva_FogColor",
    "white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
    "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize",
    "zorva_Lightmap_TexelSize", "zorva_LightmapInd_TexelSize", "_LightTextureB0_TexelSize",
    "_GUIClipTexture_TexelSize", "_glesFFColor", "_glesTextureEnvColor0", "_glesTextureEnvColor1",
    "_glesTextureEnvColor2", "_glesTextureEnvColor3", "_glesTextureEnvColor4", "_glesTextureEnvColor5",
    "_glesTextureEnvColor6", "_glesTextureEnvColor7", "_glesFrontMaterial.emission", "_glesFrontMaterial.ambient",
    "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess",
    "_glesAlphaTestReference", "_glesFogColor", "_glesFogParams",
};

const char* const kExpectedMatrices[] = {
    "_WorldToCamera", "_CameraToWorld", "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3",
    "zorva_LightmapMatrix", "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix",
    "_LightMatrix0",
};

const char* const kExpectedTextures[] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap", "zorva_Lightmap",
    "zorva_LightmapInd",
};

const char* const kExpectedInstanceMatrices[] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "glstate_matrix_projection", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0", "glstate_matrix_texture0",
    "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3", "glstate_matrix_texture4",
    "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7", "_glesNormalMatrix",
};

struct Alias
{
    const char* name;
    int index;
};

// Indices are places in kExpectedVectors: 0 to 3 are the light colours, 4 to 7 the light positions
// and 12 to 15 the attenuations. The spot directions at 8 to 11 have no alias listed.
const Alias kExpectedVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3}, {"glstate_light0_position", 4}, {"glstate_light1_position", 5},
    {"glstate_light2_position", 6}, {"glstate_light3_position", 7}, {"glstate_light0_attenuation", 12},
    {"glstate_light1_attenuation", 13}, {"glstate_light2_attenuation", 14}, {"glstate_light3_attenuation", 15},
};

// Place 2 of kExpectedMatrices is _World2Shadow, which both the plain alias and the one ending in
// 0 must give.
const Alias kExpectedMatrixAliases[] = {
    {"zorva_World2Shadow", 2}, {"zorva_World2Shadow0", 2}, {"zorva_World2Shadow1", 3},
    {"zorva_World2Shadow2", 4}, {"zorva_World2Shadow3", 5},
};

// The signatures shared by the vector, matrix and texture functions, which let ExpectTable test
// the three tables with the same loop.
typedef bool (*IndexLookup)(const char*, int*);
typedef const char* (*NameLookup)(int);

void ExpectTable(const char* const* names, int count, IndexLookup lookup, NameLookup reverse)
{
    for (int i = 0; i < count; ++i)
    {
        // Starts at -1, which is no valid index, so a lookup that returns true without writing
        // fails the comparison.
        int index = -1;
        EXPECT_TRUE(lookup(names[i], &index)) << names[i];
        EXPECT_EQ(i, index) << names[i];
        // Stops before a null name is compared as a string. ASSERT leaves ExpectTable, but the
        // calling test goes on with its next table.
        ASSERT_NE(nullptr, reverse(i)) << i;
        EXPECT_STREQ(names[i], reverse(i));
    }
    // One past the end and -1 are the nearest indices outside the table; both must give null.
    EXPECT_EQ(nullptr, reverse(count));
    EXPECT_EQ(nullptr, reverse(-1));
}

TEST(BuiltinShaderParamsTests, TablesMatchNameByNameAndIndexByIndex)
{
    // The counts are asserted first because the loops run to the engine's count: if that were
    // larger than the array here, they would read past its end.
    ASSERT_EQ(kShaderVecCount, int(sizeof(kExpectedVectors) / sizeof(kExpectedVectors[0])));
    ASSERT_EQ(kShaderMatCount, int(sizeof(kExpectedMatrices) / sizeof(kExpectedMatrices[0])));
    ASSERT_EQ(kShaderTexEnvCount, int(sizeof(kExpectedTextures) / sizeof(kExpectedTextures[0])));
    ASSERT_EQ(kShaderInstanceMatCount, int(sizeof(kExpectedInstanceMatrices) / sizeof(kExpectedInstanceMatrices[0])));

    ExpectTable(kExpectedVectors, kShaderVecCount, GetBuiltinVectorParamIndex, GetBuiltinVectorParamName);
    ExpectTable(kExpectedMatrices, kShaderMatCount, GetBuiltinMatrixParamIndex, GetBuiltinMatrixParamName);
    ExpectTable(kExpectedTextures, kShaderTexEnvCount, GetBuiltinTexParamIndex, GetBuiltinTexParamName);
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        EXPECT_STREQ(kExpectedInstanceMatrices[i], GetBuiltinInstanceMatrixName(i));
    EXPECT_EQ(nullptr, GetBuiltinInstanceMatrixName(kShaderInstanceMatCount));
}

TEST(BuiltinShaderParamsTests, AliasesGiveTheIndexTheyStandFor)
{
    for (const Alias& alias : kExpectedVectorAliases)
    {
        int index = -1;
        EXPECT_TRUE(GetBuiltinVectorParamIndex(alias.name, &index)) << alias.name;
        EXPECT_EQ(alias.index, index) << alias.name;
        // An alias must stay within its own kind of table. The index pointer may be null when just
        // the answer is wanted.
        EXPECT_FALSE(GetBuiltinMatrixParamIndex(alias.name, nullptr)) << alias.name;
    }
    for (const Alias& alias : kExpectedMatrixAliases)
    {
        int index = -1;
        EXPECT_TRUE(GetBuiltinMatrixParamIndex(alias.name, &index)) << alias.name;
        EXPECT_EQ(alias.index, index) << alias.name;
        EXPECT_FALSE(GetBuiltinVectorParamIndex(alias.name, nullptr)) << alias.name;
    }
}

TEST(BuiltinShaderParamsTests, NamesOutsideATableAreNotFound)
{
    // Near misses: _time differs from _Time in case, white has a trailing space, and the last two
    // names belong to the per-draw matrices, which these three lookups don't cover.
    const char* const unknown[] = {"_MainTex", "", "_time", "white ", "_glesNormalMatrix", "glstate_matrix_mvp"};
    for (const char* name : unknown)
    {
        // A value outside the tables, so a write by a failed lookup is noticed.
        int index = 1234;
        EXPECT_FALSE(GetBuiltinVectorParamIndex(name, &index)) << name;
        EXPECT_FALSE(GetBuiltinMatrixParamIndex(name, &index)) << name;
        EXPECT_FALSE(GetBuiltinTexParamIndex(name, &index)) << name;
        EXPECT_EQ(1234, index) << "index written for " << name;
    }
}

TEST(BuiltinShaderParamsTests, PerDrawMatricesAreRecordedInTheTable)
{
    BuiltinMatrixParamTable table;
    for (const BuiltinMatrixParam& param : table.params)
        EXPECT_EQ(-1, param.location);

    EXPECT_TRUE(SetBuiltinInstanceMatrixParam(table, "_glesNormalMatrix", 7, 3, 3));
    // _glesNormalMatrix is the last of the sixteen names in kExpectedInstanceMatrices, place 15,
    // and glstate_matrix_mvp is the first, place 0.
    EXPECT_EQ(7, table.params[15].location);
    EXPECT_EQ(3, table.params[15].rows);
    EXPECT_EQ(3, table.params[15].cols);
    EXPECT_TRUE(SetBuiltinInstanceMatrixParam(table, "glstate_matrix_mvp", 2, 4, 4));
    EXPECT_EQ(2, table.params[0].location);

    // _WorldToCamera is a built-in matrix but not a per-draw one, so the call fails. The loop then
    // covers places 1 to 14, the ones neither successful call filled.
    EXPECT_FALSE(SetBuiltinInstanceMatrixParam(table, "_WorldToCamera", 9, 4, 4));
    for (int i = 1; i < 15; ++i)
        EXPECT_EQ(-1, table.params[i].location) << i;
}

TEST(BuiltinShaderParamsTests, ValuesStartZeroedWithLightPositionsAtXOne)
{
    const BuiltinShaderParamValues values;
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        // Places 4 to 7 are zorva_LightPosition0 to 3, which start as (1, 0, 0, 0) instead of
        // zero.
        const bool lightPosition = i >= 4 && i <= 7;
        EXPECT_EQ(lightPosition ? 1.0f : 0.0f, values.vectors[i].x) << i;
        EXPECT_EQ(0.0f, values.vectors[i].y) << i;
        EXPECT_EQ(0.0f, values.vectors[i].z) << i;
        EXPECT_EQ(0.0f, values.vectors[i].w) << i;
    }
    for (const Matrix4x4f& m : values.matrices)
        for (float f : m.m_Data)
            EXPECT_EQ(0.0f, f);
    for (Vorlex::TexEnv* env : values.texEnvs)
        EXPECT_EQ(nullptr, env);
}
} // namespace
