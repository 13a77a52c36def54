/*
 * Keeps the ordered pass list of a sub-shader, holding one reference per entry, and derives from
 * it the render paths served, the support on this device and the vertex channels. Copies share the
 * pass objects, so a change to a pass shows in each sub-shader that lists it. passCount can fall
 * below the list's length, because IsSupported keeps unsupported shadow passes without counting
 * them.
 */
#include "External/vorlex/Library/SubShader.h"

#include "External/vorlex/Library/pass.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace Vorlex
{
namespace
{
bool HasTag(const ShaderTagMap& tags, int name, int value)
{
    ShaderTagMap::const_iterator it = tags.find(name);
    return it != tags.end() && it->second == value;
}
} // namespace

SubShader::SubShader()
    : passCount(0), lod(0), renderPathMask(0), hasForwardAdd(false), forwardAddUsesShadowKeywords(false),
      shadowPassesOnly(false)
{
}

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

// The render path mask and the forward-add flags are not copied, so ComputeRenderPathMask has to
// run on the copy. passCount restarts from the full list.
SubShader* SubShader::CopySubShader(const SubShader& other)
{
    SubShader* copy = new SubShader();
    copy->passes = other.passes;
    for (Pass* pass : copy->passes)
        pass->Retain();
    copy->passCount = int(copy->passes.size());
    copy->tags = other.tags;
    copy->channels = other.channels;
    copy->lod = other.lod;
    return copy;
}

void SubShader::AddPassAtFront(Pass* pass)
{
    passes.insert(passes.begin(), pass);
    pass->Retain();
    ++passCount;
}

// The destination must be another sub-shader, since growing the list being walked would invalidate
// the loop. Names must match exactly, case included.
int SubShader::AppendPassesNamed(const std::string& name, SubShader& destination) const
{
    int appended = 0;
    for (Pass* pass : passes)
    {
        if (pass->name != name)
            continue;
        destination.passes.push_back(pass);
        pass->Retain();
        ++appended;
    }
    return appended;
}

void SubShader::ComputeRenderPathMask()
{
    renderPathMask = 0;
    hasForwardAdd = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : passes)
    {
        switch (pass->ParseTags())
        {
        case kLightModeVertex:
            renderPathMask |= 1u << kRenderPathVertexLit;
            break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM:
            renderPathMask |= 1u << kRenderPathVertexLitLightmapped;
            break;
        case kLightModeForwardBase:
            renderPathMask |= 1u << kRenderPathForward;
            break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal:
            renderPathMask |= 1u << kRenderPathDeferred;
            break;
        case kLightModeForwardAdd:
            hasForwardAdd = true;
            if (UsesShadowKeywords(pass->state))
                forwardAddUsesShadowKeywords = true;
            break;
        case kLightModeAlways:
            hasAlwaysPass = true;
            break;
        default:
            break;
        }
    }
    // Always passes matter only when no other pass set a bit: alone they give the vertex-lit and
    // forward bits, beside a ForwardBase pass they add nothing. A ForwardAdd pass sets no bit
    // itself.
    if (renderPathMask == 0 && hasAlwaysPass)
        renderPathMask = (1u << kRenderPathVertexLit) | (1u << kRenderPathForward);
}

bool SubShader::IsSupported(const PropertySheet* sheet)
{
    const int lightModeTag = GetShaderTagID("LIGHTMODE");
    const int shadowCaster = GetShaderTagID("SHADOWCASTER");
    const int shadowCollector = GetShaderTagID("SHADOWCOLLECTOR");
    const int vertexLMRGBM = GetShaderTagID("VertexLMRGBM");
    auto isShadowPass = [&](const Pass* pass) {
        return HasTag(pass->tags, lightModeTag, shadowCaster) || HasTag(pass->tags, lightModeTag, shadowCollector);
    };

    bool removedPasses = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* pass = passes[i];
        if (pass->IsSupported(sheet))
        {
            ++i;
            continue;
        }
        if (isShadowPass(pass))
        {
            --passCount;
            ++i;
        }
        else if (!gGraphicsCaps.hasFixedFunction || HasTag(pass->tags, lightModeTag, vertexLMRGBM))
        {
            if (!gGraphicsCaps.hasFixedFunction)
                removedPasses = true;
            // The index stays put after the erase, because the next pass moves into this position.
            pass->Release();
            passes.erase(passes.begin() + i);
            --passCount;
        }
        else
        {
            return false;
        }
    }
    // Once passes were lost for lack of fixed function, the sub-shader stays usable only if each
    // pass left is a shadow pass.
    if (!removedPasses)
        return true;
    if (passes.empty())
        return false;
    for (const Pass* pass : passes)
        if (!isShadowPass(pass))
            return false;
    shadowPassesOnly = true;
    return true;
}

// The reset keeps repeated calls from piling up channels of earlier ones; the accumulator is only
// added to.
void SubShader::SetupChannels(ChannelAssigns& accumulator, const PropertySheet* sheet)
{
    channels.Reset();
    for (Pass* pass : passes)
        pass->SetupChannels(channels, sheet);
    accumulator.MergeFrom(channels);
}
} // namespace Vorlex
