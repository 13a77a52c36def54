// The data builder registers the classes with the physics kit off: physics
// objects are written and read, but no kit object is made.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Primitives.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
// Runs a manager and a body through their calls with no kit behind them. Setters, steps and
// creation must all return normally, and getters must answer fixed defaults.
TEST(PhysicsWithoutKit, TheManagerIsInertAndAnswersItsDefaults)
{
    InitializeDataBuilderEngine();
    // An ASSERT, because the answers expected below hold just for a process in which the kit is
    // off.
    ASSERT_EQ(nullptr, GetPhysicsSDKIfKit());
    EXPECT_EQ(nullptr, GetPhysicsScene());
    PhysicsManager* manager = Object::Produce<PhysicsManager>();
    manager->Reset();
    // The skin width's answer without a kit.
    EXPECT_EQ(1.0f, manager->GetMinPenetrationForPenalty());
    // Setters keep nothing without a kit.
    manager->SetSolverIterationCount(50);
    // The 50 set above is dropped, so the getter still answers 6.
    EXPECT_EQ(6, manager->GetSolverIterationCount());
    // An upward gravity is dropped in the same way, and the default of -9.81 along y is answered.
    manager->SetGravity(Vector3f(0, 1, 0));
    EXPECT_EQ(Vector3f(0, -9.81f, 0), manager->GetGravity());
    // There is no scene to step or clear; the two calls have nothing to check beyond returning.
    manager->FixedStep();
    manager->WorldCleared();
    Rigidbody* body = Object::Produce<Rigidbody>();
    body->Reset();
    // Create has no kit to make an actor with, so GetActor stays null, and the two flags below
    // must be answered without one.
    body->Create(true);
    EXPECT_EQ(nullptr, body->GetActor());
    EXPECT_TRUE(body->GetDetectCollisions());
    EXPECT_TRUE(body->GetUseConeFriction());
    // The test made these two objects with Produce and destroys them itself, the body before the
    // manager.
    DestroySingleObject(body);
    DestroySingleObject(manager);
}
} // namespace

namespace
{
// A mesh collider on a generated plane and a ray collider, then the same
// mesh collider naming objects of other classes.
const char kColliders[] =
    "file \"a\"\n"
    "object Mesh name=Mesh.Plane mesh=plane\n"
    "  m_Name = \"Plane\"\n"
    "object Material name=Material.Plain\n"
    "object GameObject name=Board\n"
    "  m_Name = \"Board\"\n"
    "  m_Component = [(4, @Board.Transform), (64, @Board.Collider), (140, @Board.Probe)]\n"
    "  m_IsActive = true\n"
    "object Transform name=Board.Transform\n"
    "  m_GameObject = @Board\n"
    "object RaycastCollider name=Board.Probe\n"
    "  m_GameObject = @Board\n"
    "  m_Enabled = true\n"
    "  m_Center = (0, 0.5, 0)\n"
    "  m_Length = 2\n"
    "object MeshCollider name=Board.Collider\n"
    "  m_GameObject = @Board\n"
    "  m_Enabled = true\n"
    "  m_Convex = true\n";

TEST(PhysicsWithoutKit, MeshAndRayCollidersAreWrittenAndAMeshColliderTakesOnlyAMesh)
{
    InitializeDataBuilderEngine();
    struct Case
    {
        const char* mesh;
        // Empty when the build is expected to succeed.
        const char* message;
    };
    // One reference of the right class, then one to an asset and one to a component of other
    // classes. The message names both the class found and the class the field takes.
    const Case cases[] = {
        { "@Mesh.Plane", "" },
        { "@Material.Plain", "test.txt:20: 'Material.Plain' is a Material, but 'm_Mesh' takes a Mesh" },
        { "@Board.Transform", "test.txt:20: 'Board.Transform' is a Transform, but 'm_Mesh' takes a Mesh" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mesh);
        std::vector<BuiltFile> files;
        EXPECT_EQ(c.message, BuildText(std::string(kColliders) + "  m_Mesh = " + c.mesh + "\n", &files));
        // A refused case has nothing more to check, and the test for empty files keeps files[0]
        // valid when a build that should have succeeded did not.
        if (*c.message != '\0' || files.empty())
            continue;
        // Both colliders must be among the built objects although no kit shape can be made for
        // them.
        EXPECT_NE(nullptr, FindBuiltObject(files[0], "Board.Collider"));
        EXPECT_NE(nullptr, FindBuiltObject(files[0], "Board.Probe"));
    }
}
} // namespace

