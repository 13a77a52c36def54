#pragma once
// The engine's connection to the physics kit: the kit and its scenes, the
// project's physics settings and layer collision matrix, the fixed step
// with its pose write-back and interpolation, and the queues of the kit's
// reports, dispatched as trigger, collision and joint-break messages.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Collider;
class Mesh;
class PhysicMaterial;
class Rigidbody;
class Transform;

NxPhysicsSDK* GetPhysicsSDKIfKit();

inline NxVec3 ToNx(const Vector3f& v)
{
    return NxVec3(v.x, v.y, v.z);
}
inline Vector3f FromNx(const NxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline NxQuat ToNx(const Quaternionf& q)
{
    return NxQuat(q.x, q.y, q.z, q.w);
}
inline Quaternionf FromNx(const NxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// One touching point of a collision, as the kit's contact stream gives it.
struct ContactPoint
{
    Collider* colliderA;
    Collider* colliderB;
    Vector3f point;
    Vector3f normal;
};

// One kit contact pair: side A and side B, and which side is being told.
struct Collision
{
    uint32_t events = 0;
    uint8_t receivingSide = 0;
    Rigidbody* rigidbodyA = nullptr;
    Rigidbody* rigidbodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f relativeVelocity = Vector3f(0, 0, 0);
    std::vector<ContactPoint> contacts;

    // What the queue keeps until dispatch: the objects by instance ID, so
    // that one destroyed in between is skipped instead of reached.
    int rigidbodyIDs[2] = { 0, 0 };
    int colliderIDs[2] = { 0, 0 };
    std::vector<int> contactColliderIDs;

    // Empty again, the lists keeping their room.
    void Clear()
    {
        events = 0;
        receivingSide = 0;
        rigidbodyA = rigidbodyB = nullptr;
        colliderA = colliderB = nullptr;
        relativeVelocity = Vector3f(0, 0, 0);
        contacts.clear();
        rigidbodyIDs[0] = rigidbodyIDs[1] = colliderIDs[0] = colliderIDs[1] = 0;
        contactColliderIDs.clear();
    }
};

// The contact queue: records stay allocated between steps, so that a step
// with as many contacts as before allocates nothing.
class CollisionQueue
{
public:
    Collision& Append()
    {
        if (m_Count == m_Records.size())
            m_Records.emplace_back();
        Collision& record = m_Records[m_Count++];
        record.Clear();
        return record;
    }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    Collision& operator[](size_t index) { return m_Records[index]; }
    void clear() { m_Count = 0; }

private:
    std::vector<Collision> m_Records;
    size_t m_Count = 0;
};

// An interpolated body's pose before the last fixed step.
struct InterpolationNode : ListNode<Rigidbody>
{
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Quaternionf previousRotation = Quaternionf(0, 0, 0, 1);
    bool skipInterpolation = true;
    explicit InterpolationNode(Rigidbody* body) : ListNode<Rigidbody>(body) {}
};

// The settings a new manager starts from; scripts read them while there is
// no physics manager at all.
namespace PhysicsDefaults
{
constexpr float kGravityY = -9.81f;
constexpr float kBounceThreshold = 2.0f;
constexpr float kSleepVelocity = 0.15f;
constexpr float kSleepAngularVelocity = 0.14f;
constexpr float kMaxAngularVelocity = 7.0f;
constexpr float kMinPenetrationForPenalty = 0.01f;
constexpr int kSolverIterationCount = 6;
} // namespace PhysicsDefaults

class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    PhysicsManager(BaseAllocator* allocator, int mode);
    ~PhysicsManager() override;

    static void InitializeClass();
    static void CleanupClass();
    // Programs that make content (the data builder) register the classes
    // with the kit off: physics is then inert.
    static void SetKitEnabledAtRegistration(bool enabled);

    void PostLoad(int mode) override;
    void Reset() override;

    // The loop's entry points.
    void FrameUpdate() override;
    void BeginFixedSteps() override;
    void FixedStep() override;
    void EndFixedSteps() override;
    void WorldCleared() override;
    void UpdateWhileTimeStopped() override;

    // --- Settings (the setters do nothing without a kit)
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float value);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float value);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    // False, with the error logged, for a layer outside the matrix.
    static bool LayersInRange(int layer1, int layer2);
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // --- Queries. An infinite ray distance reaches as far as a float does;
    // sweeps take an infinite distance as 1,000,000. The all-hits results
    // are reused by the next call of the same query.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int layerMask);
    bool RaycastTest(const Ray& ray, float distance, int layerMask);
    bool RaycastAny(const Ray& ray, float distance, int layerMask) override;
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float distance, RaycastHit& hit, int layerMask);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                  const Vector3f& direction, float distance, int layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, int layerMask);
    bool CheckSphere(const Vector3f& centre, float radius, int layerMask);
    bool CheckCapsule(const Vector3f& point1, const Vector3f& point2, float radius, int layerMask);
    PhysicMaterial* GetDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void SetDefaultMaterial(PhysicMaterial* material);
    void ApplyDefaultMaterial();

    // --- Services of the bodies and colliders
    bool GetColliderNotificationsEnabled() const { return m_ColliderNotificationsEnabled; }
    void SetColliderTransformNotifications(bool enabled);
    void InsertRigidbodyByDepth(int depth, IntrusiveListNode& node);
    IntrusiveList& GetInterpolationList() { return m_InterpolationList; }

    // --- The queues the kit's reports fill (read by tests)
    struct TriggerEntry
    {
        uint32_t status;
        int triggerID;
        int otherID;
    };
    struct BrokenJointEntry
    {
        float impulse;
        int jointID;
    };
    std::vector<TriggerEntry>& GetTriggerQueue() { return m_TriggerQueue; }
    CollisionQueue& GetContactQueue() { return m_ContactQueue; }
    std::vector<BrokenJointEntry>& GetBrokenJointQueue() { return m_BrokenJointQueue; }
    // How many collision records were made since start-up.
    static uint64_t GetCollisionRecordCount();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    static void CreateScene();
    void InstallReports();
    void ReleaseReports();
    void ApplyLayerCollisionMatrix();
    void SaveAndReleaseMaterials(std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>>* saved);
    void DispatchTriggers();
    void DispatchContacts();
    void DispatchBrokenJoints();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    std::vector<Collider*> m_OverlapList;
    bool m_ColliderNotificationsEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    std::vector<TriggerEntry> m_TriggerQueue;
    CollisionQueue m_ContactQueue;
    std::vector<BrokenJointEntry> m_BrokenJointQueue;
    int m_SolverIterationCount;
    std::vector<int> m_ColliderClasses;
    IntrusiveList m_InterpolationList;
    IntrusiveList m_OrderingLists[64];
    std::vector<uint32_t> m_LayerCollisionMatrix;
    // Read from the stream, applied through the setters.
    float m_TransferBounceThreshold = PhysicsDefaults::kBounceThreshold;
    float m_TransferSleepVelocity = PhysicsDefaults::kSleepVelocity;
    float m_TransferSleepAngularVelocity = PhysicsDefaults::kSleepAngularVelocity;
    float m_TransferMaxAngularVelocity = PhysicsDefaults::kMaxAngularVelocity;
    float m_TransferMinPenetration = PhysicsDefaults::kMinPenetrationForPenalty;

    NxUserTriggerReport* m_TriggerReport;
    NxUserContactReport* m_ContactReport;
    NxUserNotify* m_Notify;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
