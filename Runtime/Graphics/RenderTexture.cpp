/*
 * Manages off-screen render targets: their settings, the device surfaces behind them and the
 * choice of the active target. Settings are made first and are locked while surfaces exist; Create
 * builds the surfaces, usually on demand from SetActive, and Release drops them while keeping the
 * settings, so they can be built again. PostLoad corrects the settings and enters the texture in a
 * global list, which ReleaseAll walks. The active texture, the enabled switch and the viewport
 * hooks are global state shared by all render textures.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include <algorithm>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(RenderTexture, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
// Not owned. Null stands for the screen, and Release clears it when its own texture is the active
// one.
RenderTexture* gActiveRenderTexture = nullptr;
// Textures join in PostLoad and leave in their destructor; one that never ran PostLoad is not
// reached by ReleaseAll.
IntrusiveList gRenderTextures;
bool gRenderTexturesEnabled = true;
RenderTextureHooks gHooks = {};

// Surfaces of a pooled texture: bits 0 and 1 of their flags say so.
const uint32_t kTemporarySurfaceFlag = 2;

} // namespace

RenderTexture::RenderTexture(BaseAllocator* allocator, int mode)
    : Texture(allocator, mode)
    , m_Width(256)
    , m_Height(256)
    , m_ColorFormat(kRTFormatARGB32)
    , m_DepthFormat(kDepthFormat24)
    , m_IsCubemap(false)
    , m_MipMap(false)
    , m_SecondaryTextureID(0)
    , m_ColorSurface(nullptr)
    , m_DepthSurface(nullptr)
    , m_ColorSurfaceBytes(0)
    , m_DepthSurfaceBytes(0)
    , m_RenderTexturesNode(this)
    , m_HasDepthTexture(false)
    , m_IsTemporaryBuffer(false)
    , m_CreatedByScript(false)
{
    // Without a device no second texture ID is allocated and it stays 0.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_SecondaryTextureID = device->AllocateTextureID();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    // Also clears gActiveRenderTexture if it points here, so no dangling pointer is left behind.
    Release();
    m_RenderTexturesNode.RemoveFromList();
}

// Guards the setters: true means surfaces exist, the message was logged and the caller must leave
// its field alone. Otherwise the fields would no longer describe the surfaces made from them.
bool RenderTexture::RefuseWhileCreated(const char* message) const
{
    if (!IsCreated())
        return false;
    ErrorStringObject(message, this);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhileCreated("Changing format of render texture that is loaded not supported!"))
        return;
    // Stored as a concrete format where a device can name its default; without a device the
    // default marker itself is kept.
    if (format == kRTFormatDefault && GetGfxDevicePtr() != nullptr)
        format = GetGfxDevice().GetDefaultRenderTextureFormat();
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int depthFormat)
{
    if (RefuseWhileCreated("Setting depth of render texture that is loaded not supported!"))
        return;
    m_DepthFormat = depthFormat;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // Devices without mip-mapped render textures keep the flag off.
    const bool value = mipMap && gGraphicsCaps.hasRenderTextureMipmaps;
    // Compared before the guard, so setting the value it already has is silent even while surfaces
    // exist. On a device without support, asking for mip maps counts as asking for false.
    if (value == m_MipMap)
        return;
    if (RefuseWhileCreated("Setting mipmap mode of render texture that is loaded not supported!"))
        return;
    m_MipMap = value;
}

void RenderTexture::SetCubemap(bool cubemap)
{
    if (RefuseWhileCreated("Setting cubemap mode of render texture that is loaded not supported!"))
        return;
    m_IsCubemap = cubemap;
}

bool RenderTexture::IsPowerOfTwo() const
{
    return IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
}

void RenderTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The fields are corrected directly, without the setters and their guard. A size of 0x0
    // becomes 1x1.
    if (m_Width < 1)
        m_Width = 1;
    if (m_Height < 1)
        m_Height = 1;
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // The width decides: a cube map stored as 256x128 becomes 256x256.
    if (m_IsCubemap)
        m_Height = m_Width;
    // Repeat needs power-of-two sizes on these devices; depth is never repeated.
    if (!IsPowerOfTwo() && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    gRenderTextures.PushBack(m_RenderTexturesNode);
    UpdateTexelSize();
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(Vector2f(1.0f, 1.0f));
    // For 256x128 the texel size is 1/256 by 1/128. With a side of 0 the previous value stays,
    // which avoids the division by zero.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(Vector2f(1.0f / m_Width, 1.0f / m_Height));
}

void RenderTexture::ApplySettings()
{
    // Depth is sampled without anisotropy. With a secondary depth texture the shared settings
    // serve both textures, so the colour texture loses it too.
    if (IsDepthRTFormat(m_ColorFormat) || m_HasDepthTexture)
        m_TextureSettings.m_Aniso = 0;
    const int dimension = GetDimension();
    m_TextureSettings.Apply(m_TextureID, dimension, m_MipMap);
    if (m_HasDepthTexture)
        m_TextureSettings.Apply(m_SecondaryTextureID, dimension, m_MipMap);
    NotifyTexEnvsOfMipBias();
}

// Afterwards the handles are null in every case, so a second call does nothing. Without a device
// the handles are only forgotten.
void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device != nullptr)
    {
        if (m_ColorSurface != nullptr)
            device->DestroyRenderSurface(m_ColorSurface, m_ColorSurfaceBytes);
        if (m_DepthSurface != nullptr)
            device->DestroyRenderSurface(m_DepthSurface, m_DepthSurfaceBytes);
    }
    m_ColorSurface = nullptr;
    m_DepthSurface = nullptr;
    m_ColorSurfaceBytes = 0;
    m_DepthSurfaceBytes = 0;
}

bool RenderTexture::Create()
{
    // Fails without a message. Passing this test also guarantees the device that the next line
    // fetches.
    if (!AreRenderTexturesAvailable())
        return false;
    GfxDevice& device = GetGfxDevice();
    // A repeated Create starts over: the old surfaces go first, as their handles are overwritten
    // below. From here on, a failure leaves the texture without surfaces.
    DestroySurfaces();
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", this);
        return false;
    }
    if (m_IsCubemap && (!IsPowerOfTwo() || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          this);
        return false;
    }
    // A size the device cannot render at is halved, if a power of two, until it can (down to 4).
    if (!device.IsRenderTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        // Other sizes are refused and not reduced.
        if (!IsPowerOfTwo())
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", this);
            return false;
        }
        // The halving below stops at 4, which such a device could not take.
        if (gGraphicsCaps.maxRenderTextureSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", this);
            return false;
        }
        // With a limit of 2048, 8192x1024 goes to 4096x512 and then 2048x256. The sides stop at 4
        // separately, so a narrow texture can change its proportions. The result overwrites
        // m_Width and m_Height, and the size first asked for is lost. At 4x4 the loop ends even if
        // the device still refuses.
        do
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        } while (!device.IsRenderTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat) &&
                 (m_Width > 4 || m_Height > 4));
    }
    // The range is tested first, because the format indexes the capability table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", this);
        return false;
    }
    // A depth format the device can sample goes to the main texture; else that holds colour
    // and the secondary texture the depth, where the device can sample it.
    TextureID colorTexture = 0;
    TextureID depthTexture = 0;
    // Each depth format depends on its own capability. Without it, the main texture goes to the
    // colour surface as for any other format.
    const bool samplesDepth = (m_ColorFormat == kRTFormatDepth && gGraphicsCaps.hasNativeDepthTexture) ||
                              (m_ColorFormat == kRTFormatShadowMap && gGraphicsCaps.hasShadowMapDepthTexture);
    if (samplesDepth)
    {
        depthTexture = m_TextureID;
        m_HasDepthTexture = false;
    }
    else
    {
        colorTexture = m_TextureID;
        // Cube maps get no secondary depth texture, nor do textures without a depth buffer.
        // ApplySettings reads this flag, so it has to be set before that call.
        m_HasDepthTexture = !m_IsCubemap && m_DepthFormat != kDepthFormatNone && gGraphicsCaps.hasNativeDepthTexture;
        if (m_HasDepthTexture)
            depthTexture = m_SecondaryTextureID;
    }
    const bool powerOfTwo = IsPowerOfTwo();
    // The byte counts are kept because DestroySurfaces hands them back to the device together with
    // the handles.
    m_ColorSurface = device.CreateRenderColorSurface(colorTexture, m_Width, m_Height, m_ColorFormat, powerOfTwo,
                                                     m_IsCubemap, m_MipMap, m_ColorSurfaceBytes);
    m_DepthSurface = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, m_DepthFormat, powerOfTwo,
                                                     m_ColorFormat == kRTFormatShadowMap, m_DepthSurfaceBytes);
    // Made only with both: the devices draw into a render texture through
    // its colour and its depth surface (even one without depth storage),
    // and with either missing the drawing would go nowhere.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        // Frees the one surface that may have been made.
        DestroySurfaces();
        ErrorStringObject("RenderTexture.Create failed", this);
        return false;
    }
    // The device is told which surfaces belong to temporary buffers.
    if (m_IsTemporaryBuffer)
    {
        // Only the two low bits are replaced and the others survive: flags of 5 become 4 without
        // them and then 6.
        for (RenderSurfaceHandle surface : { m_ColorSurface, m_DepthSurface })
            if (surface != nullptr)
                device.SetRenderSurfaceFlags(surface, (device.GetRenderSurfaceFlags(surface) & ~3u) | kTemporarySurfaceFlag);
    }
    ApplySettings();
    // The halving may have changed the size since the texel size was last computed.
    UpdateTexelSize();
    return true;
}

void RenderTexture::Release()
{
    // Releasing the active texture is reported but still carried out.
    if (gActiveRenderTexture == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", this);
        gActiveRenderTexture = nullptr;
    }
    if (IsCreated())
        DestroySurfaces();
}

// Makes a texture the render target, or the screen for null. Returns true only if the surfaces
// changed. Bit 0 of the flags keeps the viewport, and bits 1 and 2 go to the device: flags of 5
// keep the viewport and pass on 2. A device must exist.
bool RenderTexture::SetActive(RenderTexture* texture, int face, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // The texture's surfaces, created on demand; none for the screen.
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    if (AreRenderTexturesAvailable() && texture != nullptr)
    {
        // The result is not needed: after a failure both handles are null, and the screen becomes
        // the target below.
        if (!texture->IsCreated())
            texture->Create();
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
    }
    if (color == nullptr && depth == nullptr)
        texture = nullptr;

    // Read before the switch, since afterwards the device reports the new surfaces.
    const RenderSurfaceHandle previousColor = device.GetActiveColorSurface();
    const RenderSurfaceHandle previousDepth = device.GetActiveDepthSurface();
    // Called even if the surfaces are the same, so a change of cube face or flags still reaches
    // the device although the function then returns false.
    device.SetRenderTargetsWithFlags(color, depth, face, (flags >> 1) & 3);
    // With unchanged surfaces, the recorded active texture, the viewport and the projection
    // setting stay as they are.
    if (color == previousColor && depth == previousDepth)
        return false;
    gActiveRenderTexture = texture;
    // The viewport covers the new target, unless the caller keeps it.
    if ((flags & 1) == 0)
    {
        // Uses the size after any halving in Create. For the screen, the viewport comes from the
        // hook and is left alone if none is set.
        if (texture != nullptr)
            device.SetViewport(0, 0, texture->m_Width, texture->m_Height);
        else if (gHooks.getScreenViewport != nullptr)
        {
            int viewport[4];
            gHooks.getScreenViewport(viewport);
            device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    }
    // Rendering into a texture flips the projection, except on devices with the GL conventions.
    device.SetInvertProjectionMatrix(texture != nullptr && !device.usesOpenGLConventions);
    return true;
}

void RenderTexture::GrabScreenRect(int x, int y, int width, int height)
{
    if (m_ColorSurface == nullptr)
    {
        // A texture with a depth surface alone is created already and has no colour to grab into.
        if (m_DepthSurface != nullptr)
            return;
        Create();
        if (m_ColorSurface == nullptr)
            return;
    }
    // A negative start is cut off the size before the limit below is applied. For x = -10 and
    // width 300 on a 256 wide texture, 290 remain and then 256; limiting first would leave only
    // 246.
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
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    // Nothing of the rectangle lies on the target.
    if (width <= 0 || height <= 0)
        return;
    GetGfxDevice().GrabIntoRenderTexture(m_ColorSurface, m_DepthSurface, x, y, width, height);
}

Vorlex::TexEnv* RenderTexture::SetGlobalShaderProperty(const std::string& propertyName)
{
    return SetGlobalShaderProperty(GetShaderPropertyID(propertyName.c_str()));
}

// Binds this texture in the global properties and returns its entry with scale 1 and offset 0, so
// the whole texture is shown. Null if there are no global properties or the texture could not be
// set.
Vorlex::TexEnv* RenderTexture::SetGlobalShaderProperty(int propertyID)
{
    Vorlex::PropertySheet* global = GetGlobalProperties();
    if (global == nullptr)
        return nullptr;
    Vorlex::TexEnv* env = global->SetTexture(propertyID, this);
    if (env == nullptr)
        return nullptr;
    env->ResetPlacement();
    env->SetScale(1.0f, 1.0f);
    env->SetOffset(0.0f, 0.0f);
    return env;
}

void RenderTexture::ReleaseAll()
{
    // The screen becomes the target first, so that Release does not meet an active texture and log
    // an error.
    if (GetGfxDevicePtr() != nullptr)
        SetActive(nullptr);
    // Release drops surfaces but leaves the nodes linked, so the list can be walked meanwhile.
    // Pooled temporary textures are in it too.
    for (IntrusiveListNode* node = gRenderTextures.First(); node != gRenderTextures.End(); node = node->GetNext())
        static_cast<ListNode<RenderTexture>*>(node)->GetData()->Release();
}

RenderTexture* GetActiveRenderTexture()
{
    return gActiveRenderTexture;
}

void SetRenderTexturesEnabled(bool enabled)
{
    // Switching off gives up the existing surfaces at once. Switching on creates nothing:
    // SetActive makes surfaces again when a texture is next used. Without a device only the switch
    // changes.
    if (!enabled && GetGfxDevicePtr() != nullptr)
    {
        RenderTexture::SetActive(nullptr, -1, 0);
        RenderTexture::ReleaseAll();
    }
    gRenderTexturesEnabled = enabled;
}

bool GetRenderTexturesEnabled()
{
    return gRenderTexturesEnabled;
}

// The common gate of Create and SetActive: while it is false, Create fails and SetActive selects
// the screen.
bool AreRenderTexturesAvailable()
{
    return gGraphicsCaps.hasRenderToTexture && gRenderTexturesEnabled && GetGfxDevicePtr() != nullptr;
}

// Replaces all hooks together and returns the old set by value, so a caller can put it back later.
// A hook may be null: SetActive then leaves the screen's viewport alone, and the pool cannot
// resolve a size of -1.
RenderTextureHooks SetRenderTextureHooks(const RenderTextureHooks& hooks)
{
    const RenderTextureHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

const RenderTextureHooks& GetRenderTextureHooks()
{
    return gHooks;
}