namespace
{
// The five primitives made on the built-in resources as the player reads
// them: each shape's collider fitted to its mesh's bounds.
TEST(PhysicsWithoutKit, EachPrimitiveComesWithItsColliderFittedToItsMesh)
{
    InitializeDataBuilderEngine();
    TemporaryFolder folder;
    BundleDescription bundle;
    std::string error;
    // Builds the default resources from their real description, so the primitives below get the
    // meshes that it describes.
    ASSERT_TRUE(ParseBundleDescriptionFile(std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt", bundle, &error))
        << error;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
    // Another test in the same process may have made the persistent manager already.
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager();
    // Sends reads of the built-in resource path to the file just built. This has to come before
    // InitializeResources, so that the resources are looked for in the temporary folder.
    GetPersistentManager().SetPathRemap(kBuiltinResourcesFilePath, folder.Path() + "/Data/zorva default resources");
    GetBuiltinResourceManager().InitializeResources();

    GameObject* sphere = CreatePrimitive(kPrimitiveSphere);
    ASSERT_NE(nullptr, sphere);
    ASSERT_NE(nullptr, sphere->QueryComponent<SphereCollider>());
    // The size is worked out from the mesh's bounds, hence the small tolerance. A radius of 0.5
    // belongs to a sphere one unit across.
    EXPECT_NEAR(0.5f, sphere->QueryComponent<SphereCollider>()->GetRadius(), 1e-5f);
    EXPECT_EQ(Vector3f(0, 0, 0), sphere->QueryComponent<SphereCollider>()->GetCenter());
    struct Capsule
    {
        PrimitiveShape type;
        float height;
    };
    // The cylinder gets a CapsuleCollider too, with the same radius of 0.5 and height of 2 as the
    // capsule.
    for (const Capsule& c : { Capsule{ kPrimitiveCapsule, 2.0f }, Capsule{ kPrimitiveCylinder, 2.0f } })
    {
        SCOPED_TRACE(c.type);
        GameObject* go = CreatePrimitive(c.type);
        ASSERT_NE(nullptr, go);
        CapsuleCollider* capsule = go->QueryComponent<CapsuleCollider>();
        ASSERT_NE(nullptr, capsule);
        EXPECT_NEAR(0.5f, capsule->GetRadius(), 1e-5f);
        EXPECT_NEAR(c.height, capsule->GetHeight(), 1e-5f);
        EXPECT_EQ(1, capsule->GetDirection());
        DestroyGameObjectHierarchy(*go);
    }
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(nullptr, cube->QueryComponent<BoxCollider>());
    // The box takes the full extent of the unit cube, not half of it.
    EXPECT_EQ(Vector3f(1, 1, 1), cube->QueryComponent<BoxCollider>()->GetSize());
    // The plane's collider has no size of its own: it shares the plane's mesh, which is recognised
    // here by its resource name, and is not convex.
    GameObject* plane = CreatePrimitive(kPrimitivePlane);
    MeshCollider* meshCollider = plane->QueryComponent<MeshCollider>();
    ASSERT_NE(nullptr, meshCollider);
    ASSERT_NE(nullptr, meshCollider->GetSharedMesh());
    EXPECT_STREQ("New-Plane.fbx", meshCollider->GetSharedMesh()->GetName());
    EXPECT_FALSE(meshCollider->GetConvex());
    // The capsule and the cylinder were destroyed in their loop; these three are still left.
    for (GameObject* go : { sphere, cube, plane })
        DestroyGameObjectHierarchy(*go);
}
} // namespace
