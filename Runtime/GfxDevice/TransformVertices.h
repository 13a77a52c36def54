#pragma once
// Interleaved vertices moved by a matrix into a packed copy: the per-object
// step of dynamic batching.
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

// The source channels share one stride; a null channel is left out of the
// output, which holds the present channels in channel order with no gaps.
// Positions are transformed as points, normals and tangent xyz by the 3x3
// part (not renormalised), tangent w, colours and texture coordinates copied.
void TransformVerticesStrided(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                              const uint8_t* uv1, const uint8_t* uv2, const uint8_t* tangents, uint8_t* output,
                              const Matrix4x4f& matrix, int vertexCount, int stride);
// The same, always with the portable loop: what the vector kernels must match.
void TransformVerticesStridedPortable(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                      const uint8_t* uv1, const uint8_t* uv2, const uint8_t* tangents, uint8_t* output,
                                      const Matrix4x4f& matrix, int vertexCount, int stride);
// Whether the channel set has a vector kernel (the copied words must be
// contiguous in the source, and a tangent needs a normal).
bool HasStridedVectorKernel(bool normals, bool colors, bool uv1, bool uv2, bool tangents);
