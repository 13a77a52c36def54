/*
 * Draws the visible nodes with the subshaders of one given shader in place of their own.
 * RenderWithReplacement first collects an entry for each material slot that has a matching
 * subshader, sorts the entries by subshader and depth, then draws every entry with the passes of
 * its subshader. The object's own material still supplies the properties, and the view comes from
 * the render manager's current camera. Opaque and transparent slots share the one list, so nothing
 * here orders blending from back to front.
 */
#include <algorithm>
#include <vector>

#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/SubShader.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Holds what the draw step needs, so the match is worked out once per slot and not again for each
// pass.
struct ReplacementEntry
{
    float viewZ;
    int subshaderIndex;
    Zorva::Material* material;
    SceneSlot* visibleNode;
    Shader* shader;
    int materialIndex;
};

// The replacement subshader for an object's own shader: the first one whose
// tag has the value the object's shader gives it; -1 when either lacks it.
int FindReplacementSubShader(Shader& replacement, Shader* own, int tagID)
{
    Vorlex::IntShader* parsed = own != nullptr ? own->GetIntShader() : nullptr;
    if (parsed == nullptr)
        return -1;
    // The tag value comes from the object's own shader; a negative value means it has none, and
    // the slot is then left out of the render.
    const int value = parsed->GetTag(tagID, true);
    if (value < 0)
        return -1;
    return replacement.FindSubShaderWithTag(tagID, value);
}
} // namespace

void RenderWithReplacement(VisibleNodes& visibleNodes, Shader* replacementShader, const std::string& tag)
{
    Vorlex::IntShader* replacement = replacementShader != nullptr ? replacementShader->GetIntShader() : nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // The subshader count is checked here because an empty tag picks subshader 0 without a search.
    if (replacement == nullptr || replacement->GetSubShaderCount() == 0 || camera == nullptr)
        return;
    const bool noTag = tag.empty();
    const int tagID = noTag ? -1 : GetShaderTagID(tag.c_str());
    // The current camera's view.
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();

    // One entry per material slot that has a replacement subshader.
    std::vector<ReplacementEntry> entries;
    // Only a starting size for the list; it grows when more slots match.
    entries.reserve(visibleNodes.size() / 4);
    for (SceneSlot* node : visibleNodes)
    {
        if (node == nullptr || node->handle == nullptr)
            continue;
        BaseRenderer& renderer = *node->handle->owner;
        // Larger is nearer, as the camera looks down negative z: -2 lies in front of -10.
        const float viewZ = view.MultiplyPoint3(node->handle->worldAABB.GetCenter()).z;
        const int materialCount = renderer.GetMaterialCount();
        for (int i = 0; i < materialCount; ++i)
        {
            Zorva::Material* material = renderer.GetMaterial(i).Dereference();
            if (material == nullptr)
                material = GetDefaultMaterial();
            if (material == nullptr)
                continue;
            // The subshader whose tag value matches the object's shader's.
            const int subshaderIndex = noTag ? 0 : FindReplacementSubShader(*replacementShader, material->GetShader(), tagID);
            if (subshaderIndex < 0)
                continue;
            entries.push_back(ReplacementEntry{viewZ, subshaderIndex, material, node, replacementShader, i});
        }
    }
    // By subshader, nearer first; ties keep the order of the visible nodes.
    std::stable_sort(entries.begin(), entries.end(), [](const ReplacementEntry& a, const ReplacementEntry& b) {
        // Grouping by subshader outranks depth, so an entry at -50 with subshader 0 is drawn
        // before one at -5 with subshader 1.
        if (a.subshaderIndex != b.subshaderIndex)
            return a.subshaderIndex < b.subshaderIndex;
        return a.viewZ > b.viewZ;
    });
    GfxDevice& device = GetGfxDevice();
    // Set once for all entries; the loop below changes only the object's own values.
    device.SetViewMatrix(view.GetPtr());
    // Each entry with every pass of its subshader, unit scale, its own matrix.
    for (const ReplacementEntry& entry : entries)
    {
        BaseRenderer& renderer = *entry.visibleNode->handle->owner;
        SetObjectScaleOnDevice(1.0f);
        // Applied before the passes are set, for the slot about to be drawn.
        renderer.ApplyCustomProperties(entry.materialIndex);
        const Vorlex::SubShader& subShader = *replacement->GetSubShader(entry.subshaderIndex);
        for (int j = 0; j < subShader.GetValidPassCount(); ++j)
        {
            const ChannelAssigns* channels = entry.material->SetPassWithShader(j, entry.shader, entry.subshaderIndex);
            // A null result means the pass could not be set, so only this pass is skipped and the
            // entry's other passes still get their turn.
            if (channels == nullptr)
                continue;
            ApplyObjectTransformToDevice(entry.visibleNode->worldMatrix, entry.visibleNode->transformType);
            renderer.Render(renderer.GetSubsetIndex(entry.materialIndex), *channels);
        }
    }
}
