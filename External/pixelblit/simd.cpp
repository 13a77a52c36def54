/*
 * Rearranges and averages pixel bytes with x86 vector instructions, as far along a row as whole
 * vector steps reach. The two shuffle entry points read the current level once, run the widest
 * kernel it allows and, after the AVX2 one, hand the remainder to the SSSE3 one; the summed count
 * tells the caller at which pixel to go on. The averaging functions depend on the compile target
 * alone, not on that level.
 */
#include "External/pixelblit/simd.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIXELBLIT_X86 1
#endif

namespace pixelblit
{
namespace detail
{
namespace
{
#if PIXELBLIT_X86
// Steps four pixels at a time but stores 16 bytes, so with destination pixels under four bytes the
// surplus lands on the pixels that follow, and the next step or the caller's tail overwrites it;
// the tail must therefore be done afterwards. The streamed form needs each store 16-byte aligned,
// which an aligned start gives only with four-byte destination pixels.
template<bool Streamed>
__attribute__((target("ssse3"))) int ShuffleBytes4SSSE3(uint8_t* destination, const uint8_t* source, int count,
                                                        int sourceBytes, int destinationBytes, const int8_t mask[16],
                                                        const uint8_t constant[16])
{
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
    const __m128i fill = _mm_loadu_si128(reinterpret_cast<const __m128i*>(constant));
    // Each step reads and writes 16 bytes, so that many must lie ahead.
    const int ahead = std::max((16 + sourceBytes - 1) / sourceBytes, (16 + destinationBytes - 1) / destinationBytes);
    int i = 0;
    // From 3 to 4 bytes, `ahead` is max(6, 4) = 6: with count 10 the steps at 0 and 4 run, 8 + 6
    // exceeds 10, and 8 is returned with two pixels left.
    for (; i + ahead <= count; i += 4)
    {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * sourceBytes));
        // The shuffle gives zero where the mask is negative, and the OR puts the constant there.
        // The constant must be zero at the other bytes, or it would mix into the source bytes.
        const __m128i out = _mm_or_si128(_mm_shuffle_epi8(in, shuffle), fill);
        __m128i* to = reinterpret_cast<__m128i*>(destination + i * destinationBytes);
        if (Streamed)
            _mm_stream_si128(to, out);
        else
            _mm_storeu_si128(to, out);
    }
    return i;
}

// Four-byte pixels both ways, eight at a time: the 16-byte mask repeats in
// both halves, since the shuffle stays within each half.
template<bool Streamed>
__attribute__((target("avx2"))) int ShuffleWords8AVX2(uint8_t* destination, const uint8_t* source, int count,
                                                      const int8_t mask[16], const uint8_t constant[16])
{
    const __m256i shuffle = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
    const __m256i fill = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(constant)));
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i * 4));
        const __m256i out = _mm256_or_si256(_mm256_shuffle_epi8(in, shuffle), fill);
        __m256i* to = reinterpret_cast<__m256i*>(destination + i * 4);
        if (Streamed)
            _mm256_stream_si256(to, out);
        else
            _mm256_storeu_si256(to, out);
    }
    return i;
}

VectorLevel ProcessorLevel()
{
    if (__builtin_cpu_supports("avx2"))
        return kVectorAVX2;
    return __builtin_cpu_supports("ssse3") ? kVectorSSSE3 : kVectorScalar;
}
#else
VectorLevel ProcessorLevel()
{
    return kVectorScalar;
}
#endif

// Must stay above gLevel, whose initialiser reads it: variables of one source file are initialised
// in order of definition.
const VectorLevel gProcessorLevel = ProcessorLevel();
// Loading threads blit while a test may change the level.
std::atomic<VectorLevel> gLevel(gProcessorLevel);
}

VectorLevel GetVectorLevel()
{
    return gLevel.load(std::memory_order_relaxed);
}

// Returns the level in force before the call, so a caller can put it back. Relaxed order is enough
// because the level guards no other data.
VectorLevel SetVectorLevel(VectorLevel level)
{
    return gLevel.exchange(std::min(level, gProcessorLevel), std::memory_order_relaxed);
}

int ShuffleBytes4(uint8_t* destination, const uint8_t* source, int count, int sourceBytes, int destinationBytes,
                  const int8_t mask[16], const uint8_t constant[16])
{
#if PIXELBLIT_X86
    const VectorLevel level = GetVectorLevel();
    if (level >= kVectorAVX2 && sourceBytes == 4 && destinationBytes == 4)
    {
        // The last few pixels go by four, then one by one as before.
        const int done = ShuffleWords8AVX2<false>(destination, source, count, mask, constant);
        // With 15 pixels the AVX2 loop does 8, this call does 4 more, and the returned 12 leaves
        // three to the caller.
        return done + ShuffleBytes4SSSE3<false>(destination + done * 4, source + done * 4, count - done, 4, 4, mask,
                                                constant);
    }
    if (level >= kVectorSSSE3)
        return ShuffleBytes4SSSE3<false>(destination, source, count, sourceBytes, destinationBytes, mask, constant);
#endif
    (void)destination, (void)source, (void)count, (void)sourceBytes, (void)destinationBytes, (void)mask, (void)constant;
    return 0;
}

int ShuffleWordsStreamed(uint8_t* destination, const uint8_t* source, int count, const int8_t mask[16],
                         const uint8_t constant[16])
{
#if PIXELBLIT_X86
    const VectorLevel level = GetVectorLevel();
    if (level >= kVectorAVX2)
    {
        const int done = ShuffleWords8AVX2<true>(destination, source, count, mask, constant);
        // `done` is a multiple of 8, so the remainder starts a multiple of 32 bytes further on and
        // keeps the alignment that streaming stores need.
        return done + ShuffleBytes4SSSE3<true>(destination + done * 4, source + done * 4, count - done, 4, 4, mask,
                                               constant);
    }
    if (level >= kVectorSSSE3)
        return ShuffleBytes4SSSE3<true>(destination, source, count, 4, 4, mask, constant);
#endif
    (void)destination, (void)source, (void)count, (void)mask, (void)constant;
    return 0;
}

void FenceStreamedStores()
{
#if PIXELBLIT_X86
    // Streaming stores are weakly ordered.
    _mm_sfence();
#endif
}

int AverageBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu8(x, y));
    }
#endif
    (void)out, (void)a, (void)b, (void)count;
    return i;
}

int AveragePixelPairs(uint8_t* out, const uint8_t* row, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
    {
        // The float type serves only to reach the two-source shuffle; no arithmetic is done on it,
        // so the pixel bits pass through unchanged.
        const __m128 first = _mm_loadu_ps(reinterpret_cast<const float*>(row + i * 8));
        const __m128 second = _mm_loadu_ps(reinterpret_cast<const float*>(row + i * 8 + 16));
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_avg_epu8(even, odd));
    }
#endif
    (void)out, (void)row, (void)count;
    return i;
}
}
}
