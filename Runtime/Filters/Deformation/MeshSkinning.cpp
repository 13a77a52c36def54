/*
 * Turns bone matrices into one skinning matrix per bone and moves a mesh's vertices by them.
 * DeformSkinnedMesh builds the matrices in a temporary buffer, hangs them on the record and calls
 * SkinVertices, which picks a loop by the record's layout: a NEON kernel for a few packed layouts,
 * otherwise the portable template. SetSkinLayout must have filled offsets and sizes beforehand
 * unless the caller sets them itself. The record carries all input and output, so a job needs
 * nothing but its pointer.
 */
#include "Runtime/Filters/Deformation/MeshSkinning.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/MatrixKernels.h"

namespace
{
// Skinning matrices this small live on the worker's stack (30 bones).
const int kStackMatrixBytes = 2000;
// Both the stack buffer and the heap block start on this boundary, and the heap size is rounded to
// a multiple of it.
const int kMatrixAlignment = 32;
// How much of the matrices and of the source the vector kernels find in the cache.
const int kPrefetchMatrixBytes = 4096;
const int kPrefetchSourceBytes = 512;
const int kPrefetchStep = 32;

// Copied as bytes because a vertex record may start at any byte offset; a float pointer would
// assume alignment and type.
inline void Load3(const uint8_t* p, float out[3])
{
    std::memcpy(out, p, 12);
}
inline void Store3(uint8_t* p, const float v[3])
{
    std::memcpy(p, v, 12);
}

// The blended bone matrix of one vertex, in the vector kernels' order of
// operations so that both give the same bits.
template <int Bones>
inline void BlendMatrix(const float* palette, const uint8_t* influence, float b[16])
{
    // With one bone the influence is a bare 4-byte index without a weight, so the bone's matrix is
    // taken whole.
    if (Bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        std::memcpy(b, palette + ptrdiff_t(index) * 16, 64);
        return;
    }
    // All weights come first, then all indices: 16 bytes per vertex for two bones, 32 for four.
    // The weights are used as stored, so a sum other than 1 scales the result.
    float weight[Bones];
    int32_t index[Bones];
    std::memcpy(weight, influence, sizeof(weight));
    std::memcpy(index, influence + sizeof(weight), sizeof(index));
    const float* m = palette + ptrdiff_t(index[0]) * 16;
    for (int e = 0; e < 16; ++e)
        b[e] = m[e] * weight[0];
    for (int k = 1; k < Bones; ++k)
    {
        m = palette + ptrdiff_t(index[k]) * 16;
        for (int e = 0; e < 16; ++e)
            b[e] = b[e] + m[e] * weight[k];
    }
}

// Matrices are column by column: b[12] to b[14] hold the translation. The fourth row is ignored
// and there is no perspective divide.
inline void TransformPoint(const float b[16], const float p[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = ((b[r] * p[0] + b[4 + r] * p[1]) + b[8 + r] * p[2]) + b[12 + r];
}
// Leaves out the translation and does not renormalise, so a blend of differing rotations can
// shorten the vector.
inline void TransformDirection(const float b[16], const float v[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = (b[r] * v[0] + b[4 + r] * v[1]) + b[8 + r] * v[2];
}

// The portable loop for every layout, with or without bounds.
template <int Bones>
void SkinVerticesPortable(const SkinMeshInfo& info)
{
    const int influenceSize = Bones == 1 ? 4 : Bones * 8;
    const float* palette = info.skinMatrices->GetPtr();
    const uint8_t* src = static_cast<const uint8_t*>(info.source);
    const uint8_t* influence = static_cast<const uint8_t*>(info.influences);
    uint8_t* dst = static_cast<uint8_t*>(info.destination);
    MinMaxAABB box = MinMaxBoxInit();
    for (int v = 0; v < info.vertexCount; ++v)
    {
        float b[16];
        BlendMatrix<Bones>(palette, influence, b);
        float in[3], out[3];
        Load3(src, in);
        TransformPoint(b, in, out);
        if (info.boundsOut != nullptr)
            MinMaxBoxEncapsulatePoint(box, Vector3f(out[0], out[1], out[2]));
        float normal[3];
        if (info.skinNormals)
        {
            Load3(src + info.normalOffset, in);
            TransformDirection(b, in, normal);
        }
        float tangent[4];
        if (info.skinTangents)
        {
            // All four floats are loaded, but only the first three are replaced below; the fourth
            // goes out unchanged.
            std::memcpy(tangent, src + info.tangentOffset, 16);
            TransformDirection(b, tangent, in);
            std::memcpy(tangent, in, 12);
        }
        // Every value is read before any is written: source and destination may be one.
        if (info.copySize > 0)
            std::memmove(dst + info.copyOffset, src + info.copyOffset, info.copySize);
        Store3(dst, out);
        if (info.skinNormals)
            Store3(dst + info.normalOffset, normal);
        if (info.skinTangents)
            std::memcpy(dst + info.tangentOffset, tangent, 16);
        src += info.sourceStride;
        dst += info.destinationStride;
        influence += influenceSize;
    }
    if (info.boundsOut != nullptr)
        *info.boundsOut = MinMaxBoxToAABB(box);
}

// The vector kernels by bones, channels and copied words.
SkinVerticesKernel VectorKernel(int bones, bool normals, bool tangents, int copySize)
{
    // Indexed by bone row, then no normals, normals, or normals with tangents, then 8 or 16 copied
    // bytes. Four bones with normals and 16 bytes give [2][1][1].
    static const SkinVerticesKernel kKernels[3][3][2] = {
        {{&s_SkinVertices_NoNormals_NEON, &s_SkinVertices_NoNormals_Copy4Ints_NEON},
         {&s_SkinVertices_NEON, &s_SkinVertices_Copy4Ints_NEON},
         {&s_SkinVertices_Tangents_NEON, &s_SkinVertices_Tangents_Copy4Ints_NEON}},
        {{&s_SkinVertices2Bones_NoNormals_NEON, &s_SkinVertices2Bones_NoNormals_Copy4Ints_NEON},
         {&s_SkinVertices2Bones_NEON, &s_SkinVertices2Bones_Copy4Ints_NEON},
         {&s_SkinVertices2Bones_Tangents_NEON, &s_SkinVertices2Bones_Tangents_Copy4Ints_NEON}},
        {{&s_SkinVertices4Bones_NoNormals_NEON, &s_SkinVertices4Bones_NoNormals_Copy4Ints_NEON},
         {&s_SkinVertices4Bones_NEON, &s_SkinVertices4Bones_Copy4Ints_NEON},
         {&s_SkinVertices4Bones_Tangents_NEON, &s_SkinVertices4Bones_Tangents_Copy4Ints_NEON}},
    };
    const int row = bones == 1 ? 0 : bones == 2 ? 1 : 2;
    // Tangents without normals would land on the kernels without either, so ChooseSkinKernel must
    // have sent that case to the portable loop already.
    const int channels = !normals ? 0 : tangents ? 2 : 1;
    return kKernels[row][channels][copySize == 16 ? 1 : 0];
}

void Prefetch(const void* begin, size_t bytes)
{
    const char* p = static_cast<const char*>(begin);
    for (size_t offset = 0; offset < bytes; offset += kPrefetchStep)
        __builtin_prefetch(p + offset);
}

// Turns the run-time count into a template argument, so the bone loops have fixed bounds.
void RunPortable(const SkinMeshInfo& info)
{
    switch (info.bonesPerVertex)
    {
    case 1: SkinVerticesPortable<1>(info); break;
    case 2: SkinVerticesPortable<2>(info); break;
    case 4: SkinVerticesPortable<4>(info); break;
    default: break;
    }
}
} // namespace

// Zeroing gives null pointers and false flags, which holds only while the members are plain data;
// a member with a constructor of its own would be overwritten.
SkinMeshInfo::SkinMeshInfo()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Walks the channels in index order, adding up sizes. Position, normal, 8 unskinned bytes and
// tangent give normalOffset 12, copyOffset 24, tangentOffset 32 and stride 48; copySize goes from
// 36 to 24 to 8.
int SetSkinLayout(SkinMeshInfo& info, uint32_t presentChannels)
{
    int size = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channel == kShaderChannelNormal)
            info.normalOffset = size;
        if (channel == kShaderChannelTangent)
            info.tangentOffset = size;
        if (presentChannels & (1u << channel))
            size += GetVertexChannelSize(channel);
    }
    info.skinNormals = (presentChannels & kChannelMaskNormal) != 0;
    info.skinTangents = (presentChannels & kChannelMaskTangent) != 0;
    // The copied block is what remains after the position once normal and tangent are taken off,
    // which relies on the normal coming directly after the position and the tangent last.
    info.copyOffset = info.normalOffset;
    info.copySize = size - info.normalOffset;
    if (info.skinNormals)
    {
        info.copyOffset += 12;
        info.copySize -= 12;
    }
    if (info.skinTangents)
        info.copySize -= 16;
    info.sourceStride = size;
    info.destinationStride = size;
    return size;
}

