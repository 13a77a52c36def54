/*
 * Builds a fresh physics world for each test and keeps a log of the physics messages its objects
 * receive. A callback handed over during static initialisation registers the probe component
 * class, and with it one handler for trigger, collision, joint-break and controller-hit messages.
 * Step copies the fixture's step number into gStep before it runs the behaviours and the
 * simulation, so the handler can stamp each record. The log and gStep outlive a single test, which
 * is why SetUp resets both. TearDown destroys what Make created, clears the world and expects no
 * actors to remain.
 */
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/PhysicsTestManager.h"

// Returns a reference to the one log, so a caller that keeps it also sees messages recorded later
// and can clear it between checks.
std::vector<HeardMessage>& HeardMessages()
{
    static std::vector<HeardMessage> heard;
    return heard;
}

namespace
{
// The handler gets no fixture, so the step number reaches it through this variable. A message sent
// between two steps carries the number of the last one, and 0 before the first.
int gStep = 0;

void ProbeHandler(Object* receiver, int messageIndex, MessageData& data)
{
    // The cast is unchecked; it holds because InitializeProbe registers this handler for the
    // probe's own class ID.
    PhysicsMessageProbe& probe = *static_cast<PhysicsMessageProbe*>(receiver);
    const std::string message = GetMessageHandler().GetMessage(messageIndex).messageName;
    HeardMessage heard{ gStep, probe.GetGameObject().GetName(), message, nullptr, Collision() };
    // The parameter type picks which member is filled; the others keep their empty defaults. The
    // last branch takes any remaining type as a collider, which fits the trigger registrations
    // below.
    if (data.type == MessageIdentifier::kCollisionParameter)
        heard.record = *static_cast<Collision*>(data.GetPointer());
    else if (data.type == MessageIdentifier::kFloatParameter)
        heard.value = data.GetFloat();
    else if (data.type == MessageIdentifier::kControllerColliderHitParameter)
        heard.hit = *static_cast<ControllerHitRecord*>(data.GetPointer());
    else
        heard.other = data.GetObject<Collider>();
    // Stored before the action runs, so an action that reads the log finds its own message last.
    HeardMessages().push_back(heard);
    if (probe.action)
        probe.action(message);
}

void InitializeProbe()
{
    // The parameter type given with each registration has to match the branch ProbeHandler takes
    // for it.
    for (MessageIdentifier* message : { &kOnTriggerEnter, &kOnTriggerStay, &kOnTriggerExit })
        RegisterMessageCallback(PhysicsMessageProbe::kClassID, *message, &ProbeHandler, ClassID(Collider));
    for (MessageIdentifier* message : { &kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit })
        RegisterMessageCallback(PhysicsMessageProbe::kClassID, *message, &ProbeHandler,
                                MessageIdentifier::kCollisionParameter);
    RegisterMessageCallback(PhysicsMessageProbe::kClassID, kOnJointBreak, &ProbeHandler,
                            MessageIdentifier::kFloatParameter);
    RegisterMessageCallback(PhysicsMessageProbe::kClassID, kOnControllerColliderHit, &ProbeHandler,
                            MessageIdentifier::kControllerColliderHitParameter);
}

void RegisterPhysicsTestClasses()
{
    Object::RegisterClassCallbacks(PhysicsMessageProbe::kClassID, &PhysicsMessageProbe::RegisterClass,
                                   &InitializeProbe, nullptr);
}

const bool gEnvironmentAdded = AddSceneTestEnvironment(&RegisterPhysicsTestClasses);
} // namespace

Mesh* NewQuadMesh(bool secondChannel, bool firstChannel)
{
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f points[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
    mesh->SetVertices(points, 4);
    const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) };
    const Vector2f uv2[4] = { Vector2f(0, 0), Vector2f(10, 0), Vector2f(10, 10), Vector2f(0, 10) };
    if (firstChannel)
        mesh->SetUV(uv, 4);
    if (secondChannel)
        mesh->SetUV2(uv2, 4);
    // Both triangles wind the same way and share the edge from corner 0 to 2. The texture
    // coordinate test relies on this exact corner order.
    const uint32_t triangles[6] = { 0, 1, 2, 2, 3, 0 };
    mesh->SetTrianglesFromScript(triangles, 6, 0, false);
    return mesh;
}

void PhysicsMessageProbe::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "PhysicsMessageProbe", sizeof(PhysicsMessageProbe),
                          &ProduceClassInstance<PhysicsMessageProbe>, false);
}

void PhysicsWorldTest::SetUp()
{
    ASSERT_NE(nullptr, GetPhysicsSDKIfKit());
    ResetVirtualTime();
    PreparePhysicsManager();
    HeardMessages().clear();
    gStep = 0;
}

void PhysicsWorldTest::TearDown()
{
    // Newest first. Ids are kept instead of pointers, so an object the test has already destroyed
    // is no longer found and is skipped.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(*it)))
            DestroyGameObjectAndComponents(go);
    m_Made.clear();
    // Each test starts from an empty scene.
    manager().WorldCleared();
    EXPECT_EQ(0u, GetPhysicsScene()->getNbActors());
}

PhysicsManager& PhysicsWorldTest::manager()
{
    return GetPhysicsManager();
}

GameObject& PhysicsWorldTest::Make(const char* name, const Vector3f& position,
                                   std::initializer_list<const char*> components)
{
    GameObject& go = CreateGameObject(name, "Transform", nullptr);
    m_Made.push_back(go.GetInstanceID());
    // Placed before the components are added, so a collider is created where the test wants it.
    go.QueryComponent<Transform>()->SetPosition(position);
    for (const char* component : components)
    {
        std::string error;
        EXPECT_NE(nullptr, AddComponentByName(go, component, &error)) << error;
    }
    return go;
}

PhysicsMessageProbe& PhysicsWorldTest::Probe(GameObject& go, int interest)
{
    std::string error;
    auto* probe = static_cast<PhysicsMessageProbe*>(ProduceAndAddComponent(go, PhysicsMessageProbe::kClassID, nullptr, &error));
    probe->interest = interest;
    // The component was added with its default interest of 3, so the object's mask has to be
    // gathered again after the change.
    go.UpdateMessageMask();
    return *probe;
}

void PhysicsWorldTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Counts on across calls, so the first step of a test is 1.
        gStep = ++step;
        GetFixedBehaviourManager()->Update();
        manager().FixedStep();
    }
}

void PhysicsWorldTest::Destroy(GameObject& go)
{
    DestroyGameObjectAndComponents(&go);
}
