/*
 * Runs a camera's post-processing chain and supplies the full-screen blits that its effects draw
 * with. Chains live in a map by camera ID and are reached through the hooks installed at the end.
 * Prepare takes a temporary texture for the image, the camera draws into it or the screen is
 * grabbed into it, and DoRender passes it from effect to effect into the final target and returns
 * the temporaries. A non-null first target therefore means that a render is under way. The sign of
 * a texture's texel height tells the blits whether its rows must be flipped.
 */
#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>
#include <map>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/EffectMaterial.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The lines the console names for the two messages.
const int kNoRenderTexturesLine = 93;
const int kInvalidPassLine = 233;
const char kNoRenderTextures[] = "can't use image filters (npot-RT are not supported or RT are disabled completely)";
const char kInvalidPass[] = "Invalid pass number for Graphics.Blit";

// Shared by all cameras, so the console gets the message once and not every frame.
bool gNoRenderTexturesLogged = false;

// Keyed by the camera's instance ID: a destroyed camera's ID never comes back.
std::map<int, ImageFilters>& CameraChains()
{
    // Map nodes do not move, so a chain pointer stays valid while an effect adds or drops the
    // chains of other cameras.
    static std::map<int, ImageFilters> chains;
    return chains;
}

// Looks up without inserting, so merely asking about a camera does not create an empty chain for
// it.
ImageFilters* FindChain(Camera& camera)
{
    std::map<int, ImageFilters>::iterator found = CameraChains().find(camera.GetInstanceID());
    return found != CameraChains().end() ? &found->second : nullptr;
}

// Render textures of any size, or none at all.
bool CanUseImageFilters()
{
    return AreRenderTexturesAvailable() && GetGraphicsCaps().npotSupport != 0;
}

// GL's render textures are bottom-up like its other textures, so nothing
// sampling one needs its rows upside down.
void MakeTexelHeightPositive(RenderTexture* texture)
{
    if (texture == nullptr || !GetGfxDevice().usesOpenGLConventions)
        return;
    Vector2f texel = texture->GetTexelSize();
    if (texel.y < 0.0f)
    {
        texel.y = -texel.y;
        texture->SetTexelSize(texel);
    }
}

