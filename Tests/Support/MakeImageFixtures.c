/* Writes the picture fixtures of the texture-loading tests and the image
 * fuzzer's seeds into the folder given: PNG files of every colour path the
 * loader takes and JPEG files of every kind it meets, made with libpng and
 * libjpeg. The build runs it (cmake/ZorvaImageFixtures.cmake); the tests
 * compare the engine's loader with the libraries' own decoding of the same
 * files, so what the libraries write may differ between versions. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>

static const char* folder;

static FILE* Open(const char* name)
{
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", folder, name);
    FILE* file = fopen(path, "wb");
    if (!file)
    {
        perror(path);
        exit(1);
    }
    return file;
}

/* rows: height pointers to rows of the PNG's own layout. */
static void WritePNG(const char* name, int width, int height, int depth, int colorType, int interlace,
                     png_bytep* rows, const png_color* palette, int paletteCount, const png_byte* alpha,
                     int alphaCount, const png_color_16* key, double gamma)
{
    FILE* file = Open(name);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        exit(1);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette)
        png_set_PLTE(png, info, palette, paletteCount);
    if (alpha || key)
        png_set_tRNS(png, info, alpha, alphaCount, key);
    if (gamma > 0.0)
        png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    if (depth == 16)
        png_set_swap(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

static void WritePNGs(void)
{
    /* 5 x 3, 8-bit palette of four colours, two of them see-through. */
    {
        static const png_color palette[4] = { { 255, 0, 0 }, { 0, 200, 0 }, { 10, 20, 250 }, { 90, 90, 90 } };
        static const png_byte alpha[2] = { 0, 128 };
        png_byte data[3][5];
        png_bytep rows[3];
        for (int y = 0; y < 3; ++y)
        {
            for (int x = 0; x < 5; ++x)
                data[y][x] = (png_byte)((x + y * 2) % 4);
            rows[y] = data[y];
        }
        WritePNG("palette-transparent.png", 5, 3, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, rows, palette, 4,
                 alpha, 2, NULL, 0.0);
    }
    /* 4 x 3, 16-bit grey; the grey 0x3000 is see-through, 0x30FF (the same
     * once cut to 8 bits) is not. */
    {
        png_uint_16 data[3][4];
        png_bytep rows[3];
        for (int y = 0; y < 3; ++y)
        {
            for (int x = 0; x < 4; ++x)
                data[y][x] = (png_uint_16)((x * 3 + y) * 0x1000 + 0x0123 * (x == 3));
            rows[y] = (png_bytep)data[y];
        }
        data[2][3] = 0x30FF;
        png_color_16 key;
        memset(&key, 0, sizeof(key));
        key.gray = 0x3000;
        WritePNG("grey16-transparent.png", 4, 3, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, rows, NULL, 0, NULL, 0,
                 &key, 0.0);
    }
    /* 4-bit grey: sub-byte samples. */
    {
        png_byte data[2][3];
        png_bytep rows[2] = { data[0], data[1] };
        const png_byte values[2][3] = { { 0x01, 0x23, 0x40 }, { 0xF7, 0x9A, 0xB0 } };
        memcpy(data, values, sizeof(data));
        WritePNG("grey4.png", 5, 2, 4, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, rows, NULL, 0, NULL, 0, NULL, 0.0);
    }
    /* 9 x 7 RGB, interlaced. */
    {
        png_byte data[7][27];
        png_bytep rows[7];
        for (int y = 0; y < 7; ++y)
        {
            for (int x = 0; x < 9; ++x)
            {
                data[y][x * 3] = (png_byte)(x * 28);
                data[y][x * 3 + 1] = (png_byte)(y * 36);
                data[y][x * 3 + 2] = (png_byte)((x * y * 5) & 0xFF);
            }
            rows[y] = data[y];
        }
        WritePNG("interlaced.png", 9, 7, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, rows, NULL, 0, NULL, 0, NULL, 0.0);
    }
    /* 4 x 2 grey with alpha and a gamma chunk of 1 / 2.2. */
    {
        png_byte data[2][8];
        png_bytep rows[2];
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                data[y][x * 2] = (png_byte)(x * 60 + y * 20 + 10);
                data[y][x * 2 + 1] = (png_byte)(255 - x * 50);
            }
            rows[y] = data[y];
        }
        WritePNG("gamma.png", 4, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, rows, NULL, 0, NULL, 0, NULL,
                 1.0 / 2.2);
    }
    /* 1 x 1 RGBA. */
    {
        png_byte data[4] = { 12, 34, 56, 78 };
        png_bytep rows[1] = { data };
        WritePNG("one-pixel.png", 1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, rows, NULL, 0, NULL, 0, NULL,
                 0.0);
    }
}

/* Where the entropy-coded data of a JPEG file starts: after the start-of-scan
 * segment. 0 when there is none. */
static size_t ScanDataStart(const unsigned char* bytes, size_t size)
{
    for (size_t at = 2; at + 4 <= size;)
    {
        if (bytes[at] != 0xFF)
            return 0;
        const size_t length = (size_t)bytes[at + 2] << 8 | bytes[at + 3];
        if (bytes[at + 1] == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    return 0;
}

/* A smooth picture, so that the files compress to what they show. A cut
 * file keeps its headers and the first half of its scan data. */
static void WriteJPEG(const char* name, int width, int height, J_COLOR_SPACE space, int components, int progressive,
                      int cut)
{
    struct jpeg_compress_struct info;
    struct jpeg_error_mgr errors;
    unsigned char* buffer = NULL;
    unsigned long size = 0;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    unsigned char* row = malloc((size_t)width * components);
    while (info.next_scanline < info.image_height)
    {
        const int y = info.next_scanline;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[x * components + c] = (unsigned char)((x * 255 / width) * (c != 1) + (y * 255 / height) * (c != 0) / 2
                                                          + c * 20);
        JSAMPROW rows[1] = { row };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(row);
    size_t keep = size;
    if (cut)
    {
        const size_t scan = ScanDataStart(buffer, size);
        if (scan == 0 || scan >= size)
        {
            fprintf(stderr, "%s: no scan data to cut\n", name);
            exit(1);
        }
        keep = scan + (size - scan) / 2;
    }
    FILE* file = Open(name);
    fwrite(buffer, 1, keep, file);
    fclose(file);
    free(buffer);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    WritePNGs();
    WriteJPEG("colour.jpg", 16, 8, JCS_RGB, 3, 0, 0);
    WriteJPEG("grey.jpg", 6, 5, JCS_GRAYSCALE, 1, 0, 0);
    WriteJPEG("progressive.jpg", 17, 9, JCS_RGB, 3, 1, 0);
    /* The first part of a 32 x 32 picture: the rest reads as missing. */
    WriteJPEG("truncated.jpg", 32, 32, JCS_RGB, 3, 0, 1);
    WriteJPEG("cmyk.jpg", 8, 8, JCS_CMYK, 4, 0, 0);
    /* Seven bytes of a PNG signature, and nothing. */
    FILE* seven = Open("seven-bytes.png");
    fwrite("\x89PNG\r\n\x1a", 1, 7, seven);
    fclose(seven);
    fclose(Open("empty.bin"));
    return 0;
}
