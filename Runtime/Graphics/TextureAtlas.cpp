/*
 * Packs textures into one atlas in three stages: a binary tree places rectangles, a layout loop
 * grows the atlas or shrinks the items until the tree accepts them, and the pack step picks a
 * format and copies pixels. Sources are copied as compressed blocks when their formats and mip
 * chains agree and nothing was shrunk; otherwise the atlas is ARGB32 and takes extracted images.
 * Index tables lead from the layout's items back to the inputs.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Ends the layout loop when shrinking cannot help, as with many items whose sides are already 4 or
// less.
const int kMaxShrinkRounds = 100;

struct AtlasNode
{
    std::unique_ptr<AtlasNode> left;
    std::unique_ptr<AtlasNode> right;
    float x, y, width, height;
    bool taken = false;

    AtlasNode(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

    // The split offset of a child: whole texels, on a block boundary when aligned.
    static int Advance(float size, bool aligned)
    {
        // With alignment the offset rounds up to a multiple of 4: 32 texels and 2 of padding make
        // 34, so the neighbour starts at 36.
        int a = int(size);
        if (aligned)
            a = (a + 3) & ~3;
        return a;
    }

    // Finds a leaf for the item, cutting free space until one fits tightly. For 100 x 50 with
    // padding 2 in an empty 256 x 256 area, the spare height 206 exceeds the spare width 156, so
    // the first cut makes a strip 52 high; the second makes it 102 x 52, whose spare 2 x 2 counts
    // as tight, and the item lands at (0, 0).
    AtlasNode* Insert(int w, int h, float padding, bool aligned)
    {
        if (left)
        {
            if (AtlasNode* node = left->Insert(w, h, padding, aligned))
                return node;
            return right->Insert(w, h, padding, aligned);
        }
        // One padding is required beyond the item on both axes, even at the atlas border, so an
        // item as large as the atlas fits only with padding 0.
        if (taken || width - padding < w || height - padding < h)
            return nullptr;
        const float spareW = width - w;
        const float spareH = height - h;
        if ((spareW <= 2 * padding && spareH <= 2 * padding) || (aligned && spareW < 4 && spareH < 4))
        {
            taken = true;
            return this;
        }
        if (spareW > spareH)
        {
            const int a = Advance(w + padding, aligned);
            left.reset(new AtlasNode(x, y, w + padding, height));
            right.reset(new AtlasNode(x + a, y, width - a, height));
        }
        else
        {
            const int a = Advance(h + padding, aligned);
            left.reset(new AtlasNode(x, y, width, h + padding));
            right.reset(new AtlasNode(x, y + a, width, height - a));
        }
        // Cannot fail: the left child is the item plus padding on the cut axis, and the other axis
        // passed the test above.
        return left->Insert(w, h, padding, aligned);
    }
};

// The decrement keeps exact powers as they are, and the shifts copy the top bit into all lower
// ones: 5 becomes 4, then 7, then 8. Zero stays zero, so the layout raises it to 1.
int NextPowerOfTwoUnsigned(unsigned v)
{
    if (v == 0)
        return 0;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

// True for an empty list as well, which is why the format choice tests for that first.
bool AllFormatsIn(const std::vector<Texture2D*>& textures, TextureFormat a, TextureFormat b)
{
    for (Texture2D* t : textures)
        if (t->GetTextureFormat() != a && t->GetTextureFormat() != b)
            return false;
    return true;
}

int BlockBytes(TextureFormat format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

// The block at (x, y) of a level of the given width.
uint8_t* BlockAddress(uint8_t* level, int levelWidth, TextureFormat format, int x, int y)
{
    // In a DXT5 level 64 texels wide a row holds 16 blocks, so (8, 4) is block 1 x 16 + 2 = 18, at
    // byte 288.
    const int blocksPerRow = (levelWidth + 3) / 4;
    return level + (size_t(y / 4) * blocksPerRow + size_t(x / 4)) * BlockBytes(format);
}

int64_t LevelOffset(int width, int height, TextureFormat format, int level)
{
    int64_t offset = 0;
    for (int i = 0; i < level; ++i)
        offset += GetTextureImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return offset;
}

// Each level both have, halving place and size, until the place leaves the
// block grid or a side drops below one block.
void CopyBlocksIntoAtlas(Texture2D& atlas, Texture2D& texture, const AtlasItem& item)
{
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    const TextureFormat format = texture.GetTextureFormat();
    const int levels = std::min(atlas.CountMipmaps(), texture.CountMipmaps());
    for (int level = 0; level < levels; ++level)
    {
        const int x = item.x >> level, y = item.y >> level;
        const int w = item.width >> level, h = item.height >> level;
        // An item at x = 36 can copy level 0, but at level 1 its place is 18, inside a block, and
        // copying ends there.
        if (x % 4 != 0 || y % 4 != 0 || w < 4 || h < 4)
            break;
        const int atlasW = std::max(1, atlas.GetDataWidth() >> level);
        const int atlasH = std::max(1, atlas.GetDataHeight() >> level);
        uint8_t* atlasLevel = atlas.GetRawImageData() + LevelOffset(atlas.GetDataWidth(), atlas.GetDataHeight(), atlasFormat, level);
        const uint8_t* source = texture.GetRawImageData() + LevelOffset(texture.GetDataWidth(), texture.GetDataHeight(), format, level);
        uint8_t* destination = BlockAddress(atlasLevel, atlasW, atlasFormat, x, y);
        if (format == kTexFormatDXT1 && atlasFormat == kTexFormatDXT5)
            ConvertDXT1ToDXT5Blocks(source, w, h, destination, atlasW);
        else
            CopyCompressedBlocks(format, source, w, h, destination, atlasW, atlasH - y, false);
    }
}
} // namespace

// Each call starts from an empty tree, so the layout can retry with other sizes. After a failure,
// items before the refused one carry places from that attempt.
bool PlaceAtlasItems(std::vector<AtlasItem>& items, int width, int height, int padding, bool aligned)
{
    AtlasNode root(0.0f, 0.0f, float(width), float(height));
    for (AtlasItem& item : items)
    {
        AtlasNode* node = root.Insert(item.width, item.height, float(padding), aligned);
        if (node == nullptr)
            return false;
        item.x = int(node->x);
        item.y = int(node->y);
    }
    return true;
}

AtlasLayout LayoutAtlas(std::vector<AtlasItem> items, int maximumSize, int padding, bool aligned)
{
    AtlasLayout layout;
    layout.failed = false;
    layout.reduced = false;
    maximumSize = std::max(maximumSize, 8);
    for (AtlasItem& item : items)
    {
        // Each side is halved on its own, so proportions can change: with a maximum of 1024, 4096
        // x 512 becomes 1024 x 512.
        while (item.width > maximumSize && item.width > 4)
        {
            item.width /= 2;
            layout.reduced = true;
        }
        while (item.height > maximumSize && item.height > 4)
        {
            item.height /= 2;
            layout.reduced = true;
        }
    }
    if (layout.reduced)
        aligned = false;

    int64_t area = 0;
    for (const AtlasItem& item : items)
        area += int64_t(item.width) * item.height;
    // Four 100 x 100 items cover 40000 texels: the root 200 rounds up to 256, and 40000 / 256 =
    // 156 gives a height of 256 too. Padding is not counted, so the guess can be too small.
    int width = std::min(maximumSize, NextPowerOfTwoUnsigned(unsigned(std::sqrt(double(area)))));
    // Must come before the division: with no items both the area and the width are 0.
    width = std::max(width, 1);
    int height = std::min(maximumSize, std::max(1, NextPowerOfTwoUnsigned(unsigned(area / width))));

    int shrinkRounds = 0;
    while (!PlaceAtlasItems(items, width, height, padding, aligned))
    {
        if (width < maximumSize)
        {
            // Doubles the shorter side, or the height when they are equal: 256 x 256, 256 x 512,
            // 512 x 512.
            if (height == maximumSize || width < height)
                width *= 2;
            else
                height *= 2;
        }
        else if (height < maximumSize)
            height *= 2;
        else
        {
            for (AtlasItem& item : items)
            {
                // Both sides shrink together to keep the proportions roughly: 100 goes to 75, then
                // 56. Items with a side of 4 or less stay as they are.
                if (item.width > 4 && item.height > 4)
                {
                    item.width = item.width * 3 / 4;
                    item.height = item.height * 3 / 4;
                }
            }
            layout.reduced = true;
            aligned = false;
            if (++shrinkRounds >= kMaxShrinkRounds)
            {
                layout.failed = true;
                break;
            }
        }
    }
    layout.items = items;
    layout.width = width;
    layout.height = height;
    return layout;
}

// The layout is settled before the target is touched, and outRects, which needs count entries, is
// written after the last failure exit, so false leaves the rectangles as they were.
bool PackTexturesIntoAtlas(Texture2D& target, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                           int padding, bool apply, bool makeNoLongerReadable)
{
    maximumSize = std::min(maximumSize, GetGraphicsCaps().maxTextureSize);

    // The distinct textures in first-appearance order, and where each input went.
    std::vector<Texture2D*> distinct;
    std::vector<int> slot(count, -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        std::vector<Texture2D*>::iterator it = std::find(distinct.begin(), distinct.end(), textures[i]);
        // For a new texture find returns end, whose distance is the index it is about to get; it
        // is taken before push_back can invalidate the iterator.
        slot[i] = int(it - distinct.begin());
        if (it == distinct.end())
            distinct.push_back(textures[i]);
    }

    TextureFormat format = kTexFormatARGB32;
    if (!distinct.empty() && AllFormatsIn(distinct, kTexFormatDXT1, kTexFormatDXT1))
        format = kTexFormatDXT1;
    else if (!distinct.empty() && AllFormatsIn(distinct, kTexFormatDXT1, kTexFormatDXT5))
        format = kTexFormatDXT5;
    bool anyMipMaps = false, allMipMaps = true;
    for (Texture2D* t : distinct)
    {
        anyMipMaps = anyMipMaps || t->HasMipMap();
        allMipMaps = allMipMaps && t->HasMipMap();
    }
    // Compressed chains are copied from the sources and not rebuilt here, so a chain missing from
    // some of them rules block copying out.
    if (anyMipMaps != allMipMaps)
        format = kTexFormatARGB32;

    // Largest first; the layout keeps that order.
    std::vector<int> order(distinct.size());
    // order[k] names the distinct texture behind layout item k; the sort moves these indices, not
    // the textures.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return int64_t(distinct[a]->GetDataWidth()) * distinct[a]->GetDataHeight() >
               int64_t(distinct[b]->GetDataWidth()) * distinct[b]->GetDataHeight();
    });
    std::vector<AtlasItem> items;
    for (int index : order)
        items.push_back(AtlasItem{ distinct[index]->GetDataWidth(), distinct[index]->GetDataHeight(), 0, 0 });

    AtlasLayout layout = LayoutAtlas(items, maximumSize, padding, IsCompressedTextureFormat(format));
    if (layout.failed)
        return false;
    if (layout.reduced)
        format = kTexFormatARGB32;

    std::vector<Rectf> placed(distinct.size());
    for (size_t k = 0; k < order.size(); ++k)
    {
        const AtlasItem& item = layout.items[k];
        const float W = float(layout.width), H = float(layout.height);
        const float x = item.x / W, y = item.y / H;
        placed[order[k]] = Rectf(x, y, (item.x + item.width) / W - x, (item.y + item.height) / H - y);
    }

    if (!target.InitTexture(layout.width, layout.height, format, anyMipMaps ? kTextureInitMipMaps : 0, 1))
        return false;
    // Texels between items, and compressed levels where the block copy stopped early, stay zero.
    if (target.GetRawImageData() != nullptr)
        std::memset(target.GetRawImageData(), 0, size_t(target.GetCompleteImageSize()));
    if (IsCompressedTextureFormat(format))
    {
        for (size_t k = 0; k < order.size(); ++k)
            CopyBlocksIntoAtlas(target, *distinct[order[k]], layout.items[k]);
    }
    else
    {
        ImageReference atlasImage;
        if (target.GetImageReference(&atlasImage, 0, 0))
        {
            for (size_t k = 0; k < order.size(); ++k)
            {
                const AtlasItem& item = layout.items[k];
                ImageReference view = GetSubImage(atlasImage, item.x, item.y, item.width, item.height);
                distinct[order[k]]->ExtractImage(&view, 0);
            }
        }
    }

    for (int i = 0; i < count; ++i)
        outRects[i] = slot[i] < 0 ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : placed[slot[i]];

    if (apply)
    {
        if (!IsCompressedTextureFormat(format))
            target.RebuildMipMaps();
        if (makeNoLongerReadable)
            target.Apply(false, true);
        else
            target.Apply(false, false);
    }
    return true;
}
