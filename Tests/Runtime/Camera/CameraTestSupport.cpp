/*
 * Builds the small world that camera tests run in and tears it down again. The test classes are
 * registered through the scene test environment; from then on a probe on a camera's game object
 * gets the six camera messages through one handler, which appends them to the shared log.
 * CameraWorld puts its managers in their slots, empties that log and records what it makes, so its
 * destructor can destroy the objects while the managers and the device are still there.
 */
#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

std::vector<std::string>& ProbeLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace
{
void ProbeHandler(Object* receiver, int messageIndex, MessageData&)
{
    CameraMessageProbe& probe = *static_cast<CameraMessageProbe*>(receiver);
    const std::string message = GetMessageHandler().GetMessage(messageIndex).messageName;
    // Logged before the action runs, so an action that reads the log finds its own message as the
    // last entry.
    ProbeLog().push_back(probe.GetGameObject().GetName() + std::string(" ") + message);
    if (probe.action)
        probe.action(message);
}

void InitializeProbe()
{
    for (MessageIdentifier* message :
         { &kOnPreCull, &kOnPreRender, &kOnPostRender, &kOnWillRenderObject, &kOnBecameVisible, &kOnBecameInvisible })
        RegisterMessageCallback(CameraMessageProbe::kClassID, *message, &ProbeHandler, 0);
}

void RegisterCameraTestClasses()
{
    Object::RegisterClassCallbacks(CameraMessageProbe::kClassID, &CameraMessageProbe::RegisterClass, &InitializeProbe, nullptr);
    Object::RegisterClassCallbacks(RendererComponent::kClassID, &RendererComponent::RegisterClass, nullptr, nullptr);
    // The render-texture class is not built yet: a texture stands in for it.
    Texture::RegisterClass();
    Object::RegisterClass(ClassID(RenderTexture), ClassID(Texture), "RenderTexture", sizeof(StandInRenderTexture),
                          &ProduceClassInstance<StandInRenderTexture>, false);
}

// Initialising this constant hands the registration over during static initialisation, without a
// call from any test.
const bool gEnvironmentAdded = AddSceneTestEnvironment(&RegisterCameraTestClasses);
} // namespace

void CameraMessageProbe::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "CameraMessageProbe", sizeof(CameraMessageProbe),
                          &ProduceClassInstance<CameraMessageProbe>, false);
}

void RendererComponent::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Renderer), "RendererComponent", sizeof(RendererComponent),
                          &ProduceClassInstance<RendererComponent>, false);
}

CameraWorld::CameraWorld()
    : manager(*Object::Produce<RenderManager>())
    , scene(*Object::Produce<Zorva::Scene>())
{
    m_Scope.reset(new ScopedGfxDevice(device));
    SetManagerInContext(ManagerContext::kRenderManager, &manager);
    SetManagerInContext(ManagerContext::kScene, &scene);
    manager.SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    ProbeLog().clear();
    ResetVirtualTime();
}

CameraWorld::~CameraWorld()
{
    // Game objects go first, while the scene and render manager are still in their slots. A test
    // must not destroy them itself, or they would be destroyed twice.
    for (GameObject* go : m_GameObjects)
        DestroyGameObjectAndComponents(go);
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    // The slot is emptied before the object dies, so a lookup in between cannot find a dead scene.
    SetManagerInContext(ManagerContext::kScene, nullptr);
    DestroySingleObject(&scene);
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(&manager);
    m_Scope.reset();
}

Camera* CameraWorld::NewCamera(const std::string& name, float depth, const Vector3f& position)
{
    GameObject* go = NewGameObject(name.c_str());
    m_GameObjects.push_back(go);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPosition(position);
    Camera* camera = Object::Produce<Camera>();
    camera->Reset();
    camera->SetDepth(depth);
    go->AddComponentInternal(camera);
    go->AddComponentInternal(Object::Produce<CameraMessageProbe>());
    // Activated last, once transform, camera and probe are all attached.
    go->Activate();
    return camera;
}

CameraMessageProbe* CameraWorld::ProbeOf(Camera& camera)
{
    return static_cast<CameraMessageProbe*>(camera.GetGameObject().QueryComponentByClassID(CameraMessageProbe::kClassID));
}

StandInRenderTexture* CameraWorld::NewRenderTexture(int width, int height)
{
    StandInRenderTexture* texture = Object::Produce<StandInRenderTexture>();
    texture->width = width;
    texture->height = height;
    m_Objects.push_back(texture);
    return texture;
}

void CameraWorld::DestroyTexture(Object* texture)
{
    // Taken off the list first, so the destructor does not destroy it a second time.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), texture), m_Objects.end());
    DestroySingleObject(texture);
}

std::string NameOfRenderer(BaseRenderer* renderer)
{
    if (RendererComponent* component = dynamic_cast<RendererComponent*>(renderer))
        return component->name;
    // Unchecked cast: whatever is not a RendererComponent has to be a FakeRenderer, and null is
    // not allowed.
    return static_cast<FakeRenderer*>(renderer)->name;
}

std::vector<std::string> CameraNames(const RenderManager::CameraContainer& cameras)
{
    std::vector<std::string> names;
    for (const PPtr<Camera>& reference : cameras)
    {
        Camera* camera = reference;
        names.push_back(camera != nullptr ? camera->GetGameObject().GetName() : "null");
    }
    return names;
}
