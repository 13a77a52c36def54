// Program variant sets: which variants are kept, the choice for the enabled
// keywords and its cache, the shadow-keyword flag, and the release of their
// programs.
#include "External/vorlex/Library/ProgramVariantSet.h"

#include <gtest/gtest.h>

#include "External/vorlex/Library/ParserRecords.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"

namespace
{
using namespace Vorlex;

// The choice of a variant depends on the process-wide mask of enabled keywords, so the fixture has
// to leave that mask empty for whichever test runs next.
class ProgramVariantSetTest : public RunTimeShaderTest
{
protected:
    void TearDown() override
    {
        // A keyword left enabled here would change the scores, and so the selected variant, in
        // later tests.
        g_ShaderKeywords.mask = 0;
        RunTimeShaderTest::TearDown();
    }
    // A holder of a stand-in program of that text.
    std::unique_ptr<GpuProgramHolder> Holder(const std::string& text)
    {
        // The "!!GLES " prefix gives CreateProgram a kind it recognizes; a text without one yields
        // a holder whose program is null, as the last test shows.
        ParsedSubProgram sub;
        sub.text = "!!GLES " + text;
        return CreateProgram(sub, m_Errors);
    }
    // One bit for each keyword index, in the layout of g_ShaderKeywords.mask. Each index has to be
    // below 32 for the shift to be defined. An empty list gives 0, the mask of a plain variant.
    static uint32_t Keywords(std::initializer_list<const char*> names)
    {
        uint32_t mask = 0;
        for (const char* name : names)
            mask |= 1u << GetShaderKeywordIndex(name);
        return mask;
    }
};

// A program whose channels the set merges.
class ProgramWithChannels : public GpuProgramGL
{
public:
    ProgramWithChannels() : GpuProgramGL("channels")
    {
        m_ProgramType = kGpuProgramGLSL;
        // Source 4 feeds the second generic attribute. The merge test looks for exactly this pair
        // in its accumulator.
        m_Channels.Bind(4, kVertexCompAttrib0 + 1);
    }
    void ApplyDeviceHook() override {}
    const ChannelAssigns* GetChannels() const override { return &m_Channels; }

private:
    ChannelAssigns m_Channels;
};
} // namespace

// A variant gains 1 for each of its keywords that is enabled and loses 16 for each that is not.
// With nothing enabled the scores are 0, -16, -16; with SHADOWS_SCREEN enabled they are 0, 1, 1.
TEST_F(ProgramVariantSetTest, SelectsTheBestScoringVariantAndCachesTheChoice)
{
    ProgramVariantSet* set = new ProgramVariantSet(3);
    set->AddVariant(Holder("plain"), 0);
    set->AddVariant(Holder("screen shadows"), Keywords({"SHADOWS_SCREEN"}));
    set->AddVariant(Holder("screen shadows again"), Keywords({"SHADOWS_SCREEN"}));
    ASSERT_EQ(set->GetCount(), 3);
    EXPECT_TRUE(set->IsSupported());

    EXPECT_EQ(set->SelectVariant(), set->GetProgram(0)) << "nothing enabled: the plain variant";
    EnableKeyword("SHADOWS_SCREEN");
    // Variants 1 and 2 tie at 1, so a later variant has to score strictly higher to replace an
    // earlier one.
    EXPECT_EQ(set->SelectVariant(), set->GetProgram(1)) << "the first of equal scores";
    // An unrelated keyword counts for no variant: the choice stays.
    EnableKeyword("LIGHTMAP_ON");
    // The scores are still 0, 1, 1 with LIGHTMAP_ON enabled as well, because an enabled keyword
    // that a variant lacks costs it nothing.
    EXPECT_EQ(set->SelectVariant(), set->GetProgram(1));
    DisableKeyword("SHADOWS_SCREEN");
    EXPECT_EQ(set->SelectVariant(), set->GetProgram(0));
    set->Release();
}

TEST_F(ProgramVariantSetTest, ScoresPunishKeywordsThatAreNotEnabled)
{
    ProgramVariantSet* set = new ProgramVariantSet(2);
    set->AddVariant(Holder("point and cookie"), Keywords({"POINT", "POINT_COOKIE"}));
    set->AddVariant(Holder("spot"), Keywords({"SPOT"}));
    EnableKeyword("POINT");
    // 1 - 16 for the first, -16 for the second.
    EXPECT_EQ(set->SelectVariant(), set->GetProgram(0));
    DisableKeyword("POINT");
    EnableKeyword("SPOT");
    // With SPOT alone enabled, the first variant scores -32 for its two missing keywords and the
    // second scores 1.
    EXPECT_EQ(set->SelectVariant(), set->GetProgram(1));
    set->Release();
}

