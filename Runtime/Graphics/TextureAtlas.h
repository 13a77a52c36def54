#pragma once
// Many textures packed into one power-of-two texture with a binary-tree
// packer, for scripts that draw many small images with one material. The
// tree placement is separate from the texture work so that it can be
// checked on sizes alone.
#include <vector>

#include "Runtime/Math/Rect.h"

class Texture2D;

// A size to place and, once placed, where its lower-left corner went.
struct AtlasItem
{
    int width;
    int height;
    int x;
    int y;
};

// Places every item in the order given into a width x height area, items
// padding texels apart; aligned placement (block formats) keeps the gaps
// on multiples of 4. False when one does not fit.
bool PlaceAtlasItems(std::vector<AtlasItem>& items, int width, int height, int padding, bool aligned);

// The sizes and the atlas size the packer settles on.
struct AtlasLayout
{
    // Per item: its (possibly reduced) size and its place.
    std::vector<AtlasItem> items;
    int width;
    int height;
    // 100 shrink rounds did not make the items fit.
    bool failed;
    // A reduction happened: the atlas cannot copy compressed blocks.
    bool reduced;
};
// Items arrive with their full sizes; the maximum side is at least 8.
AtlasLayout LayoutAtlas(std::vector<AtlasItem> items, int maximumSize, int padding, bool aligned);

// Packs the textures into the target (null entries get an empty rectangle,
// a texture named twice shares its first rectangle) and fills one rectangle
// per input in atlas coordinates 0..1. With `apply` the target's mip chain
// is rebuilt (uncompressed formats), its readability dropped when asked and
// it is uploaded. False when the textures cannot be packed.
bool PackTexturesIntoAtlas(Texture2D& target, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                           int padding, bool apply, bool makeNoLongerReadable);
