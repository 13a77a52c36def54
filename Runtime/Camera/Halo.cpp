/*
 * Keeps one entry per registered halo and draws the entries as camera-facing shapes in a single
 * dynamic strip. A halo component holds the colour, the size and a handle; once registered, its
 * setters and its transform-changed callback push the whole state to the manager, which finds the
 * entry by that handle. The manager never looks back at the component, so a change that is not
 * pushed is not drawn. At render time the manager moves each entry into camera space, drops or
 * fades it, and writes its vertices straight into the device's chunk.
 */
#include "Runtime/Camera/Halo.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/EffectMaterial.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_CLASS(Halo, &Halo::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Halo)
IMPLEMENT_CLASS(HaloLayer, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)
IMPLEMENT_CLASS(HaloManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(HaloManager)

namespace
{
// The halo queue: among the transparent objects.
const int kHaloQueue = 3000;

// A function-local static, so the slot is made on first use and all halo managers share it.
EffectMaterialSlot& HaloMaterial()
{
    static EffectMaterialSlot material;
    return material;
}

// A vertex of the halo strip: position, colour, first texture coordinate.
struct HaloVertex
{
    // The field order has to match the position, colour and first texture coordinate channels that
    // RenderRenderable requests, because the vertices are written raw into that memory.
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

// Advances the caller's pointer by one vertex, so successive calls fill the strip in order.
inline void Put(HaloVertex*& out, float x, float y, float z, ColorRGBA32 color, float u, float v)
{
    out->position = Vector3f(x, y, z);
    out->color = color;
    out->u = u;
    out->v = v;
    ++out;
}
} // namespace

// ---------------------------------------------------------------- Halo

Halo::Halo(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_Color(128, 128, 128, 255)
    , m_Size(5.0f)
    , m_Handle(0)
{
}

// Restores the same colour and size as the constructor; the handle is left alone, so a registered
// halo stays registered.
void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::InitializeClass()
{
    RegisterMessageCallback(ClassID(Halo), kOnTransformChanged, &Halo::OnTransformChanged, MessageIdentifier::kIntParameter);
}

// Registered for this class in InitializeClass, which is why the receiver can be cast without a
// check. Moves that arrive before registration are ignored, since AddToManager sends the position
// itself.
void Halo::OnTransformChanged(Object* receiver, int, MessageData&)
{
    Halo* halo = static_cast<Halo*>(receiver);
    if (halo->m_Handle != 0)
        halo->UpdateHalo();
}

// Sends freshly loaded values to an entry that already exists. A halo loaded before it is
// registered has handle 0 and gets its values across in AddToManager instead.
void Halo::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 1) == 0 && m_Handle != 0)
        UpdateHalo();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr)
        return;
    // The new entry holds placeholder values until the update on the next line, and that update
    // needs the handle, so the order matters.
    m_Handle = manager->AddHalo();
    UpdateHalo();
}

// Handles start at 1, so deleting with handle 0 matches no entry and does nothing. Clearing the
// handle afterwards stops later setters and moves from updating an entry that is gone.
void Halo::RemoveFromManager()
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(m_Handle);
    m_Handle = 0;
}

void Halo::SetColor(const ColorRGBA32& color)
{
    m_Color = color;
    if (m_Handle != 0)
        UpdateHalo();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    if (m_Handle != 0)
        UpdateHalo();
}

void Halo::UpdateHalo()
{
    HaloManager* manager = GetHaloManagerPtr();
    Transform* transform = QueryComponent<Transform>();
    if (manager == nullptr || transform == nullptr)
        return;
    // The layer travels as a single-bit mask, so drawing can test it directly against the camera's
    // culling mask: layer 3 becomes 8.
    manager->UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, 1 << GetGameObject().GetLayer());
}

// ---------------------------------------------------------------- HaloManager

HaloManager::HaloManager(BaseAllocator* allocator, int mode)
    : LevelGameManager(allocator, mode)
{
}

HaloManager::~HaloManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveRenderable(this);
}

void HaloManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // Removing first keeps the manager registered once even when PostLoad runs again;
        // otherwise each halo would be drawn twice.
        manager->RemoveRenderable(this);
        manager->AddRenderable(kHaloQueue, this);
    }
    // The halo material is made when the first halo is drawn: a level
    // without halos never needs the built-in shader.
}

int HaloManager::AddHalo()
{
    // New entries go to the back with the highest handle plus one and erasing keeps the order, so
    // handles stay ascending and unique among live entries. With 1, 2 and 5 in the list the next
    // is 6. The handle of a deleted last entry can be given out again, so a handle must not be
    // kept after deletion.
    const int handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    Entry entry;
    entry.position = Vector3f(0.0f, 0.0f, 0.0f);
    entry.color = ColorRGBA32(0, 0, 0, 255);
    entry.size = 1.0f;
    entry.handle = handle;
    entry.layers = 1;
    m_Halos.push_back(entry);
    return handle;
}

