// The atlas packer: the tree placement on sizes alone, the growth and
// shrinking of the atlas, and the packing of textures with their formats,
// pixels and blocks.
#include "Runtime/Graphics/TextureAtlas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The deleter is a plain function pointer, so it has to be passed in when the pointer is made. The
// objects come from Object::Produce and must go through DestroySingleObject rather than delete.
typedef std::unique_ptr<Texture2D, void (*)(Object*)> TexturePtr;

// Builds packer input from width and height pairs. Positions start at -1, -1, outside any atlas,
// so a valid place can only have come from the packer.
std::vector<AtlasItem> Items(std::initializer_list<std::pair<int, int>> sizes)
{
    std::vector<AtlasItem> items;
    for (const std::pair<int, int>& size : sizes)
        items.push_back(AtlasItem{ size.first, size.second, -1, -1 });
    return items;
}

// Tells whether two rectangles come closer than gap pixels on both axes at once. Touching edges
// pass with a gap of 0: for a 64 wide item at 0 and another at 64, 64 < 0 + 64 is false.
bool Overlap(const AtlasItem& a, const AtlasItem& b, int gap)
{
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

TEST(AtlasLayout, GrowsFromTheSquareRootOfTheAreaAndShrinksWhenAtTheMaximum)
{
    struct Case
    {
        std::vector<AtlasItem> items;
        int maximum;
        int width, height;
        bool reduced, failed;
        // Expected width of the first item after any shrinking. It also stands for the height,
        // except in the 4096 x 16 case.
        int firstWidth;
    };
    // The two 8 x 8 cases differ by area. At 6 a side, two items need 12 of the 8 pixels. At 4 a
    // side, four items fill the 64 pixels exactly, while five would need 80.
    const Case cases[] = {
        // sqrt(8192) rounds up to 128 and 8192 / 128 = 64: side by side.
        { Items({ { 64, 64 }, { 64, 64 } }), 2048, 128, 64, false, false, 64 },
        // Only the side above the maximum is halved, twice, to 1024 x 16;
        // the atlas grows from 128 x 128 until it is that wide.
        { Items({ { 4096, 16 } }), 1024, 1024, 1024, true, false, 1024 },
        // 256 x 256 does not fit 128 x 64: the width doubles first, then the height.
        { Items({ { 64, 64 }, { 64, 64 }, { 64, 64 } }), 2048, 128, 128, false, false, 64 },
        // Four 8 x 8 in at most 8 x 8: two shrink rounds (6, then 4).
        { Items({ { 8, 8 }, { 8, 8 }, { 8, 8 }, { 8, 8 } }), 8, 8, 8, true, false, 4 },
        // Five never fit once they stop shrinking at 4.
        { Items({ { 8, 8 }, { 8, 8 }, { 8, 8 }, { 8, 8 }, { 8, 8 } }), 8, 8, 8, true, true, 4 },
        // The maximum is at least 8.
        { Items({ { 8, 8 } }), 2, 8, 8, false, false, 8 },
    };
    for (const Case& c : cases)
    {
        // The case is const, so the sizes after shrinking and the positions are read from the
        // returned layout and not from c.items.
        const AtlasLayout layout = LayoutAtlas(c.items, c.maximum, 0, false);
        EXPECT_EQ(c.failed, layout.failed) << c.items.size() << " items, maximum " << c.maximum;
        EXPECT_EQ(c.reduced, layout.reduced);
        EXPECT_EQ(c.width, layout.width);
        EXPECT_EQ(c.height, layout.height);
        EXPECT_EQ(c.firstWidth, layout.items[0].width);
        EXPECT_EQ(c.firstWidth == 1024 ? 16 : c.firstWidth, layout.items[0].height) << "square except the 4096 x 16";
        // A failed layout still has its flags, size and shrunken items checked above, but its
        // items cannot all have a place, so the position checks are skipped.
        if (c.failed)
            continue;
        for (size_t i = 0; i < layout.items.size(); ++i)
        {
            EXPECT_LE(layout.items[i].x + layout.items[i].width, layout.width);
            EXPECT_LE(layout.items[i].y + layout.items[i].height, layout.height);
            for (size_t j = i + 1; j < layout.items.size(); ++j)
                EXPECT_FALSE(Overlap(layout.items[i], layout.items[j], 0)) << i << " and " << j;
        }
    }
}

TEST(AtlasPlacement, PaddingSeparatesItemsAndAlignedPlacesStayOnBlocks)
{
    std::vector<AtlasItem> padded = Items({ { 30, 30 }, { 30, 30 }, { 30, 30 }, { 30, 30 } });
    // Places are written into the vector passed in. Two items and the padding take 30 + 2 + 30 =
    // 62 of the 64 pixels, so a 2 x 2 arrangement just fits.
    ASSERT_TRUE(PlaceAtlasItems(padded, 64, 64, 2, false));
    for (size_t i = 0; i < padded.size(); ++i)
        for (size_t j = i + 1; j < padded.size(); ++j)
            EXPECT_FALSE(Overlap(padded[i], padded[j], 1)) << i << " and " << j << " closer than the padding";
    // The sum accepts both (32, 0) and (0, 32), so the test does not fix whether the second item
    // goes beside the first or above it.
    EXPECT_EQ(32, padded[1].x + padded[1].y) << "the second starts after 30 + 2";

    std::vector<AtlasItem> aligned = Items({ { 6, 8 }, { 6, 8 }, { 6, 8 } });
    // A height of 12 has no room for a second row of 8 high items, so the three must share one
    // row, at x 0, 8 and 16.
    ASSERT_TRUE(PlaceAtlasItems(aligned, 32, 12, 1, true));
    for (const AtlasItem& item : aligned)
    {
        EXPECT_EQ(0, item.x % 4) << item.x;
        EXPECT_EQ(0, item.y % 4) << item.y;
    }
    EXPECT_EQ(8, aligned[1].x) << "6 + 1 rounded up to a block";

    // The first item fits, but the second is 17 high in an atlas of 16. One item without a place
    // fails the whole call.
    std::vector<AtlasItem> tooBig = Items({ { 16, 16 }, { 16, 17 } });
    EXPECT_FALSE(PlaceAtlasItems(tooBig, 32, 16, 0, false));
}

class AtlasPacking : public ::testing::Test
{
protected:
    void SetUp() override { gGraphicsCaps.maxTextureSize = 2048; }
    void TearDown() override { gGraphicsCaps = m_Saved; }

    // Makes a texture whose image bytes, mip levels included, all hold the fill value, so checks
    // on them do not depend on channel order. The fixture owns the result; the pointer is good
    // until the fixture goes.
    Texture2D* Make(int width, int height, TextureFormat format, bool mipMaps, uint8_t fill)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        m_Textures.emplace_back(texture, &DestroySingleObject);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps ? kTextureInitMipMaps : 0, 1));
        std::memset(texture->GetRawImageData(), fill, size_t(texture->GetCompleteImageSize()));
        return texture;
    }

    // Copied while the fixture is constructed, before SetUp changes the global, so TearDown can
    // put the old limits back.
    GraphicsCapabilities m_Saved = gGraphicsCaps;
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{ m_Device };
    // Declared last and so destroyed first, while the device and its scope still exist.
    std::vector<TexturePtr> m_Textures;
};

