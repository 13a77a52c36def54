/*
 * Keeps a texture's sampler settings, its device name and the environments that sample it in step.
 * A setter that changes a value runs the virtual ApplySettings, whose body here updates the device
 * and then passes the mip bias to the environments; the UV scale goes straight to them. The
 * process-wide functions at the end reach textures through their instance IDs and have each one
 * reload itself.
 */
#include "Runtime/Graphics/Texture.h"

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

IMPLEMENT_CLASS(Texture, nullptr, nullptr)

namespace
{
int gMasterTextureLimit = 0;

// Every texture object the instance-ID map knows, fetched from memory or
// loaded from its file.
template<class Visit>
void ForEachKnownTexture(bool sorted, Visit visit)
{
    // The IDs are collected before the first dereference, because dereferencing may load further
    // objects; an ID that yields no texture is skipped.
    std::vector<int> ids;
    Object::FindAllDerivedObjectIDs(ClassID(Texture), &ids, sorted);
    for (int id : ids)
        if (Texture* texture = PPtr<Texture>::FromInstanceID(id).Dereference())
            visit(*texture);
}
}

Texture::Texture(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , m_TextureID(0)
    , m_LightmapFormat(0)
    , m_UVScale(1.0f, 1.0f)
    , m_TexelSize(1.0f, 1.0f)
{
    // Tools make textures without a device; they never upload.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_TextureID = device->AllocateTextureID();
}

Texture::~Texture()
{
    // The environments stay alive; they only leave the list.
    m_TexEnvUsers.Clear();
}

void Texture::ApplySettings()
{
    // Name, dimension and mip flag come from virtual calls, so a subclass reusing this body passes
    // its own, such as kTexDimCUBE for a cube-map render texture.
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    NotifyTexEnvsOfMipBias();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
}

template<class T>
void Texture::ApplyOnChange(T& field, T value)
{
    if (field == value)
        return;
    // The field refers into m_TextureSettings, so it must be written before ApplySettings reads
    // the settings.
    field = value;
    ApplySettings();
}

void Texture::SetFilterMode(int mode) { ApplyOnChange(m_TextureSettings.m_FilterMode, mode); }
void Texture::SetAnisoLevel(int level) { ApplyOnChange(m_TextureSettings.m_Aniso, level); }
void Texture::SetMipMapBias(float bias) { ApplyOnChange(m_TextureSettings.m_MipBias, bias); }
void Texture::SetWrapMode(int mode) { ApplyOnChange(m_TextureSettings.m_WrapMode, mode); }

void Texture::SetUVScale(const Vector2f& uvScale)
{
    m_UVScale = uvScale;
    // The next node is read after the callback returns, so a callback must not unlink its own
    // node.
    for (IntrusiveListNode* node = m_TexEnvUsers.First(); node != m_TexEnvUsers.End(); node = node->GetNext())
        static_cast<ListNode<TextureUser>*>(node)->GetData()->OnTextureUVScale(uvScale);
}

void Texture::NotifyTexEnvsOfMipBias()
{
    for (IntrusiveListNode* node = m_TexEnvUsers.First(); node != m_TexEnvUsers.End(); node = node->GetNext())
        static_cast<ListNode<TextureUser>*>(node)->GetData()->OnTextureMipBias(m_TextureSettings.m_MipBias);
}

int GetMasterTextureLimit()
{
    return gMasterTextureLimit;
}

void SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == gMasterTextureLimit)
        return;
    // Stored before the reloads so that they can read the new limit; without reload, textures
    // already uploaded are not touched here.
    gMasterTextureLimit = limit;
    if (reload)
        ForEachKnownTexture(false, [](Texture& texture) { texture.ReloadToGfxDevice(); });
}

void ReloadAllTextures()
{
    ForEachKnownTexture(true, [](Texture& texture) { texture.ReloadToGfxDevice(); });
}
