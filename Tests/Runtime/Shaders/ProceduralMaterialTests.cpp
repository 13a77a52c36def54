// Procedural packages, materials and textures without a generator: their
// stored forms (visited in an order of their own), the fix-ups their reads
// make, remapped references, and the baked image a texture hands the
// recording device at its post-load and on every reload.
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingIDFunctor.h"

namespace
{
class ProceduralTest : public ShaderAssetTest
{
protected:
    // Objects are remembered by instance ID, not by pointer. A test that destroys one itself has
    // to take its ID off m_Objects again.
    template<class T> T* Make()
    {
        T* object = Object::Produce<T>();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // The stored bytes of a texture named "T" whose baked RGBA32 image is
    // bakedSize square with the given mip levels and bakedWords words of
    // data (fewer than the levels need cuts the data short).
    static Bytes TextureBytes(int format, int width, int bakedSize, int bakedMipLevels, int bakedWords,
                              int bakedFormat = kTexFormatRGBA32)
    {
        StreamBuilder bytes;
        bytes.String("T");
        bytes.Int(0).Int(0);                        // m_SubstanceMaterial
        // The two words read back as one number, 0x0506070801020304.
        bytes.Int(0x01020304).Int(0x05060708);      // m_SubstanceTextureUID, low word first
        bytes.Int(1).Int(2).Int(format);            // Type, AlphaSource, Format
        // Width, height, mip levels and texture format. Only the width varies, since it is the one
        // the read changes.
        bytes.Int(width).Int(32).Int(6).Int(4);     // m_TextureParameters
        bytes.Int(0).Int(1).Float(0).Int(1);        // m_TextureSettings: point, aniso 1, bias 0, clamp
        // The vector's count is in bytes, so each word adds four.
        bytes.Int(bakedWords * 4);                  // m_BakedData
        // Each word differs from the one before (0xFF0000FF, 0xFF000100 and so on), so a lost or
        // shifted word shows in a byte comparison.
        for (int i = 0; i < bakedWords; ++i)
            bytes.Int(int32_t(0xFF0000FFu + uint32_t(i)));
        bytes.Int(bakedSize).Int(bakedSize).Int(bakedMipLevels).Int(bakedFormat);   // m_BakedParameters
        bytes.Int(0);                                // m_LightmapFormat
        return bytes.Get();
    }
};

// The name and type of every field below the root, in visiting order.
std::vector<std::string> NamesAndTypes(const std::vector<FieldNode>& fields)
{
    std::vector<std::string> result;
    for (const FieldNode& field : fields)
        result.push_back(field.name + ":" + field.type);
    return result;
}
} // namespace

TEST_F(ProceduralTest, TextureStoredFormAndReadFixUps)
{
    ProceduralTexture* texture = Make<ProceduralTexture>();
    // The field order that TextureBytes has to follow. A change here changes the stored form and
    // needs the same change there.
    EXPECT_EQ((std::vector<std::string>{ "m_Name:string", "m_SubstanceMaterial:PPtr<ProceduralMaterial>",
                                         "m_SubstanceTextureUID:UInt64", "Type:int", "AlphaSource:int", "Format:int",
                                         "m_TextureParameters:TextureParameters", "m_TextureSettings:GLTextureSettings",
                                         "m_BakedData:vector", "m_BakedParameters:TextureParameters",
                                         "m_LightmapFormat:int" }),
              NamesAndTypes(TypeTreeFields(*texture)));
    EXPECT_EQ((std::vector<std::string>{ "width", "height", "mipLevels", "textureFormat" }),
              FieldNames(TypeTreeFields(*texture, "m_TextureParameters")));
    // A fresh texture: parameters (0, 0, 0, RGBA32).
    EXPECT_EQ(4, texture->GetTextureParameters().textureFormat);
    EXPECT_EQ(0, texture->GetBakedParameters().mipLevels);

    // A format outside 0..1 reads as 0; the data width always reads as 0.
    ASSERT_TRUE(LoadFields(*texture, TextureBytes(7, 64, 2, 1, 4)));
    EXPECT_EQ(0, texture->GetFormat());
    // The stored width was 64, while the height of 32 beside it is kept.
    EXPECT_EQ(0, texture->GetDataWidth());
    EXPECT_EQ(32, texture->GetDataHeight());
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(0x0506070801020304ull, texture->GetSubstanceTextureUID());
    EXPECT_EQ(1, texture->GetType());
    EXPECT_EQ(2, texture->GetAlphaSource());
    // Four words are 16 bytes, exactly one 2x2 level of four-byte pixels.
    EXPECT_EQ(16u, texture->GetBakedData().size());
    EXPECT_EQ(2, texture->GetDimension());
    // Baked data alone does not help here: the call still reports that it gave no image.
    EXPECT_FALSE(texture->ExtractImage(nullptr, 0));
    // Writing gives the corrected values, not the ones read: format 0 for 7 and width 0 for 64,
    // with all else unchanged. Reading these bytes again would find nothing left to correct.
    EXPECT_EQ(TextureBytes(0, 0, 2, 1, 4), WriteFields(*texture));

    ASSERT_TRUE(LoadFields(*texture, TextureBytes(1, 64, 2, 1, 4)));
    // 1 is the highest format kept, and the -1 below shows that the range is also closed at its
    // lower end.
    EXPECT_EQ(1, texture->GetFormat());
    ASSERT_TRUE(LoadFields(*texture, TextureBytes(-1, 64, 2, 1, 4)));
    EXPECT_EQ(0, texture->GetFormat());
}

TEST_F(ProceduralTest, BakedImageUploadsAtPostLoadAndAgainOnEachReload)
{
    struct Case
    {
        int bakedSize;
        int bakedMipLevels;
        int words;
        // The end of the expected SetTextureParams call. The two cases differ only in its last
        // number, 0 for a single level and 1 for a chain.
        const char* settings;
    };
    // One level samples without mip maps, five (16, 8, 4, 2, 1) with them.
    const Case cases[] = { { 2, 1, 4, ",0,1,1,0)" }, { 16, 5, (1024 + 256 + 64 + 16 + 4) / 4, ",0,1,1,1)" } };
    // Both cases supply exactly what their levels need: 16 bytes, or 4 words, for the 2x2 image,
    // and 1364 bytes, or 341 words, for the chain from 16x16 down to 1x1.
    for (const Case& c : cases)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        // The texture has its ID before anything is uploaded, so the expected calls can be spelled
        // out with it.
        const std::string id = std::to_string(texture->GetTextureID());
        // Cleared after the texture is made, so that only calls caused by the load are compared.
        m_Device.ClearCalls();
        ASSERT_TRUE(LoadFields(*texture, TextureBytes(0, 64, c.bakedSize, c.bakedMipLevels, c.words)));
        EXPECT_TRUE(texture->IsUploaded());
        const std::string size = std::to_string(c.bakedSize);
        // The whole list is compared, so the order counts: the upload, a validity check, then the
        // sampling settings. The uploaded size is that of the baked image, not the one in
        // m_TextureParameters.
        EXPECT_EQ((std::vector<std::string>{
                      "UploadTexture2D(" + id + ",2,ptr," + size + "," + size + ",4," +
                          std::to_string(c.bakedMipLevels) + ",1,0,0)",
                      "IsTextureValid(" + id + ")", "SetTextureParams(" + id + ",2" + c.settings }),
                  m_Device.Calls());

        // Each reload replaces the device texture under the same ID.
        for (int i = 0; i < 2; ++i)
        {
            m_Device.ClearCalls();
            texture->ReloadToGfxDevice();
            // The old device texture goes before the new one is uploaded. The second round shows
            // that a reload does not use up the baked data.
            EXPECT_EQ((std::vector<std::string>{ "DeleteTexture", "UploadTexture2D", "IsTextureValid", "SetTextureParams" }),
                      m_Device.CallNames());
            EXPECT_EQ("DeleteTexture(" + id + ")", m_Device.Calls()[0]);
            EXPECT_EQ(id, std::to_string(texture->GetTextureID()));
        }
        m_Device.ClearCalls();
        // Destroyed by hand so that the device call it makes can be checked.
        DestroySingleObject(texture);
        // The ID is the last in the list because Make added nothing after it in this round.
        m_Objects.pop_back();
        EXPECT_EQ((std::vector<std::string>{ "DeleteTexture(" + id + ")" }), m_Device.Calls());
    }
}

