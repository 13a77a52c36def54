#pragma once
// The materials the camera's effects make from built-in shaders (the flare,
// halo and copy-blit shaders), hidden and never saved, each kept by its
// user and made again when the shader it was made from is no longer the
// one its name finds.
#include "Runtime/BaseClasses/BaseObject.h"

class Shader;
namespace Zorva { class Material; }

// Where the shaders are found: the built-in resources unless another
// lookup is installed (null restores them). Returns the previous lookup.
typedef Shader* (*EffectShaderLookup)(const char* builtinShaderName);
EffectShaderLookup SetEffectShaderLookup(EffectShaderLookup lookup);

// What a user keeps: its material, and whether the shader was missing from
// the lookup asked last (it is not asked again, so the message comes once).
struct EffectMaterialSlot
{
    PPtr<Zorva::Material> material;
    EffectShaderLookup missingFrom = nullptr;
    bool missing = false;
};

// The kept material, or a new one from the built-in shader; null when the
// shader is missing.
Zorva::Material* GetEffectMaterial(EffectMaterialSlot& slot, const char* builtinShaderName);
