#pragma once
// Screen-space GUI elements (texts and textures placed by their transform in
// viewport units) and the camera's GUI layer that draws and hit-tests them.
// While enabled, an element is in one process-wide set of instance IDs; the
// set takes its pending adds and removes at the start of each layer render,
// so an element enabled this frame is not hit until a layer has rendered.
#include <set>
#include <utility>
#include <vector>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(BaseAllocator* allocator, int mode);
    ~GUIElement() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    // Draws the element for a camera's pixel rectangle.
    virtual void Render(const Rectf& cameraRect) = 0;
    // The element's pixel rectangle for a camera's pixel rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Left and top edges inclusive, right and bottom exclusive.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    static void InitializeClass();
    static void CleanupClass();
};

class GUIElementRegistry
{
public:
    typedef std::set<int, std::less<int>, DelayedCallPoolAllocator<int> > ElementSet;

    void Add(int instanceID) { m_Pending.push_back(std::make_pair(true, instanceID)); }
    void Remove(int instanceID) { m_Pending.push_back(std::make_pair(false, instanceID)); }
    // In the order they came, then forgotten.
    void ApplyPendingChanges();
    const ElementSet& GetElements() const { return m_Elements; }

private:
    ElementSet m_Elements;
    std::vector<std::pair<bool, int> > m_Pending;
};

// Made when GUIElement's class is registered, freed at shutdown; null
// outside that time.
GUIElementRegistry* GetGUIElementRegistry();

class Camera;

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUILayer(BaseAllocator* allocator, int mode);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Takes the registry's pending changes, then draws the elements of the
    // camera's culling mask, farther z first.
    void Render();
    // What Render draws, in its order.
    std::vector<GUIElement*> GetElementsToDraw();
    // The element of greatest z under a screen point, or null.
    GUIElement* HitTest(const Vector2f& screenPoint);

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// The camera's GUI-layer step: its enabled GUILayer renders. The player
// installs it among the camera's render hooks.
void RenderCameraGUILayer(Camera& camera);
