/*
 * Carries a pass from its parsed tags through the device test and channel setup to being applied
 * for drawing. IsSupported obtains the texture combiners without which ApplyPass refuses a normal
 * pass, and SetupChannels prepares the bindings that ApplyPass returns. Live passes form a linked
 * list, so that one callback can strip them of device objects when a device leaves; MakeCombiners
 * restores these on the next device. Grab passes share the textures held in this file's globals
 * until ReleaseGrabTextures or ResetGrabTextures empties them.
 */
#include "External/vorlex/Library/pass.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/PropertyLookup.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Vorlex
{
namespace
{
const int kInvalidLightModeLine = 446;

// The index is the PassLightMode value, so the order must follow that enum. The assertion below
// checks only the number of names, not their order.
const char* const kLightModeNames[] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
};
static_assert(sizeof(kLightModeNames) / sizeof(kLightModeNames[0]) == kLightModeCount, "one name per light mode");

int gLivePasses = 0;
Pass* gFirstLivePass = nullptr;
// The entries start as null, and the code tests the one it needs before each call.
GrabPassHooks gGrabHooks = {};

// The grab textures of the camera being rendered: the one of unnamed grab
// passes, and one per texture name.
Texture* gUnnamedGrabTexture = nullptr;
// An entry may hold a null texture, which means that the pool had none to give when the name was
// first grabbed.
std::vector<std::pair<int, Texture*>> gNamedGrabTextures;

const char* TagValue(const ShaderTagMap& tags, const char* name)
{
    ShaderTagMap::const_iterator it = tags.find(GetShaderTagID(name));
    return it != tags.end() ? GetShaderTagName(it->second) : nullptr;
}

// The texture-coordinate generation of a texture property; 0 when no
// environment is found.
int TexGenModeOf(const PropertySheet* sheet, int propertyID)
{
    int dimension, texGen;
    LookupTexEnvMode(sheet, propertyID, &dimension, &texGen);
    return texGen < 0 ? 0 : texGen;
}

// Stage (or sampler) i reads the normal for sphere and cube generation,
// nothing for object-linear generation, and the first uv set otherwise.
void BindStageCoordinates(ChannelAssigns& channels, int texGen, int index)
{
    // The index picks the target and not the source: stage 2 without generation feeds
    // kVertexCompTexCoord0 + 2 from the first uv set.
    switch (texGen)
    {
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        break;
    case kTexGenObject:
        break;
    default:
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + index);
        break;
    }
}

void ReleaseGrabTexture(Texture* texture)
{
    if (texture != nullptr && gGrabHooks.releaseTempBuffer != nullptr)
        gGrabHooks.releaseTempBuffer(texture);
}

Texture* TakeGrabTexture(int width, int height)
{
    return gGrabHooks.getTempBuffer != nullptr ? gGrabHooks.getTempBuffer(width, height) : nullptr;
}

int RoundToPixel(float value)
{
    // Using floor keeps the rounding even below zero: -1.2 becomes floor(-0.7) = -1, where a plain
    // cast of -0.7 would give 0.
    return int(std::floor(value + 0.5f));
}
} // namespace

const char* GetLightModeName(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModeNames[lightMode] : "";
}

// The creator holds the first reference and must Release it. The new pass goes to the head of the
// live list, where ForgetDeviceObjects will find it.
Pass::Pass(int passKind)
    : refCount(1), kind(passKind), stageCount(0), combiners(nullptr), lightModeAndOptions(0), grabTextureName(-1),
      m_StateObjectsLeft(false), m_CombinersAsked(false),
      m_AskNextDevice(false), m_PreviousLive(nullptr), m_NextLive(gFirstLivePass)
{
    ++gLivePasses;
    if (gFirstLivePass != nullptr)
        gFirstLivePass->m_PreviousLive = this;
    gFirstLivePass = this;
    // The same static function is registered for every pass. It walks the whole list and only ever
    // raises the two retry flags, so running it again undoes nothing.
    AddGfxDeviceLeavingCallback(&Pass::ForgetDeviceObjects);
}

Pass::~Pass()
{
    // Combiners are always the current device's: a leaving one takes them.
    if (combiners != nullptr && GetGfxDevicePtr() != nullptr)
        GetGfxDevice().DeleteTextureCombiners(combiners);
    ReleaseShaderStatePrograms(state);
    if (m_PreviousLive != nullptr)
        m_PreviousLive->m_NextLive = m_NextLive;
    else
        gFirstLivePass = m_NextLive;
    if (m_NextLive != nullptr)
        m_NextLive->m_PreviousLive = m_PreviousLive;
    --gLivePasses;
}