TEST_F(AtlasPacking, NullsAndRepeatsGetTheirRectanglesAndPixelsLandInTheirPlaces)
{
    Texture2D* target = Make(4, 4, kTexFormatARGB32, false, 0);
    Texture2D* a = Make(64, 64, kTexFormatARGB32, false, 0x40);
    Texture2D* b = Make(64, 64, kTexFormatARGB32, false, 0xC0);
    // The null and the second a must take no area: two 64 x 64 items give the 128 x 64 atlas
    // expected below.
    Texture2D* inputs[] = { a, nullptr, b, a };
    Rectf rects[4];
    ASSERT_TRUE(PackTexturesIntoAtlas(*target, 2048, 4, inputs, rects, 0, true, false));
    EXPECT_EQ(128, target->GetDataWidth());
    EXPECT_EQ(64, target->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, target->GetTextureFormat());
    // Rectangles are fractions of the atlas: 64 / 128 = 0.5 wide and 64 / 64 = 1 high.
    EXPECT_EQ(Rectf(0, 0, 0.5f, 1), rects[0]);
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[1]);
    EXPECT_EQ(Rectf(0.5f, 0, 0.5f, 1), rects[2]);
    EXPECT_EQ(rects[0], rects[3]);
    const uint8_t* pixels = target->GetRawImageData();
    // Row 10 of 128 pixels at 4 bytes each. Column 10 lies in the first texture and column 100,
    // past 64, in the second.
    EXPECT_EQ(0x40, pixels[(10 * 128 + 10) * 4 + 1]);
    EXPECT_EQ(0xC0, pixels[(10 * 128 + 100) * 4 + 1]);
    EXPECT_TRUE(target->IsReadable());

    ASSERT_TRUE(PackTexturesIntoAtlas(*target, 2048, 4, inputs, rects, 0, true, true));
    EXPECT_FALSE(target->IsReadable()) << "made no longer readable";
}

