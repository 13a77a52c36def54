/*
 * Checks baked texture images and hands them to the graphics device, and registers the three
 * classes with the object system. After a load, PostLoad first resolves the link to the material
 * and then uploads; ReloadToGfxDevice takes the same upload path. m_IsUploaded records whether the
 * device holds an image under m_TextureID, so that a repeated upload and the destructor know
 * whether there is one to delete.
 */
#include "Runtime/Graphics/ProceduralMaterial.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(SubstanceArchive, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)
IMPLEMENT_CLASS(ProceduralMaterial, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)
IMPLEMENT_CLASS(ProceduralTexture, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

namespace
{
const uint8_t kUploadFlagsCreate = 1;

// The bytes a baked image of these parameters takes with its mip chain; -1
// for parameters no image can have.
int64_t BakedImageSize(const TextureParameters& parameters)
{
    const TextureFormat format = TextureFormat(parameters.textureFormat);
    if (parameters.width <= 0 || parameters.height <= 0 || parameters.mipLevels < 0 || !IsValidTextureFormat(format))
        return -1;
    // A stored count of 0 is sized as a single level.
    const int levels = parameters.mipLevels > 0 ? parameters.mipLevels : 1;
    // A chain ends at 1x1: a 4x4 image has three levels (4x4, 2x2, 1x1), so a count of 4 is
    // refused.
    if (levels > GetMipMapCount(parameters.width, parameters.height))
        return -1;
    // The offset of the level just past the last one is the size of the whole chain: 4x4 in RGBA32
    // with 3 levels gives 64 + 16 + 4 = 84 bytes.
    return GetMipLevelOffset(parameters.width, parameters.height, format, levels);
}
} // namespace

SubstanceArchive::SubstanceArchive(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
{
}

// The array leaves bytes it does not own where they are.
SubstanceArchive::~SubstanceArchive() = default;

ProceduralMaterial::ProceduralMaterial(BaseAllocator* allocator, int mode)
    : Material(allocator, mode), m_CacheSize(0), m_MaximumSize(9), m_Flags(0)
{
}

ProceduralMaterial::~ProceduralMaterial() = default;

ProceduralTexture::ProceduralTexture(BaseAllocator* allocator, int mode)
    : Texture(allocator, mode), m_SubstanceTextureUID(0), m_Type(0), m_AlphaSource(0), m_IsUploaded(false),
      m_Format(0)
{
}

ProceduralTexture::~ProceduralTexture()
{
    if (m_IsUploaded)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteTexture(m_TextureID);
}

void ProceduralTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The material that made it is loaded with it.
    if (!m_SubstanceMaterial.IsNull())
        m_SubstanceMaterial.Dereference();
    UploadBakedTexture();
}

void ProceduralTexture::UploadBakedTexture()
{
    // A width of 0 is the default and means there is no baked image, which is not an error.
    if (m_BakedParameters.width == 0)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // The device reads as many bytes as the parameters say: shorter data
    // would be read past its end.
    const int64_t needed = BakedImageSize(m_BakedParameters);
    // The negative size needs its own test, because any byte count would pass the comparison with
    // -1. Longer data than needed is accepted. A refusal comes before the delete below, so an
    // earlier upload stays in place.
    if (needed < 0 || int64_t(m_BakedData.size()) < needed)
    {
        ErrorStringObject(FormatString("Procedural texture '%s' is not uploaded: its baked data has %zu bytes, "
                                       "its baked size %dx%d with %d mip levels in format %d needs %lld",
                                       GetName(), m_BakedData.size(), m_BakedParameters.width, m_BakedParameters.height,
                                       m_BakedParameters.mipLevels, m_BakedParameters.textureFormat,
                                       static_cast<long long>(needed)),
                          this);
        return;
    }
    if (m_IsUploaded)
        device->DeleteTexture(m_TextureID);
    device->UploadTexture2D(m_TextureID, kTexDim2D, m_BakedData.data(), m_BakedParameters.width,
                            m_BakedParameters.height, m_BakedParameters.textureFormat, m_BakedParameters.mipLevels,
                            kUploadFlagsCreate, GetMasterTextureLimit(), m_LightmapFormat);
    m_IsUploaded = true;
    // The sampler settings go to the texture ID, so they follow the upload that fills it.
    m_TextureSettings.Apply(m_TextureID, kTexDim2D, m_BakedParameters.mipLevels != 1);
}
