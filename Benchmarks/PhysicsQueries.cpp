// Scene queries and mesh cooking against Bullet used directly.
//
// Rays: 100,000 closest-hit rays down onto 1,000 static box colliders
// (PhysicsManager::Raycast filling RaycastHit) against Bullet's rayTest with
// a closest-hit callback in a world of the same 1,000 boxes; counter
// "vs_bullet" (goal 1.25). Then rays along rows of ten boxes with
// PhysicsManager::RaycastAll against an all-hits callback: "vs_bullet" (goal
// 1.5) and "allocations_per_ray" once the result vector has grown (goal 0).
//
// Cooking: a 10,000-triangle mesh cooked and created as a kit triangle mesh
// against Bullet's BVH triangle-mesh shape built straight from the same
// arrays; and cooked and created as a convex mesh against Bullet's convex
// hull computer on the same points; "vs_bullet" each (goal 1.5).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/SideBySide.h"
#include "Platform/Physics/MemoryStream.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const int kBoxes = 1000;
const int kRays = 100000;
const int kRowRays = 10000;
// Both sides' rays end here: a ray a million long loses the library's
// precision at the boxes' edges.
const float kReach = 100.0f;

PhysicsManager& Engine()
{
    static PhysicsManager* manager = [] {
        StartClassRegistryForTests();
        RegisterDefaultTagsAndLayers();
        SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->Reset();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        physics->PostLoad(0);
        return physics;
    }();
    return *manager;
}

// Box i of a grid: rows of ten along x, 2 apart, 40 rows along z.
btVector3 BoxAt(int i)
{
    return btVector3((i % 10) * 2.0f, 0.0f, (i / 10) * 2.0f);
}

struct EngineBoxes
{
    std::vector<GameObject*> objects;
    explicit EngineBoxes(int count)
    {
        Engine();
        for (int i = 0; i < count; ++i)
        {
            GameObject& box = CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
            const btVector3 p = BoxAt(i);
            box.QueryComponent<Transform>()->SetPosition(Vector3f(p.x(), p.y(), p.z()));
            objects.push_back(&box);
        }
        Engine().FixedStep();
    }
    ~EngineBoxes()
    {
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        Engine().WorldCleared();
    }
};

struct BulletBoxes
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{ &configuration };
    btDbvtBroadphase broadphase;
    btCollisionWorld world{ &dispatcher, &broadphase, &configuration };
    btBoxShape shape{ btVector3(0.5f, 0.5f, 0.5f) };
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    explicit BulletBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(&shape);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), BoxAt(i)));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~BulletBoxes()
    {
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
};

// Ray r's start above the grid: spread over it, most of them on a box.
Vector3f DownRayStart(int r)
{
    // At least 0.05 from a box's edge: the library's ray test counts a
    // hit a few thousandths outside a box.
    const float x = (r * 37 % 200) * 0.1f - 0.45f;
    const float z = (r * 91 % 800) * 0.1f - 0.45f;
    return Vector3f(x, 10.0f, z);
}

void ClosestRays(benchmark::State& state)
{
    EngineBoxes engine(kBoxes);
    BulletBoxes bullet(kBoxes);
    PhysicsManager& physics = Engine();
    int engineHits = 0, bulletHits = 0;
    sidebyside::Compare(
        state, "vs_bullet", sidebyside::kMeasuredOverReference,
        [&] {
            engineHits = 0;
            RaycastHit hit;
            for (int r = 0; r < kRays; ++r)
                if (physics.Raycast(Ray(DownRayStart(r), Vector3f(0, -1, 0)), kReach, hit, -1))
                    ++engineHits;
            benchmark::DoNotOptimize(hit);
        },
        [&] {
            bulletHits = 0;
            for (int r = 0; r < kRays; ++r)
            {
                const Vector3f s = DownRayStart(r);
                const btVector3 from(s.x, s.y, s.z), to(s.x, s.y - kReach, s.z);
                btCollisionWorld::ClosestRayResultCallback callback(from, to);
                bullet.world.rayTest(from, to, callback);
                if (callback.hasHit())
                    ++bulletHits;
                benchmark::DoNotOptimize(callback.m_hitPointWorld);
            }
        });
    if (engineHits != bulletHits)
        state.SkipWithError("the engine and Bullet hit different boxes");
    state.counters["hits"] = engineHits;
}
BENCHMARK(ClosestRays)->UseManualTime()->Unit(benchmark::kMillisecond);

struct AllHits : btCollisionWorld::RayResultCallback
{
    std::vector<btVector3> points;
    btVector3 from, to;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
    {
        m_collisionObject = result.m_collisionObject;
        points.push_back(from.lerp(to, result.m_hitFraction));
        return m_closestHitFraction;
    }
};

// Along row r % 40 of the grid, through its ten boxes.
Vector3f RowRayStart(int r)
{
    return Vector3f(-5.0f, (r % 7) * 0.1f - 0.3f, (r % 40) * 2.0f + (r % 5) * 0.1f - 0.2f);
}