TEST_F(AtlasPacking, TheAtlasFormatFollowsTheInputs)
{
    struct Case
    {
        TextureFormat first, second;
        bool firstMips, secondMips;
        TextureFormat atlas;
        bool atlasMips;
    };
    // Matching block formats are kept and DXT1 with DXT5 gives DXT5. An uncompressed input, or mip
    // maps on just one side, turns the atlas into ARGB32, and one input with mip maps is enough to
    // give it mip maps.
    const Case cases[] = {
        { kTexFormatDXT1, kTexFormatDXT1, false, false, kTexFormatDXT1, false },
        { kTexFormatDXT1, kTexFormatDXT5, false, false, kTexFormatDXT5, false },
        { kTexFormatDXT5, kTexFormatDXT5, true, true, kTexFormatDXT5, true },
        { kTexFormatDXT1, kTexFormatRGB24, false, false, kTexFormatARGB32, false },
        { kTexFormatDXT1, kTexFormatDXT1, true, false, kTexFormatARGB32, true },
    };
    for (const Case& c : cases)
    {
        // Packing changes the target's format and size, so each case starts from a fresh one.
        Texture2D* target = Make(4, 4, kTexFormatARGB32, false, 0);
        Texture2D* inputs[] = { Make(16, 16, c.first, c.firstMips, 0x11), Make(16, 16, c.second, c.secondMips, 0x22) };
        Rectf rects[2];
        ASSERT_TRUE(PackTexturesIntoAtlas(*target, 2048, 2, inputs, rects, 0, false, false));
        EXPECT_EQ(c.atlas, target->GetTextureFormat()) << c.first << " + " << c.second;
        EXPECT_EQ(c.atlasMips, target->HasMipMap()) << c.first << " + " << c.second;
    }
}

TEST_F(AtlasPacking, CompressedBlocksAreCopiedIntoTheirPlaces)
{
    Texture2D* target = Make(4, 4, kTexFormatARGB32, false, 0);
    Texture2D* inputs[] = { Make(8, 8, kTexFormatDXT1, false, 0x5A), Make(8, 8, kTexFormatDXT1, false, 0xA5) };
    Rectf rects[2];
    ASSERT_TRUE(PackTexturesIntoAtlas(*target, 2048, 2, inputs, rects, 0, false, false));
    ASSERT_EQ(16, target->GetDataWidth());
    ASSERT_EQ(8, target->GetDataHeight());
    // Four blocks a row of 8 bytes each: the first two from one texture.
    const uint8_t* blocks = target->GetRawImageData();
    // The atlas is 4 x 2 blocks, 64 bytes. Byte 15 ends the second block, byte 16 starts the
    // second texture, and byte 63 ends the last block of the lower row.
    EXPECT_EQ(0x5A, blocks[0]);
    EXPECT_EQ(0x5A, blocks[8 + 7]);
    EXPECT_EQ(0xA5, blocks[16]);
    EXPECT_EQ(0xA5, blocks[32 + 24 + 7]);
}

TEST_F(AtlasPacking, TheDevicesLargestTextureLimitsTheAtlas)
{
    // Replaces the 2048 from SetUp. The smaller of this and the requested 2048 has to win, so the
    // 128 wide input is halved to 64 and its height of 32 stays.
    gGraphicsCaps.maxTextureSize = 64;
    Texture2D* target = Make(4, 4, kTexFormatARGB32, false, 0);
    Texture2D* inputs[] = { Make(128, 32, kTexFormatARGB32, false, 0x33) };
    Rectf rects[1];
    ASSERT_TRUE(PackTexturesIntoAtlas(*target, 2048, 1, inputs, rects, 0, false, false));
    EXPECT_EQ(64, target->GetDataWidth());
    EXPECT_EQ(32, target->GetDataHeight());
    EXPECT_EQ(Rectf(0, 0, 1, 1), rects[0]);
}
} // namespace
