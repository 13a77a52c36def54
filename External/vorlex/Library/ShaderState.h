#pragma once
// The fixed-function render state of a pass made ready for the device: the
// blend, depth and raster descriptions interned into device state objects,
// and the values that may name a property (resolved when the pass is
// applied). The pass's GPU programs sit in its program slots.
#include "External/vorlex/Library/ParserRecords.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;

namespace Vorlex
{
class PropertySheet;
class ProgramVariantSet;

enum { kProgramSlotCount = kParserProgramSlotCount };

struct ShaderState
{
    ShaderState();

    // Objects of the device they were interned on; null once that device
    // has left (InternShaderState makes the next device's own).
    const DeviceBlendState* blendState;
    const DeviceDepthState* depthState;
    const DeviceRasterState* rasterState;
    FloatOrProperty alphaRef;
    FloatOrProperty shininess;
    bool lighting;
    bool alphaToMask;
    ColorOrProperty constantColor;
    ColorOrProperty diffuse, ambient, specular, emission;
    bool separateSpecular;
    FloatOrProperty fogStart, fogEnd, fogDensity;
    ColorOrProperty fogColor;
    int fogMode;                  // FogMode; -1 the scene's
    int colorMaterial;            // ColorMaterialMode
    // Slot 0, then the vertex and the fragment program; each holds one
    // reference of its set, released with the state.
    ProgramVariantSet* programs[kProgramSlotCount];
    bool programFailed;

    // The colours that name no property, resolved when the state is built
    // (bit i for the i-th colour of ColorIndex), so applying the state
    // resolves only what names a property.
    enum ColorIndex { kConstantColor, kDiffuse, kAmbient, kSpecular, kEmission, kFogColor, kColorCount };
    uint32_t fixedColorMask;
    Vector4f fixedColors[kColorCount];
    // The property a colour names as a whole (none for a fixed colour or
    // one whose components name properties), read in place when applied.
    int colorPropertyIDs[kColorCount];

    // The descriptions the state objects are interned from, kept for the
    // next device and for the support test, which must not read objects of a
    // device that is gone.
    GfxBlendState blendDescription;
    GfxDepthState depthDescription;
    GfxRasterState rasterDescription;

    ProgramVariantSet* vertexProgram() const { return programs[kParserProgramSlotVertex]; }
    ProgramVariantSet* fragmentProgram() const { return programs[kParserProgramSlotFragment]; }
};

// Converts the parse-time state; the current device interns its state objects, so
// equal descriptions share them.
void BuildShaderState(const ParserState& source, ShaderState& out);
// Interns the state's descriptions on the device, replacing its state objects.
void InternShaderState(ShaderState& state, GfxDevice& device);
// Forgets the state objects (their device is leaving); the descriptions stay.
void ForgetShaderStateObjects(ShaderState& state);
// Drops the program references the state holds.
void ReleaseShaderStatePrograms(ShaderState& state);
// Whether the device can use the state: no failed program, blend factors it
// supports.
bool IsShaderStateSupported(const ShaderState& state);
// Fog, programs, lighting, material, colour, blend, depth and raster state,
// in that order, on the current device.
void ApplyShaderState(const ShaderState& state, const PropertySheet* sheet);
// The same on a device the caller holds already.
void ApplyShaderState(const ShaderState& state, const PropertySheet* sheet, GfxDevice& device);
// Some program slot holds a set built with shadow keywords.
bool UsesShadowKeywords(const ShaderState& state);

// The run-time form of parse-time values: a property reference keeps only
// its ID; a colour naming a vector property keeps only that ID.
FloatOrProperty ToRuntimeFloat(const FloatOrProperty& value);
ColorOrProperty ToRuntimeColor(const ColorOrProperty& color);

// The scene's fog mode for passes that take it (fog mode -1): the render
// settings install the answer; without it the scene has no fog.
typedef int (*SceneFogModeFunc)();
// Returns the previous function; null restores "no fog".
SceneFogModeFunc SetSceneFogModeFunc(SceneFogModeFunc func);
int GetSceneFogMode();
} // namespace Vorlex
