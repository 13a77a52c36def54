#pragma once
// What the render loops and the script drawing calls share: an object's
// world matrix on the device with its normal normalisation and winding,
// whether a material pass may run at the current quality level, and the
// engine side of the scripts' Material.SetPass, Renderer.Render and
// Shader.WarmupAllShaders.
#include <cstdint>

#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class ChannelAssigns;
class Transform;
namespace Zorva { class Material; }

// Pass requirement bit: the pass needs soft vegetation.
enum { kPassRequiresSoftVegetation = 1 };

// With ApplyObjectTransformToDevice (Runtime/Graphics/DrawUtil.h), the
// world matrix and flags of the transform.
void SetWorldMatrixFromTransform(Transform& transform);

// The current quality level's pass options (bit 0 soft vegetation).
uint8_t GetQualityPassOptions();
bool IsMaterialPassEnabled(int passIndex, Zorva::Material& material);

// The script's Material.SetPass: false for a pass the quality level leaves
// out or the device cannot apply; an index past the passes logs.
bool SetMaterialPassForScript(Zorva::Material& material, int passIndex);
// The script's Renderer.Render: the subset drawn with the pass set last,
// under the transform's matrix; the device's matrices are kept.
void RenderRendererForScript(BaseRenderer& renderer, Transform* transform, int subsetIndex);
// Whether a script's Material.SetPass has set up a pass that Render may draw with.
bool IsScriptPassSet();
// The script pass is forgotten: Render draws nothing until the next SetPass.
void ClearScriptPass();

// The script's Shader.WarmupAllShaders: every keyword combination of every
// loaded shader's passes is applied once and draws a zero triangle, so the
// device builds its programs before play; prints the counts and the time.
void WarmupAllShaders();

// The channels of the pass set last by a script; null when none is set.
const ChannelAssigns* GetScriptPassChannels();
