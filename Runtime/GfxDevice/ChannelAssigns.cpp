/*
 * Keeps the mapping from shader inputs to mesh channels as one source per target, with bit masks
 * beside it for quick tests. Bindings enter through Bind, also when merging, so the range check
 * and the direct flag are handled in one place.
 */
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <iterator>
#include <strings.h>

#include "Runtime/GfxDevice/VertexData.h"

namespace
{
// The position found here is returned as the source channel number, so the order must be that of
// the vertex channels.
const char* const kSourceChannelNames[] = {
    "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT",
};
static_assert(std::size(kSourceChannelNames) == kShaderChannelCount, "one name per vertex channel");

// The target each channel feeds when a mesh is bound as it is.
const int kDirectTargets[] = {
    kVertexCompVertex, kVertexCompNormal, kVertexCompColor, kVertexCompTexCoord0, kVertexCompTexCoord0 + 1,
    kVertexCompTexCoord0 + 2,
};
static_assert(std::size(kDirectTargets) == kShaderChannelCount, "one target per vertex channel");

// Tests the range before the table is indexed, so an unbound source of -1 is simply not direct.
bool IsDirectPair(int source, int target)
{
    return source >= 0 && source < kShaderChannelCount && kDirectTargets[source] == target;
}
} // namespace

void ChannelAssigns::Reset()
{
    for (int& source : m_Sources)
        source = -1;
    m_TargetMask = 0;
    m_SourceMask = 0;
    m_Direct = true;
}

void ChannelAssigns::Bind(int source, int target)
{
    if (target < 0 || target >= kVertexCompCount || source < 0 || source >= kShaderChannelCount)
        return;
    m_Sources[target] = source;
    m_TargetMask |= 1u << target;
    m_SourceMask |= 1u << source;
    // One indirect pair settles the answer, and later direct pairs do not restore it; that takes
    // RecomputeDirect or Reset.
    if (m_Direct)
        m_Direct = IsDirectPair(source, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_TargetMask &= ~(1u << target);
    m_Sources[target] = -1;
    RecomputeDirect();
}

void ChannelAssigns::MergeFrom(const ChannelAssigns& other)
{
    for (int target = 0; target < kVertexCompCount; ++target)
        if (other.m_TargetMask & (1u << target))
            Bind(other.m_Sources[target], target);
}

void ChannelAssigns::RecomputeDirect()
{
    m_Direct = true;
    for (int target = 0; target < kVertexCompCount && m_Direct; ++target)
        if (m_TargetMask & (1u << target))
            m_Direct = IsDirectPair(m_Sources[target], target);
}

int ChannelAssigns::GetSourceChannelIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (strcasecmp(name, kSourceChannelNames[i]) == 0)
            return i;
    return -1;
}
