/*
 * Converts, scales, samples and copies pixels in system memory, along two main routes. Whole-image
 * work (blits, clears, flips and, through blits, Reformat and mip chains) turns views into
 * pixelblit surfaces with ToSurface and leaves the pixel loops to that library; a view without
 * data or without a known layout ends such a call silently. Pixel and block access takes raw data,
 * width, height and format instead, expects rows packed without gaps and decodes DXT blocks as it
 * goes. Edge padding and compressed copies move bytes with no colour conversion. No state is kept
 * between calls, and an Image's buffer is the one allocation that outlives the call that made it.
 */
#include "Runtime/Graphics/Image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "External/pixelblit/pixelblit.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kUnsupportedReadFormat = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
const char* const kUnsupportedWriteFormat = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// Decides whether a view may hold data at all. Passing is no promise that the blitter knows the
// format: GetPixelFormat can still refuse one inside this range.
bool IsViewable(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && format >= kTexFormatAlpha8 && format <= kTexFormat8;
}

// The layouts the blitter works with, as masks on the little-endian pixel
// word. Alpha8 has an intensity of mask 0: it takes no colour.
bool GetPixelFormat(TextureFormat format, pixelblit::PixelFormat& out)
{
    // MakeFormat takes the bit count, then the red, green, blue and alpha masks. The masks follow
    // from the byte order in memory: ARGB32 stores A, R, G, B, so on a little-endian word alpha is
    // the lowest byte (0x000000FF) and blue the highest (0xFF000000). ReadPixel and WritePixel
    // address the same bytes one by one, so a change of layout has to be made in all three.
    switch (format)
    {
    case kTexFormatAlpha8: out = pixelblit::MakeIntensityFormat(8, 0, 0xFF); return true;
    case kTexFormatARGB4444: out = pixelblit::MakeFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); return true;
    case kTexFormatRGB24:
    case kTexFormat8: out = pixelblit::MakeFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0); return true;
    case kTexFormatRGBA32: out = pixelblit::MakeFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000); return true;
    case kTexFormatARGB32: out = pixelblit::MakeFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF); return true;
    case kTexFormatRGBAFloat: out = pixelblit::MakeFloatFormat(); return true;
    case kTexFormatRGB565: out = pixelblit::MakeFormat(16, 0xF800, 0x07E0, 0x001F, 0); return true;
    default: return false;
    }
}

bool ToSurface(const ImageReference& image, pixelblit::Surface& surface)
{
    // On false the surface may be partly filled or untouched, so callers must drop it. The pitch
    // is copied with its sign, which lets a view from TopRowFirstImageView pass through with rows
    // that step backwards.
    if (image.GetImageData() == nullptr || !GetPixelFormat(image.GetFormat(), surface.format))
        return false;
    surface.data = image.GetImageData();
    surface.width = image.GetWidth();
    surface.height = image.GetHeight();
    surface.pitch = image.GetRowBytes();
    return true;
}

