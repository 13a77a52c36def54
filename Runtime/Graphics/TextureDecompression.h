#pragma once
// Compressed texture data turned into RGBA32 pixels (bytes red, green, blue,
// alpha, rows one after the other) on the processor, for devices that lack a
// compressed format and for reading pixels.
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

// Decodes a width x height image of the given format from `source`, which
// holds GetTextureImageSize(width, height, format) bytes.
// - DXT1, DXT3, DXT5 and ETC1: blocks of 4 x 4 pixels in row-major block
//   order; every pixel of every block is written at its place in a
//   destination whose rows are destinationWidth pixels apart, which must be
//   at least ceil(width / 4) x 4 (else false) and hold ceil(height / 4) x 4
//   rows.
// - PVRTC (2 and 4 bits a pixel): width and height must be powers of two
//   (else false); width x height pixels are written, rows width pixels
//   apart; destinationWidth is not used.
// Any other format, and sizes that are not positive, answer false with the
// destination untouched.
bool DecompressTextureBlocks(TextureFormat format, int width, int height, const uint8_t* source,
                             int destinationWidth, uint8_t* destination);

// One level of any decodable block format as exactly width x height RGBA32
// pixels, rows width pixels apart (whole blocks are decoded aside when the
// size is not a multiple of them). False, with the destination untouched,
// where DecompressTextureBlocks refuses.
bool DecompressTextureLevel(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination);

// One 4 x 4 block of DXT1 (8 bytes), DXT3 or DXT5 (16 bytes) into RGBA32
// pixels whose rows are `pitch` pixels apart. DXT1 is opaque: its
// three-colour blocks give black for the fourth code.
void DecodeDXTBlock(TextureFormat format, const uint8_t* block, uint8_t* destination, int pitch);

// One 8-byte ETC1 block into RGBA32 pixels (alpha 255) whose rows are
// `pitch` pixels apart.
void DecodeETC1Block(const uint8_t* block, uint8_t* destination, int pitch);

// A PVRTC image whose width and height are powers of two, decoded over at
// least the minimum grid of 2 x 2 blocks and cropped to width x height
// (rows width pixels apart). bitsPerPixel is 2 or 4.
void DecodePVRTCImage(const uint8_t* source, int width, int height, int bitsPerPixel, uint8_t* destination);
