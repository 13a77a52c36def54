// Texture2D, Cubemap and Texture3D without GL: the serialized form, the
// size rules, what uploads ask of the device (a recording device), the
// upload queue with a loading thread, and the pixel access.
#include "Runtime/Graphics/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Holds a texture of this class or of a derived one. The deleter takes an Object*, so a Cubemap or
// Texture3D handed over with release() is destroyed the same way. A function pointer deleter has
// no usable default, so it must be passed at each construction.
typedef std::unique_ptr<Texture2D, void (*)(Object*)> TexturePtr;

// Gives a test a texture that exists but has no storage yet: GetRawImageData is null until
// InitTexture or a read supplies pixels. The result goes through DestroySingleObject when it
// leaves scope, so a test must not destroy it itself.
template<class T = Texture2D>
std::unique_ptr<T, void (*)(Object*)> Make()
{
    T* texture = Object::Produce<T>();
    texture->Reset();
    return std::unique_ptr<T, void (*)(Object*)>(texture, &DestroySingleObject);
}

// A recording device that also keeps what each 2D upload was given and
// whether the upload queue was locked by the uploading thread meanwhile.
class UploadRecordingDevice : public RecordingGfxDevice
{
public:
    // One 2D upload as the device saw it. The device call passes a bare pointer, so the pixels are
    // copied here to be looked at after the call.
    struct Upload
    {
        TextureID texture;
        // Here create holds the upload flags as passed, and the tests read 1 as a texture made
        // anew and 0 as an update of one that exists. Adding or reordering members shifts the
        // brace initialiser in UploadTexture2D, which fills them by position.
        int width, height, format, mipCount, create, skip;
        std::vector<uint8_t> level0;
        bool queueLocked;
    };

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, uint8_t uploadFlags, int skipMipLevels, int lightmapFormat) override
    {
        // The base class writes the call as text, which Called searches, while the code below
        // keeps the values. Both records describe the same upload, but ClearCalls empties only the
        // text.
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, width, height, format, mipCount, uploadFlags,
                                            skipMipLevels, lightmapFormat);
        Upload upload = { texture, width, height, format, mipCount, uploadFlags, skipMipLevels, {}, false };
        // The size of the first level alone, not of the whole chain. A 16 x 8 DXT1 upload has 4 x
        // 2 blocks of 8 bytes, so 64 bytes are kept.
        const size_t bytes = size_t(GetTextureImageSize(width, height, format));
        upload.level0.assign(data, data + bytes);
        // IsLocked answers for other threads: ask from one.
        std::thread probe([&upload] { upload.queueLocked = Texture2D::GetUploadQueueMutex().IsLocked(); });
        // The probe writes into the local upload through a reference, so it has to finish before
        // the copy on the next line. A std::thread destroyed while still joinable would also end
        // the program.
        probe.join();
        uploads.push_back(upload);
    }

    // In call order, so a scaled copy comes before its padded copy. The list grows over the whole
    // test, and a test that wants only the latest uploads has to clear it.
    std::vector<Upload> uploads;
};

// Puts the recording device in place of the real one for the length of a test and restores the
// global state that the tests change. Textures are locals of the test body, so they are gone
// before TearDown takes the device away.
class Texture2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scope.reset(new ScopedGfxDevice(m_Device));
        // The capability flag is global and depends on the machine. It is forced on so that cube
        // maps take their upload path here, and the old value is put back in TearDown.
        m_HadCubeTextures = gGraphicsCaps.hasCubeTextures;
        gGraphicsCaps.hasCubeTextures = true;
    }
    void TearDown() override
    {
        gGraphicsCaps.hasCubeTextures = m_HadCubeTextures;
        m_Scope.reset();
        // The limit is global too. Without this reset the 2 set by the master limit test would
        // turn up as skipped levels in the tests that follow.
        SetMasterTextureLimit(0, false);
    }

    // True if a recorded call starts with the given text. A bare name such as "UploadTextureCube"
    // matches whatever the arguments are, while a text with its closing parenthesis pins the
    // arguments: "DeleteTexture(5)" does not match a call for texture 50.
    bool Called(const std::string& call) const
    {
        for (const std::string& recorded : m_Device.Calls())
            if (recorded.compare(0, call.size(), call) == 0)
                return true;
        return false;
    }

    // Declared before m_Scope, which is built from it, so that the device outlives the scope even
    // if TearDown did not reset it.
    UploadRecordingDevice m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    bool m_HadCubeTextures = false;
};

// ---------------------------------------------------------------- serialized form

// The stored bytes of a 2 x 2 RGBA32 texture named "Tiles" without mip maps.
std::vector<uint8_t> HandLaidTexture(int width = 2, int height = 2, int completeSize = 16, int format = 4,
                                     int imageCount = 1, int dataBytes = 16)
{
    // The fields follow the order that TypeTreeFieldsInOrderWithTheirFlags expects, and a new
    // serialized field has to be added to both. The parameters are written as given and not
    // checked against each other, which is how the tests make inconsistent records.
    std::vector<uint8_t> bytes;
    AppendString(bytes, "Tiles");
    AppendWord(bytes, uint32_t(width));
    AppendWord(bytes, uint32_t(height));
    AppendWord(bytes, uint32_t(completeSize));
    AppendWord(bytes, uint32_t(format));
    bytes.push_back(0);  // m_MipMap
    bytes.push_back(1);  // m_IsReadable
    bytes.push_back(1);  // m_ReadAllowed
    // Three one-byte bools stand before this, so one byte more brings the next int back to a
    // multiple of four.
    bytes.push_back(0);  // alignment
    AppendWord(bytes, uint32_t(imageCount));
    AppendWord(bytes, 2);  // m_TextureDimension
    AppendWord(bytes, 2);  // m_FilterMode
    AppendWord(bytes, 3);  // m_Aniso
    const float bias = -0.5f;
    uint32_t biasBits;
    // Copies the bit pattern, as the file stores the float itself: -0.5f becomes the word
    // 0xBF000000. A cast would convert the value instead.
    std::memcpy(&biasBits, &bias, 4);
    AppendWord(bytes, biasBits);
    AppendWord(bytes, 1);  // m_WrapMode
    AppendWord(bytes, 0);  // m_LightmapFormat
    AppendWord(bytes, uint32_t(dataBytes));
    // Neighbouring bytes differ, so a shift by one shows: byte 5 is 5 * 13 + 1 = 66 and byte 6 is
    // 79. The bound of 4096 keeps a huge declared count from being built in memory, so above it
    // the record holds fewer bytes than it declares.
    for (int i = 0; i < dataBytes && i < 4096; ++i)
        bytes.push_back(uint8_t(i * 13 + 1));
    // Pads the record as a whole to a multiple of four. The padding is not part of the declared
    // byte count.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// Guards the stored layout. A field that is renamed, moved, retyped or given another alignment
// changes how existing data is read, so a failure here means a change of format and not just of
// this table.
TEST(Texture2DSerialization, TypeTreeFieldsInOrderWithTheirFlags)
{
    TexturePtr texture = Make();
    TypeTree tree;
    GenerateTypeTree(*texture, tree);
    EXPECT_EQ(tree.m_Type, "Texture2D");
    EXPECT_EQ(tree.m_Name, "Base");
    struct Field
    {
        const char* name;
        const char* type;
        int metaFlag;
    };
    const Field fields[] = {
        { "m_Name", "string", 1 },         { "m_Width", "int", 16 },       { "m_Height", "int", 16 },
        { "m_CompleteImageSize", "int", 16 }, { "m_TextureFormat", "int", 1 }, { "m_MipMap", "bool", 16 },
        { "m_IsReadable", "bool", 0 },     { "m_ReadAllowed", "bool", 16 }, { "m_ImageCount", "int", 16 },
        { "m_TextureDimension", "int", 1 }, { "m_TextureSettings", "GLTextureSettings", 0 },
        { "m_LightmapFormat", "int", 0 },  { "image data", "TypelessData", 1 },
    };
    // Must stop the test on a mismatch: the loop runs over the children but indexes the table, so
    // an extra child would read past its end.
    ASSERT_EQ(tree.m_Children.size(), sizeof(fields) / sizeof(fields[0]));
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, fields[i].name);
        EXPECT_EQ(child.m_Type, fields[i].type) << fields[i].name;
        // Only the low five bits are compared, and higher bits may change without failing here.
        // The table's values 1 and 16 both fall inside the mask.
        EXPECT_EQ(child.m_MetaFlag & 0x1F, fields[i].metaFlag) << fields[i].name;
        ++i;
    }
    // The settings are a nested type whose members are not in the table, so one of them is looked
    // up by its dotted path to show that the nesting is there.
    const TypeTree* settings = FindTypeTreeByPath(tree, "m_TextureSettings.m_MipBias");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_Type, "float");
}

