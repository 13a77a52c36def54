#pragma once
// What the graphics devices ask of the parts that sit around them: the
// shader library (property values of a sheet, with the global sheet behind
// it, and the texture environments of texture stages and program samplers)
// and the platform layer (multisampled screen, statistics display, driver
// faults of particular devices). Each installs its functions once at
// start-up; an entry left null gives the answer of a system without that
// part: no property values beyond the device's built-in ones, no texture
// environments, a screen that is not multisampled, no statistics display,
// no driver fault to work around.
#include <cstdint>

class GfxDevice;
struct GfxDeviceStats;
struct TextureStage;
namespace Vorlex { class PropertySheet; }

// What binding one texture stage gives the device.
struct GfxTextureStageBinding
{
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    float constantColor[4];
    // The stage gives a constant colour of its own (the ES 1.1 device sends
    // it to GL only then).
    bool hasConstantColor;
};

struct GfxShaderLibraryHooks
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
                              const Vorlex::PropertySheet* sheet, int unit, GfxTextureStageBinding& out);
    // The colour combiner word of stage `stage` and the dimension of the
    // texture it samples, binding nothing (whether the ES 1.1 device can run
    // the stages).
    void (*describeTextureStage)(const TextureStage* stages, int stage, const Vorlex::PropertySheet* sheet,
                                 uint32_t* colorCombiner, int* dimension);
};

struct GfxPlatformHooks
{
    // The screen is rendered multisampled and the framebuffer is neither of
    // the screen's own.
    bool (*isMultisampledOffscreenTarget)(unsigned int framebuffer);
    // Hands the frame's statistics to the shell's display.
    void (*publishFrameStats)(const GfxDeviceStats& stats);
    // Resolves the multisampled screen straight into the framebuffer with
    // these attachments (colour texture, else colour renderbuffer; depth
    // texture, else depth renderbuffer); false, doing nothing, when the
    // screen is not multisampled or the framebuffer is one of its own.
    bool (*resolveScreenInto)(unsigned int framebuffer, unsigned int colorTexture, unsigned int colorRenderbuffer,
                              unsigned int depthTexture, unsigned int depthRenderbuffer);
    // The screen's size in pixels.
    void (*getScreenSize)(int* width, int* height);
    // The device's driver draws wrongly with a partial colour mask, so
    // every channel is written (asked once, when the device is made).
    bool (*needsFullColorMask)();
};

// Installing replaces every entry; the previous set is returned.
GfxShaderLibraryHooks SetGfxShaderLibraryHooks(const GfxShaderLibraryHooks& hooks);
const GfxShaderLibraryHooks& GetGfxShaderLibraryHooks();
GfxPlatformHooks SetGfxPlatformHooks(const GfxPlatformHooks& hooks);
const GfxPlatformHooks& GetGfxPlatformHooks();

// What keeps objects made on the global device (textures, programs) frees or
// forgets them when that device leaves: a device numbers its textures
// afresh, so one kept from an earlier device would share a name with a new
// one. The callbacks run, in the order added, when SetGfxDevice replaces or
// clears the device, while the leaving one is still global and its context
// current. Adding a callback twice keeps one.
typedef void (*GfxDeviceLeavingCallback)();
void AddGfxDeviceLeavingCallback(GfxDeviceLeavingCallback callback);
void RemoveGfxDeviceLeavingCallback(GfxDeviceLeavingCallback callback);
// Runs them (SetGfxDevice).
void NotifyGfxDeviceLeaving();
// What went with a leaving device and is made again on the next one: the
// callbacks run, in the order added, when SetGfxDevice installs another
// device (not when it clears it), once the new one is global. Adding a
// callback twice keeps one.
typedef void (*GfxDeviceArrivedCallback)();
void AddGfxDeviceArrivedCallback(GfxDeviceArrivedCallback callback);
void RemoveGfxDeviceArrivedCallback(GfxDeviceArrivedCallback callback);
// Runs them (SetGfxDevice).
void NotifyGfxDeviceArrived();
