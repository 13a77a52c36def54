/*
 * Draws one queue with the vertex-lit passes of its shaders, joining neighbouring entries into
 * batches where it can. Prepare picks a subshader, a light list and the passes for each entry and
 * sorts the pass records; Draw walks them, compares each with the state last set up, and either
 * adds it to the running batch or sets the device up anew. The two steps share the info, light and
 * pass arrays, which refer to the queue by index, so the queue must not change between them.
 * Renderables from the render manager are drawn in between, by queue number.
 */
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include <cmath>
#include <cstring>

#include "External/vorlex/Library/SubShader.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ObjectSetup.h"
#include "Runtime/Camera/RenderLoops/ObjectLightmaps.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
enum { kLightDataInitialCapacity = 8192 };
// Room for the batch of a typical queue before it has to grow.
enum { kBatchReservedEntries = 128 };

// Everything that must match for two neighbouring passes to share one device set-up. A new
// per-object value that the set-up depends on has to be added here and in EqualStates, or a batch
// would draw with the first entry's value.
struct VertexLitPassState
{
    int transformType;
    float invScale;
    Zorva::Material* material;
    Shader* shader;
    // Points into m_LightData, which stays untouched while Draw runs, so the previous state's
    // pointer remains good.
    const VertexLitLightsBlock* lights;
    int subshaderIndex;
    int passIndex;
    int lightmapIndex;
    Vector4f lightmapST;
};

bool EqualLightLists(const VertexLitLightsBlock* a, const VertexLitLightsBlock* b)
{
    // A null list equals nothing, not even another null, so the first record never matches the
    // zeroed previous state. The light pointers are compared in order: the same two lights swapped
    // count as different.
    return a != nullptr && b != nullptr && a->lightCount == b->lightCount &&
           std::memcmp(a->GetLights(), b->GetLights(), sizeof(Light*) * a->lightCount) == 0;
}

bool EqualStates(const VertexLitPassState& a, const VertexLitPassState& b)
{
    // The inverse scale has a small tolerance, so rounding does not split a batch: 0.5 and
    // 0.5000001 match, 0.5 and 0.50001 do not.
    return a.transformType == b.transformType && a.material == b.material && a.shader == b.shader &&
           EqualLightLists(a.lights, b.lights) && a.subshaderIndex == b.subshaderIndex && a.passIndex == b.passIndex &&
           std::fabs(a.invScale - b.invScale) < 1e-6f && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapST == b.lightmapST;
}

// Lightmapped only when the level's lightmap settings hold a lightmap at
// the renderer's index.
bool HasLevelLightmap(int lightmapIndex)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // The sign is tested before the cast to size_t, where -1 would turn into a huge index.
    return settings != nullptr && lightmapIndex >= 0 && size_t(lightmapIndex) < settings->GetLightmaps().size() &&
           settings->GetLightmaps()[lightmapIndex].m_Lightmap.Dereference() != nullptr;
}

// At most one of the three vertex modes applies to an object. With a lightmap and RGBM, the Always
// and VertexLMRGBM passes are drawn while Vertex and VertexLM are left out.
bool IsVertexLitPassSelected(int lightMode, bool lightmapped, bool rgbm)
{
    switch (lightMode)
    {
    case Vorlex::kLightModeAlways: return true;
    case Vorlex::kLightModeVertex: return !lightmapped;
    case Vorlex::kLightModeVertexLM: return lightmapped && !rgbm;
    case Vorlex::kLightModeVertexLMRGBM: return lightmapped && rgbm;
    default: return false;
    }
}

// Renderables draw with the device's combiners applied afresh.
class CombinerCachingPaused
{
public:
    CombinerCachingPaused() { SetVertexLitLoopActive(false); }
    // Switches caching on again without looking at the earlier state, so this belongs only in the
    // part of Draw where caching is on.
    ~CombinerCachingPaused() { SetVertexLitLoopActive(true); }
};
} // namespace

// The render loop is still being built when this runs, so its address is kept and nothing is read
// through it.
VertexLitRenderLoop::VertexLitRenderLoop(RenderLoop& context)
    : m_Context(&context)
    , m_Objects(nullptr)
    , m_LightData(kLightDataInitialCapacity)
    , m_LightData2(kLightDataInitialCapacity)
    , m_Batch(kBatchReservedEntries)
{
}

// Called once per queue, and each call rebuilds the shared arrays, so nothing prepared for one
// queue carries over to the next.
void VertexLitRenderLoop::PerformRendering(RenderObjectDataContainer& objects, bool opaqueSorting)
{
    m_Objects = &objects;
    Prepare(opaqueSorting);
    Draw();
}

