#pragma once
// Gradient noise: the published improved noise of 2002 (its reference
// permutation, the twelve edge gradients and the quintic fade).

// The noise at (x, y, z), about -1 to 1, 0 at every lattice point. Periodic
// with period 256 on each axis; the coordinates must be finite and of
// magnitude below 2^31 (the cell is taken as a 32-bit integer).
double ImprovedNoise(double x, double y, double z);

// The two-dimensional noise: ImprovedNoise at (|x|, |y|, 0), so x and -x
// give the same value. Every coordinate is reduced modulo 256 first, which
// changes no result and keeps huge ones in range; a coordinate that is not
// finite counts as 0.
float PerlinNoise2D(float x, float y);
// PerlinNoise2D mapped by (n + 0.69) / 1.483 to about 0 to 1: the scripts'
// noise, the detail colours and the trees' wobble.
float PerlinNoiseNormalized(float x, float y);
