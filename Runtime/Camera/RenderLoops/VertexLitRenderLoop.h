#pragma once
// The vertex-lit loop: draws one render queue with the shaders' vertex-lit
// subshaders and the fixed-function lights the light manager picks, setting
// a pass up only once for a run of entries that share their state.
#include <vector>

#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/BatchRenderer.h"

// A vertex-lit pass record's bits above the pass index: 16 the object's
// first selected pass, 17 the object has several.
enum : uint32_t
{
    kVertexLitPassFirstBit = 1u << 16,
    kVertexLitPassMultiBit = 1u << 17,
};

struct VertexLitObjectInfo
{
    float invScale;
    int lightListOffset;
    int subshaderIndex;
};

typedef RenderPassRecord VertexLitPass;

class VertexLitRenderLoop
{
public:
    explicit VertexLitRenderLoop(RenderLoop& context);

    void PerformRendering(RenderObjectDataContainer& objects, bool opaqueSorting);

    const std::vector<VertexLitPass>& GetPasses() const { return m_Passes; }
    const std::vector<VertexLitObjectInfo>& GetObjectInfo() const { return m_ObjectInfo; }

private:
    void Prepare(bool opaqueSorting);
    void Draw();

    RenderLoop* m_Context;
    RenderObjectDataContainer* m_Objects;
    std::vector<VertexLitObjectInfo> m_ObjectInfo;
    LightDataBuffer m_LightData;
    LightDataBuffer m_LightData2;
    std::vector<VertexLitPass> m_Passes;
    BatchRenderer m_Batch;
};
