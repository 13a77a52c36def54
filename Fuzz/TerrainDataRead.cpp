// Reads arbitrary bytes as a stored terrain data, runs its post-load steps
// (the loading thread's base map and preloaded atlas, then the main
// thread's upload), and does with it what the terrain's users do: height,
// normal and steepness queries inside, on and past the border, patch
// bounds and errors at every level, the kit's height field built and then
// updated by height writes, the detail layers over the whole grid and past
// it, the alpha maps and the trees' heights. Whatever the bytes, the
// terrain comes out of the read consistent, nothing reads past an array
// and the kit holds no height field once the terrain is gone.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Fuzz/RecordingDeviceStart.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
RecordingGfxDevice* gDevice = nullptr;

const float kPlaces[] = { -0.5f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 1.5f };

void CheckConsistent(const TerrainData& data)
{
    const Heightmap& map = data.GetHeightmap();
    FuzzCheck(map.IsConsistent(nullptr));
    const DetailDatabase& details = data.GetDetailDatabase();
    FuzzCheck(details.GetPatchSamples() >= DetailDatabase::kMinPatchSamples &&
              details.GetPatchSamples() <= DetailDatabase::kMaxPatchSamples);
    FuzzCheck(details.GetPatchCount() >= 0 && details.GetPatchCount() <= DetailDatabase::kMaxPatchCount);
    const size_t cells = size_t(details.GetPatchSamples()) * size_t(details.GetPatchSamples());
    for (const auto& entry : details.GetPatches().GetStored())
        FuzzCheck(entry.second.numberOfObjects.size() == entry.second.layerIndices.size() * cells);
}

void UseHeightmap(Heightmap& map)
{
    FuzzCheck(map.GetNxHeightField() != nullptr);
    for (float u : kPlaces)
        for (float v : kPlaces)
        {
            map.GetInterpolatedHeight(u, v);
            map.GetInterpolatedNormal(u, v);
            map.GetSteepness(u, v);
        }
    for (int level = 0; level <= map.GetLevels(); ++level)
    {
        const int patches = 1 << (map.GetLevels() - level);
        for (int y = 0; y < patches; ++y)
            for (int x = 0; x < patches; ++x)
            {
                map.GetPatchBounds(x, y, level);
                map.GetMaximumHeightError(x, y, level);
            }
    }
    std::vector<float> block(3 * 3, 0.25f);
    map.SetHeights(map.GetWidth() - 3, 1, 3, 3, block.data(), false);
    map.SetHeights(0, 0, 3, 3, block.data(), true);
    std::vector<int> invalid;
    map.RecomputeInvalidPatches(invalid);
    map.GetHeights(0, 0, 3, 3, block.data());
}

void UseDetails(DetailDatabase& details)
{
    const int resolution = details.GetResolution();
    // Past the grid by a patch on each side; small grids whole.
    const int side = std::min(resolution, 256) + 2 * details.GetPatchSamples();
    std::vector<int> counts(size_t(side) * size_t(side), 0);
    const int layers = int(details.GetDetailPrototypes().size());
    for (int layer = 0; layer < std::min(layers, 4); ++layer)
        details.GetLayer(-details.GetPatchSamples(), -details.GetPatchSamples(), side, side, layer, counts.data());
    const int supported = details.GetSupportedLayers(0, 0, resolution, resolution, nullptr);
    std::vector<int> which(size_t(std::max(supported, 0)) + 1);
    FuzzCheck(details.GetSupportedLayers(0, 0, resolution, resolution, which.data()) == supported);
    for (int i = 0; i < supported; ++i)
        FuzzCheck(which[size_t(i)] >= 0 && which[size_t(i)] < layers);
    if (layers > 0 && resolution > 0)
    {
        std::fill(counts.begin(), counts.end(), 9);
        details.SetLayers(resolution - 2, resolution - 2, 4, 4, 0, counts.data());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDevice = StartClassesOnRecordingDevice();
    SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
    SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
    PhysicsManager* physics = Object::Produce<PhysicsManager>();
    physics->Reset();
    SetManagerInContext(ManagerContext::kPhysicsManager, physics);
    FuzzCheck(GetPhysicsSDKIfKit() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    TerrainData* terrain = Object::Produce<TerrainData>();
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, bytes.size());
    terrain->TransferRead(reader);
    reader.End();
    CheckConsistent(*terrain);
    // Base maps and alpha maps up to the setters' 2048 pixels a side take
    // the same steps as small ones at a cost the fuzzer cannot afford on
    // every input: larger ones are read and checked only.
    const SplatDatabase& maps = terrain->GetSplatDatabase();
    if (maps.GetBaseMapResolution() > 256 || maps.GetAlphamapResolution() > 256)
    {
        DestroySingleObject(terrain);
        return 0;
    }

    terrain->PostLoadOnLoadingThread();
    terrain->PostLoad(2);
    CheckConsistent(*terrain);

    UseHeightmap(terrain->GetHeightmap());
    UseDetails(terrain->GetDetailDatabase());
    SplatDatabase& splats = terrain->GetSplatDatabase();
    const int resolution = splats.GetAlphamapResolution();
    const int layers = splats.GetAlphamapLayers();
    if (resolution > 0 && resolution <= 256 && layers <= 16)
    {
        std::vector<float> weights(size_t(resolution) * size_t(resolution) * size_t(layers));
        splats.GetAlphamaps(0, 0, resolution, resolution, weights.data());
    }
    TreeDatabase& trees = terrain->GetTreeDatabase();
    trees.RecalculateTreePositions();
    for (const TreeInstance& tree : trees.GetTreeInstances())
    {
        trees.FindPrototype(tree.index);
        FuzzCheck(std::isfinite(tree.position.y));
    }
    CheckConsistent(*terrain);
    gDevice->ClearCalls();
    DestroySingleObject(terrain);
    FuzzCheck(GetPhysicsSDKIfKit()->getNbHeightFields() == 0);
    return 0;
}
