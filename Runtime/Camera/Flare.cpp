/*
 * Draws lens flares for the cameras registered with a process-wide manager. Components push their
 * state into manager entries addressed by index, and each registered camera has a fade vector
 * parallel to those entries. When a camera renders, the manager moves its fades by visibility and
 * occlusion, then draws the entries with a fade above zero, applying the flare pass before the
 * asset writes its quads. The entry and fade vectors must stay equal in length, since both loops
 * index them together.
 */
#include "Runtime/Camera/Flare.h"

#include <algorithm>
#include <cmath>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/EffectMaterial.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_CLASS(Flare, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_CLASS(LensFlare, &LensFlare::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
IMPLEMENT_CLASS(FlareLayer, &FlareLayer::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

namespace
{
FlareSettingsHooks gSettingsHooks = {};

// Layers 1 and 2 hide nothing from a lens flare by default.
const uint32_t kDefaultIgnoreLayers = 6;
// How far a directional flare's occlusion ray reaches.
const float kDirectionalRayLength = 10000.0f;

// The vertex chunk is written through this struct, so its layout must match the channels Draw asks
// for: position, color, one texture coordinate.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

// Writes one vertex and advances the cursor; four calls per element fill the chunk exactly.
void Put(FlareVertex*& out, float x, float y, float z, ColorRGBA32 color, float u, float v)
{
    out->position = Vector3f(x, y, z);
    out->color = color;
    out->u = u;
    out->v = v;
    ++out;
}

ColorRGBAf Times(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Alpha is scaled along with the color channels.
ColorRGBAf Times(const ColorRGBAf& a, float s)
{
    return ColorRGBAf(a.r * s, a.g * s, a.b * s, a.a * s);
}

Camera* CameraOf(Component& component)
{
    return component.QueryComponent<Camera>();
}
} // namespace

FlareSettingsHooks SetFlareSettingsHooks(const FlareSettingsHooks& hooks)
{
    const FlareSettingsHooks previous = gSettingsHooks;
    gSettingsHooks = hooks;
    return previous;
}

// ---------------------------------------------------------------- Flare

FlareCell GetFlareCell(int layout, unsigned int i, float hx, float hy)
{
    FlareCell cell;
    if (layout == 0)
    {
        // Index 0 takes the top half; 1 to 4 fill the bottom half in two columns. Index 3 gives c
        // = 0, r = 1: u 0 to 0.5, t 0.75 to 1 before the inset.
        if (i == 0)
            return { hx, 1.0f - hx, hy, 0.5f - hy };
        const int c = int((i - 1) & 1), r = int((i - 1) >> 1);
        cell = { 0.5f * c + hx, 0.5f * (c + 1) - hx, 0.5f + 0.25f * r + hy, 0.5f + 0.25f * (r + 1) - hy };
        return cell;
    }
    if (layout == 1)
    {
        // The top half, two cells on the lower left, then eight small ones on the lower right as
        // indices 3 to 10. Index 6 gives c = 1, r = 1: u 0.75 to 1, t 0.625 to 0.75 before the
        // inset. The first three cells are inset only at their right and bottom edges.
        if (i == 0)
            return { 0.0f, 1.0f - hx, 0.0f, 0.5f - hy };
        if (i == 1)
            return { 0.0f, 0.5f - hx, 0.5f, 0.75f - hy };
        if (i == 2)
            return { 0.0f, 0.5f - hx, 0.75f, 1.0f - hy };
        const int c = int((i - 3) & 1), r = int((i - 3) >> 1);
        cell = { 0.5f + 0.25f * c + hx, 0.5f + 0.25f * (c + 1) - hx, 0.5f + 0.125f * r + hy, 0.5f + 0.125f * (r + 1) - hy };
        return cell;
    }
    // A grid of n cells a side; a layout below 0 reads as the one-cell grid.
    const int n = std::max(layout - 1, 1);
    // Cells run left to right, then down. Layout 4 gives n = 3, so index 5 is c = 2, r = 1: u 2/3
    // to 1, t 1/3 to 2/3 before the inset.
    const int c = int(i % unsigned(n)), r = int(i / unsigned(n));
    const float s = 1.0f / n;
    cell = { s * c + hx, s * (c + 1) - hx, s * r + hy, s * (r + 1) - hy };
    return cell;
}

Flare::Flare(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , m_TextureLayout(0)
    , m_UseFog(true)
    , m_HalfTexelSize(-1.0f, -1.0f)
{
}

void Flare::Reset()
{
    Super::Reset();
    FlareElement element;
    element.m_ImageIndex = 0;
    element.m_Position = 0.0f;
    element.m_Size = 0.5f;
    element.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    element.m_UseLightColor = true;
    element.m_Rotate = false;
    element.m_Zoom = true;
    element.m_Fade = true;
    m_Elements.assign(1, element);
    m_TextureLayout = 0;
    m_UseFog = true;
    m_HalfTexelSize = Vector2f(-1.0f, -1.0f);
}

void Flare::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading may have brought another texture, so the negative mark makes the next Draw measure
    // the inset again.
    m_HalfTexelSize = Vector2f(-1.0f, -1.0f);
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    m_HalfTexelSize = Vector2f(-1.0f, -1.0f);
}

// Relies on RenderFlares having set view and world to identity and applied the pass, because the
// vertices are in camera space and the channels come from the manager.
void Flare::Draw(const Vector3f& view, float brightness, const ColorRGBAf& entryColor)
{
    if (m_Elements.empty())
        return;
    // The half-texel inset, once per texture.
    if (m_HalfTexelSize.x < 0.0f)
    {
        // Without a texture the inset becomes zero, which counts as computed and stays until
        // something resets it to -1.
        Texture* texture = m_FlareTexture;
        m_HalfTexelSize = texture != nullptr ? texture->GetTexelSize() * 0.5f : Vector2f(0.0f, 0.0f);
    }
    const float hx = m_HalfTexelSize.x, hy = m_HalfTexelSize.y;
    // The direction from the screen centre to the flare.
    Vector2f d(1.0f, 0.0f);
    // Near the screen centre there is no usable direction, so d keeps (1, 0) and the division by a
    // tiny length is avoided.
    const float lengthSquared = view.x * view.x + view.y * view.y;
    if (lengthSquared > 0.00001f)
    {
        const float length = std::sqrt(lengthSquared);
        d = Vector2f(view.x / length, view.y / length);
    }
    // Fog dims the flare.
    if (m_UseFog && gSettingsHooks.calcFogFactor != nullptr)
        brightness *= 1.0f - gSettingsHooks.calcFogFactor(view.z);
    // One quad per element.
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* memory = nullptr;
    const int vertexCount = 4 * int(m_Elements.size());
    if (!vbo.GetChunk(kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, vertexCount, 0, kDrawQuads, &memory,
                      nullptr))
        return;
    const bool swapRedBlue = GetGraphicsCaps().needsVertexColorSwap;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    for (const FlareElement& element : m_Elements)
    {
        const FlareCell cell = GetFlareCell(m_TextureLayout, element.m_ImageIndex, hx, hy);
        // Scaling by depth cancels the perspective shrink, so the size on screen does not depend
        // on distance: size 50 without zoom gives h = 5 at depth 10 and 10 at depth 20. With zoom
        // the quad also shrinks as fade or fog lowers the brightness.
        const float h = element.m_Size * view.z * (element.m_Zoom ? 0.01f * brightness : 0.01f);
        float a = h, b = h;
        // Unrotated, (h, h) is a corner of an upright square. Rotated, the corner lies along d at
        // 1.4 h, close to the square's half diagonal, so the size stays about the same while a
        // diagonal points along the flare line.
        if (element.m_Rotate)
        {
            a = 1.4f * h * d.x;
            b = 1.4f * h * d.y;
        }
        // Positions above 1 pass through the centre to the other side: 2 lands at (-view.x,
        // -view.y). Depth stays the same for the whole row.
        const float X = (1.0f - element.m_Position) * view.x;
        const float Y = (1.0f - element.m_Position) * view.y;
        const float Z = view.z;
        ColorRGBAf colorF;
        // With the light color, brightness affects the color only if m_Fade is set; without it,
        // brightness is applied regardless of m_Fade.
        if (element.m_UseLightColor)
        {
            colorF = Times(element.m_Color, entryColor);
            if (element.m_Fade)
                colorF = Times(colorF, brightness);
        }
        else
            colorF = Times(element.m_Color, brightness);
        ColorRGBA32 color = ColorRGBAfToRGBA32(colorF);
        if (swapRedBlue)
            std::swap(color.r, color.b);
        // The corners are the offset (a, b) in quarter turns, which keeps the quad square for any
        // a and b. The cell's t counts from the top, hence 1 - t for v.
        Put(out, X - a, Y - b, Z, color, cell.u1, 1.0f - cell.t0);
        Put(out, X + b, Y - a, Z, color, cell.u0, 1.0f - cell.t0);
        Put(out, X + a, Y + b, Z, color, cell.u0, 1.0f - cell.t1);
        Put(out, X - b, Y + a, Z, color, cell.u1, 1.0f - cell.t1);
    }
    vbo.ReleaseChunk(vertexCount, 0);
    // The flare pass was applied by the manager.
    vbo.DrawChunk(GetFlareManager().GetChannels(), 2 * int(m_Elements.size()));
}

// ---------------------------------------------------------------- LensFlare

LensFlare::LensFlare(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_Directional(false)
    , m_Color(1.0f, 1.0f, 1.0f, 0.0f)
    , m_Brightness(1.0f)
    , m_Handle(-1)
{
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
    m_Directional = false;
}

void LensFlare::InitializeClass()
{
    RegisterMessageCallback(ClassID(LensFlare), kOnTransformChanged, &LensFlare::OnTransformChanged,
                            MessageIdentifier::kIntParameter);
}

void LensFlare::OnTransformChanged(Object* receiver, int, MessageData&)
{
    // Without a handle there is no entry to refresh; AddToManager pushes the current transform
    // when the component is registered.
    LensFlare* flare = static_cast<LensFlare*>(receiver);
    if (flare->m_Handle != -1)
        flare->UpdateFlare();
}

void LensFlare::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading writes the fields without going through the setters, so a registered flare has to
    // push them to the manager's copy here.
    if ((mode & 1) == 0 && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::AddToManager()
{
    // The handle must be stored first, since UpdateFlare addresses the entry by it. A reused entry
    // still holds the former flare's values until that push.
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    GetFlareManager().DeleteFlare(m_Handle);
    // Clearing the handle keeps later setter calls from writing into an entry that another flare
    // may have taken over.
    m_Handle = -1;
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    if (m_Handle != -1)
        UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    if (m_Handle != -1)
        UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    if (m_Handle != -1)
        UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // A directional flare sends its world-space forward axis instead of a place; the manager
    // negates it to look back towards the source.
    const Vector3f position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    // The object's layer is passed as a one-bit mask: layer 3 becomes 8.
    GetFlareManager().UpdateFlare(m_Handle, m_Flare, position, m_Directional, m_Brightness, m_Color,
                                  1 << GetGameObject().GetLayer(), int(m_IgnoreLayers.m_Bits));
}

// ---------------------------------------------------------------- FlareLayer

void FlareLayer::AddToManager()
{
    // RenderFlares draws nothing for a camera that was not added here.
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().RemoveCamera(*camera);
}

void FlareLayer::InitializeClass()
{
    // The current hooks are read, one is changed and all are written back, so the other camera
    // hooks survive.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.renderFlares = [](Camera&) { GetFlareManager().RenderFlares(); };
    SetCameraRenderHooks(hooks);
}

// ---------------------------------------------------------------- FlareManager

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}

// Takes the first free entry, or appends one. With entry 1 of three deleted it returns 1; with
// none free it returns 3. Live entries never move, so handles held by others stay valid.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = true;
        // The former flare's fade is cleared for every camera, so the new one fades in from
        // nothing.
        for (auto& camera : m_Fades)
            camera.second[i] = 0.0f;
        return int(i);
    }
    // Both masks start with all bits set, which leaves no layer to see (-1 & ~-1 is 0), so
    // UpdateFades skips the entry until UpdateFlare fills it.
    Entry entry;
    entry.color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    entry.position = Vector3f(0.0f, 0.0f, 0.0f);
    entry.layers = -1;
    entry.ignoreLayers = -1;
    entry.brightness = 0.0f;
    entry.directional = false;
    entry.used = true;
    m_Flares.push_back(entry);
    for (auto& camera : m_Fades)
        camera.second.push_back(0.0f);
    return int(m_Flares.size()) - 1;
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, int layers, int ignoreLayers)
{
    if (handle < 0 || handle >= int(m_Flares.size()))
        return;
    Entry& entry = m_Flares[handle];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layers = layers;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    // The entry is only marked free, because erasing it would shift the indices that other flares
    // hold as handles.
    if (handle >= 0 && handle < int(m_Flares.size()))
        m_Flares[handle].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Free entries are counted too, to match m_Flares index for index. Adding a camera again
    // restarts its fades at 0.
    m_Fades[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Fades.erase(&camera);
}

const std::vector<float>* FlareManager::GetFades(Camera& camera) const
{
    std::map<Camera*, std::vector<float> >::const_iterator found = m_Fades.find(&camera);
    return found != m_Fades.end() ? &found->second : nullptr;
}

void FlareManager::UpdateFades(Camera& camera, std::vector<float>& fades)
{
    // Fades move by three a second while the world plays, at once otherwise.
    const float step = IsWorldPlaying() ? 3.0f * GetTimeManager().GetDeltaTime() : 3.0f;
    Transform* transform = camera.QueryComponent<Transform>();
    const Vector3f cameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    // Each flare the camera's layers may see: visible, then not hidden by a collider.
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const Entry& entry = m_Flares[i];
        // This tests the flare's own layer against its own ignore mask; no camera mask takes part.
        // With the default mask 6, a flare on layer 1 gives 2 & ~6 = 0 and is skipped with its
        // fade unchanged, while layer 0 passes.
        if (!entry.used || (entry.layers & ~entry.ignoreLayers) == 0)
            continue;
        // A directional flare stands where its light comes from.
        const Vector3f p = entry.directional ? cameraPosition - entry.position : entry.position;
        const Vector3f v = camera.WorldToViewportPoint(p);
        // The comparisons are negated so that a NaN coordinate also counts as not seen.
        // Directional flares skip the far test, as their point only stands for a direction.
        float target;
        // Behind the camera a point projects mirrored onto the view: it is not seen.
        if ((!entry.directional && !(v.z < camera.GetFar())) || !(v.z > 0.0f) || !(v.x > 0.0f && v.x < 1.0f) ||
            !(v.y > 0.0f && v.y < 1.0f))
            target = 0.0f;
        else
        {
            Vector3f direction;
            float length;
            if (entry.directional)
            {
                direction = -entry.position;
                length = kDirectionalRayLength;
            }
            else
            {
                // The ray ends at the flare, so colliders behind it do not hide it.
                direction = entry.position - cameraPosition;
                length = Magnitude(direction);
            }
            // The length is zero when the camera sits exactly on the flare; the guard avoids
            // dividing by it.
            const float directionLength = Magnitude(direction);
            if (directionLength > 0.0f)
                direction = direction / directionLength;
            // The ray hits only layers outside the ignore mask, and a single hit is enough to hide
            // the flare.
            target = PhysicsRaycastAny(cameraPosition, direction, length, ~uint32_t(entry.ignoreLayers)) ? 0.0f : 1.0f;
        }
        float& fade = fades[i];
        if (target > fade)
            fade = std::min(fade + step, 1.0f);
        else if (target < fade)
            fade = std::max(fade - step * 0.5f, 0.0f);
    }
}

void FlareManager::RenderFlares()
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    std::map<Camera*, std::vector<float> >::iterator found = m_Fades.find(camera);
    if (found == m_Fades.end())
        return;
    std::vector<float>& fades = found->second;
    // Fades advance before the material is checked, so they keep up even while the shader is
    // missing and nothing is drawn.
    UpdateFades(*camera, fades);

    Zorva::Material* material = GetEffectMaterial(m_Material, "Internal-Flare.shader");
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    float savedView[16], savedWorld[16];
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView);
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld);
    // The quads are written in camera space.
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    device.SetWorldMatrix(IdentityMatrix4x4.GetPtr());
    // Directional flares use only the rotation of this matrix and are placed at twice the near
    // distance: near 0.3 puts a unit direction 0.6 away, in front of the near plane.
    const Matrix4x4f& M = camera->GetWorldToCameraMatrix();
    const int flareTexture = GetShaderPropertyID("_FlareTexture");
    bool first = true;
    Texture* previous = nullptr;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const Entry& entry = m_Flares[i];
        Flare* flare = entry.flare;
        if (!entry.used || !(fades[i] > 0.0f) || flare == nullptr)
            continue;
        // The flare's point in camera space.
        const Vector3f viewPoint = entry.directional ? M.MultiplyVector3(-entry.position * (2.0f * camera->GetNear()))
                                                     : M.MultiplyPoint3(entry.position);
        // A new texture is bound with the pass.
        Texture* texture = flare->GetTexture();
        // The first flag is needed because the first texture may be null and would equal the
        // initial previous. Consecutive flares with the same texture share one pass.
        if (first || texture != previous)
        {
            if (Vorlex::PropertySheet* global = GetGlobalProperties())
                global->SetTexture(flareTexture, texture);
            // The texture is set before the pass so that the pass picks it up. The channels are
            // kept in the member because Draw reads them through GetChannels.
            m_Channels = material->SetPass(0);
            previous = texture;
            first = false;
        }
        // The elements at that point.
        if (m_Channels != nullptr)
            flare->Draw(viewPoint, fades[i] * entry.brightness, entry.color);
    }
    // Puts back the matrices saved above, so that later drawing does not inherit the identity
    // ones.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
