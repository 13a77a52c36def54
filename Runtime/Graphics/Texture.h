#pragma once
// The abstract base of every texture asset: one device texture name, the
// sampler settings it pushes to the device whenever they change, and the
// texture environments that sample it.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ImageReference;

// A texture environment as a texture sees it: it links its node into the
// texture's user list (the texture does not own it, and the node leaves the
// list when either side goes) and is told the texture's mip bias after every
// change of the sampler settings and the texture's uv scale when that changes.
class TextureUser
{
public:
    virtual void OnTextureMipBias(float mipBias) = 0;
    virtual void OnTextureUVScale(const Vector2f& uvScale) = 0;

    ListNode<TextureUser>& GetTextureUserNode() { return m_TextureUserNode; }

protected:
    TextureUser() : m_TextureUserNode(this) {}
    ~TextureUser() = default;
    TextureUser(const TextureUser&) = delete;
    TextureUser& operator=(const TextureUser&) = delete;

private:
    ListNode<TextureUser> m_TextureUserNode;
};

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject)
public:
    Texture(BaseAllocator* allocator, int mode);
    ~Texture() override;

    // Virtual operations Texture adds, in slot order.
    virtual int GetDimension() const = 0;
    // Copies the pixels of one image into the caller's view, scaling as
    // needed; false when this kind of texture cannot.
    virtual bool ExtractImage(ImageReference* image, int imageIndex) const = 0;
    virtual TextureID GetTextureID() const { return m_TextureID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    // Pushes the sampler settings to the device, then the mip bias to the
    // texture environments. Defined for textures with one device name; every
    // kind of texture gives its own.
    virtual void ApplySettings() = 0;
    virtual void ReloadToGfxDevice() = 0;

    void CheckConsistency() override;
    void Reset() override;
    // A texture references no other objects.
    bool SkipReferenceCollection() const override { return true; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // Each setter applies the settings only when the value changes.
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    void SetFilterMode(int mode);
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    void SetAnisoLevel(int level);
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    void SetMipMapBias(float bias);
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    void SetWrapMode(int mode);

    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }

    int GetLightmapFormat() const { return m_LightmapFormat; }
    void SetLightmapFormat(int format) { m_LightmapFormat = format; }

    // The fraction of the device texture that holds the image; the texture
    // environments that sample the texture take a new value at once.
    const Vector2f& GetUVScale() const { return m_UVScale; }
    void SetUVScale(const Vector2f& uvScale);
    // 1 / width and 1 / height of the device texture.
    const Vector2f& GetTexelSize() const { return m_TexelSize; }
    void SetTexelSize(const Vector2f& texelSize) { m_TexelSize = texelSize; }

    void AddTexEnvUser(TextureUser& user) { m_TexEnvUsers.PushBack(user.GetTextureUserNode()); }
    size_t GetTexEnvUserCount() const { return m_TexEnvUsers.Count(); }

protected:
    // Every texture environment in the user list takes the mip bias.
    void NotifyTexEnvsOfMipBias();

    GLTextureSettings m_TextureSettings;
    TextureID m_TextureID;
    int m_LightmapFormat;
    Vector2f m_UVScale;
    Vector2f m_TexelSize;

private:
    template<class T> void ApplyOnChange(T& field, T value);

    IntrusiveList m_TexEnvUsers;
};

// The number of top mip levels the devices skip when 2D textures upload; 0
// at start.
int GetMasterTextureLimit();
// On a change: stores the limit and, with reload, re-uploads every texture
// the instance-ID map knows.
void SetMasterTextureLimit(int limit, bool reload);

// Every texture the instance-ID map knows, in ascending instance-ID order,
// recreates its device texture.
void ReloadAllTextures();
