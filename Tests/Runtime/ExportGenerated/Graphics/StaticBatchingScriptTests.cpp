// Scripts' mesh merging and static batching on the script host: small
// meshes and scenes built by the probe, the merged channels and index lists
// as goldens, the batches' cuts, names and re-pointed renderers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

const std::string kBatch = "Static batch (under: ";

class StaticBatchingScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
    }
    void TearDown() override
    {
        Ask("Cleanup");
        TakeTrace();
    }
    static std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("BatchingProbe", method, arguments);
    }
};

void ExpectNear(const std::vector<double>& expected, const std::vector<double>& got, const std::string& what)
{
    ASSERT_EQ(expected.size(), got.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], got[i], 1e-5) << what << ", value " << i;
}

// ---------------------------------------------------------------- the merger

TEST_F(StaticBatchingScriptTest, SubsetsMoveByTheirBaseVertexAndMirroredOnesTurnRound)
{
    const struct
    {
        const char* what;
        std::vector<double> arguments;
        std::vector<double> expected;
    } cases[] = {
        { "list", { 0, 0, 5, 0, 1, 2 }, { 0, 5, 6, 7 } },
        { "mirrored list", { 1, 0, 10, 0, 1, 2 }, { 0, 12, 11, 10 } },
        { "mirrored list of two triangles", { 1, 0, 10, 0, 1, 2, 1, 3, 2 }, { 0, 12, 13, 11, 12, 11, 10 } },
        { "strip", { 0, 1, 10, 0, 1, 2, 3 }, { 1, 10, 11, 12, 13 } },
        { "mirrored strip", { 1, 1, 10, 0, 1, 2, 3 }, { 1, 10, 10, 11, 12, 13 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Ask("MergeOneSubset", c.arguments)) << c.what;
}

// Each mesh's channels and indices are read once however many sources
// place it: sources sharing meshes merge as sources with a copy each.
TEST_F(StaticBatchingScriptTest, SourcesSharingAMeshMergeAsSourcesWithACopyEach)
{
    const struct
    {
        const char* what;
        std::vector<double> models;
        std::vector<double> expected;  // all equal, vertices, submeshes
    } cases[] = {
        { "one cube", { 0 }, { 1, 24, 1 } },
        { "four of one cube", { 0, 0, 0, 0 }, { 1, 96, 4 } },
        { "strips only, shared", { 1, 1, 1 }, { 1, 12, 3 } },
        { "interleaved models", { 0, 2, 0, 1, 2, 2, 0 }, { 1, 85, 7 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Ask("SharedMeshesMergeAsCopies", c.models)) << c.what;
}

// A source that turns its mesh's normals by the same matrix as the last
// source of that mesh takes a copy of them: bit for bit what turning them
// gives, for like and unlike placements, negative zeros and NaNs included.
TEST_F(StaticBatchingScriptTest, SourcesSharingAMeshAndItsTurnMergeTheNormalsAsCopies)
{
    // Kinds: 0 at (i, 0, 0), 1 a quarter turn, 2 far away, 3 mirrored, 4
    // with -0 off the diagonal, 5 with a NaN, 6 scaled to 1e-7.
    const struct
    {
        const char* what;
        std::vector<double> kinds;
    } cases[] = {
        { "all alike", { 0, 0, 0, 0, 0, 0 } },
        { "turned and not, by turns", { 0, 1, 1, 0, 0, 1, 1, 1 } },
        { "far away", { 2, 2, 0, 0, 2, 2 } },
        { "mirrored", { 3, 3, 0, 0, 3, 3 } },
        { "negative zeros", { 0, 0, 4, 4, 4, 4, 0, 0 } },
        { "NaN", { 5, 5, 5, 5, 0, 0 } },
        { "scaled to nothing", { 6, 6, 6, 6, 0, 0, 6, 6 } },
        { "one of each", { 0, 1, 2, 3, 4, 5, 6 } },
    };
    for (const auto& c : cases)
    {
        double vertices = 0;
        for (size_t k = 0; k < c.kinds.size(); ++k)
            vertices += k % 2 == 0 ? 24 : 4;
        EXPECT_EQ((std::vector<double>{ 1, vertices }), Ask("SharedPlacementsTurnNormalsAsCopies", c.kinds)) << c.what;
        Ask("Cleanup");
    }
}

TEST_F(StaticBatchingScriptTest, OneSourceWithoutAStripMakesEverySubmeshAList)
{
    EXPECT_EQ((std::vector<double>{ 2, 0, 6, 0, 3 }), Ask("StripsOffUnlessEverySourceHasThem"));
}

// Under a (2, 1, 1) scale the normal (1, 1, 0) / sqrt 2 goes through the
// inverse transpose: (0.5, 1, 0) normalised, not (2, 1, 0). The second
// source lacks normals and colours: (0, 1, 0) and white.
TEST_F(StaticBatchingScriptTest, MergedChannelsArePlacedAndFilled)
{
    const std::vector<double> got = Ask("MergeChannels", { 2, 1, 1 });
    ASSERT_EQ(5 * 3 + 5 * 3 + 5 * 4 + 3u, got.size());
    EXPECT_EQ("Merged", TakeTrace());
    ExpectNear({ 1, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0, 0, 1, 0, 0 }, std::vector<double>(got.begin(), got.begin() + 15),
               "positions");
    const double n = 1 / std::sqrt(1.25);
    ExpectNear({ 0.5 * n, n, 0, 0.5 * n, n, 0, 0.5 * n, n, 0, 0, 1, 0, 0, 1, 0 },
               std::vector<double>(got.begin() + 15, got.begin() + 30), "normals");
    EXPECT_EQ((std::vector<double>{ 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1 }),
              std::vector<double>(got.begin() + 30, got.begin() + 50));
    EXPECT_EQ((std::vector<double>{ 0, 0, 5 }), std::vector<double>(got.begin() + 50, got.end()))
        << "no tangents and no second coordinates anywhere: both channels empty";
}

// The second coordinates come from the first set where a source has none,
// scaled and moved by its lightmap rectangle; a source with neither set is
// reported once and left at zero. Without a lightmap rectangle anywhere
// there is no second channel.
TEST_F(StaticBatchingScriptTest, SecondCoordinatesComeFromTheFirstWithTheLightmapRectangle)
{
    {
        LogCapture log;
        EXPECT_EQ((std::vector<double>{ 1, 1.5, 2.5, 0.5, 0.25, 0.5, 1, 0, 0, 0, 0, 0 }),
                  Ask("MergeLightmapCoordinates", { 2, 2, 0.5, 0.5 }));
        EXPECT_EQ(1u, log.CountContaining("A merged mesh source has no texture coords"));
    }
    LogCapture log;
    EXPECT_EQ(std::vector<double>{}, Ask("MergeLightmapCoordinates", { 1, 1, 0, 0 }));
    EXPECT_EQ(0u, log.CountContaining("A merged mesh source has no texture coords"));
}

// Tangents turn with the placement itself and are normalised; a mirroring
// placement flips their w. A source without tangents gets (0, 0, 1, 0).
TEST_F(StaticBatchingScriptTest, TangentsTurnWithThePlacementAndFlipUnderAMirror)
{
    const double h = 1 / std::sqrt(2.0), a = 2 / std::sqrt(5.0), b = 1 / std::sqrt(5.0);
    const struct
    {
        std::vector<double> scale, expected;
    } cases[] = {
        { { 1, 1, 1 }, { h, h, 0, 1, 0, 0, 1, -1, 0, 0, 1, 0 } },
        { { 2, 1, 1 }, { a, b, 0, 1, 0, 0, 1, -1, 0, 0, 1, 0 } },
        { { -1, 1, 1 }, { -h, h, 0, -1, 0, 0, 1, 1, 0, 0, 1, 0 } },
        { { -1, -1, 1 }, { -h, -h, 0, 1, 0, 0, 1, -1, 0, 0, 1, 0 } },
        { { 1, 1, -3 }, { h, h, 0, -1, 0, 0, -1, 1, 0, 0, 1, 0 } },
    };
    for (const auto& c : cases)
        ExpectNear(c.expected, Ask("MergeTangents", c.scale),
                   "scale " + std::to_string(c.scale[0]) + " " + std::to_string(c.scale[1]) + " " + std::to_string(c.scale[2]));
}

// ---------------------------------------------------------------- the batcher

Renderer* RendererOf(double instanceID)
{
    return dynamic_cast<Renderer*>(Object::FindInstanceInMemory(int(instanceID)));
}

TEST_F(StaticBatchingScriptTest, TwoCubesUnderARootBecomeOneMeshInTheRootsSpace)
{
    const std::vector<double> got = Ask("TwoCubesUnderARoot");
    ASSERT_EQ(14u, got.size());
    EXPECT_EQ(kBatch + "Board)", TakeTrace());
    EXPECT_EQ((std::vector<double>{ 1, 48, 2, 1, 1 }), std::vector<double>(got.begin(), got.begin() + 5));
    // Each renderer's one slot draws its own cube's submesh: whichever
    // sorted first has its vertices first.
    Renderer* a = RendererOf(got[5]);
    Renderer* b = RendererOf(got[6]);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ((std::set<int>{ 0, 1 }), (std::set<int>{ a->GetSubsetIndex(0), b->GetSubsetIndex(0) }));
    const std::vector<double> aFirst = { -0.5, -2.5, -3.5 }, bFirst = { 2.5, -2.5, -3.5 };
    const bool aIsFirst = a->GetSubsetIndex(0) == 0;
    ExpectNear(aIsFirst ? aFirst : bFirst, std::vector<double>(got.begin() + 7, got.begin() + 10), "first cube");
    ExpectNear(aIsFirst ? bFirst : aFirst, std::vector<double>(got.begin() + 10, got.begin() + 13), "second cube");
    EXPECT_EQ(24.0, got[13]) << "the second submesh starts at the second cube's vertices";
}

bool NoDynamicBatching()
{
    return false;
}

// The pair drawn as the render loop hands it to the batched draw, on the
// recording device, without the dynamic batching that would join the
// uncombined cubes too: the draw calls the device counts.
int DrawCallsOfTheTwoCubes(RecordingGfxDevice& device, bool combined)
{
    const std::vector<double> ids = CallProbe("BatchingProbe", "TwoCubesToDraw", { combined ? 1.0 : 0.0 });
    if (ids.size() != 2)
        return -1;
    SetMeshBatchingHooks(MeshBatchingHooks{ &NoDynamicBatching });
    BatchEntry entries[2];
    for (int i = 0; i < 2; ++i)
    {
        Renderer* renderer = RendererOf(ids[i]);
        if (renderer == nullptr)
            return -1;
        entries[i].matrix = renderer->GetGameObject().QueryComponent<Transform>()->GetLocalToWorldMatrix();
        entries[i].renderer = renderer;
        entries[i].subMeshIndex = renderer->GetSubsetIndex(0);
        entries[i].transformType = 0;
    }
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    ResetFrameStats(device.frameStats);
    DrawBatchedMeshes(entries, 2, channels);
    SetMeshBatchingHooks(MeshBatchingHooks{ nullptr });
    return device.frameStats.draws.calls;
}

TEST_F(StaticBatchingScriptTest, CombinedCubesTakeOneDrawCallWhereTheyTookTwo)
{
    // The device outlives the meshes, whose buffers it made.
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    EXPECT_EQ(2, DrawCallsOfTheTwoCubes(device, false));
    Ask("Cleanup");
    EXPECT_EQ(1, DrawCallsOfTheTwoCubes(device, true));
    Ask("Cleanup");
}

// Candidates are cut before the one that would pass 64000 vertices; a cut
// of fewer than two meshes builds nothing but still counts.
TEST_F(StaticBatchingScriptTest, BatchesAreCutBeforeTheVertexLimitAndNumbered)
{
    const std::string b = kBatch + "Grid)";
    const struct
    {
        std::vector<double> vertices;
        std::string meshes;
    } cases[] = {
        { { 40000, 20000, 10000, 5000 }, b + "|" + b + "|" + b + " 2|" + b + " 2" },
        { { 32000, 32000 }, b + "|" + b },
        { { 32000, 32000, 1 }, b + "|" + b + "|own2" },
        { { 64001, 10, 10 }, "own0|" + b + " 3|" + b + " 3" },
        { { 64000, 1 }, "own0|own1" },
        { { 10 }, "own0" },
    };
    for (const auto& c : cases)
    {
        Ask("CutAtTheVertexLimit", c.vertices);
        EXPECT_EQ(c.meshes, TakeTrace()) << c.vertices.size() << " rows, the first of " << c.vertices[0];
        Ask("Cleanup");
    }
}

TEST_F(StaticBatchingScriptTest, ASecondRunSkipsTheRenderersAlreadyBatched)
{
    EXPECT_EQ((std::vector<double>{ 1, 0, 1 }), Ask("SecondRunSkipsTheBatched"));
}

// More materials than submeshes warns and goes on; a renderer without a
// material sorts as material 0 instead of stopping the sort, and is merged
// without a subset.
TEST_F(StaticBatchingScriptTest, OddMaterialSlotsNeitherStopNorSplitTheBatch)
{
    LogCapture log;
    EXPECT_EQ((std::vector<double>{ 72, 2, 1, 0, 1 }), Ask("MaterialSlotsOddities"));
    EXPECT_EQ("none", TakeTrace());
    EXPECT_EQ(1u, log.CountContaining("Static batch: materials (2) over submesh (1)"));
}

TEST_F(StaticBatchingScriptTest, DisabledRenderersAndMissingMeshesAreSkipped)
{
    Ask("SkippedCandidatesKeepTheirMeshes");
    const std::string b = kBatch + "Skips)";
    EXPECT_EQ(b + "|Cube|null|" + b, TakeTrace());
}

TEST_F(StaticBatchingScriptTest, AnOddNumberOfNegativeScalesReversesTheWinding)
{
    const struct
    {
        std::vector<double> scale, expected;
    } cases[] = {
        { { -1, 1, 1 }, { 1, 0, 1 } },
        { { -1, -1, 1 }, { 0, 1, 0 } },
        { { 1, 1, 1 }, { 0, 1, 0 } },
        { { -1, -1, -1 }, { 1, 0, 1 } },
        { { 1, 2, -0.5 }, { 1, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.expected, Ask("MirroredPlacementReversesWinding", c.scale))
            << c.scale[0] << " " << c.scale[1] << " " << c.scale[2];
        Ask("Cleanup");
    }
}

TEST_F(StaticBatchingScriptTest, TheGivenArrayComesBackSortedByMaterial)
{
    EXPECT_EQ((std::vector<double>{ 0, 1, 2 }), Ask("TheGivenArrayComesBackSorted"));
}

TEST_F(StaticBatchingScriptTest, NullAndDestroyedEntriesOfTheGivenArrayAreSkipped)
{
    Ask("MissingEntriesAreSkipped");
    const std::string b = kBatch + "Gaps)";
    EXPECT_EQ("none|" + b + "|" + b, TakeTrace());
}

TEST_F(StaticBatchingScriptTest, ANullArrayIsRefusedByTheSort)
{
    Ask("NullArray");
    EXPECT_EQ(0u, TakeTrace().rfind("ArgumentNullException(", 0));
}

TEST_F(StaticBatchingScriptTest, WithoutARootEveryGameObjectIsACandidateInWorldSpace)
{
    const std::vector<double> got = Ask("WithoutARoot");
    ASSERT_EQ(7u, got.size());
    EXPECT_EQ(kBatch + "world)", TakeTrace());
    const std::vector<double> first(got.begin(), got.begin() + 3), second(got.begin() + 3, got.begin() + 6);
    const std::vector<double> a = { 5.5, -0.5, -0.5 }, b = { 7.5, -0.5, -0.5 };
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
    EXPECT_EQ(1.0, got[6]) << "no batch root";
}
} // namespace