TEST(Texture2DSerialization, ReadsAndWritesTheStoredBytesExactly)
{
    const std::vector<uint8_t> stored = HandLaidTexture();
    // The read gets a copy, so that the original bytes stay untouched for the comparison at the
    // end.
    std::vector<uint8_t> input = stored;
    TexturePtr texture = Make();
    ReadObjectFromVector(*texture, input);
    EXPECT_STREQ(texture->GetName(), "Tiles");
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(texture->GetFilterMode(), 2);
    EXPECT_EQ(texture->GetAnisoLevel(), 3);
    EXPECT_EQ(texture->GetMipMapBias(), -0.5f);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    ASSERT_NE(texture->GetRawImageData(), nullptr);
    // Byte 5 is 66 by the rule in HandLaidTexture, which shows that the pixels start right after
    // their count and not a few bytes off.
    EXPECT_EQ(texture->GetRawImageData()[5], uint8_t(5 * 13 + 1));
    EXPECT_EQ(texture->GetGLWidth(), 2);
    // One texel of a texture two wide is 1 / 2 of the coordinate range.
    EXPECT_EQ(texture->GetTexelSize().x, 0.5f);

    std::vector<uint8_t> written;
    WriteObjectToVector(*texture, written);
    // Comparing whole vectors also covers the alignment bytes and the padding at the end, which
    // the getters above can't show.
    EXPECT_EQ(written, stored);
}

TEST(Texture2DSerialization, SizesTheFileGetsWrongAreRefused)
{
    // Each record is wrong in the way its text says. Some sums: 2 x 2 RGBA32 needs 2 * 2 * 4 = 16
    // bytes, so 12 and 20 are refused; two images need 32 bytes where 16 are given; and 0x10000000
    // images of 16 bytes make 2^32, which wraps to 0 in 32-bit arithmetic and must not pass for a
    // small size.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // 5 x 3 RGB24 with mip maps: 45 + 6 + 3 = 54 bytes... without: 45.
    const Case cases[] = {
        { "consistent", HandLaidTexture(), true },
        { "a 5 x 3 RGB24 level", HandLaidTexture(5, 3, 45, 3, 1, 45), true },
        { "stored size too small", HandLaidTexture(2, 2, 12, 4, 1, 12), false },
        { "stored size too large", HandLaidTexture(2, 2, 20, 4, 1, 20), false },
        { "fewer data bytes", HandLaidTexture(2, 2, 16, 4, 1, 12), false },
        { "more data bytes", HandLaidTexture(2, 2, 16, 4, 1, 20), false },
        { "a width no texture has", HandLaidTexture(20000, 2, 160000, 4, 1, 16), false },
        { "a negative height", HandLaidTexture(2, -2, 16, 4, 1, 16), false },
        { "an invalid format", HandLaidTexture(2, 2, 16, 99, 1, 16), false },
        { "no image", HandLaidTexture(2, 2, 16, 4, 0, 0), false },
        { "an image count that overflows", HandLaidTexture(2, 2, 16, 4, 0x10000000, 16), false },
        { "2 images, data of 1", HandLaidTexture(2, 2, 16, 4, 2, 16), false },
        // Images without pixels store no bytes: the count is bounded apart
        // from the data, else a short record asks the upload for billions.
        { "a 0 x 3 texture of 1 image", HandLaidTexture(0, 3, 0, 4, 1, 0), true },
        { "a 0 x 0 texture of 6 images", HandLaidTexture(0, 0, 0, 4, 6, 0), true },
        { "a 0 x 3 texture of 7 images", HandLaidTexture(0, 3, 0, 4, 7, 0), false },
        { "a 3 x 0 texture of 50331648 images", HandLaidTexture(3, 0, 0, 34, 0x3000000, 0), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::vector<uint8_t> input = c.bytes;
        TexturePtr texture = Make();
        ReadObjectFromVector(*texture, input);
        // Accepted means that storage exists, even for the records without pixels: a 0 x 3 texture
        // has a complete size of 0 and still a non-null pointer.
        EXPECT_EQ(texture->GetRawImageData() != nullptr, c.accepted);
        EXPECT_EQ(log.Contains("is refused"), !c.accepted);
        if (!c.accepted)
        {
            // A refused record leaves an empty texture and not just a missing buffer. If the sizes
            // from the file stayed, later code could trust a width and height that no pixels stand
            // behind.
            EXPECT_EQ(texture->GetDataWidth(), 0);
            EXPECT_EQ(texture->GetDataHeight(), 0);
            EXPECT_EQ(texture->GetCompleteImageSize(), 0);
        }
    }
}

// ---------------------------------------------------------------- size rules

TEST(Texture2DInit, SizesFormatsAndStorage)
{
    // A null message stands for no log entry at all, which covers both success and the refusals
    // that stay silent. The complete size is checked only for accepted rows.
    struct Case
    {
        int width, height, format, flags, images;
        bool ok;
        const char* message;
        int completeSize;
    };
    // The side limit of 10000 is inclusive. The complete size counts one image with its levels: 4
    // x 4 RGBA32 gives 64 + 16 + 4 = 84, and 8 x 8 DXT5 is four blocks of 16 bytes, so 64 although
    // two images are asked for. The large float case takes 10000 * 10000 * 16 = 1.6 billion bytes
    // per image, and two images no longer fit a signed 32-bit size.
    const Case cases[] = {
        { 10000, 1, kTexFormatAlpha8, 0, 1, true, nullptr, 10000 },
        { 10001, 1, kTexFormatAlpha8, 0, 1, false, "Texture has out of range widht / height", 0 },
        { 1, 10001, kTexFormatAlpha8, 0, 1, false, "Texture has out of range widht / height", 0 },
        { -1, 4, kTexFormatAlpha8, 0, 1, false, "Texture has out of range widht / height", 0 },
        { 4, -1, kTexFormatAlpha8, 0, 1, false, "Texture has out of range widht / height", 0 },
        { 4, 4, 0, 0, 1, false, "TextureFormat is invalid!", 0 },
        { 4, 4, 21, 0, 1, false, "TextureFormat is invalid!", 0 },
        { 4, 4, kTexFormatRGBA32, kTextureInitMipMaps, 1, true, nullptr, 64 + 16 + 4 },
        { 100, 60, kTexFormatRGB24, 0, 1, true, nullptr, 18000 },
        { 10000, 10000, kTexFormatRGBAFloat, 0, 2, false, nullptr, 0 },  // 3.2 GB: beyond 32 bits, no message
        { 8, 8, kTexFormatDXT5, 0, 2, true, nullptr, 64 },
        { 0, 5, kTexFormatRGBA32, 0, 6, true, nullptr, 0 },
        { 0, 5, kTexFormatRGBA32, 0, 7, false, nullptr, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        TexturePtr texture = Make();
        // Gives the texture a known state first, so that the checks after a refusal can tell "left
        // as it was" from "emptied".
        ASSERT_TRUE(texture->InitTexture(3, 3, kTexFormatRGB24, 0, 1));
        // Starts after the first InitTexture, so the counts below belong to the tested call alone.
        LogCapture log;
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, c.flags, c.images), c.ok);
        if (c.message != nullptr)
        {
            // An assert and not an expectation, because the next lines take the first entry and
            // there may be none.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
            EXPECT_EQ(log.Entries()[0].file, "Runtime/Graphics/Texture2D");
            EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u);
        }
        if (c.ok)
        {
            EXPECT_EQ(texture->GetCompleteImageSize(), c.completeSize);
            EXPECT_EQ(texture->GetImageCount(), c.images);
            // The device size rounds each side up to a power of two while the data size keeps what
            // was asked for: a width of 100 gives 128.
            EXPECT_EQ(texture->GetGLWidth(), NextPowerOfTwo(c.width));
        }
        else
        {
            // A refused size leaves the texture as it was.
            EXPECT_EQ(texture->GetDataWidth(), 3);
            EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
            EXPECT_NE(texture->GetRawImageData(), nullptr);
        }
    }
}

