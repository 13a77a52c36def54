#pragma once
// One rendering pass of a subshader: a normal pass (render state, texture
// stages, programs, the mesh channels it reads), a UsePass placeholder that
// never draws, or a GrabPass that copies the screen into a texture. Passes
// are shared by reference count between the subshaders that hold them.
#include <cstdint>
#include <memory>
#include <string>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderState.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/Matrix4x4.h"

class Texture;
struct TextureCombiners;

namespace Vorlex
{
class PropertySheet;
class TexEnv;

enum PassKind
{
    kPassNormal = 0,
    kPassUse = 1,
    kPassGrab = 2,
};

enum PassLightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};

enum { kPassOptionSoftVegetation = 1 };

class Pass
{
public:
    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++refCount; }
    // The last release destroys the pass.
    void Release();

    // Reads LIGHTMODE and REQUIREOPTIONS into lightModeAndOptions and
    // returns the light mode.
    int ParseTags();
    int GetLightMode() const { return int(lightModeAndOptions >> 16); }
    // Whether the device can run the pass; a normal pass gets its device
    // combiners on the first success.
    bool IsSupported(const PropertySheet* sheet);
    // Works out the default channel bindings (or expands explicit ones) and
    // adds them to the accumulator.
    void SetupChannels(ChannelAssigns& accumulator, const PropertySheet* sheet);
    // Applies the pass to the current device; the channels to draw with for
    // a normal pass, null for the other kinds and for a normal pass the
    // device has no combiners for.
    const ChannelAssigns* ApplyPass(const PropertySheet* sheet);

    // Live passes in the process, for leak checks.
    static int GetLiveCount();

    int refCount;
    ShaderState state;
    ChannelAssigns channels;
    std::string name;
    int kind;
    int stageCount;
    std::unique_ptr<TextureStage[]> stages;
    TextureCombiners* combiners;
    uint32_t lightModeAndOptions;   // light mode in bits 16-31, options in bits 0-15
    ShaderTagMap tags;
    int grabTextureName;            // property ID; -1 "_GrabTexture"

private:
    ~Pass();
    void ApplyGrabPass();
    // Asks the current device for combiners, interning the state objects
    // again first when a leaving device took them.
    bool MakeCombiners(const PropertySheet* sheet);
    // The device-leaving callback: every live pass gives back what the
    // leaving device made for it (its state objects and combiners), to be
    // made again on the next device when the pass is next used.
    static void ForgetDeviceObjects();

    // A leaving device took the pass's state objects.
    bool m_StateObjectsLeft;
    // The current device was asked for combiners (and made or refused
    // them); the next device is asked again, as the pass is next applied.
    bool m_CombinersAsked;
    bool m_AskNextDevice;
    // The live passes, for the leaving callback (main thread only, like
    // every device call).
    Pass* m_PreviousLive;
    Pass* m_NextLive;
};

// The light-mode names in value order ("ALWAYS" ... "SHADOWCOLLECTOR").
const char* GetLightModeName(int lightMode);

// What a GrabPass needs of the camera being rendered and of the temporary
// render-texture pool. The camera area and the render textures install
// them; while an entry is null there is no current camera (the GrabPass
// does nothing) or no texture to grab into.
struct GrabPassCamera
{
    float pixelRect[4];     // x, y, width, height
    Matrix4x4f projection;
};

struct GrabPassHooks
{
    bool (*getCurrentCamera)(GrabPassCamera& out);
    // The active render texture's size; false while the screen is the target.
    bool (*getActiveRenderTextureSize)(int* width, int* height);
    // A temporary render texture of that size (depth format 2, colour
    // format 0, not a cube map), or null.
    Texture* (*getTempBuffer)(int width, int height);
    void (*releaseTempBuffer)(Texture* texture);
    // Copies a rectangle of the current target into the texture.
    void (*grabScreenRect)(Texture* texture, int x, int y, int width, int height);
    // Makes the texture the global sheet's texture property of that ID with
    // an identity placement and answers its environment (the render
    // textures' own way); while null the pass writes the global sheet itself.
    TexEnv* (*bindGlobalTexture)(Texture* texture, int propertyID);
};
// Returns the previous hooks.
GrabPassHooks SetGrabPassHooks(const GrabPassHooks& hooks);

// Gives every grab texture back to the temporary pool (after each camera).
void ReleaseGrabTextures();
// Forgets them without giving them back (the pool is gone already).
void ResetGrabTextures();
} // namespace Vorlex
