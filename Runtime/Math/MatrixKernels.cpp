/*
 * Multiplies, copies and transposes 4x4 matrices and transforms vertex streams with SSE2
 * intrinsics; the _NEON and _VFP suffixes are only symbol names here. Matrices are loaded as four
 * column registers, combined there and stored last, which lets a result replace its input.
 * Skinning first blends a vertex's bone matrices into one, then runs position, normal and tangent
 * through it, while the strided path uses one matrix for the whole stream. Both write packed
 * records in the order position, normal, copied words, tangent. Templates hold the loops, and
 * macros near the end stamp out the exported functions with fixed parameters. Nothing is kept
 * between calls.
 */
#include "Runtime/Math/MatrixKernels.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

// Palette lookup steps 16 floats per matrix and the array kernels step by whole Matrix4x4f
// objects; the two agree only while the type has no padding or extra members.
static_assert(sizeof(Matrix4x4f) == 64, "kernels treat a matrix as 16 packed floats");

namespace
{
// A whole 4x4 matrix in registers, one column each.
struct Columns
{
    // Lane r of a column is row r, so c3 holds the translation in lanes 0-2.
    __m128 c0, c1, c2, c3;
};

// The sixteen floats are the only data member of Matrix4x4f, so the address of the matrix is also
// the address of element 0.
inline const float* Floats(const Matrix4x4f* m)
{
    return reinterpret_cast<const float*>(m);
}

inline float* Floats(Matrix4x4f* m)
{
    return reinterpret_cast<float*>(m);
}

inline Columns LoadColumns(const float* m)
{
    // Matrix4x4f requests no 16-byte alignment, so the unaligned load is required; an aligned one
    // could fault.
    Columns c = {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
    return c;
}

inline void StoreColumns(float* m, const Columns& c)
{
    // The columns were computed before this call, so overwriting a matrix they came from does not
    // disturb the result.
    _mm_storeu_ps(m, c.c0);
    _mm_storeu_ps(m + 4, c.c1);
    _mm_storeu_ps(m + 8, c.c2);
    _mm_storeu_ps(m + 12, c.c3);
}

// pshufd: unlike shufps it leaves its source alone, so no register copy.
template <int Lane>
inline __m128 Splat(__m128 v)
{
    // The casts only relabel the bits and convert nothing. Splat<2> of (1, 2, 3, 4) gives (3, 3,
    // 3, 3).
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
}

// Column j of a·b: a's columns weighted by column j of b, summed in order.
inline __m128 CombineColumns(const Columns& a, __m128 bColumn)
{
    __m128 r = _mm_mul_ps(a.c0, Splat<0>(bColumn));
    r = _mm_add_ps(r, _mm_mul_ps(a.c1, Splat<1>(bColumn)));
    r = _mm_add_ps(r, _mm_mul_ps(a.c2, Splat<2>(bColumn)));
    return _mm_add_ps(r, _mm_mul_ps(a.c3, Splat<3>(bColumn)));
}

// The product applies b first and a second. With a translating x by 5 and b scaling by 2, column 0
// becomes (2, 0, 0, 0) and column 3 (5, 0, 0, 1), so x = 3 maps to 3 * 2 + 5 = 11.
inline Columns Multiply(const Columns& a, const Columns& b)
{
    Columns r = {CombineColumns(a, b.c0), CombineColumns(a, b.c1), CombineColumns(a, b.c2), CombineColumns(a, b.c3)};
    return r;
}

// (M·(x, y, z, 1)), lane 3 unused by the callers.
inline __m128 TransformPoint(const Columns& m, float x, float y, float z)
{
    __m128 r = _mm_mul_ps(m.c0, _mm_set1_ps(x));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, _mm_set1_ps(y)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c2, _mm_set1_ps(z)));
    // The point's w is taken as 1, so the translation column is added without a multiply.
    return _mm_add_ps(r, m.c3);
}