void RowRays(benchmark::State& state)
{
    EngineBoxes engine(kBoxes);
    BulletBoxes bullet(kBoxes);
    PhysicsManager& physics = Engine();
    AllHits callback;
    callback.points.reserve(16);
    size_t engineHits = 0, bulletHits = 0;
    long allocations = 0;
    sidebyside::Compare(
        state, "vs_bullet", sidebyside::kMeasuredOverReference,
        [&] {
            engineHits = 0;
            const long before = AllocationCount();
            for (int r = 0; r < kRowRays; ++r)
                engineHits += physics.RaycastAll(Ray(RowRayStart(r), Vector3f(1, 0, 0)), kReach, -1).size();
            allocations = AllocationCount() - before;
        },
        [&] {
            bulletHits = 0;
            for (int r = 0; r < kRowRays; ++r)
            {
                const Vector3f s = RowRayStart(r);
                callback.from = btVector3(s.x, s.y, s.z);
                callback.to = btVector3(s.x + kReach, s.y, s.z);
                callback.points.clear();
                callback.m_closestHitFraction = 1.0f;
                bullet.world.rayTest(callback.from, callback.to, callback);
                bulletHits += callback.points.size();
            }
        });
    if (engineHits != bulletHits)
        state.SkipWithError("the engine and Bullet found different hits");
    state.counters["hits_per_ray"] = double(engineHits) / kRowRays;
    state.counters["allocations_per_ray"] = double(allocations) / kRowRays;
}
BENCHMARK(RowRays)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 100 x 50 grid of quads, 10,000 triangles, rippled so the hull has work.
struct GridMesh
{
    std::vector<NxVec3> points;
    std::vector<uint32_t> triangles;
    GridMesh()
    {
        const int nx = 101, nz = 51;
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x)
                points.push_back(NxVec3(x * 0.1f, std::sin(x * 0.3f) * std::cos(z * 0.2f), z * 0.1f));
        for (int z = 0; z + 1 < nz; ++z)
            for (int x = 0; x + 1 < nx; ++x)
            {
                const uint32_t a = z * nx + x, b = a + 1, c = a + nx, d = c + 1;
                triangles.insert(triangles.end(), { a, c, b, b, c, d });
            }
    }
};

template<class Description> Description Describe(const GridMesh& mesh)
{
    Description d;
    d.numVertices = (uint32_t)mesh.points.size();
    d.numTriangles = (uint32_t)(mesh.triangles.size() / 3);
    d.pointStrideBytes = 12;
    d.triangleStrideBytes = 12;
    d.points = mesh.points.data();
    d.triangles = mesh.triangles.data();
    return d;
}

void CookTriangleMesh(benchmark::State& state)
{
    Engine();
    const GridMesh mesh;
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    NxCookingInterface& cooking = *GetCookingInterface();
    const NxTriangleMeshDesc description = Describe<NxTriangleMeshDesc>(mesh);
    sidebyside::Compare(
        state, "vs_bullet", sidebyside::kMeasuredOverReference,
        [&] {
            MemoryStream stream;
            if (!cooking.CookTriangleMesh(description, stream))
                state.SkipWithError("cooking failed");
            NxTriangleMesh* made = sdk.createTriangleMesh(stream);
            if (made == nullptr)
                state.SkipWithError("no mesh");
            else
                sdk.releaseTriangleMesh(*made);
        },
        [&] {
            // The library's own copy of the arrays, as a mesh it owns needs them.
            std::vector<float> points(&mesh.points[0].x, &mesh.points[0].x + mesh.points.size() * 3);
            std::vector<int> indices(mesh.triangles.begin(), mesh.triangles.end());
            btTriangleIndexVertexArray array((int)indices.size() / 3, indices.data(), 12, (int)points.size() / 3,
                                             points.data(), 12);
            btBvhTriangleMeshShape shape(&array, true, true);
            benchmark::DoNotOptimize(shape.getOptimizedBvh());
        });
    state.counters["triangles"] = double(mesh.triangles.size() / 3);
}
BENCHMARK(CookTriangleMesh)->UseManualTime()->Unit(benchmark::kMillisecond);

void CookConvexMesh(benchmark::State& state)
{
    Engine();
    const GridMesh mesh;
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    NxCookingInterface& cooking = *GetCookingInterface();
    NxConvexMeshDesc description = Describe<NxConvexMeshDesc>(mesh);
    description.flags = NX_CF_COMPUTE_CONVEX;
    sidebyside::Compare(
        state, "vs_bullet", sidebyside::kMeasuredOverReference,
        [&] {
            MemoryStream stream;
            if (!cooking.CookConvexMesh(description, stream))
                state.SkipWithError("cooking failed");
            NxConvexMesh* made = sdk.createConvexMesh(stream);
            if (made == nullptr)
                state.SkipWithError("no mesh");
            else
                sdk.releaseConvexMesh(*made);
        },
        [&] {
            btConvexHullComputer computer;
            computer.compute(&mesh.points[0].x, 12, (int)mesh.points.size(), 0.0f, 0.0f);
            btConvexHullShape shape(&computer.vertices[0][0], computer.vertices.size(), sizeof(btVector3));
            benchmark::DoNotOptimize(shape.getNumPoints());
        });
}
BENCHMARK(CookConvexMesh)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
