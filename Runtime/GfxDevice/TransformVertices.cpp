/*
 * Turns interleaved source vertices into a packed, transformed copy, choosing between NEON kernels
 * and a plain loop. TransformVerticesStrided sends a channel set or layout the kernels cannot read
 * to the portable loop. Otherwise it picks a kernel by two facts: whether normals and tangents are
 * present, and how many 32-bit words are copied unchanged. The two paths must write the same
 * bytes, so the helpers' arithmetic and the output order may change only together with the
 * kernels.
 */
#include "Runtime/GfxDevice/TransformVertices.h"

#include <cstring>

#include "Runtime/Math/MatrixKernels.h"

namespace
{
inline void Read3(const uint8_t* p, float out[3])
{
    // A byte copy, since a channel inside an interleaved vertex need not be aligned for float
    // access.
    std::memcpy(out, p, 12);
}

// In the kernels' order of operations, so both give the same bits.
inline void Point(const Matrix4x4f& m, const float p[3], float out[3])
{
    // The matrix is stored by columns: for r = 0 the row is elements 0, 4, 8 and 12, the last
    // being the translation.
    for (int r = 0; r < 3; ++r)
        out[r] = ((m.m_Data[r] * p[0] + m.m_Data[4 + r] * p[1]) + m.m_Data[8 + r] * p[2]) + m.m_Data[12 + r];
}
inline void Direction(const Matrix4x4f& m, const float v[3], float out[3])
{
    // Without elements 12 to 14, so moving an object leaves its directions alone.
    for (int r = 0; r < 3; ++r)
        out[r] = (m.m_Data[r] * v[0] + m.m_Data[4 + r] * v[1]) + m.m_Data[8 + r] * v[2];
}
} // namespace

bool HasStridedVectorKernel(bool normals, bool colors, bool uv1, bool uv2, bool tangents)
{
    // Colour with uv2 but no uv1 would leave a gap in the copied run; uv2 alone is still one run.
    return !(colors && uv2 && !uv1) && !(tangents && !normals);
}

void TransformVerticesStridedPortable(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                                      const uint8_t* uv1, const uint8_t* uv2, const uint8_t* tangents, uint8_t* output,
                                      const Matrix4x4f& matrix, int vertexCount, int stride)
{
    for (int v = 0; v < vertexCount; ++v)
    {
        // Widened before multiplying, so a large buffer does not overflow int. The source steps by
        // the stride, the output only by what was written.
        const size_t at = size_t(v) * stride;
        float in[3], out[3];
        Read3(positions + at, in);
        Point(matrix, in, out);
        std::memcpy(output, out, 12);
        output += 12;
        if (normals != nullptr)
        {
            Read3(normals + at, in);
            Direction(matrix, in, out);
            std::memcpy(output, out, 12);
            output += 12;
        }
        if (colors != nullptr)
        {
            std::memcpy(output, colors + at, 4);
            output += 4;
        }
        if (uv1 != nullptr)
        {
            std::memcpy(output, uv1 + at, 8);
            output += 8;
        }
        if (uv2 != nullptr)
        {
            std::memcpy(output, uv2 + at, 8);
            output += 8;
        }
        if (tangents != nullptr)
        {
            Read3(tangents + at, in);
            Direction(matrix, in, out);
            std::memcpy(output, out, 12);
            std::memcpy(output + 12, tangents + at + 12, 4);
            output += 16;
        }
    }
}

void TransformVerticesStrided(const uint8_t* positions, const uint8_t* normals, const uint8_t* colors,
                              const uint8_t* uv1, const uint8_t* uv2, const uint8_t* tangents, uint8_t* output,
                              const Matrix4x4f& matrix, int vertexCount, int stride)
{
    // A negative count would also turn into a huge offset in the end pointer below.
    if (vertexCount <= 0)
        return;
    const bool hasNormals = normals != nullptr, hasTangents = tangents != nullptr;
    // The kernels read the normal right behind the position.
    if (!HasStridedVectorKernel(hasNormals, colors != nullptr, uv1 != nullptr, uv2 != nullptr, hasTangents) ||
        (hasNormals && normals != positions + 12))
    {
        TransformVerticesStridedPortable(positions, normals, colors, uv1, uv2, tangents, output, matrix, vertexCount,
                                         stride);
        return;
    }
    // Indexed by the copied words: 0 for none, 1 for colour, 2 for one uv set, 3 for colour and
    // uv1, 4 for both uv sets, 5 for all three.
    static const TransformVerticesStridedKernel kPositionKernels[6] = {
        &s_TransformVertices_Strided_XYZ_0_NEON, &s_TransformVertices_Strided_XYZ_1_NEON,
        &s_TransformVertices_Strided_XYZ_2_NEON, &s_TransformVertices_Strided_XYZ_3_NEON,
        &s_TransformVertices_Strided_XYZ_4_NEON, &s_TransformVertices_Strided_XYZ_5_NEON};
    static const TransformVerticesStridedKernel kNormalKernels[6] = {
        &s_TransformVertices_Strided_XYZN_0_NEON, &s_TransformVertices_Strided_XYZN_1_NEON,
        &s_TransformVertices_Strided_XYZN_2_NEON, &s_TransformVertices_Strided_XYZN_3_NEON,
        &s_TransformVertices_Strided_XYZN_4_NEON, &s_TransformVertices_Strided_XYZN_5_NEON};
    static const TransformVerticesStridedTangentsKernel kTangentKernels[6] = {
        &s_TransformVertices_Strided_XYZNT_0_NEON, &s_TransformVertices_Strided_XYZNT_1_NEON,
        &s_TransformVertices_Strided_XYZNT_2_NEON, &s_TransformVertices_Strided_XYZNT_3_NEON,
        &s_TransformVertices_Strided_XYZNT_4_NEON, &s_TransformVertices_Strided_XYZNT_5_NEON};
    // The words copied unchanged after position and normal, from the first copied channel.
    const int words = (colors != nullptr ? 1 : 0) + (uv1 != nullptr ? 2 : 0) + (uv2 != nullptr ? 2 : 0);
    // The kernels get only this start, so the copied channels must lie back to back in the source.
    // It is null when words is 0.
    const uint8_t* copied = colors != nullptr ? colors : uv1 != nullptr ? uv1 : uv2;
    const uint8_t* end = positions + size_t(vertexCount) * stride;
    if (hasTangents)
        kTangentKernels[words](positions, end, copied, &matrix, output, stride, tangents);
    else if (hasNormals)
        kNormalKernels[words](positions, end, copied, &matrix, output, stride);
    else
        kPositionKernels[words](positions, end, copied, &matrix, output, stride);
}
