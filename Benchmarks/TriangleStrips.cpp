// Triangle strips from a grid of 100,352 triangles (224 x 224 quads):
// BuildTriangleStrips whole (goal: under 50 ms), and its edge adjacency by
// chained radix sorts beside the same adjacency ordered with std::sort
// (counter "vs_std_sort": radix time / std::sort time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"

namespace
{
const int kGridSize = 224;

// Built on the first call and kept, so both benchmarks read the same indices and fetch them before
// their timed work starts.
const std::vector<uint32_t>& Grid()
{
    static const std::vector<uint32_t> indices = [] {
        std::vector<uint32_t> list;
        const uint32_t row = kGridSize + 1;
        for (uint32_t y = 0; y < (uint32_t)kGridSize; ++y)
            for (uint32_t x = 0; x < (uint32_t)kGridSize; ++x)
            {
                // A row has 225 vertices, one more than its quads: at x = 0, y = 1 the corners are
                // a = 225, b = 226, c = 451, d = 450. Both triangles run the same way round and
                // share the diagonal a-c.
                const uint32_t a = y * row + x, b = a + 1, c = a + row + 1, d = a + row;
                list.insert(list.end(), { a, b, c, a, c, d });
            }
        return list;
    }();
    return indices;
}

// The same links as TriangleAdjacency, the edges ordered by std::sort.
size_t AdjacencyBySort(const std::vector<uint32_t>& indices, std::vector<AdjacentFace>& faces)
{
    const uint32_t faceCount = (uint32_t)(indices.size() / 3);
    faces.resize(faceCount);
    std::vector<FaceEdge> edges;
    edges.reserve(size_t(faceCount) * 3);
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        const uint32_t a = indices[f * 3], b = indices[f * 3 + 1], c = indices[f * 3 + 2];
        // Links start out as kNoAdjacentFace, which is what an edge on the grid's border keeps.
        faces[f] = AdjacentFace{ { a, b, c }, { kNoAdjacentFace, kNoAdjacentFace, kNoAdjacentFace } };
        // The smaller vertex goes first, so an edge gives equal records whichever way its two
        // faces run along it.
        edges.push_back({ std::min(a, b), std::max(a, b), f });
        edges.push_back({ std::min(a, c), std::max(a, c), f });
        edges.push_back({ std::min(b, c), std::max(b, c), f });
    }
    // Equal edges end up side by side; the face number as last key makes the pairing independent
    // of how std::sort orders ties.
    std::sort(edges.begin(), edges.end(), [](const FaceEdge& l, const FaceEdge& r) {
        return std::tie(l.ref1, l.ref0, l.faceNumber) < std::tie(r.ref1, r.ref0, r.faceNumber);
    });
    size_t links = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i)
    {
        const FaceEdge& e = edges[i];
        const FaceEdge& n = edges[i + 1];
        if (e.ref0 != n.ref0 || e.ref1 != n.ref1)
            continue;
        const int first = faces[e.faceNumber].FindEdge(e.ref0, e.ref1);
        const int second = faces[n.faceNumber].FindEdge(e.ref0, e.ref1);
        // The low 30 bits hold the neighbour's face number and the top two the edge's slot in that
        // neighbour, so face numbers must stay below 2^30. Face 5 met at its slot 2 is stored as
        // 0x80000005.
        faces[e.faceNumber].link[first] = n.faceNumber | (uint32_t(second) << 30);
        faces[n.faceNumber].link[second] = e.faceNumber | (uint32_t(first) << 30);
        ++links;
        // Steps past the partner, so a record joins one pair at most; a third face on the same
        // edge stays unlinked there. The grid gives (301,056 - 896 border edges) / 2 = 150,080
        // links.
        ++i;
    }
    return links;
}

void BM_BuildTriangleStrips(benchmark::State& state)
{
    const std::vector<uint32_t>& grid = Grid();
    std::vector<uint32_t> strip;
    for (auto _ : state)
    {
        // The grid is connected and evenly wound, and any result but a single strip fails the
        // benchmark.
        if (BuildTriangleStrips(grid.data(), (uint32_t)grid.size(), strip) != 1)
            state.SkipWithError("the grid did not strip");
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["triangles"] = (double)(grid.size() / 3);
    state.counters["strip_length"] = (double)strip.size();
}
BENCHMARK(BM_BuildTriangleStrips)->Unit(benchmark::kMillisecond);

void BM_TriangleAdjacency(benchmark::State& state)
{
    const std::vector<uint32_t>& grid = Grid();
    // Kept outside the lambda, so the face array is allocated in the first round only, while the
    // edge list is allocated anew each time.
    std::vector<AdjacentFace> sorted;
    sidebyside::Compare(
        state, "vs_std_sort", sidebyside::kMeasuredOverReference,
        [&] {
            TriangleAdjacency adjacency;
            if (!adjacency.Init((uint32_t)(grid.size() / 3), grid.data()))
                state.SkipWithError("no adjacency");
            benchmark::DoNotOptimize(&adjacency.GetFace(0));
        },
        [&] { benchmark::DoNotOptimize(AdjacencyBySort(grid, sorted)); });
}
BENCHMARK(BM_TriangleAdjacency)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace
