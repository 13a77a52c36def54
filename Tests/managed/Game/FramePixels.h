#pragma once
// What the game's player tests read in the PNG frames a run writes: the
// frames by number, and colours compared within what a 16-bit frame buffer
// keeps of them.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Tests/Support/PNGTestReader.h"

struct FramePixel
{
    int r, g, b;
};

inline bool NearColour(const FramePixel& a, const FramePixel& b, int tolerance = 8)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string ShowColour(const FramePixel& p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

inline FramePixel PixelOf(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * image.channels];
    return { p[0], p[1], p[2] };
}

// The level selection's landscape frame: where tile 1 to 9 shows its look
// (beside its number), and the middle of the open look.
const FramePixel kOpenTileLook{ 70, 160, 80 };
inline void LevelTilePoint(int tile, int& x, int& y)
{
    x = 126 + 89 * ((tile - 1) % 3);
    y = 88 + 72 * ((tile - 1) / 3);
}

// Pixels brighter than mid grey in a text's box (centre x, y; 40 by 10 to
// each side): how much of a light text is drawn there.
inline int TextPixels(const PNGTestImage& image, int cx, int cy)
{
    int n = 0;
    for (int y = cy - 10; y <= cy + 10; ++y)
        for (int x = cx - 40; x <= cx + 40; ++x)
        {
            const FramePixel p = PixelOf(image, x, y);
            n += (p.r + p.g + p.b) > 384 ? 1 : 0;
        }
    return n;
}

// Frames 1 to count of a --frames-out folder that could be read.
inline std::map<int, PNGTestImage> ReadFrames(const std::string& folder, int count)
{
    std::map<int, PNGTestImage> images;
    for (int frame = 1; frame <= count; ++frame)
    {
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%06d.png", frame);
        PNGTestImage image;
        if (ReadPNGForTest(folder + file, image))
            images[frame] = image;
    }
    return images;
}
