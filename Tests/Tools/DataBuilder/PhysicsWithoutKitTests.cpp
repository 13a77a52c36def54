// The data builder registers the classes with the physics kit off: physics
// objects are written and read, but no kit object is made.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
TEST(PhysicsWithoutKit, TheManagerIsInertAndAnswersItsDefaults)
{
    InitializeDataBuilderEngine();
    ASSERT_EQ(nullptr, GetPhysicsSDKIfKit());
    EXPECT_EQ(nullptr, GetPhysicsScene());
    PhysicsManager* manager = Object::Produce<PhysicsManager>();
    manager->Reset();
    // The skin width's answer without a kit.
    EXPECT_EQ(1.0f, manager->GetMinPenetrationForPenalty());
    // Setters keep nothing without a kit.
    manager->SetSolverIterationCount(50);
    EXPECT_EQ(6, manager->GetSolverIterationCount());
    manager->SetGravity(Vector3f(0, 1, 0));
    EXPECT_EQ(Vector3f(0, -9.81f, 0), manager->GetGravity());
    manager->FixedStep();
    manager->WorldCleared();
    Rigidbody* body = Object::Produce<Rigidbody>();
    body->Reset();
    body->Create(true);
    EXPECT_EQ(nullptr, body->GetActor());
    EXPECT_TRUE(body->GetDetectCollisions());
    EXPECT_TRUE(body->GetUseConeFriction());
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
        const char* message;
    };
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
        if (*c.message != '\0' || files.empty())
            continue;
        EXPECT_NE(nullptr, FindBuiltObject(files[0], "Board.Collider"));
        EXPECT_NE(nullptr, FindBuiltObject(files[0], "Board.Probe"));
    }
}
} // namespace
