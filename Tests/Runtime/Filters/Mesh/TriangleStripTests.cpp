// Strip utilities, the strip builder and the parts it stands on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Filters/Mesh/ChunkedIntArray.h"
#include "Runtime/Filters/Mesh/RankSorter.h"
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"

namespace
{
typedef std::vector<uint32_t> Indices;

// A triangle in the rotation of its indices that starts with the smallest,
// so that any rotation of the same winding compares equal.
std::array<uint32_t, 3> Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // Only rotations are tried, never a swap: (2, 1, 3) becomes (1, 3, 2), while the flipped (1,
    // 2, 3) stays a different key. The comparisons are strict, so a triangle with a repeated
    // smallest index may keep its order; the lists compared here are expected to have three
    // different indices per triangle.
    if (b < a && b < c)
        return { b, c, a };
    if (c < a && c < b)
        return { c, a, b };
    return { a, b, c };
}

// Counted and not just collected, so a triangle that comes out twice is noticed as well as one
// that is lost.
std::map<std::array<uint32_t, 3>, int> TriangleCounts(const Indices& list)
{
    std::map<std::array<uint32_t, 3>, int> counts;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        counts[Canonical(list[i], list[i + 1], list[i + 2])]++;
    return counts;
}

// Every input triangle comes out of the strip exactly once, with its winding.
::testing::AssertionResult StripCoversTriangles(const Indices& strip, const Indices& triangles)
{
    Indices back;
    // Expansion drops the degenerate triangles that link strips, so only real ones are compared.
    AppendStripAsTriangles(strip.data(), (int)strip.size(), back);
    const std::map<std::array<uint32_t, 3>, int> expected = TriangleCounts(triangles);
    const std::map<std::array<uint32_t, 3>, int> got = TriangleCounts(back);
    if (got == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the strip of " << strip.size() << " indices gives " << back.size() / 3
                                         << " triangles for " << triangles.size() / 3;
}

// A grid of quads, each split along a random diagonal, with some triangles
// left out, the vertices renumbered, the triangles shuffled and each
// triangle's indices rotated: always a manifold.
Indices RandomGridMesh(std::mt19937& random, int width, int height, int holePercent)
{
    // One label for each grid corner, shuffled so that neighbouring vertices do not have
    // neighbouring numbers.
    std::vector<uint32_t> label((width + 1) * (height + 1));
    std::iota(label.begin(), label.end(), 0u);
    std::shuffle(label.begin(), label.end(), random);
    auto vertex = [&](int x, int y) { return label[y * (width + 1) + x]; };
    std::vector<std::array<uint32_t, 3> > faces;
    std::uniform_int_distribution<int> percent(0, 99), coin(0, 1), rotation(0, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The corners run a, b, c, d around the quad. Splitting along a-c gives abc and acd,
            // along b-d gives abd and bcd, and all four wind the same way. Two faces that share an
            // edge therefore run along it in opposite directions, as a manifold needs.
            const uint32_t a = vertex(x, y), b = vertex(x + 1, y), c = vertex(x + 1, y + 1), d = vertex(x, y + 1);
            const bool split = coin(random) != 0;
            const std::array<uint32_t, 3> first = split ? std::array<uint32_t, 3>{ a, b, c } : std::array<uint32_t, 3>{ a, b, d };
            const std::array<uint32_t, 3> second = split ? std::array<uint32_t, 3>{ a, c, d } : std::array<uint32_t, 3>{ b, c, d };
            for (const std::array<uint32_t, 3>& face : { first, second })
                if (percent(random) >= holePercent)
                    faces.push_back(face);
        }
    std::shuffle(faces.begin(), faces.end(), random);
    Indices list;
    for (const std::array<uint32_t, 3>& face : faces)
    {
        // Rotating the indices moves the starting corner but keeps the winding.
        const int r = rotation(random);
        for (int i = 0; i < 3; ++i)
            list.push_back(face[(i + r) % 3]);
    }
    return list;
}
} // namespace