TEST_F(ProceduralTest, TextureWithoutOrWithTooLittleBakedDataIsNotUploaded)
{
    struct Case
    {
        const char* what;
        int bakedSize;
        int bakedMipLevels;
        int words;
        bool logged;
        // Last and with a default, so that only the row with another format has to name one.
        int bakedFormat = kTexFormatRGBA32;
    };
    // A 2x2 image with two levels needs 16 + 4 = 20 bytes and gets 16; with one level it needs 16
    // and gets 12. Its chain ends at 1x1 after two levels, so five are refused although 32 words
    // would be plenty of data.
    const Case cases[] = {
        // Baked width 0: nothing to upload, nothing said.
        { "no baked image", 0, 1, 0, false },
        { "one level short of two", 2, 2, 4, true },
        { "a level short of one", 2, 1, 3, true },
        { "more levels than a 2x2 chain has", 2, 5, 32, true },
        // Sides no texture has, whose bytes are beyond 64 bits (2^64 for
        // the floats: no byte at all in 64-bit arithmetic).
        { "sides of 2^31 - 1", 0x7FFFFFFF, 1, 4, true },
        { "float sides of 2^30", 0x40000000, 1, 4, true, kTexFormatRGBAFloat },
    };
    for (const Case& c : cases)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        const Bytes stored = TextureBytes(0, 64, c.bakedSize, c.bakedMipLevels, c.words, c.bakedFormat);
        m_Device.ClearCalls();
        // A new capture for each case keeps the message of one from counting in the next.
        LogCapture log;
        // The load itself succeeds: unusable baked data costs the texture its upload, not its
        // fields.
        ASSERT_TRUE(LoadFields(*texture, stored)) << c.what;
        EXPECT_FALSE(texture->IsUploaded()) << c.what;
        EXPECT_EQ(0, m_Device.CountCalls("UploadTexture2D")) << c.what;
        if (c.logged)
        {
            // The message holds the stored name 'T', so the name has been read by the time the
            // baked data is judged.
            ASSERT_EQ(1u, log.CountContaining("Procedural texture 'T' is not uploaded: its baked data has")) << c.what;
            EXPECT_EQ(texture->GetInstanceID(), log.Entries()[0].instanceID);
        }
        else
        {
            EXPECT_EQ(0u, log.Count()) << c.what;
        }
    }
}

