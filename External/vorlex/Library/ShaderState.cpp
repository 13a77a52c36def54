/*
 * Turns the parsed render state of a pass into a form the device can take, and later applies it.
 * BuildShaderState copies the values, caches the colours that name no property, fills three
 * descriptions and interns them as device objects. ApplyShaderState hands those objects to the
 * device, selects program variants and resolves the remaining property values through the given
 * sheet. After ForgetShaderStateObjects a state has to be interned again before it is applied. The
 * scene fog function is one global shared by all states.
 */
#include "External/vorlex/Library/ShaderState.h"

#include <cstring>

#include "External/vorlex/Library/ParseContext.h"
#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/PropertyLookup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace Vorlex
{
namespace
{
SceneFogModeFunc gSceneFogMode = nullptr;

FloatOrProperty Value(float value)
{
    FloatOrProperty result;
    result.value = value;
    return result;
}

void SetColor(ColorOrProperty& color, float r, float g, float b, float a)
{
    color.r = Value(r);
    color.g = Value(g);
    color.b = Value(b);
    color.a = Value(a);
    color.propertyID = -1;
}
// A colour can name one property as a whole or one per component; a single reference at either
// level keeps it out of the fixed colours.
bool NamesNoProperty(const ColorOrProperty& c)
{
    return c.propertyID == -1 && c.r.propertyID == -1 && c.g.propertyID == -1 && c.b.propertyID == -1 &&
           c.a.propertyID == -1;
}

// The cases pair with ColorIndex. The default serves kFogColor, so a new index added without its
// own case would yield the fog colour.
const ColorOrProperty& ColorAt(const ShaderState& state, int index)
{
    switch (index)
    {
    case ShaderState::kConstantColor: return state.constantColor;
    case ShaderState::kDiffuse: return state.diffuse;
    case ShaderState::kAmbient: return state.ambient;
    case ShaderState::kSpecular: return state.specular;
    case ShaderState::kEmission: return state.emission;
    default: return state.fogColor;
    }
}

// Must run again after a colour of the state changes, because ColorFloats relies on the cached
// mask, values and IDs. An entry of fixedColors is left unwritten when its mask bit is clear, and
// is then not read.
void FixColors(ShaderState& state)
{
    state.fixedColorMask = 0;
    for (int i = 0; i < ShaderState::kColorCount; ++i)
    {
        const ColorOrProperty& color = ColorAt(state, i);
        state.colorPropertyIDs[i] = color.propertyID;
        if (!NamesNoProperty(color))
            continue;
        // kSpecular is index 3, so a specular colour without properties adds 8 to the mask.
        state.fixedColorMask |= 1u << i;
        state.fixedColors[i] = Vector4f(color.r.value, color.g.value, color.b.value, color.a.value);
    }
}

// Kept out of line so that the test for a fixed colour stays a few
// instructions where the pass is applied.
__attribute__((noinline)) const float* ResolvePropertyColor(const ShaderState& state, ShaderState::ColorIndex index,
                                                            const PropertySheet* sheet, Vector4f& scratch)
{
    scratch = ResolveColor(ColorAt(state, index), sheet);
    return &scratch.x;
}

// The colour's four floats: the state's own when it names no property, the
// property's own when it names one as a whole (no copy either way: a pass
// hands its colours to the device as they are), else the components
// resolved into the scratch vector.
inline const float* ColorFloats(const ShaderState& state, ShaderState::ColorIndex index, const PropertySheet* sheet,
                                Vector4f& scratch)
{
    if (state.fixedColorMask & (1u << index))
        return &state.fixedColors[index].x;
    if (state.colorPropertyIDs[index] != kShaderPropertyNone)
        return &LookupVector(sheet, state.colorPropertyIDs[index]).x;
    // The result points into scratch, so the caller must keep that vector alive while it uses the
    // pointer.
    return ResolvePropertyColor(state, index, sheet, scratch);
}
} // namespace

ShaderState::ShaderState()
    : blendState(nullptr), depthState(nullptr), rasterState(nullptr), lighting(false), alphaToMask(false),
      separateSpecular(false), fogMode(kFogDisabled), colorMaterial(kColorMatDisabled), programs(), programFailed(false),
      fixedColorMask(0)
{
    SetColor(constantColor, 0, 0, 0, 1);
    SetColor(diffuse, 0, 0, 0, 1);
    SetColor(ambient, 0, 0, 0, 1);
    SetColor(specular, 0, 0, 0, 1);
    SetColor(emission, 0, 0, 0, 1);
    SetColor(fogColor, 0, 0, 0, 0);
    fogEnd = Value(1.0f);
    fogDensity = Value(1.0f);
    FixColors(*this);
}

// The literal is dropped when a property is named: ID 7 with value 0.5 becomes ID 7 with value 0,
// while a plain 0.5 stays 0.5.
FloatOrProperty ToRuntimeFloat(const FloatOrProperty& value)
{
    FloatOrProperty result;
    result.propertyID = value.propertyID;
    result.value = value.propertyID == -1 ? value.value : 0.0f;
    return result;
}

ColorOrProperty ToRuntimeColor(const ColorOrProperty& color)
{
    ColorOrProperty result;
    // A property for the whole colour wins over the components, which are reset so that none of
    // their own references survive.
    if (color.propertyID != -1)
    {
        result.r = result.g = result.b = result.a = FloatOrProperty();
        result.propertyID = color.propertyID;
        return result;
    }
    result.r = ToRuntimeFloat(color.r);
    result.g = ToRuntimeFloat(color.g);
    result.b = ToRuntimeFloat(color.b);
    result.a = ToRuntimeFloat(color.a);
    return result;
}

// Leaves the program slots and programFailed as they are; only values, descriptions and interned
// objects are replaced.
void BuildShaderState(const ParserState& s, ShaderState& out)
{
    out.shininess = ToRuntimeFloat(s.shininess);
    out.alphaRef = ToRuntimeFloat(s.alphaRef);
    out.fogStart = ToRuntimeFloat(s.fogStart);
    out.fogEnd = ToRuntimeFloat(s.fogEnd);
    out.fogDensity = ToRuntimeFloat(s.fogDensity);
    out.constantColor = ToRuntimeColor(s.constantColor);
    out.diffuse = ToRuntimeColor(s.diffuse);
    out.ambient = ToRuntimeColor(s.ambient);
    out.specular = ToRuntimeColor(s.specular);
    out.emission = ToRuntimeColor(s.emission);
    out.fogColor = ToRuntimeColor(s.fogColor);
    out.lighting = s.lighting;
    out.alphaToMask = s.alphaToMask;
    out.separateSpecular = s.separateSpecular;
    out.fogMode = s.fogMode;
    out.colorMaterial = s.colorMaterial;
    // Needs all six colours in place, so it must follow the last colour assignment.
    FixColors(out);

    GfxDepthState& depth = out.depthDescription;
    // Each description restarts from its defaults, so a field not set below cannot keep a value
    // from an earlier build.
    depth = GfxDepthState();
    depth.depthWrite = s.depthWrite;
    depth.depthFunc = s.depthTest;

    GfxRasterState& raster = out.rasterDescription;
    raster = GfxRasterState();
    raster.cullMode = s.cull;
    raster.depthBias = TruncateToInt(s.offsetUnits);
    raster.slopeScaledDepthBias = s.offsetFactor;

    GfxBlendState& blend = out.blendDescription;
    blend = GfxBlendState();
    blend.alphaTest = s.alphaTest;
    blend.srcBlend = s.srcBlend;
    blend.dstBlend = s.dstBlend;
    blend.srcBlendAlpha = s.srcBlendAlpha;
    blend.dstBlendAlpha = s.dstBlendAlpha;
    blend.renderTargetWriteMask = s.colorMask;
    blend.passFlag = s.alphaToMask;

    InternShaderState(out, GetGfxDevice());
}

void InternShaderState(ShaderState& state, GfxDevice& device)
{
    state.blendState = device.CreateBlendState(state.blendDescription);
    state.depthState = device.CreateDepthState(state.depthDescription);
    state.rasterState = device.CreateRasterState(state.rasterDescription);
}

void ForgetShaderStateObjects(ShaderState& state)
{
    state.blendState = nullptr;
    state.depthState = nullptr;
    state.rasterState = nullptr;
}

void ReleaseShaderStatePrograms(ShaderState& state)
{
    for (ProgramVariantSet*& set : state.programs)
    {
        if (set != nullptr)
            set->Release();
        // Clearing the slot keeps a second call from dropping the same reference twice.
        set = nullptr;
    }
}

bool IsShaderStateSupported(const ShaderState& state)
{
    if (state.programFailed)
        return false;
    const GfxBlendState& blend = state.blendDescription;
    const int src = blend.srcBlend, dst = blend.dstBlend;
    // These are the cases where a side is scaled by its own colour, such as kBlendSrcColor on the
    // source. kBlendDstColor on the source does not count and needs no extra capability.
    const bool usesColorFactors = src == kBlendSrcColor || src == kBlendOneMinusSrcColor ||
                                  dst == kBlendDstColor || dst == kBlendOneMinusDstColor;
    if (usesColorFactors && !gGraphicsCaps.hasBlendColorFactors)
        return false;
    if (gGraphicsCaps.hasSeparateAlphaBlend)
        return true;
    // Without separate alpha blending the alpha factors must equal the colour factors; a
    // difference in either one makes the state unsupported.
    return blend.srcBlendAlpha == src && blend.dstBlendAlpha == dst;
}

void ApplyShaderState(const ShaderState& state, const PropertySheet* sheet)
{
    ApplyShaderState(state, sheet, GetGfxDevice());
}

void ApplyShaderState(const ShaderState& state, const PropertySheet* sheet, GfxDevice& device)
{
    // Mode -1 asks the scene function, and with none installed fog is off; any other value comes
    // from the pass itself.
    const int fogMode = state.fogMode != -1 ? state.fogMode : gSceneFogMode != nullptr ? gSceneFogMode() : kFogDisabled;
    if (fogMode != kFogDisabled)
    {
        GfxFogParams fog;
        fog.fogMode = fogMode;
        Vector4f scratch;
        std::memcpy(fog.color, ColorFloats(state, ShaderState::kFogColor, sheet, scratch), sizeof(fog.color));
        fog.start = ResolveFloat(state.fogStart, sheet);
        fog.end = ResolveFloat(state.fogEnd, sheet);
        fog.density = ResolveFloat(state.fogDensity, sheet);
        device.EnableFog(fog);
    }
    else
    {
        device.DisableFog();
    }

    // Variants are selected anew at each application and not stored in the state. An empty slot
    // gives the device a null program for that stage.
    ProgramVariantSet* vertexSet = state.vertexProgram();
    ProgramVariantSet* fragmentSet = state.fragmentProgram();
    GpuProgram* vertex = vertexSet != nullptr ? vertexSet->SelectVariant() : nullptr;
    GpuProgram* fragment = fragmentSet != nullptr ? fragmentSet->SelectVariant() : nullptr;
    device.SetGpuPrograms(vertex, fragment, sheet);

    device.SetFixedFunctionLighting(state.lighting, state.separateSpecular, ColorMaterialMode(state.colorMaterial));

    // Four vectors are needed because the four material pointers are in use at once; with a shared
    // one, the colour resolved last would overwrite the others.
    Vector4f scratch[4];
    // The test looks at the vertex slot, not the selected variant, so the material is sent even
    // when selection gave null. With neither lighting nor a vertex set, the material properties
    // are not resolved at all.
    if (state.lighting || vertexSet != nullptr)
    {
        const float* ambient = ColorFloats(state, ShaderState::kAmbient, sheet, scratch[0]);
        const float* diffuse = ColorFloats(state, ShaderState::kDiffuse, sheet, scratch[1]);
        const float* specular = ColorFloats(state, ShaderState::kSpecular, sheet, scratch[2]);
        const float* emission = ColorFloats(state, ShaderState::kEmission, sheet, scratch[3]);
        device.SetMaterialColors(ambient, diffuse, specular, emission, ResolveFloat(state.shininess, sheet));
    }

    device.SetColor(ColorFloats(state, ShaderState::kConstantColor, sheet, scratch[0]));

    device.SetBlendState(state.blendState, ResolveFloat(state.alphaRef, sheet));
    device.SetDepthState(state.depthState);
    device.SetRasterState(state.rasterState);
}

bool UsesShadowKeywords(const ShaderState& state)
{
    for (const ProgramVariantSet* set : state.programs)
        if (set != nullptr && set->UsesShadowKeywords())
            return true;
    return false;
}

SceneFogModeFunc SetSceneFogModeFunc(SceneFogModeFunc func)
{
    SceneFogModeFunc previous = gSceneFogMode;
    gSceneFogMode = func;
    return previous;
}

int GetSceneFogMode()
{
    return gSceneFogMode != nullptr ? gSceneFogMode() : kFogDisabled;
}
} // namespace Vorlex
