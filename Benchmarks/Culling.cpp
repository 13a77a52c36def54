// Culling 10,000 dynamic renderers for two cameras, frame after frame, per
// renderer: the scene's walk with its layer test, the six-plane box test and
// the render nodes, beside a plain loop of the same box test over an array
// of boxes (counter "vs_plain_loop", goal below 3). "allocations" counts the
// heap allocations per frame after the first (goal 0). Then the decoding of
// a 256 x 256-cell visibility stream, in bytes per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Math/Intersection.h"
#include "Tests/Support/FakeRenderer.h"
#include "Tests/Support/PVSTestEncoder.h"

namespace
{
// This count sizes the reserved lists and scales the item rate, so the figures stay per renderer
// and camera when it changes.
const int kRendererCount = 10000;

// Inverting the camera's translation and rotation takes world points into camera space. The z
// scale of -1 then turns the camera's forward +z into the -z that the projection looks along: at
// yaw 0, a point 10 units ahead ends at z = -10.
Matrix4x4f CameraWorldToClip(const Vector3f& position, float yawDegrees)
{
    Matrix4x4f projection, view, flip, inverse, out;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 500.0f);
    Matrix4x4f tr;
    tr.SetTR(position, AxisAngleToQuaternion(Vector3f::yAxis, yawDegrees * 3.14159265f / 180.0f));
    InvertMatrix4x4(tr, inverse);
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(&flip, &inverse, &view);
    MultiplyMatrices4x4(&projection, &view, &out);
    return out;
}

// Holds the same boxes twice: in renderers registered with the scene, and copied into a flat array
// for the plain loop. The scene is given raw pointers while the vector owns the renderers, so the
// two must stay alive together.
struct CullingWorld
{
    CullingWorld() : scene(new Zorva::Scene(&GetDefaultAllocator(), 0))
    {
        SetManagerInContext(ManagerContext::kScene, scene);
        // The fixed seed gives the same layout on each run of a build, so timings can be compared.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-400.0f, 400.0f);
        for (int i = 0; i < kRendererCount; ++i)
        {
            // Heights are squeezed to within 20 units of zero (400 * 0.05) while x and z span 400
            // either way, giving a wide, flat field around the cameras.
            renderers.emplace_back(new FakeRenderer("", AABB(Vector3f(spread(random), spread(random) * 0.05f, spread(random)),
                                                        Vector3f(1.0f, 1.0f, 1.0f))));
            scene->AddRenderer(renderers.back().get());
            boxes.push_back(renderers.back()->worldBounds);
        }
        matrices[0] = CameraWorldToClip(Vector3f(0.0f, 2.0f, 0.0f), 0.0f);
        matrices[1] = CameraWorldToClip(Vector3f(0.0f, 2.0f, 0.0f), 120.0f);
        for (int c = 0; c < 2; ++c)
        {
            // The planes come from the same matrix the culler receives, so both sides of the
            // comparison test against the same frusta.
            ExtractFrustumPlanesFromMatrix(matrices[c], planes[c]);
            // Room for the whole scene up front, so a growing result list does not show up in the
            // allocation count.
            visible[c].reserve(kRendererCount);
        }
        for (float& offset : offsets)
            offset = 0.0f;
    }

    // One frame: the frame start, then both cameras.
    void Frame()
    {
        // The mask keeps the number passed in 0 to 65535: frame 65536 is passed as 0, while the
        // member itself counts on.
        scene->BeginFrame(frame & 0xFFFF);
        ++frame;
        for (int c = 0; c < 2; ++c)
        {
            visible[c].clear();
            cullers[c].Cull(Vector3f(0.0f, 2.0f, 0.0f), matrices[c], ~0u, offsets, nullptr, visible[c], false, frame);
        }
    }

    Zorva::Scene* scene;
    std::vector<std::unique_ptr<FakeRenderer> > renderers;
    std::vector<AABB> boxes;
    Matrix4x4f matrices[2];
    Plane planes[2][6];
    float offsets[32];
    Culler cullers[2];
    VisibleNodes visible[2];
    int frame = 0;
};

