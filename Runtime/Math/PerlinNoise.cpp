/*
 * Evaluates gradient noise by hashing the eight corners of the unit cell around a point and
 * blending the corners' gradient contributions. The float entry points first fold their
 * coordinates into one period, then run the double-precision core on the plane z = 0. The only
 * shared data is a constant table, so no result depends on earlier calls.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <cmath>

namespace
{
// The reference permutation; indices run up to 511, so it is read modulo 256.
const unsigned char kPermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240,
    21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88,
    237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83,
    111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216,
    80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186,
    3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58,
    17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
    129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193,
    238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
    184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128,
    195, 78, 66, 215, 61, 156, 180,
};

int P(int i)
{
    return kPermutation[i & 255];
}

double Fade(double t)
{
    // Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring cells
    // join without creases; 0.5 gives 0.5.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double Lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

// The low four bits of the hash pick one of the twelve edge directions
// (four of them twice).
double Grad(int hash, double x, double y, double z)
{
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    // Bits 0 and 1 choose the signs: hash 14 takes u = y and v = x, giving y - x.
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// |v| reduced modulo 256, or 0 when v is not finite.
double ReducedMagnitude(float v)
{
    // A NaN or infinity would otherwise reach the integer conversion in ImprovedNoise, where it is
    // undefined.
    if (!std::isfinite(v))
        return 0.0;
    return std::fmod(std::fabs((double)v), 256.0);
}
}

double ImprovedNoise(double x, double y, double z)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double fz = std::floor(z);
    // Floor, unlike truncation, keeps offsets non-negative: x = -0.25 gives cell 255 and offset
    // 0.75.
    const int X = (int)fx & 255;
    const int Y = (int)fy & 255;
    const int Z = (int)fz & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = Fade(x);
    const double v = Fade(y);
    const double w = Fade(z);

    // Chained lookups hash the corners; A and B are the near and far x sides.
    const int A = P(X) + Y;
    const int AA = P(A) + Z;
    const int AB = P(A + 1) + Z;
    const int B = P(X + 1) + Y;
    const int BA = P(B) + Z;
    const int BB = P(B + 1) + Z;

    // Blends along x, then y, then z; far corners measure their offset from the opposite side,
    // hence the -1 terms.
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(P(AA), x, y, z), Grad(P(BA), x - 1, y, z)),
                     Lerp(u, Grad(P(AB), x, y - 1, z), Grad(P(BB), x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(P(AA + 1), x, y, z - 1), Grad(P(BA + 1), x - 1, y, z - 1)),
                     Lerp(u, Grad(P(AB + 1), x, y - 1, z - 1), Grad(P(BB + 1), x - 1, y - 1, z - 1))));
}

float PerlinNoise2D(float x, float y)
{
    return (float)ImprovedNoise(ReducedMagnitude(x), ReducedMagnitude(y), 0.0);
}

float PerlinNoiseNormalized(float x, float y)
{
    // Not clamped: noise below -0.69 or above 0.793 leaves 0 to 1. Lattice points give about
    // 0.465.
    return (float)((PerlinNoise2D(x, y) + 0.69) / 1.483);
}
