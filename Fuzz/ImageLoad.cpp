// Arbitrary bytes loaded into a texture as a PNG or JPEG file. Whatever the
// bytes, the load answers true with a picture the texture holds: the
// decoded one (ARGB32 from PNG, RGB24 from JPEG) or the 8 x 8 placeholder;
// a picture small enough is encoded again and reads back the same.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
typedef std::unique_ptr<Texture2D, void (*)(Object*)> TexturePtr;

TexturePtr MakeTexture()
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    return TexturePtr(texture, &DestroySingleObject);
}

size_t LevelZeroBytes(const Texture2D& texture)
{
    return size_t(GetTextureImageSize(texture.GetDataWidth(), texture.GetDataHeight(), texture.GetTextureFormat()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Damaged files print the libraries' messages; they are not what is tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TexturePtr texture = MakeTexture();
    FuzzCheck(LoadImageIntoTexture(*texture, data, size, false));
    FuzzCheck(texture->GetRawImageData() != nullptr);
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    const TextureFormat format = texture->GetTextureFormat();
    FuzzCheck(width >= 1 && width <= kMaxLoadedImageSide && height >= 1 && height <= kMaxLoadedImageSide);
    FuzzCheck(format == kTexFormatARGB32 || format == kTexFormatRGB24);
    if (format == kTexFormatRGB24 && width == 8 && height == 8 &&
        std::memcmp(texture->GetRawImageData(), GetImageLoadPlaceholder(), 192) == 0)
        return 0;

    // Encoding and loading again keeps every pixel, for pictures small
    // enough not to slow the run down.
    if (int64_t(width) * height > 256 * 256)
        return 0;
    std::vector<uint8_t> encoded;
    FuzzCheck(texture->EncodeToPNG(encoded));
    TexturePtr again = MakeTexture();
    FuzzCheck(LoadPNGIntoTexture(*again, encoded.data(), encoded.size()));
    FuzzCheck(again->GetDataWidth() == width && again->GetDataHeight() == height);
    FuzzCheck(again->GetTextureFormat() == kTexFormatARGB32);
    const uint8_t* first = texture->GetRawImageData();
    const uint8_t* second = again->GetRawImageData();
    if (format == kTexFormatARGB32)
    {
        FuzzCheck(std::memcmp(second, first, LevelZeroBytes(*texture)) == 0);
        return 0;
    }
    // An RGB24 picture comes back opaque.
    for (size_t i = 0; i < size_t(width) * height; ++i)
        FuzzCheck(second[i * 4] == 255 && std::memcmp(second + i * 4 + 1, first + i * 3, 3) == 0);
    return 0;
}