bool SkinMatricesFitOnStack(int boneCount)
{
    // 30 bones need 30 * 64 + 31 = 1951 bytes and fit; 31 bones need 2015 and go to the heap.
    return boneCount * int(sizeof(Matrix4x4f)) + kMatrixAlignment - 1 < kStackMatrixBytes;
}

// Order matters: the bone count is tested first, so an unsupported count runs nothing even when
// bounds are wanted. Bounds then force the portable loop, since the vector kernels are given no
// box to fill.
SkinKernelKind ChooseSkinKernel(const SkinMeshInfo& info)
{
    if (info.bonesPerVertex != 1 && info.bonesPerVertex != 2 && info.bonesPerVertex != 4)
        return kSkinKernelNone;
    if (info.boundsOut != nullptr)
        return kSkinKernelPortable;
    // A tangent without a normal does not fit any vector layout; the
    // portable loop transforms it like the other channels.
    if (info.skinTangents && !info.skinNormals)
        return kSkinKernelPortable;
    if (info.copySize != 8 && info.copySize != 16)
        return kSkinKernelPortable;
    // The vector kernels read and write packed records of their own layout.
    const int record = (info.skinNormals ? 24 : 12) + info.copySize + (info.skinTangents ? 16 : 0);
    const int copyOffset = info.skinNormals ? 24 : 12;
    if (info.sourceStride != record || info.destinationStride != record || info.copyOffset != copyOffset ||
        (info.skinNormals && info.normalOffset != 12) || (info.skinTangents && info.tangentOffset != copyOffset + info.copySize))
        return kSkinKernelPortable;
    return kSkinKernelVector;
}