// Accepts null, so DoRender can hand over a spare that was never made.
void ReleaseTemporary(RenderTexture* texture)
{
    if (texture != nullptr && GetRenderBufferManagerPtr() != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

Zorva::Material* GetBlitCopyMaterial()
{
    static EffectMaterialSlot material;
    return GetEffectMaterial(material, "Internal-BlitCopy.shader");
}

// The unit square with texture coordinates running a to b upwards.
void DrawBlitQuad(bool invertY)
{
    // When inverted, the bottom edge samples v = 1 and the top edge v = 0, which turns the image
    // over while the quad itself stays the same.
    const float a = invertY ? 1.0f : 0.0f;
    const float b = invertY ? 0.0f : 1.0f;
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kImmediateQuads);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, a, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, b, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(1.0f, b, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(1.0f, a, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

// Steps 1 and 2 of a blit: the target, the source as the main texture;
// true when the source is sampled upside down.
bool BeginBlit(Texture* source, RenderTexture* destination, Zorva::Material& material)
{
    RenderTexture::SetActive(destination);
    // Without a source the material keeps whatever main texture it already has, and nothing is
    // flipped.
    if (source == nullptr)
        return false;
    const int mainTex = GetShaderPropertyID("_MainTex");
    // Materials without a main texture property are still drawn; they just do not receive the
    // source.
    if (material.HasProperty(mainTex))
        material.SetTexture(mainTex, source);
    return source->GetTexelSize().y < 0.0f;
}

RenderTexture* AsRenderTexture(Texture* texture)
{
    return dynamic_cast<RenderTexture*>(texture);
}
} // namespace

// ---------------------------------------------------------------- the chain

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // A filter without an order function counts as order 0.
    const int order = filter.order != nullptr ? filter.order(filter.effect) : 0;
    std::vector<ImageFilter>::iterator position = m_Filters.begin();
    for (std::vector<ImageFilter>::iterator it = m_Filters.begin(); it != m_Filters.end(); ++it)
    {
        const int existing = it->order != nullptr ? it->order(it->effect) : 0;
        // The scan covers the whole list and remembers the place behind the last entry that is not
        // greater. With orders 0, 10, 10, 20 a new 10 goes in at index 3, after its equals and
        // before the 20.
        if (existing <= order)
            position = it + 1;
    }
    m_Filters.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    // Removing a filter that is not in the chain leaves the list unchanged.
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

void ImageFilters::Prepare(bool force)
{
    // An empty chain needs no texture unless the caller forces one, in which case DoRender can
    // still copy the image to the target.
    if (m_Filters.empty() && !force)
        return;
    if (!CanUseImageFilters())
    {
        if (!gNoRenderTexturesLogged)
        {
            gNoRenderTexturesLogged = true;
            ErrorStringAtLine(kNoRenderTextures, kNoRenderTexturesLine);
        }
        return;
    }
    // A render that never reached DoRender leaves its texture to be reused.
    if (m_FirstTarget == nullptr)
        m_FirstTarget = GetImageEffectTexture(true);
}

// With three effects and the camera's texture F, the first draws F to a spare S, the second S to F
// and the third F to the final target. Two effects end with S to the target, and a single one
// draws F there directly without any spare being made.
void ImageFilters::DoRender(RenderTexture* finalTarget, bool blitToFinal)
{
    // Without a texture to start from the camera drew straight to its target.
    if (!AreRenderTexturesAvailable() || m_FirstTarget == nullptr)
        return;
    // Effects ping-pong between the camera's texture and one spare.
    RenderTexture* source = m_FirstTarget;
    RenderTexture* spare = nullptr;
    // The spare variable swaps between the two textures as the loop runs, so the one taken here is
    // remembered separately; otherwise the release below could return the camera's texture twice
    // and lose the other.
    RenderTexture* madeSpare = nullptr;
    // The list may change while effects run: iterate over a copy.
    const std::vector<ImageFilter> filters = m_Filters;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        RenderTexture* destination;
        // The last position is judged by the copied list, so a filter added or removed by a
        // running effect does not change which one writes to the final target.
        if (i + 1 == filters.size())
            destination = finalTarget;
        else
        {
            if (spare == nullptr)
                spare = madeSpare = GetImageEffectTexture(false);
            destination = spare;
        }
        if (filters[i].render != nullptr)
            filters[i].render(filters[i].effect, source, destination);
        // The texture just read becomes the next effect's destination. On GL a negative height
        // left on it by an effect would make a later blit sample it upside down.
        MakeTexelHeightPositive(source);
        spare = source;
        source = destination;
    }
    // Without effects, a copy to the final target when asked.
    if (blitToFinal && filters.empty())
        BlitCopy(m_FirstTarget, finalTarget);
    // Both temporaries go back, whichever of them the last effect read.
    ReleaseTemporary(m_FirstTarget);
    ReleaseTemporary(madeSpare);
    // Marks the chain as idle: the next Prepare takes a new texture, and RemoveCameraImageFilter
    // may drop the chain again.
    m_FirstTarget = nullptr;
}

// ---------------------------------------------------------------- blits

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Zorva::Material* material, int pass)
{
    // Returns before the active target is touched, so a missing material has no side effect.
    if (material == nullptr)
        return;
    // The target, and the source as the main texture.
    const bool invertY = BeginBlit(source, destination, *material);
    // The unit square's matrices.
    DeviceMatricesSaver saved;
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
    // Every pass, or the one asked for.
    const int passCount = material->GetPassCount();
    // With three passes, -1 draws all of them and 0 to 2 a single one, while 3 or -2 only logs the
    // error. By then the destination is already the active target. A pass that SetPass refuses is
    // skipped silently.
    if (pass == -1)
    {
        for (int i = 0; i < passCount; ++i)
            if (material->SetPass(i) != nullptr)
                DrawBlitQuad(invertY);
    }
    else if (pass < 0 || pass >= passCount)
        ErrorStringAtLine(kInvalidPass, kInvalidPassLine);
    else if (material->SetPass(pass) != nullptr)
        DrawBlitQuad(invertY);
    // The saver restores the matrices.
}

// If the built-in material cannot be had, Blit returns early and nothing is copied.
void ImageFilters::BlitCopy(Texture* source, RenderTexture* destination)
{
    Blit(source, destination, GetBlitCopyMaterial(), -1);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Zorva::Material* material,
                                const std::vector<Vector2f>& offsets)
{
    if (material == nullptr)
        return;
    const bool invertY = BeginBlit(source, destination, *material);
    DeviceMatricesSaver saved;
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);

    // Falls back to 1 when there is no source or it has no size, which keeps the offset division
    // away from zero.
    const float width = source != nullptr && source->GetDataWidth() > 0 ? float(source->GetDataWidth()) : 1.0f;
    const float height = source != nullptr && source->GetDataHeight() > 0 ? float(source->GetDataHeight()) : 1.0f;
    // In a flipped image v runs the other way, so the vertical offsets change sign too and each
    // tap still moves in the same image direction. For a height of 256 and an offset of 2, the
    // bottom corner samples 0 + 0.0078 normally and 1 - 0.0078 when flipped.
    const float flip = invertY ? -1.0f : 1.0f;
    const float a = invertY ? 1.0f : 0.0f;
    const float b = invertY ? 0.0f : 1.0f;
    // Corner x, y and its t in the blit quad.
    const float corners[4][3] = { { 0, 0, a }, { 0, 1, b }, { 1, 1, b }, { 1, 0, a } };
    // An empty list gives the material a zero offset instead of reading past the end.
    const Vector2f first = offsets.empty() ? Vector2f(0.0f, 0.0f) : offsets[0];
    const int blurOffsets = GetShaderPropertyID("_BlurOffsets");
    GfxDevice& device = GetGfxDevice();
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // The last component carries the flip flag, 1 when the source is upside down. The colour
        // is set before SetPass so that the pass is set up with it.
        material->SetColor(blurOffsets, ColorRGBAf(first.x, first.y, 0.0f, invertY ? 1.0f : 0.0f));
        if (material->SetPass(pass) == nullptr)
            continue;
        device.ImmediateBegin(kImmediateQuads);
        for (const float* corner : corners)
        {
            // Each tap's coordinates go to the texture unit of its index. They have to come before
            // the vertex, because in immediate mode a vertex takes the coordinates current at that
            // moment.
            for (size_t tap = 0; tap < offsets.size(); ++tap)
                device.ImmediateTexCoord(int(tap), corner[0] + offsets[tap].x / width,
                                         corner[2] + flip * offsets[tap].y / height, 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
}

// Returns null when there is no render manager or no buffer pool, so callers must allow for that.
// A fractional window size is cut down to whole pixels.
RenderTexture* GetImageEffectTexture(bool withDepth)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || GetRenderBufferManagerPtr() == nullptr)
        return nullptr;
    const Rectf& screen = manager->GetWindowRect();
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(int(screen.width), int(screen.height),
                                                                    withDepth ? kDepthFormat24 : kDepthFormatNone,
                                                                    kRTFormatDefault, false, true);
    MakeTexelHeightPositive(texture);
    return texture;
}