// Fixes the exact output, so a change in how strips are chosen or joined shows up here even when
// the result still covers the mesh. For two separate triangles the strip 2 0 1 is followed by the
// link 1 5 5 and then 5 3 4. The link has three indices so that the second piece starts at
// position 6; at an odd position its winding would be reversed.
TEST(TriangleStrips, GoldenStrips)
{
    struct Case
    {
        const char* what;
        Indices triangles;
        Indices strip;
    };
    const Case cases[] = {
        { "one triangle", { 0, 1, 2 }, { 2, 0, 1 } },
        { "two triangles across (1, 2)", { 0, 1, 2, 2, 1, 3 }, { 3, 2, 1, 0 } },
        { "two triangles across (0, 2)", { 0, 1, 2, 0, 2, 3 }, { 1, 2, 0, 3 } },
        { "two separate triangles", { 0, 1, 2, 3, 4, 5 }, { 2, 0, 1, 1, 5, 5, 5, 3, 4 } },
        { "a fan of four", { 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1 }, { 3, 4, 0, 1, 2, 2, 3, 3, 3, 0, 2 } },
    };
    for (const Case& test : cases)
    {
        // Old content that must be replaced, not added to.
        Indices strip = { 99 };
        ASSERT_EQ(BuildTriangleStrips(test.triangles.data(), (uint32_t)test.triangles.size(), strip), 1) << test.what;
        EXPECT_EQ(strip, test.strip) << test.what;
        EXPECT_TRUE(StripCoversTriangles(strip, test.triangles)) << test.what;
    }
}

// Only a mesh that cannot be stripped returns 0 and leaves the old strip in place. Too few indices
// for a triangle count as success and give an empty strip, so a caller must look at the result as
// well as the size.
TEST(TriangleStrips, FailuresLeaveTheOutputAlone)
{
    struct Case
    {
        const char* what;
        Indices triangles;
        int result;
        Indices strip;
    };
    const Case cases[] = {
        { "one edge shared three times", { 0, 1, 2, 1, 0, 3, 0, 1, 4 }, 0, { 7, 8 } },
        { "no whole triangle: an empty strip", { 0, 1 }, 1, {} },
        { "no indices at all", {}, 1, {} },
        { "a partial triangle after whole ones is left out", { 0, 1, 2, 5 }, 1, { 2, 0, 1 } },
    };
    for (const Case& test : cases)
    {
        Indices strip = { 7, 8 };
        EXPECT_EQ(BuildTriangleStrips(test.triangles.data(), (uint32_t)test.triangles.size(), strip), test.result) << test.what;
        EXPECT_EQ(strip, test.strip) << test.what;
    }
}

TEST(TriangleStrips, RandomManifoldsComeBackTriangleForTriangle)
{
    std::mt19937 random(77u);
    for (int round = 0; round < 60; ++round)
    {
        const int width = 1 + (int)(random() % 12), height = 1 + (int)(random() % 12);
        // 0, 15, 30 or 45 percent of the triangles left out.
        const int holes = (int)(random() % 4) * 15;
        Indices triangles = RandomGridMesh(random, width, height, holes);
        // A second, disconnected piece now and then.
        if (round % 3 == 0)
        {
            Indices piece = RandomGridMesh(random, 3, 2, 0);
            // The largest grid has 13 x 13 = 169 vertices, so an offset of 1000 keeps the two
            // pieces from sharing any.
            for (uint32_t& index : piece)
                index += 1000;
            triangles.insert(triangles.end(), piece.begin(), piece.end());
        }
        // A small grid with holes can lose all its triangles.
        if (triangles.empty())
            continue;
        Indices strip;
        ASSERT_EQ(BuildTriangleStrips(triangles.data(), (uint32_t)triangles.size(), strip), 1) << "round " << round;
        EXPECT_TRUE(StripCoversTriangles(strip, triangles)) << "round " << round << ", " << width << "x" << height;
        // Degenerate links only where strips meet: far fewer triangles than a
        // strip per triangle would take.
        EXPECT_LT(strip.size(), triangles.size() / 3 * 5 + 3) << "round " << round;
    }
}