// The derived classes add rules of their own to those of Texture2D and log under their own file
// names, so the file tells which class refused.
TEST(Texture2DInit, CubeAndVolumeSizeRules)
{
    struct Case
    {
        bool cube;
        int width, height, depth;
        const char* message;
        const char* file;
    };
    // Each refused row breaks one rule. 64 x 32 has two powers of two and fails only for not being
    // square, 48 x 48 is square and fails only for its size, and a volume is checked on width,
    // height and depth in turn. A side of 0 does not count as a power of two here, unlike in a
    // plain 2D texture, which accepts it.
    const Case cases[] = {
        { true, 64, 64, 0, nullptr, nullptr },
        { true, 64, 32, 0, "Cubemap faces must be square", "Runtime/Graphics/CubemapTexture" },
        { true, 48, 48, 0, "Texture has non-power of two size", "Runtime/Graphics/CubemapTexture" },
        { false, 16, 8, 4, nullptr, nullptr },
        { false, 16, 8, 3, "Texture has non-power of two size", "Runtime/Graphics/Texture3D" },
        { false, 12, 8, 4, "Texture has non-power of two size", "Runtime/Graphics/Texture3D" },
        { false, 16, 0, 4, "Texture has non-power of two size", "Runtime/Graphics/Texture3D" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.cube ? "cube " : "volume ") << c.width << "x" << c.height);
        // Both branches have to give the same type. release() hands the object over without
        // destroying it, and the new pointer takes over the duty with the same deleter.
        TexturePtr texture = c.cube ? TexturePtr(Make<Cubemap>().release(), &DestroySingleObject)
                                    : TexturePtr(Make<Texture3D>().release(), &DestroySingleObject);
        LogCapture log;
        // The image count a cube map is given is not its business: always 6.
        const bool ok = texture->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, c.cube ? 1 : c.depth);
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message != nullptr)
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
            EXPECT_EQ(log.Entries()[0].file, c.file);
            // A refused texture has no image count or size worth checking, so the rest is for
            // accepted rows.
            continue;
        }
        // For a volume the image count is the depth. A cube map reports 6 although 1 was passed
        // in.
        EXPECT_EQ(texture->GetImageCount(), c.cube ? 6 : c.depth);
        EXPECT_EQ(texture->GetDimension(), c.cube ? kTexDimCUBE : kTexDim3D);
    }
}

// ---------------------------------------------------------------- uploads

TEST_F(Texture2DTest, OtherSizesUploadAScaledAndAPaddedCopy)
{
    // Neither 100 nor 60 is a power of two, so the device gets 128 x 64 twice: a copy stretched to
    // that size under the primary ID and one with the original pixels and a padded border under
    // the secondary ID.
    TexturePtr texture = Make();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGB24, kTextureInitMipMaps, 1));
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_FALSE(texture->IsPowerOfTwo());
    // Fills the whole chain, as the complete size includes the smaller levels.
    std::memset(texture->GetRawImageData(), 0x40, size_t(texture->GetCompleteImageSize()));
    m_Device.ClearCalls();
    texture->UploadTexture(false);

    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // These refer into the device's list and are valid only until it is cleared further down or
    // grows with another upload.
    const UploadRecordingDevice::Upload& scaled = m_Device.uploads[0];
    const UploadRecordingDevice::Upload& padded = m_Device.uploads[1];
    EXPECT_EQ(scaled.texture, texture->GetPrimaryTextureID());
    EXPECT_EQ(padded.texture, texture->GetSecondaryTextureID());
    for (const UploadRecordingDevice::Upload* upload : { &scaled, &padded })
    {
        EXPECT_EQ(upload->width, 128);
        EXPECT_EQ(upload->height, 64);
        EXPECT_EQ(upload->format, kTexFormatRGB24);
        // Counted from the device size: 128, 64, 32, 16, 8, 4, 2, 1 makes 8 levels. The storage of
        // 100 x 60 has only 7, so the last level can't come straight from it.
        EXPECT_EQ(upload->mipCount, 8);
        EXPECT_EQ(upload->create, 1);
    }
    // When there is a padded copy, the plain texture ID means that one and not the scaled one.
    EXPECT_EQ(texture->GetTextureID(), texture->GetSecondaryTextureID());
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(texture->IsSecondaryUploaded());
    // The texel size follows the device width of 128, since the padded copy is addressed by it. 1
    // / 100 would be wrong for it.
    EXPECT_EQ(texture->GetTexelSize().x, 1.0f / 128.0f);

    // Uploaded again: nothing is created anew.
    m_Device.uploads.clear();
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[0].create, 0);
    EXPECT_EQ(m_Device.uploads[1].create, 0);
}

