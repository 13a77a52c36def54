/*
 * Translates the names of built-in shader parameters into small indices and back, and sets the
 * defaults of the values stored under those indices. A string's position in its table is its
 * index, so the tables, the enums of the header and the value arrays have to keep one common
 * order. The three public name lookups and the per-draw matrix recorder share one search template,
 * while the reverse lookups share a bounds-checked read. Nothing here changes after start-up
 * except the tables and value sets that callers own.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>
#include <iterator>

namespace
{
// Order is the contract here: "zorva_LightPosition0" is the fifth string and so has index 4, which
// is kShaderVecLightPosition0. Inserting a name in the middle shifts every later index, including
// those the device uses by enum or as a plain number.
const char* const kVectorNames[] = {
    "zorva_LightColor0", "zorva_LightColor1", "zorva_LightColor2", "zorva_LightColor3",
    "zorva_LightPosition0", "zorva_LightPosition1", "zorva_LightPosition2", "zorva_LightPosition3",
    "glstate_light0_spotDirection", "glstate_light1_spotDirection", "glstate_light2_spotDirection", "glstate_light3_spotDirection",
    "zorva_LightAtten0", "zorva_LightAtten1", "zorva_LightAtten2", "zorva_LightAtten3",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "_LightPositionRange",
    "zorva_Ambient", "zorva_LightmapFade",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
    "_LightShadowData", "zorva_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "zorva_ShadowSplitSpheres0", "zorva_ShadowSplitSpheres1", "zorva_ShadowSplitSpheres2", "zorva_ShadowSplitSpheres3",
    "zorva_ShadowSplitSqRadii", "zorva_ShadowFadeCenterAndType", "zorva_Scale",
    "zorva_SHAr", "zorva_SHAg", "zorva_SHAb", "zorva_SHBr", "zorva_SHBg", "zorva_SHBb", "zorva_SHC",
    "_Time", "_SinTime", "_CosTime", "_PiTime",
    "zorva_4LightPosX0", "zorva_4LightPosY0", "zorva_4LightPosZ0", "zorva_4LightAtten0",
    "zorva_LightmapST",
    "zorva_FogStart", "zorva_FogEnd", "zorva_FogDensity", "zorva_FogColor",
    "white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
    "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize",
    "zorva_Lightmap_TexelSize", "zorva_LightmapInd_TexelSize", "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize",
    "_glesFFColor",
    "_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2", "_glesTextureEnvColor3",
    "_glesTextureEnvColor4", "_glesTextureEnvColor5", "_glesTextureEnvColor6", "_glesTextureEnvColor7",
    "_glesFrontMaterial.emission", "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse",
    "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess",
    "_glesAlphaTestReference", "_glesFogColor", "_glesFogParams",
};
// Catches a missing or extra name at compile time, but not two names that were swapped; the order
// has to be checked by hand against the enum.
static_assert(std::size(kVectorNames) == kShaderVecCount, "one name per built-in vector");

// The four shadow matrices sit at 2 to 5, and kMatrixAliases repeats those numbers, so moving them
// means editing both tables.
const char* const kMatrixNames[] = {
    "_WorldToCamera", "_CameraToWorld", "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3",
    "zorva_LightmapMatrix", "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix",
    "_LightMatrix0",
};
static_assert(std::size(kMatrixNames) == kShaderMatCount, "one name per built-in matrix");

const char* const kTexEnvNames[] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "zorva_Lightmap", "zorva_LightmapInd",
};
static_assert(std::size(kTexEnvNames) == kShaderTexEnvCount, "one name per built-in texture environment");

// Follows BuiltinShaderInstanceMatrixParam: the eight texture matrices fill 7 to 14, so unit 3 is
// at 7 + 3 = 10, and the normal matrix closes the table at 15.
const char* const kInstanceMatrixNames[] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "glstate_matrix_projection",
    "_World2Object", "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0", "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3",
    "glstate_matrix_texture4", "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7",
    "_glesNormalMatrix",
};
static_assert(std::size(kInstanceMatrixNames) == kShaderInstanceMatCount, "one name per built-in instance matrix");

// A second name for a table entry. The index is a plain number that no assertion ties to the main
// table, so it must follow when entries move.
struct ParamAlias
{
    const char* name;
    int index;
};

// Older names programs still use for the same values.
const ParamAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2}, {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 4}, {"glstate_light1_position", 5}, {"glstate_light2_position", 6}, {"glstate_light3_position", 7},
    {"glstate_light0_attenuation", 12}, {"glstate_light1_attenuation", 13}, {"glstate_light2_attenuation", 14}, {"glstate_light3_attenuation", 15},
};

const ParamAlias kMatrixAliases[] = {
    {"zorva_World2Shadow", 2}, {"zorva_World2Shadow0", 2}, {"zorva_World2Shadow1", 3},
    {"zorva_World2Shadow2", 4}, {"zorva_World2Shadow3", 5},
};

// Compares names one by one, case-sensitively, first in the main table and then among the aliases,
// so a table name wins over an equal alias. "glstate_light1_position" misses the table and comes
// back as 5 through the aliases. The output is left untouched on a miss, and a null name is a
// miss. The cost grows with the table, so callers do better to keep the index than to search for
// each draw.
template<int N, int A>
bool FindParam(const char* name, const char* const (&names)[N], const ParamAlias (*aliases)[A], int* outIndex)
{
    if (name == nullptr)
        return false;
    for (int i = 0; i < N; ++i)
    {
        if (std::strcmp(names[i], name) == 0)
        {
            if (outIndex)
                *outIndex = i;
            return true;
        }
    }
    if (aliases != nullptr)
    {
        for (const ParamAlias& alias : *aliases)
        {
            if (std::strcmp(alias.name, name) == 0)
            {
                if (outIndex)
                    *outIndex = alias.index;
                return true;
            }
        }
    }
    return false;
}

template<int N>
const char* ParamName(const char* const (&names)[N], int index)
{
    // The range test comes first, so a negative index or one equal to the table size gives null
    // instead of a read outside the array.
    return index >= 0 && index < N ? names[index] : nullptr;
}

// A typed null pointer, because the template has to deduce the alias count A from its argument and
// a bare nullptr would give it nothing to deduce from.
const ParamAlias (*const kNoAliases)[1] = nullptr;
} // namespace

bool GetBuiltinVectorParamIndex(const char* name, int* outIndex)
{
    return FindParam(name, kVectorNames, &kVectorAliases, outIndex);
}

bool GetBuiltinMatrixParamIndex(const char* name, int* outIndex)
{
    return FindParam(name, kMatrixNames, &kMatrixAliases, outIndex);
}

bool GetBuiltinTexParamIndex(const char* name, int* outIndex)
{
    return FindParam(name, kTexEnvNames, kNoAliases, outIndex);
}

const char* GetBuiltinVectorParamName(int index) { return ParamName(kVectorNames, index); }
const char* GetBuiltinMatrixParamName(int index) { return ParamName(kMatrixNames, index); }
const char* GetBuiltinTexParamName(int index) { return ParamName(kTexEnvNames, index); }
const char* GetBuiltinInstanceMatrixName(int index) { return ParamName(kInstanceMatrixNames, index); }

// Starts with every matrix marked as not used by the program; the upload code skips entries whose
// location is -1.
BuiltinMatrixParamTable::BuiltinMatrixParamTable()
{
    for (BuiltinMatrixParam& param : params)
    {
        param.location = -1;
        param.rows = 0;
        param.cols = 0;
    }
}

// The table entry is chosen by the name's index, so recording the same name twice keeps the last
// location. Location and sizes are narrowed to 16 and 8 bits, and callers must pass values that
// fit. On an unknown name the table stays as it was.
bool SetBuiltinInstanceMatrixParam(BuiltinMatrixParamTable& table, const char* name, int location, int rows, int cols)
{
    int index;
    if (!FindParam(name, kInstanceMatrixNames, kNoAliases, &index))
        return false;
    BuiltinMatrixParam& param = table.params[index];
    param.location = static_cast<int16_t>(location);
    param.rows = static_cast<uint8_t>(rows);
    param.cols = static_cast<uint8_t>(cols);
    return true;
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    // Zeroing has to come before the light loop at the end, which then overwrites x of vectors 4
    // to 7.
    for (Vector4f& v : vectors)
        v.Set(0.0f, 0.0f, 0.0f, 0.0f);
    for (Matrix4x4f& m : matrices)
        for (float& f : m.m_Data)
            f = 0.0f;
    for (Vorlex::TexEnv*& env : texEnvs)
        env = nullptr;
    // Light slots nobody set still hold a non-zero position or direction.
    for (int i = 0; i < 4; ++i)
        vectors[kShaderVecLightPosition0 + i].x = 1.0f;
}
