#pragma once
// One GPU program compiled in several keyword variants, and the choice of
// the variant that fits the enabled keywords best. Sets are shared by
// reference count between the passes that hold them.
#include <cstdint>
#include <memory>

#include "External/vorlex/Library/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ChannelAssigns;
class GpuProgram;

namespace Vorlex
{
struct ParsedSubProgram;

// Holds one reference of its program (null when the text gave none).
struct GpuProgramHolder
{
    GpuProgram* program = nullptr;
};

// A holder of the program made from the sub-program's text; the messages
// the program maker leaves go to the error list.
std::unique_ptr<GpuProgramHolder> CreateProgram(const ParsedSubProgram& subProgram, ShaderErrors& errors);

class ProgramVariantSet
{
public:
    // Room for `capacity` variants; it never grows. Reference count 1.
    explicit ProgramVariantSet(int capacity);
    ProgramVariantSet(const ProgramVariantSet&) = delete;
    ProgramVariantSet& operator=(const ProgramVariantSet&) = delete;

    void Retain() { ++m_RefCount; }
    // The last release frees the set and releases its programs.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // A null holder is ignored. A holder without a usable program marks the
    // set failed and is freed; any other is kept with its keywords.
    void AddVariant(std::unique_ptr<GpuProgramHolder> holder, uint32_t keywords);
    // The variant that fits g_ShaderKeywords best (the first on a tie), kept
    // until the enabled keywords change; null for an empty set.
    GpuProgram* SelectVariant()
    {
        if (m_CachedIndex >= 0 && m_CachedKeywords == g_ShaderKeywords.mask)
            return m_CachedProgram;
        return ScoreVariants();
    }
    // A variant was offered and none was refused.
    bool IsSupported() const { return m_Offered && !m_Failed; }
    // Recomputes whether a variant was built with a shadow keyword, then
    // adds every variant program's channel bindings to the accumulator.
    void MergeChannels(ChannelAssigns& accumulator);

    int GetCount() const { return m_Count; }
    GpuProgram* GetProgram(int index) const { return m_Programs[index]->program; }
    uint32_t GetKeywords(int index) const { return m_Keywords[index]; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }

    // Live sets in the process, for leak checks.
    static int GetLiveCount();

private:
    ~ProgramVariantSet();
    GpuProgram* ScoreVariants();

    std::unique_ptr<std::unique_ptr<GpuProgramHolder>[]> m_Programs;
    std::unique_ptr<uint32_t[]> m_Keywords;
    int m_Count;
    int m_Capacity;
    // The chosen program itself, beside its keywords: a pass applied every
    // draw reads one cache line instead of chasing the holder list.
    GpuProgram* m_CachedProgram;
    uint32_t m_CachedKeywords;
    int m_CachedIndex;
    int m_RefCount;
    bool m_Offered;
    bool m_Failed;
    bool m_UsesShadowKeywords;
};
} // namespace Vorlex