TEST_F(ProceduralTest, MaterialStoredFormAndReadFixUps)
{
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    // The maximum size and cache size of a material nothing was loaded into. The stored form below
    // has 1024 and 64 instead, so the later checks cannot pass on leftovers from here.
    EXPECT_EQ(9, material->GetMaximumSize());
    EXPECT_EQ(0, material->GetCacheSize());
    EXPECT_EQ((std::vector<std::string>{ "m_Name:string", "m_Shader:PPtr<Shader>",
                                         "m_SavedProperties:ZorvaPropertySheet",
                                         "m_SubstancePackage:PPtr<SubstanceArchive>", "m_MaximumSize:int",
                                         "m_Textures:vector", "m_Inputs:vector", "m_Flags:unsigned int",
                                         "m_CacheSize:int" }),
              NamesAndTypes(TypeTreeFields(*material)));

    struct Case
    {
        uint32_t storedFlags;
        uint32_t flags;
        uint32_t storedInputFlags;
        uint32_t inputFlags;
    };
    // In the material's flags bit 4 brings bit 1 with it: 4 becomes 5 and 6 becomes 7, while 0
    // stays 0. In the flags of the $randomseed input used here bit 4 is dropped and bit 8 set: 4
    // becomes 8, 1 becomes 9 and 12 becomes 8.
    const Case cases[] = { { 4, 5, 4, 8 }, { 0, 0, 1, 9 }, { 6, 7, 12, 8 } };
    for (const Case& c : cases)
    {
        // The stored form with one input; its identifiers 3, 1, 3.
        auto bytes = [](uint32_t flags, uint32_t inputFlags, std::vector<int> identifiers) {
            // Builds both the bytes to load and the bytes expected back, so the two can differ
            // only in the flags and identifiers passed in.
            StreamBuilder b;
            b.String("P").Int(0).Int(0).Int(0).Int(0).Int(0);    // m_Name, m_Shader, three empty maps
            b.Int(0).Int(0);                                      // m_SubstancePackage
            b.Int(1024);                                          // m_MaximumSize
            b.Int(0);                                             // m_Textures
            b.Int(1);                                             // m_Inputs
            b.String("$randomseed").Int(3);                       // name, type
            // Four floats and an empty texture reference of two words.
            b.Float(0.5f).Float(1).Float(2).Float(3).Int(0).Int(0);   // value
            b.Int(7).Int(11);                                     // internalType, internalIndex
            b.Float(-1).Float(1).Float(0.25f);                    // minimum, maximum, step
            b.Int(int32_t(inputFlags));                           // flags
            b.Int(int32_t(identifiers.size()));
            for (int id : identifiers)
                b.Int(id);
            // A count of 2, then a number and its text for each value.
            b.Int(2).Int(0).String("first").Int(1).String("second");   // enumValues
            b.Int(int32_t(flags));                                // m_Flags
            b.Int(64);                                            // m_CacheSize
            return b.Get();
        };
        ASSERT_TRUE(LoadFields(*material, bytes(c.storedFlags, c.storedInputFlags, { 3, 1, 3 })));
        EXPECT_EQ(c.flags, material->GetFlags());
        // The same material is loaded for each case, so a read that added to the inputs instead of
        // replacing them would show here as a second one.
        ASSERT_EQ(1u, material->GetInputs().size());
        const SubstanceInput& input = material->GetInputs()[0];
        EXPECT_EQ(c.inputFlags, uint32_t(input.flags));
        EXPECT_EQ("$randomseed", input.name);
        EXPECT_EQ(11u, uint32_t(input.internalIndex));
        EXPECT_FLOAT_EQ(0.25f, input.step);
        ASSERT_EQ(2u, input.enumValues.size());
        EXPECT_EQ("second", input.enumValues[1].text);
        EXPECT_EQ(1024, material->GetMaximumSize());
        EXPECT_EQ(64, material->GetCacheSize());
        // The identifiers 3, 1, 3 come back as 1, 3, sorted and without the repeat; the flags come
        // back as corrected.
        EXPECT_EQ(bytes(c.flags, c.inputFlags, { 1, 3 }), WriteFields(*material));
    }
}

