#pragma once
// An off-screen target: a colour surface and an optional depth surface made
// on the graphics device, sampled afterwards as a texture. Size, formats and
// the cube-map and mip-map flags change only while no surface exists. One
// render texture at a time, or the screen (null), is the active target.
// Render textures can be switched off process-wide. Main thread only.
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Rect.h"

namespace Vorlex { class TexEnv; }

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderTexture(BaseAllocator* allocator, int mode);
    ~RenderTexture() override;

    // Texture operations.
    int GetDimension() const override { return m_IsCubemap ? kTexDimCUBE : kTexDim2D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    TextureID GetTextureID() const override { return m_TextureID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    // The surfaces are made again on the next activation, not here.
    void ReloadToGfxDevice() override {}

    // Sizes at least 1, clamp where repeat cannot work, joins the list of
    // all render textures.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Each is refused with a logged error while a surface exists.
    void SetWidth(int width);
    void SetHeight(int height);
    // kRTFormatDefault becomes the device's default format.
    void SetColorFormat(int format);
    void SetDepthFormat(int depthFormat);
    void SetMipMap(bool mipMap);
    void SetCubemap(bool cubemap);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool IsCubemap() const { return m_IsCubemap; }
    bool GetMipMap() const { return m_MipMap; }

    // Makes the surfaces (releasing any first); false, with a message for
    // each refusal, when none could be made. A size above the device limit
    // is halved until it fits.
    bool Create();
    // Destroys the surfaces; the texture may be set up and created again.
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    bool IsPowerOfTwo() const;

    // Makes the texture (created on demand) or, for null, the screen the
    // render target; face -1 except for one face of a cube map. Flags bit 0
    // keeps the viewport; bits 1-2 go to the device. False when the target
    // did not change.
    static bool SetActive(RenderTexture* texture, int face = -1, uint32_t flags = 0);
    // Copies a rectangle of the current target into the texture, clipped to
    // both.
    void GrabScreenRect(int x, int y, int width, int height);
    // The texture becomes the global sheet's texture property of that name
    // (or ID), with an identity placement; the property's environment, null
    // without a global sheet.
    Vorlex::TexEnv* SetGlobalShaderProperty(const std::string& propertyName);
    Vorlex::TexEnv* SetGlobalShaderProperty(int propertyID);
    // The screen made active and every render texture released.
    static void ReleaseAll();

    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    // The depth texture of a colour target whose depth renders into a texture.
    TextureID GetSecondaryTextureID() const { return m_SecondaryTextureID; }
    bool HasDepthTexture() const { return m_HasDepthTexture; }
    // Set by the temporary pool; marks the surfaces when they are made.
    void SetTemporary(bool temporary) { m_IsTemporaryBuffer = temporary; }
    bool IsTemporary() const { return m_IsTemporaryBuffer; }
    // Set when a script's constructor made the texture.
    void SetCreatedByScript(bool created) { m_CreatedByScript = created; }
    bool IsCreatedByScript() const { return m_CreatedByScript; }

private:
    void UpdateTexelSize();
    void DestroySurfaces();
    // Logs and answers true when a surface exists.
    bool RefuseWhileCreated(const char* message) const;

    int m_Width;
    int m_Height;
    int m_ColorFormat;
    int m_DepthFormat;
    bool m_IsCubemap;
    bool m_MipMap;
    TextureID m_SecondaryTextureID;
    RenderSurfaceHandle m_ColorSurface;
    RenderSurfaceHandle m_DepthSurface;
    int m_ColorSurfaceBytes;
    int m_DepthSurfaceBytes;
    ListNode<RenderTexture> m_RenderTexturesNode;
    bool m_HasDepthTexture;
    bool m_IsTemporaryBuffer;
    bool m_CreatedByScript;
};

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

// The active render texture; null while the screen is the target.
RenderTexture* GetActiveRenderTexture();
// Switching off makes the screen active and releases every render texture.
void SetRenderTexturesEnabled(bool enabled);
bool GetRenderTexturesEnabled();
// The device can render into textures and they are switched on.
bool AreRenderTexturesAvailable();

// What render textures ask of the camera side, which installs these at
// start-up: the render manager's window as the device's viewport (the
// screen's viewport when it becomes the target again) and the pixel
// rectangle of the render manager's current camera (the size that −1 asks
// for in the temporary pool). A null entry: the viewport is left alone; no
// camera.
struct RenderTextureHooks
{
    void (*getScreenViewport)(int outViewport[4]);
    bool (*getCurrentCameraViewport)(Rectf& outRect);
};
// Returns the previous hooks.
RenderTextureHooks SetRenderTextureHooks(const RenderTextureHooks& hooks);
const RenderTextureHooks& GetRenderTextureHooks();
