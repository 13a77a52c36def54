#pragma once
// Bulk arithmetic for the hottest loops: 4x4 matrix products, copy and
// transpose, skinning of vertex streams by 1, 2 or 4 bones, and strided
// vertex transforms that copy the remaining per-vertex words.
//
// Every kernel exists under its unmangled name in two forms with one
// contract: "_NEON" (the vector-unit form the engine calls) and "_VFP" (the
// scalar-unit form, exported but not called). Here both names are one body
// (SSE where it helps). Results are exactly those of the plain scalar
// formulas below, evaluated left to right, because SSE2 has no fused
// multiply-add.
//
// Matrices are Matrix4x4f: 16 floats, column-major, acting on column vectors.
// The kernels check nothing: indices must lie in the palette and ranges must
// match the layouts. They read and write only the records of their range.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

// Bone influence records, one per vertex, packed. The one-bone record is a
// single signed 32-bit bone index.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence2) == 16, "two-bone influence record is 16 bytes");
static_assert(sizeof(BoneInfluence4) == 32, "four-bone influence record is 32 bytes");

// Skinning vertex records (source and destination alike, packed; a word is
// 32 bits copied unchanged):
//   _NoNormals               position, 2 words                    20 bytes
//   _NoNormals_Copy4Ints     position, 4 words                    28 bytes
//   (no channel suffix)      position, normal, 2 words            32 bytes
//   _Copy4Ints               position, normal, 4 words            40 bytes
//   _Tangents                position, normal, 2 words, tangent   48 bytes
//   _Tangents_Copy4Ints      position, normal, 4 words, tangent   56 bytes
// Per vertex: B = palette[index] (one bone) or the weighted sum of the bone
// matrices over all 16 elements in influence order (weights used as given);
// position = B·(p, 1); normal and tangent.xyz = upper-left 3x3 of B times the
// vector, not renormalized; tangent.w copied.
typedef void (*SkinVerticesKernel)(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,
                                   const void* influences, void* destination);

// Strided transforms: the source is interleaved with `stride` bytes per
// vertex, position first (normal right after it for XYZN and XYZNT); the N
// copied words come from `copiedWords` and the tangent from `tangents`, both
// advancing by the stride. The destination is packed: position, normal
// (XYZN, XYZNT), the N words, tangent (XYZNT): 12 + 4N, 24 + 4N or 40 + 4N
// bytes. Runs while the position pointer is below `positionsEnd`.
typedef void (*TransformVerticesStridedKernel)(const void* positionsBegin, const void* positionsEnd,
                                               const void* copiedWords, const Matrix4x4f* matrix,
                                               void* destination, int stride);
typedef void (*TransformVerticesStridedTangentsKernel)(const void* positionsBegin, const void* positionsEnd,
                                                       const void* copiedWords, const Matrix4x4f* matrix,
                                                       void* destination, int stride, const void* tangents);

#define ZORVA_DECLARE_SKIN_KERNEL(name)                                                                       \
    void name##_NEON(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,                \
                     const void* influences, void* destination);                                              \
    void name##_VFP(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,                 \
                    const void* influences, void* destination);

#define ZORVA_DECLARE_STRIDED_KERNEL(name)                                                                    \
    void name##_NEON(const void* positionsBegin, const void* positionsEnd, const void* copiedWords,          \
                     const Matrix4x4f* matrix, void* destination, int stride);                                \
    void name##_VFP(const void* positionsBegin, const void* positionsEnd, const void* copiedWords,           \
                    const Matrix4x4f* matrix, void* destination, int stride);

#define ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL(name)                                                           \
    void name##_NEON(const void* positionsBegin, const void* positionsEnd, const void* copiedWords,          \
                     const Matrix4x4f* matrix, void* destination, int stride, const void* tangents);          \
    void name##_VFP(const void* positionsBegin, const void* positionsEnd, const void* copiedWords,           \
                    const Matrix4x4f* matrix, void* destination, int stride, const void* tangents);

extern "C" {

// out = a·b; out may be a or b.
void MultiplyMatrices4x4_NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);

// out[i] = a[i]·b[i] for i < count.
void MultiplyMatrixArray4x4_NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

// out[i] = base·(a[i]·b[i]) for i < count; base is read once, before any output.
void MultiplyMatrixArrayWithBase4x4_NEON(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                         Matrix4x4f* out, size_t count);

void CopyMatrix_NEON(const Matrix4x4f* source, Matrix4x4f* destination);

// destination = transpose of source; the two may be the same matrix.
void TransposeMatrix4x4_NEON(const Matrix4x4f* source, Matrix4x4f* destination);

ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices_NoNormals)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices_NoNormals_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices_Tangents)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices_Tangents_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices2Bones_NoNormals)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices2Bones_NoNormals_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices2Bones)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices2Bones_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices2Bones_Tangents)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices2Bones_Tangents_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices4Bones_NoNormals)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices4Bones_NoNormals_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices4Bones)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices4Bones_Copy4Ints)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices4Bones_Tangents)
ZORVA_DECLARE_SKIN_KERNEL(s_SkinVertices4Bones_Tangents_Copy4Ints)

ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_0)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_1)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_2)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_3)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_4)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_5)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_0)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_1)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_2)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_3)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_4)
ZORVA_DECLARE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_5)
ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_0)
ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_1)
ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_2)
ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_3)
ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_4)
ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_5)

} // extern "C"

#undef ZORVA_DECLARE_SKIN_KERNEL
#undef ZORVA_DECLARE_STRIDED_KERNEL
#undef ZORVA_DECLARE_STRIDED_TANGENTS_KERNEL