// A strip of n indices holds n - 2 triangles, less the degenerate ones. The triangle at an odd
// position has its first two indices swapped to keep the winding, so 5 6 7 8 gives (5, 6, 7) and
// (7, 6, 8). A degenerate triangle still uses up its position: 0 0 1 2 yields (1, 0, 2), because
// the real triangle is the second one.
TEST(TriangleStrips, CountAndExpand)
{
    struct Case
    {
        const char* what;
        Indices strip;
        int count;
        Indices triangles;
    };
    const Case cases[] = {
        { "empty", {}, 0, {} },
        { "two indices", { 0, 1 }, 0, {} },
        { "both triangles degenerate", { 0, 1, 1, 2 }, 0, {} },
        { "the first triangle degenerate", { 0, 0, 1, 2 }, 1, { 1, 0, 2 } },
        { "four indices", { 0, 1, 2, 3 }, 2, { 0, 1, 2, 2, 1, 3 } },
        { "a degenerate link", { 0, 1, 2, 2, 3, 3, 3, 4, 5 }, 2, { 0, 1, 2, 3, 4, 5 } },
        { "odd positions wind the other way", { 5, 6, 7, 8, 9 }, 3, { 5, 6, 7, 7, 6, 8, 7, 8, 9 } },
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(CountStripTriangles(test.strip.data(), (int)test.strip.size()), test.count) << test.what;
        // The same strip at 16 bits, to hold both index widths to the same results.
        const std::vector<uint16_t> strip16(test.strip.begin(), test.strip.end());
        EXPECT_EQ(CountStripTriangles(strip16.data(), (int)strip16.size()), test.count) << test.what;
        // Appended after what the list holds already.
        Indices expected = { 42 };
        expected.insert(expected.end(), test.triangles.begin(), test.triangles.end());
        Indices triangles = { 42 };
        AppendStripAsTriangles(strip16.data(), (int)strip16.size(), triangles);
        EXPECT_EQ(triangles, expected) << test.what;
        triangles = { 42 };
        AppendStripAsTriangles(test.strip.data(), (int)test.strip.size(), triangles);
        EXPECT_EQ(triangles, expected) << test.what;
    }
}

// Edges are numbered by their corners: 0 joins the first and second, 1 the first and third, 2 the
// second and third. A link has the neighbour's face number in its low 30 bits and the neighbour's
// own edge number in the top two, so f1.link[0] reads as face 0, edge 2. Keep both halves in mind
// when comparing links, since a bare face number matches only for edge 0.
TEST(TriangleAdjacency, LinksNameTheNeighbourAndItsEdge)
{
    // Face 0 (0, 1, 2) and face 1 (2, 1, 3) share (1, 2): edge 2 of face 0, edge 0 of face 1.
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.Init(2, indices));
    const AdjacentFace& f0 = adjacency.GetFace(0);
    const AdjacentFace& f1 = adjacency.GetFace(1);
    EXPECT_EQ(f0.link[0], (uint32_t)kNoAdjacentFace);
    EXPECT_EQ(f0.link[1], (uint32_t)kNoAdjacentFace);
    EXPECT_EQ(f0.link[2], 1u | (0u << 30));
    EXPECT_EQ(f1.link[0], 0u | (2u << 30));
    EXPECT_EQ(f1.link[1], (uint32_t)kNoAdjacentFace);
    EXPECT_EQ(f0.GetConnectivity(), 1);
    EXPECT_EQ(std::vector<uint32_t>(f1.vertexRef, f1.vertexRef + 3), (std::vector<uint32_t>{ 2, 1, 3 }));

    // Edge (0, 1) belongs to all three faces. A link has room for one neighbour, so Init fails;
    // BuildTriangleStrips returns 0 for the same list.
    const uint32_t shared3[9] = { 0, 1, 2, 1, 0, 3, 0, 1, 4 };
    TriangleAdjacency nonManifold;
    EXPECT_FALSE(nonManifold.Init(3, shared3));
}

// Each Sort starts from the order the previous one left and keeps it for equal keys. After three
// passes the third keys decide, the second break their ties and the first break what remains.
// Sorting by several keys thus means sorting by the least important one first.
TEST(RankSorter, AgreesWithStableSortOverChainedPasses)
{
    std::mt19937 random(5u);
    struct Keys
    {
        const char* what;
        std::function<uint32_t()> next;
    };
    const Keys kinds[] = {
        { "any 32 bits", [&] { return (uint32_t)random(); } },
        { "small", [&] { return (uint32_t)(random() % 7); } },
        { "around zero", [&] { return (uint32_t)(int32_t)((int)(random() % 2001) - 1000); } },
        { "same high bytes", [&] { return 0x12340000u | (uint32_t)(random() % 300); } },
        { "top bit only", [&] { return (random() & 1) ? 0x80000000u : 0x7FFFFFFFu; } },
    };
    for (const Keys& kind : kinds)
        for (int signedKeys = 0; signedKeys < 2; ++signedKeys)
            for (uint32_t count : { 1u, 2u, 17u, 1000u })
            {
                std::vector<uint32_t> first(count), second(count), third(count);
                for (uint32_t i = 0; i < count; ++i)
                {
                    first[i] = kind.next();
                    second[i] = kind.next();
                    third[i] = kind.next();
                }
                // A new sorter for each combination, because ranks left from another run would
                // decide the order of equal keys.
                RankSorter sorter;
                ASSERT_TRUE(sorter.Sort(first.data(), count, signedKeys != 0));
                ASSERT_TRUE(sorter.Sort(second.data(), count, signedKeys != 0));
                ASSERT_TRUE(sorter.Sort(third.data(), count, signedKeys != 0));
                auto less = [&](const std::vector<uint32_t>& keys, uint32_t a, uint32_t b) {
                    return signedKeys ? (int32_t)keys[a] < (int32_t)keys[b] : keys[a] < keys[b];
                };
                std::vector<uint32_t> expected(count);
                std::iota(expected.begin(), expected.end(), 0u);
                // The reference repeats the three passes with a sort known to be stable, starting
                // from 0, 1, 2 and so on.
                std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return less(first, a, b); });
                std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return less(second, a, b); });
                std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) { return less(third, a, b); });
                EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + count), expected)
                    << kind.what << (signedKeys ? ", signed" : ", unsigned") << ", " << count << " keys";
            }
}

