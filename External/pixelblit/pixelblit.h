#pragma once
// pixelblit: conversion between pixel formats described by channel masks,
// nearest and bilinear scaling, clearing with channel flags and vertical
// flips of pixel surfaces in memory. Pixels are read as little-endian words
// of 8, 16, 24 or 32 bits; channels narrower than 8 bits widen by bit
// replication and 8-bit values narrow with rounding. Work is done row by row
// through converters chosen once per call.
#include <cstddef>
#include <cstdint>

namespace pixelblit
{
// A pixel layout. A channel whose mask is 0 is absent: a missing alpha reads
// as opaque, missing colours read as 0. A format with an intensity mask is a
// grey format: its intensity reads as red, green and blue, and writing it
// takes the grey value of the colour (GreyValue). Float formats are only
// ever copied.
struct PixelFormat
{
    int bits = 0;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;
    uint32_t intensity = 0;
    bool isFloat = false;

    int BytesPerPixel() const { return bits / 8; }
    bool IsIntensity() const { return intensity != 0; }
};

bool operator==(const PixelFormat& a, const PixelFormat& b);
inline bool operator!=(const PixelFormat& a, const PixelFormat& b) { return !(a == b); }

PixelFormat MakeFormat(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
PixelFormat MakeIntensityFormat(int bits, uint32_t intensity, uint32_t alpha);
// Four 32-bit floats red, green, blue, alpha.
PixelFormat MakeFloatFormat();

// Rows follow one another `pitch` bytes apart.
struct Surface
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format;
};

enum BlitFilter
{
    // No scaling: the region both surfaces cover, from the first pixel of
    // row 0, is converted (or copied when the formats are equal).
    kBlitNoScaling = 0,
    // 16.16 fixed point, sampling at step / 2, step = source / destination.
    kBlitNearest = 1,
    // Reductions sample pixel centres; enlargements align the end points.
    kBlitBilinear = 2,
};

enum BlitDestination
{
    // Memory in use.
    kBlitDestinationInUse = 0,
    // Memory just allocated that nothing has touched for long and that is
    // read later if at all, such as a new script array: the collector walks
    // its whole heap reservation before a collection lets it reuse a block,
    // so each line written with ordinary stores is first fetched from
    // memory. Copies and conversions between four-byte byte formats without
    // scaling, of at least kBlitStreamedBytes, are written with streaming
    // stores instead, which skip that fetch and leave the cache alone. The
    // pixels written are the same. Such memory never overlaps the source.
    kBlitDestinationFresh = 1,
};
// From this size on the streamed write is faster on the script heap and a
// script that then reads every pixel of the new array loses nothing to its
// not being cached; below it that reader loses more than the write gains.
const size_t kBlitStreamedBytes = 64 * 1024;

// Writes the destination from the source; false (and nothing written) when
// either surface is empty or a float format would have to be converted or
// scaled, which is logged.
bool Blit(const Surface& destination, const Surface& source, BlitFilter filter,
          BlitDestination destinationKind = kBlitDestinationInUse);

enum ClearChannels
{
    kClearColor = 1,  // red, green, blue and intensity
    kClearAlpha = 2,
};
// Fills every pixel's chosen channels with the colour (bytes r, g, b, a)
// converted to the surface's format; the other bits are kept. False for a
// float format or an empty surface.
bool Clear(const Surface& surface, const uint8_t rgba[4], int channels);

// Swaps rows top for bottom in place.
void FlipVertically(const Surface& surface);

// The grey value of a colour: the sum of three table entries, red x 0.299,
// green x 0.587 and blue x 0.114, each truncated (the table is built on
// first use).
int GreyValue(int red, int green, int blue);
}
