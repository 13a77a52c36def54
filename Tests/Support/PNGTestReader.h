#pragma once
// Reads a PNG back with libpng, as it is in the file: header fields and rows
// top first, no transformations. Shared by the tests of everything that
// writes PNG files.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PNGTestImage
{
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = -1;
    int interlace = -1;
    int channels = 0;
    // width * channels bytes a row, top row first.
    std::vector<uint8_t> pixels;
};

inline bool ReadPNGForTest(const std::string& path, PNGTestImage& image)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.bitDepth = png_get_bit_depth(png, info);
    image.colorType = png_get_color_type(png, info);
    image.interlace = png_get_interlace_type(png, info);
    image.channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    image.pixels.assign(rowBytes * static_cast<size_t>(image.height), 0);
    for (int row = 0; row < image.height; ++row)
        png_read_row(png, image.pixels.data() + rowBytes * static_cast<size_t>(row), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}
