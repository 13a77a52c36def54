#pragma once
// Bitmap fonts made from a font face at build time: the listed characters
// rendered anti-aliased with FreeType, packed with a one-texel gap into a
// power-of-two Alpha8 atlas, and described by one glyph record each. The
// engine never rasterises text; only the data builder links FreeType.
//
// A glyph's uv has v growing upward (the atlas's first row is its bottom);
// its vert is relative to the pen at the line's top with y upward: x the
// left bearing, y the bitmap's top minus the ascent (0 or less), width the
// bitmap's width and height minus its rows. Its width is the advance.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"

class Texture2D;

struct FontAtlas
{
    int width = 0;
    int height = 0;
    // Alpha, bottom row first.
    std::vector<uint8_t> alpha;
    std::vector<CharacterInfo> characters;
    int pixelSize = 0;
    float lineSpacing = 0.0f;
    float ascent = 0.0f;
    Font::KerningValues kerning;
};

// The atlas never grows past this on either side.
enum { kMaxFontAtlasSide = 2048 };

// "32-126,160-255": decimal or 0x-hexadecimal numbers and ranges, in order
// given, each character once. Empty text is printable ASCII and Latin-1.
bool ParseCharacterRanges(const std::string& text, std::vector<uint32_t>& characters, std::string& reason);

// Renders and packs; reason tells why it cannot (a face that cannot be
// read, a character the face lacks, glyphs that do not fit).
bool RasterizeFont(const std::string& facePath, int pixelSize, const std::vector<uint32_t>& characters, FontAtlas& atlas,
                   std::string& reason);

// The font takes the atlas's glyphs, line spacing, ascent, size and kerning
// pairs, as a baked font (not a grid).
void FillFontFromAtlas(Font& font, const FontAtlas& atlas);
// The texture becomes the atlas: Alpha8 without mip maps, clamped.
bool FillTextureFromAtlas(Texture2D& texture, const FontAtlas& atlas);

// Words drawn into an RGBA32 picture (bottom row first) with one of the
// game's two faces, DejaVu Sans and DejaVu Sans Bold: wrapped at spaces to
// fit `width` (a "\n" starts a new line), lines a face's line height apart,
// the first line's top at `top` pixels from the picture's top, each line
// set from `x` to its left, centred in the width or against its right edge,
// blended over what the picture holds. Reason tells why it cannot (a face
// that cannot be read, a character it lacks, a size out of range).
enum PictureTextAlignment
{
    kPictureTextLeft,
    kPictureTextCentre,
    kPictureTextRight
};
struct PictureText
{
    int x = 0;
    int top = 0;
    int width = 0;
    int pixelSize = 12;
    uint8_t colour[4] = { 255, 255, 255, 255 };
    bool bold = false;
    PictureTextAlignment alignment = kPictureTextLeft;
    std::string text;  // UTF-8
};
class ImageReference;
bool DrawPictureText(ImageReference& picture, const PictureText& text, std::string& reason);

// Whether a texture's source is ("font", @name), and the name.
bool IsFontTextureSource(const struct DescribedValue& source, std::string* fontName);
