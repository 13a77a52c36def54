/*
 * Serves property lookups that the inline versions in the header hand on, plus the callbacks
 * through which a graphics device reaches them. Vector and texture lookups arrive here when the
 * pass's own sheet gave no fitting answer, so that sheet is searched once more before the global
 * one and the default. Results refer to storage in a sheet, the device or the constants below;
 * values are copied out when a callback fills the device's buffers. Installing the hooks hands
 * these callbacks to the device layer, and removing them replaces the table with an empty one.
 */
#include "External/vorlex/Library/PropertyLookup.h"

#include <cstring>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"

namespace
{
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const Matrix4x4f kIdentity{Matrix4x4fIdentityTag()};

// The none ID is excluded first because -1 has kind bits set as well, so the mask test alone would
// count it as built in.
bool IsBuiltin(int propertyID)
{
    return propertyID != kShaderPropertyNone && (propertyID & kShaderPropBuiltinKindMask) != 0;
}

// A built-in ID's index in a table of `count`; -1 when it lies outside (an
// ID of another kind may, and then the lookup answers its default).
const BuiltinShaderParamValues* BuiltinValues(int propertyID, int count, int* index)
{
    *index = propertyID & kShaderPropBuiltinIndexMask;
    // The index is written even when the result is null, so callers have to test the pointer
    // before they use it.
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || *index >= count)
        return nullptr;
    return &device->builtinParamValues;
}

// An environment without an assigned texture counts as no match, which lets a lookup move on to
// its next candidate instead of binding nothing.
bool Fits(const Vorlex::TexEnv* env, int dimension)
{
    return env != nullptr && env->assignedTextureID != 0 && (env->dimension == dimension || dimension == kTexDimAny);
}

Vorlex::TexEnv* BuiltinTexEnv(int propertyID)
{
    int index;
    const BuiltinShaderParamValues* values = BuiltinValues(propertyID, kShaderTexEnvCount, &index);
    return values != nullptr ? values->texEnvs[index] : nullptr;
}
} // namespace

