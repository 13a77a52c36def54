/*
 * Runs matrix product, copy, transpose, skinning and strided vertex kernels and checks the bytes
 * they produce. The table-driven tests fill a source from RandomData, compute the expected stream
 * with a Reference function, then give the same input to the _NEON and _VFP functions of each
 * table row. There the source lies in a FencedBuffer, which catches reads past its end, and the
 * output in a GuardedOutput, which catches stray writes. Layout structs turn channel flags into
 * byte offsets for both the fill and the reference code. Smaller tests pin single rules such as
 * empty ranges, unnormalized weights and bitwise copies.
 */
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

// Every kernel is compared with a plain scalar reference that evaluates the
// same formulas left to right; SSE2 has no fused multiply-add, so the
// results must agree bit for bit.
namespace
{
// ---------------------------------------------------------------------------
// Scalar references

float Element(const float* m, int row, int column)
{
    // Column-major storage: row 1 of column 3, the y translation, is float 3 * 4 + 1 = 13.
    return m[column * 4 + row];
}

// Computes a * b, so column c of the result is a applied to column c of b. The result is gathered
// in a local array and copied at the end, which lets out alias either input.
void ReferenceMultiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            // The products are added in the order of a's columns, 0 to 3. Float addition is not
            // associative, so another order could change the last bit and break the memcmp checks.
            float s = Element(a, row, 0) * Element(b, 0, c);
            s = s + Element(a, row, 1) * Element(b, 1, c);
            s = s + Element(a, row, 2) * Element(b, 2, c);
            s = s + Element(a, row, 3) * Element(b, 3, c);
            r[c * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof(r));
}

// Transforms a point as if its w were 1: only three floats of p are read, and the bottom matrix
// row is ignored, so there is no perspective divide. out must not overlap p, because each row is
// written while p is still needed.
void ReferencePoint(const float* m, const float* p, float* out)
{
    for (int row = 0; row < 3; ++row)
    {
        float s = Element(m, row, 0) * p[0];
        s = s + Element(m, row, 1) * p[1];
        s = s + Element(m, row, 2) * p[2];
        // The translation is added last, after the three products; that position in the sum is
        // part of the bit-exact contract.
        out[row] = s + Element(m, row, 3);
    }
}

// Uses only the upper 3x3 part, so translation has no effect. The result is not normalized and no
// inverse transpose is involved: a scaling matrix scales normals and tangents too. out must not
// overlap v.
void ReferenceDirection(const float* m, const float* v, float* out)
{
    for (int row = 0; row < 3; ++row)
    {
        float s = Element(m, row, 0) * v[0];
        s = s + Element(m, row, 1) * v[1];
        out[row] = s + Element(m, row, 2) * v[2];
    }
}

// Vertex record of the skinning layouts, described by its channels.
struct SkinLayout
{
    // Channel order is position (12 bytes), optional normal (12), the copied words (4 each),
    // optional tangent (16). With normals, tangents and 2 words, the words start at 24, the
    // tangent at 32, and a record takes 48 bytes.
    bool normals;
    bool tangents;
    int words;

    int WordsOffset() const { return normals ? 24 : 12; }
    int TangentOffset() const { return WordsOffset() + words * 4; }
    int RecordSize() const { return TangentOffset() + (tangents ? 16 : 0); }
};

// One bone is stored as a bare 4-byte index without a weight. Otherwise all weights come first and
// then all indices, 4 bytes each: 16 bytes for 2 bones, 32 for 4.
int InfluenceSize(int bones)
{
    return bones == 1 ? 4 : bones * 8;
}

// Builds the matrix for one vertex by summing the palette matrices element by element, each scaled
// by its weight. Weights are used as given, without dividing by their sum. The local arrays limit
// bones to 4.
void ReferenceBlend(const float* palette, int bones, const unsigned char* influence, float* b)
{
    if (bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        // The matrix is copied without any arithmetic; each palette entry is 16 floats, so index 2
        // starts at float 32.
        std::memcpy(b, palette + index * 16, 64);
        return;
    }
    float weights[4];
    int32_t indices[4];
    std::memcpy(weights, influence, bones * 4);
    std::memcpy(indices, influence + bones * 4, bones * 4);
    for (int e = 0; e < 16; ++e)
    {
        // The sum starts with the first product rather than with 0, because adding +0 to a product
        // of -0 would change its sign bit.
        float s = weights[0] * palette[indices[0] * 16 + e];
        for (int k = 1; k < bones; ++k)
            s = s + weights[k] * palette[indices[k] * 16 + e];
        b[e] = s;
    }
}

