#pragma once
// The two hand-made fonts the text tests lay out, with metrics small
// enough to work layouts out by hand.
//
// "Pixel", a baked font: size 10, line spacing 12, kerning factor 1.
//   char  vert (x, y, w, h)   uv (x, y, w, h)              advance
//   ' '   (0, 0, 0, 0)        (0, 0, 0, 0)                 3
//   'a'   (0, -2, 5, -6)      (0, 0.5, 0.25, 0.25)         6
//   'b'   (1, 0, 4, -8)       (0.25, 0.5, 0.25, 0.5)       5
//   'c'   (0.4, -2.6, 4, -6)  (0.5, 0.5, 0.25, 0.25)       4.5   (rounds to 5)
//   'A'   (0, 0, 7, -8)       (0, 0, 0.25, 0.5)            7
//   'W'   (0, 0, 10, -8)      (0.25, 0, 0.5, 0.5)          10
//   'x'   listed with advance 0 (no glyph)
//   U+263A (0, 0, 8, -8)      (0.75, 0, 0.25, 0.25)        8     (above 255: the sorted table)
//   kerning pairs: ('a', 'b') -1, ('W', 'a') -2
// "Grid", a grid font: 16 x 16 cells, kerning factor 2, line spacing 1,
//   per-character kerning ('A', 0.5), on a 256 x 256 texture "GridCells".
#include <string>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"

class Texture2D;

// A glyph of a font's character rectangles (index after conversion).
CharacterInfo Glyph(uint32_t index, Rectf vert, Rectf uv, float width, bool flipped = false);

Font* NewPixelFont();
Font* NewGridFont();
// The grid font's texture; destroyed with DestroyTestFont.
Texture2D* GridFontTexture(Font& grid);
void DestroyTestFont(Font* font);

// Code units of an ASCII or UTF-8 text.
std::vector<uint16_t> Units(const std::string& text);
