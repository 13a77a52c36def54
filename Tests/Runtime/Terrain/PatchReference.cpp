/*
 * Measures every patch straight from the raw samples, one level after another. Each patch first
 * fills a 17 x 17 coarse grid, which gives its extremes, and then compares the bilinear surface of
 * that grid with the samples at full resolution.
 */
#include "Tests/Runtime/Terrain/PatchReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Graphics/Heightmap/Heightmap.h"

std::vector<PatchReference> BruteForcePatches(const Heightmap& map)
{
    const int width = map.GetWidth(), height = map.GetHeight(), levels = map.GetLevels();
    const int16_t* samples = map.GetRawHeights().data();
    // A raw sample of 32766 stands for scale.y, so with scale.y 100 a sample of 16383 becomes 50.
    const double toWorld = double(map.GetScale().y) / 32766.0;
    // Column x holds rows y; past the border the border sample.
    const auto H = [&](int x, int y) {
        x = std::max(0, std::min(x, width - 1));
        y = std::max(0, std::min(y, height - 1));
        return samples[static_cast<size_t>(x) * height + y] * toWorld;
    };
    std::vector<PatchReference> patches;
    for (int level = 0; level <= levels; ++level)
    {
        // Sample spacing and patches a side: with 3 levels, level 1 has spacing 2 and 4 patches a
        // side, each spanning 32 samples.
        const int s = 1 << level, side = 1 << (levels - level);
        for (int py = 0; py < side; ++py)
            for (int px = 0; px < side; ++px)
            {
                double coarse[17][17];
                PatchReference patch{ 0.0, 1e30, -1e30 };
                for (int i = 0; i <= 16; ++i)
                    for (int j = 0; j <= 16; ++j)
                    {
                        coarse[i][j] = H((px * 16 + i) * s, (py * 16 + j) * s);
                        patch.lowest = std::min(patch.lowest, coarse[i][j]);
                        patch.highest = std::max(patch.highest, coarse[i][j]);
                    }
                for (int i = 0; i <= 16 * s; ++i)
                    for (int j = 0; j <= 16 * s; ++j)
                    {
                        const double cx = double(i) / s, cy = double(j) / s;
                        // On the far edge i is 16 * s, so ci and ci1 are both 16 and fx is 0; the
                        // clamps keep the index inside the 17 entries.
                        const int ci = std::min(int(cx), 16), cj = std::min(int(cy), 16);
                        const int ci1 = std::min(ci + 1, 16), cj1 = std::min(cj + 1, 16);
                        const double fx = cx - ci, fy = cy - cj;
                        const double approximation = (1 - fy) * ((1 - fx) * coarse[ci][cj] + fx * coarse[ci1][cj]) +
                                                     fy * ((1 - fx) * coarse[ci][cj1] + fx * coarse[ci1][cj1]);
                        patch.error = std::max(patch.error, std::fabs(H(px * 16 * s + i, py * 16 * s + j) - approximation));
                    }
                patches.push_back(patch);
            }
    }
    return patches;
}
