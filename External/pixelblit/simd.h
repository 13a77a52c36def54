#pragma once
// Vector forms of pixelblit's hottest loops, used where the processor has
// them; each answers how many pixels it did and leaves the rest (a tail of a
// few pixels, or everything on other processors) to the scalar loops, which
// give the same bytes.
#include <cstdint>

namespace pixelblit
{
namespace detail
{
// Byte shuffles of 1-4 byte pixels four at a time: destination byte k of
// pixel p is source byte mask[4 p + k] of the four pixels' bytes, or
// constant[4 p + k] where the mask is negative.
int ShuffleBytes4(uint8_t* destination, const uint8_t* source, int count, int sourceBytes, int destinationBytes,
                  const int8_t mask[16], const uint8_t constant[16]);

// The same for four-byte pixels both ways into fresh memory (pixelblit.h,
// kBlitDestinationFresh), with streaming stores: the destination must be
// 32-byte aligned, and FenceStreamedStores orders the stores before the
// memory is handed on.
int ShuffleWordsStreamed(uint8_t* destination, const uint8_t* source, int count, const int8_t mask[16],
                         const uint8_t constant[16]);
void FenceStreamedStores();

// out[i] = (a[i] + b[i] + 1) / 2.
int AverageBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int count);

// Each pair of 4-byte pixels of the row averaged into one, bytewise,
// rounding up: `count` output pixels.
int AveragePixelPairs(uint8_t* out, const uint8_t* row, int count);

// The widest shuffles in use: the processor's best unless a test asked for
// a narrower one, so that every path can be checked against the scalar
// loops on one machine. Asking for more than the processor has gives what
// it has.
enum VectorLevel
{
    kVectorScalar = 0,
    kVectorSSSE3 = 1,
    kVectorAVX2 = 2,
};
VectorLevel GetVectorLevel();
VectorLevel SetVectorLevel(VectorLevel level);
}
}