// Records what has to be made again, since the next device does not exist yet. State objects and
// combiners have separate flags because a pass can have one without the other.
void Pass::ForgetDeviceObjects()
{
    // The leaving device is still the current one.
    for (Pass* pass = gFirstLivePass; pass != nullptr; pass = pass->m_NextLive)
    {
        ShaderState& state = pass->state;
        if (state.blendState != nullptr || state.depthState != nullptr || state.rasterState != nullptr)
        {
            ForgetShaderStateObjects(state);
            pass->m_StateObjectsLeft = true;
        }
        if (pass->combiners != nullptr)
            GetGfxDevice().DeleteTextureCombiners(pass->combiners);
        pass->combiners = nullptr;
        // Having asked is what counts, not having received: a pass that this device refused has
        // null combiners but still gets another try on the next one.
        if (pass->m_CombinersAsked)
            pass->m_AskNextDevice = true;
        pass->m_CombinersAsked = false;
    }
}

// The count is a plain int, so Retain and Release must not run on two threads at once. The caller
// must not touch the pass after giving up its reference.
void Pass::Release()
{
    if (--refCount == 0)
        delete this;
}

int Pass::GetLiveCount()
{
    return gLivePasses;
}

int Pass::ParseTags()
{
    // Without a LIGHTMODE tag the mode follows the lighting state, so that state must be filled in
    // before this call.
    int lightMode = state.lighting ? kLightModeVertex : kLightModeAlways;
    if (const char* value = TagValue(tags, "LIGHTMODE"))
    {
        lightMode = -1;
        for (int mode = 0; mode < kLightModeCount && lightMode < 0; ++mode)
            if (strcasecmp(value, kLightModeNames[mode]) == 0)
                lightMode = mode;
        if (lightMode < 0)
        {
            ErrorStringAtLine(std::string("Invalid lightMode: ") + value, kInvalidLightModeLine);
            // An unknown name is reported and the pass then counts as untagged and unlit, whatever
            // its lighting state.
            lightMode = kLightModeAlways;
        }
    }
    uint32_t options = 0;
    // The option is found anywhere in the text and in any case; other options are ignored.
    if (const char* value = TagValue(tags, "REQUIREOPTIONS"))
        if (ToUpperString(value).find("SOFTVEGETATION") != std::string::npos)
            options = kPassOptionSoftVegetation;
    // ForwardBase (4) with soft vegetation gives 4 * 65536 + 1 = 262145, and GetLightMode shifts
    // that back to 4.
    lightModeAndOptions = uint32_t(lightMode) * 65536u + options;
    return lightMode;
}

bool Pass::IsSupported(const PropertySheet* sheet)
{
    // The grab texture takes the size of the render target or camera area, which need not be a
    // power of two.
    if (kind == kPassGrab)
        return gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.npotSupport > 0;
    if (kind == kPassUse)
        return false;
    // Without a fixed-function pipeline nothing can stand in for a missing vertex or fragment
    // program.
    if (!gGraphicsCaps.hasFixedFunction && (state.vertexProgram() == nullptr || state.fragmentProgram() == nullptr))
        return false;
    if (!IsShaderStateSupported(state))
        return false;
    // Subshader copies share their passes, so the same pass can be tested more than once; it keeps
    // the combiners it has instead of having a second set made.
    if (combiners != nullptr)
        return true;
    return MakeCombiners(sheet);
}

bool Pass::MakeCombiners(const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    // The state objects come back before the combiners, since ApplyPass goes on to apply the state
    // as soon as this call succeeds.
    if (m_StateObjectsLeft)
    {
        InternShaderState(state, device);
        m_StateObjectsLeft = false;
    }
    // Clearing m_AskNextDevice even when the device refuses keeps ApplyPass from asking the same
    // device again on every draw.
    m_CombinersAsked = true;
    m_AskNextDevice = false;
    // During the first support test SetupChannels has not run yet, so the channel map holds only
    // explicit bindings. The default colour binding depends on colorMaterial, which is why that is
    // tested here as well.
    const bool vertexColorReachesCombiners = state.lighting || state.vertexProgram() != nullptr ||
                                             (channels.GetTargetMap() & (1u << kVertexCompColor)) != 0 ||
                                             state.colorMaterial != kColorMatDisabled;
    combiners = device.CreateTextureCombiners(stageCount, stages.get(), sheet, vertexColorReachesCombiners,
                                              state.separateSpecular);
    return combiners != nullptr;
}