// Blocks can't be stretched as they are, so the scaled copy is sent as RGBA32. Padding only adds
// whole blocks, so that copy keeps DXT1.
TEST_F(Texture2DTest, CompressedOtherSizesScaleToRGBA32AndPadTheirBlocks)
{
    TexturePtr texture = Make();
    ASSERT_TRUE(texture->InitTexture(12, 8, kTexFormatDXT1, 0, 1));
    std::memset(texture->GetRawImageData(), 0x5A, size_t(texture->GetCompleteImageSize()));
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[0].format, kTexFormatRGBA32);
    EXPECT_EQ(m_Device.uploads[1].format, kTexFormatDXT1);
    // 16 x 8: block rows of four blocks, three of them the source's.
    const std::vector<uint8_t>& blocks = m_Device.uploads[1].level0;
    ASSERT_EQ(blocks.size(), 64u);
    // A row of four DXT1 blocks takes 4 * 8 = 32 bytes. The source is three blocks wide, so in the
    // second row bytes 32 to 55 are 0x5A and bytes 56 to 63 are padding.
    for (int row = 0; row < 2; ++row)
        for (int block = 0; block < 4; ++block)
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(blocks[size_t(row * 32 + block * 8 + i)], block < 3 ? 0x5A : 0) << row << " " << block;
}

// A stored texture with a side of 0 holds no pixels, yet its levels are
// uploaded and read as one pixel wide or high: they read the storage's
// zeroed bytes (black), never past it.
TEST_F(Texture2DTest, TexturesWithASideOfZeroUploadAndReadBlack)
{
    // The table spans uncompressed and block formats and both ways to get such a texture, as the
    // storage is made on different paths. With InitTexture there are mip maps too.
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool stored;  // read from a record, else made by InitTexture with mip maps
    };
    const Case cases[] = {
        { 0, 3, kTexFormatRGBA32, true },   { 3, 0, kTexFormatRGBA32, true }, { 0, 1, kTexFormatAlpha8, true },
        { 5, 0, kTexFormatRGB24, true },    { 0, 7, kTexFormatRGB565, true }, { 0, 0, kTexFormatDXT1, true },
        { 0, 6, kTexFormatDXT5, true },     { 9, 0, kTexFormatETC1RGB, true }, { 0, 5, kTexFormatARGB4444, false },
        { 6, 0, kTexFormatPVRTC4RGBA, false }, { 0, 0, kTexFormatRGBA32, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        TexturePtr texture = Make();
        // Formats without a decoder say so.
        LogCapture log;
        if (c.stored)
        {
            // A complete size and a data count of 0 are what is consistent with a side of 0, so
            // the record has to be accepted.
            std::vector<uint8_t> input = HandLaidTexture(c.width, c.height, 0, c.format, 1, 0);
            ReadObjectFromVector(*texture, input);
            ASSERT_FALSE(log.Contains("is refused"));
        }
        else
        {
            ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, kTextureInitMipMaps, 1));
        }
        // The 0 is kept as the data size. Treating it as one pixel is left to the upload and to
        // the pixel reads.
        ASSERT_EQ(texture->GetDataWidth(), c.width);
        ASSERT_EQ(texture->GetDataHeight(), c.height);
        m_Device.uploads.clear();
        texture->UploadTexture(false);
        // Without this the loop below could pass by having nothing to check.
        ASSERT_FALSE(m_Device.uploads.empty());
        // Zero bytes, or a block format's zero blocks decoded: one colour.
        for (const UploadRecordingDevice::Upload& upload : m_Device.uploads)
        {
            const std::vector<uint8_t>& bytes = upload.level0;
            // A block format that arrives as RGBA32 went through a decoder, and zero blocks need
            // not decode to zero bytes. Such an upload is only required to be of one colour: byte
            // 6 is compared with byte 2, the same channel of the first pixel.
            const bool decoded = IsCompressedTextureFormat(c.format) && upload.format == kTexFormatRGBA32;
            ASSERT_FALSE(bytes.empty());
            for (size_t i = 0; i < bytes.size(); ++i)
                ASSERT_EQ(bytes[i], decoded ? bytes[i % 4] : 0) << "format " << upload.format << " byte " << i;
        }
        // As scripts size the array: each side at least one pixel.
        const size_t pixels = size_t(std::max(c.width, 1)) * size_t(std::max(c.height, 1));
        // Prefilled with a value other than black, so a pixel that the read skips shows up. A 0 x
        // 3 texture gets 1 * 3 = 3 pixels and a 0 x 0 texture gets 1.
        std::vector<ColorRGBA32> read(pixels, ColorRGBA32(1, 2, 3, 4));
        ASSERT_TRUE(texture->GetPixels32(0, read.data()));
        if (!IsCompressedTextureFormat(c.format))
        {
            // An alpha-only format has its stored byte in alpha, so its colour channels say
            // nothing about what was read.
            for (const ColorRGBA32& pixel : read)
                EXPECT_EQ(c.format == kTexFormatAlpha8 ? pixel.a : pixel.r, 0);
        }
    }
}

TEST_F(Texture2DTest, MasterLimitAndLightmapFormatReachTheDevice)
{
    TexturePtr texture = Make();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, kTextureInitMipMaps, 1));
    // Set before the upload, which reads the limit at that time. The fixture resets it afterwards.
    SetMasterTextureLimit(2, false);
    texture->SetLightmapFormat(1);
    m_Device.ClearCalls();
    texture->UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 1u) << "a power-of-two size has no padded copy";
    EXPECT_EQ(m_Device.uploads[0].skip, 2);
    // All seven levels from 64 down to 1 are still announced. The limit goes along as a number of
    // levels to skip and does not shorten the chain.
    EXPECT_EQ(m_Device.uploads[0].mipCount, 7);
    // The arguments follow the order of UploadTexture2D: ID, dimension, data, width, height,
    // format, mip count, flags, skipped levels, lightmap format. So the last two are the limit of
    // 2 and the lightmap format of 1.
    EXPECT_TRUE(Called(FormatString("UploadTexture2D(%u,2,ptr,64,64,4,7,1,2,1)", texture->GetTextureID())));
    EXPECT_EQ(texture->GetTextureID(), texture->GetPrimaryTextureID());
}

