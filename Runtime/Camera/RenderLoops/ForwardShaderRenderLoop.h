#pragma once
// The forward loop: draws one render queue of a forward camera. Each entry
// gets its light block from the light manager, its passes are chosen by
// light mode, sorted with the others and drawn with as few state changes as
// the batching allows, the render manager's renderables in between by queue.
#include <vector>

#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/BatchRenderer.h"

// A forward pass record's bits above the pass index: 8-15 the light mode,
// 24 the object's first selected pass, 25 the object has several.
enum : uint32_t
{
    kForwardPassLightModeShift = 8,
    kForwardPassFirstBit = 1u << 24,
    kForwardPassMultiBit = 1u << 25,
};

struct ForwardObjectInfo
{
    float invScale;
    int lightBlockOffset;
    int subshaderIndex;
};

typedef RenderPassRecord ForwardPass;

// What decides whether a pass may join the batch of the previous one.
struct ForwardPassState
{
    int transformType;
    float invScale;
    Zorva::Material* material;
    Shader* shader;
    int subshaderIndex;
    int lightMode;
    int passIndex;
    const ForwardLightsBlock* lights;
    int lightmapIndex;
    Vector4f lightmapST;
};
// Both blocks present, with the same main light, counts, lights and SH
// bytes, and fades within 1e-6.
bool EqualForwardLightBlocks(const ForwardLightsBlock* a, const ForwardLightsBlock* b);
// Equal blocks, inverse scales within 1e-6, everything else the same.
bool EqualForwardPassStates(const ForwardPassState& a, const ForwardPassState& b);

class ForwardShaderRenderLoop
{
public:
    explicit ForwardShaderRenderLoop(RenderLoop& context);

    void PerformRendering(RenderObjectDataContainer& objects, bool opaqueSorting, bool forceFlush);

    // What the last preparation chose, in drawing order.
    const std::vector<ForwardPass>& GetPasses() const { return m_Passes; }
    const std::vector<ForwardObjectInfo>& GetObjectInfo() const { return m_ObjectInfo; }
    const ForwardLightsBlock& GetLightBlock(const ForwardObjectInfo& info) const
    {
        return *m_LightData.At<ForwardLightsBlock>(info.lightBlockOffset);
    }

private:
    void Prepare(bool opaqueSorting);
    void Draw(bool forceFlush);

    RenderLoop* m_Context;
    RenderObjectDataContainer* m_Objects;
    std::vector<ForwardObjectInfo> m_ObjectInfo;
    LightDataBuffer m_LightData;
    LightDataBuffer m_VertexLightData;
    std::vector<ForwardPass> m_Passes;
    BatchRenderer m_Batch;
};

// "SHADOWS_OFF" on, the six other shadow keywords off.
void SetNoShadowsKeywords();
