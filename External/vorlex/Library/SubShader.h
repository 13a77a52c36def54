#pragma once
// One subshader of a run-time shader: its passes (one reference each), its
// tags, its level of detail, the render paths its passes serve, and the
// union of its passes' channel bindings.
#include <cstdint>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Vorlex
{
class Pass;
class PropertySheet;

// Bit 0 vertex-lit, 1 lightmapped vertex-lit, 2 forward, 3 deferred.
typedef uint32_t RenderPathMask;
enum
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathDeferred = 3,
    kRenderPathCount = 4,
};

class SubShader
{
public:
    SubShader();
    // Releases every pass.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Shares the other's passes; the render paths are left for Setup.
    static SubShader* CopySubShader(const SubShader& other);
    // Takes a reference of the pass.
    void AddPassAtFront(Pass* pass);
    // Appends (and retains) every pass of that exact name to the
    // destination; its passCount is the caller's to raise.
    int AppendPassesNamed(const std::string& name, SubShader& destination) const;
    void ComputeRenderPathMask();
    // Drops the passes the device cannot run; false when the subshader
    // cannot run.
    bool IsSupported(const PropertySheet* sheet);
    void SetupChannels(ChannelAssigns& accumulator, const PropertySheet* sheet);

    int GetValidPassCount() const { return passCount; }
    Pass* GetPass(int index) const { return passes[index]; }

    std::vector<Pass*> passes;
    int passCount;
    ShaderTagMap tags;
    ChannelAssigns channels;
    int lod;
    RenderPathMask renderPathMask;
    bool hasForwardAdd;
    bool forwardAddUsesShadowKeywords;
    bool shadowPassesOnly;
};
} // namespace Vorlex
