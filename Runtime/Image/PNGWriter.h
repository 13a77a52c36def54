#pragma once
// PNG encoding of 8-bit RGB or RGBA pixels: bit depth 8, no interlacing,
// zlib compression level 1 (frames are written often; speed matters more
// than size). Rows may be given top row first (as presented frames are) or
// bottom row first (as pixels read back from a framebuffer are); the file
// is always top row first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum PNGPixelFormat
{
    kPNGPixelRGB8 = 0,   // 3 bytes a pixel, written as colour type RGB
    kPNGPixelRGBA8 = 1,  // 4 bytes a pixel, written as colour type RGBA
};

enum PNGRowOrder
{
    kPNGRowsTopFirst = 0,
    kPNGRowsBottomFirst = 1,
};

// How rows are filtered before compression.
enum PNGRowFilter
{
    // The encoder tries the filters on every row and keeps the best.
    kPNGFilterChosenPerRow = 0,
    // Every row by the difference to the pixel on its left: far faster,
    // and about as small for rendered images.
    kPNGFilterSub = 1,
};

struct PNGImageView
{
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Bytes from one row to the next; 0 means tightly packed.
    size_t rowBytes = 0;
    PNGPixelFormat format = kPNGPixelRGBA8;
    PNGRowOrder rowOrder = kPNGRowsTopFirst;
    PNGRowFilter filter = kPNGFilterChosenPerRow;
};

// The file's bytes in `out` (replaced). False, with `out` emptied, for no
// pixels, a size that is not positive, rows shorter than a pixel row, or an
// encoder failure.
bool EncodePNG(const PNGImageView& image, std::vector<uint8_t>& out);

// Encodes and writes the file (replacing one that exists). False when
// encoding or writing fails.
bool WritePNGFile(const PNGImageView& image, const std::string& path);