TEST_F(ProceduralTest, ArchiveStoredForm)
{
    SubstanceArchive* archive = Make<SubstanceArchive>();
    EXPECT_EQ((std::vector<std::string>{ "m_Name:string", "m_PackageData:vector" }),
              NamesAndTypes(TypeTreeFields(*archive)));
    EXPECT_EQ((std::vector<std::string>{ "m_PackageData" }), AlignedFieldNames(TypeTreeFields(*archive)));
    StreamBuilder bytes;
    // A string and a vector of bytes share one layout, a count, the bytes and padding to a whole
    // word, so String can write the package: a count of 5, five bytes and three of padding.
    bytes.String("A").String("pkg\x01\x02");
    ASSERT_TRUE(LoadFields(*archive, bytes.Get()));
    EXPECT_EQ(5u, archive->GetPackageData().size());
    EXPECT_EQ(2, archive->GetPackageData()[4]);
    EXPECT_EQ(bytes.Get(), WriteFields(*archive));
}

TEST_F(ProceduralTest, RemappingReachesEveryReference)
{
    // Instance IDs in the stored form (reads without a file take the file
    // ID as the instance ID): shader 10, package 12, textures 14 and 16,
    // an input's texture 18; the texture's material 20.
    StreamBuilder material;
    // The shader reference, then three empty property maps.
    material.String("P").Int(10).Int(0).Int(0).Int(0).Int(0);
    // The package reference and the maximum size.
    material.Int(12).Int(0).Int(9);
    // Two textures, each a file ID and a path ID.
    material.Int(2).Int(14).Int(0).Int(16).Int(0);
    // One input: its name, its type and its value, whose last two words are the texture reference.
    material.Int(1).String("in").Int(0).Float(0).Float(0).Float(0).Float(0).Int(18).Int(0);
    // The rest of the input: type and index, minimum, maximum and step, flags, then no identifiers
    // and no enum values.
    material.Int(0).Int(0).Float(0).Float(0).Float(0).Int(8).Int(0).Int(0);
    material.Int(0).Int(0);
    ProceduralMaterial* procedural = Make<ProceduralMaterial>();
    ASSERT_TRUE(LoadFields(*procedural, material.Get()));
    RecordingIDFunctor seen;
    // This pass only collects. The old IDs are still in place when the table is applied
    // afterwards.
    ReferenceRemapTransfer collecting(&seen, 0, false);
    procedural->TransferRemap(collecting);
    EXPECT_EQ((std::vector<int>{ 10, 12, 14, 16, 18 }), seen.ids);

    // Each new ID is the old one plus 100, so a reference that was missed keeps a number below
    // 100. The last pair is for the texture below.
    const std::vector<InstanceIDRemapPair> table = { { 10, 110 }, { 12, 112 }, { 14, 114 }, { 16, 116 }, { 18, 118 },
                                                     { 20, 120 } };
    RemapObjectReferences(*procedural, table, 0);
    EXPECT_EQ(110, procedural->GetShaderReference().GetInstanceID());
    EXPECT_EQ(112, procedural->GetSubstancePackage().GetInstanceID());
    ASSERT_EQ(2u, procedural->GetTextures().size());
    EXPECT_EQ(116, procedural->GetTextures()[1].GetInstanceID());
    EXPECT_EQ(118, procedural->GetInputs()[0].value.texture.GetInstanceID());

    // A baked size of 0 with no data makes the load skip the upload silently, which leaves just
    // the reference to check.
    Bytes stored = TextureBytes(0, 4, 0, 1, 0);
    // Numbers are stored low byte first, and the other three bytes of the ID are already 0, so one
    // byte is enough to make it 20.
    stored[8] = 20;   // m_SubstanceMaterial's file ID, after the name "T" (length and one aligned word)
    ProceduralTexture* procTexture = Make<ProceduralTexture>();
    ASSERT_TRUE(LoadFields(*procTexture, stored));
    RemapObjectReferences(*procTexture, table, 0);
    EXPECT_EQ(120, procTexture->GetSubstanceMaterial().GetInstanceID());
}

// The material is given a shader but no package, so the shader, queue and pass calls have to work
// without one.
TEST_F(ProceduralTest, MaterialBehavesAsItsMaterialPart)
{
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    material->SetShader(MakeShader("Shader \"Tests/P\" { Properties { _Gloss (\"Gloss\", Float) = 3 } "
                                   "SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } } }"));
    EXPECT_FLOAT_EQ(3.0f, material->GetFloat(GetShaderPropertyID("_Gloss")));
    // The Overlay queue is 4000. A fresh material has no custom queue, so the shader's own one is
    // reported.
    EXPECT_EQ(4000, material->GetRenderQueue());
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_NE(nullptr, material->SetPass(0));
}
