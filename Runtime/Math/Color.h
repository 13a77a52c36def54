#pragma once
// Colours: ColorRGBAf (nominal 0..1, never clamped on storage) and the packed
// 4-byte ColorRGBA32.
#include <cstdint>
#include <cstring>

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }

    // One 32-bit word holding the four bytes in memory order (r first).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t rgba;
        std::memcpy(&rgba, &r, sizeof(rgba));
        transfer.Transfer(rgba, "rgba");
        std::memcpy(&r, &rgba, sizeof(rgba));
    }
};

inline ColorRGBAf ColorRGBA32ToRGBAf(const ColorRGBA32& c)
{
    // A true division, so 255 maps to exactly 1.
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Clamp to 0..1, scale, round half up. NaN clamps to 0: converting it to a
// byte would be undefined.
inline uint8_t NormalizedFloatToByte(float v)
{
    if (!(v >= 0.0f))
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

inline ColorRGBA32 ColorRGBAfToRGBA32(const ColorRGBAf& c)
{
    return ColorRGBA32(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g), NormalizedFloatToByte(c.b), NormalizedFloatToByte(c.a));
}

// The zero default of colours.
inline void ZeroFloat4(ColorRGBAf& c) { c.r = c.g = c.b = c.a = 0.0f; }
