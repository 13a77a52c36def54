/*
 * Turns compressed images into RGBA32 by choosing a decoder from the format. DXT and ETC1 share
 * one loop that walks the source block by block, while PVRTC goes to a whole-image decoder because
 * its blocks depend on their neighbours. The level entry point wraps this, so that sizes that are
 * not whole blocks are decoded aside and cropped.
 */
#include "Runtime/Graphics/TextureDecompression.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

typedef void BlockDecoder(TextureFormat format, const uint8_t* block, uint8_t* destination, int pitch);

// Drops the format so that ETC1 fits the BlockDecoder signature.
void DecodeETC1(TextureFormat, const uint8_t* block, uint8_t* destination, int pitch)
{
    DecodeETC1Block(block, destination, pitch);
}

// A 10 x 6 image is 3 x 2 blocks: the pitch must be at least 12 pixels and the destination must
// hold 8 rows. With a pitch of 12 the second block row starts at byte 4 x 48 = 192.
bool DecodeBlockImage(TextureFormat format, int width, int height, const uint8_t* source, int destinationWidth,
                      uint8_t* destination, int blockBytes, BlockDecoder* decode)
{
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    // Whole blocks are written, so a narrower pitch would overwrite the
    // rows below.
    if (destinationWidth < blocksX * 4)
        return false;
    const size_t rowBytes = size_t(destinationWidth) * 4;
    for (int by = 0; by < blocksY; ++by)
    {
        uint8_t* out = destination + size_t(by) * 4 * rowBytes;
        for (int bx = 0; bx < blocksX; ++bx, source += blockBytes)
            decode(format, source, out + size_t(bx) * 16, destinationWidth);
    }
    return true;
}
}

bool DecompressTextureBlocks(TextureFormat format, int width, int height, const uint8_t* source,
                             int destinationWidth, uint8_t* destination)
{
    if (width <= 0 || height <= 0 || source == nullptr || destination == nullptr)
        return false;
    switch (format)
    {
    case kTexFormatPVRTC2RGB:
    case kTexFormatPVRTC2RGBA:
    case kTexFormatPVRTC4RGB:
    case kTexFormatPVRTC4RGBA:
        // Neighbouring blocks wrap around the image by masking with the
        // size, which only works for powers of two.
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
            return false;
        // The bit count rests on the enum placing both 2-bit formats before the 4-bit ones.
        DecodePVRTCImage(source, width, height, format <= kTexFormatPVRTC2RGBA ? 2 : 4, destination);
        return true;
    case kTexFormatETC1RGB:
        return DecodeBlockImage(format, width, height, source, destinationWidth, destination, 8, &DecodeETC1);
    case kTexFormatDXT1:
        return DecodeBlockImage(format, width, height, source, destinationWidth, destination, 8, &DecodeDXTBlock);
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        return DecodeBlockImage(format, width, height, source, destinationWidth, destination, 16, &DecodeDXTBlock);
    default:
        return false;
    }
}

bool DecompressTextureLevel(TextureFormat format, int width, int height, const uint8_t* source, uint8_t* destination)
{
    if (width <= 0 || height <= 0)
        return false;
    const bool pvrtc = format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA;
    // PVRTC writes exactly width x height; block formats write whole blocks,
    // which fit in place when the size is a multiple of them.
    if (pvrtc || (width % 4 == 0 && height % 4 == 0))
        return DecompressTextureBlocks(format, width, height, source, width, destination);
    const int areaWidth = (width + 3) / 4 * 4;
    const int areaHeight = (height + 3) / 4 * 4;
    // A 5 x 5 level decodes into 8 x 8 pixels (256 bytes), of which the first 5 of the first 5
    // rows are kept. On this path the caller's memory is written only after decoding succeeded,
    // and a failed allocation returns false.
    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[size_t(areaWidth) * areaHeight * 4]);
    if (!area || !DecompressTextureBlocks(format, width, height, source, areaWidth, area.get()))
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + size_t(y) * width * 4, area.get() + size_t(y) * areaWidth * 4, size_t(width) * 4);
    return true;
}