TEST_F(Texture2DTest, NonReadableTexturesDropTheirPixelsAfterUpload)
{
    // An unreadable 2D texture gives up its pixels once the device has them, and its complete size
    // drops to 0 with them. A cube map keeps both even when it is unreadable.
    struct Case
    {
        bool readable;
        bool cube;
        bool keepsPixels;
    };
    const Case cases[] = { { true, false, true }, { false, false, false }, { false, true, true } };
    for (const Case& c : cases)
    {
        TexturePtr texture = c.cube ? TexturePtr(Make<Cubemap>().release(), &DestroySingleObject) : Make();
        ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 6));
        texture->SetIsReadable(c.readable);
        texture->UploadTexture(false);
        EXPECT_EQ(texture->GetRawImageData() != nullptr, c.keepsPixels) << c.readable << c.cube;
        EXPECT_EQ(texture->GetCompleteImageSize() != 0, c.keepsPixels);
        EXPECT_TRUE(texture->IsUploaded());
    }
    // Without pixels an upload has nothing to send.
    TexturePtr empty = Make();
    LogCapture log;
    empty->UploadTexture(false);
    EXPECT_TRUE(log.Contains("No Texture memory available to upload"));
}

TEST_F(Texture2DTest, PostLoadModesAndDimensionOne)
{
    struct Case
    {
        int mode;
        bool storage;
        bool uploadedBefore;
        bool uploads;
    };
    // Without storage no mode uploads. With it, mode 3 appears both ways and uploads only if
    // nothing was uploaded before, mode 2 is skipped after an earlier upload, and mode 1 uploads
    // again regardless.
    const Case cases[] = {
        { 0, false, false, false }, { 4, false, false, false }, { 0, true, false, true }, { 4, true, false, true },
        { 3, true, true, false },   { 2, true, true, false },   { 3, true, false, true }, { 1, true, true, true },
    };
    for (const Case& c : cases)
    {
        TexturePtr texture = Make();
        if (c.storage)
        {
            ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        }
        if (c.uploadedBefore)
            texture->UploadTexture(false);
        // Drops the upload made as preparation, so that the count below belongs to PostLoad. A 4 x
        // 4 texture needs no padded copy, so one upload is one entry.
        m_Device.uploads.clear();
        LogCapture log;
        texture->PostLoad(c.mode);
        EXPECT_EQ(m_Device.uploads.size(), c.uploads ? 1u : 0u) << "mode " << c.mode << " storage " << c.storage;
    }
}

TEST_F(Texture2DTest, CubeMapsUploadSixFacesClamped)
{
    // Kept as a Cubemap pointer by auto. InitTexture and UploadTexture are the same calls as for a
    // 2D texture, but the faces go out in one device call.
    auto cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, kTextureInitMipMaps, 6));
    m_Device.ClearCalls();
    cube->UploadTexture(false);
    // The 5 is the number of levels from 16 down to 1, and the size passed along is the complete
    // size, which includes the smaller levels.
    EXPECT_TRUE(Called(FormatString("UploadTextureCube(%u,ptr,%d,16,4,5,0)", cube->GetTextureID(),
                                               cube->GetCompleteImageSize())));
    // The test never sets a wrap mode, so the clamp comes from the cube map code itself.
    EXPECT_EQ(cube->GetWrapMode(), kTexWrapClamp);
    EXPECT_TRUE(cube->IsUploaded());

    // Faces that are not what the device reads are not sent.
    std::vector<uint8_t> bytes = HandLaidTexture(16, 8, 512, 4, 6, 512 * 6);
    // The record is consistent in itself, with 16 * 8 * 4 = 512 bytes per face and six faces, so
    // only the shape is wrong. InitTexture would refuse it, but reading does not go through that
    // check, so the upload has to look again.
    ReadObjectFromVector(*cube, bytes);
    m_Device.ClearCalls();
    LogCapture log;
    cube->UploadTexture(false);
    EXPECT_TRUE(log.Contains("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"));
    EXPECT_FALSE(Called("UploadTextureCube"));
}

TEST_F(Texture2DTest, VolumesGoToTheDeviceWholeAndCompressIsNotAsked)
{
    auto volume = Make<Texture3D>();
    // The last argument is the depth, passed where a 2D texture takes its image count.
    ASSERT_TRUE(volume->InitTexture(8, 4, kTexFormatAlpha8, kTextureInitMipMaps, 2));
    m_Device.ClearCalls();
    volume->UploadTexture(true);
    // One call carries all slices with the sizes 8, 4 and 2. The four levels follow the longest
    // side: 8, 4, 2, 1.
    EXPECT_TRUE(Called(FormatString("UploadTexture3D(%u,ptr,8,4,2,1,4,1)", volume->GetTextureID())));
}

TEST_F(Texture2DTest, ApplyAndReload)
{
    TexturePtr texture = Make();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipMaps, 1));
    // Points into the texture's own storage. It may be used after the first Apply, which keeps the
    // pixels, but not after the later one that drops them.
    ColorRGBA32* pixels = reinterpret_cast<ColorRGBA32*>(texture->GetRawImageData());
    for (int i = 0; i < 16; ++i)
        pixels[i] = ColorRGBA32(200, 100, 0, 255);
    texture->Apply(true, false);
    // The 2 x 2 level was rebuilt from level 0 before the upload.
    EXPECT_EQ(pixels[16].r, 200);
    ASSERT_EQ(m_Device.uploads.size(), 1u);

    m_Device.ClearCalls();
    texture->ReloadToGfxDevice();
    EXPECT_TRUE(Called(FormatString("DeleteTexture(%u)", texture->GetTextureID())));
    // ClearCalls empties only the text log, so the upload made by Apply is still the first entry
    // and the reload's is the second.
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // The reload deleted the device texture, so the upload has to create it again instead of
    // updating it.
    EXPECT_EQ(m_Device.uploads[1].create, 1);

    // Made unreadable by a script: pixels dropped, and a device reload
    // leaves it alone.
    texture->Apply(false, true);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    m_Device.uploads.clear();
    texture->ReloadToGfxDevice();
    // With its pixels gone the texture has nothing to send again, so the reload must skip it and
    // not attempt an upload.
    EXPECT_TRUE(m_Device.uploads.empty());
}

// ---------------------------------------------------------------- the upload queue

