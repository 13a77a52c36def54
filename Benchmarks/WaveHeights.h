#pragma once
// The terrain benchmarks' heights: fractions in [0.1, 0.9] on a side x side
// map, waves along both axes with a finer ripple.
#include <cmath>
#include <vector>

inline std::vector<float> WaveHeights(int side)
{
    std::vector<float> values(size_t(side) * side);
    const float twoPi = 6.28318530717958647692f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            values[size_t(y) * side + x] = 0.5f + 0.3f * std::sin(twoPi * 3.0f * float(x) / (side - 1)) *
                                                      std::cos(twoPi * 2.5f * float(y) / (side - 1)) +
                                           0.1f * std::sin(twoPi * 40.0f * float(x + y) / (side - 1));
    return values;
}