void SkinVertices(SkinMeshInfo& info)
{
    const SkinKernelKind kind = ChooseSkinKernel(info);
    if (kind == kSkinKernelNone || info.vertexCount <= 0)
        return;
    if (kind == kSkinKernelPortable)
    {
        RunPortable(info);
        return;
    }
    Prefetch(info.skinMatrices, std::min<size_t>(kPrefetchMatrixBytes, size_t(info.boneCount) * sizeof(Matrix4x4f)));
    // Starts at the second vertex and covers only the remaining ones, so the range ends with the
    // source. The early return above keeps vertexCount - 1 from going negative.
    Prefetch(static_cast<const uint8_t*>(info.source) + info.sourceStride,
             std::min<size_t>(kPrefetchSourceBytes, size_t(info.vertexCount - 1) * info.sourceStride));
    const SkinVerticesKernel kernel = VectorKernel(info.bonesPerVertex, info.skinNormals, info.skinTangents, info.copySize);
    const uint8_t* begin = static_cast<const uint8_t*>(info.source);
    kernel(info.skinMatrices, begin, begin + size_t(info.vertexCount) * info.sourceStride, info.influences,
           info.destination);
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    const int count = std::max(info.boneCount, 0);
    alignas(kMatrixAlignment) unsigned char stackBuffer[kStackMatrixBytes];
    void* heapBuffer = nullptr;
    Matrix4x4f* skin = reinterpret_cast<Matrix4x4f*>(stackBuffer);
    if (!SkinMatricesFitOnStack(count))
    {
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up.
        heapBuffer = std::aligned_alloc(kMatrixAlignment, (size_t(count) * sizeof(Matrix4x4f) + kMatrixAlignment - 1) /
                                                              kMatrixAlignment * kMatrixAlignment);
        skin = static_cast<Matrix4x4f*>(heapBuffer);
    }
    // Read from the vertex outwards: the bind pose takes it into bone space, the bone into the
    // world, the root into the renderer's rigid space. Without bind poses the first step drops
    // out.
    if (info.bindPoses != nullptr)
        MultiplyMatrixArrayWithBase4x4_NEON(&info.rootWorldToLocal, info.boneMatrices, info.bindPoses, skin, count);
    else
        for (int i = 0; i < count; ++i)
            MultiplyMatrices4x4_NEON(&info.rootWorldToLocal, &info.boneMatrices[i], &skin[i]);
    info.skinMatrices = skin;
    SkinVertices(info);
    // The matrices may lie in this function's stack frame, so the record must not keep the pointer
    // after the return. Freeing a null heapBuffer does nothing.
    info.skinMatrices = nullptr;
    std::free(heapBuffer);
}

void* DeformSkinnedMeshJob(void* info)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(info));
    return nullptr;
}