bool IsDXT(TextureFormat format)
{
    // A range test on the enum values: every format numbered between DXT1 and DXT5 counts as DXT
    // and gets 16-byte blocks from DXTBlockBytes.
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

bool IsReadableUncompressed(TextureFormat format)
{
    // Narrower than GetPixelFormat: RGB565, ARGB4444 and float images can be blitted, but not read
    // or written pixel by pixel. ReadPixel and WritePixel have cases for these four formats alone,
    // so this check has to come before them.
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatRGB24 ||
           format == kTexFormatAlpha8;
}

int DXTBlockBytes(TextureFormat format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

// Blocks of a row: the last, partial one counts.
int DXTBlocksPerRow(int width)
{
    // Rounds up, so a width of 5 takes 2 blocks. Rounding down would shift the start of every
    // block row after the first.
    return (width + 3) / 4;
}

ColorRGBA32 ReadPixel(const uint8_t* p, TextureFormat format)
{
    // The default case stands for Alpha8, which has no colour of its own and reads as white with
    // the stored alpha. Another format reaching it would be misread without an error, hence the
    // callers' check beforehand.
    switch (format)
    {
    case kTexFormatARGB32: return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case kTexFormatRGBA32: return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatRGB24: return ColorRGBA32(p[0], p[1], p[2], 255);
    default: return ColorRGBA32(255, 255, 255, p[0]);
    }
}

void WritePixel(uint8_t* p, TextureFormat format, const ColorRGBAf& colour)
{
    // Channels are reduced to 8 bits first. RGB24 then drops the alpha and Alpha8 drops the
    // colour, so reading such a pixel back does not return what was written.
    const ColorRGBA32 c = ColorRGBAfToRGBA32(colour);
    switch (format)
    {
    case kTexFormatARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; break;
    case kTexFormatRGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    case kTexFormatRGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
    default: p[0] = c.a; break;
    }
}

const uint8_t* PixelAddress(const uint8_t* data, int width, TextureFormat format, int x, int y)
{
    // Takes the row length as width times bytes per pixel, so data with padded or reversed rows
    // cannot be addressed here. The offset is computed in size_t because large images can exceed
    // an int. Coordinates must already be inside the image.
    const int bytes = GetBytesPerPixel(format);
    return data + (static_cast<size_t>(y) * width + x) * bytes;
}

ColorRGBA32 ReadDXTPixel(const uint8_t* data, int width, TextureFormat format, int x, int y)
{
    // With a width of 10 there are 3 blocks per row, so pixel (5, 6) lies in block 1 + 1 * 3 = 4.
    // Inside the decoded 4 x 4 block it is row 2, column 1, which is pixel 9 at byte 36. A whole
    // block is decoded for one pixel; ReadDXTBlock is cheaper for rectangles.
    const size_t block = size_t(x / 4) + size_t(y / 4) * DXTBlocksPerRow(width);
    uint8_t pixels[16 * 4];
    DecodeDXTBlock(format, data + block * DXTBlockBytes(format), pixels, 4);
    const uint8_t* p = pixels + ((y % 4) * 4 + x % 4) * 4;
    return ColorRGBA32(p[0], p[1], p[2], p[3]);
}

// Checks a rectangle against the image; when several limits are crossed the
// last of x below 0, y below 0, past the width, past the height is reported.
bool RectangleInside(int x, int y, int blockWidth, int blockHeight, int width, int height, std::string* message)
{
    // The message is written only when a limit is crossed. The sums are made in 64 bits, since x +
    // blockWidth can pass the int range and would then look like a small or negative edge that
    // fits.
    bool inside = true;
    if (x < 0)
    {
        *message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
        inside = false;
    }
    if (y < 0)
    {
        *message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
        inside = false;
    }
    if (int64_t(x) + blockWidth > width)
    {
        *message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        inside = false;
    }
    if (int64_t(y) + blockHeight > height)
    {
        *message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        inside = false;
    }
    return inside;
}

// Decode buffers up to this size live on the stack.
const size_t kStackDecodeBytes = 1999;

bool ReadDXTBlock(const uint8_t* data, int width, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                  ColorRGBAf* out)
{
    // The block range covering the rectangle, end exclusive. With x = 3 and blockWidth = 2,
    // columns 3 and 4 are needed: bx0 = 0 and bx1 = (3 + 2 + 3) / 4 = 2, so two blocks are decoded
    // and the area is 8 pixels wide. The rectangle must have passed RectangleInside, or blocks
    // beyond the data would be read.
    const int bx0 = x / 4, by0 = y / 4;
    const int bx1 = (x + blockWidth + 3) / 4, by1 = (y + blockHeight + 3) / 4;
    const int areaWidth = (bx1 - bx0) * 4;
    const int areaHeight = (by1 - by0) * 4;
    const size_t areaBytes = size_t(areaWidth) * areaHeight * 4;
    uint8_t stackBuffer[kStackDecodeBytes];
    std::unique_ptr<uint8_t[]> heapBuffer;
    uint8_t* area = stackBuffer;
    // A decoded block takes 64 bytes, so up to 31 blocks (1984 bytes) stay on the stack and 32
    // (2048 bytes) go to the heap.
    if (areaBytes > kStackDecodeBytes)
    {
        // A failed allocation gives false with no error logged and nothing written to out.
        heapBuffer.reset(new (std::nothrow) uint8_t[areaBytes]);
        if (!heapBuffer)
            return false;
        area = heapBuffer.get();
    }
    const int blockBytes = DXTBlockBytes(format);
    const int blocksPerRow = DXTBlocksPerRow(width);
    // Each block lands at its own place in the area: 4 * areaWidth pixels per block row and 4
    // pixels per block, at 4 bytes a pixel. Passing areaWidth as the row length makes a block's
    // four rows line up with its neighbours'.
    for (int by = by0; by < by1; ++by)
        for (int bx = bx0; bx < bx1; ++bx)
            DecodeDXTBlock(format, data + (size_t(by) * blocksPerRow + bx) * blockBytes,
                           area + (size_t(by - by0) * 4 * areaWidth + size_t(bx - bx0) * 4) * 4, areaWidth);
    // Cuts the rectangle out of the block-aligned area. For x = 3 the first pixel of a row is
    // column 3 - 0 * 4 = 3; for x = 6 it is column 6 - 1 * 4 = 2.
    for (int j = 0; j < blockHeight; ++j)
    {
        const uint8_t* row = area + (size_t(y - by0 * 4 + j) * areaWidth + (x - bx0 * 4)) * 4;
        for (int i = 0; i < blockWidth; ++i, row += 4)
            *out++ = ColorRGBA32ToRGBAf(ColorRGBA32(row[0], row[1], row[2], row[3]));
    }
    return true;
}

ColorRGBAf Lerp(const ColorRGBAf& a, const ColorRGBAf& b, float t)
{
    return ColorRGBAf(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// A sample position held inside the range an int can take (NaN reads 0).
float ClampSamplePosition(float v)
{
    // NaN is the one value that differs from itself. It has to be caught before the limits,
    // because converting it to int is undefined.
    if (!(v == v))
        return 0.0f;
    // 2^30 is exact as a float and leaves room below INT_MAX, so the conversion to int is defined
    // and the neighbour at fx + 1 cannot overflow.
    const float limit = float(1 << 30);
    return std::max(-limit, std::min(v, limit));
}

// The integer part of a sample position, rounding towards minus infinity.
int FloorCoordinate(float v)
{
    // A conversion to int drops the fraction towards zero, so negative positions are moved down
    // first: -0.25 becomes about -1.25 and gives -1, where a plain conversion would give 0.
    return int(v < 0.0f ? v - 0.99999994f : v);
}
}

// Size, row bytes and format are kept even when the data is refused, so callers must test
// GetImageData rather than the size.
ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format)
    , m_Width(width)
    , m_Height(height)
    , m_RowBytes(rowBytes)
    , m_Data(IsViewable(width, height, format) ? static_cast<uint8_t*>(data) : nullptr)
{
}

Image::Image(int width, int height, TextureFormat format)
{
    // The fields are set before the checks, so an image that gets no buffer still reports the size
    // and format asked for. Its data stays null when the size or format is refused, when a row is
    // too long (600,000,000 pixels of 4 bytes pass INT_MAX) or when the allocation fails.
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = ::GetRowBytes(width, format);
    // Row bytes are 32-bit.
    if (!IsViewable(width, height, format) || int64_t(width) * GetBytesPerPixel(format) > INT_MAX)
        return;
    m_Data = new (std::nothrow) uint8_t[size_t(GetBytesPerPixel(format)) * (size_t(width) * size_t(height) + 1)];
}

Image::~Image()
{
    delete[] m_Data;
}

void Image::Reformat(int width, int height, TextureFormat format, int blitMode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The new buffer is filled first and then swapped in, so the old one ends up in converted and
    // is freed on return. Pointers and views taken from this image earlier dangle afterwards. With
    // kImageBlitNoScaling and a larger size, the pixels outside the old area stay undefined.
    Image converted(width, height, format);
    BlitImage(converted, *this, blitMode);
    std::swap(m_Format, converted.m_Format);
    std::swap(m_Width, converted.m_Width);
    std::swap(m_Height, converted.m_Height);
    std::swap(m_RowBytes, converted.m_RowBytes);
    std::swap(m_Data, converted.m_Data);
}

ImageReference GetSubImage(const ImageReference& image, int x, int y, int width, int height)
{
    if (image.GetImageData() == nullptr)
        return ImageReference(0, 0, 0, image.GetFormat(), nullptr);
    // The position is clamped before the size is cut, since the cut depends on it. In an image 100
    // wide, x = 90 with width 20 gives 10 columns; x = -5 with width 20 starts at 0 and still
    // gives 20. A position at the far edge leaves a width of 0, and the constructor then stores no
    // data. The view shares the image's pixels and must not outlive them.
    x = std::clamp(x, 0, image.GetWidth());
    y = std::clamp(y, 0, image.GetHeight());
    width = std::max(0, std::min(width, image.GetWidth() - x));
    height = std::max(0, std::min(height, image.GetHeight() - y));
    uint8_t* first = image.GetRowPtr(y) + size_t(x) * GetBytesPerPixel(image.GetFormat());
    return ImageReference(width, height, image.GetRowBytes(), image.GetFormat(), first);
}

ImageReference TopRowFirstImageView(int width, int height, TextureFormat format, uint8_t* pixels)
{
    const int rowBytes = GetRowBytes(width, format);
    // With 4 rows of 16 bytes the view starts at byte 48, and its row 1 is at byte 32. Code using
    // such a view must step with GetRowPtr or the signed row bytes. The test on height keeps the
    // pointer from moving before the buffer when there are no rows.
    uint8_t* bottom = pixels + static_cast<ptrdiff_t>(height > 0 ? height - 1 : 0) * rowBytes;
    return ImageReference(width, height, -rowBytes, format, bottom);
}

void BlitImage(ImageReference& destination, const ImageReference& source, int mode, ImageBlitDestination destinationKind)
{
    pixelblit::Surface out, in;
    if (!ToSurface(destination, out) || !ToSurface(source, in))
        return;
    // Equal sizes keep kBlitNoScaling whatever mode is asked for. Bilinear is passed on only when
    // the formats match: RGBA32 at 64 x 64 into RGBA32 at 32 x 32 is filtered, while into ARGB32
    // it takes nearest samples.
    const bool converting = out.format != in.format;
    const bool resizing = out.width != in.width || out.height != in.height;
    pixelblit::BlitFilter filter = pixelblit::kBlitNoScaling;
    if (resizing && mode == kImageBlitNearest)
        filter = pixelblit::kBlitNearest;
    else if (resizing && mode == kImageBlitBilinear)
        filter = converting ? pixelblit::kBlitNearest : pixelblit::kBlitBilinear;
    pixelblit::Blit(out, in, filter,
                    destinationKind == kImageBlitIntoFreshMemory ? pixelblit::kBlitDestinationFresh
                                                                 : pixelblit::kBlitDestinationInUse);
}

void ClearImage(ImageReference& image, const ColorRGBA32& colour, int channels)
{
    pixelblit::Surface surface;
    if (!ToSurface(image, surface))
        return;
    if (surface.format.isFloat)
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    // The bytes are in r, g, b, a order for every format; the surface's format carries the layout
    // they are to be written in.
    const uint8_t rgba[4] = { colour.r, colour.g, colour.b, colour.a };
    pixelblit::Clear(surface, rgba, channels);
}

void FlipImageVertically(ImageReference& image)
{
    pixelblit::Surface surface;
    if (ToSurface(image, surface))
        pixelblit::FlipVertically(surface);
}

int WrapImageCoordinate(int x, int size, TextureWrapMode wrap)
{
    // Without this test, a size of 0 would divide by zero in the remainder below and give
    // std::clamp an upper bound under its lower one.
    if (size <= 0)
        return 0;
    if (wrap == kTexWrapClamp)
        return std::clamp(x, 0, size - 1);
    // The remainder takes the sign of x, so negative results are moved up by one size: with size
    // 4, x = -1 gives -1 and then 3, and x = -4 gives 0. Every mode other than clamp is treated as
    // repeat.
    const int r = x % size;
    return r < 0 ? r + size : r;
}

ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrap,
                          int x, int y)
{
    // White is the answer for both missing data and an unsupported format, but only the latter
    // logs an error. A caller cannot tell either from a pixel that really is white.
    const ColorRGBA32 white(255, 255, 255, 255);
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    if (x < 0 || x >= width)
        x = WrapImageCoordinate(x, width, wrap);
    if (y < 0 || y >= height)
        y = WrapImageCoordinate(y, height, wrap);
    if (IsDXT(format))
        return ReadDXTPixel(data, width, format, x, y);
    if (!IsReadableUncompressed(format))
    {
        ErrorString(kUnsupportedReadFormat);
        return white;
    }
    return ReadPixel(PixelAddress(data, width, format, x, y), format);
}

void SetImagePixel(uint8_t* data, int width, int height, TextureFormat format, int x, int y, TextureWrapMode wrap,
                   const ColorRGBAf& colour)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    // DXT data can be read by GetImagePixel but is refused here, because its pixels exist only as
    // part of an encoded block.
    if (!IsReadableUncompressed(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return;
    }
    if (x < 0 || x >= width)
        x = WrapImageCoordinate(x, width, wrap);
    if (y < 0 || y >= height)
        y = WrapImageCoordinate(y, height, wrap);
    WritePixel(const_cast<uint8_t*>(PixelAddress(data, width, format, x, y)), format, colour);
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* out)
{
    // Unlike single pixel access, blocks do not wrap: the rectangle must lie wholly inside the
    // image. The out array needs room for blockWidth * blockHeight colours, and it is left
    // unwritten whenever the result is false.
    if (data == nullptr)
        return false;
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    std::string message;
    if (!RectangleInside(x, y, blockWidth, blockHeight, width, height, &message))
    {
        ErrorString(message);
        return false;
    }
    if (IsDXT(format))
        return ReadDXTBlock(data, width, format, x, y, blockWidth, blockHeight, out);
    if (!IsReadableUncompressed(format))
    {
        ErrorString(kUnsupportedReadFormat);
        return false;
    }
    for (int j = 0; j < blockHeight; ++j)
        for (int i = 0; i < blockWidth; ++i)
            *out++ = ColorRGBA32ToRGBAf(ReadPixel(PixelAddress(data, width, format, x + i, y + j), format));
    return true;
}

bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, const ColorRGBAf* colours, int colourCount)
{
    if (data == nullptr)
        return false;
    // All checks come before the first write, so a false result leaves the image unchanged. Their
    // order decides which error is logged when several apply.
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass for any colour
    // count.
    if (int64_t(blockWidth) * blockHeight > colourCount)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Stops the formats that are not compressed but have no pixel writer, such as RGB565.
    if (!IsReadableUncompressed(format))
    {
        ErrorString(kUnsupportedWriteFormat);
        return false;
    }
    for (int j = 0; j < blockHeight; ++j)
        for (int i = 0; i < blockWidth; ++i)
            WritePixel(const_cast<uint8_t*>(PixelAddress(data, width, format, x + i, y + j)), format, *colours++);
    return true;
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format,
                                 TextureWrapMode wrap, float u, float v)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    // With a width of 4, u = 0.625 gives x = 2.5, which mixes columns 2 and 3 half and half. At u
    // = 1, x is 4 and lies past the last column: repeat reads column 0 and clamp reads column 3.
    const float x = ClampSamplePosition(u * width);
    const float y = ClampSamplePosition(v * height);
    const int fx = FloorCoordinate(x);
    const int fy = FloorCoordinate(y);
    ColorRGBAf texels[4];
    // When all four texels are inside, one block read decodes each DXT block once instead of once
    // per texel. Its result can be ignored: the rectangle is known to fit, and at most 2 x 2
    // blocks (256 bytes) are decoded, which never needs the heap.
    if (IsDXT(format) && fx >= 0 && fx + 1 < width && fy >= 0 && fy + 1 < height)
        GetImagePixelBlock(data, width, height, format, fx, fy, 2, 2, texels);
    else if (IsDXT(format) || IsReadableUncompressed(format))
    {
        // The low bit of i picks the column and the high bit the row, giving the same order as the
        // 2 x 2 block read: (0,0), (1,0), (0,1), (1,1). Coordinates off the image are wrapped by
        // GetImagePixel.
        for (int i = 0; i < 4; ++i)
            texels[i] = ColorRGBA32ToRGBAf(GetImagePixel(data, width, height, format, wrap, fx + (i & 1), fy + (i >> 1)));
    }
    else
    {
        ErrorString(kUnsupportedReadFormat);
        return white;
    }
    // The weights use fx and fy before wrapping, so they stay fractions of one texel even when the
    // texels come from the opposite edge.
    const float tx = x - float(fx);
    const float ty = y - float(fy);
    return Lerp(Lerp(texels[0], texels[1], tx), Lerp(texels[2], texels[3], tx), ty);
}

