/*
 * Decodes PNG and JPEG data into level 0 of a texture and encodes images as PNG. Both decoders
 * read the picture's size, refuse it above the limit, let PrepareLevelZero shape the texture and
 * only then write rows, flipping them because storage begins with the bottom row. The libraries
 * leave on errors by longjmp, so the functions that call setjmp return false to a caller that
 * still holds the library structures and destroys them. LoadImageIntoTexture tries JPEG, then PNG,
 * then the placeholder, and ends by rebuilding the mip maps.
 */
#include "Runtime/Graphics/ImageConversion.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// ---------------------------------------------------------------- placeholder

#define W 255, 255, 255
#define R 255, 0, 0
// W and R each stand for three bytes, so one line of the table is a 24-byte row. The first line is
// the bottom of the picture, which is why the dot of the question mark comes first.
const uint8_t kPlaceholder[8 * 8 * 3] = {
    W, W, W, R, R, W, W, W,
    W, W, W, R, R, W, W, W,
    W, W, W, W, W, W, W, W,
    W, W, W, R, R, W, W, W,
    W, W, W, W, R, R, W, W,
    W, R, R, W, W, R, R, W,
    W, R, R, W, W, R, R, W,
    W, W, R, R, R, R, W, W,
};
#undef W
#undef R

// Level 0 of the texture's first image when it is exactly the picture's
// size and format, after re-initialising a texture that differs.
bool PrepareLevelZero(Texture2D& texture, int width, int height, TextureFormat format, ImageReference& level)
{
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format)
    {
        // The flag is read before InitTexture replaces the texture's set-up, so a mip-mapped
        // texture stays mip-mapped.
        const int flags = texture.HasMipMap() ? kTextureInitMipMaps : 0;
        if (!texture.InitTexture(width, height, format, flags, 1))
            return false;
    }
    // The level is compared again after any re-initialisation because the decoders write full rows
    // of this width and format without further bounds checks.
    return texture.GetImageReference(&level, 0, 0) && level.GetWidth() == width && level.GetHeight() == height &&
           level.GetFormat() == format;
}

// ---------------------------------------------------------------- PNG reading

const size_t kPNGSignatureBytes = 8;

struct PNGMemoryCursor
{
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    PNGMemoryCursor* cursor = static_cast<PNGMemoryCursor*>(png_get_io_ptr(png));
    // The offset starts at 0 and grows only after the check below, so it stays within size and
    // this subtraction cannot wrap.
    const size_t left = cursor->size - cursor->offset;
    // A short read would leave libpng's buffer unwritten: the file is cut off.
    if (length > left)
        png_error(png, "PNG data ends early");
    std::memcpy(out, cursor->data + cursor->offset, length);
    cursor->offset += length;
}

// Installed for reading and writing in place of libpng's default handler, which prints warnings to
// stderr. Work continues after a warning; only errors end it.
void IgnorePNGWarning(png_structp, png_const_charp)
{
}

struct PNGPicture
{
    png_uint_32 width;
    png_uint_32 height;
};

