/*
 * Builds the render state a parse starts from, on top of the defaults in the record types. Fog
 * values refer to named properties by ID, so their numbers are not fixed here.
 */
#include "External/vorlex/Library/ParserRecords.h"

#include "Runtime/GfxDevice/ShaderPropertyNames.h"

namespace Vorlex
{
namespace
{
FloatOrProperty FloatProperty(const char* name)
{
    FloatOrProperty value;
    value.propertyID = GetShaderPropertyID(name);
    return value;
}

ColorOrProperty ColorProperty(const char* name)
{
    ColorOrProperty color;
    color.propertyID = GetShaderPropertyID(name);
    color.name = name;
    return color;
}
} // namespace

ParserState ParserState::MakeRoot()
{
    ParserState state;
    // Needed because a default ColorOrProperty has alpha 0; these five colours start opaque black
    // instead.
    state.constantColor.SetValues(0.0f, 0.0f, 0.0f, 1.0f);
    state.diffuse.SetValues(0.0f, 0.0f, 0.0f, 1.0f);
    state.ambient.SetValues(0.0f, 0.0f, 0.0f, 1.0f);
    state.specular.SetValues(0.0f, 0.0f, 0.0f, 1.0f);
    state.emission.SetValues(0.0f, 0.0f, 0.0f, 1.0f);
    state.fogStart = FloatProperty("zorva_FogStart");
    state.fogEnd = FloatProperty("zorva_FogEnd");
    state.fogDensity = FloatProperty("zorva_FogDensity");
    state.fogColor = ColorProperty("zorva_FogColor");
    return state;
}
} // namespace Vorlex