void Pass::SetupChannels(ChannelAssigns& accumulator, const PropertySheet* sheet)
{
    // An empty map means that the shader declared no bindings. The defaults are stored in the pass
    // itself, so a shared pass that comes here again finds the map filled and does not build them
    // twice.
    if (channels.GetTargetMap() == 0)
    {
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        if (state.lighting)
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        if (state.colorMaterial != kColorMatDisabled)
            channels.Bind(kShaderChannelColor, kVertexCompColor);
        for (int i = 0; i < stageCount; ++i)
            BindStageCoordinates(channels, TexGenModeOf(sheet, stages[i].texturePropertyID), i);
        ProgramVariantSet* fragment = state.fragmentProgram();
        // A fragment program alone leaves the coordinates to the fixed-function vertex stage, so
        // its textures need bindings just as texture stages do. All variants are visited, because
        // the bindings are stored once for the pass and not per variant.
        if (fragment != nullptr && state.vertexProgram() == nullptr)
        {
            for (int v = 0; v < fragment->GetCount(); ++v)
            {
                const GpuProgramParameters* params = fragment->GetProgram(v)->GetParams();
                if (params == nullptr)
                    continue;
                for (size_t j = 0; j < params->textureParams.size(); ++j)
                    BindStageCoordinates(channels, TexGenModeOf(sheet, params->textureParams[j].nameID), int(j));
            }
        }
    }
    else if (state.vertexProgram() != nullptr)
    {
        // The general texture-coordinate target is only expanded for fixed-function stages; with a
        // vertex program the other explicit bindings stay as declared.
        channels.Unbind(kVertexCompTexCoord);
    }
    else if (channels.GetTargetMap() & (1u << kVertexCompTexCoord))
    {
        // The one declared source is spread over the stages that generate no coordinates. Example:
        // with the second uv set as source and two such stages, kVertexCompTexCoord0 and the
        // target after it both read that set. The source has to be read before the general target
        // is unbound below.
        const int source = channels.GetSourceForTarget(kVertexCompTexCoord);
        for (int i = 0; i < stageCount; ++i)
        {
            const TexEnv* env = sheet != nullptr ? sheet->GetTexEnv(stages[i].texturePropertyID) : nullptr;
            if (env != nullptr && env->texGenMode == kTexGenNone)
                channels.Bind(source, kVertexCompTexCoord0 + i);
        }
        channels.Unbind(kVertexCompTexCoord);
    }
    accumulator.MergeFrom(channels);
}

const ChannelAssigns* Pass::ApplyPass(const PropertySheet* sheet)
{
    if (kind == kPassUse)
        return nullptr;
    if (kind == kPassGrab)
    {
        ApplyGrabPass();
        return nullptr;
    }
    // The device may not be handed a pass without combiners. A pass an
    // earlier device made or refused them for asks this one.
    if (combiners == nullptr && !(m_AskNextDevice && MakeCombiners(sheet)))
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    ApplyShaderState(state, sheet, device);
    // Combiners matter only when no program took over the drawing, and the device can tell that
    // only after the state, with its programs, has been applied.
    if (!device.IsShaderActive())
        device.SetTextureCombiners(combiners, sheet);
    // The result points into the pass, so the caller must not keep it beyond the life of the pass.
    return &channels;
}

