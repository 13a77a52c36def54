#include "Runtime/Utilities/MemoryCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Every byte of the copy lands where memcpy puts it, for blocks below and
// above the large-block path, at each offset of either end within a line,
// and nothing beside the destination is written.
TEST(MemoryCopy, CopiesEveryByteAtAnyAlignmentOfEitherEndAndTouchesNothingBeside)
{
    const size_t sizes[] = { 0, 1, 15, 17, 4095, 4096, 4097, 4096 + 63, 65000 * 8 + 5 };
    const size_t offsets[] = { 0, 1, 8, 15, 16, 31, 48, 63 };
    const size_t kMargin = 64;
    std::vector<uint8_t> source(65000 * 8 + 2 * kMargin);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 131 + (i >> 8));
    std::vector<uint8_t> destination(source.size() + 2 * kMargin);
    const std::vector<uint8_t> untouched(destination.size(), 0xA5);
    for (size_t bytes : sizes)
        for (size_t from : offsets)
            for (size_t to : offsets)
            {
                SCOPED_TRACE(testing::Message() << bytes << " bytes from offset " << from << " to " << to);
                destination = untouched;
                uint8_t* at = destination.data() + kMargin + to;
                CopyMemoryBlock(at, source.data() + from, bytes);
                EXPECT_EQ(0, std::memcmp(destination.data(), untouched.data(), kMargin + to)) << "before the copy";
                EXPECT_EQ(0, std::memcmp(at, source.data() + from, bytes)) << "the copy";
                const size_t after = kMargin + to + bytes;
                EXPECT_EQ(0, std::memcmp(destination.data() + after, untouched.data(), destination.size() - after))
                    << "after the copy";
            }
}
} // namespace
