/*
 * Holds the enabled elements as a set of instance IDs and lets a camera's GUI layer draw and
 * hit-test them. AddToManager and RemoveFromManager only queue changes; GetElementsToDraw applies
 * them, resolves the IDs, sorts by local z and filters by culling mask, and Render draws the
 * result. HitTest reads the set without applying what is pending. Because IDs are kept instead of
 * pointers, an element destroyed in the meantime just fails to resolve.
 */
#include "Runtime/GUI/GUIElement.h"

#include <algorithm>
#include <limits>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"

IMPLEMENT_CLASS(GUIElement, &GUIElement::InitializeClass, &GUIElement::CleanupClass)
IMPLEMENT_CLASS(GUILayer, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

namespace
{
GUIElementRegistry* gRegistry = nullptr;

// Half-open on both axes: a point on the edge shared by two adjacent rectangles lies in one of
// them only, and a rectangle of zero width or height contains nothing.
bool RectContains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

float LocalZ(GUIElement& element)
{
    Transform* transform = element.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

unsigned LayerOf(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    return go != nullptr ? go->GetLayer() : 0u;
}

bool InMask(uint32_t mask, unsigned layer)
{
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    return layer < 32 && (mask & (1u << layer)) != 0;
}

GUIElement* ResolveElement(int instanceID)
{
    Object* object = Object::FindInstanceInMemory(instanceID);
    // The static cast is valid only after the class check, since an ID can name an object of
    // another class.
    return object != nullptr && object->IsDerivedFrom<GUIElement>() ? static_cast<GUIElement*>(object) : nullptr;
}
} // namespace

GUIElementRegistry* GetGUIElementRegistry()
{
    return gRegistry;
}

void GUIElementRegistry::ApplyPendingChanges()
{
    // The order decides the result: add, remove, add of one ID leaves it in the set. A repeated
    // add or the removal of an absent ID changes nothing.
    for (const std::pair<bool, int>& change : m_Pending)
    {
        if (change.first)
            m_Elements.insert(change.second);
        else
            m_Elements.erase(change.second);
    }
    m_Pending.clear();
}

GUIElement::GUIElement(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
{
}

GUIElement::~GUIElement()
{
}

void GUIElement::InitializeClass()
{
    if (gRegistry == nullptr)
        gRegistry = new GUIElementRegistry();
    // A camera with an enabled GUI layer draws the elements after its render.
    CameraRenderHooks camera = GetCameraRenderHooks();
    // The hooks are read, changed in this one field and written back, so the others stay as they
    // were.
    camera.renderGUILayer = &RenderCameraGUILayer;
    SetCameraRenderHooks(camera);
}

void GUIElement::CleanupClass()
{
    delete gRegistry;
    gRegistry = nullptr;
}

void GUIElement::AddToManager()
{
    if (gRegistry != nullptr)
        gRegistry->Add(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    // CleanupClass clears the registry pointer, so a removal that comes later does nothing.
    if (gRegistry != nullptr)
        gRegistry->Remove(GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    return RectContains(GetScreenRect(cameraRect), point);
}

GUILayer::GUILayer(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
{
}

std::vector<GUIElement*> GUILayer::GetElementsToDraw()
{
    std::vector<GUIElement*> drawn;
    // The pending changes first.
    if (gRegistry == nullptr)
        return drawn;
    // Done before the checks below, so queued changes are taken even when this layer has no camera
    // and draws nothing.
    gRegistry->ApplyPendingChanges();
    const GUIElementRegistry::ElementSet& set = gRegistry->GetElements();
    Camera* camera = QueryComponent<Camera>();
    if (set.empty() || camera == nullptr)
        return drawn;
    // Instance-ID order; IDs that no longer resolve are skipped.
    std::vector<std::pair<float, GUIElement*> > sorted;
    sorted.reserve(set.size());
    for (int id : set)
        if (GUIElement* element = ResolveElement(id))
            sorted.push_back(std::make_pair(LocalZ(*element), element));
    // Farther z first.
    std::sort(sorted.begin(), sorted.end(),
              [](const std::pair<float, GUIElement*>& a, const std::pair<float, GUIElement*>& b) { return a.first < b.first; });
    // Only the layers the camera sees.
    const uint32_t mask = camera->GetCullingMask();
    for (const std::pair<float, GUIElement*>& entry : sorted)
        if (InMask(mask, LayerOf(*entry.second)))
            drawn.push_back(entry.second);
    return drawn;
}

void GUILayer::Render()
{
    const std::vector<GUIElement*> elements = GetElementsToDraw();
    if (elements.empty())
        return;
    // No null check is needed: a non-empty list means GetElementsToDraw found the camera.
    const Rectf rect = QueryComponent<Camera>()->GetScreenViewportRect();
    for (GUIElement* element : elements)
        element->Render(rect);
}

GUIElement* GUILayer::HitTest(const Vector2f& p)
{
    // The point in the camera's viewport.
    Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr || gRegistry == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(p.x, p.y, camera->GetNear()));
    // Outside the camera's viewport nothing is hit.
    if (!RectContains(Rectf(0, 0, 1, 1), Vector2f(v.x, v.y)))
        return nullptr;
    // The point in window pixels.
    const Rectf rect = camera->GetScreenViewportRect();
    const Rectf window = GetRenderManagerWindowRect();
    const Vector2f q(v.x * window.width, v.y * window.height);
    // Layer 2 is never hit; on equal z the lower instance ID wins.
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    // Starting below every finite z lets elements with negative z be hit too.
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int id : gRegistry->GetElements())
    {
        GUIElement* element = ResolveElement(id);
        if (element == nullptr || !InMask(mask, LayerOf(*element)) || !element->HitTest(q, rect))
            continue;
        const float z = LocalZ(*element);
        // The set runs in ascending ID order and the comparison is strict: with IDs 10 and 12 both
        // at z 3, 10 is taken first and 3 < 3 keeps 12 from replacing it.
        if (bestZ < z)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void RenderCameraGUILayer(Camera& camera)
{
    GUILayer* layer = camera.QueryComponent<GUILayer>();
    if (layer != nullptr && layer->GetEnabled())
        layer->Render();
}