// Everything between setjmp and a longjmp of libpng lives in these two
// functions, which hold no objects with destructors; their caller owns the
// structures and the row pointers.
bool ReadPNGHeader(png_structp png, png_infop info, PNGMemoryCursor* cursor, PNGPicture* picture)
{
    // An error in any libpng call below comes back here with a non-zero value, so the jump target
    // must be set before the first of them.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, cursor, ReadFromMemory);
    // Larger pictures are refused while the header is read, before any
    // row is allocated.
    png_set_user_limits(png, kMaxLoadedImageSide, kMaxLoadedImageSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

    // The calls up to png_read_update_info only request conversions, which together bring every
    // colour type to 8-bit ARGB. A 16-bit grey picture without transparency, for example, is cut
    // to one byte, tripled to RGB and given a filler byte: 1, 3, then 4 bytes a pixel.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // A tRNS chunk gives alpha to pictures whose colour type has none. It must be known before the
    // filler is chosen, or such a picture would be treated as opaque.
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // libpng delivers alpha last, while ARGB32 wants it first. Pictures without alpha get the same
    // layout from the filler below, an opaque 0xFF placed before red.
    png_set_swap_alpha(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency)
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Only files that state a gamma are corrected; the first number is the screen's. A file gamma
    // of 0.5 changes nothing, since 0.5 x 2.0 is 1, while 0.25 raises the samples, taken as 0 to
    // 1, to the power 1 / (0.25 x 2.0) = 2.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    png_set_interlace_handling(png);
    // Applies the requests to the info structure; before this call png_get_rowbytes would still
    // describe the rows as stored in the file.
    png_read_update_info(png, info);

    // Every path above ends in four bytes a pixel.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;
    picture->width = width;
    picture->height = height;
    return true;
}

bool ReadPNGRows(png_structp png, png_infop info, png_bytepp rows)
{
    // The jump target set in ReadPNGHeader died when that function returned, so the row calls need
    // one of their own.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reads the chunks after the pixels too, so a file cut off behind its last row still counts as
    // failed, although the level is already filled.
    png_read_end(png, info);
    return true;
}

// ---------------------------------------------------------------- JPEG reading

struct JPEGErrorManager
{
    // Must stay the first member: libjpeg hands back a pointer to it, which FailJPEG casts to the
    // whole structure to reach the jump buffer.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void PrintJPEGMessage(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    ConsolePrintf("%s\n", message);
}

// libjpeg expects its error_exit not to return. The message is printed first, while the error's
// details are still in place, and the jump then makes ReadJPEG return false.
[[noreturn]] void FailJPEG(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

struct JPEGMemorySource
{
    jpeg_source_mgr pub;
    // Lives in the source structure because libjpeg goes on reading these two bytes after
    // FillInputBuffer has returned.
    JOCTET endOfImage[2];
};

// Nothing to prepare, as SetJPEGMemorySource has already set the buffer, but libjpeg calls this
// pointer and TermSource without testing them, so both must exist.
void InitSource(j_decompress_ptr)
{
}

void TermSource(j_decompress_ptr)
{
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    // Everything was offered at once: a request for more means the data has
    // ended. The picture is finished with an end-of-image marker.
    JPEGMemorySource* source = reinterpret_cast<JPEGMemorySource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->pub.next_input_byte = source->endOfImage;
    source->pub.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    // Skipping past the end runs through refilled markers. With 10 bytes left and 15 to skip,
    // count falls to 5, then by 2 for each marker to 1, and one byte of the last marker is passed
    // over. The loop ends because each refill offers two bytes.
    while (count > long(source->bytes_in_buffer))
    {
        count -= long(source->bytes_in_buffer);
        (*source->fill_input_buffer)(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

bool ReadJPEG(jpeg_decompress_struct* info, JPEGErrorManager* errors, Texture2D* texture, const uint8_t* data,
              size_t size)
{
    if (setjmp(errors->jump))
        return false;
    // Clears the structure apart from its error manager, so src is null and SetJPEGMemorySource
    // allocates a source.
    jpeg_create_decompress(info);
    SetJPEGMemorySource(info, data, size);
    jpeg_read_header(info, TRUE);
    // Larger pictures are refused before the decompressor allocates for them.
    if (info->image_width > kMaxLoadedImageSide || info->image_height > kMaxLoadedImageSide)
        return false;
    jpeg_start_decompress(info);

    // Computed in 64 bits so that the product cannot overflow before it is checked. Four-component
    // output, such as CMYK, is refused: the loop below handles only RGB and grey.
    const uint64_t rowBytes = uint64_t(info->output_width) * uint64_t(info->output_components);
    if (rowBytes > UINT32_MAX || (info->output_components != 3 && info->output_components != 1))
        return false;
    JSAMPARRAY scanline = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                     JDIMENSION(rowBytes), 1);
    const int width = int(info->output_width);
    const int height = int(info->output_height);
    ImageReference level;
    if (!PrepareLevelZero(*texture, width, height, kTexFormatRGB24, level))
        return false;

    while (info->output_scanline < info->output_height)
    {
        const int row = int(info->output_scanline);
        if (jpeg_read_scanlines(info, scanline, 1) != 1)
            return false;
        // The first scanline is the top of the picture and goes to the last storage row: in a
        // picture 4 high, row 0 lands in row 3.
        uint8_t* out = level.GetRowPtr(height - 1 - row);
        const uint8_t* in = scanline[0];
        // libjpeg-turbo delivers red, green, blue: stored as delivered.
        if (info->output_components == 3)
        {
            std::memcpy(out, in, size_t(width) * 3);
        }
        else
        {
            for (int x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

// ---------------------------------------------------------------- PNG writing

void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng falls back to its own flush when given none, and that one would treat the io pointer,
// here a vector, as a FILE.
void FlushNothing(png_structp)
{
}

[[noreturn]] void FailPNGWrite(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// The image's rows, top first, through one converted row when its format is
// not the file's. No objects with destructors live here (see ReadPNGHeader).
bool WritePNGRows(png_structp png, png_infop info, const ImageReference* image, TextureFormat fileFormat,
                  uint8_t* rowBuffer, PNGRowFilter filter, std::vector<uint8_t>* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, AppendToVector, FlushNothing);
    png_set_compression_level(png, 1);
    if (filter == kPNGFilterSub)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 fileFormat == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row in the file's format over rowBuffer. When no conversion is needed the buffer is null
    // and this view stays unused.
    ImageReference converted(width, 1, GetRowBytes(width, fileFormat), fileFormat, rowBuffer);
    for (int row = height - 1; row >= 0; --row)
    {
        uint8_t* source = image->GetRowPtr(row);
        if (rowBuffer != nullptr)
        {
            ImageReference sourceRow(width, 1, image->GetRowBytes(), image->GetFormat(), source);
            BlitImage(converted, sourceRow, kImageBlitNoScaling);
            source = rowBuffer;
        }
        png_write_row(png, source);
    }
    png_write_end(png, info);
    return true;
}
} // namespace

const uint8_t* GetImageLoadPlaceholder()
{
    return kPlaceholder;
}

void SetJPEGMemorySource(jpeg_decompress_struct* info, const uint8_t* data, size_t size)
{
    // The size is that of JPEGMemorySource, not of libjpeg's base structure, because
    // FillInputBuffer writes the marker behind it. The permanent pool keeps it until the
    // decompressor is destroyed, so a later call reuses it.
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEGMemorySource)));
    jpeg_source_mgr* source = info->src;
    source->init_source = InitSource;
    source->fill_input_buffer = FillInputBuffer;
    source->skip_input_data = SkipInputData;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = TermSource;
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kPNGSignatureBytes || png_sig_cmp(data, 0, kPNGSignatureBytes) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePNGWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // png_sig_cmp consumed nothing: the cursor starts at 0 and libpng reads the signature again
    // itself.
    PNGMemoryCursor cursor = { data, size, 0 };
    PNGPicture picture = {};
    bool loaded = ReadPNGHeader(png, info, &cursor, &picture);
    ImageReference level;
    loaded = loaded && PrepareLevelZero(texture, int(picture.width), int(picture.height), kTexFormatARGB32, level);
    if (loaded)
    {
        // Picture row i is storage row height - 1 - i.
        std::vector<png_bytep> rows(picture.height);
        for (png_uint_32 i = 0; i < picture.height; ++i)
            rows[i] = level.GetRowPtr(int(picture.height - 1 - i));
        loaded = ReadPNGRows(png, info, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return loaded;
}

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size)
{
    jpeg_decompress_struct info;
    JPEGErrorManager errors;
    // jpeg_std_error fills in all handlers, so the two replacements must follow it.
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = FailJPEG;
    errors.pub.output_message = PrintJPEGMessage;
    const bool loaded = ReadJPEG(&info, &errors, &texture, data, size);
    jpeg_destroy_decompress(&info);
    return loaded;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool)
{
    // JPEG data cut off within its pixels still counts as loaded, thanks to the added end marker,
    // while a cut-off PNG fails and leads to the placeholder.
    if (!LoadJPEGIntoTexture(texture, data, size) && !LoadPNGIntoTexture(texture, data, size))
    {
        ImageReference level;
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1) || !texture.GetImageReference(&level, 0, 0))
            return false;
        std::memcpy(level.GetImageData(), kPlaceholder, sizeof(kPlaceholder));
    }
    texture.UpdateImageDataAndMipMaps();
    return true;
}

bool EncodePNG(const ImageReference& image, std::vector<uint8_t>& out, PNGRowFilter filter)
{
    out.clear();
    const TextureFormat format = image.GetFormat();
    if (image.GetImageData() == nullptr || format == kTexFormatRGBAFloat)
        return false;
    const bool rgb = format == kTexFormatRGB24 || format == kTexFormatRGB565;
    const TextureFormat fileFormat = rgb ? kTexFormatRGB24 : kTexFormatRGBA32;
    // The file's own formats are written as they are, row by row.
    std::unique_ptr<uint8_t[]> rowBuffer;
    // RGB24 and RGBA32 go to libpng straight from the image; others, such as ARGB32 or RGB565, are
    // converted one row at a time in this buffer.
    if (format != fileFormat)
        rowBuffer.reset(new uint8_t[size_t(GetRowBytes(image.GetWidth(), fileFormat)) + 4]);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FailPNGWrite, IgnorePNGWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    out.reserve(4096);
    const bool written = WritePNGRows(png, info, &image, fileFormat, rowBuffer.get(), filter, &out);
    png_destroy_write_struct(&png, &info);
    // A failure midway leaves the chunks written so far in the vector; they are dropped so that
    // emptiness means failure.
    if (!written)
        out.clear();
    return !out.empty();
}

bool WriteImageAsPNGFile(const ImageReference& image, const std::string& path, PNGRowFilter filter)
{
    // Encoding is completed in memory first, so a failed encode leaves an existing file untouched.
    std::vector<uint8_t> bytes;
    if (!EncodePNG(image, bytes, filter))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
