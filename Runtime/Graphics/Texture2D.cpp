/*
 * Keeps a texture's pixels in one zeroed block of main memory, images back to back and each with
 * its mip levels, and sends them to the graphics device. InitTexture or a serialized read makes
 * that storage; the pixel methods change it, and the device sees the change at the next upload,
 * for instance through Apply. Sizes that are not powers of two upload twice, stretched and padded,
 * under two texture IDs. Textures finished by a loading thread wait in a mutex-guarded queue that
 * IntegrateLoadedTextures drains. An upload frees the storage of an unreadable texture, so
 * m_ImageData can be null later.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Texture2D, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

namespace
{
const int kMaxTextureSide = 10000;
// Images of a texture with a side of 0 store no bytes, so the data does not
// bound their count, while each is still uploaded: as many as code can make
// such a texture with, a cube's six faces.
const int kMostImagesWithoutPixels = 6;

// Whether imageCount images of completeImageSize bytes each (and a pixel of
// slack) fit the storage's 32-bit sizes.
bool ImageCountFits(int64_t completeImageSize, int imageCount, TextureFormat format)
{
    // The count is tested first, since a negative one would make the product small enough to pass.
    // The product is taken in 64 bits because completeImageSize is.
    if (imageCount < 1 || completeImageSize * imageCount + GetBytesPerPixel(format) > INT_MAX)
        return false;
    return completeImageSize > 0 || imageCount <= kMostImagesWithoutPixels;
}

// Above this many queued bytes the queue stays locked while they upload.
const int64_t kLockedUploadBytes = 0x80000;

const char* const kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";
const char* const kUnsupportedReadbackFormat = "Unsupported image format - the texture needs to be ARGB32 or RGB24";

// Textures the loading thread finished, waiting for the main thread. While
// a batch uploads, gUploadBatch names it and gUploading the texture being
// uploaded, so that a texture destroyed meanwhile is left out.
std::vector<Texture2D*> gUploadQueue;
std::vector<Texture2D*>* gUploadBatch = nullptr;
Texture2D* gUploading = nullptr;

// Starts with null hooks, so ReadPixels tests getWindowRect before calling it.
Texture2DHooks gTexture2DHooks = {};

// floor(log2(next power of two of n)).
int LogOfNextPowerOfTwo(int n)
{
    int level = 0;
    // For 5 the loop passes 1, 2 and 4 and stops at 8, giving 3; for 0 or 1 it gives 0. The cap at
    // 30 keeps the shift inside a positive int.
    while ((1 << level) < n && level < 30)
        ++level;
    return level;
}

int LevelSize(int size, int level)
{
    // A side of 5 gives 5, 2, 1, 1 and so on: the maximum keeps a narrow side at one pixel while
    // the other still shrinks. The shift count is capped because shifting an int by 32 or more is
    // undefined.
    return std::max(size >> std::min(level, 31), 1);
}

bool IsReadbackFormat(TextureFormat format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGB24;
}

// The colour a level reads as when its format has no decoder.
const ColorRGBA32 kUndecodableColour(255, 255, 255, 255);

// One level of a block format as RGBA32 pixels, width x height, rows width
// apart. Formats without a decoder read as opaque white, with an error.
void DecodeLevel(TextureFormat format, const uint8_t* data, int width, int height, ColorRGBA32* out)
{
    if (DecompressTextureLevel(format, width, height, data, reinterpret_cast<uint8_t*>(out)))
        return;
    ErrorString(FormatString("Texture format %d has no decoder; its pixels read as white", format));
    std::fill(out, out + size_t(width) * height, kUndecodableColour);
}
} // namespace

bool IsPowerOfTwoSize(int value)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero would pass that test too, so it is ruled out first.
    return value > 0 && (value & (value - 1)) == 0;
}

int NextPowerOfTwo(int value)
{
    // 100 gives 128, 64 stays 64, and 0 gives 1, which lets UpdateDerivedSizes divide by the
    // result. Stopping at 1 << 30 keeps the shift from overflowing.
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

Texture2DHooks SetTexture2DHooks(const Texture2DHooks& hooks)
{
    // The earlier hooks are handed back so that a caller can put them in place again afterwards.
    Texture2DHooks previous = gTexture2DHooks;
    gTexture2DHooks = hooks;
    return previous;
}

Texture2D::Texture2D(BaseAllocator* allocator, int mode)
    : Texture(allocator, mode)
    , m_ImageData(nullptr)
    , m_Width(0)
    , m_Height(0)
    , m_TextureFormat(kTexFormatARGB32)
    , m_CompleteImageSize(0)
    , m_SecondaryTextureID(0)
    , m_ImageCount(1)
    , m_TextureDimension(kTexDim2D)
    , m_GLWidth(0)
    , m_GLHeight(0)
    , m_MipMap(false)
    , m_IsPowerOfTwo(true)
    , m_IsUploaded(false)
    , m_IsSecondaryUploaded(false)
    , m_IsReadable(true)
    , m_ReadAllowed(true)
    , m_IsUnreloadable(false)
{
    // The second ID is reserved up front, though UploadTexture uses it just for sizes that are not
    // powers of two. Without a device it stays 0.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_SecondaryTextureID = device->AllocateTextureID();
}

Texture2D::~Texture2D()
{
    // Leaving the queue comes first: it also waits for an upload of this texture in progress on
    // another thread, which would otherwise read the storage that DestroyTexture frees.
    DequeueUpload();
    DestroyTexture();
}

void Texture2D::Reset()
{
    Super::Reset();
}

// ---------------------------------------------------------------- storage

int64_t Texture2D::ExpectedCompleteImageSize() const
{
    // The size of one image with its levels; callers multiply it by m_ImageCount themselves.
    return m_MipMap ? GetFullMipChainSize(m_Width, m_Height, m_TextureFormat)
                    : GetTextureImageSize(m_Width, m_Height, m_TextureFormat);
}

// Reads m_Width, m_Height and m_TextureFormat, so these must be set before the call. It overwrites
// m_ImageData without freeing it, so the earlier storage must already be released or handed over.
bool Texture2D::AllocateImageData(int64_t completeImageSize, int imageCount)
{
    // A texture with a side of 0 stores no pixels, but its levels are
    // viewed (uploaded, scaled, read) as at least one pixel a side, and all
    // its images and levels start at the storage's first byte: the storage
    // holds the largest such view.
    int64_t images = completeImageSize * imageCount;
    // A 0 x 8 ARGB32 texture computes 0 bytes for its images, yet is viewed as 1 x 8, so 32 bytes
    // are reserved, plus the 4 bytes of slack added below.
    if (m_Width == 0 || m_Height == 0)
        images = std::max(images, GetTextureImageSize(LevelSize(m_Width, 0), LevelSize(m_Height, 0), m_TextureFormat));
    const int64_t total = images + GetBytesPerPixel(m_TextureFormat);
    if (completeImageSize > INT_MAX || total > INT_MAX)
        return false;
    // Zeroed: a level nothing has written yet reads back black, not
    // whatever the heap held before (scripts read and encode it).
    m_ImageData = static_cast<uint8_t*>(std::calloc(size_t(std::max<int64_t>(total, 1)), 1));
    return m_ImageData != nullptr;
}

void Texture2D::UpdateDerivedSizes()
{
    // A 100 x 64 texture gets a device size of 128 x 64 and texel steps of 1/128 and 1/64. A 0 x 0
    // one gets 1 x 1 and does not count as a power of two, so UploadTexture takes it through the
    // scaling path.
    m_GLWidth = NextPowerOfTwo(m_Width);
    m_GLHeight = NextPowerOfTwo(m_Height);
    SetTexelSize(Vector2f(1.0f / float(m_GLWidth), 1.0f / float(m_GLHeight)));
    m_IsPowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount)
{
    if (width > kMaxTextureSide || width < 0 || height < 0 || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range widht / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    const bool mipMaps = (flags & kTextureInitMipMaps) != 0;
    const int64_t completeImageSize =
        mipMaps ? GetFullMipChainSize(width, height, format) : GetTextureImageSize(width, height, format);
    // The size is checked before anything is released, so that a refused
    // size leaves the texture as it was.
    if (!ImageCountFits(completeImageSize, imageCount, format))
        return false;

    // With the keep flag the old block is not freed and the line below merely forgets its address,
    // so a caller passing the flag must already hold that pointer. The device textures and their
    // uploaded flags then stay as well.
    if ((flags & kTextureInitKeepPrevious) == 0)
        DestroyTexture();
    m_ImageData = nullptr;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_TextureDimension = kTexDim2D;
    m_MipMap = mipMaps;
    m_ImageCount = imageCount;
    m_CompleteImageSize = int(completeImageSize);
    // The previous storage is gone by now. A failure here leaves m_ImageData null, which the pixel
    // methods take as having no data.
    if (!AllocateImageData(completeImageSize, imageCount))
    {
        m_CompleteImageSize = 0;
        return false;
    }
    UpdateDerivedSizes();
    return true;
}

// Releases the pixels and the device textures but leaves size, format and image count alone;
// ReadImageData depends on that, as it calls this first and then checks those very fields.
// Clearing the pointer and flags makes a second call harmless, such as the destructor's.
void Texture2D::DestroyTexture()
{
    std::free(m_ImageData);
    m_ImageData = nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (m_IsUploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(m_TextureID);
        m_IsUploaded = false;
    }
    if (m_IsSecondaryUploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(GetTextureID());
        m_IsSecondaryUploaded = false;
    }
}

uint8_t* Texture2D::GetLevelData(int frame, int mipLevel) const
{
    // Images lie one complete size apart, with the levels of each at fixed offsets inside it. If
    // an image takes 340 bytes and level 1 starts at 256, level 1 of frame 1 starts at 340 + 256 =
    // 596. Neither argument is checked here, so callers must have done it.
    return m_ImageData + size_t(frame) * size_t(m_CompleteImageSize) +
           size_t(GetMipLevelOffset(m_Width, m_Height, m_TextureFormat, mipLevel));
}

// Gives a view onto the storage, not a copy: SetPixels32 and ReadPixels change the texture through
// it, and it goes stale once m_ImageData is freed. Block formats are refused because their pixels
// cannot be addressed one by one. Frame and level must already be in range.
bool Texture2D::GetImageReference(ImageReference* image, int frame, int mipLevel) const
{
    if (m_ImageData == nullptr || IsCompressedTextureFormat(m_TextureFormat))
        return false;
    const int width = LevelSize(m_Width, mipLevel);
    const int height = LevelSize(m_Height, mipLevel);
    *image = ImageReference(width, height, GetRowBytes(width, m_TextureFormat), m_TextureFormat,
                            GetLevelData(frame, mipLevel));
    return true;
}

int Texture2D::CountMipmaps() const
{
    return m_MipMap ? GetMipMapCount(m_Width, m_Height, 1) : 1;
}

// Finds the stored level that stands for a wanted size, using the axis that needs the least
// shrinking. For a 256 x 256 mipmapped texture and a 64 x 128 target the steps are 8 - 6 = 2 and 8
// - 7 = 1, so level 1 is chosen. A larger target gives a negative step, raised to 0, and a target
// below the smallest stored level gets the last one.
int Texture2D::SelectMipLevelForSize(int width, int height) const
{
    const int level = std::min(LogOfNextPowerOfTwo(m_Width) - LogOfNextPowerOfTwo(width),
                               LogOfNextPowerOfTwo(m_Height) - LogOfNextPowerOfTwo(height));
    return std::min(std::max(0, level), CountMipmaps() - 1);
}

int Texture2D::CountStorageMipLevels() const
{
    // The levels the storage holds: a size that is not a power of two has
    // fewer than its device size would.
    return CountMipmaps();
}

void Texture2D::RebuildMipMaps()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorString("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    const int bytesPerPixel = GetBytesPerPixel(m_TextureFormat);
    // Each image has its own chain, so the work is repeated at every image's start. Levels written
    // by hand through SetPixels are not kept apart from generated ones.
    for (int frame = 0; frame < m_ImageCount; ++frame)
        GenerateMipChain(m_ImageData + size_t(frame) * size_t(m_CompleteImageSize), m_Width, m_Height, 1,
                         bytesPerPixel, m_TextureFormat);
}

// ---------------------------------------------------------------- serialization

template<class TransferFunction>
void Texture2D::TransferImageData(TransferFunction& transfer)
{
    // The branches are chosen at compile time, so a transfer type needs just the calls of its own
    // branch. One that fits none of the three leaves the pixels alone.
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.TransferTypelessData("image data", 1);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // The product fits 32 bits because ImageCountFits was passed when the storage was made. A
        // texture whose pixels were dropped after upload writes a count of 0 and no bytes.
        const int32_t size = m_ImageData != nullptr ? m_CompleteImageSize * m_ImageCount : 0;
        transfer.Write(size);
        transfer.WriteBytes(m_ImageData, size_t(size));
    }
    else if constexpr (TransferFunction::IsReading())
    {
        ReadImageData(transfer);
    }
}

template void Texture2D::TransferImageData(TypeTreeBuilder&);
template void Texture2D::TransferImageData(BinaryStreamWriter&);
template void Texture2D::TransferImageData(BinaryStreamReader&);
template void Texture2D::TransferImageData(ReferenceRemapTransfer&);

// The size, format, mip flag, image count and complete size must have been read into the object
// already, as they decide whether the pixel data is accepted.
void Texture2D::ReadImageData(BinaryStreamReader& transfer)
{
    DestroyTexture();
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string imagePath;
    // The pixels come either from a separate resource, named by offset, size and path, or inline
    // after a 32-bit count, the layout that TransferImageData writes.
    const bool fromImage = transfer.ReadStreamingInfo(offset, size, imagePath);
    if (!fromImage)
    {
        int32_t count = 0;
        transfer.Read(count);
        // A negative count turns into a value above INT_MAX, for example -1 into 4294967295, and
        // so cannot equal a total that ImageCountFits has accepted.
        size = uint32_t(count);
    }

    // The sizes in the file are not trusted: the chain size follows from the
    // size, format and mip flag, and must be what the object and its data
    // say.
    const bool sane = m_Width >= 0 && m_Width <= kMaxTextureSide && m_Height >= 0 && m_Height <= kMaxTextureSide &&
                      IsValidTextureFormat(m_TextureFormat) && m_ImageCount >= 1;
    // The size is computed just for fields that passed the range checks; otherwise -1 stands in
    // and the comparison below is cut short by sane.
    const int64_t expected = sane ? ExpectedCompleteImageSize() : -1;
    const int64_t total = expected * int64_t(sane ? m_ImageCount : 0);
    const bool agrees = sane && expected == m_CompleteImageSize &&
                        ImageCountFits(expected, m_ImageCount, m_TextureFormat) && total == int64_t(size);
    if (!agrees || !AllocateImageData(expected, m_ImageCount))
    {
        ErrorStringObject(FormatString("Texture '%s' is refused: %d x %d of format %d with %d image(s) needs %lld "
                                       "bytes, its file gives %d and %u. It is left empty.",
                                       GetName(), m_Width, m_Height, m_TextureFormat, m_ImageCount,
                                       (long long)std::max<int64_t>(total, 0), m_CompleteImageSize, size),
                          this);
        if (fromImage)
            transfer.SetPendingResourceImage(nullptr);
        else
            transfer.TransferTypelessData(size, nullptr);
        // A refused object becomes an empty 0 x 0 texture with one image and no mips. Its storage
        // is null, so pixel access reports missing data instead of using the sizes from the file.
        m_Width = 0;
        m_Height = 0;
        m_CompleteImageSize = 0;
        m_ImageCount = 1;
        m_MipMap = false;
        UpdateDerivedSizes();
        return;
    }

    if (fromImage)
    {
        // If the resource cannot supply the range, the texture keeps its size and reads as zeroes;
        // it is not refused.
        if (const uint8_t* bytes = transfer.GetResourceImageData(offset, size))
            std::memcpy(m_ImageData, bytes, size);
        else
            std::memset(m_ImageData, 0, size);
        transfer.SetPendingResourceImage(nullptr);
    }
    else
    {
        transfer.TransferTypelessData(size, m_ImageData);
    }
    // The fields were read straight into the object without InitTexture, so the device size, texel
    // size and power-of-two flag must be worked out here before an upload relies on them.
    UpdateDerivedSizes();
}

// ---------------------------------------------------------------- upload

void Texture2D::UploadTexture(bool reload)
{
    // A power-of-two texture goes to the device straight from the storage. Any other size is first
    // turned into two device-sized copies: one stretched to fill the whole area, sent as
    // m_TextureID, and one at its own size with padded edges, sent as m_SecondaryTextureID.
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("No Texture memory available to upload", this);
        return;
    }
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    // Tools hold textures without a device: nothing to upload to.
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;

    const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
    // Counted from the device size, so it can exceed the number of stored levels.
    // SelectMipLevelForSize then repeats the last stored level for the extra ones.
    const int mipCount = m_MipMap ? GetMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
    const uint8_t* scaled = m_ImageData;
    const uint8_t* padded = m_ImageData;
    TextureFormat scaledFormat = m_TextureFormat;
    // Zeroed, so that a level no conversion can fill uploads defined bytes.
    std::unique_ptr<uint8_t[]> scaledBuffer;
    std::unique_ptr<uint8_t[]> paddedBuffer;
    if (m_IsPowerOfTwo)
    {
        SetTexelSize(Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height)));
    }
    else
    {
        // Blocks cannot be stretched without decoding them, so the scaled copy of a block format
        // is RGBA32 while the padded copy keeps the blocks. A 100 x 100 block texture without mips
        // thus needs 128 * 128 * 4 = 65536 bytes per image for its scaled copy.
        scaledFormat = compressed ? kTexFormatRGBA32 : m_TextureFormat;
        auto chainSize = [&](TextureFormat format) {
            return m_MipMap ? GetFullMipChainSize(m_GLWidth, m_GLHeight, format)
                            : GetTextureImageSize(m_GLWidth, m_GLHeight, format);
        };
        const int64_t scaledImageSize = chainSize(scaledFormat);
        const int64_t paddedImageSize = chainSize(m_TextureFormat);
        // The copies are larger than the storage: a size the memory cannot
        // take leaves the texture as it is.
        scaledBuffer.reset(new (std::nothrow) uint8_t[size_t(scaledImageSize * m_ImageCount + 16)]());
        paddedBuffer.reset(new (std::nothrow) uint8_t[size_t(paddedImageSize * m_ImageCount + 16)]());
        if (!scaledBuffer || !paddedBuffer)
        {
            ErrorStringObject(FormatString("Texture '%s' of %d x %d is too large to upload", GetName(), m_Width, m_Height),
                              this);
            return;
        }
        for (int frame = 0; frame < m_ImageCount; ++frame)
        {
            for (int level = 0; level < mipCount; ++level)
            {
                const int width = LevelSize(m_GLWidth, level);
                const int height = LevelSize(m_GLHeight, level);
                uint8_t* scaledLevel = scaledBuffer.get() + size_t(frame * scaledImageSize) +
                                       size_t(GetMipLevelOffset(m_GLWidth, m_GLHeight, scaledFormat, level));
                ImageReference scaledView(width, height, GetRowBytes(width, scaledFormat), scaledFormat, scaledLevel);
                // Every device level is made from the stored level that matches it, not from the
                // device level before it. For a 100 x 64 mipmapped texture, device level 1 is 64 x
                // 32 and is stretched from stored level 1 of 50 x 32.
                ExtractImageInternal(scaledView, true, frame);

                uint8_t* paddedLevel = paddedBuffer.get() + size_t(frame * paddedImageSize) +
                                       size_t(GetMipLevelOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level));
                if (compressed)
                {
                    // Blocks are copied over undecoded here, since ExtractImageInternal would
                    // decode them to RGBA32 and the padded copy must stay in the block format.
                    const int source = SelectMipLevelForSize(width, height);
                    CopyCompressedBlocks(m_TextureFormat, GetLevelData(frame, source), LevelSize(m_Width, source),
                                         LevelSize(m_Height, source), paddedLevel, width, height, true);
                }
                else
                {
                    ImageReference paddedView(width, height, GetRowBytes(width, m_TextureFormat), m_TextureFormat,
                                              paddedLevel);
                    ExtractImageInternal(paddedView, false, frame);
                }
            }
        }
        scaled = scaledBuffer.get();
        padded = paddedBuffer.get();
    }

    const int limit = GetMasterTextureLimit();
    // The device texture is created when the device has none yet or has to be given it anew;
    // otherwise its contents are updated in place.
    const uint8_t create = (reload || !m_IsUploaded) ? 1 : 0;
    device->UploadTexture2D(m_TextureID, m_TextureDimension, scaled, m_GLWidth, m_GLHeight, scaledFormat, mipCount,
                            create, limit, m_LightmapFormat);
    m_TextureSettings.Apply(m_TextureID, m_TextureDimension, m_MipMap);
    m_IsUploaded = true;

    if (!m_IsPowerOfTwo)
    {
        // Worked out before the flag is set on the next line; in the other order a first upload
        // would never ask for creation.
        const uint8_t createSecondary = (reload || !m_IsSecondaryUploaded) ? 1 : 0;
        m_IsSecondaryUploaded = true;
        device->UploadTexture2D(m_SecondaryTextureID, m_TextureDimension, padded, m_GLWidth, m_GLHeight,
                                m_TextureFormat, mipCount, createSecondary, limit, m_LightmapFormat);
        m_TextureSettings.Apply(m_SecondaryTextureID, m_TextureDimension, m_MipMap);
    }

    // Once the device has the pixels, an unreadable texture gives up its copy in memory. The early
    // returns above skip this, so without a device, or when the scaled copies could not be
    // allocated, the pixels stay.
    if (!m_IsReadable)
    {
        std::free(m_ImageData);
        m_ImageData = nullptr;
        m_CompleteImageSize = 0;
    }
}

void Texture2D::UpdateImageDataAndMipMaps()
{
    RebuildMipMaps();
    UploadTexture(false);
}

void Texture2D::UpdateImageData()
{
    UploadTexture(false);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // The flags are set before the upload because UploadTexture frees the storage according to
    // m_IsReadable. Pixels made by a script may exist in no file, so m_IsUnreloadable keeps
    // ReloadToGfxDevice from trying to read them back.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // Block formats skip the rebuild, which would just log an error. Passing false also keeps mip
    // levels that were written by hand through SetPixels or SetPixels32.
    if (updateMipmaps && !IsCompressedTextureFormat(m_TextureFormat))
        UpdateImageDataAndMipMaps();
    else
        UpdateImageData();
}

void Texture2D::ApplySettings()
{
    m_TextureSettings.Apply(m_TextureID, GetDimension(), m_MipMap);
    if (m_IsSecondaryUploaded)
        m_TextureSettings.Apply(m_SecondaryTextureID, GetDimension(), m_MipMap);
    NotifyTexEnvsOfMipBias();
}

void Texture2D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // In modes 0 and 4 a texture without storage is passed over quietly, where UploadTexture would
    // log an error. With the 2 bit set, one that is already uploaded is not sent again.
    if (((mode == 0 || mode == 4) && m_ImageData == nullptr) || ((mode & 2) != 0 && m_IsUploaded))
        return;
    UploadTexture(false);
}

void Texture2D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_ImageData != nullptr || m_IsReadable)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            if (m_IsUploaded)
                device->DeleteTexture(m_TextureID);
            if (m_IsSecondaryUploaded)
                device->DeleteTexture(GetTextureID());
        }
        // The uploaded flags are still set after the deletions above, so passing true is what
        // makes the device create the textures again.
        UploadTexture(true);
        return;
    }
    // The pixels were dropped after upload: read them again from the file,
    // keeping the sampler settings a script may have changed since.
    const GLTextureSettings settings = m_TextureSettings;
    GetPersistentManager().ReloadFromDisk(this);
    m_TextureSettings = settings;
    // Restoring the member alone would not reach the device, so the settings are applied again to
    // its textures.
    ApplySettings();
}

// ---------------------------------------------------------------- upload queue

Mutex& Texture2D::GetUploadQueueMutex()
{
    // Built on first use, which C++ makes safe between threads, so it exists whichever caller
    // comes first. It guards gUploadQueue, gUploadBatch and gUploading together.
    static Mutex mutex;
    return mutex;
}

size_t Texture2D::GetUploadQueueSize()
{
    Mutex::AutoLock lock(GetUploadQueueMutex());
    // Textures in a batch that is being uploaded have left the queue and are not counted.
    return gUploadQueue.size();
}

void Texture2D::PostLoadOnLoadingThread()
{
    {
        // The inner block ends the lock before the sleep below; sleeping while holding it would
        // keep the main thread from the queue it is meant to reach. The queue holds plain pointers
        // and owns nothing, which is why the destructor must take itself out.
        Mutex::AutoLock lock(GetUploadQueueMutex());
        gUploadQueue.push_back(this);
    }
    // Gives the main thread a chance at the queue; objects the main thread
    // reads itself do not wait.
    if (!IsMainThread())
        Thread::Sleep(0.001);
}

void Texture2D::DequeueUpload()
{
    Mutex& mutex = GetUploadQueueMutex();
    Mutex::AutoLock lock(mutex);
    gUploadQueue.erase(std::remove(gUploadQueue.begin(), gUploadQueue.end(), this), gUploadQueue.end());
    // The entry is nulled, not erased, because IntegrateLoadedTextures walks the batch by index
    // and a shift would make it skip a texture.
    if (gUploadBatch != nullptr)
        std::replace(gUploadBatch->begin(), gUploadBatch->end(), this, static_cast<Texture2D*>(nullptr));
    // Another thread can only get here while the main thread uploads this
    // very texture from an unlocked batch: wait until it is done.
    while (gUploading == this)
    {
        // The lock has to be given up while waiting, since the main thread needs it to clear
        // gUploading. The loop ends with the lock held, as the AutoLock expects.
        mutex.Unlock();
        Thread::Sleep(0.0001);
        mutex.Lock();
    }
}

void Texture2D::IntegrateLoadedTextures()
{
    Mutex& mutex = GetUploadQueueMutex();
    mutex.Lock();
    std::vector<Texture2D*> batch;
    // Takes the whole queue at once, so textures queued during the uploads wait for the next call.
    batch.swap(gUploadQueue);
    int64_t bytes = 0;
    // Summed under the lock, so no counted texture can be destroyed meanwhile. Each adds the size
    // of one image, whatever its image count: a 256 x 256 ARGB32 texture without mips adds 262144
    // and alone leaves the queue unlocked, while a 1024 x 1024 one adds 4194304 and keeps it
    // locked.
    for (Texture2D* texture : batch)
        bytes += texture->m_CompleteImageSize;
    const bool keepLocked = bytes > kLockedUploadBytes;
    // Published before the lock is released, so that a texture destroyed from then on finds its
    // entry in the batch.
    gUploadBatch = &batch;
    if (!keepLocked)
        mutex.Unlock();

    for (size_t i = 0; i < batch.size(); ++i)
    {
        Texture2D* texture;
        if (keepLocked)
        {
            texture = batch[i];
        }
        else
        {
            Mutex::AutoLock lock(mutex);
            // Reading the entry and naming it in gUploading happen under one lock. A texture being
            // destroyed has therefore either nulled its entry already, or sees itself named and
            // waits in DequeueUpload.
            texture = batch[i];
            gUploading = texture;
        }
        if (texture != nullptr && texture->m_ImageData != nullptr)
            texture->UploadTexture(false);
        if (!keepLocked)
        {
            Mutex::AutoLock lock(mutex);
            gUploading = nullptr;
        }
    }

    // The batch is a local vector, so gUploadBatch must be cleared under the lock before it goes
    // out of scope; DequeueUpload would otherwise follow a dangling pointer.
    if (!keepLocked)
        mutex.Lock();
    gUploadBatch = nullptr;
    mutex.Unlock();
}

// ---------------------------------------------------------------- pixel access

namespace
{
bool gScreenReadAllowed = true;
}

bool IsScreenReadAllowed()
{
    return gScreenReadAllowed;
}

void SetScreenReadAllowed(bool allowed)
{
    gScreenReadAllowed = allowed;
}

bool Texture2D::CheckReadable() const
{
    // What counts is whether the storage exists, not the flag: a texture marked unreadable passes
    // until an upload drops its pixels. The flag just picks the message.
    if (m_ImageData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorString(FormatString("Texture '%s' has no data", GetName()));
    else
        ErrorString(FormatString(kNotReadableMessage, GetName()));
    return false;
}

ColorRGBAf Texture2D::GetPixel(int frame, int x, int y) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckReadable())
        return white;
    if (frame < 0 || frame >= m_ImageCount)
    {
        ErrorString(FormatString("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return white;
    }
    // Just the frame is checked here. Coordinates outside the image are passed on with the wrap
    // mode, and the size used is the stored one, not the rounded device size.
    return ColorRGBA32ToRGBAf(GetImagePixel(GetLevelData(frame, 0), m_Width, m_Height, m_TextureFormat,
                                            TextureWrapMode(m_TextureSettings.m_WrapMode), x, y));
}

ColorRGBAf Texture2D::GetPixelBilinear(int frame, float u, float v) const
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckReadable())
        return white;
    if (frame < 0 || frame >= m_ImageCount)
    {
        ErrorString(FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                                 m_ImageCount - 1));
        return white;
    }
    return GetImagePixelBilinear(GetLevelData(frame, 0), m_Width, m_Height, m_TextureFormat,
                                 TextureWrapMode(m_TextureSettings.m_WrapMode), u, v);
}

void Texture2D::SetPixel(int frame, int x, int y, const ColorRGBAf& colour)
{
    if (!CheckReadable())
        return;
    if (frame < 0 || frame >= m_ImageCount)
    {
        ErrorString(FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return;
    }
    ImageReference image;
    if (!GetImageReference(&image, frame, 0))
    {
        // CheckReadable has already ruled out missing storage, so a block format is the reason to
        // expect here.
        if (IsCompressedTextureFormat(m_TextureFormat))
            ErrorString("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8");
        else
            ErrorString("Unable to retrieve image reference");
        return;
    }
    // Changes level 0 in memory and nothing else: lower levels and the device texture keep their
    // old contents until Apply.
    SetImagePixel(image.GetImageData(), m_Width, m_Height, m_TextureFormat, x, y,
                  TextureWrapMode(m_TextureSettings.m_WrapMode), colour);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int frame) const
{
    // An empty block succeeds before any other check, even on a texture that is not readable.
    // Otherwise out must have room for width * height colours, as no size is passed with it.
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mipLevel < 0 || mipLevel >= CountStorageMipLevels())
    {
        ErrorString("Invalid mip level");
        return false;
    }
    if (frame < 0 || frame >= m_ImageCount)
    {
        ErrorString(FormatString("GetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return false;
    }
    return GetImagePixelBlock(GetLevelData(frame, mipLevel), LevelSize(m_Width, mipLevel), LevelSize(m_Height, mipLevel),
                              m_TextureFormat, x, y, width, height, out);
}

void Texture2D::SetPixels(int x, int y, int width, int height, const ColorRGBAf* colours, int colourCount,
                          int mipLevel, int frame)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckReadable())
        return;
    if (mipLevel < 0 || mipLevel >= CountStorageMipLevels())
    {
        ErrorString("Invalid mip level");
        return;
    }
    if (frame < 0 || frame >= m_ImageCount)
    {
        ErrorString(FormatString("SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1));
        return;
    }
    // Writes a single level of a single image. To keep a hand-written lower level, Apply must then
    // be called without updating the mipmaps, as RebuildMipMaps runs over the whole chain.
    SetImagePixelBlock(GetLevelData(frame, mipLevel), LevelSize(m_Width, mipLevel), LevelSize(m_Height, mipLevel),
                       m_TextureFormat, x, y, width, height, colours, colourCount);
}

bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* out, ImageBlitDestination destinationKind) const
{
    if (m_ImageData == nullptr)
        return false;
    if (mipLevel < 0 || mipLevel >= CountStorageMipLevels())
    {
        ErrorString("Invalid mip level");
        return false;
    }
    const int width = LevelSize(m_Width, mipLevel);
    const int height = LevelSize(m_Height, mipLevel);
    // A view over the caller's memory with 4 bytes a pixel, so the blit writes straight into out,
    // which must hold the whole level.
    ImageReference destination(width, height, width * 4, kTexFormatRGBA32, out);
    ImageReference level;
    // Missing storage was ruled out above, so this fails just for block formats, which are decoded
    // below instead. Only image 0 is read.
    if (GetImageReference(&level, 0, mipLevel))
    {
        BlitImage(destination, level, kImageBlitNoScaling, destinationKind);
        return true;
    }
    if (!IsCompressedTextureFormat(m_TextureFormat))
        return false;
    DecodeLevel(m_TextureFormat, GetLevelData(0, mipLevel), width, height, out);
    return true;
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colours, int colourCount)
{
    if (mipLevel < 0 || mipLevel >= CountStorageMipLevels())
    {
        ErrorString("Invalid mip level");
        return;
    }
    ImageReference level;
    // Also covers missing storage and block formats, both of which end the call without a message.
    if (!GetImageReference(&level, 0, mipLevel))
        return;
    // The whole level must be supplied: level 1 of a 64 x 32 texture needs 32 * 16 = 512 colours.
    // Extra colours are ignored.
    const int64_t needed = int64_t(level.GetWidth()) * level.GetHeight();
    if (colourCount < needed)
    {
        ErrorString(FormatString("SetPixels32 needs %lld colours for mip level %d, it was given %d",
                                 (long long)needed, mipLevel, colourCount));
        return;
    }
    // The cast is there because the view takes a writable pointer; this one serves as the blit's
    // source.
    ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                          const_cast<ColorRGBA32*>(colours));
    BlitImage(level, source, kImageBlitNoScaling);
}

void Texture2D::ReadPixels(int frame, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMipMaps)
{
    if (frame < 0 || frame >= m_ImageCount)
    {
        ErrorString(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", frame,
                                 m_ImageCount - 1));
        return;
    }
    if (!IsReadbackFormat(m_TextureFormat))
    {
        ErrorString(kUnsupportedReadbackFormat);
        return;
    }
    ImageReference image;
    if (!GetImageReference(&image, frame, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // With no colour surface active, the rectangle counts from the window's origin, so that is
    // added before any clipping.
    if (device->GetActiveColorSurface() == nullptr && gTexture2DHooks.getWindowRect != nullptr)
    {
        const Rectf window = gTexture2DHooks.getWindowRect();
        x += int(window.x);
        y += int(window.y);
    }
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Columns and rows that would land left of or below the texture are
    // left out, as those beyond its far edges are.
    if (destX < 0)
    {
        // The source start moves along with the cut, so the remaining columns land where they
        // would have without it. With x 0, width 20 and destX -4, the width becomes 16, x becomes
        // 4 and destX 0; destX must be cleared last, as both steps use it.
        width += destX;
        x -= destX;
        destX = 0;
    }
    if (destY < 0)
    {
        height += destY;
        y -= destY;
        destY = 0;
    }
    // Added in 64 bits so that a huge width cannot overflow. On a 64-pixel-wide texture, destX 50
    // and width 20 leave 14 columns.
    if (int64_t(destX) + width > m_Width)
        width = m_Width - destX;
    if (int64_t(destY) + height > m_Height)
        height = m_Height - destY;
    // Clipping can take a size below zero, for instance when destX lies beyond the right edge, and
    // nothing is read then.
    if (width <= 0 || height <= 0)
        return;

    device->ReadbackImage(image, x, y, width, height, destX, destY);
    if (flip)
    {
        // Just the rectangle that was read is turned over; the rest of the image keeps its rows.
        ImageReference read = GetSubImage(image, destX, destY, width, height);
        FlipImageVertically(read);
    }
    if (rebuildMipMaps && m_MipMap)
        RebuildMipMaps();
}

bool Texture2D::ResizeFromScript(int width, int height, TextureFormat format, bool mipMaps)
{
    if (!m_IsReadable)
    {
        ErrorString("Texture is not readable.");
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", this);
        return false;
    }
    // The old pixels and device textures are released, not rescaled: the result starts zeroed,
    // with a single image. A size that InitTexture refuses leaves the texture as it was.
    return InitTexture(width, height, format, mipMaps ? kTextureInitMipMaps : 0, 1);
}

bool Texture2D::EncodeToPNG(std::vector<uint8_t>& out) const
{
    if (!IsReadbackFormat(m_TextureFormat))
    {
        ErrorString(kUnsupportedReadbackFormat);
        return false;
    }
    ImageReference image;
    // Encodes level 0 of image 0 from memory, so pixels set but not yet applied are included.
    if (!GetImageReference(&image, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return false;
    }
    if (!EncodePNG(image, out))
    {
        ErrorString("Failed to encode to PNG");
        return false;
    }
    return true;
}

bool Texture2D::ExtractImage(ImageReference* image, int imageIndex) const
{
    return image != nullptr && ExtractImageInternal(*image, true, imageIndex);
}

bool Texture2D::ExtractImageInternal(ImageReference& destination, bool scale, int frame) const
{
    if (m_ImageData == nullptr)
    {
        ErrorString("Texture is not accessible.");
        return false;
    }
    if (frame < 0 || frame >= m_ImageCount)
        return false;
    // Shared by ExtractImage and the copies made in UploadTexture. Starting from the stored level
    // nearest the target size keeps the stretch small.
    const int level = SelectMipLevelForSize(destination.GetWidth(), destination.GetHeight());
    const int width = LevelSize(m_Width, level);
    const int height = LevelSize(m_Height, level);

    // Owns the decoded pixels that source views, so it is declared out here to live until the
    // blits below are done.
    std::unique_ptr<Image> decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        decoded.reset(new Image(width, height, kTexFormatRGBA32));
        // The image's own allocation can fail, and decoding would then write through a null
        // pointer.
        if (decoded->GetImageData() == nullptr)
            return false;
        DecodeLevel(m_TextureFormat, GetLevelData(frame, level), width, height,
                    reinterpret_cast<ColorRGBA32*>(decoded->GetImageData()));
        source = *decoded;
    }
    else
    {
        GetImageReference(&source, frame, level);
    }

    if (scale)
    {
        BlitImage(destination, source, kImageBlitBilinear);
    }
    else
    {
        // Copies the level at its own size. PadImageEdges is given that size to tell where the
        // real pixels end and the area to fill begins, such as columns 50 to 63 when a 50 x 32
        // level goes into 64 x 32.
        BlitImage(destination, source, kImageBlitNoScaling);
        PadImageEdges(destination, width, height);
    }
    return true;
}
