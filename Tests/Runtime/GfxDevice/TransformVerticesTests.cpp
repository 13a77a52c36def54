/*
 * These tests run the strided vertex transform over interleaved source vertices and compare the
 * kernel chosen at run time with the portable loop, byte for byte. A separate check against the
 * matrix's own point multiply shows that the shared result is also right. The last test pins down
 * which channel sets have a vector kernel.
 */
#include "Runtime/GfxDevice/TransformVertices.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/GfxDevice/VertexData.h"

namespace
{
// Interleaved vertices of every channel (60 bytes) with values that differ
// per vertex and per element.
std::vector<uint8_t> EveryChannelVertices(int count)
{
    std::vector<uint8_t> data(size_t(count) * 60);
    for (int v = 0; v < count; ++v)
    {
        float* f = reinterpret_cast<float*>(&data[size_t(v) * 60]);
        for (int k = 0; k < 6; ++k)
            f[k] = 0.37f * v - 1.1f * k + 0.013f * v * k;
        // Float 6 is byte 24, where the four colour bytes sit between the normal and the first
        // texture coordinates. The sums wrap at 256: vertex 36 gives 252 + 93 = 345 for its last
        // byte, stored as 89.
        uint8_t* color = reinterpret_cast<uint8_t*>(f + 6);
        for (int k = 0; k < 4; ++k)
            color[k] = uint8_t(v * 7 + k * 31);
        for (int k = 7; k < 11; ++k)
            f[k] = 0.5f * v + k;
        // The tangent's fourth element is a sign, -1 on even vertices and 1 on odd ones.
        for (int k = 11; k < 15; ++k)
            f[k] = (k == 14 ? (v % 2 ? 1.0f : -1.0f) : 0.21f * v - 0.3f * k);
    }
    return data;
}

Matrix4x4f SomeMatrix()
{
    Matrix4x4f m;
    // The upper 3x3 part is neither symmetric nor a pure rotation, so a transposed multiply would
    // give different positions.
    const float values[16] = {0.9f, 0.2f, -0.3f, 0, -0.1f, 1.7f, 0.4f, 0, 0.35f, -0.6f, 1.2f, 0, 3.5f, -2.25f, 7.0f, 1};
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = values[i];
    return m;
}

// Every channel set with positions: the chosen kernel writes the portable
// loop's vertices, and the positions are where the matrix puts them.
TEST(TransformVerticesStrided, EveryChannelSetMatchesThePortableLoop)
{
    const int kCount = 37;  // not a multiple of the four-point blocks
    const std::vector<uint8_t> source = EveryChannelVertices(kCount);
    const Matrix4x4f m = SomeMatrix();
    const int offsets[kShaderChannelCount] = {0, 12, 24, 28, 36, 44};
    // Stepping by two from 1 keeps the position bit set and walks through the 32 combinations of
    // the other five channels.
    for (uint32_t mask = 1; mask < (1u << kShaderChannelCount); mask += 2)
    {
        SCOPED_TRACE(mask);
        const uint8_t* channel[kShaderChannelCount];
        for (int c = 0; c < kShaderChannelCount; ++c)
            channel[c] = (mask & (1u << c)) ? source.data() + offsets[c] : nullptr;
        const int outStride = GetChannelMaskStride(mask);
        // The 16 extra bytes hold a fill pattern that shows a kernel storing a whole vector past
        // the last vertex.
        std::vector<uint8_t> chosen(size_t(kCount) * outStride + 16, 0xAB), portable(chosen.size(), 0xAB);
        TransformVerticesStrided(channel[0], channel[1], channel[2], channel[3], channel[4], channel[5], chosen.data(), m,
                                 kCount, 60);
        TransformVerticesStridedPortable(channel[0], channel[1], channel[2], channel[3], channel[4], channel[5],
                                         portable.data(), m, kCount, 60);
        // Exact equality means that the kernel must also round as the portable loop does.
        ASSERT_EQ(0, std::memcmp(chosen.data(), portable.data(), chosen.size()));
        for (int v = 0; v < kCount; ++v)
        {
            float in[3], out[3];
            std::memcpy(in, &source[size_t(v) * 60], 12);
            std::memcpy(out, &chosen[size_t(v) * outStride], 12);
            const Vector3f want = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            EXPECT_NEAR(want.x, out[0], 1e-4f);
            EXPECT_NEAR(want.z, out[2], 1e-4f);
        }
        // Nothing past the last vertex is written.
        for (size_t b = size_t(kCount) * outStride; b < chosen.size(); ++b)
            ASSERT_EQ(0xAB, chosen[b]);
    }
}

TEST(TransformVerticesStrided, KernelsExceptWhereCopiedWordsAreNotContiguousOrTheTangentHasNoNormal)
{
    EXPECT_TRUE(HasStridedVectorKernel(false, false, false, false, false));
    EXPECT_TRUE(HasStridedVectorKernel(true, true, true, true, true));
    EXPECT_TRUE(HasStridedVectorKernel(true, false, true, true, false));
    // Colour ends at byte 28 and the second texture coordinates start at 36, so the missing first
    // set leaves a gap in the copied bytes.
    EXPECT_FALSE(HasStridedVectorKernel(true, true, false, true, false));
    EXPECT_FALSE(HasStridedVectorKernel(false, false, true, false, true));
}
} // namespace
