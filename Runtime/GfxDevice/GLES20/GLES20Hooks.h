#pragma once
// What the OpenGL ES 2.0 device asks of the parts that sit around it: the
// shader library (property values of a sheet, with the global sheet behind
// it, and the texture environments of texture stages and program samplers)
// and the platform layer (multisampled screen, statistics display). Each
// installs its functions once at start-up; an entry left null gives the
// answer of a system without that part: no property values beyond the
// device's built-in ones, no texture environments, a screen that is not
// multisampled, no statistics display.
#include <cstdint>

class GfxDevice;
struct GfxDeviceStats;
struct TextureStage;
namespace Vorlex { class PropertySheet; }

// What binding one texture stage gives the device.
struct GLES20StageBinding
{
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    float constantColor[4];
};

struct GLES20ShaderLibraryHooks
{
    // Values of a property that is not a built-in one; false when neither
    // the sheet (may be null) nor the global sheet has it.
    bool (*lookupFloat)(const Vorlex::PropertySheet* sheet, int propertyID, float* out);
    bool (*lookupVector)(const Vorlex::PropertySheet* sheet, int propertyID, float out[4]);
    bool (*lookupMatrix)(const Vorlex::PropertySheet* sheet, int propertyID, float out[16]);
    // Applies the texture environment of a program's texture property to a
    // unit (binding it through the device's SetTexture, SetTextureBias and
    // SetTextureTransform).
    void (*applyTexEnv)(GfxDevice& device, const Vorlex::PropertySheet* sheet, int propertyID, int dimension, int unit);
    // Applies the texture environment of stage `stage` of the array to a
    // unit the same way, and reads its combiner words and its constant
    // colour from the sheet.
    void (*applyTextureStage)(GfxDevice& device, const TextureStage* stages, int stage,
                              const Vorlex::PropertySheet* sheet, int unit, GLES20StageBinding& out);
};

struct GLES20PlatformHooks
{
    // The screen is rendered multisampled and the framebuffer is neither of
    // the screen's own.
    bool (*isMultisampledOffscreenTarget)(unsigned int framebuffer);
    // Hands the frame's statistics to the shell's display.
    void (*publishFrameStats)(const GfxDeviceStats& stats);
};

// Installing replaces every entry; the previous set is returned.
GLES20ShaderLibraryHooks SetGLES20ShaderLibraryHooks(const GLES20ShaderLibraryHooks& hooks);
const GLES20ShaderLibraryHooks& GetGLES20ShaderLibraryHooks();
GLES20PlatformHooks SetGLES20PlatformHooks(const GLES20PlatformHooks& hooks);
const GLES20PlatformHooks& GetGLES20PlatformHooks();