// Blends one matrix per vertex and then transforms the channels with it, instead of transforming
// by each bone and mixing the results, which would round differently. Source and destination
// records have the same size, and influences advance by their own stride.
void ReferenceSkin(const float* palette, int bones, const SkinLayout& layout, const unsigned char* src,
                   const unsigned char* influences, unsigned char* dst, int count)
{
    const int size = layout.RecordSize();
    for (int i = 0; i < count; ++i)
    {
        const unsigned char* in = src + i * size;
        unsigned char* out = dst + i * size;
        float b[16];
        ReferenceBlend(palette, bones, influences + i * InfluenceSize(bones), b);

        // Four floats, because the tangent is loaded with its w; ReferenceDirection reads just the
        // first three.
        float v[4], r[3];
        std::memcpy(v, in, 12);
        ReferencePoint(b, v, r);
        std::memcpy(out, r, 12);
        if (layout.normals)
        {
            std::memcpy(v, in + 12, 12);
            ReferenceDirection(b, v, r);
            std::memcpy(out + 12, r, 12);
        }
        // Copied as raw bytes, never as floats, so that any bit pattern arrives unchanged.
        std::memcpy(out + layout.WordsOffset(), in + layout.WordsOffset(), layout.words * 4);
        if (layout.tangents)
        {
            std::memcpy(v, in + layout.TangentOffset(), 16);
            ReferenceDirection(b, v, r);
            std::memcpy(out + layout.TangentOffset(), r, 12);
            // The tangent's w bypasses the transform and is taken straight from the source record.
            std::memcpy(out + layout.TangentOffset() + 12, in + layout.TangentOffset() + 12, 4);
        }
    }
}

// ---------------------------------------------------------------------------
// Test data

struct RandomData
{
    // The fixed seed makes each run draw the same sequence. All values come from this one
    // generator, so adding a draw or reordering cases changes the data of everything after it.
    XorshiftRandom random{12345};

    float Value() { return random.Range(-2.0f, 2.0f); }

    // The bottom row is random as well, so these are general matrices, not affine ones. A product
    // must therefore compute all four rows, and a vertex kernel that used the bottom row would
    // disagree with the reference.
    void Matrix(float* m)
    {
        for (int i = 0; i < 16; ++i)
            m[i] = Value();
    }

    // Floats where a float is read, any bit pattern (NaN payloads, -0, ...)
    // where bytes are only carried.
    void Floats(unsigned char* p, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            float f = Value();
            std::memcpy(p + i * 4, &f, 4);
        }
    }
    void Bits(unsigned char* p, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t u = random.Next();
            std::memcpy(p + i * 4, &u, 4);
        }
    }
};

// Inputs end exactly at an inaccessible page, so a kernel that reads one
// byte past its range faults instead of passing.
class FencedBuffer
{
public:
    // Rounds size up to whole pages, adds one spare data page and one fence page, and places the
    // data so that its last byte touches the fence. With 4096-byte pages and size 48 there are 2
    // data pages, and the data starts at 8192 - 48 = 8144. The start is thus aligned only as far
    // as size allows: size 12 begins 4 bytes past a 16-byte boundary. Reads before the start land
    // in ordinary memory and are not caught.
    explicit FencedBuffer(size_t size)
    {
        m_PageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_DataPages = (size + m_PageSize - 1) / m_PageSize + 1;
        m_Mapping = static_cast<unsigned char*>(
            mmap(nullptr, (m_DataPages + 1) * m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // mmap reports failure with MAP_FAILED, which is not null. Turning it into null lets the
        // destructor and Data() use a plain null test.
        if (m_Mapping == MAP_FAILED)
            m_Mapping = nullptr;
        if (m_Mapping)
            mprotect(m_Mapping + m_DataPages * m_PageSize, m_PageSize, PROT_NONE);
        m_Data = m_Mapping ? m_Mapping + m_DataPages * m_PageSize - size : nullptr;
    }
    ~FencedBuffer()
    {
        if (m_Mapping)
            munmap(m_Mapping, (m_DataPages + 1) * m_PageSize);
    }
    // The object owns its mapping; a copy would unmap the same pages a second time.
    FencedBuffer(const FencedBuffer&) = delete;
    FencedBuffer& operator=(const FencedBuffer&) = delete;

    // Null when the mapping failed, so callers assert on it before filling the buffer.
    unsigned char* Data() const { return m_Data; }

private:
    size_t m_PageSize = 0;
    size_t m_DataPages = 0;
    unsigned char* m_Mapping = nullptr;
    unsigned char* m_Data = nullptr;
};

// An output with guard bytes on both sides.
class GuardedOutput
{
public:
    // Number of guard bytes on each side. A write that lands further away than this is not seen by
    // GuardsIntact.
    static constexpr int kGuard = 64;
    static constexpr unsigned char kPattern = 0xA5;

    // The body is filled with the pattern too, so bytes a kernel forgets to write normally fail
    // the comparison. For size 64 the vector holds 192 bytes: front guard 0 to 63, body 64 to 127,
    // back guard 128 to 191.
    explicit GuardedOutput(size_t size) : m_Size(size), m_Bytes(size + 2 * kGuard, kPattern) {}

    unsigned char* Data() { return m_Bytes.data() + kGuard; }

    bool GuardsIntact() const
    {
        // One index walks both guards at once; the back guard begins right after the body, at
        // kGuard + m_Size.
        for (int i = 0; i < kGuard; ++i)
            if (m_Bytes[i] != kPattern || m_Bytes[kGuard + m_Size + i] != kPattern)
                return false;
        return true;
    }

private:
    size_t m_Size;
    std::vector<unsigned char> m_Bytes;
};

// The overloads reinterpret the caller's memory without copying, so writes through the result land
// in the original array. They rely on Matrix4x4f being 16 consecutive floats in column order, as
// Element assumes.
const Matrix4x4f* AsMatrices(const float* m)
{
    return reinterpret_cast<const Matrix4x4f*>(m);
}

Matrix4x4f* AsMatrices(float* m)
{
    return reinterpret_cast<Matrix4x4f*>(m);
}

Matrix4x4f* AsMatrices(unsigned char* m)
{
    return reinterpret_cast<Matrix4x4f*>(m);
}

// Dividing 17 into groups of 2, 4, 8 or 16 leaves one vertex over, while 64 leaves none, so both
// the grouped and the leftover path of an unrolled loop would run.
const int kVertexCounts[] = {1, 2, 3, 17, 64};
} // namespace

// ---------------------------------------------------------------------------
// Matrix products, copy and transpose

TEST(MatrixKernels, MultiplyMatchesTheReferenceAlsoInPlace)
{
    RandomData data;
    typedef void (*Product)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*);
    // The three functions share one signature, so each passes through the same checks.
    const Product products[] = {&MultiplyMatrices4x4_NEON, &MultiplyMatrices4x4_VFP, &MultiplyMatrices4x4};

