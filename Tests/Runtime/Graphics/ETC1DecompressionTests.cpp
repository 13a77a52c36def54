// ETC1 decoding against the reference decoder of the ETC1 library, bit for
// bit: random blocks (both modes, both flips), random images of sizes that
// are not multiples of 4 with wider destination pitches, and an image
// encoded by etc1tool.
#include "Runtime/Graphics/TextureDecompression.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <android/ETC1/etc1.h>

#include "Tests/Support/RandomBytes.h"

namespace
{
std::vector<uint8_t> RandomBlocks(size_t blocks, uint32_t seed)
{
    // An ETC1 block is 8 bytes for 4 x 4 pixels, so 4 blocks ask for 32 bytes.
    return RandomBytes(blocks * 8, seed);
}

TEST(ETC1Decompression, ZeroBlockIsOpaqueBlack)
{
    const uint8_t block[8] = {};
    // The fill 0x5A is neither 2 nor 255, so a byte the decoder leaves unwritten fails the checks
    // below.
    std::vector<uint8_t> pixels(16 * 4, 0x5A);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC1RGB, 4, 4, block, 4, pixels.data()));
    uint8_t reference[ETC1_DECODED_BLOCK_SIZE];
    etc1_decode_block(block, reference);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(reference[i * 3], 2);
        // Base 0 with the +2 modifier of table 0: black to the eye.
        EXPECT_EQ(pixels[i * 4 + 0], 2);
        EXPECT_EQ(pixels[i * 4 + 1], 2);
        EXPECT_EQ(pixels[i * 4 + 2], 2);
        EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
}

TEST(ETC1Decompression, RandomBlocksMatchTheReference)
{
    const size_t count = 40000;
    std::vector<uint8_t> blocks = RandomBlocks(count, 11);
    int modes[4] = {};
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* block = &blocks[i * 8];
        // The two lowest bits of byte 3 are the diff bit (value 2) and the flip bit (value 1), so
        // counters 2 and 3 collect the differential blocks.
        ++modes[block[3] & 3];
        uint8_t reference[ETC1_DECODED_BLOCK_SIZE];
        etc1_decode_block(block, reference);
        uint8_t ours[16 * 4];
        // Rows must come out tightly packed, 4 pixels each, because the loop below indexes both
        // buffers by one running pixel number.
        DecodeETC1Block(block, ours, 4);
        for (int p = 0; p < 16; ++p)
        {
            ASSERT_EQ(ours[p * 4 + 0], reference[p * 3 + 0]) << "block " << i << " pixel " << p;
            ASSERT_EQ(ours[p * 4 + 1], reference[p * 3 + 1]) << "block " << i << " pixel " << p;
            ASSERT_EQ(ours[p * 4 + 2], reference[p * 3 + 2]) << "block " << i << " pixel " << p;
            ASSERT_EQ(ours[p * 4 + 3], 255);
        }
    }
    // Evenly spread bits would give about 10000 blocks for each combination, so a floor of 1000
    // fails only if the random data is badly skewed.
    for (int m = 0; m < 4; ++m)
        EXPECT_GT(modes[m], 1000) << "every combination of the diff and flip bits is covered";
}

// Decodes with ours at the given pitch and checks every image pixel against
// the reference; every pixel of every block is written, nothing beyond.
void ExpectImageMatchesReference(const std::vector<uint8_t>& data, int width, int height, int pitch)
{
    // Sizes round up to whole blocks: 13 x 7 gives 4 x 2 blocks, hence 8 rows.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int rows = blocksY * 4;
    // The buffer is sized by block rows, not by the image height, because the decoder also writes
    // the part of a block below the image. The fill 0xC3 differs from the opaque alpha 255, so
    // alpha alone tells whether a pixel was written.
    std::vector<uint8_t> ours(size_t(pitch) * rows * 4, 0xC3);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC1RGB, width, height, data.data(), pitch, ours.data()));
    std::vector<uint8_t> reference(size_t(width) * height * 3);
    // The reference comes out as tight 3-byte RGB of exactly width x height, without the padding
    // pixels, and 0 means success.
    ASSERT_EQ(etc1_decode_image(data.data(), reference.data(), width, height, 3, width * 3), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < pitch; ++x)
        {
            const uint8_t* p = &ours[(size_t(y) * pitch + x) * 4];
            // For 13 x 7 with a pitch of 19, the blocks end at column 16, so columns 16 to 18 must
            // still hold the fill.
            if (x >= blocksX * 4)
            {
                ASSERT_EQ(p[3], 0xC3) << "pixel " << x << "," << y << " lies beyond the blocks";
                continue;
            }
            // Alpha is checked before the image bounds are, so that padding pixels inside a block
            // count too: for 13 x 7, columns 13 to 15 and row 7 must be opaque although the
            // reference has no colour for them.
            ASSERT_EQ(p[3], 255) << x << "," << y;
            if (x >= width || y >= height)
                continue;
            const uint8_t* r = &reference[(size_t(y) * width + x) * 3];
            ASSERT_EQ(p[0], r[0]) << width << "x" << height << " at " << x << "," << y;
            ASSERT_EQ(p[1], r[1]) << width << "x" << height << " at " << x << "," << y;
            ASSERT_EQ(p[2], r[2]) << width << "x" << height << " at " << x << "," << y;
        }
}

