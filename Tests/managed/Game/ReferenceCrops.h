#pragma once
// Rectangles of a run's PNG frames held against the same rectangles of a
// reference run, kept as small PNG files in Tests/Fixtures/Game/Looks: a
// label that goes missing, changes or moves changes many of a crop's
// pixels. The references are written from a run that has been looked at:
// with ZORVA_WRITE_REFERENCE_CROPS set, a test writes its crops into the
// fixture folder instead of comparing them.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/FramePixels.h"

struct ReferenceCrop
{
    const char* name;
    double time;
    int x, y, width, height;
};

inline std::string ReferenceCropPath(const ReferenceCrop& crop)
{
    return std::string(ZORVA_FIXTURES_DIR) + "/Game/Looks/" + crop.name + ".png";
}

inline bool WriteReferenceCrop(const PNGTestImage& frame, const ReferenceCrop& crop)
{
    FILE* file = std::fopen(ReferenceCropPath(crop).c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, crop.width, crop.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(crop.width) * 3);
    for (int y = 0; y < crop.height; ++y)
    {
        for (int x = 0; x < crop.width; ++x)
        {
            const FramePixel p = PixelOf(frame, crop.x + x, crop.y + y);
            row[size_t(x) * 3] = png_byte(p.r);
            row[size_t(x) * 3 + 1] = png_byte(p.g);
            row[size_t(x) * 3 + 2] = png_byte(p.b);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// The crop's pixels that differ from the reference's by more than a
// rounding (any channel by more than 40), or -1 without a reference of the
// crop's size.
inline int CropDifference(const PNGTestImage& frame, const ReferenceCrop& crop)
{
    PNGTestImage reference;
    if (!ReadPNGForTest(ReferenceCropPath(crop), reference) || reference.width != crop.width ||
        reference.height != crop.height)
        return -1;
    int differing = 0;
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x)
            differing += NearColour(PixelOf(frame, crop.x + x, crop.y + y), PixelOf(reference, x, y), 40) ? 0 : 1;
    return differing;
}

// Each crop of the frame at its time (frames written every `every` frames
// at 30 a second) matches its reference but for at most 2 % of its pixels.
inline void ExpectReferenceCrops(const std::string& frames, int every, const std::vector<ReferenceCrop>& crops)
{
    const bool write = std::getenv("ZORVA_WRITE_REFERENCE_CROPS") != nullptr;
    for (const ReferenceCrop& crop : crops)
    {
        SCOPED_TRACE(crop.name);
        const int number = int(crop.time * 30 / every + 0.5) * every;
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%06d.png", number);
        PNGTestImage frame;
        ASSERT_TRUE(ReadPNGForTest(frames + file, frame)) << "no frame " << number;
        ASSERT_LE(crop.x + crop.width, frame.width);
        ASSERT_LE(crop.y + crop.height, frame.height);
        if (write)
        {
            EXPECT_TRUE(WriteReferenceCrop(frame, crop)) << ReferenceCropPath(crop);
            continue;
        }
        const int differing = CropDifference(frame, crop);
        ASSERT_GE(differing, 0) << "no reference " << ReferenceCropPath(crop);
        EXPECT_LE(differing, crop.width * crop.height / 50) << "frame " << number;
    }
}