// The same with (x, y, z) in lanes 0-2 of p.
inline __m128 TransformPoint(const Columns& m, __m128 p)
{
    // Lane 3 of p takes no part, so p may come from a 16-byte load whose last four bytes belong to
    // the next field of the record.
    __m128 r = _mm_mul_ps(m.c0, Splat<0>(p));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, Splat<1>(p)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c2, Splat<2>(p)));
    return _mm_add_ps(r, m.c3);
}

// Upper-left 3x3 of M times (x, y, z); lane 3 unused by the callers.
inline __m128 TransformDirection(const Columns& m, float x, float y, float z)
{
    // Column 3 is left out, so moving the matrix does not change a direction. The result is not
    // renormalized: a matrix that scales by 2 turns a unit vector into one of length 2.
    __m128 r = _mm_mul_ps(m.c0, _mm_set1_ps(x));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, _mm_set1_ps(y)));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, _mm_set1_ps(z)));
}

// As with the point form, lane 3 of v is ignored and may hold unrelated bytes.
inline __m128 TransformDirection(const Columns& m, __m128 v)
{
    __m128 r = _mm_mul_ps(m.c0, Splat<0>(v));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, Splat<1>(v)));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, Splat<2>(v)));
}

// (3x3 of M · t.xyz, t.w), with w passed through bit for bit.
inline __m128 TransformTangent(const Columns& m, __m128 t)
{
    __m128 r = _mm_mul_ps(m.c0, Splat<0>(t));
    r = _mm_add_ps(r, _mm_mul_ps(m.c1, Splat<1>(t)));
    r = _mm_add_ps(r, _mm_mul_ps(m.c2, Splat<2>(t)));
    __m128 zw = _mm_unpackhi_ps(r, t); // r.z, t.z, r.w, t.w
    // Picks lanes 0 and 1 of r, then lanes 0 and 3 of zw, giving (r.x, r.y, r.z, t.w). No
    // arithmetic touches t.w on the way.
    return _mm_shuffle_ps(r, zw, _MM_SHUFFLE(3, 0, 1, 0));
}

// Starts a weighted sum of matrices that AddScaled continues. w must hold the same weight in all
// four lanes, since whole columns, translation and bottom row included, are scaled.
inline Columns Scaled(const Columns& m, __m128 w)
{
    Columns r = {_mm_mul_ps(m.c0, w), _mm_mul_ps(m.c1, w), _mm_mul_ps(m.c2, w), _mm_mul_ps(m.c3, w)};
    return r;
}

// With weights 0.75 and 0.25 and x translations 4 and 8, the blended translation is 3 + 2 = 5.
// Weights are used as given and not normalized, so a sum other than 1 also scales the translation.
inline Columns AddScaled(const Columns& sum, const Columns& m, __m128 w)
{
    Columns r = {_mm_add_ps(sum.c0, _mm_mul_ps(m.c0, w)), _mm_add_ps(sum.c1, _mm_mul_ps(m.c1, w)),
                 _mm_add_ps(sum.c2, _mm_mul_ps(m.c2, w)), _mm_add_ps(sum.c3, _mm_mul_ps(m.c3, w))};
    return r;
}

// Stores write exactly the bytes named; a 16-byte store is used only where
// the record continues past the value, so nothing beyond a record is touched.
inline void Store3(unsigned char* p, __m128 v)
{
    // Lanes 0 and 1 go out as 8 bytes, then movehl brings lane 2 down to lane 0 for the last 4,
    // making 12 in total.
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(v, v));
}

