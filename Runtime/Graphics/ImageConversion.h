#pragma once
// PNG and JPEG files held in memory loaded into textures, and images encoded
// as PNG. PNG pictures become ARGB32 and JPEG pictures RGB24 in level 0 of
// the texture's first image, bottom row first; the texture keeps its
// mip-map flag and rebuilds the other levels. Data neither decoder takes
// gives an 8 x 8 placeholder: white with a red question mark.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image.h"

class Texture2D;
struct jpeg_decompress_struct;

// Either decoder; else the placeholder. Then the mip chain is rebuilt and the
// texture uploaded. True unless the texture could not be initialised at all.
// No block encoder exists here, so textures always load uncompressed and
// `compress` asks for nothing.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress);
// Each decodes into level 0 only; false when the data is not of its kind,
// is damaged, or the texture cannot take the picture's size. The texture
// is re-initialised (contents undefined) when its size or format differ.
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);

// Widths and heights above this are refused before anything is allocated:
// no texture can hold them.
enum { kMaxLoadedImageSide = 10000 };

// The placeholder's 192 bytes (8 x 8 RGB24, bottom row first).
const uint8_t* GetImageLoadPlaceholder();

// How rows are filtered before compression.
enum PNGRowFilter
{
    // The encoder tries the filters on every row and keeps the best.
    kPNGFilterChosenPerRow = 0,
    // Every row by the difference to the pixel on its left: far faster,
    // and about as small for rendered images.
    kPNGFilterSub = 1,
};

// The image as a PNG file (bit depth 8, no interlacing, compression level
// 1), top row first: RGB24 and RGB565 images as colour type RGB, every other
// format as RGBA. Rows are taken through GetRowPtr, so a buffer kept top
// row first is encoded through a view whose data is its last row and whose
// row bytes are negative. False, with `out` empty, for an image without pixels or of a
// format that cannot be converted (floats).
bool EncodePNG(const ImageReference& image, std::vector<uint8_t>& out, PNGRowFilter filter = kPNGFilterChosenPerRow);
// Encodes, then writes the file (replacing one that exists).
bool WriteImageAsPNGFile(const ImageReference& image, const std::string& path,
                         PNGRowFilter filter = kPNGFilterChosenPerRow);

// The whole buffer offered to libjpeg at once; a request for more data
// gives a warning and an end-of-image marker.
void SetJPEGMemorySource(jpeg_decompress_struct* decompressor, const uint8_t* data, size_t size);