// A linear search; an unknown handle changes nothing.
void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layers)
{
    for (Entry& entry : m_Halos)
    {
        if (entry.handle != handle)
            continue;
        entry.position = position;
        entry.color = color;
        entry.size = size;
        entry.layers = layers;
        return;
    }
}

void HaloManager::DeleteHalo(int handle)
{
    for (std::vector<Entry>::iterator it = m_Halos.begin(); it != m_Halos.end(); ++it)
    {
        if (it->handle == handle)
        {
            // Erasing invalidates the iterator, so the loop has to end here.
            m_Halos.erase(it);
            return;
        }
    }
}

void HaloManager::RenderRenderable(int)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // One strip chunk for every halo, up to the cap.
    if (m_Halos.empty() || camera == nullptr)
        return;
    Zorva::Material* material = GetEffectMaterial(HaloMaterial(), "Internal-Halo.shader");
    if (material == nullptr)
        return;
    // The cap counts entries before culling, so halos past the first 3120 in the list are not
    // drawn even if earlier ones are skipped. A full chunk holds 3120 * 21 = 65520 vertices.
    const int count = std::min<int>(int(m_Halos.size()), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    if (!vbo.GetChunk(kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, kVerticesPerHalo * count, 0,
                      kDrawTriangleStrip, &memory, nullptr))
        return;
    // Camera space and the layers it renders.
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const uint32_t mask = camera->GetCullingMask();
    const bool swapRedBlue = GetGraphicsCaps().needsVertexColorSwap;
    // Each halo in front of the camera: its colour, faded close by, and its 21 vertices.
    HaloVertex* out = static_cast<HaloVertex*>(memory);
    // Counts the halos really written; skipped ones leave no gap, because the output pointer only
    // moves in Put.
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Entry& halo = m_Halos[i];
        const Vector3f p = view.MultiplyPoint3(halo.position);
        const float s = halo.size;
        // The camera looks down negative z, so this drops halos behind it or closer than one size.
        // It also protects the division below: with size 0, whatever passes here fails the fade
        // test.
        if (p.z > -s || (uint32_t(halo.layers) & mask) == 0)
            continue;
        ColorRGBA32 color = halo.color;
        // Closer than two sizes the halo fades out towards the camera.
        if (p.z > -2.0f * s)
        {
            // The factor runs from 0 at one size away to 255 at two sizes. At 1.5 sizes it is
            // 382.5 - 255 + 0.5 = 128, so a channel of 128 becomes 64.
            const int f = int(p.z * -255.0f / s - 255.0f + 0.5f);
            color.r = uint8_t(color.r * f / 256);
            color.g = uint8_t(color.g * f / 256);
            color.b = uint8_t(color.b * f / 256);
            color.a = uint8_t(color.a * f / 256);
        }
        if (swapRedBlue)
            std::swap(color.r, color.b);
        const float x = p.x, y = p.y, z = p.z;
        // The centre is raised towards the camera by a third of the size, which makes the halo a
        // shallow cone instead of a flat square.
        const float c = z + 0.333f * s;
        // The strip returns to the centre between rim points, giving eight visible triangles
        // around it with flat ones in between. The centre is doubled at the start and the end so
        // that the jump to the next halo in the strip produces only zero-area triangles.
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x - s, y, z, color, 0.0f, 0.5f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x - s, y - s, z, color, 0.0f, 0.0f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x, y - s, z, color, 0.5f, 0.0f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x + s, y - s, z, color, 1.0f, 0.0f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x + s, y, z, color, 1.0f, 0.5f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x + s, y + s, z, color, 1.0f, 1.0f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x, y + s, z, color, 0.5f, 1.0f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x - s, y + s, z, color, 0.0f, 1.0f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x - s, y, z, color, 0.0f, 0.5f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        Put(out, x, y, c, color, 0.5f, 0.5f);
        ++written;
    }
    // Drawn in one batch under the halo pass.
    vbo.ReleaseChunk(kVerticesPerHalo * written, 0);
    // Copied by value, because both matrices are replaced before the draw and must be put back for
    // whatever is rendered next.
    float savedView[16], savedWorld[16];
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView);
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld);
    // The strip is in camera space.
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    device.SetWorldMatrix(IdentityMatrix4x4.GetPtr());
    const ChannelAssigns* channels = material->SetPass(0);
    if (written > 0)
        vbo.DrawChunk(channels, kTrianglesPerHalo * written);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

HaloManager* GetHaloManagerPtr()
{
    return dynamic_cast<HaloManager*>(GetManagerPtrFromContext(ManagerContext::kHaloManager));
}
