#pragma once
// The built-in shader parameters: fixed name tables that give each parameter a
// small index. The device keeps their values by index, and the shader
// property-name registry hands out the same indices as property IDs.
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

namespace Vorlex { class TexEnv; }

enum
{
    kShaderVecCount = 91,
    kShaderMatCount = 12,
    kShaderTexEnvCount = 11,
    kShaderInstanceMatCount = 16,
};

// Indices the device code refers to by name.
enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 4,
    kShaderVecLightSpotDirection0 = 8,
    kShaderVecLightAtten0 = 12,
    kShaderVecLightModelAmbient = 16,
    kShaderVecLightmapST = 56,
    kShaderVecFFColor = 74,
    kShaderVecFFTextureEnvColor0 = 75,
    kShaderVecFFMatEmission = 83,
    kShaderVecFFMatAmbient = 84,
    kShaderVecFFMatDiffuse = 85,
    kShaderVecFFMatSpecular = 86,
    kShaderVecFFMatShininess = 87,
    kShaderVecFFAlphaTestRef = 88,
    kShaderVecFFFogColor = 89,
    kShaderVecFFFogParams = 90,
};

enum BuiltinShaderTexEnvParam
{
    kShaderTexEnvLightmap = 9,   // "zorva_Lightmap"
    kShaderTexEnvLightmapInd = 10,
};

enum BuiltinShaderInstanceMatrixParam
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatP = 3,
    kShaderInstanceMatInvM = 4,
    kShaderInstanceMatTransMV = 5,
    kShaderInstanceMatInvTransMV = 6,
    kShaderInstanceMatTexture0 = 7,
    kShaderInstanceMatNormalMatrix = 15,
};

// Name -> index; the optional out index is written only when found. Aliases
// give the index of the parameter they stand for.
bool GetBuiltinVectorParamIndex(const char* name, int* outIndex = nullptr);
bool GetBuiltinMatrixParamIndex(const char* name, int* outIndex = nullptr);
bool GetBuiltinTexParamIndex(const char* name, int* outIndex = nullptr);
// Index -> the table's own name (never an alias); null outside the table.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexParamName(int index);
const char* GetBuiltinInstanceMatrixName(int index);

// Where a program reads one per-draw matrix.
struct BuiltinMatrixParam
{
    int16_t location;  // -1: the program does not use it
    uint8_t rows;
    uint8_t cols;
};

struct BuiltinMatrixParamTable
{
    BuiltinMatrixParam params[kShaderInstanceMatCount];
    BuiltinMatrixParamTable();
};

// Records {location, rows, columns} when the name is one of the per-draw
// matrices; false otherwise (the caller then treats it as an ordinary matrix).
bool SetBuiltinInstanceMatrixParam(BuiltinMatrixParamTable& table, const char* name, int location, int rows, int cols);

// The current values of the built-in parameters, by built-in index.
struct BuiltinShaderParamValues
{
    Vector4f vectors[kShaderVecCount];
    Matrix4x4f matrices[kShaderMatCount];
    // The texture environments belong to the shader library; the device only
    // holds where they are.
    Vorlex::TexEnv* texEnvs[kShaderTexEnvCount];

    // Everything zero except x of the four light positions, which is 1.
    BuiltinShaderParamValues();
};