void VertexLitRenderLoop::Prepare(bool opaqueSorting)
{
    // Combiners applied afresh; what the quality level and the device allow.
    GetGfxDevice().ResetCombinerCache();
    const uint32_t featureMask = GetQualityPassOptions();
    const bool rgbm = DeviceUsesRGBMLightmaps();
    m_ObjectInfo.clear();
    m_LightData.clear();
    m_LightData2.clear();
    m_Passes.clear();
    const LightManager* lightManager = GetLightManagerPtr();

    // One info record per entry, -1 for the skipped ones.
    const int objectCount = int(m_Objects->size());
    // Kept the same length as the queue, skipped entries included, so that one object index serves
    // both arrays.
    m_ObjectInfo.resize(objectCount);
    for (int n = 0; n < objectCount; ++n)
    {
        const RenderObjectData& object = (*m_Objects)[n];
        VertexLitObjectInfo& info = m_ObjectInfo[n];
        info.invScale = object.visibleNode->invScale;
        // -1 marks an entry without a list. Draw never uses it as an offset, because an entry
        // skipped below gets no pass records.
        info.lightListOffset = -1;
        info.subshaderIndex = -1;
        Vorlex::IntShader* parsed = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
        if (parsed == nullptr)
            continue;
        // Lightmapped only with a level lightmap at the index.
        const bool lightmapped = HasLevelLightmap(object.visibleNode->handle->owner->GetLightmapIndex());
        // The vertex-lit subshader for the lightmap state.
        const int subshaderIndex = parsed->GetActiveSubShaderIndex(lightmapped ? Vorlex::kRenderPathVertexLitLightmapped
                                                                               : Vorlex::kRenderPathVertexLit);
        // A shader without a vertex-lit subshader for this lightmap state is not drawn by this
        // loop.
        if (subshaderIndex == -1)
            continue;
        const Vorlex::SubShader& subShader = *parsed->GetSubShader(subshaderIndex);
        // The object's light list.
        info.subshaderIndex = subshaderIndex;
        // Taken before the lights are added, so it is where this entry's block begins. An offset
        // is kept because the buffer can still grow for later entries.
        info.lightListOffset = int(m_LightData.size());
        if (lightManager != nullptr)
            lightManager->SetupVertexLitObjectLights(*object.visibleNode, lightmapped, m_LightData, m_LightData2);
        else
        {
            // Draw reads a block for each record, so without a light manager the entry gets an
            // empty one with a count of 0.
            const VertexLitLightsBlock none = {0};
            m_LightData.Append(&none, sizeof(none));
        }
        // The passes that apply: first, and several when there are.
        int selected[256];
        int selectedCount = 0;
        const int passCount = subShader.GetValidPassCount();
        // Stops at 256 because the pass index has only bits 0-7 of the record, and the local array
        // is the same size.
        for (int p = 0; p < passCount && p < 256; ++p)
        {
            const Vorlex::Pass& pass = *subShader.GetPass(p);
            // A pass is dropped if it asks for any option the mask lacks: options 3 with mask 1
            // leave 2, so it is skipped.
            if (((pass.lightModeAndOptions & 0xFFFFu) & ~featureMask) != 0)
                continue;
            if (IsVertexLitPassSelected(pass.GetLightMode(), lightmapped, rgbm))
                selected[selectedCount++] = p;
        }
        for (int i = 0; i < selectedCount; ++i)
        {
            // If passes 0 and 2 were selected, the records are 0 with the first and multi bits,
            // and 2 with the multi bit alone. A single selected pass gets only the first bit.
            uint32_t data = uint32_t(selected[i]);
            if (i == 0)
                data |= kVertexLitPassFirstBit;
            if (selectedCount >= 2)
                data |= kVertexLitPassMultiBit;
            m_Passes.push_back(VertexLitPass{n, data});
        }
    }
    // Sorted for the queue.
    SortRenderPasses<kVertexLitPassFirstBit>(m_Passes, m_Objects->data(), opaqueSorting);
}

