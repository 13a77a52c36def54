#pragma once
// Where a pass, a program or a texture stage finds a property's value: a
// built-in ID among the device's built-in values, any other in the given
// sheet, then in the global sheet, then a fixed default. Every sheet may be
// null.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

struct ColorOrProperty;
struct FloatOrProperty;
struct TextureStage;

namespace Vorlex
{
class PropertySheet;
class TexEnv;

float LookupFloat(const PropertySheet* sheet, int propertyID);
const Vector4f& LookupVector(const PropertySheet* sheet, int propertyID);
const Matrix4x4f& LookupMatrix(const PropertySheet* sheet, int propertyID);
// The environment that fits the wanted dimension (5: any): the library's
// default environment of that dimension in the end (null only before the
// library starts or for a dimension outside 0-5).
TexEnv* LookupTexEnv(const PropertySheet* sheet, int propertyID, int dimension);
// (dimension, texgen mode); (-1, -1) when no environment is found.
void LookupTexEnvMode(const PropertySheet* sheet, int propertyID, int* dimension, int* texGenMode);
// The environment a fixed-function stage binds (any dimension); a stage's
// matrix property becomes the environment's matrix source.
TexEnv* GetStageTexEnv(const TextureStage& stage, const PropertySheet* sheet);

// The value itself, or the named property's through the lookups above (a
// colour naming a property reads it as a vector).
float ResolveFloat(const FloatOrProperty& value, const PropertySheet* sheet);
Vector4f ResolveColor(const ColorOrProperty& color, const PropertySheet* sheet);

// Gives the OpenGL ES devices their property values and texture bindings.
void InstallDeviceShaderLibraryHooks();
void RemoveDeviceShaderLibraryHooks();
} // namespace Vorlex
