#pragma once
// Reproducible random bytes for pixel and block fixtures (tests and
// benchmarks).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Random/Random.h"

inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    XorshiftRandom random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random.Next() >> 24);
    return bytes;
}