// Walks the sorted records and keeps a run going while states match. runCount is 0 for a record
// that starts a run, which gets the full set-up, and higher for those that only join the batch.
void VertexLitRenderLoop::Draw()
{
    GfxDevice& device = GetGfxDevice();
    const RenderSettings* settings = GetRenderSettingsPtr();
    // The camera's view; nothing remembered; combiner caching on.
    device.SetViewMatrix(m_Context->m_WorldToCamera.GetPtr());
    VertexLitPassState previous = {};
    previous.lightmapIndex = -1;
    // Follows the lightmap index separately from the previous state; starting at -1, it causes no
    // extra reset when the first objects have no lightmap.
    int deviceLightmapIndex = -1;
    bool previousSetUp = false;
    SetVertexLitLoopActive(true);
    // Starting at the low end of the range means the first entry of a higher queue brings out the
    // renderables before it.
    int currentQueue = m_Context->m_QueueIndexMin;
    int runCount = 0;
    RenderableCursor renderables(!m_Context->m_DontRenderRenderables);

    for (const VertexLitPass& vertexPass : m_Passes)
    {
        const RenderObjectData& object = (*m_Objects)[vertexPass.objectIndex];
        const VertexLitObjectInfo& info = m_ObjectInfo[vertexPass.objectIndex];
        SceneSlot& node = *object.visibleNode;
        BaseRenderer& renderer = *node.handle->owner;
        // Renderables of the queues passed, with combiner caching off.
        if (object.queueIndex > currentQueue)
        {
            // The batch holds entries of lower queues, which have to reach the device before the
            // renderables that follow them.
            m_Batch.Flush();
            if (renderables.IsActive())
            {
                CombinerCachingPaused paused;
                renderables.SkipBelow(m_Context->m_QueueIndexMin);
                // On reaching queue 3000 this draws keys up to 2999; a renderable with key 3000
                // comes after the entries of that queue.
                renderables.DrawBelow(object.queueIndex);
            }
            currentQueue = object.queueIndex;
            runCount = 0;
        }
        // The state that decides on batching and set-up.
        const VertexLitLightsBlock& lights = *m_LightData.At<VertexLitLightsBlock>(info.lightListOffset);
        VertexLitPassState state;
        state.transformType = node.transformType;
        state.invScale = info.invScale;
        state.material = object.material;
        state.shader = object.shader;
        state.lights = &lights;
        state.subshaderIndex = info.subshaderIndex;
        state.passIndex = PassIndexOf(vertexPass.data);
        state.lightmapIndex = renderer.GetLightmapIndex();
        state.lightmapST = GetObjectLightmapTilingOffset(renderer, object.staticBatchIndex);
        // A new lightmap: the device's combiners afresh.
        if (state.lightmapIndex != deviceLightmapIndex)
        {
            device.ResetCombinerCache();
            deviceLightmapIndex = state.lightmapIndex;
        }
        // A new state ends the batch and the run.
        const bool multiPass = (vertexPass.data & kVertexLitPassMultiBit) != 0;
        // Outside a static batch, an object with several passes gets a set-up for each of them.
        // Members of a static batch may still form a run for one pass, since the sort puts equal
        // passes side by side.
        if ((object.staticBatchIndex == 0 && multiPass) || !EqualStates(state, previous))
        {
            m_Batch.Flush();
            previous = state;
            runCount = 0;
        }
        else
            ++runCount;
        // Ambient and the object's scale.
        device.SetWorldMatrix(IdentityMatrix4x4.GetPtr());
        if (settings != nullptr)
            settings->SetupAmbient();
        SetObjectScaleOnDevice(info.invScale);
        // The run goes on with the pass set up for its first entry.
        Vorlex::Pass* pass = object.shader->GetIntShader()->GetSubShader(info.subshaderIndex)->GetPass(state.passIndex);
        if (renderer.ApplyCustomProperties(object.materialIndex))
        {
            m_Batch.Flush();
            // Custom properties belong to this renderer alone. Queue entries always have a
            // material, so the null makes the next comparison fail and forces a fresh set-up.
            previous.material = nullptr;
        }
        else if (runCount > 0)
        {
            // When the pass that began the run could not be set, the rest of the run is left out
            // as well, since it relies on that set-up.
            if (previousSetUp)
                m_Batch.Add(&renderer, object.subsetIndex, pass, node.worldMatrix, node.transformType);
            continue;
        }
        // The full set-up: lightmaps, lights and the pass.
        SetupObjectLightmaps(state.lightmapIndex, state.lightmapST, true);
        SetupVertexLights(lights.lightCount, lights.GetLights());
        previousSetUp = object.material->SetPassWithShader(state.passIndex, object.shader, info.subshaderIndex) != nullptr;
        // The batch starts with the entry just set up; later members of the run join it through
        // the branch above.
        if (previousSetUp)
            m_Batch.Add(&renderer, object.subsetIndex, pass, node.worldMatrix, node.transformType);
    }
    // The last batch; caching off; the camera's view again.
    m_Batch.Flush();
    // Turned off before the remaining renderables, which are drawn outside the paused scope used
    // in the loop.
    SetVertexLitLoopActive(false);
    device.SetViewMatrix(m_Context->m_WorldToCamera.GetPtr());
    // The renderables left in the range.
    renderables.SkipBelow(m_Context->m_QueueIndexMin);
    // Covers the keys above the last entry's queue, and the whole range when the queue was empty.
    // The bound is exclusive, so the opaque run stops at key 2500.
    renderables.DrawBelow(m_Context->m_QueueIndexMax);
}
