/*
 * Fills a heightmap with a sine-by-cosine relief and builds terrain data around it. The resolution
 * must be set before the heights, since the sample count and the wave lengths both come from the
 * map's current width and height.
 */
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

#include <cmath>
#include <vector>

#include "Runtime/Terrain/TerrainData.h"

void SetWaves(Heightmap& map, float base, float amplitude, float periodsX, float periodsZ)
{
    const int w = map.GetWidth(), h = map.GetHeight();
    std::vector<float> values(static_cast<size_t>(w) * h);
    const float twoPi = 6.28318530717958647692f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            values[static_cast<size_t>(y) * w + x] =
                base + amplitude * std::sin(twoPi * periodsX * float(x) / float(w - 1)) *
                           std::cos(twoPi * periodsZ * float(y) / float(h - 1));
    map.SetHeights(0, 0, w, h, values.data(), false);
}

TerrainData* NewWavesTerrain(int resolution, const Vector3f& size)
{
    TerrainData* data = TerrainData::CreateAtRunTime();
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(resolution);
    map.SetSize(size);
    // Heights stay between 0.25 and 0.75, with one full wave along x and one and a half along z.
    SetWaves(map, 0.5f, 0.25f, 1.0f, 1.5f);
    return data;
}
