// The data builder registers the classes with the physics kit off: physics
// objects are written and read, but no kit object is made.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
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
