/*
 * Declares how procedural content is stored and read back, and adjusts some values on the way in.
 * One Transfer template per type serves both reading and writing, and IsReading guards the changes
 * meant for loaded data only. A ProceduralMaterial refers to its package and its textures and
 * holds its inputs by value, while a ProceduralTexture refers back to its material. The texture
 * carries two sets of TextureParameters: one for the generated output, whose width is zeroed on
 * reading, and one for the baked image, which is the set used for the upload.
 */
#pragma once
// Procedurally generated content without its generator: the package a
// generator would run (kept as bytes), the material whose textures it made,
// with the generator's input values, and the textures it made, which show
// the image baked with them. Such content loads, keeps its data and renders
// as a plain material with plain textures.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/GrowableArray.h"
#include "Runtime/Shaders/Material.h"

// The material and the texture refer to each other, so one of them has to be named before it is
// defined.
class ProceduralMaterial;
class ProceduralTexture;
class Texture2D;

// A 32-bit unsigned field stored under the type name "unsigned int".
struct SubstanceUnsigned
{
    uint32_t value;
    // Implicit conversion in both directions lets the type stand in expressions as a plain
    // uint32_t: flag arithmetic works on it, and std::set orders it by its number.
    SubstanceUnsigned(uint32_t v = 0) : value(v) {}
    operator uint32_t() const { return value; }
};

template<> struct SerializeTraits<SubstanceUnsigned> : BasicSerializeTraits<SubstanceUnsigned>
{
    static const char* GetTypeString() { return "unsigned int"; }
};

class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    SubstanceArchive(BaseAllocator* allocator, int mode);
    ~SubstanceArchive() override;

    // The bytes may lie in the resource image they were read from.
    const GrowableArray<uint8_t>& GetPackageData() const { return m_PackageData; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_PackageData, "m_PackageData");
        // The byte array can have any length, so the stream is brought back to an aligned position
        // after it.
        transfer.Align();
    }

private:
    GrowableArray<uint8_t> m_PackageData;
};

struct SubstanceValue
{
    float scalar[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The four numbers and the texture are all transferred whatever the type of the input is,
        // so the stored form of a value does not vary.
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

// One input of the generator with its value and limits. The limits and the step are only carried
// along: Transfer does not hold the value to them.
struct SubstanceInput
{
    enum { kFlagBit2 = 4, kFlagBit3 = 8 };

    std::string name;
    int32_t type = 0;
    SubstanceValue value;
    int32_t internalType = 0;
    SubstanceUnsigned internalIndex;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    SubstanceUnsigned flags;
    // Kept sorted and without duplicates, so the stored order is not preserved: reading 7, 3, 7
    // gives 3, 7.
    std::set<SubstanceUnsigned> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    // Stored in an order of its own, not that of the members.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        // Loaded flags end up with bit 3 set and bit 2 cleared: 5 becomes 13 and then 9. When
        // writing, the flags are left as they are.
        if (transfer.IsReading())
            flags = (flags | kFlagBit3) & ~uint32_t(kFlagBit2);
        // The set reader clears it and inserts the values read, so repeated
        // identifiers collapse.
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        // Stored last although it is declared before the flags; a reader that goes by position
        // depends on this order.
        transfer.Transfer(enumValues, "enumValues");
    }
};

// Describes an image by size, level count and format. The fields are transferred unchecked, so a
// user of loaded values has to validate them first, as the upload of the baked image does.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 4;    // RGBA32

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

class ProceduralMaterial : public Zorva::Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Zorva::Material)
    DECLARE_OBJECT_SERIALIZE()
public:
    // On reading, bit 2 brings bit 0 with it; see Transfer.
    enum { kFlagBit0 = 1, kFlagBit2 = 4 };

    ProceduralMaterial(BaseAllocator* allocator, int mode);
    ~ProceduralMaterial() override;

    int GetCacheSize() const { return m_CacheSize; }
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    int GetMaximumSize() const { return m_MaximumSize; }
    // This and GetInputs return references into the material, so they must not be kept longer than
    // the material lives.
    const std::vector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    const std::vector<SubstanceInput>& GetInputs() const { return m_Inputs; }
    uint32_t GetFlags() const { return m_Flags; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    int32_t m_CacheSize;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_MaximumSize;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<SubstanceInput> m_Inputs;
    SubstanceUnsigned m_Flags;
};

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    ProceduralTexture(BaseAllocator* allocator, int mode);
    ~ProceduralTexture() override;

    int GetDimension() const override { return kTexDim2D; }
    // No pixels are kept in memory.
    bool ExtractImage(ImageReference*, int) const override { return false; }
    // Gives 0 after a load, because Transfer zeroes this width, while the height keeps its stored
    // value. The size of the image on the device is in GetBakedParameters.
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    void ApplySettings() override { Texture::ApplySettings(); }
    void ReloadToGfxDevice() override { UploadBakedTexture(); }
    void PostLoad(int mode) override;

    // Hands the baked image to the device under the texture's ID, replacing
    // what an earlier upload left there.
    void UploadBakedTexture();
    bool IsUploaded() const { return m_IsUploaded; }

    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    uint64_t GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    int GetType() const { return m_Type; }
    int GetAlphaSource() const { return m_AlphaSource; }
    int GetFormat() const { return m_Format; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    uint64_t m_SubstanceTextureUID;
    int32_t m_Type;
    int32_t m_AlphaSource;
    // Not transferred: a newly constructed texture starts with false, and a successful upload sets
    // it.
    bool m_IsUploaded;
    int32_t m_Format;
    TextureParameters m_TextureParameters;
    // Kept after the upload, so that ReloadToGfxDevice can send the same bytes again.
    std::vector<uint8_t> m_BakedData;
    // Must describe m_BakedData: the upload compares the size computed from these values with the
    // number of bytes held.
    TextureParameters m_BakedParameters;
};

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    // The base class's data comes first, and the fields after it follow the stored order rather
    // than that of the members: m_CacheSize is declared first but stored last.
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_MaximumSize, "m_MaximumSize");
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_Flags, "m_Flags");
    // In loaded data bit 2 implies bit 0: flags of 4 become 5, while flags of 2 stay 2.
    if (transfer.IsReading() && (m_Flags & kFlagBit2) != 0)
        m_Flags = m_Flags | kFlagBit0;
    transfer.Transfer(m_CacheSize, "m_CacheSize");
}

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    // An out-of-range value falls back to 0 and is not clamped to the nearest: both 7 and -1 give
    // 0.
    transfer.Transfer(m_Format, "Format");
    // Only the two output formats exist; every pass holds the value to them.
    if (m_Format < 0 || m_Format > 1)
        m_Format = 0;
    transfer.Transfer(m_TextureParameters, "m_TextureParameters");
    // The texture settings, and the lightmap format below, are inherited members that this class
    // transfers among its own fields.
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    // What the parameters describe is generated, and nothing is generated
    // here: the data width reads 0.
    if (transfer.IsReading())
        m_TextureParameters.width = 0;
}
