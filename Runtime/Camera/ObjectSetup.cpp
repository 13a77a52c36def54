/*
 * Connects script drawing calls and shader warmup to the graphics device. Setting a pass from a
 * script checks the index and the quality options, applies the material pass, and keeps its
 * channels in file-level state; drawing a renderer then uses those channels, so a successful pass
 * call must come first. That state is dropped when the device is left, because it describes a pass
 * applied to that device. Warmup is independent of it: it applies the passes of the loaded shaders
 * under their keyword masks, draws an invisible triangle with each, and puts the keyword mask and
 * matrices back.
 */
#include "Runtime/Camera/ObjectSetup.h"

#include <cstring>
#include <set>
#include <vector>

#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/SubShader.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformInfo.h"

namespace
{
// The pass a script set last: its material and the channels it draws with.
bool gScriptPassSet = false;
// Held by value, so later draws do not depend on how long the pointer returned by SetPass stays
// valid. The contents mean something only while gScriptPassSet is true.
ChannelAssigns gScriptChannels;
} // namespace

void SetWorldMatrixFromTransform(Transform& transform)
{
    Matrix4x4f matrix;
    const int flags = transform.CalculateLocalToWorldMatrix(matrix);
    ApplyObjectTransformToDevice(matrix, flags);
}

uint8_t GetQualityPassOptions()
{
    // The hook may be unset, in which case the option counts as off and passes that need it are
    // left out.
    const CameraSettingsHooks& settings = GetCameraSettingsHooks();
    const bool softVegetation = settings.getSoftVegetation != nullptr && settings.getSoftVegetation();
    return softVegetation ? kPassRequiresSoftVegetation : 0;
}

// Answers true whenever there is nothing to judge by: no shader, no parsed form, no subshader, or
// an index outside the valid passes. Range errors are therefore the caller's to report, as
// SetMaterialPassForScript does before it asks. Only subshader 0 is consulted.
bool IsMaterialPassEnabled(int passIndex, Zorva::Material& material)
{
    Shader* shader = material.GetShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return true;
    Vorlex::SubShader* subShader = parsed->GetSubShader(0);
    if (passIndex < 0 || passIndex >= subShader->GetValidPassCount())
        return true;
    // The low 16 bits hold the requirements, and the pass runs only if each set bit is also in the
    // quality options. With requirements 1 and options 0, 1 & ~0 leaves 1 and the pass is off;
    // with options 1 nothing is left and it runs.
    const uint32_t requirements = subShader->GetPass(passIndex)->lightModeAndOptions & 0xFFFFu;
    return (requirements & ~uint32_t(GetQualityPassOptions())) == 0;
}

// Both early returns come before the stored state is touched, so a refused index or a pass left
// out for quality leaves the previously set script pass current.
bool SetMaterialPassForScript(Zorva::Material& material, int passIndex)
{
    const int passCount = material.GetPassCount();
    if (passIndex < 0 || passIndex >= passCount)
    {
        ErrorString(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                 passIndex, material.GetName(), passCount));
        return false;
    }
    if (!IsMaterialPassEnabled(passIndex, material))
        return false;
    const ChannelAssigns* channels = material.SetPass(passIndex);
    // A null result means the pass could not be applied. The flag then goes false, even if an
    // earlier pass was set, and RenderRendererForScript refuses to draw.
    gScriptPassSet = channels != nullptr;
    if (channels != nullptr)
        gScriptChannels = *channels;
    // The pass was set on this device: a later device has none set.
    AddGfxDeviceLeavingCallback(&ClearScriptPass);
    return gScriptPassSet;
}

