/*
 * Makes GPU programs from parsed text and keeps them as keyword variants, of which the best match
 * for the enabled keywords is cached. Variants should all be added before the first selection,
 * because adding one leaves a cached choice in place.
 */
#include "External/vorlex/Library/ProgramVariantSet.h"

#include <climits>
#include <string>
#include <vector>

#include "External/vorlex/Library/ParserRecords.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Vorlex
{
namespace
{
int gLiveSets = 0;

// The holder has no destructor that releases its program, so this must run before a holder is
// freed. Clearing the pointer makes a second call harmless.
void ReleaseHolder(GpuProgramHolder& holder)
{
    if (holder.program != nullptr)
        ReleaseGpuProgram(holder.program);
    holder.program = nullptr;
}

// The three shadow keywords' bits, looked up once each.
uint32_t ShadowKeywordsMask()
{
    static const int depth = GetShaderKeywordIndex("SHADOWS_DEPTH");
    static const int cube = GetShaderKeywordIndex("SHADOWS_CUBE");
    static const int screen = GetShaderKeywordIndex("SHADOWS_SCREEN");
    return (1u << depth) | (1u << cube) | (1u << screen);
}
} // namespace

// The holder returned is not null even if no program was made, so AddVariant counts it as a
// failure instead of ignoring it.
std::unique_ptr<GpuProgramHolder> CreateProgram(const ParsedSubProgram& subProgram, ShaderErrors& errors)
{
    std::unique_ptr<GpuProgramHolder> holder(new GpuProgramHolder());
    std::vector<std::string> messages;
    holder->program = CreateGpuProgram(subProgram.text, &messages);
    for (const std::string& message : messages)
        errors.Add(message, 0, false);
    return holder;
}

ProgramVariantSet::ProgramVariantSet(int capacity)
    : m_Programs(new std::unique_ptr<GpuProgramHolder>[capacity > 0 ? capacity : 0]),
      m_Keywords(new uint32_t[capacity > 0 ? capacity : 0]),
      m_Count(0), m_Capacity(capacity > 0 ? capacity : 0), m_CachedProgram(nullptr), m_CachedKeywords(0), m_CachedIndex(-1), m_RefCount(1),
      m_Offered(false), m_Failed(false), m_UsesShadowKeywords(false)
{
    ++gLiveSets;
}

ProgramVariantSet::~ProgramVariantSet()
{
    for (int i = 0; i < m_Count; ++i)
        ReleaseHolder(*m_Programs[i]);
    --gLiveSets;
}

void ProgramVariantSet::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

int ProgramVariantSet::GetLiveCount()
{
    return gLiveSets;
}

void ProgramVariantSet::AddVariant(std::unique_ptr<GpuProgramHolder> holder, uint32_t keywords)
{
    if (holder == nullptr)
        return;
    m_Offered = true;
    // The `::` is needed, as the member IsSupported hides the global function. A full set refuses
    // too: with capacity 2, a third variant marks the set failed while the first two stay
    // selectable.
    if (::IsSupported(holder->program) && m_Count < m_Capacity)
    {
        m_Programs[m_Count] = std::move(holder);
        m_Keywords[m_Count] = keywords;
        ++m_Count;
        return;
    }
    m_Failed = true;
    ReleaseHolder(*holder);
}

GpuProgram* ProgramVariantSet::ScoreVariants()
{
    const uint32_t enabled = g_ShaderKeywords.mask;
    int best = -1;
    int bestScore = INT_MIN;
    for (int i = 0; i < m_Count; ++i)
    {
        const int score = KeywordMatchScore(enabled, m_Keywords[i]);
        // The strict comparison keeps the earliest of equal scores: 3, 5, 5 picks index 1.
        if (best < 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    m_CachedProgram = best >= 0 ? m_Programs[best]->program : nullptr;
    m_CachedKeywords = enabled;
    // An empty set stores -1, which SelectVariant never takes as a cached choice.
    m_CachedIndex = best;
    return m_CachedProgram;
}

// UsesShadowKeywords answers false until this has run, whatever variants were added.
void ProgramVariantSet::MergeChannels(ChannelAssigns& accumulator)
{
    const uint32_t shadowMask = ShadowKeywordsMask();
    m_UsesShadowKeywords = false;
    for (int i = 0; i < m_Count; ++i)
        if (m_Keywords[i] & shadowMask)
            m_UsesShadowKeywords = true;
    for (int i = 0; i < m_Count; ++i)
        if (const ChannelAssigns* channels = m_Programs[i]->program->GetChannels())
            accumulator.MergeFrom(*channels);
}
} // namespace Vorlex