namespace Vorlex
{
// Built-in values hold no separate floats: a built-in ID read as a float gives the x component of
// the vector with that ID.
float LookupFloat(const PropertySheet* sheet, int propertyID)
{
    if (IsBuiltin(propertyID))
        return LookupVector(sheet, propertyID).x;
    const PropertySheet* sheets[] = {sheet, GetGlobalProperties()};
    // Presence is asked separately from the value, since a stored 0 is a valid answer and must
    // stop the search.
    for (const PropertySheet* s : sheets)
        if (s != nullptr && s->HasFloat(propertyID))
            return s->GetFloat(propertyID);
    return 0.0f;
}

// The reference points into the sheet, the device's built-in values or the zero constant, so it
// follows later changes there; copy it if the value has to outlive them.
const Vector4f& LookupVectorInOrder(const PropertySheet* sheet, int propertyID)
{
    if (IsBuiltin(propertyID))
    {
        int index;
        const BuiltinShaderParamValues* values = BuiltinValues(propertyID, kShaderVecCount, &index);
        return values != nullptr ? values->vectors[index] : kZeroVector;
    }
    const PropertySheet* sheets[] = {sheet, GetGlobalProperties()};
    for (const PropertySheet* s : sheets)
        if (const Vector4f* v = s != nullptr ? s->GetVector(propertyID) : nullptr)
            return *v;
    return kZeroVector;
}

// Same order as for vectors, but a missing matrix reads as identity, so a transform by it changes
// nothing.
const Matrix4x4f& LookupMatrix(const PropertySheet* sheet, int propertyID)
{
    if (IsBuiltin(propertyID))
    {
        int index;
        const BuiltinShaderParamValues* values = BuiltinValues(propertyID, kShaderMatCount, &index);
        return values != nullptr ? values->matrices[index] : kIdentity;
    }
    const PropertySheet* sheets[] = {sheet, GetGlobalProperties()};
    for (const PropertySheet* s : sheets)
        if (const Matrix4x4f* m = s != nullptr ? s->GetMatrix(propertyID) : nullptr)
            return *m;
    return kIdentity;
}

// For a sheet ID the candidates are the sheet's environment, the default texture that environment
// names, the global sheet's environment, and last the library's default. A built-in ID has one
// candidate before that default.
TexEnv* LookupTexEnvInOrder(const PropertySheet* sheet, int propertyID, int dimension)
{
    const PropertySheet* global = GetGlobalProperties();
    if (IsBuiltin(propertyID))
    {
        TexEnv* env = BuiltinTexEnv(propertyID);
        if (Fits(env, dimension))
            return env;
    }
    else if (propertyID != kShaderPropertyNone)
    {
        TexEnv* env = sheet != nullptr ? sheet->GetTexEnv(propertyID) : nullptr;
        if (Fits(env, dimension))
            return env;
        // An environment that failed the fit test still tells which default to use. For example, a
        // property with assigned texture 0 and a default name in the global sheet yields that
        // global environment, if its dimension fits. The default's own default is not followed
        // further.
        if (env != nullptr)
        {
            // The environment the property names as its default texture.
            const int defaultID = env->defaultTextureNameID;
            TexEnv* fallback = nullptr;
            if (IsBuiltin(defaultID))
                fallback = BuiltinTexEnv(defaultID);
            else if (global != nullptr && defaultID != kShaderPropertyNone)
                fallback = global->GetTexEnv(defaultID);
            if (Fits(fallback, dimension))
                return fallback;
        }
        env = global != nullptr ? global->GetTexEnv(propertyID) : nullptr;
        if (Fits(env, dimension))
            return env;
    }
    // With the any dimension, 5, this picks slot 5 of the library's defaults.
    return GetDefaultTexEnv(dimension);
}

// The fit test is left out on purpose of this query's result: an environment with no texture
// assigned still reports its dimension and texgen mode.
void LookupTexEnvMode(const PropertySheet* sheet, int propertyID, int* dimension, int* texGenMode)
{
    const TexEnv* env = nullptr;
    if (IsBuiltin(propertyID))
        env = BuiltinTexEnv(propertyID);
    else if (propertyID != kShaderPropertyNone)
    {
        const PropertySheet* sheets[] = {sheet, GetGlobalProperties()};
        // The null test keeps the first environment found, so the given sheet wins over the global
        // one.
        for (const PropertySheet* s : sheets)
            if (env == nullptr && s != nullptr)
                env = s->GetTexEnv(propertyID);
    }
    *dimension = env != nullptr ? env->dimension : -1;
    *texGenMode = env != nullptr ? env->texGenMode : -1;
}

TexEnv* GetStageTexEnv(const TextureStage& stage, const PropertySheet* sheet)
{
    TexEnv* env = LookupTexEnv(sheet, stage.texturePropertyID, kTexDimAny);
    if (env != nullptr && stage.matrixPropertyID != kShaderPropertyNone)
    {
        // The matrix is written into the found environment itself, not into a copy, so it outlasts
        // this call. It has to happen before BindTexEnv prepares the unit from that environment.
        env->matrixPropertyID = stage.matrixPropertyID;
        env->identityMatrix = false;
    }
    return env;
}

namespace
{
// Whether the sheet or the global sheet holds the ID (the devices keep
// their zeros otherwise).
template<class Has>
bool AnySheetHas(const PropertySheet* sheet, Has has)
{
    // Presence is checked before the lookup because the lookups answer a default for a missing ID,
    // which the device could not tell from a stored value.
    const PropertySheet* global = GetGlobalProperties();
    return (sheet != nullptr && has(*sheet)) || (global != nullptr && has(*global));
}

// When this returns false the output is left untouched, and the same holds for the vector and
// matrix callbacks.
bool HookLookupFloat(const PropertySheet* sheet, int id, float* out)
{
    if (!AnySheetHas(sheet, [id](const PropertySheet& s) { return s.HasFloat(id); }))
        return false;
    *out = LookupFloat(sheet, id);
    return true;
}

bool HookLookupVector(const PropertySheet* sheet, int id, float out[4])
{
    if (!AnySheetHas(sheet, [id](const PropertySheet& s) { return s.HasVector(id); }))
        return false;
    // Copying from the address of x relies on the four components lying one after the other.
    std::memcpy(out, &LookupVector(sheet, id).x, 4 * sizeof(float));
    return true;
}

bool HookLookupMatrix(const PropertySheet* sheet, int id, float out[16])
{
    if (!AnySheetHas(sheet, [id](const PropertySheet& s) { return s.HasMatrix(id); }))
        return false;
    std::memcpy(out, LookupMatrix(sheet, id).GetPtr(), 16 * sizeof(float));
    return true;
}

void BindTexEnv(GfxDevice& device, TexEnv* env, const PropertySheet* sheet, int propertyID, int unit)
{
    // Without an environment the unit keeps whatever was bound to it before.
    if (env == nullptr)
        return;
    TexEnvBinding binding;
    env->PrepareTextureUnit(propertyID, sheet, binding);
    TexEnv::ApplyTextureUnitToDevice(device, unit, binding);
}

void HookApplyTexEnv(GfxDevice& device, const PropertySheet* sheet, int propertyID, int dimension, int unit)
{
    BindTexEnv(device, LookupTexEnv(sheet, propertyID, dimension), sheet, propertyID, unit);
}

void HookApplyTextureStage(GfxDevice& device, const TextureStage* stages, int index, const PropertySheet* sheet,
                           int unit, GfxTextureStageBinding& out)
{
    // The caller must pass an index inside the pass's stage array, since the array's length is not
    // known here.
    const TextureStage& stage = stages[index];
    BindTexEnv(device, GetStageTexEnv(stage, sheet), sheet, stage.texturePropertyID, unit);
    out.colorCombiner = stage.colorCombiner;
    out.alphaCombiner = stage.alphaCombiner;
    out.hasConstantColor = stage.constantColorSet;
    // The colour output is written just when the stage has one; otherwise the flag above tells the
    // device to disregard it.
    if (stage.constantColorSet)
    {
        const Vector4f color = ResolveColor(stage.constantColor, sheet);
        std::memcpy(out.constantColor, &color.x, 4 * sizeof(float));
    }
}

void HookDescribeTextureStage(const TextureStage* stages, int index, const PropertySheet* sheet,
                              uint32_t* colorCombiner, int* dimension)
{
    const TextureStage& stage = stages[index];
    *colorCombiner = stage.colorCombiner;
    // Uses the plain lookup rather than GetStageTexEnv, so describing a stage does not write its
    // matrix property into the environment.
    const TexEnv* env = LookupTexEnv(sheet, stage.texturePropertyID, kTexDimAny);
    *dimension = env != nullptr ? env->dimension : kTexDim2D;
}
} // namespace

void InstallDeviceShaderLibraryHooks()
{
    GfxShaderLibraryHooks hooks = {};
    hooks.lookupFloat = HookLookupFloat;
    hooks.lookupVector = HookLookupVector;
    hooks.lookupMatrix = HookLookupMatrix;
    hooks.applyTexEnv = HookApplyTexEnv;
    hooks.applyTextureStage = HookApplyTextureStage;
    hooks.describeTextureStage = HookDescribeTextureStage;
    SetGfxShaderLibraryHooks(hooks);
}

void RemoveDeviceShaderLibraryHooks()
{
    SetGfxShaderLibraryHooks(GfxShaderLibraryHooks());
}
} // namespace Vorlex