TEST(ETC1Decompression, RandomImagesMatchTheReference)
{
    struct Case
    {
        int width, height, extraPitch;
    };
    const Case cases[] = {
        { 1, 1, 0 }, { 3, 5, 0 }, { 4, 4, 0 }, { 6, 6, 0 }, { 13, 7, 3 }, { 32, 16, 0 }, { 17, 33, 8 },
    };
    for (const Case& c : cases)
    {
        // For 17 x 33 this is 5 x 9 = 45 blocks, or 360 bytes. Both libraries' size functions have
        // to agree with it before the data is decoded.
        const int blocks = ((c.width + 3) / 4) * ((c.height + 3) / 4);
        ASSERT_EQ(GetTextureImageSize(c.width, c.height, kTexFormatETC1RGB), blocks * 8);
        ASSERT_EQ(etc1_get_encoded_data_size(c.width, c.height), unsigned(blocks * 8));
        const std::vector<uint8_t> data = RandomBlocks(blocks, 100 + c.width);
        // The pitch is in pixels and starts from the width rounded up to whole blocks: 17 becomes
        // 20, and the extra 8 make 28.
        ExpectImageMatchesReference(data, c.width, c.height, (c.width + 3) / 4 * 4 + c.extraPitch);
    }
}

TEST(ETC1Decompression, SixBySixFillsEightByEight)
{
    // A 6 x 6 image needs 2 x 2 blocks, which decode to 8 x 8 pixels. The buffer starts at zero,
    // so an alpha of 255 shows that the pixel was written.
    const std::vector<uint8_t> data = RandomBlocks(4, 7);
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC1RGB, 6, 6, data.data(), 8, pixels.data()));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(pixels[i * 4 + 3], 255) << "pixel " << i;
}

TEST(ETC1Decompression, RefusesAPitchNarrowerThanTheBlocks)
{
    const std::vector<uint8_t> data = RandomBlocks(4, 8);
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x21);
    // The two blocks of a row need 8 pixels and the pitch gives 6. The refusal has to come before
    // the first write, since the buffer is then compared with its fill.
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatETC1RGB, 6, 6, data.data(), 6, pixels.data()));
    EXPECT_EQ(pixels, std::vector<uint8_t>(8 * 8 * 4, 0x21));
}

TEST(ETC1Decompression, ImageEncodedByEtc1toolMatchesTheReference)
{
    std::ifstream file(ZORVA_FIXTURES_DIR "/Textures/pattern-22x13.pkm", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> pkm((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The header functions below read from the raw pointer without knowing the length, so the size
    // is checked first.
    ASSERT_GE(pkm.size(), size_t(ETC_PKM_HEADER_SIZE));
    ASSERT_TRUE(etc1_pkm_is_valid(pkm.data()));
    const int width = int(etc1_pkm_get_width(pkm.data()));
    const int height = int(etc1_pkm_get_height(pkm.data()));
    ASSERT_EQ(width, 22);
    ASSERT_EQ(height, 13);
    // The blocks start right after the header. For 22 x 13 there are 6 x 4 = 24 of them, 192
    // bytes.
    const std::vector<uint8_t> data(pkm.begin() + ETC_PKM_HEADER_SIZE, pkm.end());
    ASSERT_EQ(int64_t(data.size()), GetTextureImageSize(width, height, kTexFormatETC1RGB));
    int differential = 0;
    // Bit 1 of byte 3 marks a differential block. The count has to lie strictly between 0 and 24,
    // or the file would exercise just one of the two modes.
    for (size_t i = 0; i < data.size(); i += 8)
        differential += (data[i + 3] & 2) != 0;
    EXPECT_GT(differential, 0);
    EXPECT_LT(differential, int(data.size() / 8)) << "the encoder chose both modes";
    // A pitch of 24 is exactly 6 blocks, so this image has no spare columns.
    ExpectImageMatchesReference(data, width, height, 24);
}
}
