#pragma once
// The materials the camera's effects make from built-in shaders (the flare,
// halo and copy-blit shaders), hidden and never saved, each kept by its
// user and made again when the shader it was made from is no longer the
// one its name finds.
#include "Runtime/BaseClasses/BaseObject.h"

class Shader;
namespace Zorva { class Material; }

// The kept material, or a new one from the built-in shader stored in the
// slot; null when the shader is missing.
Zorva::Material* GetEffectMaterial(PPtr<Zorva::Material>& slot, const char* builtinShaderName);

// Where the shaders are found: the built-in resources unless another
// lookup is installed (null restores them). Returns the previous lookup.
typedef Shader* (*EffectShaderLookup)(const char* builtinShaderName);
EffectShaderLookup SetEffectShaderLookup(EffectShaderLookup lookup);
