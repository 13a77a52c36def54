#include "Runtime/Camera/ObjectSetup.h"

#include <cstring>

#include "External/vorlex/Library/SubShader.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The pass a script set last: its material and the channels it draws with.
bool gScriptPassSet = false;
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
    const CameraSettingsHooks& settings = GetCameraSettingsHooks();
    const bool softVegetation = settings.getSoftVegetation != nullptr && settings.getSoftVegetation();
    return softVegetation ? kPassRequiresSoftVegetation : 0;
}

bool IsMaterialPassEnabled(int passIndex, Zorva::Material& material)
{
    Shader* shader = material.GetShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return true;
    Vorlex::SubShader* subShader = parsed->GetSubShader(0);
    if (passIndex < 0 || passIndex >= subShader->GetValidPassCount())
        return true;
    const uint32_t requirements = subShader->GetPass(passIndex)->lightModeAndOptions & 0xFFFFu;
    return (requirements & ~uint32_t(GetQualityPassOptions())) == 0;
}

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
    gScriptPassSet = channels != nullptr;
    if (channels != nullptr)
        gScriptChannels = *channels;
    return gScriptPassSet;
}

void RenderRendererForScript(BaseRenderer& renderer, Transform* transform, int subsetIndex)
{
    if (!gScriptPassSet)
    {
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view, world;
    std::memcpy(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    std::memcpy(world.GetPtr(), device.GetWorldMatrix(), sizeof(float) * 16);
    if (transform != nullptr)
        SetWorldMatrixFromTransform(*transform);
    renderer.Render(subsetIndex, gScriptChannels);
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
}

void ClearScriptPass()
{
    gScriptPassSet = false;
}