TEST_F(Texture2DTest, BatchesAboveHalfAMegabyteUploadWhileTheQueueIsLocked)
{
    // One texture makes a batch of 300,000 bytes, below half a megabyte, and is uploaded with the
    // queue free. Three make 900,000 bytes, above it, and the queue stays locked during each
    // upload, so a loading thread can't add more meanwhile.
    struct Case
    {
        int textures;
        bool locked;
    };
    // 300,000 bytes each: 250 x 300 RGBA32.
    const Case cases[] = { { 1, false }, { 3, true } };
    for (const Case& c : cases)
    {
        std::vector<TexturePtr> textures;
        for (int i = 0; i < c.textures; ++i)
        {
            textures.push_back(Make());
            ASSERT_TRUE(textures.back()->InitTexture(250, 300, kTexFormatRGBA32, 0, 1));
            // The batch sizes above depend on this: 250 * 300 * 4 = 300,000. Another format or
            // size would move the cases across the threshold.
            ASSERT_EQ(textures.back()->GetCompleteImageSize(), 300000);
        }
        // Queued by a loading thread, as the persistent manager does.
        Thread loader;
        // The thread takes a plain function and a void pointer, so the list travels in this
        // struct. Both live on the test's stack and have to outlast the thread.
        struct Work
        {
            std::vector<TexturePtr>* textures;
            static void* Run(void* data)
            {
                for (TexturePtr& texture : *static_cast<Work*>(data)->textures)
                    texture->PostLoadOnLoadingThread();
                return nullptr;
            }
        } work = { &textures };
        ASSERT_TRUE(loader.Run(&Work::Run, &work, 0, -1));
        // The queue is looked at only after the loader has ended. Otherwise the count below would
        // depend on how far it got.
        loader.WaitForExit(false);
        EXPECT_EQ(Texture2D::GetUploadQueueSize(), size_t(c.textures));

        m_Device.uploads.clear();
        // The second half of the load: the loading thread only queued the textures, and this call
        // on the test's thread sends them to the device.
        Texture2D::IntegrateLoadedTextures();
        ASSERT_EQ(m_Device.uploads.size(), size_t(c.textures) * 2) << "each has a padded copy too";
        for (const UploadRecordingDevice::Upload& upload : m_Device.uploads)
            EXPECT_EQ(upload.queueLocked, c.locked) << c.textures << " textures";
        EXPECT_EQ(Texture2D::GetUploadQueueSize(), 0u);
        // The lock taken for a large batch must be given back, or the next loading thread would
        // wait on it.
        EXPECT_FALSE(Texture2D::GetUploadQueueMutex().IsLocked());
    }
}

TEST_F(Texture2DTest, ATextureDestroyedWhileQueuedIsNotUploaded)
{
    // Declared outside the inner scope so that it outlives the other texture and is still there
    // when the queue is integrated.
    TexturePtr kept = Make();
    ASSERT_TRUE(kept->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    {
        TexturePtr dropped = Make();
        ASSERT_TRUE(dropped->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
        // Queued first, so its removal has to leave the entry behind it intact.
        dropped->PostLoadOnLoadingThread();
        kept->PostLoadOnLoadingThread();
        EXPECT_EQ(Texture2D::GetUploadQueueSize(), 2u);
    }
    // Leaving the scope destroyed one texture, and that took its entry out of the queue. Otherwise
    // the queue would hold a pointer to a dead object until the next integration.
    EXPECT_EQ(Texture2D::GetUploadQueueSize(), 1u);
    m_Device.uploads.clear();
    Texture2D::IntegrateLoadedTextures();
    // An 8 x 8 texture has no padded copy, so one texture is one upload.
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].texture, kept->GetTextureID());
}

// ---------------------------------------------------------------- pixel access

class Texture2DPixels : public Texture2DTest
{
protected:
    // A 4 x 4 RGBA32 texture, pixel (x, y) = (10x, 10y, x + y, 255), with mip maps.
    TexturePtr Filled(TextureFormat format = kTexFormatRGBA32, bool mipMaps = true, int images = 1)
    {
        TexturePtr texture = Make();
        // An expectation, because the assert macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(texture->InitTexture(4, 4, format, mipMaps ? kTextureInitMipMaps : 0, images));
        // The complete size is that of a single image, so it is multiplied by the number of images
        // to reach all of them.
        std::memset(texture->GetRawImageData(), 0, size_t(texture->GetCompleteImageSize()) * size_t(images));
        // Writes level 0 of each image and nothing else, so the smaller levels stay zero. Dividing
        // by 255 makes each channel land on a whole byte: pixel (1, 2) becomes 10, 20, 3, 255.
        for (int frame = 0; frame < images; ++frame)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    texture->SetPixel(frame, x, y, ColorRGBAf(x * 10 / 255.0f, y * 10 / 255.0f, (x + y) / 255.0f, 1.0f));
        return texture;
    }
};

TEST_F(Texture2DPixels, FramesOutsideTheImagesAreRefused)
{
    // Valid frames run from 0 to the image count minus 1, so both ends are tried: frame 5 of six
    // images passes, and frames 6 and -1 are refused.
    struct Case
    {
        int images;
        int frame;
        bool ok;
    };
    const Case cases[] = { { 1, 0, true }, { 1, 1, false }, { 1, -1, false }, { 6, 5, true }, { 6, 6, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.images << " images, frame " << c.frame);
        TexturePtr texture = Filled(kTexFormatARGB32, false, c.images);
        LogCapture log;
        const ColorRGBAf pixel = texture->GetPixel(c.frame, 1, 2);
        // The coordinates hit a texel exactly: 0.25 * 4 = 1 and 0.5 * 4 = 2, so the result is
        // pixel (1, 2) without any blending.
        const ColorRGBAf bilinear = texture->GetPixelBilinear(c.frame, 0.25f, 0.5f);
        texture->SetPixel(c.frame, 0, 0, ColorRGBAf(0, 0, 0, 0));
        ColorRGBAf block[4];
        const bool got = texture->GetPixels(0, 0, 2, 2, 0, block, c.frame);
        // The order of these calls matters: the entries are compared by position further down, one
        // for each call from GetPixel to ReadPixels.
        texture->SetPixels(0, 0, 2, 2, block, 4, 0, c.frame);
        texture->ReadPixels(c.frame, 0, 0, 1, 1, 0, 0, false, false);
        if (c.ok)
        {
            EXPECT_NEAR(pixel.r, 10 / 255.0f, 1e-6);
            EXPECT_NEAR(pixel.g, 20 / 255.0f, 1e-6);
            EXPECT_NEAR(bilinear.g, 20 / 255.0f, 1e-6);
            EXPECT_TRUE(got);
            EXPECT_EQ(log.Count(), 0u);
            continue;
        }
        // A refused read still returns a defined colour with its channels at 1.
        EXPECT_EQ(pixel.r, 1.0f);
        EXPECT_EQ(bilinear.a, 1.0f);
        EXPECT_FALSE(got);
        const std::string high = std::to_string(c.images - 1) + "";
        const char* const expected[] = { "GetPixel called on an undefined image (valid values are 0 - ",
                                         "GetPixelBilinear called on an undefined image (valid values are 0 - ",
                                         "SetPixel called on an undefined image (valid values are 0 - ",
                                         "GetPixels called on an undefined image (valid values are 0 - ",
                                         "SetPixels called on an undefined image (valid values are 0 - " };
        const std::vector<CapturedLogEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 6u);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(entries[i].message, expected[i] + high);
            EXPECT_EQ(entries[i].file, "Runtime/Graphics/Texture2D");
        }
        // ReadPixels is checked apart from the loop, as its text also names the frame that was
        // asked for.
        EXPECT_EQ(entries[5].message, FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d",
                                                   c.frame, c.images - 1));
    }
}