    for (Product multiply : products)
        for (int round = 0; round < 20; ++round)
        {
            float a[16], b[16], expected[16];
            data.Matrix(a);
            data.Matrix(b);
            ReferenceMultiply(a, b, expected);

            GuardedOutput out(64);
            multiply(AsMatrices(a), AsMatrices(b), AsMatrices(out.Data()));
            // Comparing bytes is stricter than comparing floats, since -0 and +0 count as
            // different.
            EXPECT_EQ(0, std::memcmp(expected, out.Data(), 64));
            EXPECT_TRUE(out.GuardsIntact());

            float inA[16], inB[16];
            std::memcpy(inA, a, 64);
            std::memcpy(inB, b, 64);
            // A kernel that stored its first result column before it had finished reading a would
            // compute the later columns from overwritten values.
            multiply(AsMatrices(inA), AsMatrices(b), AsMatrices(inA));
            EXPECT_EQ(0, std::memcmp(expected, inA, 64)) << "out aliases a";
            multiply(AsMatrices(a), AsMatrices(inB), AsMatrices(inB));
            EXPECT_EQ(0, std::memcmp(expected, inB, 64)) << "out aliases b";

            float square[16], squareExpected[16];
            std::memcpy(square, a, 64);
            ReferenceMultiply(a, a, squareExpected);
            // With a single array as both inputs and the output, the kernel has to load everything
            // it needs from both operands before its first store.
            multiply(AsMatrices(square), AsMatrices(square), AsMatrices(square));
            EXPECT_EQ(0, std::memcmp(squareExpected, square, 64)) << "all three alias";
        }
}

