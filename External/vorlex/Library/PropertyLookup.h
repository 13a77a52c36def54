#pragma once
// Where a pass, a program or a texture stage finds a property's value: a
// built-in ID among the device's built-in values, any other in the given
// sheet, then in the global sheet, then a fixed default. Every sheet may be
// null.
#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

namespace Vorlex
{
float LookupFloat(const PropertySheet* sheet, int propertyID);
const Matrix4x4f& LookupMatrix(const PropertySheet* sheet, int propertyID);
// The whole lookup order, out of line; LookupVector and LookupTexEnv below
// answer what a pass finds in its own sheet inline and call these for the
// rest.
const Vector4f& LookupVectorInOrder(const PropertySheet* sheet, int propertyID);
TexEnv* LookupTexEnvInOrder(const PropertySheet* sheet, int propertyID, int dimension);

// Built-in IDs (and -1) have kind bits set.
inline bool IsSheetPropertyID(int propertyID)
{
    return (propertyID & kShaderPropBuiltinKindMask) == 0;
}

inline const Vector4f& LookupVector(const PropertySheet* sheet, int propertyID)
{
    if (sheet != nullptr && IsSheetPropertyID(propertyID))
        if (const Vector4f* v = sheet->GetVector(propertyID))
            return *v;
    return LookupVectorInOrder(sheet, propertyID);
}

// The environment that fits the wanted dimension (5: any): the library's
// default environment of that dimension in the end (null only before the
// library starts or for a dimension outside 0-5).
inline TexEnv* LookupTexEnv(const PropertySheet* sheet, int propertyID, int dimension)
{
    if (sheet != nullptr && IsSheetPropertyID(propertyID))
        if (TexEnv* env = sheet->GetTexEnv(propertyID))
            if (env->assignedTextureID != 0 && (env->dimension == dimension || dimension == kTexDimAny))
                return env;
    return LookupTexEnvInOrder(sheet, propertyID, dimension);
}

// (dimension, texgen mode); (-1, -1) when no environment is found.
void LookupTexEnvMode(const PropertySheet* sheet, int propertyID, int* dimension, int* texGenMode);
// The environment a fixed-function stage binds (any dimension); a stage's
// matrix property becomes the environment's matrix source.
TexEnv* GetStageTexEnv(const TextureStage& stage, const PropertySheet* sheet);

// The value itself, or the named property's through the lookups above (a
// colour naming a property reads it as a vector). Inline: a pass resolves
// a dozen values each time it is applied, most of them plain numbers.
inline float ResolveFloat(const FloatOrProperty& value, const PropertySheet* sheet)
{
    return value.propertyID == kShaderPropertyNone ? value.value : LookupFloat(sheet, value.propertyID);
}

inline Vector4f ResolveColor(const ColorOrProperty& color, const PropertySheet* sheet)
{
    if (color.propertyID != kShaderPropertyNone)
        return LookupVector(sheet, color.propertyID);
    return Vector4f(ResolveFloat(color.r, sheet), ResolveFloat(color.g, sheet), ResolveFloat(color.b, sheet),
                    ResolveFloat(color.a, sheet));
}

// Gives the OpenGL ES devices their property values and texture bindings.
void InstallDeviceShaderLibraryHooks();
void RemoveDeviceShaderLibraryHooks();
} // namespace Vorlex