TEST_F(Texture2DPixels, MipLevelsComeFromTheStoragesOwnChain)
{
    struct Case
    {
        int width, height;
        bool mipMaps;
        int level;
        bool ok;
    };
    // A 64 x 64 chain has the levels 0 to 6, and without mip maps only level 0 is valid. The limit
    // has to come from the stored chain: the device size of 100 x 60 would let level 7 through,
    // for which there is no storage.
    const Case cases[] = {
        { 64, 64, false, 3, false }, { 64, 64, false, 0, true }, { 64, 64, true, 6, true }, { 64, 64, true, 7, false },
        // 100 x 60 holds 7 levels (down to 1 x 1); its device size would have 8.
        { 100, 60, true, 6, true },  { 100, 60, true, 7, false }, { 4, 4, true, -1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        TexturePtr texture = Make();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, kTexFormatRGBA32, c.mipMaps ? kTextureInitMipMaps : 0, 1));
        std::memset(texture->GetRawImageData(), 0x11, size_t(texture->GetCompleteImageSize()));
        LogCapture log;
        ColorRGBAf colour;
        // A rectangle of 1 x 1 fits even the smallest level, so a failure can only be due to the
        // level number.
        EXPECT_EQ(texture->GetPixels(0, 0, 1, 1, c.level, &colour), c.ok);
        // Sized for level 0, which is enough for each smaller level too.
        std::vector<ColorRGBA32> colours(size_t(c.width) * c.height, ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(texture->GetPixels32(c.level, colours.data()), c.ok);
        texture->SetPixels32(c.level, colours.data(), int(colours.size()));
        texture->SetPixels(0, 0, 1, 1, &colour, 1, c.level);
        // Four accessors are called and each reports a bad level once.
        EXPECT_EQ(log.CountContaining("Invalid mip level"), c.ok ? 0u : 4u);
        if (c.ok)
        {
            EXPECT_EQ(colours[0].r, 0x11);
        }
    }
}

TEST_F(Texture2DPixels, EmptyRectanglesAndMissingStorage)
{
    TexturePtr empty = Make();
    LogCapture log;
    // An empty rectangle is answered before anything else is looked at, so neither storage nor a
    // destination is needed.
    EXPECT_TRUE(empty->GetPixels(0, 0, 0, 5, 0, nullptr)) << "width 0 reads nothing, even without storage";
    EXPECT_TRUE(empty->GetPixels(0, 0, 5, 0, 0, nullptr));
    EXPECT_EQ(log.Count(), 0u);
    ColorRGBAf colour;
    EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, &colour));
    EXPECT_TRUE(log.Contains("Texture '' has no data"));
    // The same texture now fails for another reason. The message about readability has to appear
    // although the storage is missing as well.
    empty->SetIsReadable(false);
    log.Clear();
    EXPECT_EQ(empty->GetPixel(0, 0, 0).g, 1.0f);
    EXPECT_TRUE(log.Contains("is not readable, the texture memory can not be accessed from scripts"));
}

TEST_F(Texture2DPixels, SetPixels32NeedsAColourForEveryPixel)
{
    struct Case
    {
        int level;
        int count;
        bool written;
    };
    // A 4 x 4 texture needs 16 colours on level 0, 4 on level 1 and 1 on level 2. One colour too
    // few refuses the whole call instead of writing part of the level.
    const Case cases[] = { { 0, 16, true }, { 0, 15, false }, { 1, 4, true }, { 1, 3, false }, { 2, 1, true } };
    for (const Case& c : cases)
    {
        TexturePtr texture = Filled();
        std::vector<ColorRGBA32> colours(size_t(c.count), ColorRGBA32(9, 8, 7, 6));
        LogCapture log;
        texture->SetPixels32(c.level, colours.data(), c.count);
        std::vector<ColorRGBA32> read(16);
        ASSERT_TRUE(texture->GetPixels32(c.level, read.data()));
        // Filled leaves red at 0 in the first pixel of each level, so a 9 there can only come from
        // SetPixels32.
        EXPECT_EQ(read[0].r == 9, c.written) << "level " << c.level << " count " << c.count;
        EXPECT_EQ(log.Count(), c.written ? 0u : 1u);
    }
}

// A new storage holds zeros on every level and image, also when it takes
// the place of one that held other bytes (the heap gives the freed block
// back), so levels nothing wrote read back black.
TEST_F(Texture2DPixels, NewStorageIsZeroedOnEveryLevel)
{
    // The rows vary format, mip maps and image count, since the zeroing has to cover the storage
    // of all images with all their levels.
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool mipMaps;
        int images;
    };
    const Case cases[] = { { 4, 4, kTexFormatARGB32, true, 1 },  { 64, 64, kTexFormatRGBA32, true, 1 },
                           { 16, 8, kTexFormatRGB24, false, 1 }, { 8, 8, kTexFormatARGB32, true, 6 },
                           { 100, 60, kTexFormatAlpha8, true, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " images "
                                        << c.images);
        TexturePtr texture = Make();
        const int flags = c.mipMaps ? kTextureInitMipMaps : 0;
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, flags, c.images));
        const size_t bytes = size_t(texture->GetCompleteImageSize()) * size_t(c.images);
        std::memset(texture->GetRawImageData(), 0xbe, bytes);
        // The same arguments as before, so the new storage has the size of the old one and is
        // likely to get the block that was just filled with 0xbe.
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, flags, c.images));
        // Fetched again after the second InitTexture, because a pointer to the old storage would
        // no longer be valid.
        const uint8_t* data = texture->GetRawImageData();
        // Counts raw bytes over all images. The reads below take no image number and look at one
        // pixel per level, so they would not notice leftovers elsewhere.
        EXPECT_EQ(std::count(data, data + bytes, uint8_t(0)), std::ptrdiff_t(bytes));
        std::vector<ColorRGBA32> read(size_t(c.width) * c.height, ColorRGBA32(1, 2, 3, 4));
        for (int level = 0; level < texture->CountMipmaps(); ++level)
        {
            ASSERT_TRUE(texture->GetPixels32(level, read.data()));
            // Alpha-only texels carry their byte in alpha, the others in the colour.
            EXPECT_EQ(c.format == kTexFormatAlpha8 ? read[0].a : read[0].r, 0) << "level " << level;
        }
    }
}