void BM_CullTenThousandDynamicRenderersForTwoCameras(benchmark::State& state)
{
    // Built on the first call and kept until the process ends, because the library may call this
    // function several times while it settles on an iteration count.
    static CullingWorld* world = new CullingWorld();
    std::vector<const AABB*> plainVisible;
    plainVisible.reserve(kRendererCount);
    // An untimed first frame takes the one-time allocations, which would otherwise be averaged
    // into the counter.
    world->Frame();
    long frames = 0;
    long allocations = 0;
    sidebyside::Compare(
        state, "vs_plain_loop", sidebyside::kMeasuredOverReference,
        [&] {
            // The difference is taken around the culling frame alone, so nothing the plain loop
            // allocates is counted.
            const long before = AllocationCount();
            world->Frame();
            allocations += AllocationCount() - before;
            ++frames;
            benchmark::DoNotOptimize(world->visible[0].data());
        },
        [&] {
            for (int c = 0; c < 2; ++c)
            {
                plainVisible.clear();
                for (const AABB& box : world->boxes)
                    if (IntersectAABBFrustum(box, world->planes[c]))
                        plainVisible.push_back(&box);
                benchmark::DoNotOptimize(plainVisible.data());
            }
        });
    state.counters["allocations"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
    // Sizes left by the last frame; a renderer seen by both cameras counts twice.
    state.counters["visible"] = double(world->visible[0].size() + world->visible[1].size());
    // Per renderer and camera.
    state.SetItemsProcessed(state.iterations() * kRendererCount * 2);
}
BENCHMARK(BM_CullTenThousandDynamicRenderersForTwoCameras)->UseManualTime();

std::vector<uint8_t> LargeStream()
{
    PVSTestSource source;
    source.columns = source.rows = 256;
    std::mt19937 random(3);
    source.matrix.resize(256 * 256);
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 256; ++column)
        {
            // Rooms see their neighbourhood, with scattered exceptions.
            const int distance = std::abs(row - column);
            // Row 100 sees columns 77 to 123 for certain, and any other column with a chance of 1
            // in 50. The random number is drawn only outside that band, as the || stops early.
            source.matrix[size_t(column) + size_t(row) * 256] = distance < 24 || (random() % 50) == 0;
        }
    for (int i = 0; i < 256; ++i)
    {
        // Identity maps: each cell has its own row and each group its own column, so no entry of
        // the matrix is shared.
        source.cellToRow.push_back(i);
        source.groupToColumn.push_back(i);
        source.objectIndices.push_back(i);
    }
    source.boundsMin = Vector3f(-100.0f, -100.0f, -100.0f);
    source.boundsMax = Vector3f(100.0f, 100.0f, 100.0f);
    // One split at index 0 leads to the leaves at indices 1 and 2, so the trees stay tiny and the
    // matrix makes up the bulk of the source.
    source.cellTree = { PVSSplit(0, 0.0f, 1, 2), PVSLeaf(0), PVSLeaf(1) };
    source.queryTree = source.cellTree;
    return EncodePVSStream(source);
}

void BM_DecodeA256By256CellVisibilityStream(benchmark::State& state)
{
    const std::vector<uint8_t> stream = LargeStream();
    for (auto _ : state)
    {
        // The result is released at the end of each pass, so the time covers freeing it as well as
        // decoding.
        std::unique_ptr<PVSRuntime> pvs = PVSRuntime::Decode(stream.data(), stream.size(), 256);
        if (pvs == nullptr)
        {
            state.SkipWithError("the stream did not decode");
            // The library requires leaving the loop after an error is reported; it also avoids the
            // null dereference below.
            break;
        }
        benchmark::DoNotOptimize(pvs->matrix);
    }
    // Counts encoded input bytes, not the size of the decoded matrix, so a denser encoding lowers
    // this rate even at equal decoding time.
    state.SetBytesProcessed(state.iterations() * int64_t(stream.size()));
    state.counters["stream_bytes"] = double(stream.size());
}
BENCHMARK(BM_DecodeA256By256CellVisibilityStream);
} // namespace