// One sorter is reused throughout, so each step also shows that earlier ranks do no harm when the
// keys are all different.
TEST(RankSorter, EdgeCases)
{
    RankSorter sorter;
    EXPECT_TRUE(sorter.Sort(nullptr, 0, true)) << "no keys before any ranks exist";
    // The equal keys 2 and 2 stay in the order 1, 2.
    const uint32_t sorted[4] = { 1, 2, 2, 9 };
    ASSERT_TRUE(sorter.Sort(sorted, 4, false));
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 4), (std::vector<uint32_t>{ 0, 1, 2, 3 }));
    const uint32_t reversed[4] = { 9, 5, 3, 1 };
    ASSERT_TRUE(sorter.Sort(reversed, 4, false));
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 4), (std::vector<uint32_t>{ 3, 2, 1, 0 }));
    // A shorter sort on the same sorter names only its own keys.
    const uint32_t two[2] = { 4, 3 };
    ASSERT_TRUE(sorter.Sort(two, 2, false));
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 2), (std::vector<uint32_t>{ 1, 0 }));
    // Signed, the order is -5, -1, 0, so the ranks are 2, 0, 1.
    const uint32_t negatives[3] = { (uint32_t)-1, 0, (uint32_t)-5 };
    ASSERT_TRUE(sorter.Sort(negatives, 3, true));
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 3), (std::vector<uint32_t>{ 2, 0, 1 }));
    ASSERT_TRUE(sorter.Sort(negatives, 3, false));
    EXPECT_EQ(std::vector<uint32_t>(sorter.GetRanks(), sorter.GetRanks() + 3), (std::vector<uint32_t>{ 1, 2, 0 }))
        << "unsigned: 0, then 2^32-5, then 2^32-1";
}

TEST(ChunkedIntArray, GrowsInChunksAndCopiesInOrder)
{
    struct Case
    {
        uint32_t firstChunkBytes;
        uint32_t values;
    };
    // A first chunk of 8 bytes holds two values, so 2 fills it exactly and 3 is the first count
    // that needs another chunk. 6 bytes is not a whole number of values, and the array has to cope
    // with that too.
    const Case cases[] = { { 4096, 0 }, { 4096, 1 }, { 8, 2 }, { 8, 3 }, { 8, 1000 }, { 4096, 5000 }, { 6, 50 } };
    for (const Case& test : cases)
    {
        ChunkedIntArray array(test.firstChunkBytes);
        for (uint32_t i = 0; i < test.values; ++i)
            ASSERT_TRUE(array.Append(i * 7 + 1));
        EXPECT_EQ(array.GetCount(), test.values);
        const uint32_t* copy = array.MakeContiguousCopy();
        if (test.values == 0)
        {
            // An empty array gives no copy at all, so callers have to expect null.
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        for (uint32_t i = 0; i < test.values; ++i)
            ASSERT_EQ(copy[i], i * 7 + 1) << test.firstChunkBytes << "/" << test.values;
        array.Append(3);
        // Asked for again after the append, as the earlier pointer is not expected to show the new
        // value.
        const uint32_t* again = array.MakeContiguousCopy();
        EXPECT_EQ(again[test.values], 3u) << "a later copy has the later values";
    }
}
