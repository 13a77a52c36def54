/*
 * Copies small blocks with memcpy and, where SSE2 is available, large ones in 64-byte steps of
 * unaligned loads and aligned stores. The two ranges must not overlap, as memcpy demands.
 */
#include "Runtime/Utilities/MemoryCopy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Below this the C library's copy is as fast whatever the alignment.
const size_t kLargeBlockBytes = 4096;
}

void CopyMemoryBlock(void* destination, const void* source, size_t bytes)
{
#if defined(__SSE2__)
    if (bytes >= kLargeBlockBytes)
    {
        char* to = static_cast<char*>(destination);
        const char* from = static_cast<const char*>(source);
        // Up to the destination's next 16-byte boundary first.
        const size_t head = (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
        // head is 0 to 15: a destination address ending in 0x8 gives 8, an aligned one 0. At least
        // 4096 bytes are left here, so subtracting head cannot underflow.
        std::memcpy(to, from, head);
        to += head;
        from += head;
        bytes -= head;
        const size_t lines = bytes / 64;
        for (size_t i = 0; i < lines; ++i)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
            _mm_store_si128(reinterpret_cast<__m128i*>(to), a);
            _mm_store_si128(reinterpret_cast<__m128i*>(to + 16), b);
            _mm_store_si128(reinterpret_cast<__m128i*>(to + 32), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(to + 48), d);
            from += 64;
            to += 64;
        }
        // The last 0 to 63 bytes: 4100 bytes with a head of 8 leave 4092, which is 63 steps (4032
        // bytes) and a tail of 60.
        std::memcpy(to, from, bytes - lines * 64);
        return;
    }
#endif
    std::memcpy(destination, source, bytes);
}