// Makes sure that a screen copy exists, then binds it as a global texture with projected
// coordinates. A return before the binding leaves the earlier global texture in place.
void Pass::ApplyGrabPass()
{
    GrabPassCamera camera;
    if (gGrabHooks.getCurrentCamera == nullptr || !gGrabHooks.getCurrentCamera(camera))
        return;
    int width, height;
    if (gGrabHooks.getActiveRenderTextureSize == nullptr || !gGrabHooks.getActiveRenderTextureSize(&width, &height))
    {
        // Adding 0.5 before the cast rounds to the nearest pixel, so a width of 1279.6 becomes
        // 1280.
        width = int(camera.pixelRect[2] + 0.5f);
        height = int(camera.pixelRect[3] + 0.5f);
    }

    Texture* texture = nullptr;
    bool grab = false;
    if (grabTextureName == -1)
    {
        // An unnamed grab copies the screen anew each time it is applied. The old texture goes
        // back first, so the pool may hand out the same one again.
        ReleaseGrabTexture(gUnnamedGrabTexture);
        gUnnamedGrabTexture = texture = TakeGrabTexture(width, height);
        grab = true;
    }
    else
    {
        std::pair<int, Texture*>* entry = nullptr;
        for (std::pair<int, Texture*>& named : gNamedGrabTextures)
            if (named.first == grabTextureName)
                entry = &named;
        if (entry != nullptr && entry->second != nullptr)
        {
            // A named texture that is already filled is reused without a copy, so later passes
            // with that name see the screen as it was at the first grab.
            texture = entry->second;
        }
        else
        {
            // A name whose texture could not be taken before tries again
            // and copies then, so that no pass samples an empty texture.
            texture = TakeGrabTexture(width, height);
            if (entry != nullptr)
                entry->second = texture;
            else
                gNamedGrabTextures.push_back(std::make_pair(grabTextureName, texture));
            grab = true;
        }
    }
    if (texture == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    if (grab)
    {
        if (gGrabHooks.grabScreenRect != nullptr)
            gGrabHooks.grabScreenRect(texture, RoundToPixel(camera.pixelRect[0]), RoundToPixel(camera.pixelRect[1]),
                                      RoundToPixel(camera.pixelRect[2]), RoundToPixel(camera.pixelRect[3]));
        // A negative y marks the image as upside down for shaders that read the texel size: 0.25
        // becomes -0.25. Testing for a positive value keeps a texture that comes back from the
        // pool already negated from being turned positive again.
        if (!device.usesOpenGLConventions && texture->GetTexelSize().y > 0.0f)
        {
            Vector2f texel = texture->GetTexelSize();
            texel.y = -texel.y;
            texture->SetTexelSize(texel);
        }
    }

    texture->SetFilterMode(kTexFilterBilinear);
    const int propertyID = grabTextureName != -1 ? grabTextureName : GetShaderPropertyID("_GrabTexture");
    TexEnv* env = nullptr;
    if (gGrabHooks.bindGlobalTexture != nullptr)
    {
        env = gGrabHooks.bindGlobalTexture(texture, propertyID);
    }
    else if (PropertySheet* global = GetGlobalProperties())
    {
        env = global->SetTexture(propertyID, texture);
        if (env != nullptr)
            env->ResetPlacement();
    }
    if (env == nullptr)
        return;

    // Scale and offset of 0.5 take clip coordinates from -1..1 to 0..1: x = -1 gives 0 and x = 1
    // gives 1. With the negative factor y runs the other way, so that y = 1 gives 0 and y = -1
    // gives 1.
    const float flipY = (device.ReadbackNeedsVerticalFlip() || device.usesOpenGLConventions) ? 0.5f : -0.5f;
    Matrix4x4f toTexture(Matrix4x4fIdentityTag{});
    toTexture[0] = 0.5f;
    toTexture[5] = flipY;
    toTexture[10] = 0.5f;
    toTexture[12] = 0.5f;
    toTexture[13] = 0.5f;
    toTexture[14] = 0.5f;
    Matrix4x4f matrix;
    MultiplyMatrices4x4(&toTexture, &camera.projection, &matrix);
    env->SetMatrix(matrix.GetPtr());
    // Eye-linear generation feeds in eye-space positions, which is why the matrix includes the
    // camera projection.
    env->SetTexGenMode(kTexGenEyeLinear);
}

// Grab textures still held are given back through whichever hooks are installed at that time, so
// call ReleaseGrabTextures before switching to another pool.
GrabPassHooks SetGrabPassHooks(const GrabPassHooks& hooks)
{
    GrabPassHooks previous = gGrabHooks;
    gGrabHooks = hooks;
    return previous;
}

// Clearing the names as well makes the next camera's first grab of a name copy the screen again
// instead of reusing this camera's image.
void ReleaseGrabTextures()
{
    ReleaseGrabTexture(gUnnamedGrabTexture);
    gUnnamedGrabTexture = nullptr;
    for (const std::pair<int, Texture*>& named : gNamedGrabTextures)
        ReleaseGrabTexture(named.second);
    gNamedGrabTextures.clear();
}

void ResetGrabTextures()
{
    gUnnamedGrabTexture = nullptr;
    gNamedGrabTextures.clear();
}
} // namespace Vorlex
