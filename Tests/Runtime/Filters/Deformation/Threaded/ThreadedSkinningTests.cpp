// Also run under ThreadSanitizer (scripts/run-tsan-tests.sh): skinning jobs
// of several renderers on the workers at once.
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Runtime/Filters/Deformation/SkinningFixture.h"

namespace
{
using namespace skinning_fixture;

TEST(ThreadedSkinning, EightRecordsOnFourWorkersMatchInlineRuns)
{
    // The four channels here are shared by all sixteen bars, so a threaded bar and its inline
    // partner differ only in where the deformation runs.
    const uint32_t channels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0 | kChannelMaskTangent;
    std::vector<std::unique_ptr<BentBar> > threaded, inlined;
    std::vector<AABB> threadedBounds(8), inlineBounds(8);
    for (int i = 0; i < 8; ++i)
    {
        // Bone counts cycle 1, 2, 4 with i: bars 0, 3 and 6 use one bone, 1, 4 and 7 use two, 2
        // and 5 use four.
        const int bones = i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 4;
        threaded.emplace_back(new BentBar(bones, channels, 400 + i));
        inlined.emplace_back(new BentBar(bones, channels, 400 + i));
        // Half of them measure their bounds too (the portable loop).
        if (i % 2 == 0)
        {
            // The info keeps a raw pointer into the vector. Both vectors are sized to 8 up front
            // and never grow, so the address holds while a worker writes through it.
            threaded.back()->info.boundsOut = &threadedBounds[i];
            inlined.back()->info.boundsOut = &inlineBounds[i];
        }
    }
    JobScheduler scheduler(4, 4);
    for (int frame = 0; frame < 3; ++frame)
    {
        const int group = scheduler.BeginGroup();
        ASSERT_GE(group, 0);
        for (auto& bar : threaded)
            ASSERT_TRUE(scheduler.SubmitJobOrRunInline(group, &DeformSkinnedMeshJob, &bar->info, nullptr));
        // The next frame submits the same infos again, so this wait keeps one bar from being
        // deformed by two jobs at once. It also makes the destinations complete before they are
        // compared.
        scheduler.WaitForGroup(group);
    }
    for (auto& bar : inlined)
        DeformSkinnedMesh(bar->info);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(inlined[i]->destination, threaded[i]->destination);
        EXPECT_EQ(inlineBounds[i].GetCenter(), threadedBounds[i].GetCenter());
        EXPECT_EQ(inlineBounds[i].GetExtent(), threadedBounds[i].GetExtent());
        threaded[i]->ExpectDeformed();
    }
}
} // namespace