TEST_F(Texture2DPixels, CompressedLevelsReadThroughTheDecoders)
{
    // A PVRTC 4-bit 8 x 8 texture with mip maps: its 1 x 1 level decodes a
    // whole 8 x 8 block area and gives one colour.
    TexturePtr pvrtc = Make();
    ASSERT_TRUE(pvrtc->InitTexture(8, 8, kTexFormatPVRTC4RGB, kTextureInitMipMaps, 1));
    std::memset(pvrtc->GetRawImageData(), 0, size_t(pvrtc->GetCompleteImageSize()));
    // The second element is a guard. The decoder produces 64 colours for the area, and copying
    // more than the one that level 3 has would overwrite the 7s.
    ColorRGBA32 one[2] = { ColorRGBA32(1, 1, 1, 1), ColorRGBA32(7, 7, 7, 7) };
    ASSERT_TRUE(pvrtc->GetPixels32(3, one));
    EXPECT_EQ(one[1].r, 7) << "exactly one colour written";
    // Level 0 holds the same 32 bytes, read as the whole 8 x 8 area.
    std::vector<ColorRGBA32> top(64);
    ASSERT_TRUE(pvrtc->GetPixels32(0, top.data()));
    // Both levels are zero bytes, so the decoder sees the same input and the first colour must
    // agree.
    EXPECT_EQ(std::memcmp(&one[0], &top[0], 4), 0);

    // DXT1 6 x 6: blocks of a level that is not a multiple of 4 are cut.
    TexturePtr dxt = Make();
    // Six pixels need two blocks per side, the second one only half used, so the storage has four
    // blocks of 8 bytes.
    ASSERT_TRUE(dxt->InitTexture(6, 6, kTexFormatDXT1, 0, 1));
    uint8_t* blocks = dxt->GetRawImageData();
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t block[8] = { 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0 };  // pure red
        std::memcpy(blocks + i * 8, block, 8);
    }
    // One colour more than the 36 pixels, as a guard: writing the right and bottom blocks in full
    // would run past the level.
    std::vector<ColorRGBA32> pixels(37, ColorRGBA32(1, 2, 3, 4));
    ASSERT_TRUE(dxt->GetPixels32(0, pixels.data()));
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(pixels[size_t(i)].r, 255) << i;
    EXPECT_EQ(pixels[36].r, 1);

    // ATC has no decoder: it reads as a defined colour, with an error.
    TexturePtr atc = Make();
    ASSERT_TRUE(atc->InitTexture(4, 4, kTexFormatATCRGB, 0, 1));
    LogCapture log;
    std::vector<ColorRGBA32> atcPixels(16, ColorRGBA32(1, 2, 3, 4));
    // The read succeeds although nothing can be decoded. The buffer must be filled all the same,
    // so the last pixel changes from its initial 1 to 255.
    ASSERT_TRUE(atc->GetPixels32(0, atcPixels.data()));
    EXPECT_EQ(atcPixels[15].r, 255);
    EXPECT_TRUE(log.Contains("has no decoder"));
}

TEST_F(Texture2DPixels, ResizeEncodeAndRebuild)
{
    struct Case
    {
        TextureFormat format;
        bool readable;
        bool resized;
        const char* message;
    };
    // The texture starts as 4 x 4 RGBA32. A refused resize must leave that size in place, whether
    // the target format or the texture itself is the reason.
    const Case cases[] = {
        { kTexFormatRGB24, true, true, nullptr },
        { kTexFormatDXT5, true, false, "Can't resize to a compressed texture format" },
        { kTexFormatRGB24, false, false, "Texture is not readable." },
    };
    for (const Case& c : cases)
    {
        TexturePtr texture = Filled();
        texture->SetIsReadable(c.readable);
        LogCapture log;
        EXPECT_EQ(texture->ResizeFromScript(8, 2, c.format, false), c.resized);
        EXPECT_EQ(texture->GetDataWidth(), c.resized ? 8 : 4);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
    }

    TexturePtr rgba = Filled();
    LogCapture log;
    std::vector<uint8_t> png;
    // RGBA32 is refused although it has the same channels as ARGB32. The encoder does not convert
    // between them.
    EXPECT_FALSE(rgba->EncodeToPNG(png));
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
    TexturePtr argb = Filled(kTexFormatARGB32);
    EXPECT_TRUE(argb->EncodeToPNG(png));
    // The second byte of the PNG signature is the letter P, so this shows that a PNG header was
    // written and not just some bytes.
    EXPECT_EQ(png[1], 'P');

    TexturePtr dxt = Make();
    ASSERT_TRUE(dxt->InitTexture(4, 4, kTexFormatDXT5, kTextureInitMipMaps, 1));
    log.Clear();
    // The levels exist here, so the refusal is due to the block format and not to a missing chain.
    dxt->RebuildMipMaps();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(Texture2DPixels, ExtractImageTakesTheNearestLevel)
{
    TexturePtr texture = Make();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, kTextureInitMipMaps, 1));
    // Every level a colour of its own.
    for (int level = 0; level < 4; ++level)
    {
        // A view into the texture's storage and not a copy, so clearing it paints the level
        // itself.
        ImageReference view;
        ASSERT_TRUE(texture->GetImageReference(&view, 0, level));
        ClearImage(view, ColorRGBA32(uint8_t(level * 50), 0, 0, 255), kImageClearColor | kImageClearAlpha);
    }
    struct Case
    {
        int width, height;
        bool scale;
        int level;
    };
    // The cases fit the smallest level that still covers the destination on both sides. 3 x 3
    // takes the 4 x 4 level, since 2 x 2 is too small, and 2 x 4 takes it as well because of its
    // height.
    const Case cases[] = { { 8, 8, true, 0 }, { 4, 4, true, 1 }, { 3, 3, false, 1 }, { 2, 4, true, 1 }, { 1, 1, true, 3 } };
    for (const Case& c : cases)
    {
        Image destination(c.width, c.height, kTexFormatRGBA32);
        ASSERT_TRUE(texture->ExtractImageInternal(destination, c.scale, 0));
        // The first byte of an RGBA32 pixel is red, set to 50 times the level. Each level has a
        // single colour, so scaling can't change it and the value names the level: 150 means level
        // 3.
        EXPECT_EQ(destination.GetImageData()[0], c.level * 50) << c.width << "x" << c.height;
    }
    TexturePtr empty = Make();
    LogCapture log;
    Image destination(2, 2, kTexFormatRGBA32);
    // Without storage the call reports failure instead of handing back an image that was never
    // filled.
    EXPECT_FALSE(empty->ExtractImage(&destination, 0));
    EXPECT_TRUE(log.Contains("Texture is not accessible."));
}
} // namespace