// With a null transform the subset is drawn under whatever world matrix the device already holds.
void RenderRendererForScript(BaseRenderer& renderer, Transform* transform, int subsetIndex)
{
    if (!gScriptPassSet)
    {
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view, world;
    // The matrices are copied out rather than kept as pointers, since the device's own values may
    // change before they are restored below.
    std::memcpy(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    std::memcpy(world.GetPtr(), device.GetWorldMatrix(), sizeof(float) * 16);
    if (transform != nullptr)
        SetWorldMatrixFromTransform(*transform);
    renderer.Render(subsetIndex, gScriptChannels);
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
}

bool IsScriptPassSet()
{
    return gScriptPassSet;
}

// Also registered as the device-leaving callback. Only the flag is reset; the stale channels stay
// but cannot be reached, since the readers here test the flag first.
void ClearScriptPass()
{
    gScriptPassSet = false;
}

namespace
{
// Of a pass's two variant sets the one with more variants (the fragment
// set on a tie), or the only one there is.
Vorlex::ProgramVariantSet* WarmupVariantSet(const Vorlex::Pass& pass)
{
    Vorlex::ProgramVariantSet* vertex = pass.state.vertexProgram();
    Vorlex::ProgramVariantSet* fragment = pass.state.fragmentProgram();
    if (vertex == nullptr || fragment == nullptr)
        return vertex != nullptr ? vertex : fragment;
    // Walking the larger set gives the higher number of keyword masks: with 4 vertex and 6
    // fragment variants the fragment set is chosen and the pass is drawn 6 times.
    return vertex->GetCount() > fragment->GetCount() ? vertex : fragment;
}
} // namespace

// Must run where changing device state is acceptable: it replaces matrices, the dynamic buffer's
// chunk and the applied pass, and only the matrices and keyword mask are restored.
void WarmupAllShaders()
{
    // 1. A zero triangle in the dynamic buffer, with every channel.
    const double start = GetMonotonicSeconds();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    if (!vbo.GetChunk(kChannelMaskAll, 3, 0, kDrawTriangleStrip, &memory, nullptr))
        return;
    // All three vertices coincide at the origin, so the triangle has no area and covers no pixels,
    // yet the draw call still goes through with the applied programs.
    std::memset(memory, 0, size_t(vbo.GetChunkStride()) * 3);
    vbo.ReleaseChunk(3, 0);

    // 2. The device's matrices are kept; the unit square is loaded.
    Matrix4x4f projection, view, world;
    // Saved only after the chunk was obtained; the early return above has changed no matrix and so
    // has nothing to restore.
    std::memcpy(projection.GetPtr(), device.GetProjectionMatrix(), sizeof(float) * 16);
    std::memcpy(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    std::memcpy(world.GetPtr(), device.GetWorldMatrix(), sizeof(float) * 16);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho.GetPtr());
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    device.SetWorldMatrix(IdentityMatrix4x4.GetPtr());

    // 3. Passes and variant sets shared between shaders are drawn once.
    std::set<const Vorlex::Pass*> passesDone;
    std::set<const Vorlex::ProgramVariantSet*> setsDone;
    int shaderCount = 0, combinationCount = 0;

    // 4. Every loaded shader with a parsed form.
    std::vector<Shader*> shaders;
    Object::FindObjectsOfType(shaders);
    for (Shader* shader : shaders)
    {
        Vorlex::IntShader* parsed = shader->GetIntShader();
        if (parsed == nullptr)
            continue;
        // The mask is global and the loops below overwrite it for each variant, so it is saved
        // here and put back once this shader is done.
        const uint32_t keywords = g_ShaderKeywords.mask;
        const Vorlex::PropertySheet* properties = shader->GetDefaultProperties();
        int combinations = 0;
        for (int s = 0; s < parsed->GetSubShaderCount(); ++s)
        {
            Vorlex::SubShader* subShader = parsed->GetSubShader(s);
            for (int p = 0; p < subShader->GetValidPassCount(); ++p)
            {
                Vorlex::Pass* pass = subShader->GetPass(p);
                // The insert doubles as the test for a pass already handled. Passes of another
                // kind fail the first condition and never enter the set.
                if (pass->kind != Vorlex::kPassNormal || !passesDone.insert(pass).second)
                    continue;
                Vorlex::ProgramVariantSet* set = WarmupVariantSet(*pass);
                if (set == nullptr)
                {
                    // Without programs there are no keyword variants to walk, so one draw with an
                    // empty mask covers the pass.
                    g_ShaderKeywords.mask = 0;
                    if (const ChannelAssigns* channels = pass->ApplyPass(properties))
                        vbo.DrawChunk(channels, 1);
                    ++combinations;
                    continue;
                }
                if (!setsDone.insert(set).second)
                    continue;
                for (int v = 0; v < set->GetCount(); ++v)
                {
                    // The mask has to be set before ApplyPass, which is what picks up the variant
                    // for the current keywords. A combination is counted even when the pass cannot
                    // be applied and nothing is drawn.
                    g_ShaderKeywords.mask = set->GetKeywords(v);
                    if (const ChannelAssigns* channels = pass->ApplyPass(properties))
                        vbo.DrawChunk(channels, 1);
                    ++combinations;
                }
            }
        }
        g_ShaderKeywords.mask = keywords;
        ++shaderCount;
        combinationCount += combinations;
    }

    // 5. The counts and the time; the matrices come back.
    ConsolePrintf("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinationCount,
                  GetMonotonicSeconds() - start);
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
}

// The pointer refers to the file's single copy, so its contents change with the next successful
// SetMaterialPassForScript.
const ChannelAssigns* GetScriptPassChannels()
{
    return gScriptPassSet ? &gScriptChannels : nullptr;
}