TEST_F(ProgramVariantSetTest, FailedVariantsMakeTheSetUnsupportedButTheRestSelectable)
{
    ProgramVariantSet* set = new ProgramVariantSet(3);
    // A null holder adds no variant, so the set stays empty, and an empty set is unsupported.
    set->AddVariant(nullptr, Keywords({"SPOT"}));
    EXPECT_FALSE(set->IsSupported()) << "nothing offered";
    set->AddVariant(Holder("#error broken"), 0);
    set->AddVariant(Holder("fine"), Keywords({"SPOT"}));
    EXPECT_FALSE(set->IsSupported());
    // The failed variant takes no index, which makes "fine" program 0. The set remembers the
    // failure in its support flag all the same.
    EXPECT_EQ(set->GetCount(), 1);
    // SPOT is not enabled, so the one kept variant scores -16. A negative best score is still
    // selected.
    EXPECT_EQ(set->SelectVariant(), set->GetProgram(0));
    set->Release();

    ProgramVariantSet* onlyFailed = new ProgramVariantSet(1);
    onlyFailed->AddVariant(Holder("#error alone"), 0);
    EXPECT_FALSE(onlyFailed->IsSupported());
    // Without a kept variant there is nothing to choose, and a caller has to expect null.
    EXPECT_EQ(onlyFailed->SelectVariant(), nullptr);
    onlyFailed->Release();

    ProgramVariantSet* empty = new ProgramVariantSet(0);
    EXPECT_EQ(empty->SelectVariant(), nullptr);
    empty->Release();
    EXPECT_EQ(GetGpuProgramCacheSize(), 0u) << "every program released";
}

TEST_F(ProgramVariantSetTest, ShadowKeywordFlagAndMergedChannels)
{
    struct Case
    {
        std::initializer_list<const char*> keywords;
        bool shadows;
    };
    // One variant with a depth, cube or screen shadow keyword is enough to raise the flag, even
    // beside a plain one. SHADOWS_OFF and SHADOWS_SOFT do not raise it.
    const Case cases[] = {
        {{"SHADOWS_DEPTH"}, true}, {{"POINT", "SHADOWS_CUBE"}, true}, {{"SHADOWS_SCREEN"}, true},
        {{"SHADOWS_OFF"}, false}, {{"SHADOWS_SOFT"}, false}, {{}, false},
    };
    for (const Case& c : cases)
    {
        ProgramVariantSet* set = new ProgramVariantSet(2);
        set->AddVariant(Holder("first"), 0);
        set->AddVariant(Holder("second"), Keywords(c.keywords));
        ChannelAssigns accumulator;
        set->MergeChannels(accumulator);
        EXPECT_EQ(set->UsesShadowKeywords(), c.shadows);
        EXPECT_EQ(accumulator.GetTargetMap(), 0u) << "stand-ins have no channels";
        set->Release();
    }

    ProgramVariantSet* set = new ProgramVariantSet(1);
    std::unique_ptr<GpuProgramHolder> holder(new GpuProgramHolder());
    holder->program = new ProgramWithChannels();
    set->AddVariant(std::move(holder), 0);
    ChannelAssigns accumulator;
    accumulator.Bind(0, kVertexCompVertex);
    set->MergeChannels(accumulator);
    EXPECT_EQ(accumulator.GetSourceForTarget(kVertexCompAttrib0 + 1), 4);
    // The binding made before the merge is still there, so merging adds to the accumulator and
    // does not replace it.
    EXPECT_EQ(accumulator.GetSourceForTarget(kVertexCompVertex), 0);
    set->Release();
}

TEST_F(ProgramVariantSetTest, TheLastReferenceReleasesThePrograms)
{
    ProgramVariantSet* set = new ProgramVariantSet(1);
    set->AddVariant(Holder("shared text"), 0);
    GpuProgram* program = set->GetProgram(0);
    // The one reference is the set's own; the raw pointer taken above adds none and must not be
    // used after the set's last Release.
    EXPECT_EQ(program->GetRefCount(), 1);
    set->Retain();
    EXPECT_EQ(set->GetRefCount(), 2);
    // The count spans every live set in the process, so the test compares it with this starting
    // value and not with a fixed number.
    const int live = ProgramVariantSet::GetLiveCount();
    set->Release();
    EXPECT_EQ(ProgramVariantSet::GetLiveCount(), live);
    // The first Release only drops the set from two references to one, so its program stays in the
    // cache.
    EXPECT_EQ(GetGpuProgramCacheSize(), 1u);
    set->Release();
    EXPECT_EQ(ProgramVariantSet::GetLiveCount(), live - 1);
    EXPECT_EQ(GetGpuProgramCacheSize(), 0u);
}

TEST_F(ProgramVariantSetTest, ProgramMessagesGoToTheShadersErrors)
{
    ParsedSubProgram sub;
    sub.text = "no known kind";
    std::unique_ptr<GpuProgramHolder> holder = CreateProgram(sub, m_Errors);
    EXPECT_EQ(holder->program, nullptr);
    ASSERT_EQ(m_Errors.GetEntries().size(), 1u);
    // The message quotes the first ten characters of the text, here "no known k", followed by an
    // ellipsis.
    EXPECT_EQ(m_Errors.GetEntries().begin()->message, "Unrecognized program string: no known k ...");
    ProgramVariantSet* set = new ProgramVariantSet(1);
    set->AddVariant(std::move(holder), 0);
    // A holder that exists but carries no program counts as a failed variant, just like a null
    // holder.
    EXPECT_FALSE(set->IsSupported());
    set->Release();
}
