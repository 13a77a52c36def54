#pragma once
// A texture whose pixels live in system memory (one or more images, each
// with an optional mip chain) and are mirrored into a device texture; the
// base of cube maps and volume textures, which change only the size rules
// and the upload. Sizes that are not powers of two upload as a scaled and a
// padded power-of-two copy. Main thread only, except that the loading
// thread queues finished textures for upload.
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Mutex;

// InitTexture flags.
enum
{
    kTextureInitMipMaps = 1,
    // The caller has released the previous storage and device textures.
    kTextureInitKeepPrevious = 4,
};

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    Texture2D(BaseAllocator* allocator, int mode);
    ~Texture2D() override;

    // Texture operations.
    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* image, int imageIndex) const override;
    TextureID GetTextureID() const override { return m_IsSecondaryUploaded ? m_SecondaryTextureID : m_TextureID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToGfxDevice() override;

    // Operations Texture2D adds, in slot order.
    virtual void UploadTexture(bool reload);
    // Sizes above 10000 or negative, and invalid formats, are refused with a
    // message and leave the texture unchanged; a storage size that does not
    // fit 32 bits is refused silently.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount);
    // Rebuilds the mip chains, then uploads.
    virtual void UpdateImageDataAndMipMaps();
    virtual void UpdateImageData();

    void PostLoad(int mode) override;
    // Queues the texture for upload on the main thread.
    void PostLoadOnLoadingThread() override;
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Storage and device textures released.
    void DestroyTexture();
    // A script's Apply: uploads, rebuilding the mip chains first when asked
    // and the format is uncompressed; dropping readability also keeps a
    // device reload from reading the texture again.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // The view of one level; false without storage or for block formats.
    // Frame and level are the caller's to check.
    bool GetImageReference(ImageReference* image, int frame, int mipLevel) const;
    int CountMipmaps() const;
    void RebuildMipMaps();

    // Pixel access. None of it uploads: Apply does.
    bool CheckReadable() const;
    ColorRGBAf GetPixel(int frame, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int frame, float u, float v) const;
    void SetPixel(int frame, int x, int y, const ColorRGBAf& colour);
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int frame = 0) const;
    void SetPixels(int x, int y, int width, int height, const ColorRGBAf* colours, int colourCount, int mipLevel,
                   int frame = 0);
    // out receives the level's width x height colours; destinationKind says
    // what memory it is (BlitImage).
    bool GetPixels32(int mipLevel, ColorRGBA32* out,
                     ImageBlitDestination destinationKind = kImageBlitIntoMemoryInUse) const;
    // Refuses (with an error) fewer colours than the level holds.
    void SetPixels32(int mipLevel, const ColorRGBA32* colours, int colourCount);
    // Copies a rectangle of the current render target (the screen, offset by
    // the window rectangle, when no render texture is active) into level 0.
    void ReadPixels(int frame, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipMaps);
    bool ResizeFromScript(int width, int height, TextureFormat format, bool mipMaps);
    bool EncodeToPNG(std::vector<uint8_t>& out) const;
    // The frame's pixels into the destination: the nearest mip level,
    // bilinearly scaled with `scale`, else copied and padded at the edges.
    bool ExtractImageInternal(ImageReference& destination, bool scale, int frame) const;

    uint8_t* GetRawImageData() { return m_ImageData; }
    const uint8_t* GetRawImageData() const { return m_ImageData; }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // False for a downloaded texture whose pixels scripts may not read.
    bool IsReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool IsSecondaryUploaded() const { return m_IsSecondaryUploaded; }
    TextureID GetPrimaryTextureID() const { return m_TextureID; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTextureID; }
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }

    // Drains the upload queue on the main thread. Above 524,288 queued bytes
    // the queue stays locked while the batch uploads, so that the loading
    // thread cannot queue more meanwhile.
    static void IntegrateLoadedTextures();
    // The lock of the upload queue.
    static Mutex& GetUploadQueueMutex();
    static size_t GetUploadQueueSize();

protected:
    // The image storage: imageCount images of completeImageSize bytes back
    // to back, then the spare bytes; false when the size does not fit.
    bool AllocateImageData(int64_t completeImageSize, int imageCount);
    // glWidth, glHeight, the texel size and the power-of-two flag from the size.
    void UpdateDerivedSizes();
    // Whether the storage sizes agree with the size, format and mip flag;
    // the reader and the initialisation share the rule.
    int64_t ExpectedCompleteImageSize() const;
    // The source level nearest to a destination size: the difference of
    // their power-of-two logarithms, within the storage's chain.
    int SelectMipLevelForSize(int width, int height) const;
    // The level range checks of the pixel access share this.
    int CountStorageMipLevels() const;
    // The data of one level of one frame.
    uint8_t* GetLevelData(int frame, int mipLevel) const;

    uint8_t* m_ImageData;
    int m_Width;
    int m_Height;
    TextureFormat m_TextureFormat;
    int m_CompleteImageSize;
    TextureID m_SecondaryTextureID;
    int m_ImageCount;
    int m_TextureDimension;
    int m_GLWidth;
    int m_GLHeight;
    bool m_MipMap;
    bool m_IsPowerOfTwo;
    bool m_IsUploaded;
    bool m_IsSecondaryUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;

private:
    template<class TransferFunction> void TransferImageData(TransferFunction& transfer);
    void ReadImageData(BinaryStreamReader& transfer);
    void DequeueUpload();
};

// The window rectangle a screen read-back is offset by; the render area
// installs it at start-up. Null reads the screen at (0, 0).
struct Texture2DHooks
{
    Rectf (*getWindowRect)();
};
// Returns the previous hooks.
Texture2DHooks SetTexture2DHooks(const Texture2DHooks& hooks);

// Scripts may read the screen back until a texture downloaded without
// authorisation has been drawn; true at start.
bool IsScreenReadAllowed();
void SetScreenReadAllowed(bool allowed);

// The next power of two at or above the value (1 for values below 2).
int NextPowerOfTwo(int value);
// Above 0 and a power of two.
bool IsPowerOfTwoSize(int value);

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", 1);
    transfer.Transfer(m_MipMap, "m_MipMap", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    TransferImageData(transfer);
}
