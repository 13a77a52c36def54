/*
 * Runs the kit's simulation for the engine and answers spatial queries against it. The kit SDK and
 * its scenes are file-wide globals made by InitializeClass, while the manager object holds the
 * settings, the report objects and the queues they fill. A fixed step simulates, lets the kit fill
 * the queues during fetchResults, copies actor poses to the transforms, and then sends the queued
 * messages, so script code does not run inside the kit. BeginFixedSteps must come before a run of
 * FixedStep calls and EndFixedSteps after it, because the latter leaves smoothed poses in the
 * transforms that the former takes back. Code that reaches the kit tests gSDK or gScene for null
 * first, since the kit can be disabled or fail to load.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(PhysicsManager, &PhysicsManager::InitializeClass, &PhysicsManager::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

namespace
{
// Logs the kit's reports with the kit's own file and line.
class ErrorStream : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char* file, int line) override
    {
        // Debug warnings from the kit are dropped before they reach the log; other codes are
        // logged as errors.
        if (code == NXE_DB_WARNING)
            return;
        LogMessageString(message, 0, file, line, kLogModeError, 0, 0);
    }
    NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) override
    {
        LogMessageString(message, 0, file, line, kLogModeAssert, 0, 0);
        // Lets the kit carry on after a failed assertion, which is logged but does not stop the
        // program.
        return NX_AR_CONTINUE;
    }
    void print(const char* message) override { LogString(message); }
};

// Routes the kit's allocations to the C heap. The overloads share one heap, so a block obtained
// through one of them can be resized or freed through the others.
class PhysicsKitAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int) override { return std::malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* malloc(size_t size, int) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

ErrorStream gErrorStream;
PhysicsKitAllocator gAllocator;
// The three kit pointers are null until InitializeClass succeeds and again after CleanupClass.
// gScene is also replaced by WorldCleared, so a scene pointer must not be kept across a world
// change.
NxPhysicsSDK* gSDK = nullptr;
NxScene* gScene = nullptr;
NxScene* gInactiveScene = nullptr;
bool gKitEnabled = true;
// Counts contact reports over the life of the process; clearing the queue does not lower it.
uint64_t gCollisionRecords = 0;
PhysicsPlayerHooks gPlayerHooks = {};

const Vector3f kDefaultGravity(0.0f, PhysicsDefaults::kGravityY, 0.0f);
// The kit's parameter the engine clears at start-up.
const NxParameter kStartupClearedParameter = 98;

// Fills the queues while the kit runs fetchResults.
class TriggerMessage : public NxUserTriggerReport
{
public:
    explicit TriggerMessage(std::vector<PhysicsManager::TriggerEntry>& queue) : m_Queue(queue) {}
    void onTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status) override
    {
        const Collider* a = static_cast<Collider*>(trigger.userData);
        const Collider* b = static_cast<Collider*>(other.userData);
        // IDs are queued instead of pointers because a message handler may destroy a collider
        // before its entry is sent. A shape without a collider gives ID 0, which ResolveID turns
        // into null, so DispatchTriggers skips the entry.
        m_Queue.push_back({ status, a != nullptr ? a->GetInstanceID() : 0, b != nullptr ? b->GetInstanceID() : 0 });
    }

private:
    std::vector<PhysicsManager::TriggerEntry>& m_Queue;
};

int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

class ContactMessage : public NxUserContactReport
{
public:
    // Keeps a reference to the manager's queue, so the report must be deleted before the manager
    // goes; ~PhysicsManager does this through ReleaseReports.
    explicit ContactMessage(CollisionQueue& queue) : m_Queue(queue) {}
    // Copies what the handlers will need out of the kit's pair, since the pair and its stream are
    // for use during the callback. IDs are stored beside the pointers so DispatchContacts can find
    // out later whether an object is gone.
    void onContactNotify(NxContactPair& pair, uint32_t events) override
    {
        ++gCollisionRecords;
        Collision& record = m_Queue.Append();
        record.events = events;
        for (int side = 0; side < 2; ++side)
        {
            NxActor* actor = pair.actors[side];
            Rigidbody* body = actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
            // Static actors carry their collider; only a body's actor is a Rigidbody.
            if (actor != nullptr && !actor->isDynamic())
                body = nullptr;
            // The record's collider for a side is the one on the actor's first shape. On a body
            // with several shapes the contact points below name the shape really touched, which
            // may be another collider.
            Collider* collider = actor != nullptr && actor->getNbShapes() > 0
                                     ? static_cast<Collider*>(actor->getShapes()[0]->userData)
                                     : nullptr;
            (side == 0 ? record.rigidbodyA : record.rigidbodyB) = body;
            (side == 0 ? record.colliderA : record.colliderB) = collider;
            record.rigidbodyIDs[side] = InstanceIDOf(body);
            record.colliderIDs[side] = InstanceIDOf(collider);
        }
        // Velocity is read from dynamic actors, and a static or missing side counts as standing
        // still. With A moving at 3 along x and B at -2, the relative velocity is 3 - (-2) = 5,
        // seen from B.
        const Vector3f va = pair.actors[0] != nullptr && pair.actors[0]->isDynamic()
                                ? FromNx(pair.actors[0]->getLinearVelocity())
                                : Vector3f(0, 0, 0);
        const Vector3f vb = pair.actors[1] != nullptr && pair.actors[1]->isDynamic()
                                ? FromNx(pair.actors[1]->getLinearVelocity())
                                : Vector3f(0, 0, 0);
        record.relativeVelocity = va - vb;
        NxContactStreamIterator it(pair.stream);
        while (it.goNextPair())
        {
            // The invalid flags are tested before getShape, since a shape deleted in the meantime
            // must not be dereferenced. Such a side leaves a null collider and ID 0 in the
            // contact.
            const uint32_t flags = it.getShapeFlags();
            Collider* a = (flags & NX_SF_IS_INVALID_FIRST) || it.getShape(0) == nullptr
                              ? nullptr
                              : static_cast<Collider*>(it.getShape(0)->userData);
            Collider* b = (flags & NX_SF_IS_INVALID_SECOND) || it.getShape(1) == nullptr
                              ? nullptr
                              : static_cast<Collider*>(it.getShape(1)->userData);
            while (it.goNextPatch())
            {
                const Vector3f normal = FromNx(it.getPatchNormal());
                while (it.goNextPoint())
                {
                    record.contacts.push_back({ a, b, FromNx(it.getPoint()), normal });
                    // Two IDs go in for one contact, A then B, so contact c has its IDs at 2c and
                    // 2c + 1. DispatchContacts relies on this layout: contact 3 reads entries 6
                    // and 7.
                    record.contactColliderIDs.push_back(InstanceIDOf(a));
                    record.contactColliderIDs.push_back(InstanceIDOf(b));
                }
            }
        }
    }

private:
    CollisionQueue& m_Queue;
};

class BrokenJointMessage : public NxUserNotify
{
public:
    explicit BrokenJointMessage(std::vector<PhysicsManager::BrokenJointEntry>& queue) : m_Queue(queue) {}
    // The kit releases its joint: the engine's forgets it and is destroyed
    // after the step's messages.
    bool onJointBreak(float impulse, NxJoint& joint) override
    {
        if (Zorva::Joint* engine = static_cast<Zorva::Joint*>(joint.userData))
        {
            // The engine's joint must drop its pointer here, because returning true lets the kit
            // release the joint and the pointer would then dangle. Only the impulse and the ID
            // travel on to DispatchBrokenJoints.
            engine->ForgetBrokenKitJoint();
            m_Queue.push_back({ impulse, engine->GetInstanceID() });
        }
        return true;
    }
    void onWake(NxActor**, uint32_t) override {}
    void onSleep(NxActor**, uint32_t) override {}

private:
    std::vector<PhysicsManager::BrokenJointEntry>& m_Queue;
};

// Turns a queued ID back into a pointer. The result is null for ID 0, for an object no longer in
// memory and for an object of another type, so callers need a single null test.
template<class T>
T* ResolveID(int instanceID)
{
    Object* object = instanceID != 0 ? Object::FindInstanceInMemory(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

// The game object a side is told through: its body's, else its collider's.
GameObject* ReceiverOf(Rigidbody* body, Collider* collider)
{
    if (body != nullptr)
        return body->GetGameObjectPtr();
    return collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
}

// The engine's ray-cast seam answered by the physics scene: particles,
// flares and the mouse messages reach the real colliders through it.
class ManagerRaycaster : public PhysicsRaycaster
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask) override
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr &&
               manager->Raycast(Ray(origin, direction), maxDistance, hit, static_cast<int>(layerMask));
    }
    bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                    uint32_t layerMask) override
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr && manager->RaycastAny(Ray(origin, direction), maxDistance, static_cast<int>(layerMask));
    }
    Component* GetAttachedRigidbody(Component& collider) override
    {
        // A cast that checks the object itself: a program may register other
        // components under the collider classes' IDs.
        Collider* own = dynamic_cast<Collider*>(&collider);
        return own != nullptr ? static_cast<Component*>(own->GetRigidbody()) : nullptr;
    }
};
ManagerRaycaster gManagerRaycaster;
} // namespace

// Set from outside through SetPhysicsDestroyImmediate. While it is null, DispatchBrokenJoints
// still sends its messages but leaves the joints undestroyed.
static bool (*gDestroyImmediate)(Object* object, bool force) = nullptr;

void SetPhysicsDestroyImmediate(bool (*destroy)(Object* object, bool force))
{
    gDestroyImmediate = destroy;
}

void SetPhysicsPlayerHooks(const PhysicsPlayerHooks& hooks)
{
    gPlayerHooks = hooks;
}

PhysicsManager& GetPhysicsManager()
{
    return static_cast<PhysicsManager&>(GetManagerFromContext(ManagerContext::kPhysicsManager));
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}

NxPhysicsSDK* GetPhysicsSDKIfKit()
{
    return gSDK;
}

NxScene* GetPhysicsScene()
{
    return gScene;
}

NxScene* GetInactivePhysicsScene()
{
    return gInactiveScene;
}

uint64_t PhysicsManager::GetCollisionRecordCount()
{
    return gCollisionRecords;
}

void PhysicsManager::SetKitEnabledAtRegistration(bool enabled)
{
    gKitEnabled = enabled;
}

// ------------------------------------------------------------ kit set-up

void PhysicsManager::InitializeClass()
{
    // With the kit disabled nothing below runs and gSDK stays null, which turns the manager's kit
    // calls into no-ops. The second test makes a repeated call harmless to an existing SDK.
    if (!gKitEnabled || gSDK != nullptr)
        return;
    NxPhysicsSDKDesc desc;
    gSDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &gAllocator, &gErrorStream, desc, nullptr);
    if (gSDK == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    // The kit and its cooking library are published before the scene is made, and the scene exists
    // before the raycaster and the controller manager that work on it.
    SetPhysicsKit(gSDK, NxGetCookingLib(NX_PHYSICS_SDK_VERSION));
    gSDK->setParameter(kStartupClearedParameter, 0.0f);
    CreateScene();
    SetPhysicsRaycaster(&gManagerRaycaster);
    CharacterController::CreateControllerManager();
}

void PhysicsManager::CleanupClass()
{
    if (gSDK == nullptr)
        return;
    // Another raycaster installed since (a test's) is left in place.
    if (GetPhysicsRaycaster() == &gManagerRaycaster)
        SetPhysicsRaycaster(nullptr);
    // Teardown runs from users to owners: controllers, then materials and reports while the scene
    // still exists, then the scenes, and the SDK last. Releasing a scene earlier would leave the
    // later calls working on freed kit objects.
    CharacterController::DestroyControllerManager();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        manager->SaveAndReleaseMaterials(nullptr);
        manager->ReleaseReports();
    }
    if (gScene != nullptr)
        gSDK->releaseScene(*gScene);
    if (gInactiveScene != nullptr)
        gSDK->releaseScene(*gInactiveScene);
    // Null pointers let the manager's destructor call ReleaseReports again later without touching
    // a released scene.
    gScene = gInactiveScene = nullptr;
    SetPhysicsKit(nullptr, nullptr);
    gSDK->release();
    gSDK = nullptr;
}

// Builds the main scene with its timing, contact rules and two extra materials. It runs at
// start-up and again from WorldCleared, and on failure leaves gScene null for the callers to test.
void PhysicsManager::CreateScene()
{
    NxSceneDesc desc;
    desc.flags &= ~static_cast<uint32_t>(NX_SF_SIMULATE_SEPARATE_THREAD);
    desc.gravity = ToNx(kDefaultGravity);
    // The inactive scene is made once and kept through rebuilds; only the main scene is replaced
    // by WorldCleared.
    if (gInactiveScene == nullptr)
        gInactiveScene = gSDK->createScene(desc);
    gScene = gSDK->createScene(desc);
    if (gScene == nullptr)
        return;
    gScene->setGravity(ToNx(kDefaultGravity));
    // With the variable time step the kit takes the time given to simulate as one step instead of
    // cutting it into substeps. One FixedStep is therefore one kit step.
    gScene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
    // Group 1 hears start and end of touch, group 2 also every touch.
    const uint32_t groupFlags[3] = { 0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH,
                                     NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH };
    // A pair gets the wishes of both groups, so groups 0 and 2 report start, end and touch because
    // group 2 asks for them, while 0 with 0 reports nothing. Both orders of a pair are set and
    // come out equal.
    for (NxActorGroup g1 = 0; g1 < 3; ++g1)
        for (NxActorGroup g2 = 0; g2 < 3; ++g2)
            gScene->setActorGroupPairFlags(g1, g2, groupFlags[g1] | groupFlags[g2]);
    NxMaterialDesc material;
    // These two are created before any PhysicMaterial gets its kit material, at start-up and after
    // a rebuild alike, so they take the same places in the scene's material list. The second
    // differs from the first by having friction disabled.
    gScene->createMaterial(material);
    material.flags |= NX_MF_DISABLE_FRICTION;
    gScene->createMaterial(material);
}

// May be called repeatedly: deleting null does nothing and the pointers are cleared at the end.
// The scene is detached first so it cannot call into a deleted report.
void PhysicsManager::ReleaseReports()
{
    if (gScene != nullptr)
    {
        gScene->setUserTriggerReport(nullptr);
        gScene->setUserContactReport(nullptr);
        gScene->setUserNotify(nullptr);
    }
    delete m_TriggerReport;
    delete m_ContactReport;
    delete m_Notify;
    m_TriggerReport = nullptr;
    m_ContactReport = nullptr;
    m_Notify = nullptr;
}

void PhysicsManager::InstallReports()
{
    // Old reports go first, so a second call neither leaks them nor leaves the scene with stale
    // ones. WorldCleared needs this call because a new scene starts without reports.
    ReleaseReports();
    if (gScene == nullptr)
        return;
    m_TriggerReport = new TriggerMessage(m_TriggerQueue);
    m_ContactReport = new ContactMessage(m_ContactQueue);
    m_Notify = new BrokenJointMessage(m_BrokenJointQueue);
    gScene->setUserTriggerReport(m_TriggerReport);
    gScene->setUserContactReport(m_ContactReport);
    gScene->setUserNotify(m_Notify);
}

// ------------------------------------------------------------ the manager

PhysicsManager::PhysicsManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_Gravity(kDefaultGravity)
    , m_RaycastsHitTriggers(true)
    , m_ColliderNotificationsEnabled(true)
    , m_CachedDefaultMaterial(nullptr)
    , m_SolverIterationCount(PhysicsDefaults::kSolverIterationCount)
    , m_LayerCollisionMatrix(32, 0xFFFFFFFFu)
    , m_TriggerReport(nullptr)
    , m_ContactReport(nullptr)
    , m_Notify(nullptr)
{
    // Without the kit the report pointers stay null and the list of collider classes stays empty,
    // so SetColliderTransformNotifications then has no class to switch.
    if (gSDK == nullptr)
        return;
    gSDK->setParameter(NX_SKIN_WIDTH, 0.01f);
    InstallReports();
    // The list is taken once, here, and the classes in it are those whose transform messages
    // FixedStep and EndFixedSteps turn off and on. A collider class missing from it would react to
    // the poses the simulation writes.
    Object::FindAllDerivedClasses(ClassID(Collider), m_ColliderClasses, true);
}

PhysicsManager::~PhysicsManager()
{
    ReleaseReports();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (gSDK == nullptr)
        return;
    SetGravity(kDefaultGravity);
    // One row per layer with one bit per other layer; all bits set means that all layers collide.
    // This resets the stored matrix, and PostLoad is what carries it to the scene.
    m_LayerCollisionMatrix.assign(32, 0xFFFFFFFFu);
    m_SolverIterationCount = PhysicsDefaults::kSolverIterationCount;
    gSDK->setParameter(NX_SKIN_WIDTH, 0.01f);
}

// Pushes the stored settings into the current scene. WorldCleared uses it too, since a fresh scene
// knows nothing of the gravity, layer matrix or default material.
void PhysicsManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (gSDK == nullptr || gScene == nullptr)
        return;
    // A gravity the kit cannot take is reported and replaced by the default.
    if (!(std::isfinite(m_Gravity.x) && std::isfinite(m_Gravity.y) && std::isfinite(m_Gravity.z)))
    {
        ErrorString("The physics gravity is not finite; the default gravity is used.");
        m_Gravity = kDefaultGravity;
    }
    gScene->setGravity(ToNx(m_Gravity));
    ApplyLayerCollisionMatrix();
    if (GetPhysicsManagerPtr() != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    if (gSDK == nullptr || gScene == nullptr)
        return;
    if (!(std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z)))
    {
        // The kit refuses it with its own report; the setting stays.
        gScene->setGravity(ToNx(gravity));
        return;
    }
    m_Gravity = gravity;
    gScene->setGravity(ToNx(gravity));
}

float PhysicsManager::GetBounceThreshold() const
{
    // The kit stores this threshold as a negative velocity, so the sign is turned on the way in
    // and out: setting 2 stores -2 and reads back as 2. The constant is the answer when there is
    // no kit.
    return gSDK != nullptr ? -gSDK->getParameter(NX_BOUNCE_THRESHOLD) : 2.0f;
}

void PhysicsManager::SetBounceThreshold(float value)
{
    if (gSDK != nullptr)
        gSDK->setParameter(NX_BOUNCE_THRESHOLD, -value);
}

float PhysicsManager::GetSleepVelocity() const
{
    // The kit keeps the square of the velocity: setting 0.15 stores 0.0225, and the root gives
    // 0.15 back. The lower bound of 0 keeps a negative parameter from producing NaN.
    return gSDK != nullptr ? std::sqrt(std::max(0.0f, gSDK->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED))) : 0.15f;
}

void PhysicsManager::SetSleepVelocity(float value)
{
    // Squaring loses the sign, so a value of -2 is stored as 4 and reads back as 2.
    if (gSDK != nullptr)
        gSDK->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, value * value);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return gSDK != nullptr ? std::sqrt(std::max(0.0f, gSDK->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED))) : 0.14f;
}

void PhysicsManager::SetSleepAngularVelocity(float value)
{
    if (gSDK != nullptr)
        gSDK->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, value * value);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return gSDK != nullptr ? gSDK->getParameter(NX_MAX_ANGULAR_VELOCITY) : 7.0f;
}

void PhysicsManager::SetMaxAngularVelocity(float value)
{
    if (gSDK != nullptr)
        gSDK->setParameter(NX_MAX_ANGULAR_VELOCITY, value);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return gSDK != nullptr ? gSDK->getParameter(NX_SKIN_WIDTH) : 1.0f;
}

void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (gSDK != nullptr)
        gSDK->setParameter(NX_SKIN_WIDTH, value);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    if (gSDK != nullptr)
        m_SolverIterationCount = std::max(1, std::min(count, 100));
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (gScene == nullptr)
        return;
    for (int i = 0; i < 32; ++i)
        for (int j = i; j < 32; ++j)
            gScene->setGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[i] & (1u << j)) != 0);
}

bool PhysicsManager::LayersInRange(int layer1, int layer2)
{
    // Negative layers are refused as well as those above the matrix.
    if (layer1 < 0 || layer2 < 0 || layer1 >= 32 || layer2 >= 32)
    {
        ErrorString(FormatString("layer numbers must be between 0 and %d", 32));
        return false;
    }
    return true;
}

// Updates the running scene and the stored matrix together. The matrix is what survives a scene
// rebuild, so changing only the kit flag would lose the setting at the next WorldCleared.
void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!LayersInRange(layer1, layer2))
        return;
    if (gScene != nullptr)
        gScene->setGroupCollisionFlag(layer1, layer2, !ignore);
    if (ignore)
    {
        // Both halves are written to keep the matrix symmetric: ignoring layers 3 and 5 clears bit
        // 5 of row 3 and bit 3 of row 5. The unsigned 1u matters for layer 31, whose bit is the
        // top one.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!LayersInRange(layer1, layer2))
        return false;
    // A cleared bit means ignored, hence the comparison with 0. This answers from the matrix
    // without a scene; otherwise the scene's own flag is asked.
    if (gScene == nullptr)
        return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
    return !gScene->getGroupCollisionFlag(layer1, layer2);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (gScene == nullptr)
        return;
    // The kit keeps the ignore flag on a pair of shapes, so both colliders must have one at this
    // moment. A collider without a shape is reported and nothing is stored for later.
    if (a.GetShape() == nullptr || b.GetShape() == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    gScene->setShapePairFlags(*a.GetShape(), *b.GetShape(), ignore ? NX_IGNORE_PAIR : 0);
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = material;
    ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (gScene == nullptr)
        return;
    // The pointer is resolved once and cached, and the branch below works on the cached one.
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (m_CachedDefaultMaterial != nullptr)
    {
        // An assigned material applies itself through its own loading path; the values below are
        // for the case that none is assigned.
        m_CachedDefaultMaterial->PostLoad(0);
        return;
    }
    NxMaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    // Index 0 is the scene's own default material, which exists without being created here. It is
    // overwritten in place, so shapes that already use index 0 take the new friction.
    gScene->getMaterialFromIndex(0)->loadFromDesc(desc);
}

// Switches the transform-changed message for whole collider classes, not for single objects.
// FixedStep and EndFixedSteps turn it off while they write poses taken from actors, which would
// otherwise come back as moves made by the user. Each false must be followed by a true.
void PhysicsManager::SetColliderTransformNotifications(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (int classID : m_ColliderClasses)
        handler.SetClassReceivesMessage(classID, kOnTransformChanged.messageID, enabled);
    m_ColliderNotificationsEnabled = enabled;
}

void PhysicsManager::InsertRigidbodyByDepth(int depth, IntrusiveListNode& node)
{
    if (depth > 62)
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    // There are 64 lists, and the index is clamped to 0..63: depth -1 goes to list 0 and depth 70
    // shares list 63 with depth 63. Bodies sharing the last list are updated in insertion order,
    // so parents are no longer sure to come first.
    m_OrderingLists[std::max(0, std::min(depth, 63))].PushBack(node);
}

// Detaches the PhysicMaterial objects from the scene before it is released. WorldCleared passes a
// list to recreate them from, while CleanupClass passes null since nothing follows.
void PhysicsManager::SaveAndReleaseMaterials(std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>>* saved)
{
    std::vector<PhysicMaterial*> materials;
    Object::FindObjectsOfType(materials);
    for (PhysicMaterial* material : materials)
    {
        NxMaterial* kit = material->GetKitMaterial();
        if (kit == nullptr)
            continue;
        NxMaterialDesc desc;
        // The description has to be read before the release, after which the kit material is no
        // longer valid. Clearing the pointer then keeps the object from using freed memory.
        kit->saveToDesc(desc);
        if (gScene != nullptr)
            gScene->releaseMaterial(*kit);
        material->SetKitMaterial(nullptr);
        if (saved != nullptr)
            saved->push_back({ material, desc });
    }
}

// ------------------------------------------------------------ the loop

void PhysicsManager::FrameUpdate()
{
    CharacterController::UpdateControllers();
}

// Puts the simulated pose back into transforms that EndFixedSteps moved for display, so fixed-step
// code starts from the real position. No notification is sent, because the actor is already at
// that pose.
void PhysicsManager::BeginFixedSteps()
{
    for (IntrusiveListNode* n = m_InterpolationList.First(); n != m_InterpolationList.End(); n = n->GetNext())
    {
        Rigidbody* body = static_cast<ListNode<Rigidbody>*>(n)->GetData();
        NxActor* actor = body->GetActor();
        // Sleeping actors are left out here as in EndFixedSteps, which does not move their
        // transforms either.
        if (actor == nullptr || actor->isSleeping())
            continue;
        Transform* transform = body->QueryComponent<Transform>();
        if (transform != nullptr)
            transform->SetPositionAndRotationWithoutNotification(FromNx(actor->getGlobalPosition()),
                                                                 FromNx(actor->getGlobalOrientationQuat()));
    }
}

// One simulation step, in an order that matters: remember old poses, simulate, copy new poses to
// the transforms, then send messages. Handlers thus see transforms that already match the finished
// step.
void PhysicsManager::FixedStep()
{
    if (gSDK == nullptr || gScene == nullptr)
        return;
    for (IntrusiveListNode* n = m_InterpolationList.First(); n != m_InterpolationList.End(); n = n->GetNext())
    {
        InterpolationNode* node = static_cast<InterpolationNode*>(n);
        // Cleared at the start of a step, so a skip requested for a body lasts until the next step
        // and no longer.
        node->skipInterpolation = false;
        Rigidbody* body = node->GetData();
        if (body->GetInterpolation() == Rigidbody::kInterpolate && body->GetActor() != nullptr)
        {
            // Saved before simulate, so EndFixedSteps can blend from the last step's pose to the
            // new one. The pose comes from the actor and not from the transform, which may hold a
            // smoothed position.
            node->previousPosition = FromNx(body->GetActor()->getGlobalPosition());
            node->previousRotation = FromNx(body->GetActor()->getGlobalOrientationQuat());
        }
    }
    if (gInactiveScene != nullptr)
        gInactiveScene->flushCaches();
    gScene->simulate(GetTimeManager().GetFixedDeltaTime());
    gScene->flushStream();
    // Blocks until the step is finished. The trigger, contact and joint reports run inside this
    // call and fill the queues dispatched below.
    gScene->fetchResults(NX_RIGID_BODY_FINISHED, true);

    SetColliderTransformNotifications(false);
    // Lists run from the lowest depth up, so a parent body is placed before its nested bodies. In
    // the other order, moving the parent would drag along a child that already had its final world
    // pose.
    for (IntrusiveList& list : m_OrderingLists)
        for (IntrusiveListNode* n = list.First(); n != list.End(); n = n->GetNext())
        {
            Rigidbody* body = static_cast<ListNode<Rigidbody>*>(n)->GetData();
            NxActor* actor = body->GetActor();
            // A sleeping actor has not moved, and a body that follows its transform takes its pose
            // from there, so writing back would reverse that direction.
            if (actor == nullptr || actor->isSleeping() || body->GetFollowsTransform())
                continue;
            if (Transform* transform = body->QueryComponent<Transform>())
                transform->SetPositionAndRotation(FromNx(actor->getGlobalPosition()),
                                                  FromNx(actor->getGlobalOrientationQuat()));
        }
    SetColliderTransformNotifications(true);

    // Handlers may not destroy objects at once while the queues are being worked through. The flag
    // is lifted after the last queue, and DispatchBrokenJoints opens it briefly for its own use.
    Object::SetDestroyImmediateForbidden(true);
    DispatchTriggers();
    DispatchContacts();
    DispatchBrokenJoints();
    Object::SetDestroyImmediateForbidden(false);
}

void PhysicsManager::DispatchTriggers()
{
    // Entries keep instance IDs: an object destroyed since the kit found
    // the pair is skipped, the rest keep their order.
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i)
    {
        const TriggerEntry entry = m_TriggerQueue[i];
        const MessageIdentifier& message = entry.status == NX_TRIGGER_ON_ENTER   ? kOnTriggerEnter
                                           : entry.status == NX_TRIGGER_ON_LEAVE ? kOnTriggerExit
                                                                                 : kOnTriggerStay;
        Collider* trigger = ResolveID<Collider>(entry.triggerID);
        Collider* other = ResolveID<Collider>(entry.otherID);
        if (trigger == nullptr || other == nullptr)
            continue;
        MessageData data;
        data.SetObject(other, ClassID(Collider));
        if (GameObject* go = trigger->GetGameObjectPtr())
            go->SendMessageToComponents(message, data);
        // The first message may have destroyed either collider, so both IDs are looked up again
        // before the answer goes to the other side.
        trigger = ResolveID<Collider>(entry.triggerID);
        other = ResolveID<Collider>(entry.otherID);
        if (trigger == nullptr || other == nullptr)
            continue;
        MessageData back;
        back.SetObject(trigger, ClassID(Collider));
        // The two sides differ: the trigger's message goes to the trigger's own game object, while
        // the other side is told through its rigidbody if it has one.
        if (GameObject* go = ReceiverOf(other->GetRigidbody(), other))
            go->SendMessageToComponents(message, back);
    }
    m_TriggerQueue.clear();
}

// Sends up to three kinds of message per record, to side A and then side B. A record with both
// start and touch bits gives enter to A and B first, then stay to A and B.
void PhysicsManager::DispatchContacts()
{
    const MessageIdentifier* messages[3] = { &kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay };
    const uint32_t bits[3] = { NX_NOTIFY_ON_START_TOUCH, NX_NOTIFY_ON_END_TOUCH, NX_NOTIFY_ON_TOUCH };
    // Sides are read again before a send only when an object has been
    // destroyed since they were last read: a handler may have destroyed one.
    uint64_t resolvedAt = 0;
    bool resolved = false;
    for (size_t i = 0; i < m_ContactQueue.size(); ++i)
    {
        Collision& record = m_ContactQueue[i];
        // Forces one lookup for a new record, since resolvedAt describes the pointers of the
        // previous one. Within a record the lookup is repeated only when the destroyed-object
        // count has moved.
        resolved = false;
        for (int b = 0; b < 3; ++b)
        {
            if ((record.events & bits[b]) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                if (!resolved || resolvedAt != Object::GetDestroyedObjectCount())
                {
                    record.rigidbodyA = ResolveID<Rigidbody>(record.rigidbodyIDs[0]);
                    record.rigidbodyB = ResolveID<Rigidbody>(record.rigidbodyIDs[1]);
                    record.colliderA = ResolveID<Collider>(record.colliderIDs[0]);
                    record.colliderB = ResolveID<Collider>(record.colliderIDs[1]);
                    for (size_t c = 0; c < record.contacts.size(); ++c)
                    {
                        // The contact points get fresh pointers too, because a handler may read
                        // colliders from them; a destroyed one becomes null.
                        record.contacts[c].colliderA = ResolveID<Collider>(record.contactColliderIDs[2 * c]);
                        record.contacts[c].colliderB = ResolveID<Collider>(record.contactColliderIDs[2 * c + 1]);
                    }
                    resolvedAt = Object::GetDestroyedObjectCount();
                    resolved = true;
                }
                // ID 0 means the side never had such an object, while a nonzero ID with a null
                // pointer means it has been destroyed. Ground without a rigidbody has rigidbody ID
                // 0 and therefore does not count as gone.
                const bool goneA = (record.rigidbodyIDs[0] != 0 && record.rigidbodyA == nullptr) ||
                                   (record.colliderIDs[0] != 0 && record.colliderA == nullptr);
                const bool goneB = (record.rigidbodyIDs[1] != 0 && record.rigidbodyB == nullptr) ||
                                   (record.colliderIDs[1] != 0 && record.colliderB == nullptr);
                if (goneA || goneB)
                    break;
                // Both sides are sent a pointer to the same record, so this field tells the
                // handler's code which side it is on. It must be set before each send.
                record.receivingSide = static_cast<uint8_t>(side);
                GameObject* go = side == 0 ? ReceiverOf(record.rigidbodyA, record.colliderA)
                                           : ReceiverOf(record.rigidbodyB, record.colliderB);
                if (go == nullptr)
                    continue;
                MessageData data;
                data.SetPointer(&record, MessageIdentifier::kCollisionParameter);
                go->SendMessageToComponents(*messages[b], data);
            }
        }
    }
    m_ContactQueue.clear();
}

void PhysicsManager::DispatchBrokenJoints()
{
    // Sent while immediate destruction is refused; only the engine's own
    // destruction of the joint is let through.
    for (size_t i = 0; i < m_BrokenJointQueue.size(); ++i)
    {
        const BrokenJointEntry entry = m_BrokenJointQueue[i];
        Zorva::Joint* joint = ResolveID<Zorva::Joint>(entry.jointID);
        // An inactive joint sends no message but is still destroyed below, since its kit joint is
        // gone either way.
        if (joint != nullptr && joint->IsActive())
        {
            MessageData data;
            data.SetFloat(entry.impulse);
            joint->SendMessageToGameObject(kOnJointBreak, data);
        }
        // Looked up again because the break handler may already have removed the joint. One
        // without a game object is left alone.
        joint = ResolveID<Zorva::Joint>(entry.jointID);
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr && gDestroyImmediate != nullptr)
        {
            // The earlier state is saved and put back instead of being set to true, so the method
            // also works when called with destruction allowed.
            const bool forbidden = Object::IsDestroyImmediateForbidden();
            Object::SetDestroyImmediateForbidden(false);
            gDestroyImmediate(joint, false);
            Object::SetDestroyImmediateForbidden(forbidden);
        }
    }
    m_BrokenJointQueue.clear();
}

// Places interpolated and extrapolated bodies for display between two fixed steps. The actors are
// not touched, so the simulation goes on from its own poses.
void PhysicsManager::EndFixedSteps()
{
    SetColliderTransformNotifications(false);
    const TimeManager& time = GetTimeManager();
    const float elapsed = (float)time.GetCurTime() - (float)time.GetFixedTime();
    const float step = time.GetFixedDeltaTime();
    // The fraction of a step since the last fixed time, held to 0..1: 0.005 s into a step of 0.02
    // s gives 0.25. A step of zero gives 1, the current pose, and avoids the division.
    const float t = std::max(0.0f, std::min(1.0f, step > 0 ? elapsed / step : 1.0f));
    for (IntrusiveListNode* n = m_InterpolationList.First(); n != m_InterpolationList.End(); n = n->GetNext())
    {
        InterpolationNode* node = static_cast<InterpolationNode*>(n);
        Rigidbody* body = node->GetData();
        NxActor* actor = body->GetActor();
        if (node->skipInterpolation || actor == nullptr || actor->isSleeping())
            continue;
        Transform* transform = body->QueryComponent<Transform>();
        if (transform == nullptr)
            continue;
        const Vector3f position = FromNx(actor->getGlobalPosition());
        const Quaternionf rotation = FromNx(actor->getGlobalOrientationQuat());
        if (body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            // Blends from the previous pose to the current one, so the picture trails the
            // simulation by up to one step. At t = 0.25, a body that went from x = 0 to x = 4 is
            // shown at 1.
            transform->SetPositionAndRotation(Lerp(node->previousPosition, position, t),
                                              SlerpQuaternion(node->previousRotation, rotation, t));
        }
        else if (body->GetInterpolation() == Rigidbody::kExtrapolate)
        {
            const Vector3f v = FromNx(actor->getLinearVelocity());
            const Vector3f w = FromNx(actor->getAngularVelocity());
            const float speed = Magnitude(w);
            Quaternionf result = rotation;
            // Below this spin the division by speed would be by zero or nearly so, and the
            // rotation is kept as it is.
            if (speed > 1e-5f)
            {
                // A quaternion holds half the turning angle: 2 rad/s for 0.01 s turns 0.02 rad, so
                // half is 0.01. The unit axis scaled by its sine and the cosine form the turn.
                const float half = speed * elapsed * 0.5f;
                const Vector3f axis = w / speed * std::sin(half);
                const Quaternionf d = QuaternionNormalize(Quaternionf(axis.x, axis.y, axis.z, std::cos(half)));
                // The turn is applied on the left because the angular velocity is given in world
                // space.
                result = d * rotation;
            }
            // Moves ahead by the unclamped elapsed time: at 10 units per second and 0.005 s the
            // body is shown 0.05 ahead of its actor.
            transform->SetPositionAndRotation(position + v * elapsed, result);
        }
    }
    SetColliderTransformNotifications(true);
}

// A step of length zero lets the kit take in changes and find pairs without moving the actors.
// Poses are not copied back and no messages are sent here.
void PhysicsManager::UpdateWhileTimeStopped()
{
    if (gSDK == nullptr || gScene == nullptr)
        return;
    // Reports found now wait in the queues for the next fixed step.
    gScene->simulate(0.0f);
    gScene->flushStream();
    gScene->fetchResults(NX_RIGID_BODY_FINISHED, true);
}

// Replaces the main scene with a new one once the world is empty, carrying over the materials and
// settings. The order is fixed: save and release materials, detach the reports, release the scene,
// create the new one, then restore.
void PhysicsManager::WorldCleared()
{
    if (gSDK == nullptr || gScene == nullptr)
        return;
    // Any actor, static shape or joint left over still belongs to the old scene and would be freed
    // with it, so the rebuild is dropped while one remains.
    if (gScene->getNbActors() != 0 || gScene->getNbStaticShapes() != 0 || gScene->getNbJoints() != 0)
        return;
    std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>> saved;
    SaveAndReleaseMaterials(&saved);
    ReleaseReports();
    gSDK->releaseScene(*gScene);
    gScene = nullptr;
    CreateScene();
    InstallReports();
    if (gScene == nullptr)
        return;
    for (auto& entry : saved)
    {
        // The new kit material is built from the saved description, and PostLoad then lets the
        // object apply itself to the new scene. Without this step the materials would stay without
        // a kit material.
        entry.first->SetKitMaterial(gScene->createMaterial(entry.second));
        entry.first->PostLoad(0);
    }
    // Comes after the materials, since it may apply one of them as the scene's default.
    PostLoad(0);
    if (gPlayerHooks.contentUsesContinuousCollision != nullptr && gPlayerHooks.contentUsesContinuousCollision())
    {
        gSDK->setParameter(NX_CONTINUOUS_CD, 1.0f);
        gSDK->setParameter(NX_CCD_EPSILON, 0.01f);
    }
}

// ------------------------------------------------------------ queries

namespace
{
// Stands in for an infinite sweep. A sweep is given to the kit as direction times length, and with
// an infinite length a zero direction component would become NaN.
const float kSweepReach = 1000000.0f;
// Room for the hits of one all-hits sweep.
const uint32_t kMaxSweepHits = 128;

// A ray keeps direction and length apart, so infinity can become the largest float instead of the
// shorter limit used for sweeps.
float RayReach(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

float SweepReach(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? kSweepReach : distance;
}

NxRay KitRay(const Ray& ray)
{
    return NxRay(ToNx(ray.GetOrigin()), ToNx(ray.GetDirection()));
}

void FillRaycastHitFromRaycast(RaycastHit& hit, const NxRaycastHit& from)
{
    hit.point = FromNx(from.worldImpact);
    hit.normal = FromNx(from.worldNormal);
    hit.faceID = from.faceID;
    hit.distance = from.distance;
    hit.barycentric = Vector2f(from.u, from.v);
    // The user data is an untyped pointer stored from a Collider, so it is first cast back to that
    // type. The second cast then lets the language adjust the pointer to its Component base.
    hit.collider = static_cast<Component*>(static_cast<Collider*>(from.shape->userData));
}

void FillRaycastHitFromSweep(RaycastHit& hit, const NxSweepQueryHit& from, float length)
{
    hit.point = FromNx(from.point);
    hit.normal = FromNx(from.normal);
    hit.faceID = from.faceID;
    // The kit gives the hit as a fraction of the motion: t = 0.25 on a sweep of length 20 is a
    // distance of 5. This is a world distance if the direction has length 1, and length must be
    // the value used for the sweep.
    hit.distance = from.t * length;
    // A sweep hit carries no barycentric coordinates, so they are set to zero and not left over
    // from an earlier hit.
    hit.barycentric = Vector2f(0.0f, 0.0f);
    hit.collider = static_cast<Component*>(static_cast<Collider*>(from.hitShape->userData));
}

struct RaycastCollector : NxUserRaycastReport
{
    std::vector<RaycastHit>* target;
    explicit RaycastCollector(std::vector<RaycastHit>& hits) : target(&hits) {}
    bool onHit(const NxRaycastHit& hit) override
    {
        target->emplace_back();
        FillRaycastHitFromRaycast(target->back(), hit);
        // True asks the kit for more hits. They are stored in the order reported, and nothing here
        // sorts them by distance.
        return true;
    }
};

struct CollideShapesReport : NxUserEntityReport<NxShape*>
{
    NxSphere sphere;
    std::vector<Collider*>* target;
    CollideShapesReport(const NxSphere& query, std::vector<Collider*>& list) : sphere(query), target(&list) {}
    // May be called more than once per query with a batch of shapes, so it appends to the list.
    // Each shape is tested against the sphere itself before its collider is added.
    bool onEvent(uint32_t count, NxShape** shapes) override
    {
        target->reserve(target->size() + count);
        for (uint32_t i = 0; i < count; ++i)
            if (shapes[i]->checkOverlapSphere(sphere))
                target->push_back(static_cast<Collider*>(shapes[i]->userData));
        return true;
    }
};
} // namespace

// Finds the closest shape along the ray. On a miss the hit record is left as the caller passed it.
bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask)
{
    if (gScene == nullptr)
        return false;
    NxRaycastHit kitHit;
    if (gScene->raycastClosestShape(KitRay(ray), NX_ALL_SHAPES, kitHit, static_cast<uint32_t>(layerMask),
                                    RayReach(distance), 0xFFFFFFFFu) == nullptr)
        return false;
    FillRaycastHitFromRaycast(hit, kitHit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask)
{
    // One list shared by all calls: the returned reference shows the new hits after the next call,
    // so a caller that needs the old ones must copy them.
    static std::vector<RaycastHit> hits;
    hits.clear();
    if (gScene != nullptr)
    {
        RaycastCollector collector(hits);
        gScene->raycastAllShapes(KitRay(ray), collector, NX_ALL_SHAPES, static_cast<uint32_t>(layerMask),
                                 RayReach(distance), 0xFFFFFFFFu);
    }
    return hits;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int layerMask)
{
    return gScene != nullptr &&
           gScene->raycastAnyShape(KitRay(ray), NX_ALL_SHAPES, static_cast<uint32_t>(layerMask), RayReach(distance));
}

bool PhysicsManager::RaycastAny(const Ray& ray, float distance, int layerMask)
{
    return RaycastTest(ray, distance, layerMask);
}

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius,
                                 const Vector3f& direction, float distance, RaycastHit& hit, int layerMask)
{
    if (gScene == nullptr)
        return false;
    // Worked out once and used both for the motion and for the hit's distance, which would
    // disagree otherwise.
    const float length = SweepReach(distance);
    NxSweepQueryHit kitHit;
    // One slot and no all-hits flag make this a search for the first shape met along the way.
    const uint32_t count =
        gScene->linearCapsuleSweep(NxCapsule(ToNx(point1), ToNx(point2), radius), ToNx(direction * length),
                                   NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &kitHit, nullptr,
                                   static_cast<uint32_t>(layerMask));
    if (count == 0)
        return false;
    FillRaycastHitFromSweep(hit, kitHit, length);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                              float radius, const Vector3f& direction, float distance,
                                                              int layerMask)
{
    static std::vector<RaycastHit> hits;
    hits.clear();
    if (gScene == nullptr)
        return hits;
    const float length = SweepReach(distance);
    NxSweepQueryHit kitHits[kMaxSweepHits];
    // The buffer lies on the stack and the kit is told its size, so at most 128 hits come back.
    // The static list follows the same rule as in RaycastAll: the next call overwrites it.
    const uint32_t count = gScene->linearCapsuleSweep(
        NxCapsule(ToNx(point1), ToNx(point2), radius), ToNx(direction * length),
        NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, kMaxSweepHits, kitHits, nullptr,
        static_cast<uint32_t>(layerMask));
    hits.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        FillRaycastHitFromSweep(hits[i], kitHits[i], length);
    return hits;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, int layerMask)
{
    // The list is a member, so the returned reference is valid until the next OverlapSphere call
    // clears it.
    m_OverlapList.clear();
    if (gScene != nullptr)
    {
        const NxSphere sphere(ToNx(centre), radius);
        CollideShapesReport report(sphere, m_OverlapList);
        // No result array is given (0, nullptr); the report receives the shapes instead, which
        // leaves their number without a fixed limit.
        gScene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 0, nullptr, &report, static_cast<uint32_t>(layerMask));
    }
    return m_OverlapList;
}

bool PhysicsManager::CheckSphere(const Vector3f& centre, float radius, int layerMask)
{
    return gScene != nullptr &&
           gScene->checkOverlapSphere(NxSphere(ToNx(centre), radius), NX_ALL_SHAPES, static_cast<uint32_t>(layerMask));
}

bool PhysicsManager::CheckCapsule(const Vector3f& point1, const Vector3f& point2, float radius, int layerMask)
{
    return gScene != nullptr && gScene->checkOverlapCapsule(NxCapsule(ToNx(point1), ToNx(point2), radius),
                                                            NX_ALL_SHAPES, static_cast<uint32_t>(layerMask));
}

// The body's and the collider's own queries live here with the record
// filling they share with the manager's.
bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit)
{
    // A body has no actor to sweep while this is null, and the call then counts as a miss with the
    // hit left unchanged.
    if (m_Actor == nullptr)
        return false;
    const float length = SweepReach(distance);
    NxSweepQueryHit kitHit;
    if (m_Actor->linearSweep(ToNx(direction * length), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &kitHit,
                             nullptr) == 0)
        return false;
    FillRaycastHitFromSweep(hit, kitHit, length);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    // A list of its own, separate from that of CapsuleCastAll, but shared by all bodies: sweeping
    // a second body replaces the first one's results.
    static std::vector<RaycastHit> hits;
    hits.clear();
    if (m_Actor == nullptr)
        return hits;
    const float length = SweepReach(distance);
    NxSweepQueryHit kitHits[kMaxSweepHits];
    const uint32_t count = m_Actor->linearSweep(ToNx(direction * length),
                                                NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr,
                                                kMaxSweepHits, kitHits, nullptr);
    hits.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        FillRaycastHitFromSweep(hits[i], kitHits[i], length);
    return hits;
}

bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    NxRaycastHit kitHit;
    // Tests this one shape and no others, so there is no layer mask. The last argument asks for
    // the closest hit instead of the first one found.
    if (!m_Shape->raycast(KitRay(ray), RayReach(distance), 0xFFFFFFFFu, kitHit, false))
        return false;
    FillRaycastHitFromRaycast(hit, kitHit);
    return true;
}

// Blends the texture coordinates of a triangle's three corners at a hit's barycentric position.
// Bad faces and bad vertex indices give (0, 0) instead of an error.
Vector2f MeshTriangleTexCoord(const Mesh& mesh, const Vector2f& uv, int64_t face, int channel)
{
    const Vector2f none(0.0f, 0.0f);
    const Mesh::MeshArray<uint32_t>& triangles = mesh.GetCollisionTriangles();
    // In 64 bits neither 3 x face + 2 nor a negative face can wrap into the list.
    if (face < 0 || face > (int64_t)(triangles.size() / 3) - 1)
        return none;
    // The second set is used for channel 1 when the mesh has one; any other channel and a mesh
    // without it fall back to the first set.
    const Mesh::MeshArray<Vector2f>& texCoords =
        channel == 1 && !mesh.GetUV2().empty() ? mesh.GetUV2() : mesh.GetUV();
    const size_t first = (size_t)face * 3;
    const uint32_t i0 = triangles[first], i1 = triangles[first + 1], i2 = triangles[first + 2];
    // Triangles left over from other vertices name no coordinate.
    if (i0 >= texCoords.size() || i1 >= texCoords.size() || i2 >= texCoords.size())
        return none;
    // The kit's u weighs the second corner, v the third, and the rest the first: (0.25, 0.25)
    // gives weights 0.5, 0.25 and 0.25 to corners i0, i1 and i2.
    return texCoords[i1] * uv.x + texCoords[i2] * uv.y + texCoords[i0] * (1.0f - uv.x - uv.y);
}

namespace
{
ColliderTexCoordHook gColliderTexCoordHook = nullptr;
} // namespace

void SetColliderTexCoordHook(ColliderTexCoordHook hook)
{
    gColliderTexCoordHook = hook;
}

// Mesh colliders are answered from the mesh through face and uv. Other colliders have no
// triangles, so the hook, if set, works from the hit point instead.
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& uv, const Vector3f& point, int64_t face,
                                  int channel)
{
    const MeshCollider* meshCollider = dynamic_cast<const MeshCollider*>(collider);
    if (meshCollider == nullptr)
    {
        Vector2f texCoord(0.0f, 0.0f);
        // A null collider also arrives here, since the cast of null is null, so it is tested
        // before the hook gets a reference. The hook's output is ignored when it returns false.
        if (collider != nullptr && gColliderTexCoordHook != nullptr && gColliderTexCoordHook(*collider, point, texCoord))
            return texCoord;
        return Vector2f(0.0f, 0.0f);
    }
    const Mesh* mesh = meshCollider->GetSharedMesh();
    return mesh != nullptr ? MeshTriangleTexCoord(*mesh, uv, face, channel) : Vector2f(0.0f, 0.0f);
}
