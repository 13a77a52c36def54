// Arbitrary bytes, formats and sizes through the block decoders and the
// pixel readers and writers, with every buffer exactly as large as its
// contract says, so the sanitizers see any overrun. Checks what the
// decoders promise: a refusal leaves the destination untouched.
//
// Input: format, width, height, destination pitch slack, wrap mode, block
// width and height, x and y (signed 16-bit), u and v (two floats), blit
// target format, width, height and mode; then the pixel data (zero-padded to
// the size the format needs).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Every format number that means something, and a few that do not.
const TextureFormat kFormats[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 19, 20, 21, 30, 31, 32, 33, 34, 35, 36, 37, -1,
};
const size_t kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Offset < m_Size ? m_Data[m_Offset++] : 0; }
    int16_t Short() { return int16_t(Byte() | Byte() << 8); }
    float Float()
    {
        uint32_t bits = uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A size from -8 to 120, most often small.
    int Size() { return int(Byte() % 129) - 8; }
    const uint8_t* Rest() const { return m_Data + m_Offset; }
    size_t RestSize() const { return m_Offset < m_Size ? m_Size - m_Offset : 0; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

void Decode(TextureFormat format, int width, int height, int slack, const std::vector<uint8_t>& source)
{
    const bool pvrtc = format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA;
    const int blockWidth = width > 0 ? (width + 3) / 4 * 4 : 0;
    const int pitch = pvrtc ? width : blockWidth + slack;
    const int rows = pvrtc ? height : (height > 0 ? (height + 3) / 4 * 4 : 0);
    const size_t bytes = pitch > 0 && rows > 0 ? size_t(pitch) * rows * 4 : 4;
    std::vector<uint8_t> destination(bytes, 0xA5);
    const bool decoded = DecompressTextureBlocks(format, width, height, source.data(), pitch, destination.data());
    const bool expected = width > 0 && height > 0 && HasSoftwareDecoder(format) &&
                          (pvrtc ? IsPowerOfTwo(width) && IsPowerOfTwo(height) : true);
    FuzzCheck(decoded == expected);
    if (!decoded)
        for (uint8_t b : destination)
            FuzzCheck(b == 0xA5);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const TextureFormat format = kFormats[in.Byte() % kFormatCount];
    const int width = in.Size();
    const int height = in.Size();
    const int slack = in.Byte() % 4;
    const TextureWrapMode wrap = TextureWrapMode(in.Byte() % 2);
    const int blockWidth = in.Size();
    const int blockHeight = in.Size();
    const int x = in.Short();
    const int y = in.Short();
    const float u = in.Float();
    const float v = in.Float();
    const TextureFormat blitFormat = kFormats[in.Byte() % kFormatCount];
    const int blitWidth = in.Size();
    const int blitHeight = in.Size();
    const int blitMode = in.Byte() % 4;

    // Exactly the bytes the format needs.
    const int64_t imageBytes = GetTextureImageSize(width, height, format);
    FuzzCheck(imageBytes >= 0);
    std::vector<uint8_t> pixels(size_t(imageBytes) + (imageBytes == 0 ? 1 : 0), 0);
    std::memcpy(pixels.data(), in.Rest(), std::min(in.RestSize(), pixels.size()));

    Decode(format, width, height, slack, pixels);

    GetImagePixel(pixels.data(), width, height, format, wrap, x, y);
    GetImagePixelBilinear(pixels.data(), width, height, format, wrap, u, v);
    if (blockWidth > 0 && blockHeight > 0)
    {
        std::vector<ColorRGBAf> block(size_t(blockWidth) * blockHeight);
        GetImagePixelBlock(pixels.data(), width, height, format, x, y, blockWidth, blockHeight, block.data());
        SetImagePixelBlock(pixels.data(), width, height, format, x, y, blockWidth, blockHeight, block.data(),
                           int(block.size()));
    }
    else
    {
        ColorRGBAf none;
        GetImagePixelBlock(pixels.data(), width, height, format, x, y, blockWidth, blockHeight, &none);
    }
    SetImagePixel(pixels.data(), width, height, format, x, y, wrap, ColorRGBAf(u, v, 0.5f, 1.0f));

    // Blits and the in-place operations of views (formats 1 to 8 only).
    ImageReference source(width, height, GetRowBytes(width, format), format, pixels.data());
    Image target(blitWidth, blitHeight, blitFormat);
    BlitImage(target, source, blitMode);
    ClearImage(target, ColorRGBA32(uint8_t(x), uint8_t(y), 7, 9), blitMode);
    FlipImageVertically(target);
    ImageReference sub = GetSubImage(target, x, y, blockWidth, blockHeight);
    FlipImageVertically(sub);
    PadImageEdges(target, blockWidth, blockHeight);
    if (target.GetImageData() != nullptr && target.GetRowBytes() == GetRowBytes(target.GetWidth(), blitFormat))
    {
        // A chain needs room for every level after the first.
        std::vector<uint8_t> chain(size_t(GetFullMipChainSize(blitWidth, blitHeight, blitFormat)));
        std::memcpy(chain.data(), target.GetImageData(), size_t(target.GetRowBytes()) * target.GetHeight());
        GenerateMipChain(chain.data(), blitWidth, blitHeight, 1, GetBytesPerPixel(blitFormat), blitFormat);
    }
    return 0;
}