void GenerateMipChain(uint8_t* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format)
{
    // The buffer must already have room for the whole chain, packed without gaps. For 4 x 4 x 1 at
    // 4 bytes a pixel, level 0 takes 64 bytes, level 1 starts at byte 64 with 2 x 2 pixels, and
    // level 2 at byte 80 with one.
    const int levels = GetMipMapCount(width, height, depth);
    for (int k = 0; k + 1 < levels; ++k)
    {
        const size_t sliceBytes = size_t(width) * height * bytesPerPixel;
        uint8_t* next = data + sliceBytes * depth;
        // Each side stops at 1 while the others go on halving, so 8 x 2 becomes 4 x 1, then 2 x 1,
        // then 1 x 1.
        const int nextWidth = std::max(width / 2, 1);
        const int nextHeight = std::max(height / 2, 1);
        const int nextDepth = std::max(depth / 2, 1);
        const size_t nextSliceBytes = size_t(nextWidth) * nextHeight * bytesPerPixel;
        for (int slice = 0; slice < nextDepth; ++slice)
        {
            // Filtering happens within a slice only: a depth of 4 gives two slices, made from
            // slices 0 and 2, and slices 1 and 3 add nothing. Both views share one format, which
            // keeps BlitImage on its bilinear path.
            ImageReference current(width, height, bytesPerPixel * width, format,
                                   data + sliceBytes * std::min(2 * slice, depth - 1));
            ImageReference halved(nextWidth, nextHeight, bytesPerPixel * nextWidth, format, next + nextSliceBytes * slice);
            BlitImage(halved, current, kImageBlitBilinear);
        }
        data = next;
        width = nextWidth;
        height = nextHeight;
        depth = nextDepth;
    }
}

