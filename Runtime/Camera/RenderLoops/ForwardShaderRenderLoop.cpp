/*
 * Draws the entries of a render queue with forward lighting, or with vertex lighting where a
 * shader has no forward subshader. Prepare fills one info record per entry, a light block for each
 * usable one and a sorted list of pass records. Draw walks that list, finds the entry and its info
 * by the record's object index, and collects geometry in a batch until the state changes. The
 * light blocks are referred to by offset while they are being built and by pointer while drawing,
 * so Prepare must finish before Draw starts.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include <cmath>
#include <cstring>

#include "External/vorlex/Library/SubShader.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ObjectSetup.h"
#include "Runtime/Camera/RenderLoops/ObjectLightmaps.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
enum { kLightDataInitialCapacity = 8192 };
// Room for the batch of a typical queue before it has to grow.
enum { kBatchReservedEntries = 128 };

// The per-pixel-lighting answer of a forward subshader: whether it has an
// additive pass to draw pixel lights with.
bool SubShaderLightsPerPixel(const Vorlex::SubShader& subShader)
{
    return subShader.hasForwardAdd;
}

// A vertex-lit subshader uses its Always passes plus one of three light modes: Vertex without a
// lightmap, VertexLM with one, VertexLMRGBM with one on a device that uses RGBM. A forward
// subshader uses Always and ForwardBase passes, and ForwardAdd only when the object has pixel
// lights to draw with it.
bool IsForwardPassSelected(int lightMode, bool vertexSubShader, bool lightmapped, bool rgbm, bool hasPixelLights)
{
    using namespace Vorlex;
    if (vertexSubShader)
    {
        switch (lightMode)
        {
        case kLightModeAlways: return true;
        case kLightModeVertex: return !lightmapped;
        case kLightModeVertexLM: return lightmapped && !rgbm;
        case kLightModeVertexLMRGBM: return lightmapped && rgbm;
        default: return false;
        }
    }
    switch (lightMode)
    {
    case kLightModeAlways:
    case kLightModeForwardBase: return true;
    case kLightModeForwardAdd: return hasPixelLights;
    default: return false;
    }
}

// Used when the level has no light manager: no lights, no ambient.
void AppendUnlitBlock(LightDataBuffer& output)
{
    // Zeroed counts and a null main light let the drawing code read this block like any other,
    // with no special case.
    ForwardLightsBlock block;
    std::memset(&block, 0, sizeof(block));
    // Fades of 1 mean unfaded; zero would be fully faded.
    block.fadeA = 1.0f;
    block.fadeB = 1.0f;
    output.Append(&block, sizeof(block));
}
} // namespace

bool EqualForwardLightBlocks(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    // A missing block equals nothing, not even another missing one. Draw relies on this for its
    // first pass.
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    // Compares light pointers, in order: the same lights listed differently count as different.
    // The counts were matched above, so both lists have this length.
    const int lightCount = a->pixelLightCount + a->vertexLightCount;
    if (std::memcmp(a->GetLights(), b->GetLights(), sizeof(Light*) * lightCount) != 0)
        return false;
    if (std::memcmp(a->sh, b->sh, sizeof(a->sh)) != 0)
        return false;
    return std::fabs(a->fadeA - b->fadeA) < 1e-6f && std::fabs(a->fadeB - b->fadeB) < 1e-6f;
}

bool EqualForwardPassStates(const ForwardPassState& a, const ForwardPassState& b)
{
    return a.transformType == b.transformType && a.material == b.material && a.shader == b.shader &&
           a.subshaderIndex == b.subshaderIndex && a.lightMode == b.lightMode && a.passIndex == b.passIndex &&
           EqualForwardLightBlocks(a.lights, b.lights) && std::fabs(a.invScale - b.invScale) < 1e-6f &&
           a.lightmapIndex == b.lightmapIndex && a.lightmapST == b.lightmapST;
}

void SetNoShadowsKeywords()
{
    g_ShaderKeywords.Enable(kKeywordShadowsOff);
    for (int keyword : { kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsSoft,
                         kKeywordShadowsSplitSpheres, kKeywordShadowsNative })
        g_ShaderKeywords.Disable(keyword);
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop(RenderLoop& context)
    : m_Context(&context)
    , m_Objects(nullptr)
    , m_LightData(kLightDataInitialCapacity)
    , m_VertexLightData(kLightDataInitialCapacity)
    , m_Batch(kBatchReservedEntries)
{
}

// The container is kept by pointer, not copied. The object indices in the passes refer to it, so
// it must stay unchanged until drawing ends.
void ForwardShaderRenderLoop::PerformRendering(RenderObjectDataContainer& objects, bool opaqueSorting, bool forceFlush)
{
    m_Objects = &objects;
    Prepare(opaqueSorting);
    Draw(forceFlush);
}

void ForwardShaderRenderLoop::Prepare(bool opaqueSorting)
{
    // What the quality level and the device allow.
    const uint32_t featureMask = GetQualityPassOptions();
    const int pixelLightCount = GetQualityPixelLightCount();
    const bool rgbm = DeviceUsesRGBMLightmaps();
    // The buffers keep their capacity.
    m_ObjectInfo.clear();
    // Drops the blocks of the previous call, so offsets and references taken from them are no
    // longer valid.
    m_LightData.clear();
    m_VertexLightData.clear();
    m_Passes.clear();

    const LightManager* lightManager = GetLightManagerPtr();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);

    // One info record per entry, so that a pass finds its object's by
    // the entry's index; an entry without a usable subshader keeps -1.
    const int objectCount = int(m_Objects->size());
    m_ObjectInfo.resize(objectCount);
    for (int n = 0; n < objectCount; ++n)
    {
        const RenderObjectData& object = (*m_Objects)[n];
        ForwardObjectInfo& info = m_ObjectInfo[n];
        info.invScale = object.visibleNode->invScale;
        // An entry that keeps -1 here gets no pass record, so Draw never looks up a light block
        // for it.
        info.lightBlockOffset = -1;
        info.subshaderIndex = -1;
        Vorlex::IntShader* parsed = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
        if (parsed == nullptr)
            continue;
        const BaseRenderer& renderer = *object.visibleNode->handle->owner;
        // Lightmapped by index alone.
        const bool lightmapped = renderer.IsLightmapped();
        // The forward subshader, else the vertex-lit one for the lightmap state.
        int subshaderIndex = parsed->GetActiveSubShaderIndex(Vorlex::kRenderPathForward);
        // The fallback is decided per object, so forward and vertex-lit entries can share one
        // queue.
        const bool vertexSubShader = subshaderIndex == -1;
        if (vertexSubShader)
            subshaderIndex = parsed->GetActiveSubShaderIndex(lightmapped ? Vorlex::kRenderPathVertexLitLightmapped
                                                                         : Vorlex::kRenderPathVertexLit);
        if (subshaderIndex == -1)
            continue;
        const Vorlex::SubShader& subShader = *parsed->GetSubShader(subshaderIndex);
        // The object's light block.
        info.subshaderIndex = subshaderIndex;
        // The block about to be appended starts at the current end. An offset is stored because
        // the buffer may move when later objects make it grow.
        info.lightBlockOffset = int(m_LightData.size());
        // A forward subshader without an additive pass could not draw pixel lights, so the light
        // manager is told to give it none.
        const bool noPixelLights = !vertexSubShader && !SubShaderLightsPerPixel(subShader);
        if (lightManager != nullptr)
            lightManager->SetupForwardObjectLights(*object.visibleNode, lightmapped, vertexSubShader, pixelLightCount,
                                                   noPixelLights, ambient, m_LightData, m_VertexLightData);
        else
            AppendUnlitBlock(m_LightData);
        // Read back from the block just written, so this has to follow the light setup.
        const bool hasPixelLights = GetLightBlock(info).pixelLightCount != 0;
        // The passes that apply: first, and several when there are.
        uint32_t selected[256];
        // Passes are collected before any is recorded, because the multi-pass bit of the first one
        // depends on how many follow.
        int selectedCount = 0;
        const int passCount = subShader.GetValidPassCount();
        // The limit of 256 fits both the array and the record, whose pass index has the 8 bits
        // below the light mode.
        for (int p = 0; p < passCount && p < 256; ++p)
        {
            const Vorlex::Pass& pass = *subShader.GetPass(p);
            const uint32_t requirements = pass.lightModeAndOptions & 0xFFFFu;
            // One required option missing from the mask rules the pass out: requirements 3 against
            // a mask of 1 leave 2, so the pass is skipped.
            if ((requirements & ~featureMask) != 0)
                continue;
            const int lightMode = pass.GetLightMode();
            // Pass 2 with light mode 4 is stored as 0x402.
            if (IsForwardPassSelected(lightMode, vertexSubShader, lightmapped, rgbm, hasPixelLights))
                selected[selectedCount++] = uint32_t(p) | (uint32_t(lightMode) << kForwardPassLightModeShift);
        }
        for (int i = 0; i < selectedCount; ++i)
        {
            // Of two selected passes the first gets both flags and the second only the multi-pass
            // one, so 0x402 becomes 0x3000402 when it comes first.
            uint32_t data = selected[i];
            if (i == 0)
                data |= kForwardPassFirstBit;
            if (selectedCount >= 2)
                data |= kForwardPassMultiBit;
            m_Passes.push_back(ForwardPass{n, data});
        }
    }
    // Sorted for the queue.
    SortRenderPasses<kForwardPassFirstBit>(m_Passes, m_Objects->data(), opaqueSorting);
}

void ForwardShaderRenderLoop::Draw(bool forceFlush)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettingsPtr();
    // No shadows; the camera's view; nothing remembered.
    SetNoShadowsKeywords();
    device.SetViewMatrix(m_Context->m_WorldToCamera.GetPtr());
    // The zeroed state has no light block, so the first pass compares unequal and its state is
    // recorded.
    ForwardPassState previous = {};
    previous.lightmapIndex = -1;
    // The renderables are walked from their smallest key.
    int currentQueue = m_Context->m_QueueIndexMin;
    // One cursor serves the whole walk, so the calls below continue from where the last one
    // stopped.
    RenderableCursor renderables(!m_Context->m_DontRenderRenderables);

    for (const ForwardPass& forwardPass : m_Passes)
    {
        const RenderObjectData& object = (*m_Objects)[forwardPass.objectIndex];
        const ForwardObjectInfo& info = m_ObjectInfo[forwardPass.objectIndex];
        SceneSlot& node = *object.visibleNode;
        BaseRenderer& renderer = *node.handle->owner;
        // Renderables of the queues passed go before this one's entries.
        if (object.queueIndex > currentQueue)
        {
            // The pending geometry belongs to an earlier queue and has to be drawn before the
            // renderables that follow it.
            m_Batch.Flush();
            renderables.SkipBelow(m_Context->m_QueueIndexMin);
            // When an entry at queue 3000 follows entries at 2000, a projector registered at 2501
            // is drawn here, between them.
            renderables.DrawBelow(object.queueIndex);
            currentQueue = object.queueIndex;
        }
        // The state that decides on batching.
        const ForwardLightsBlock& lights = GetLightBlock(info);
        ForwardPassState state;
        state.transformType = node.transformType;
        state.invScale = info.invScale;
        state.material = object.material;
        state.shader = object.shader;
        state.subshaderIndex = info.subshaderIndex;
        // Undoes the packing: 0x3000402 shifted right by 8 and masked gives 4, with the flag bits
        // cut off.
        state.lightMode = int((forwardPass.data >> kForwardPassLightModeShift) & 0xFFu);
        state.passIndex = PassIndexOf(forwardPass.data);
        // Pointing into the light buffer is possible because nothing is appended while drawing, so
        // the copy in the previous state stays valid too.
        state.lights = &lights;
        state.lightmapIndex = renderer.GetLightmapIndex();
        state.lightmapST = GetObjectLightmapTilingOffset(renderer, object.staticBatchIndex);
        // Several passes of one object, and additive lights, draw the
        // same geometry again: they never join a batch.
        const bool multiPass = (forwardPass.data & kForwardPassMultiBit) != 0;
        // Flushing comes before the ambient, light and keyword changes below, so geometry already
        // collected is not drawn with the next object's state. The multi-pass and forced flushes
        // apply only to entries whose static batch index is 0; others flush for an additive pass
        // or a changed state.
        if ((object.staticBatchIndex == 0 && (multiPass || forceFlush)) ||
            state.lightMode == Vorlex::kLightModeForwardAdd || !EqualForwardPassStates(state, previous))
        {
            m_Batch.Flush();
            previous = state;
        }
        // Ambient and the object's scale.
        if (settings != nullptr)
            settings->SetupAmbient();
        SetObjectScaleOnDevice(info.invScale);
        // The renderer's own properties for the slot.
        if (renderer.ApplyCustomProperties(object.materialIndex))
        {
            m_Batch.Flush();
            // No entry with a material can match a null one, so the next pass flushes and does not
            // inherit this renderer's properties.
            previous.material = nullptr;
        }
        // Lights, lightmaps and the pass by light mode.
        Vorlex::Pass* pass = object.shader->GetIntShader()->GetSubShader(info.subshaderIndex)->GetPass(state.passIndex);
        switch (state.lightMode)
        {
        case Vorlex::kLightModeAlways:
        {
            device.DisableLights(0);
            SetupObjectLightmaps(state.lightmapIndex, state.lightmapST, false);
            // A null result means that the pass could not be set, and nothing is added for it.
            if (object.material->SetPassWithShader(state.passIndex, object.shader, info.subshaderIndex) != nullptr)
                m_Batch.Add(&renderer, object.subsetIndex, pass, node.worldMatrix, node.transformType);
            break;
        }
        case Vorlex::kLightModeVertex:
        case Vorlex::kLightModeVertexLM:
        case Vorlex::kLightModeVertexLMRGBM:
        {
            // Each node's world matrix travels with its batch entry, so the device's own is set to
            // identity before the lights are set up.
            device.SetWorldMatrix(IdentityMatrix4x4.GetPtr());
            // Vertex-lit passes also ask for the lightmap matrix; the other light modes use only
            // the tiling and offset vector.
            SetupObjectLightmaps(state.lightmapIndex, state.lightmapST, true);
            SetupVertexLights(lights.vertexLightCount, lights.GetLights());
            if (object.material->SetPassWithShader(state.passIndex, object.shader, info.subshaderIndex) != nullptr)
                m_Batch.Add(&renderer, object.subsetIndex, pass, node.worldMatrix, node.transformType);
            break;
        }
        case Vorlex::kLightModeForwardBase:
        {
            device.SetWorldMatrix(IdentityMatrix4x4.GetPtr());
            SetupForwardBaseLights(lights);
            SetupObjectLightmaps(state.lightmapIndex, state.lightmapST, false);
            if (object.material->SetPassWithShader(state.passIndex, object.shader, info.subshaderIndex) != nullptr)
                m_Batch.Add(&renderer, object.subsetIndex, pass, node.worldMatrix, node.transformType);
            // Returns the shadow keywords to off after the main light's setup, so the next pass
            // starts from the same state.
            SetNoShadowsKeywords();
            break;
        }
        case Vorlex::kLightModeForwardAdd:
        {
            Light* const* pixelLights = lights.GetPixelLights();
            // Draws the whole subset once per pixel light, directly and not through the batch,
            // since the light changes between the draws.
            for (int j = 0; j < lights.pixelLightCount; ++j)
            {
                // Only the last pixel light is faded: three lights get strengths 1, 1 and fadeA.
                const bool last = j == lights.pixelLightCount - 1;
                SetupForwardAddLight(pixelLights[j], last ? lights.fadeA : 1.0f);
                const ChannelAssigns* channels =
                    object.material->SetPassWithShader(state.passIndex, object.shader, info.subshaderIndex);
                if (channels == nullptr)
                    continue;
                // Without a batch to carry the world matrix, it is set on the device here.
                ApplyObjectTransformToDevice(node.worldMatrix, node.transformType);
                renderer.Render(object.subsetIndex, *channels);
            }
            break;
        }
        default:
            break;
        }
    }
    // The last batch; no shadows.
    m_Batch.Flush();
    SetNoShadowsKeywords();
    // The renderables left in the range.
    renderables.SkipBelow(m_Context->m_QueueIndexMin);
    // Runs even when there are no passes, so an empty queue still draws the renderables in its
    // range.
    renderables.DrawBelow(m_Context->m_QueueIndexMax);
    // The camera's view again.
    device.SetViewMatrix(m_Context->m_WorldToCamera.GetPtr());
}