inline void Store4(unsigned char* p, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

// Reads 16 bytes even when only three floats are wanted, so the caller must know that the buffer
// reaches that far.
inline __m128 Load4(const unsigned char* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

inline float LoadFloat(const unsigned char* p)
{
    // Copying through memcpy puts no alignment demand on p and avoids reading the bytes through a
    // pointer of another type.
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

inline int32_t LoadInt(const unsigned char* p)
{
    int32_t i;
    std::memcpy(&i, p, sizeof(i));
    return i;
}

// N 32-bit words carried unchanged; read before any store so that a record
// may be rewritten in place.
template <int N>
struct Words
{
    // An array of length zero is not valid C++, so N = 0 still gets one byte, which neither Load
    // nor Store touches.
    unsigned char bytes[N > 0 ? N * 4 : 1];

    void Load(const unsigned char* p)
    {
        if (N > 0)
            std::memcpy(bytes, p, N * 4);
    }
    void Store(unsigned char* p) const
    {
        if (N > 0)
            std::memcpy(p, bytes, N * 4);
    }
};

// Selects which fields a record has. The kernels treat any value other than kPositions as having
// normals, so a new value would have to keep that true or change those tests.
enum Channels
{
    kPositions = 0,
    kPositionsNormals = 1,
    kPositionsNormalsTangents = 2,
};

// The palette entry an influence record's bone index names.
inline Columns BoneAt(const float* palette, const unsigned char* index)
{
    // A matrix is 16 floats, so index 3 starts at float 48, byte 192. The index is widened before
    // the multiply, and it is not range-checked: it must name an existing palette entry.
    return LoadColumns(palette + static_cast<ptrdiff_t>(LoadInt(index)) * 16);
}

// Blended bone matrix of one vertex, once per vertex. The weights come in
// with one load and are spread by shuffles.
template <int Bones>
Columns BlendBones(const float* palette, const unsigned char* influence);

// A one-bone record is just a 4-byte index. There is no weight, so the bone matrix is used
// unscaled.
template <>
inline Columns BlendBones<1>(const float* palette, const unsigned char* influence)
{
    return BoneAt(palette, influence);
}

template <>
inline Columns BlendBones<2>(const float* palette, const unsigned char* influence)
{
    // The record is two float weights followed by two int indices, 16 bytes in all. The load
    // therefore stays inside it, and lanes 2 and 3 hold index bits that are never used as weights.
    const __m128 w = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
    Columns b = Scaled(BoneAt(palette, influence + 8), Splat<0>(w));
    return AddScaled(b, BoneAt(palette, influence + 12), Splat<1>(w));
}

template <>
inline Columns BlendBones<4>(const float* palette, const unsigned char* influence)
{
    // Four float weights fill bytes 0-15 and four int indices bytes 16-31. All four bones are read
    // and added even when a weight is 0, so unused slots still need a valid index.
    const __m128 w = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
    Columns b = Scaled(BoneAt(palette, influence + 16), Splat<0>(w));
    b = AddScaled(b, BoneAt(palette, influence + 20), Splat<1>(w));
    b = AddScaled(b, BoneAt(palette, influence + 24), Splat<2>(w));
    return AddScaled(b, BoneAt(palette, influence + 28), Splat<3>(w));
}

// Bones must be 1, 2 or 4, the counts for which BlendBones is defined. Source and destination
// share one record layout, and there is one influence record per vertex. A set without tangents
// needs at least one copied word; otherwise the 16-byte accesses for the last field would run past
// the record.
template <int Bones, int ChannelSet, int CopiedWords>
void SkinVertices(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences,
                  void* destination)
{
    const bool hasNormal = ChannelSet != kPositions;
    const bool hasTangent = ChannelSet == kPositionsNormalsTangents;
    const int wordsOffset = hasNormal ? 24 : 12;
    const int tangentOffset = wordsOffset + CopiedWords * 4;
    // With normals, tangents and 2 copied words, the words start at 24, the tangent at 32, and the
    // record is 48 bytes.
    const int recordSize = tangentOffset + (hasTangent ? 16 : 0);
    // One bone stores only an index; more bones store a 4-byte weight and a 4-byte index each, so
    // 16 bytes for two and 32 for four.
    const int influenceSize = Bones == 1 ? 4 : Bones * 8;

    const float* palette = Floats(bones);
    const unsigned char* src = static_cast<const unsigned char*>(sourceBegin);
    const unsigned char* end = static_cast<const unsigned char*>(sourceEnd);
    const unsigned char* influence = static_cast<const unsigned char*>(influences);
    unsigned char* dst = static_cast<unsigned char*>(destination);

    // The loop runs while src is below the end, so the source range must be a whole number of
    // records: a partial last one would be processed as if complete. An empty range writes
    // nothing.
    for (; src < end; src += recordSize, influence += influenceSize, dst += recordSize)
    {
        Columns b = BlendBones<Bones>(palette, influence);

        // Every record goes on for at least 16 bytes past the position's
        // start and past the normal's, so each comes in with one load.
        __m128 position = TransformPoint(b, Load4(src));
        __m128 normal = _mm_setzero_ps();
        if (hasNormal)
            normal = TransformDirection(b, Load4(src + 12));
        // Words and tangent must be read before the first store, because the destination may be
        // the source itself.
        Words<CopiedWords> words;
        words.Load(src + wordsOffset);
        __m128 tangent = _mm_setzero_ps();
        if (hasTangent)
            tangent = TransformTangent(b, Load4(src + tangentOffset));

        // Every record goes on past the position and the normal, so their
        // fourth lanes land on bytes that the next store overwrites.
        Store4(dst, position);
        // The stores must stay in ascending order. This one replaces the 4 stray bytes that the
        // position left at offset 12, and leaves its own at 24 for the copied words.
        if (hasNormal)
            Store4(dst + 12, normal);
        words.Store(dst + wordsOffset);
        if (hasTangent)
            Store4(dst + tangentOffset, tangent);
    }
}

// Packed points, four at a time: the 48 bytes of four points come in with
// three loads and go out with three stores, turned into x, y and z of four
// points in between, so each lane computes ((m00 x + m01 y) + m02 z) + m03
// as the one-point form does. All 48 bytes are read before any is written,
// so the points may be rewritten in place.
void TransformPackedPointBlocks(const Columns& m, const unsigned char* src, unsigned char* dst, size_t blocks)
{
    // Indexed as row * 4 + column, so e[7] is the y translation in all four lanes.
    __m128 e[12]; // element (row, column) of the upper 3x4, in every lane
    const __m128* columns[4] = {&m.c0, &m.c1, &m.c2, &m.c3};
    for (int column = 0; column < 4; ++column)
    {
        e[column] = Splat<0>(*columns[column]);
        e[4 + column] = Splat<1>(*columns[column]);
        e[8 + column] = Splat<2>(*columns[column]);
    }
    for (size_t block = 0; block < blocks; ++block, src += 48, dst += 48)
    {
        const __m128 a = Load4(src), b = Load4(src + 16), c = Load4(src + 32);
        // a = (x0 y0 z0 x1), b = (y1 z1 x2 y2), c = (z2 x3 y3 z3)
        const __m128 x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
        // The inner shuffles give (y0 y0 y1 y1) and (y2 y2 y3 y3); taking lanes 0 and 2 of both
        // leaves (y0 y1 y2 y3). z is gathered the same way.
        const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                        _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        __m128 r[3];
        for (int row = 0; row < 3; ++row)
        {
            // r[row] collects one output coordinate of all four points. The order of additions
            // matches TransformPoint, so a point rounds the same whether it lands in a block or in
            // the remainder loop.
            __m128 v = _mm_mul_ps(e[row * 4], x);
            v = _mm_add_ps(v, _mm_mul_ps(e[row * 4 + 1], y));
            v = _mm_add_ps(v, _mm_mul_ps(e[row * 4 + 2], z));
            r[row] = _mm_add_ps(v, e[row * 4 + 3]);
        }
        // Back to (x0 y0 z0 x1), (y1 z1 x2 y2), (z2 x3 y3 z3).
        Store4(dst, _mm_shuffle_ps(_mm_shuffle_ps(r[0], r[1], _MM_SHUFFLE(0, 0, 0, 0)),
                                   _mm_shuffle_ps(r[2], r[0], _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0)));
        // The inner shuffles give (y1 y1 z1 z1) and (x2 x2 y2 y2), and lanes 0 and 2 of both make
        // (y1 z1 x2 y2).
        Store4(dst + 16, _mm_shuffle_ps(_mm_shuffle_ps(r[1], r[2], _MM_SHUFFLE(1, 1, 1, 1)),
                                        _mm_shuffle_ps(r[0], r[1], _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0)));
        Store4(dst + 32, _mm_shuffle_ps(_mm_shuffle_ps(r[2], r[0], _MM_SHUFFLE(3, 3, 2, 2)),
                                        _mm_shuffle_ps(r[1], r[2], _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
    }
}

// Positions, copied words and tangents come from separate pointers that all advance by the same
// stride, while a normal is read 12 bytes after its position. Output is packed at recordSize,
// whatever the stride. The stride must be positive, or src would never reach the end.
template <int ChannelSet, int CopiedWords>
void TransformVerticesStrided(const void* positionsBegin, const void* positionsEnd, const void* copiedWords,
                              const Matrix4x4f* matrix, void* destination, int stride, const void* tangents)
{
    const bool hasNormal = ChannelSet != kPositions;
    const bool hasTangent = ChannelSet == kPositionsNormalsTangents;
    const int wordsOffset = hasNormal ? 24 : 12;
    const int tangentOffset = wordsOffset + CopiedWords * 4;
    // Positions, normals and one copied word give 24 + 4 = 28 bytes per output record.
    const int recordSize = tangentOffset + (hasTangent ? 16 : 0);

    // The matrix is read once, before any output is written, so later stores cannot affect it.
    const Columns m = LoadColumns(Floats(matrix));
    const unsigned char* src = static_cast<const unsigned char*>(positionsBegin);
    const unsigned char* end = static_cast<const unsigned char*>(positionsEnd);
    const unsigned char* wordsSrc = static_cast<const unsigned char*>(copiedWords);
    const unsigned char* tangentSrc = static_cast<const unsigned char*>(tangents);
    unsigned char* dst = static_cast<unsigned char*>(destination);

    // Blocks work only when input and output are both bare 12-byte points, since four points must
    // fill exactly 48 bytes on either side.
    if (ChannelSet == kPositions && CopiedWords == 0 && stride == 12)
    {
        // Ten points are 120 bytes: two blocks cover 96, and the loop below handles the remaining
        // two points. The end must not lie before the start, because the difference is converted
        // to an unsigned value.
        const size_t blocks = static_cast<size_t>(end - src) / 48;
        TransformPackedPointBlocks(m, src, dst, blocks);
        src += blocks * 48;
        dst += blocks * 48;
    }

    for (; src < end; src += stride, dst += recordSize)
    {
        // The position is read as three separate floats because it may be the last 12 bytes of the
        // buffer, where a 16-byte load would read past the end.
        __m128 position = TransformPoint(m, LoadFloat(src), LoadFloat(src + 4), LoadFloat(src + 8));
        __m128 normal = _mm_setzero_ps();
        if (hasNormal)
            normal = TransformDirection(m, LoadFloat(src + 12), LoadFloat(src + 16), LoadFloat(src + 20));
        // Callers without copied words or tangents may pass null for them.
        Words<CopiedWords> words;
        // With no copied words the pointer is neither read nor advanced, and the Store further
        // down does nothing.
        if (CopiedWords > 0)
        {
            words.Load(wordsSrc);
            wordsSrc += stride;
        }
        __m128 tangent = _mm_setzero_ps();
        // The kernels without tangents pass nullptr here, so the pointer may be used only inside
        // this branch.
        if (hasTangent)
        {
            tangent = TransformTangent(m, _mm_loadu_ps(reinterpret_cast<const float*>(tangentSrc)));
            tangentSrc += stride;
        }

        // A value that ends its record is stored with exactly its 12 bytes.
        const bool positionEndsRecord = !hasNormal && CopiedWords == 0;
        // A tangent or a copied word after the normal means four more bytes belong to the record,
        // which makes the wider store possible.
        const bool normalEndsRecord = hasNormal && !hasTangent && CopiedWords == 0;
        // For the last vertex a 16-byte store could run past the destination buffer. It is used
        // only when a later store of the same record overwrites the extra lane.
        if (positionEndsRecord)
            Store3(dst, position);
        else
            Store4(dst, position);
        if (hasNormal)
        {
            if (normalEndsRecord)
                Store3(dst + 12, normal);
            else
                Store4(dst + 12, normal);
        }
        // Must follow the position and normal stores, whose fourth lane can fall on the first
        // copied word.
        words.Store(dst + wordsOffset);
        if (hasTangent)
            Store4(dst + tangentOffset, tangent);
    }
}
} // namespace

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4_NEON(a, b, out);
}

extern "C" {

// Computes a * b, so b acts first on a column vector.
void MultiplyMatrices4x4_NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    // Both inputs are in registers before the first store: out may alias.
    StoreColumns(Floats(out), Multiply(LoadColumns(Floats(a)), LoadColumns(Floats(b))));
}
// A second symbol for the same code, not a wrapper. The alias attribute looks up its target by
// symbol name within this translation unit, which works here because extern "C" leaves the names
// unmangled.
void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
    __attribute__((alias("MultiplyMatrices4x4_NEON")));

// Computes out[i] = a[i] * b[i] in ascending order. out may be exactly a or b, but not start one
// matrix later: with out = a + 1, the first store would replace a[1] before it is read. A count of
// 0 writes nothing.
void MultiplyMatrixArray4x4_NEON(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        StoreColumns(Floats(out + i), Multiply(LoadColumns(Floats(a + i)), LoadColumns(Floats(b + i))));
}
void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
    __attribute__((alias("MultiplyMatrixArray4x4_NEON")));

void MultiplyMatrixArrayWithBase4x4_NEON(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                         Matrix4x4f* out, size_t count)
{
    // The base stays in registers for the whole loop, so out may even overlap it.
    const Columns baseColumns = LoadColumns(Floats(base));
    for (size_t i = 0; i < count; ++i)
    {
        // Computes base * (a[i] * b[i]). Regrouping as (base * a[i]) * b[i] is equal in exact
        // arithmetic but can round differently.
        Columns ab = Multiply(LoadColumns(Floats(a + i)), LoadColumns(Floats(b + i)));
        StoreColumns(Floats(out + i), Multiply(baseColumns, ab));
    }
}

void CopyMatrix_NEON(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // All 64 bytes are loaded before the first store, so the two matrices may overlap.
    StoreColumns(Floats(destination), LoadColumns(Floats(source)));
}

void TransposeMatrix4x4_NEON(const Matrix4x4f* source, Matrix4x4f* destination)
{
    Columns c = LoadColumns(Floats(source));
    // The macro rewrites its four arguments, so it works on the local copy. The source is changed
    // only if it is also the destination.
    _MM_TRANSPOSE4_PS(c.c0, c.c1, c.c2, c.c3);
    StoreColumns(Floats(destination), c);
}

// Defines one exported function with its template parameters fixed, plus a _VFP alias for it. The
// alias string is built from the same name, so both must keep the _NEON ending. Record layout is
// thus decided at compile time and nothing about it is checked at run time.
#define ZORVA_DEFINE_SKIN_KERNEL(name, bonesPerVertex, channelSet, copiedWords)                               \
    void name##_NEON(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,                \
                     const void* influences, void* destination)                                               \
    {                                                                                                          \
        SkinVertices<bonesPerVertex, channelSet, copiedWords>(bones, sourceBegin, sourceEnd, influences,     \
                                                              destination);                                    \
    }                                                                                                          \
    void name##_VFP(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,                 \
                    const void* influences, void* destination) __attribute__((alias(#name "_NEON")));

// Covers 1, 2 and 4 bones, each with three channel sets and either 2 or 4 copied words. Names
// without Copy4Ints carry 2 words. The caller must pick the variant that matches its vertex and
// influence layout; s_SkinVertices, for example, expects 32-byte vertices and 4-byte influences.
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices_NoNormals, 1, kPositions, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices_NoNormals_Copy4Ints, 1, kPositions, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices, 1, kPositionsNormals, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices_Copy4Ints, 1, kPositionsNormals, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices_Tangents, 1, kPositionsNormalsTangents, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices_Tangents_Copy4Ints, 1, kPositionsNormalsTangents, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices2Bones_NoNormals, 2, kPositions, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices2Bones_NoNormals_Copy4Ints, 2, kPositions, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices2Bones, 2, kPositionsNormals, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices2Bones_Copy4Ints, 2, kPositionsNormals, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices2Bones_Tangents, 2, kPositionsNormalsTangents, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices2Bones_Tangents_Copy4Ints, 2, kPositionsNormalsTangents, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices4Bones_NoNormals, 4, kPositions, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices4Bones_NoNormals_Copy4Ints, 4, kPositions, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices4Bones, 4, kPositionsNormals, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices4Bones_Copy4Ints, 4, kPositionsNormals, 4)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices4Bones_Tangents, 4, kPositionsNormalsTangents, 2)
ZORVA_DEFINE_SKIN_KERNEL(s_SkinVertices4Bones_Tangents_Copy4Ints, 4, kPositionsNormalsTangents, 4)

#define ZORVA_DEFINE_STRIDED_KERNEL(name, channelSet, copiedWords)                                             \
    void name##_NEON(const void* positionsBegin, const void* positionsEnd, const void* copiedWordsSource,    \
                     const Matrix4x4f* matrix, void* destination, int stride)                                 \
    {                                                                                                          \
        TransformVerticesStrided<channelSet, copiedWords>(positionsBegin, positionsEnd, copiedWordsSource,   \
                                                          matrix, destination, stride, nullptr);              \
    }                                                                                                          \
    void name##_VFP(const void* positionsBegin, const void* positionsEnd, const void* copiedWordsSource,     \
                    const Matrix4x4f* matrix, void* destination, int stride) __attribute__((alias(#name "_NEON")));

#define ZORVA_DEFINE_STRIDED_TANGENTS_KERNEL(name, copiedWords)                                                \
    void name##_NEON(const void* positionsBegin, const void* positionsEnd, const void* copiedWordsSource,    \
                     const Matrix4x4f* matrix, void* destination, int stride, const void* tangents)           \
    {                                                                                                          \
        TransformVerticesStrided<kPositionsNormalsTangents, copiedWords>(                                     \
            positionsBegin, positionsEnd, copiedWordsSource, matrix, destination, stride, tangents);           \
    }                                                                                                          \
    void name##_VFP(const void* positionsBegin, const void* positionsEnd, const void* copiedWordsSource,     \
                    const Matrix4x4f* matrix, void* destination, int stride, const void* tangents)            \
        __attribute__((alias(#name "_NEON")));

ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_0, kPositions, 0)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_1, kPositions, 1)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_2, kPositions, 2)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_3, kPositions, 3)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_4, kPositions, 4)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_5, kPositions, 5)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_0, kPositionsNormals, 0)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_1, kPositionsNormals, 1)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_2, kPositionsNormals, 2)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_3, kPositionsNormals, 3)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_4, kPositionsNormals, 4)
ZORVA_DEFINE_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_5, kPositionsNormals, 5)
ZORVA_DEFINE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_0, 0)
ZORVA_DEFINE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_1, 1)
ZORVA_DEFINE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_2, 2)
ZORVA_DEFINE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_3, 3)
ZORVA_DEFINE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_4, 4)
ZORVA_DEFINE_STRIDED_TANGENTS_KERNEL(s_TransformVertices_Strided_XYZNT_5, 5)

} // extern "C"