TEST(MatrixKernels, ArrayProductsMatchTheReference)
{
    RandomData data;
    // Starts at 0, where the guards show that nothing is written, and goes on through odd and even
    // counts.
    for (size_t count = 0; count <= 5; ++count)
    {
        SCOPED_TRACE(count);
        // The extra 16 floats keep the vectors non-empty at count 0, so data() still points to
        // real storage.
        std::vector<float> a(16 * count + 16), b(16 * count + 16), base(16);
        for (size_t i = 0; i < count; ++i)
        {
            data.Matrix(&a[i * 16]);
            data.Matrix(&b[i * 16]);
        }
        data.Matrix(base.data());

        std::vector<float> expected(16 * count + 16), expectedWithBase(16 * count + 16);
        for (size_t i = 0; i < count; ++i)
        {
            ReferenceMultiply(&a[i * 16], &b[i * 16], &expected[i * 16]);
            // The grouping is base * (a * b). Computing (base * a) * b is equal on paper but can
            // round differently, so a kernel must use this order to match.
            ReferenceMultiply(base.data(), &expected[i * 16], &expectedWithBase[i * 16]);
        }

        typedef void (*ArrayProduct)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, size_t);
        for (ArrayProduct multiply : {&MultiplyMatrixArray4x4_NEON, &MultiplyMatrixArray4x4_VFP})
        {
            GuardedOutput out(64 * count);
            multiply(AsMatrices(a.data()), AsMatrices(b.data()), AsMatrices(out.Data()), count);
            EXPECT_EQ(0, std::memcmp(expected.data(), out.Data(), 64 * count));
            EXPECT_TRUE(out.GuardsIntact());

            // Works on a copy, because a is still needed by the next kernel and by the product
            // with base.
            std::vector<float> inPlace(a);
            multiply(AsMatrices(inPlace.data()), AsMatrices(b.data()), AsMatrices(inPlace.data()), count);
            EXPECT_EQ(0, std::memcmp(expected.data(), inPlace.data(), 64 * count));
        }

        GuardedOutput out(64 * count);
        MultiplyMatrixArrayWithBase4x4_NEON(AsMatrices(base.data()), AsMatrices(a.data()), AsMatrices(b.data()),
                                            AsMatrices(out.Data()), count);
        EXPECT_EQ(0, std::memcmp(expectedWithBase.data(), out.Data(), 64 * count));
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(MatrixKernels, CopyAndTranspose)
{
    RandomData data;
    float m[16];
    data.Matrix(m);

    GuardedOutput copy(64);
    CopyMatrix_NEON(AsMatrices(m), AsMatrices(copy.Data()));
    EXPECT_EQ(0, std::memcmp(m, copy.Data(), 64));
    EXPECT_TRUE(copy.GuardsIntact());

    GuardedOutput transposed(64);
    TransposeMatrix4x4_NEON(AsMatrices(m), AsMatrices(transposed.Data()));
    float t[16];
    std::memcpy(t, transposed.Data(), 64);
    // Element (row, column) must turn up at (column, row): float 13, which is row 1 of column 3,
    // moves to float 7, row 3 of column 1.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Element(m, row, column), Element(t, column, row));
    EXPECT_TRUE(transposed.GuardsIntact());

    float inPlace[16];
    std::memcpy(inPlace, m, 64);
    // In place, a swapped element must not be read after it was overwritten. The second call then
    // has to restore m exactly, as transposing twice changes nothing.
    TransposeMatrix4x4_NEON(AsMatrices(inPlace), AsMatrices(inPlace));
    EXPECT_EQ(0, std::memcmp(t, inPlace, 64));
    TransposeMatrix4x4_NEON(AsMatrices(inPlace), AsMatrices(inPlace));
    EXPECT_EQ(0, std::memcmp(m, inPlace, 64));
}

// ---------------------------------------------------------------------------
// Skinning

namespace
{
// Ties a NEON and VFP pair to the bone count and record layout that the reference must use for it.
// A wrong entry would make correct kernels fail, or have them read at the wrong offsets.
struct SkinCase
{
    const char* name;
    SkinVerticesKernel neon;
    SkinVerticesKernel vfp;
    int bones;
    SkinLayout layout;
};

// Pastes the two suffixes onto name and also turns it into the text for the trace. The
// initializers are positional, so they must follow the member order of SkinCase and SkinLayout.
#define SKIN_CASE(name, bones, normals, tangents, words) \
    {#name, &name##_NEON, &name##_VFP, bones, {normals, tangents, words}}

// Bone counts 1, 2 and 4, each with three channel sets and 2 or 4 copied words, give 18 rows.
// Records range from 12 + 8 = 20 bytes to 24 + 16 + 16 = 56.
const SkinCase kSkinCases[] = {
    SKIN_CASE(s_SkinVertices_NoNormals, 1, false, false, 2),
    SKIN_CASE(s_SkinVertices_NoNormals_Copy4Ints, 1, false, false, 4),
    SKIN_CASE(s_SkinVertices, 1, true, false, 2),
    SKIN_CASE(s_SkinVertices_Copy4Ints, 1, true, false, 4),
    SKIN_CASE(s_SkinVertices_Tangents, 1, true, true, 2),
    SKIN_CASE(s_SkinVertices_Tangents_Copy4Ints, 1, true, true, 4),
    SKIN_CASE(s_SkinVertices2Bones_NoNormals, 2, false, false, 2),
    SKIN_CASE(s_SkinVertices2Bones_NoNormals_Copy4Ints, 2, false, false, 4),
    SKIN_CASE(s_SkinVertices2Bones, 2, true, false, 2),
    SKIN_CASE(s_SkinVertices2Bones_Copy4Ints, 2, true, false, 4),
    SKIN_CASE(s_SkinVertices2Bones_Tangents, 2, true, true, 2),
    SKIN_CASE(s_SkinVertices2Bones_Tangents_Copy4Ints, 2, true, true, 4),
    SKIN_CASE(s_SkinVertices4Bones_NoNormals, 4, false, false, 2),
    SKIN_CASE(s_SkinVertices4Bones_NoNormals_Copy4Ints, 4, false, false, 4),
    SKIN_CASE(s_SkinVertices4Bones, 4, true, false, 2),
    SKIN_CASE(s_SkinVertices4Bones_Copy4Ints, 4, true, false, 4),
    SKIN_CASE(s_SkinVertices4Bones_Tangents, 4, true, true, 2),
    SKIN_CASE(s_SkinVertices4Bones_Tangents_Copy4Ints, 4, true, true, 4),
};
#undef SKIN_CASE

// Number of matrices in the random palette; FillInfluences reduces its indices modulo this value.
const int kPaletteSize = 7;

// Writes finite floats into the channels that are transformed and random bits into those that are
// copied. Random bits in a transformed channel could form NaNs, whose bits after arithmetic are no
// sound basis for a comparison.
void FillSkinVertices(RandomData& data, const SkinLayout& layout, unsigned char* p, int count)
{
    for (int i = 0; i < count; ++i)
    {
        unsigned char* v = p + i * layout.RecordSize();
        // The normal directly follows the position, so six floats in a row cover both.
        data.Floats(v, layout.normals ? 6 : 3);
        data.Bits(v + layout.WordsOffset(), layout.words);
        if (layout.tangents)
        {
            data.Floats(v + layout.TangentOffset(), 3);
            data.Bits(v + layout.TangentOffset() + 12, 1);
        }
    }
}

// Weights are drawn independently and generally do not add up to 1, so a kernel that normalized
// them would fail. With one bone weightCount is 0, and the index lands at the start of the record.
void FillInfluences(RandomData& data, int bones, unsigned char* p, int count)
{
    for (int i = 0; i < count; ++i)
    {
        unsigned char* r = p + i * InfluenceSize(bones);
        int weightCount = bones == 1 ? 0 : bones;
        for (int k = 0; k < weightCount; ++k)
        {
            float w = data.random.GetFloat();
            std::memcpy(r + k * 4, &w, 4);
        }
        for (int k = 0; k < bones; ++k)
        {
            int32_t index = static_cast<int32_t>(data.random.Next() % kPaletteSize);
            std::memcpy(r + weightCount * 4 + k * 4, &index, 4);
        }
    }
}
} // namespace

TEST(SkinningKernels, EveryMemberMatchesTheReferenceWithinItsRecords)
{
    RandomData data;
    std::vector<float> palette(16 * kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i)
        data.Matrix(&palette[i * 16]);

    for (const SkinCase& c : kSkinCases)
        for (int count : kVertexCounts)
        {
            SCOPED_TRACE(testing::Message() << c.name << " x" << count);
            const int bytes = c.layout.RecordSize() * count;
            // Both inputs end at a fence, so reading too far in the influence stream is caught as
            // well as in the vertex stream.
            FencedBuffer source(bytes), influences(InfluenceSize(c.bones) * count);
            ASSERT_TRUE(source.Data() && influences.Data());
            FillSkinVertices(data, c.layout, source.Data(), count);
            FillInfluences(data, c.bones, influences.Data(), count);
            // Snapshot taken before any kernel runs; it shows later that the source is untouched
            // and seeds the in-place run.
            std::vector<unsigned char> original(source.Data(), source.Data() + bytes);

            std::vector<unsigned char> expected(bytes);
            ReferenceSkin(palette.data(), c.bones, c.layout, source.Data(), influences.Data(), expected.data(), count);

            for (SkinVerticesKernel kernel : {c.neon, c.vfp})
            {
                GuardedOutput out(bytes);
                // The kernel gets the end of the source instead of a count, and derives the number
                // of vertices from its own record size.
                kernel(AsMatrices(palette.data()), source.Data(), source.Data() + bytes, influences.Data(), out.Data());
                EXPECT_EQ(0, std::memcmp(expected.data(), out.Data(), bytes));
                EXPECT_TRUE(out.GuardsIntact());
                EXPECT_EQ(0, std::memcmp(original.data(), source.Data(), bytes)) << "source changed";
            }

            // In place: source and destination are the same stream.
            GuardedOutput stream(bytes);
            // Works because skinning keeps the record size: vertex i is written exactly where it
            // was read, and the vertices after it stay intact until their turn.
            std::memcpy(stream.Data(), original.data(), bytes);
            c.neon(AsMatrices(palette.data()), stream.Data(), stream.Data() + bytes, influences.Data(), stream.Data());
            EXPECT_EQ(0, std::memcmp(expected.data(), stream.Data(), bytes)) << "in place";
            EXPECT_TRUE(stream.GuardsIntact());
        }
}

TEST(SkinningKernels, EmptyRangeWritesNothing)
{
    float palette[16] = {};
    int32_t influence = 0;
    // With size 0, Data() is the first byte of the back guard. A 48-byte record written by mistake
    // would lie wholly inside the 64 guard bytes and be noticed.
    GuardedOutput out(0);
    unsigned char source[48] = {};
    // Begin and end are the same pointer. A loop that tests its condition only after the first
    // vertex would fail here.
    s_SkinVertices_Tangents_NEON(AsMatrices(palette), source, source, &influence, out.Data());
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(SkinningKernels, WeightsAreNotRenormalized)
{
    RandomData data;
    float palette[32];
    data.Matrix(palette);
    data.Matrix(palette + 16);

    // Gives records of 24 + 8 + 16 = 48 bytes; the literal offsets further down depend on this
    // layout.
    const SkinLayout layout = {true, true, 2};
    const int count = 5;
    const int bytes = layout.RecordSize() * count;
    std::vector<unsigned char> source(bytes);
    FillSkinVertices(data, layout, source.data(), count);

    // The influences all name bone 1, so the matrix at palette + 16 is the one that counts in each
    // of the three runs.
    std::vector<int32_t> oneBone(count, 1);
    std::vector<BoneInfluence2> halves(count), ones(count);
    for (int i = 0; i < count; ++i)
    {
        // 0.5 * e + 0.5 * e gives back e without rounding, as halving and doubling only change the
        // exponent.
        halves[i] = {{0.5f, 0.5f}, {1, 1}};
        // These weights sum to 2. A kernel that divided by the sum would fall back to 0.5 each and
        // return the single-bone result instead of its double.
        ones[i] = {{1.0f, 1.0f}, {1, 1}};
    }

    std::vector<unsigned char> single(bytes), halved(bytes), doubled(bytes);
    s_SkinVertices_Tangents_NEON(AsMatrices(palette), source.data(), source.data() + bytes, oneBone.data(),
                                 single.data());
    s_SkinVertices2Bones_Tangents_NEON(AsMatrices(palette), source.data(), source.data() + bytes, halves.data(),
                                       halved.data());
    s_SkinVertices2Bones_Tangents_NEON(AsMatrices(palette), source.data(), source.data() + bytes, ones.data(),
                                       doubled.data());

    // Half of one bone twice is that bone, bit for bit.
    EXPECT_EQ(0, std::memcmp(single.data(), halved.data(), bytes));

    // Weights (1, 1) double every transformed channel; words and tangent w stay.
    for (int i = 0; i < count; ++i)
    {
        const unsigned char* s = single.data() + i * layout.RecordSize();
        const unsigned char* d = doubled.data() + i * layout.RecordSize();
        // Position at 0 to 8, normal at 12 to 20 and tangent xyz at 32 to 40. The gaps are the
        // copied words at 24 to 31 and the tangent w at 44.
        const int floatOffsets[] = {0, 4, 8, 12, 16, 20, 32, 36, 40};
        for (int offset : floatOffsets)
        {
            float fs, fd;
            std::memcpy(&fs, s + offset, 4);
            std::memcpy(&fd, d + offset, 4);
            // Exact equality is justified: a matrix scaled by 2 doubles each product and each
            // partial sum, so the rounding falls the same way.
            EXPECT_EQ(2.0f * fs, fd) << "vertex " << i << " byte " << offset;
        }
        EXPECT_EQ(0, std::memcmp(s + 24, d + 24, 8));
        EXPECT_EQ(0, std::memcmp(s + 44, d + 44, 4));
    }
}

TEST(SkinningKernels, ScaledBoneScalesNormalsAndTangentsAndCopiesTangentW)
{
    // Column-major: a uniform scale of 3 with the translation (1, 2, 3) in the last column.
    const float scaleAndMove[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1};
    // A float comparison could not check these: -0 equals +0, and a NaN does not even equal
    // itself. The copied bytes are therefore compared with memcmp.
    const uint32_t wBits[] = {0x80000000U /* -0 */, 0xBF800000U /* -1 */, 0xFFC01234U /* NaN payload */};

    for (uint32_t w : wBits)
    {
        SCOPED_TRACE(w);
        // position, normal, 2 words, tangent
        const float position[3] = {1, 1, 1}, normal[3] = {0, 0, 1}, tangent[3] = {1, 0, 0};
        unsigned char record[48];
        std::memcpy(record, position, 12);
        std::memcpy(record + 12, normal, 12);
        std::memcpy(record + 24, &w, 4);
        std::memcpy(record + 28, &w, 4);
        std::memcpy(record + 32, tangent, 12);
        std::memcpy(record + 44, &w, 4);

        int32_t bone = 0;
        unsigned char out[48];
        s_SkinVertices_Tangents_NEON(AsMatrices(scaleAndMove), record, record + 48, &bone, out);

        float result[9];
        // Gathers the transformed floats: bytes 0 to 23 hold position and normal, and the tangent
        // xyz follows from byte 32, skipping the words.
        std::memcpy(result, out, 24);
        std::memcpy(result + 6, out + 32, 12);
        // Position: 3 * 1 + 1 = 4, 3 * 1 + 2 = 5, 3 * 1 + 3 = 6. Normal and tangent grow to length
        // 3 without the translation, which shows that they are not normalized.
        const float expected[9] = {4, 5, 6, 0, 0, 3, 3, 0, 0};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(expected[i], result[i]) << i;
        EXPECT_EQ(0, std::memcmp(record + 24, out + 24, 8)) << "copied words";
        EXPECT_EQ(0, std::memcmp(record + 44, out + 44, 4)) << "tangent w bits";
    }
}

// ---------------------------------------------------------------------------
// Strided vertex transforms

namespace
{
// Kernels with tangents take one more pointer and so have another function type. Each row fills
// one of the two pairs and leaves the other null; the tangents flag tells RunStrided which pair
// may be called.
struct StridedCase
{
    const char* name;
    TransformVerticesStridedKernel neon;
    TransformVerticesStridedKernel vfp;
    TransformVerticesStridedTangentsKernel neonTangents;
    TransformVerticesStridedTangentsKernel vfpTangents;
    bool normals;
    bool tangents;
    int words;
};

// n is pasted into the function name and also stored as the number of copied words, so the two
// cannot drift apart.
#define STRIDED_CASE(kind, n, normals) \
    {"s_TransformVertices_Strided_" #kind "_" #n, &s_TransformVertices_Strided_##kind##_##n##_NEON, \
     &s_TransformVertices_Strided_##kind##_##n##_VFP, nullptr, nullptr, normals, false, n}
#define STRIDED_TANGENTS_CASE(n) \
    {"s_TransformVertices_Strided_XYZNT_" #n, nullptr, nullptr, &s_TransformVertices_Strided_XYZNT_##n##_NEON, \
     &s_TransformVertices_Strided_XYZNT_##n##_VFP, true, true, n}

// Three channel sets, each with 0 to 5 copied words. With 0 words the tangent, if there is one,
// directly follows the normal.
const StridedCase kStridedCases[] = {
    STRIDED_CASE(XYZ, 0, false),  STRIDED_CASE(XYZ, 1, false),  STRIDED_CASE(XYZ, 2, false),
    STRIDED_CASE(XYZ, 3, false),  STRIDED_CASE(XYZ, 4, false),  STRIDED_CASE(XYZ, 5, false),
    STRIDED_CASE(XYZN, 0, true),  STRIDED_CASE(XYZN, 1, true),  STRIDED_CASE(XYZN, 2, true),
    STRIDED_CASE(XYZN, 3, true),  STRIDED_CASE(XYZN, 4, true),  STRIDED_CASE(XYZN, 5, true),
    STRIDED_TANGENTS_CASE(0),     STRIDED_TANGENTS_CASE(1),     STRIDED_TANGENTS_CASE(2),
    STRIDED_TANGENTS_CASE(3),     STRIDED_TANGENTS_CASE(4),     STRIDED_TANGENTS_CASE(5),
};
#undef STRIDED_CASE
#undef STRIDED_TANGENTS_CASE

// The interleaved source: position, normal, copied words, tangent, then
// `padding` unused bytes; the destination record drops the padding.
struct StridedLayout
{
    // Held by reference, so the case must outlive the layout; the rows of kStridedCases have
    // static storage and do.
    const StridedCase& kernel;
    // In bytes, and a multiple of 4, because the test fills it as padding / 4 whole words.
    int padding;

    int WordsOffset() const { return kernel.normals ? 24 : 12; }
    int TangentOffset() const { return WordsOffset() + kernel.words * 4; }
    // Example: normals, tangents and 5 words put the words at 24 and the tangent at 44, for a
    // packed size of 60; with 4 bytes of padding the stride becomes 64.
    int PackedSize() const { return TangentOffset() + (kernel.tangents ? 16 : 0); }
    int Stride() const { return PackedSize() + padding; }
};

// Applies one matrix to all vertices. Input advances by Stride() and output by PackedSize(), so
// the records drift apart as soon as there is padding.
void ReferenceStrided(const float* m, const StridedLayout& layout, const unsigned char* src, unsigned char* dst,
                      int count)
{
    for (int i = 0; i < count; ++i)
    {
        const unsigned char* in = src + i * layout.Stride();
        unsigned char* out = dst + i * layout.PackedSize();
        float v[4], r[3];
        std::memcpy(v, in, 12);
        ReferencePoint(m, v, r);
        std::memcpy(out, r, 12);
        if (layout.kernel.normals)
        {
            std::memcpy(v, in + 12, 12);
            ReferenceDirection(m, v, r);
            std::memcpy(out + 12, r, 12);
        }
        std::memcpy(out + layout.WordsOffset(), in + layout.WordsOffset(), layout.kernel.words * 4);
        if (layout.kernel.tangents)
        {
            std::memcpy(v, in + layout.TangentOffset(), 16);
            ReferenceDirection(m, v, r);
            std::memcpy(out + layout.TangentOffset(), r, 12);
            std::memcpy(out + layout.TangentOffset() + 12, in + layout.TangentOffset() + 12, 4);
        }
    }
}

// Translates a layout into the kernels' pointer arguments. The words and tangent pointers address
// the first vertex; the kernel moves them on by the same stride as the position. end lies count
// whole strides on, trailing padding included.
void RunStrided(const StridedLayout& layout, bool vfp, const unsigned char* src, int count, const float* m,
                unsigned char* dst)
{
    const unsigned char* end = src + count * layout.Stride();
    const unsigned char* words = src + layout.WordsOffset();
    const StridedCase& c = layout.kernel;
    if (c.tangents)
        (vfp ? c.vfpTangents : c.neonTangents)(src, end, words, AsMatrices(m), dst, layout.Stride(),
                                               src + layout.TangentOffset());
    else
        (vfp ? c.vfp : c.neon)(src, end, words, AsMatrices(m), dst, layout.Stride());
}
} // namespace

TEST(StridedTransformKernels, EveryMemberMatchesTheReferenceWithinItsRecords)
{
    RandomData data;
    float m[16];
    data.Matrix(m);

    for (const StridedCase& c : kStridedCases)
        for (int padding : {0, 4, 20})
            for (int count : kVertexCounts)
            {
                SCOPED_TRACE(testing::Message() << c.name << " padding " << padding << " x" << count);
                const StridedLayout layout = {c, padding};
                const int sourceBytes = layout.Stride() * count;
                const int outBytes = layout.PackedSize() * count;
                // Without padding the last vertex ends at the fence.
                FencedBuffer source(sourceBytes);
                ASSERT_TRUE(source.Data());
                for (int i = 0; i < count; ++i)
                {
                    unsigned char* v = source.Data() + i * layout.Stride();
                    data.Floats(v, c.normals ? 6 : 3);
                    data.Bits(v + layout.WordsOffset(), c.words);
                    if (c.tangents)
                    {
                        data.Floats(v + layout.TangentOffset(), 3);
                        data.Bits(v + layout.TangentOffset() + 12, 1);
                    }
                    // The padding holds random bits, so a kernel that carried it into the packed
                    // output would not match the reference.
                    data.Bits(v + layout.PackedSize(), padding / 4);
                }

                std::vector<unsigned char> expected(outBytes);
                ReferenceStrided(m, layout, source.Data(), expected.data(), count);

                for (bool vfp : {false, true})
                {
                    GuardedOutput out(outBytes);
                    RunStrided(layout, vfp, source.Data(), count, m, out.Data());
                    EXPECT_EQ(0, std::memcmp(expected.data(), out.Data(), outBytes));
                    EXPECT_TRUE(out.GuardsIntact());
                }

                // Only with equal source and output record sizes does each vertex land on its own
                // input, so that the expected bytes apply to the whole stream.
                if (padding == 0)
                {
                    // Packed source laid out like the destination: in place.
                    GuardedOutput stream(sourceBytes);
                    std::memcpy(stream.Data(), source.Data(), sourceBytes);
                    RunStrided(layout, false, stream.Data(), count, m, stream.Data());
                    EXPECT_EQ(0, std::memcmp(expected.data(), stream.Data(), outBytes)) << "in place";
                    EXPECT_TRUE(stream.GuardsIntact());
                }
            }
}

TEST(StridedTransformKernels, CopiedWordsComeFromTheirOwnPointerInSourceOrder)
{
    // Position, normal, colour, uv1 (2 floats), then a tangent the kernel is
    // not given; the copied words start at the colour.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // 24 bytes of position and normal, 12 of colour and uv1, 16 of tangent: 52 bytes per vertex,
    // of which the output keeps the first 36.
    const int stride = 24 + 12 + 16;
    unsigned char source[2 * stride];
    RandomData data;
    // Random bits go everywhere first, then real floats replace position and normal. In the other
    // order the bits would overwrite the floats, and a NaN there need not survive the transform
    // unchanged.
    data.Bits(source, 2 * stride / 4);
    for (int i = 0; i < 2; ++i)
        data.Floats(source + i * stride, 6);

    unsigned char out[2 * 36];
    // The words pointer is source + 24, and three words are copied per vertex. The tangent bytes
    // are merely stepped over by the stride.
    s_TransformVertices_Strided_XYZN_3_NEON(source, source + 2 * stride, source + 24, AsMatrices(identity), out,
                                            stride);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(0, std::memcmp(source + i * stride, out + i * 36, 24)) << "identity keeps position and normal";
        EXPECT_EQ(0, std::memcmp(source + i * stride + 24, out + i * 36 + 24, 12)) << "colour, uv1.x, uv1.y";
    }
}

TEST(StridedTransformKernels, EmptyRangeWritesNothing)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned char source[64] = {};
    GuardedOutput out(0);
    // The tangent offset is 24 + 5 * 4 = 44, which with 16 tangent bytes makes 60, inside the
    // stride of 64. Begin equals end, so none of it should reach the output.
    s_TransformVertices_Strided_XYZNT_5_NEON(source, source, source + 24, AsMatrices(identity), out.Data(), 64,
                                             source + 44);
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(StridedTransformKernels, PackedPositionsEqualTransformPointArray)
{
    RandomData data;
    Matrix4x4f m;
    data.Matrix(m.GetPtr());
    const int count = 33;
    std::vector<Vector3f> points(count), expected(count), actual(count);
    // Filling the points as a flat run of count * 3 floats relies on Vector3f being three tightly
    // packed floats.
    data.Floats(reinterpret_cast<unsigned char*>(points.data()), count * 3);

    m.TransformPointArray(points.data(), expected.data(), count);
    // With no words to copy the words pointer may be null. The bitwise comparison also binds
    // TransformPointArray to the kernels' order of additions, so changing the order in just one of
    // them breaks this test.
    s_TransformVertices_Strided_XYZ_0_NEON(points.data(), points.data() + count, nullptr, &m, actual.data(),
                                           sizeof(Vector3f));
    EXPECT_EQ(0, std::memcmp(expected.data(), actual.data(), count * sizeof(Vector3f)));
}