void PadImageEdges(ImageReference& image, int usedWidth, int usedHeight)
{
    uint8_t* data = image.GetImageData();
    // The used area must hold at least one pixel, since its last column and row are what gets
    // repeated.
    if (data == nullptr || usedWidth <= 0 || usedHeight <= 0 || usedWidth > image.GetWidth() ||
        usedHeight > image.GetHeight())
        return;
    const int bytes = GetBytesPerPixel(image.GetFormat());
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + size_t(usedWidth - 1) * bytes;
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + size_t(x) * bytes, edge, bytes);
    }
    // This row is copied after the loop above has padded it, so the corner is filled too. With 5 x
    // 3 used of 8 x 8, columns 5 to 7 repeat column 4, then rows 3 to 7 copy the full width of row
    // 2. Only width * bytes are copied per row, so a view into a larger image leaves its
    // surroundings alone.
    const uint8_t* last = image.GetRowPtr(usedHeight - 1);
    const size_t rowBytes = size_t(image.GetWidth()) * bytes;
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), last, rowBytes);
}

void CopyCompressedBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                          uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    if (format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA)
    {
        // PVRTC levels are no rows of blocks (their blocks lie in Morton
        // order, down to a smallest level size): the level's bytes are taken
        // as they lie, as many as both levels hold.
        if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
            return;
        const size_t sourceBytes = size_t(GetTextureImageSize(sourceWidth, sourceHeight, format));
        const size_t destinationBytes = size_t(GetTextureImageSize(destinationWidth, destinationHeight, format));
        const size_t copied = std::min(sourceBytes, destinationBytes);
        std::memcpy(destination, source, copied);
        if (zeroFill)
            std::memset(destination + copied, 0, destinationBytes - copied);
        return;
    }
    // Blocks as the level's storage size counts them.
    int blockWidth = 4, blockHeight = 4, bitsPerPixel = 0;
    // Covers the formats with 4 x 4 blocks. For formats GetOtherPlatformBlock knows, the size
    // follows from its values: 8 x 4 pixels at 2 bits each are 64 bits, or 8 bytes.
    int blockBytes = (format == kTexFormatDXT1 || format == kTexFormatETC1RGB || format == kTexFormatATCRGB) ? 8 : 16;
    if (GetOtherPlatformBlock(format, blockWidth, blockHeight, bitsPerPixel))
        blockBytes = blockWidth * blockHeight * bitsPerPixel / 8;
    const int sourceBlocksX = (sourceWidth + blockWidth - 1) / blockWidth;
    const int sourceBlocksY = (sourceHeight + blockHeight - 1) / blockHeight;
    const int destinationBlocksX = (destinationWidth + blockWidth - 1) / blockWidth;
    const int destinationBlocksY = (destinationHeight + blockHeight - 1) / blockHeight;
    // The source's height is not tested here. A source without rows copies nothing, and with
    // zeroFill the whole destination is then cleared.
    if (sourceBlocksX <= 0 || destinationBlocksX <= 0 || destinationBlocksY <= 0)
        return;
    // For DXT1 from 16 x 16 to 8 x 32, source rows are 4 * 8 = 32 bytes and destination rows 2 * 8
    // = 16, so 16 bytes are copied per row. Of 8 destination rows the first 4 are copied and, with
    // zeroFill, the last 4 (64 bytes) are zeroed. Each side steps by its own row size, which keeps
    // cut rows aligned.
    const size_t sourceRowBytes = size_t(sourceBlocksX) * blockBytes;
    const size_t destinationRowBytes = size_t(destinationBlocksX) * blockBytes;
    const size_t copiedBytes = std::min(sourceRowBytes, destinationRowBytes);
    const int copiedRows = std::min(std::max(sourceBlocksY, 0), destinationBlocksY);
    for (int by = 0; by < copiedRows; ++by)
    {
        uint8_t* out = destination + by * destinationRowBytes;
        std::memcpy(out, source + by * sourceRowBytes, copiedBytes);
        if (zeroFill)
            std::memset(out + copiedBytes, 0, destinationRowBytes - copiedBytes);
    }
    if (zeroFill)
        std::memset(destination + copiedRows * destinationRowBytes, 0,
                    (destinationBlocksY - copiedRows) * destinationRowBytes);
}

void ConvertDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    // The number of block rows comes from the source's height alone, so the destination must have
    // room for that many.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const int destinationBlocksX = (destinationWidth + 3) / 4;
    // Blocks beyond the destination's width are left out rather than
    // written over the next block row.
    const int writtenX = std::min(blocksX, destinationBlocksX);
    const size_t destinationRowBytes = size_t(std::max(destinationBlocksX, 0)) * 16;
    for (int by = 0; by < blocksY; ++by)
    {
        // The start is computed afresh for each row, because in stops early when blocks are cut: a
        // width of 16 into 8 reads 2 of 4 blocks, and carrying the pointer on would begin the next
        // row in the middle of this one.
        const uint8_t* in = source + size_t(by) * blocksX * 8;
        uint8_t* out = destination + by * destinationRowBytes;
        for (int bx = 0; bx < writtenX; ++bx, in += 8, out += 16)
        {
            // A DXT5 block is 8 bytes of alpha followed by 8 of colour. All bits set means both
            // alpha endpoints are 255 and every index is 7, which decodes to 255 when the first
            // endpoint is not the larger.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, in, 8);
        }
    }
}
