#pragma once
// Pixels in system memory: a non-owning view (ImageReference), an owning
// buffer (Image) and every operation on them: conversion between formats,
// scaling, mip chains, clearing, flips, cropping, edge padding, pixel and
// block access with colour conversion, bilinear sampling and the copying of
// compressed blocks. Rows are stored bottom row first.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"

// A view of width x height pixels of format 1 to 8, rows rowBytes apart.
// Any other combination stores no data, and every operation on a view
// without data does nothing.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int y) const { return m_Data + static_cast<ptrdiff_t>(y) * m_RowBytes; }

protected:
    TextureFormat m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// Owns its pixels: bytes per pixel x (width x height + 1), one spare pixel
// at the end; the contents start undefined.
class Image : public ImageReference
{
public:
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // When the size or format differs, the pixels move into a new buffer of
    // the new size and format through BlitImage with the given mode.
    void Reformat(int width, int height, TextureFormat format, int blitMode);
};

// The part of the image inside the rectangle: x and y clamped into the
// image, width and height cut at its edges (never below 0), the same row
// bytes. A view without data gives an empty view of the same format.
ImageReference GetSubImage(const ImageReference& image, int x, int y, int width, int height);

// A buffer kept top row first (as read-backs and files hold it) seen as an
// image: the view starts at its last row and steps up.
ImageReference TopRowFirstImageView(int width, int height, TextureFormat format, uint8_t* pixels);

enum ImageBlitMode
{
    // Never scale: only the region both images cover, from the first pixel
    // of row 0, is written.
    kImageBlitNoScaling = 0,
    // Nearest-neighbour scaling when the sizes differ.
    kImageBlitNearest = 1,
    // Bilinear scaling when the sizes differ and the formats are equal;
    // nearest when both differ.
    kImageBlitBilinear = 2,
};
// What a blit writes into: memory in use, or memory just allocated that
// nothing has touched for long and that is read later if at all (a new
// script array), which large conversions stream into
// (pixelblit::kBlitDestinationFresh). The pixels written are the same.
enum ImageBlitDestination
{
    kImageBlitIntoMemoryInUse = 0,
    kImageBlitIntoFreshMemory = 1,
};
void BlitImage(ImageReference& destination, const ImageReference& source, int mode,
               ImageBlitDestination destinationKind = kImageBlitIntoMemoryInUse);

enum ImageClearChannels
{
    kImageClearColor = 1,
    kImageClearAlpha = 2,
};
// The chosen channels of every pixel take the colour; the other bits stay.
void ClearImage(ImageReference& image, const ColorRGBA32& colour, int channels);
void FlipImageVertically(ImageReference& image);

// Pixel access over an image's data, width, height and format (block formats
// included). Coordinates outside the image wrap: repeat or clamp.
ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrap,
                          int x, int y);
void SetImagePixel(uint8_t* data, int width, int height, TextureFormat format, int x, int y, TextureWrapMode wrap,
                   const ColorRGBAf& colour);
// w x h colours, rows one after the other.
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* out);
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, const ColorRGBAf* colours, int colourCount);
// u and v across the image (0..1 covers it, no half-texel offset).
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format,
                                 TextureWrapMode wrap, float u, float v);

// Wraps one coordinate: repeat takes it modulo the size, clamp into
// 0..size - 1; a size of 0 or less gives 0.
int WrapImageCoordinate(int x, int size, TextureWrapMode wrap);

// Builds every level after level 0 in place, each a bilinear halving of the
// one before. Level k + 1 starts width x height x depth x bytesPerPixel bytes
// after level k; each slice of a volume comes from the slice of twice its
// depth.
void GenerateMipChain(uint8_t* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format);
// Repeats column usedWidth - 1 to the end of each of the first usedHeight
// rows, then copies row usedHeight - 1 into every later row.
void PadImageEdges(ImageReference& image, int usedWidth, int usedHeight);
// Copies the source's block rows into the destination from its first block;
// with zeroFill the rest of each destination block row and the block rows
// after them are zeroed. Blocks wider than the destination are cut. A PVRTC
// level is copied as its bytes lie, as many as both levels hold, and with
// zeroFill the rest of the destination level is zeroed. Reads and writes
// stay within each level's GetTextureImageSize.
void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill);
// Every DXT1 block as a DXT5 block with an opaque alpha block; destination
// block rows are ceil(destinationWidth / 4) x 16 bytes apart.
void ConvertDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);
