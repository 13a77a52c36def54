/*
 * Encodes an image view as PNG through libpng, into memory first and from there, if asked, to a
 * file. EncodePNG checks the view, creates libpng's two structs and frees them on success and
 * failure alike; EncodeRows does the writing that can fail. Output reaches the caller's vector
 * through AppendToBuffer, and a libpng error jumps from FailEncoding back into EncodeRows, which
 * then returns false.
 */
#include "Runtime/Image/PNGWriter.h"

#include "Runtime/Utilities/File.h"

#include <png.h>

#include <csetjmp>

namespace
{
void AppendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp)
{
}

// libpng requires that an error handler not return; the jump makes setjmp in EncodeRows yield 1.
[[noreturn]] void FailEncoding(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp)
{
}

size_t BytesPerPixel(PNGPixelFormat format)
{
    return format == kPNGPixelRGB8 ? 3 : 4;
}

// Everything libpng touches between setjmp and a longjmp lives here, outside
// the function that calls setjmp, so no local is left indeterminate.
bool EncodeRows(png_structp png, png_infop info, const PNGImageView& image, size_t rowBytes, std::vector<uint8_t>& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, AppendToBuffer, FlushNothing);
    png_set_compression_level(png, 1);
    if (image.filter == kPNGFilterSub)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.format == kPNGPixelRGB8 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < image.height; ++row)
    {
        // With 3 rows given bottom first, file rows 0, 1, 2 come from source rows 2, 1, 0.
        int source = image.rowOrder == kPNGRowsTopFirst ? row : image.height - 1 - row;
        png_write_row(png, const_cast<png_bytep>(image.pixels + static_cast<size_t>(source) * rowBytes));
    }
    png_write_end(png, info);
    return true;
}
} // namespace

bool EncodePNG(const PNGImageView& image, std::vector<uint8_t>& out)
{
    out.clear();
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    size_t packedRow = static_cast<size_t>(image.width) * BytesPerPixel(image.format);
    size_t rowBytes = image.rowBytes == 0 ? packedRow : image.rowBytes;
    // A shorter stride would make rows overlap. A longer one is fine: 100 RGB pixels need 300
    // bytes, and a stride of 304 skips 4.
    if (rowBytes < packedRow)
        return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FailEncoding, IgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    out.reserve(4096);
    bool encoded = EncodeRows(png, info, image, rowBytes, out);
    png_destroy_write_struct(&png, &info);
    // Drops whatever was appended before the error.
    if (!encoded)
        out.clear();
    return encoded;
}

bool WritePNGFile(const PNGImageView& image, const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Encoding ends in memory before the path is touched, so a failed encode leaves an existing
    // file alone.
    if (!EncodePNG(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