NxScene* GetPhysicsScene();
NxScene* GetInactivePhysicsScene();

// The texture coordinate under a hit on the collider: a mesh collider's on
// its mesh (below), a collider of an area above physics (the terrain's)
// through the hook that area installs; (0, 0) for every other collider.
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& uv, const Vector3f& point, int64_t face,
                                  int channel);
// Answers true with the coordinate of the point on colliders it knows.
typedef bool (*ColliderTexCoordHook)(const Collider& collider, const Vector3f& point, Vector2f& texCoord);
void SetColliderTexCoordHook(ColliderTexCoordHook hook);
// The texture coordinate under a hit on one of the mesh's collision
// triangles: (u, v) weighs the triangle's corners (the first by 1 - u - v)
// in the second texture channel when channel is 1 and the mesh has one,
// else in the first. (0, 0) for an empty channel and for a face that is not
// one of the triangles (faces come from scripts as well as from hits).
Vector2f MeshTriangleTexCoord(const Mesh& mesh, const Vector2f& uv, int64_t face, int channel);

// What physics asks of the player: whether the content's build version
// runs with continuous collision detection (from "2.7a1" on). Null: no.
struct PhysicsPlayerHooks
{
    bool (*contentUsesContinuousCollision)();
};
void SetPhysicsPlayerHooks(const PhysicsPlayerHooks& hooks);
// How a broken joint is destroyed: the object model's checked immediate
// destruction, which lives above physics. Until it is set, broken joints
// are only told of their break.
void SetPhysicsDestroyImmediate(bool (*destroy)(Object* object, bool force));

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Without a kit (the data builder) the values read are written back as
    // they came, not the getters' answers.
    if (!transfer.IsReading() && GetPhysicsSDKIfKit() != nullptr)
    {
        m_TransferBounceThreshold = GetBounceThreshold();
        m_TransferSleepVelocity = GetSleepVelocity();
        m_TransferSleepAngularVelocity = GetSleepAngularVelocity();
        m_TransferMaxAngularVelocity = GetMaxAngularVelocity();
        m_TransferMinPenetration = GetMinPenetrationForPenalty();
    }
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_TransferBounceThreshold, "m_BounceThreshold");
    transfer.Transfer(m_TransferSleepVelocity, "m_SleepVelocity");
    transfer.Transfer(m_TransferSleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(m_TransferMaxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(m_TransferMinPenetration, "m_MinPenetrationForPenalty");
    int solverIterations = m_SolverIterationCount;
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if (transfer.IsReading())
    {
        SetBounceThreshold(m_TransferBounceThreshold);
        SetSleepVelocity(m_TransferSleepVelocity);
        SetSleepAngularVelocity(m_TransferSleepAngularVelocity);
        SetMaxAngularVelocity(m_TransferMaxAngularVelocity);
        SetMinPenetrationForPenalty(m_TransferMinPenetration);
        SetSolverIterationCount(solverIterations);
        // Without a kit (the data builder) the count read is kept, clamped,
        // so that building does not reset it.
        if (GetPhysicsSDKIfKit() == nullptr)
            m_SolverIterationCount = std::max(1, std::min(solverIterations, 100));
        // A file's matrix of another size is brought to 32 entries: missing
        // layers collide with every layer, extra entries are dropped.
        m_LayerCollisionMatrix.resize(32, 0xFFFFFFFFu);
    }
}
