/*
 * Gets a material for a named built-in shader and keeps it in the caller's slot, so repeated calls
 * return the same object while the lookup still finds the same shader.
 */
#include "Runtime/Camera/EffectMaterial.h"

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Hidden, not saved, not editable.
const int kEffectMaterialHideFlags = 13;

EffectShaderLookup gLookup = nullptr;

Shader* FindBuiltinShader(const char* name)
{
    if (gLookup != nullptr)
        return gLookup(name);
    return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(ClassID(Shader), name));
}
} // namespace

EffectShaderLookup SetEffectShaderLookup(EffectShaderLookup lookup)
{
    const EffectShaderLookup previous = gLookup;
    gLookup = lookup;
    return previous;
}

Zorva::Material* GetEffectMaterial(EffectMaterialSlot& slot, const char* builtinShaderName)
{
    // A miss is tied to the lookup that reported it, so installing another lookup makes the name
    // searched again.
    if (slot.missing && slot.missingFrom == gLookup)
        return nullptr;
    Shader* shader = FindBuiltinShader(builtinShaderName);
    slot.missing = shader == nullptr;
    slot.missingFrom = gLookup;
    Zorva::Material* kept = slot.material;
    if (kept != nullptr && shader != nullptr && kept->GetShaderReference() == PPtr<Shader>(shader))
        return kept;
    // Reached with a stale material or a missing shader; the old object is destroyed before the
    // slot lets go of it.
    if (kept != nullptr)
        DestroySingleObject(kept);
    slot.material = PPtr<Zorva::Material>();
    if (shader == nullptr)
        return nullptr;
    Zorva::Material* material = Zorva::Material::CreateFromShader(shader, kEffectMaterialHideFlags);
    slot.material = material;
    return material;
}