// ---------------------------------------------------------------- cameras

ImageFilters& GetCameraImageFilters(Camera& camera)
{
    return CameraChains()[camera.GetInstanceID()];
}

void AddCameraImageFilter(Camera& camera, const ImageFilter& filter)
{
    GetCameraImageFilters(camera).AddImageFilter(filter);
}

void RemoveCameraImageFilter(Camera& camera, const ImageFilter& filter)
{
    ImageFilters* chain = FindChain(camera);
    if (chain == nullptr)
        return;
    chain->RemoveImageFilter(filter);
    // A chain with a first target is in the middle of a render. An effect that removes itself
    // while it runs must not destroy the chain whose DoRender is still on the stack;
    // RenderImageFilters drops it afterwards.
    if (!chain->HasFilters() && chain->GetFirstTarget() == nullptr)
        CameraChains().erase(camera.GetInstanceID());
}

namespace
{
bool HasImageEffects(Camera& camera)
{
    ImageFilters* chain = FindChain(camera);
    return chain != nullptr && chain->HasFilters();
}

void PrepareImageFilters(Camera& camera, bool force)
{
    ImageFilters* chain = FindChain(camera);
    // Only a forced call may create a chain here, so cameras without effects do not gather empty
    // ones.
    if (chain == nullptr && !force)
        return;
    GetCameraImageFilters(camera).Prepare(force);
}

Texture* GetImageFilterTexture(Camera& camera)
{
    ImageFilters* chain = FindChain(camera);
    return chain != nullptr ? chain->GetFirstTarget() : nullptr;
}

// The screen's pixels under the camera become the chain's first image.
void GrabForImageEffects(Camera& camera, const Rectf& pixelRect)
{
    // Does nothing unless Prepare obtained a texture for this camera first.
    ImageFilters* chain = FindChain(camera);
    if (chain == nullptr || chain->GetFirstTarget() == nullptr)
        return;
    int rect[4];
    RectfToViewport(pixelRect, rect);
    RenderTexture* target = chain->GetFirstTarget();
    target->GrabScreenRect(rect[0], rect[1], rect[2], rect[3]);
    if (!GetGfxDevice().usesOpenGLConventions)
    {
        Vector2f texel = target->GetTexelSize();
        // The negative height marks the grabbed rows as upside down, and BeginBlit reads it to
        // flip them. Only a positive height is negated, so grabbing again into a reused texture
        // does not undo the mark.
        if (texel.y > 0.0f)
            target->SetTexelSize(Vector2f(texel.x, -texel.y));
    }
}

void RenderImageFilters(Camera& camera, Texture* finalTarget, bool blitToFinal)
{
    ImageFilters* chain = FindChain(camera);
    if (chain == nullptr)
        return;
    // A null target, or one that is not a render texture, becomes null here and means the screen.
    chain->DoRender(AsRenderTexture(finalTarget), blitToFinal);
    // Drops chains that a forced Prepare created or whose last effect was removed during the run.
    // The pointer must not be used after this.
    if (!chain->HasFilters())
        CameraChains().erase(camera.GetInstanceID());
}
} // namespace

void InstallImageFilterHooks()
{
    // Starts from the hooks already installed, so those not set here keep their values.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.hasImageEffects = &HasImageEffects;
    hooks.prepareImageFilters = &PrepareImageFilters;
    hooks.getImageFilterTexture = &GetImageFilterTexture;
    hooks.grabForImageEffects = &GrabForImageEffects;
    hooks.renderImageFilters = &RenderImageFilters;
    SetCameraRenderHooks(hooks);
}
