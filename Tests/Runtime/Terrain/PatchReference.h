#pragma once
// The brute-force reference of a heightmap's patch tables, in double
// precision and world units, for the tests and the benchmarks: for every
// patch of every level, in the order of Heightmap::GetPatchIndex, the
// largest difference between a full-resolution sample and the bilinear
// value of the patch's coarse grid (every 2^level-th sample), and the
// lowest and highest samples of that grid.
#include <vector>

class Heightmap;

struct PatchReference
{
    double error, lowest, highest;
};

std::vector<PatchReference> BruteForcePatches(const Heightmap& map);
