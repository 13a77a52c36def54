// Rigid bodies, colliders, physic materials and constant forces on a live kit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Fed into a stored mass, a stored drag, a box size and a local position below. NaN fails every
// ordered comparison, so a check written as "value <= 0" would let it through. That is why it gets
// cases of its own beside zero and negative values.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// ------------------------------------------------------------ bodies

TEST_F(PhysicsWorldTest, ConstraintsReachTheKitMaskedToTheSixFreezeBits)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody" });
    Rigidbody& body = Get<Rigidbody>(go);
    // 0xFF sets all eight low bits. The value read back, 0x7E, has lost bits 0 and 7 and kept bits
    // 1 to 6.
    body.SetConstraints(0xFF);
    EXPECT_EQ(0x7E, body.GetConstraints());
    EXPECT_TRUE(body.GetUseGravity());
    EXPECT_FALSE(body.GetIsKinematic());
    // Releasing the rotation clears only its three bits, 0x70: 0x7E without them is 0x0E, so the
    // other three freeze bits must survive.
    body.SetFreezeRotation(false);
    EXPECT_EQ(0x0E, body.GetConstraints());
    EXPECT_FALSE(body.GetFreezeRotation());
    body.SetFreezeRotation(true);
    EXPECT_TRUE(body.GetFreezeRotation());
}

TEST_F(PhysicsWorldTest, AKinematicBodyFollowsItsTransformAndADynamicOneIsTeleported)
{
    GameObject& kinematic = Make("Kinematic", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    Get<Rigidbody>(kinematic).SetIsKinematic(true);
    GameObject& dynamic = Make("Dynamic", Vector3f(5, 5, 0), { "Rigidbody", "BoxCollider" });
    Get<Rigidbody>(dynamic).SetUseGravity(false);
    Get<Transform>(kinematic).SetPosition(Vector3f(1, 5, 0));
    EXPECT_TRUE(Get<Rigidbody>(kinematic).GetFollowsTransform());
    // The kit pose of the dynamic body is read back with no step between, so a move of its
    // transform has to reach the actor at once. The kinematic one is only marked as following
    // here, and its kit pose is checked after the step.
    Get<Transform>(dynamic).SetPosition(Vector3f(6, 5, 0));
    EXPECT_EQ(6.0f, Get<Rigidbody>(dynamic).GetPosition().x);
    EXPECT_FALSE(Get<Rigidbody>(dynamic).GetFollowsTransform());
    Step(1);
    EXPECT_EQ(1.0f, Get<Rigidbody>(kinematic).GetPosition().x);
    // A move by script clears the follow flag: the manager writes it back again.
    Get<Rigidbody>(kinematic).MovePosition(Vector3f(2, 5, 0));
    EXPECT_FALSE(Get<Rigidbody>(kinematic).GetFollowsTransform());
    // The target given to MovePosition is reached during the step. The transform is then read
    // instead of the body, which proves the result came back from the kit.
    Step(1);
    EXPECT_NEAR(2.0f, Get<Transform>(kinematic).GetPosition().x, 1e-5f);
}

TEST_F(PhysicsWorldTest, TheWriteBackIsNotTakenForAMoveOfTheBody)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    // Gravity stays on, so the body moves in y as well as z. Only z is compared, where nothing but
    // this velocity acts.
    body.SetVelocity(Vector3f(0, 0, 2));
    Step(5);
    // What the transform shows is the kit's pose, not an echo of it.
    EXPECT_EQ(body.GetPosition().z, Get<Transform>(go).GetPosition().z);
    // If writing the pose to the transform came back to the body as a move from outside, it could
    // disturb the motion. The speed along z must therefore be the same after five steps.
    EXPECT_NEAR(2.0f, body.GetVelocity().z, 1e-4f);
    // The notifications must be on again once a step is over. Left off, a later move of an awake
    // body's transform would not reach its actor, as the test of the sleeping body shows.
    EXPECT_TRUE(manager().GetColliderNotificationsEnabled());
}

TEST_F(PhysicsWorldTest, DeactivationKeepsTheVelocityInTheInactiveScene)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "SphereCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    // The velocity is compared exactly after reactivation, so gravity must not add to it.
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(3, 0, 1));
    // The two components react differently: the collider gives up its shape, while the body keeps
    // its actor and has it moved to the inactive scene. The velocity lives on in that actor.
    go.Deactivate(0);
    EXPECT_FALSE(body.IsInActiveScene());
    EXPECT_EQ(nullptr, Get<SphereCollider>(go).GetShape());
    EXPECT_EQ(GetInactivePhysicsScene(), &body.GetActor()->getScene());
    // These steps pass while the actor sits in the inactive scene; they must not change the
    // velocity it will come back with.
    Step(3);
    go.Activate();
    EXPECT_TRUE(body.IsInActiveScene());
    EXPECT_EQ(Vector3f(3, 0, 1), body.GetVelocity());
    ASSERT_NE(nullptr, Get<SphereCollider>(go).GetShape());
    // The shape is built anew on activation. It has to land on the body's own actor and not on a
    // static actor made for the collider alone.
    EXPECT_EQ(body.GetActor(), &Get<SphereCollider>(go).GetShape()->getActor());
}

// What the audio sources on a game object hear of its motion.
TEST_F(PhysicsWorldTest, AGameObjectsBodyVelocityIsFoundAndAnObjectWithoutABodyHasNone)
{
    GameObject& moving = Make("Moving", Vector3f(0, 5, 0), { "Rigidbody", "SphereCollider" });
    Get<Rigidbody>(moving).SetUseGravity(false);
    Get<Rigidbody>(moving).SetVelocity(Vector3f(-2, 0, 4));
    GameObject& still = Make("Still", Vector3f(4, 0, 0), { "BoxCollider" });
    // A value no body here has, so an output that was written can be told from one left alone.
    Vector3f velocity(9, 9, 9);
    EXPECT_TRUE(GetGameObjectRigidbodyVelocity(moving, &velocity));
    EXPECT_EQ(Vector3f(-2, 0, 4), velocity);
    Step(2);
    EXPECT_TRUE(GetGameObjectRigidbodyVelocity(moving, &velocity));
    EXPECT_EQ(Vector3f(-2, 0, 4), velocity);
    // Set again because the calls above overwrote it. For an object without a body the function
    // must return false and also leave the caller's vector as it was.
    velocity = Vector3f(9, 9, 9);
    EXPECT_FALSE(GetGameObjectRigidbodyVelocity(still, &velocity));
    EXPECT_EQ(Vector3f(9, 9, 9), velocity);
}

TEST_F(PhysicsWorldTest, ABodyWithOnlyTriggersHasItsOwnMassAtItsOrigin)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    // With automatic mass distribution the centre of mass follows the solid shape, so shifting the
    // box by 2 puts it at x = 2. This gives the trigger case below something to change.
    Get<BoxCollider>(go).SetCenter(Vector3f(2, 0, 0));
    body.SetMass(3);
    EXPECT_NEAR(2.0f, body.GetCenterOfMass().x, 1e-5f);
    // A trigger adds nothing to the mass distribution, so the body is left with no solid shape. It
    // falls back to its own mass of 3 at the origin with a unit inertia tensor, and the box's
    // offset of 2 no longer counts.
    Get<BoxCollider>(go).SetIsTrigger(true);
    EXPECT_EQ(3.0f, body.GetMass());
    EXPECT_EQ(Vector3f(0, 0, 0), body.GetCenterOfMass());
    EXPECT_EQ(Vector3f(1, 1, 1), body.GetInertiaTensor());
}

TEST_F(PhysicsWorldTest, SettingTheCentreOfMassTurnsOffTheAutomaticDistributionForGood)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    // This one call switches the body from a distribution derived from its shapes to one fixed by
    // hand.
    body.SetCenterOfMass(Vector3f(0, -0.4f, 0));
    EXPECT_FALSE(body.GetAutomaticMassDistribution());
    body.SetMass(7);
    // A new mass and a shifted collider are the changes that would show a distribution still being
    // derived. An automatic one would follow the box to x = 3; the fixed one must stay at x = 0, y
    // = -0.4.
    Get<BoxCollider>(go).SetCenter(Vector3f(3, 0, 0));
    EXPECT_EQ(7.0f, body.GetMass());
    EXPECT_NEAR(-0.4f, body.GetCenterOfMass().y, 1e-6f);
    EXPECT_NEAR(0.0f, body.GetCenterOfMass().x, 1e-6f);
}

TEST_F(PhysicsWorldTest, ExplosionForcesFallOffWithDistanceAndPushFromBelowTheCentre)
{
    struct Case
    {
        const char* name;
        Vector3f at;
        // Zero means no falloff at all, not an empty reach.
        float radius;
        float upwards;
        Vector3f direction; // of the velocity change
        float scale;        // its size as a share of the full force
    };
    // Distance is measured from the surface of the unit box, whose near face is at x = -0.5. From
    // x = -2.5 that is 2, and with radius 4 the share is 1 - 2/4 = 0.5. From x = -10 it is 9.5,
    // beyond the radius, so nothing is left. A point inside the bounds has no direction away from
    // the surface; the full force then goes straight up.
    const Case cases[] = {
        { "radius 0: full force", Vector3f(-10, 5, 0), 0.0f, 0.0f, Vector3f(1, 0, 0), 1.0f },
        { "half the radius away", Vector3f(-2.5f, 5, 0), 4.0f, 0.0f, Vector3f(1, 0, 0), 0.5f },
        { "out of reach", Vector3f(-10, 5, 0), 4.0f, 0.0f, Vector3f(1, 0, 0), 0.0f },
        { "inside the bounds", Vector3f(0, 5, 0), 4.0f, 0.0f, Vector3f(0, 1, 0), 1.0f },
    };
    // Each case gets a fresh body, destroyed at the end of the round, so no velocity carries over
    // and no earlier box stands in the same place.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
        Rigidbody& body = Get<Rigidbody>(go);
        body.SetUseGravity(false);
        // An impulse changes the velocity by impulse / mass. The expected size of 10 * scale
        // therefore relies on a new body having mass 1. The velocity is read without a step, so no
        // drag or contact has altered it.
        body.AddExplosionForce(10.0f, c.at, c.radius, c.upwards, NX_IMPULSE);
        const Vector3f v = body.GetVelocity();
        EXPECT_NEAR(10.0f * c.scale, Magnitude(v), 0.05f);
        // Out of reach the velocity is zero and has no direction; the strict comparison would
        // become 0 > 0 and fail.
        if (c.scale > 0)
        {
            // The direction has length 1, so the dot product is the speed times the cosine of the
            // angle between them. More than 0.99 of the speed means the push is within about 8
            // degrees of the expected way.
            EXPECT_GT(Dot(v, c.direction), 0.99f * Magnitude(v));
        }
        Destroy(go);
    }
}

TEST_F(PhysicsWorldTest, TheClosestPointOnTheBoundsIsTheShapesOrTheCentreOfMass)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    float d2 = 0;
    // The unit box ends at x = 0.5, so the point at x = 3 is 2.5 away. The output is the squared
    // distance, 6.25.
    const Vector3f p = Get<Rigidbody>(go).ClosestPointOnBounds(Vector3f(3, 5, 0), &d2);
    EXPECT_NEAR(0.5f, p.x, 1e-3f);
    EXPECT_NEAR(2.5f * 2.5f, d2, 1e-2f);
    // A point inside the bounds is its own closest point, so the distance is exactly zero and not
    // the way out to the nearest face.
    Get<Rigidbody>(go).ClosestPointOnBounds(Vector3f(0.1f, 5, 0), &d2);
    EXPECT_EQ(0.0f, d2);
    GameObject& bare = Make("Bare", Vector3f(0, 9, 0), { "Rigidbody" });
    // With no shape to measure against, the answer is the centre of mass at (0, 9, 0), and the
    // squared distance from the origin is 9 * 9 = 81.
    const Vector3f c = Get<Rigidbody>(bare).ClosestPointOnBounds(Vector3f(0, 0, 0), &d2);
    EXPECT_EQ(Vector3f(0, 9, 0), c);
    EXPECT_EQ(81.0f, d2);
}

TEST_F(PhysicsWorldTest, ForcesOnAKinematicBodyDoNothing)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    Get<Rigidbody>(go).SetIsKinematic(true);
    // A velocity change ignores mass, so if it were applied the body would rise at 100 units per
    // second and one step would show it. The exact comparison below also shows that gravity does
    // not move a kinematic body.
    Get<Rigidbody>(go).AddForce(Vector3f(0, 100, 0), NX_VELOCITY_CHANGE);
    Step(1);
    EXPECT_EQ(5.0f, Get<Transform>(go).GetPosition().y);
}

TEST_F(PhysicsWorldTest, BadStoredBodyValuesAreRepairedWithALine)
{
    struct Case
    {
        const char* name;
        int offset; // of the field in the stored form after the component part
        float value;
        const char* line;
    };
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody" });
    // A valid stored body serves as the template. Each case patches one field in a copy, so a
    // logged line can only come from that field.
    const std::vector<uint8_t> bytes = WriteObject(Get<Rigidbody>(go));
    // Mass, drag, angular drag, four bytes of flags, constraints, detection.
    const size_t fields = bytes.size() - 24;
    const Case cases[] = {
        { "mass 0", 0, 0.0f, "The mass of a rigidbody must be positive" },
        { "mass negative", 0, -2.0f, "The mass of a rigidbody must be positive" },
        { "mass nan", 0, kNaN, "The mass of a rigidbody must be positive" },
        { "drag nan", 4, kNaN, "The drag of a rigidbody" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> crafted = bytes;
        // Copied bytewise because a position in a byte vector need not be aligned for a float.
        std::memcpy(&crafted[fields + c.offset], &c.value, 4);
        // Starts before the read so that it catches the line, and is new in each round so that a
        // line from the previous case cannot satisfy the check.
        LogCapture log;
        Rigidbody* body = Object::Produce<Rigidbody>();
        ASSERT_TRUE(ReadObject(*body, crafted));
        EXPECT_TRUE(log.Contains(c.line));
        // Holds in the drag case too: a bad drag must not spoil the valid mass beside it.
        EXPECT_TRUE(std::isfinite(body->GetMass()) && body->GetMass() > 0);
        DestroySingleObject(body);
    }
    for (const std::pair<int, const char*>& c : { std::pair<int, const char*>{ 15, "interpolation" },
                                                 std::pair<int, const char*>{ 20, "collision detection" } })
    {
        std::vector<uint8_t> crafted = bytes;
        // The first number of the pair only selects the branch; the offset written is the one in
        // the branch. Byte 14 is the third of the four flag bytes that follow the 12 bytes of
        // floats.
        if (c.first == 15)
            crafted[fields + 14] = 7;
        else
        {
            // The detection mode is a four-byte field, so the whole integer is written. Both 5
            // here and 7 above lie beyond 2, the highest value either setting may have after the
            // read.
            const int32_t five = 5;
            std::memcpy(&crafted[fields + 20], &five, 4);
        }
        LogCapture log;
        Rigidbody* body = Object::Produce<Rigidbody>();
        ASSERT_TRUE(ReadObject(*body, crafted));
        EXPECT_TRUE(log.Contains(c.second)) << c.second;
        // Both settings are checked in each round: the patched one must have been brought into
        // range, and the other keeps the template's value.
        EXPECT_LE(body->GetInterpolation(), 2);
        EXPECT_LE(body->GetCollisionDetectionMode(), 2);
        DestroySingleObject(body);
    }
}

// ------------------------------------------------------------ colliders

TEST_F(PhysicsWorldTest, ColliderSizesAndScalesBecomeKitDimensions)
{
    struct Case
    {
        const char* name;
        const char* kind;
        Vector3f scale;
        // Used by the capsule rows only: 0, 1 and 2 are the x, y and z axes.
        int direction;
        float radius, height;
        Vector3f size;
        // box: half extents; sphere: x the radius; capsule: x radius, y cylinder height.
        Vector3f expected;
    };
    // Mirrored scales count by size: the box gives 1 * |-2| / 2 = 1. A sphere takes the largest
    // axis: 0.5 * 3 = 1.5. The kit's capsule height is the cylinder without its caps, 1 - 2 * 0.5
    // = 0, raised to 1e-5. The y scale stretches the height whatever the direction: along z, 3 * 2
    // - 2 * 0.5 = 5. Along x, the x scale widens the radius to 2, and 3 * 1 - 2 * 2 is negative,
    // so the floor applies again. Tiny radii are raised to the same 1e-5.
    const Case cases[] = {
        { "unit box", "BoxCollider", Vector3f(1, 1, 1), 1, 0, 0, Vector3f(1, 2, 3), Vector3f(0.5f, 1, 1.5f) },
        { "mirrored box", "BoxCollider", Vector3f(-2, 1, 1), 1, 0, 0, Vector3f(1, 1, 1), Vector3f(1, 0.5f, 0.5f) },
        { "sphere on a stretched object", "SphereCollider", Vector3f(1, 3, 2), 1, 0.5f, 0, Vector3f(), Vector3f(1.5f, 0, 0) },
        { "sphere mirrored", "SphereCollider", Vector3f(1, -4, 1), 1, 0.5f, 0, Vector3f(), Vector3f(2, 0, 0) },
        { "capsule at its floor", "CapsuleCollider", Vector3f(1, 1, 1), 1, 0.5f, 1, Vector3f(), Vector3f(0.5f, 1e-5f, 0) },
        { "capsule along x, scaled on x", "CapsuleCollider", Vector3f(4, 1, 1), 0, 0.5f, 3, Vector3f(), Vector3f(2, 1e-5f, 0) },
        { "capsule along z", "CapsuleCollider", Vector3f(1, 2, 1), 2, 0.5f, 3, Vector3f(), Vector3f(0.5f, 5, 0) },
        { "tiny sphere", "SphereCollider", Vector3f(1, 1, 1), 1, 1e-9f, 0, Vector3f(), Vector3f(1e-5f, 0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = Make("Shape", Vector3f(0, 3, 0), {});
        // Set before the collider exists, so its first shape is already made with this scale.
        Get<Transform>(go).SetLocalScale(c.scale);
        std::string error;
        Collider* collider = static_cast<Collider*>(AddComponentByName(go, c.kind, &error));
        ASSERT_NE(nullptr, collider) << error;
        if (auto* box = dynamic_cast<BoxCollider*>(collider))
            box->SetSize(c.size);
        if (auto* sphere = dynamic_cast<SphereCollider*>(collider))
            sphere->SetRadius(c.radius);
        if (auto* capsule = dynamic_cast<CapsuleCollider*>(collider))
        {
            capsule->SetRadius(c.radius);
            capsule->SetHeight(c.height);
            capsule->SetDirection(c.direction);
        }
        // Fetched only after all setters have run, since a setter may replace the shape and leave
        // an earlier pointer dangling.
        NxShape* shape = collider->GetShape();
        ASSERT_NE(nullptr, shape);
        if (shape->getType() == NX_SHAPE_BOX)
        {
            // The kit's box dimensions are half extents, so a size of 2 reads as 1.
            EXPECT_NEAR(c.expected.x, shape->getDimensions().x, 1e-6f);
            EXPECT_NEAR(c.expected.y, shape->getDimensions().y, 1e-6f);
            EXPECT_NEAR(c.expected.z, shape->getDimensions().z, 1e-6f);
        }
        else
        {
            EXPECT_NEAR(c.expected.x, shape->getRadius(), 1e-6f);
            if (shape->getType() == NX_SHAPE_CAPSULE)
            {
                // The tolerance of 1e-6 is finer than the floor of 1e-5, so a height of plain zero
                // would fail here.
                EXPECT_NEAR(c.expected.y, shape->getHeight(), 1e-6f);
            }
        }
        Destroy(go);
    }
}

TEST_F(PhysicsWorldTest, TheCapsuleAxisTurnsTheKitCapsuleOntoItsDirection)
{
    for (int direction : { 0, 1, 2 })
    {
        SCOPED_TRACE(direction);
        GameObject& go = Make("Capsule", Vector3f(1, 2, 3), { "CapsuleCollider" });
        CapsuleCollider& capsule = Get<CapsuleCollider>(go);
        capsule.SetHeight(4);
        capsule.SetDirection(direction);
        // The kit capsule's own y axis in the world.
        const NxMat34 pose = capsule.GetShape()->getGlobalPose();
        // The second column of a rotation matrix is where it sends the y axis, and the kit's
        // capsule lies along its local y.
        const Vector3f axis(pose.M.m[0][1], pose.M.m[1][1], pose.M.m[2][1]);
        // The sign does not matter, because a capsule turned end for end is the same capsule.
        EXPECT_NEAR(1.0f, std::fabs(axis[direction]), 1e-5f);
        // The turn must not shift the capsule: its centre stays at the object's own height of 2.
        EXPECT_NEAR(2.0f, pose.t.y, 1e-5f);
        const AABB bounds = capsule.GetBounds();
        // An extent is half a side, so the full height of 4, caps included, reads as 2 along the
        // chosen axis.
        EXPECT_NEAR(2.0f, bounds.GetExtent()[direction], 1e-4f);
        Destroy(go);
    }
}

TEST_F(PhysicsWorldTest, AChildColliderAttachesToItsParentsBodyAndBecomesStaticWhenTheBodyGoes)
{
    GameObject& parent = Make("Parent", Vector3f(0, 5, 0), { "Rigidbody" });
    Get<Rigidbody>(parent).SetUseGravity(false);
    GameObject& child = Make("Child", Vector3f(2, 5, 0), {});
    // Parented before the collider is added, so that the collider finds the body above it when its
    // shape is first made.
    Get<Transform>(child).SetParent(&Get<Transform>(parent));
    std::string error;
    BoxCollider* box = static_cast<BoxCollider*>(AddComponentByName(child, "BoxCollider", &error));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(&Get<Rigidbody>(parent), box->GetRigidbody());
    // The shape hangs on the parent's actor, so its local pose is the child's offset from the
    // parent: 2 - 0 along x.
    EXPECT_NEAR(2.0f, box->GetShape()->getLocalPose().t.x, 1e-5f);
    // The body goes: its actor leaves the scene and the collider is made
    // again, as a static actor of its own.
    ASSERT_TRUE(DestroyObjectImmediateChecked(&Get<Rigidbody>(parent)));
    EXPECT_EQ(nullptr, box->GetRigidbody());
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_FALSE(box->GetShape()->getActor().isDynamic());
    // The world position is unchanged although the shape now sits on another actor.
    EXPECT_NEAR(2.0f, box->GetShape()->getGlobalPose().t.x, 1e-5f);
}

TEST_F(PhysicsWorldTest, ChangingTheCentreOfAStaticSphereMovesItsShapeWithoutANewOne)
{
    GameObject& go = Make("Sphere", Vector3f(0, 1, 0), { "SphereCollider" });
    NxShape* shape = Get<SphereCollider>(go).GetShape();
    Get<SphereCollider>(go).SetCenter(Vector3f(0, 2, 0));
    // The same pointer means the shape was edited in place. Anything holding on to it stays valid
    // after a change of centre.
    EXPECT_EQ(shape, Get<SphereCollider>(go).GetShape());
    // The object's height of 1 plus the centre's offset of 2.
    EXPECT_NEAR(3.0f, shape->getGlobalPose().t.y, 1e-5f);
}

TEST_F(PhysicsWorldTest, CollidersFitThemselvesToTheirBoundsWhenResetAndFallBackWithout)
{
    GameObject& go = Make("Box", Vector3f(0, 1, 0), { "BoxCollider" });
    // No renderer and no mesh: the reset values.
    EXPECT_EQ(Vector3f(1, 1, 1), Get<BoxCollider>(go).GetSize());
    AABB bounds;
    // A false result also leaves the box with zero extents. The size of 1 above thus comes from
    // the collider's reset values and not from these bounds.
    EXPECT_FALSE(GetColliderFitBounds(go, bounds));
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetExtent());
}

TEST_F(PhysicsWorldTest, CollidersFitThemselvesToAMeshAndToAnEnabledRenderersBounds)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->PostLoad(4);
    // The bounds run from (-1, 0, -0.5) to (3, 4, 0.5), giving size (4, 4, 1) and centre (1, 2,
    // 0). The third vertex lies at that centre and does not widen them.
    const Vector3f corners[] = { Vector3f(-1, 0, -0.5f), Vector3f(3, 4, 0.5f), Vector3f(1, 2, 0) };
    mesh->SetVertices(corners, 3);
    mesh->RecalculateBounds();
    struct Case
    {
        const char* name;
        bool renderer;
    };
    for (const Case c : { Case{ "mesh filter", false }, Case{ "renderer", true } })
    {
        SCOPED_TRACE(c.name);
        GameObject& go = Make("Fitted", Vector3f(0, 1, 0), { "MeshFilter" });
        Get<MeshFilter>(go).SetSharedMesh(mesh);
        if (c.renderer)
        {
            std::string error;
            ASSERT_NE(nullptr, AddComponentByName(go, "MeshRenderer", &error)) << error;
        }
        AABB bounds;
        ASSERT_TRUE(GetColliderFitBounds(go, bounds));
        std::string error;
        // Added only now, with the mesh in place, because a collider fits itself when it is added
        // and would otherwise take its reset values.
        for (const char* kind : { "BoxCollider", "SphereCollider", "CapsuleCollider" })
            ASSERT_NE(nullptr, AddComponentByName(go, kind, &error)) << error;
        EXPECT_EQ(Vector3f(4, 4, 1), Get<BoxCollider>(go).GetSize());
        // The object stands at y = 1, yet the centre is the mesh's own (1, 2, 0). The fit is in
        // the object's space, also in the round where a renderer supplies the bounds.
        EXPECT_EQ(Vector3f(1, 2, 0), Get<BoxCollider>(go).GetCenter());
        // Half the longest side: 4 / 2.
        EXPECT_EQ(2.0f, Get<SphereCollider>(go).GetRadius());
        EXPECT_EQ(2.0f, Get<CapsuleCollider>(go).GetRadius());
        // The y side of the bounds is the height, and the capsule's radius of 2 is half of the x
        // side.
        EXPECT_EQ(4.0f, Get<CapsuleCollider>(go).GetHeight());
        Destroy(go);
    }
    // Both rounds share the mesh, and destroying a game object does not end its use, so it goes
    // last.
    DestroySingleObject(mesh);
}

TEST_F(PhysicsWorldTest, ASleepingBodyFollowsItsTransformEvenDuringTheWriteBack)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    body.Sleep();
    // Puts the manager in the state it has during the write-back, without running a step.
    manager().SetColliderTransformNotifications(false);
    Get<Transform>(go).SetPosition(Vector3f(2, 5, 0));
    manager().SetColliderTransformNotifications(true);
    // The simulation does not move a sleeping body, so a change of its transform must be a real
    // move and is passed on even with notifications off.
    EXPECT_EQ(2.0f, body.GetPosition().x);
    // An awake one takes a change during the write-back as its own echo.
    body.WakeUp();
    manager().SetColliderTransformNotifications(false);
    Get<Transform>(go).SetPosition(Vector3f(4, 5, 0));
    manager().SetColliderTransformNotifications(true);
    // The transform is at 4 while the actor stays at 2: the change was dropped, not kept for when
    // the notifications came back.
    EXPECT_EQ(2.0f, body.GetPosition().x);
}

TEST_F(PhysicsWorldTest, TheThreeSkeletonsAreClosedMeshesOfTheirPointSets)
{
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    // Mode 1 gives the shape a skeleton but not the flag for dynamic against dynamic; mode 2 adds
    // that flag. The collider already exists, so a change of mode has to reach the shapes attached
    // to the body.
    Get<Rigidbody>(go).SetCollisionDetectionMode(1);
    EXPECT_NE(nullptr, Get<BoxCollider>(go).GetShape()->getCCDSkeleton());
    EXPECT_FALSE(Get<BoxCollider>(go).GetShape()->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD));
    Get<Rigidbody>(go).SetCollisionDetectionMode(2);
    EXPECT_TRUE(Get<BoxCollider>(go).GetShape()->getFlag(NX_SF_DYNAMIC_DYNAMIC_CCD));
    // These two are added while the body is in mode 2, so they must get their skeletons when their
    // shapes are made and not through a later change of mode.
    for (const char* kind : { "SphereCollider", "CapsuleCollider" })
    {
        std::string error;
        Collider* c = static_cast<Collider*>(AddComponentByName(go, kind, &error));
        ASSERT_NE(nullptr, c) << kind;
        EXPECT_NE(nullptr, c->GetShape()->getCCDSkeleton()) << kind;
    }
    // Going back to mode 0 must take the skeleton off again.
    Get<Rigidbody>(go).SetCollisionDetectionMode(0);
    EXPECT_EQ(nullptr, Get<BoxCollider>(go).GetShape()->getCCDSkeleton());
}

TEST_F(PhysicsWorldTest, AnIllegalBoxIsRefusedWithItsMessageAndAFileSizeIsRepaired)
{
    GameObject& go = Make("Box", Vector3f(0, 1, 0), { "BoxCollider" });
    BoxCollider& box = Get<BoxCollider>(go);
    LogCapture log;
    box.SetSize(Vector3f(0, 1, 1));
    // Makes the collider build its shape from the zero size now, so the refusal and its message
    // are certain to fall within this capture.
    box.ReCreate();
    EXPECT_EQ(nullptr, box.GetShape());
    EXPECT_TRUE(log.Contains("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."));
    // Three ways to be unusable: not a number, negative, and finite but far too large.
    for (float bad : { kNaN, -1.0f, 1e30f })
    {
        SCOPED_TRACE(bad);
        log.Clear();
        box.SetSize(Vector3f(bad, 1, 1));
        // The repair belongs to loading. The setter stores the bad size, and PostLoad replaces it
        // with 1, logs the line and ends with a shape again.
        box.PostLoad(0);
        EXPECT_TRUE(log.Contains("is not a usable size"));
        EXPECT_EQ(1.0f, box.GetSize().x);
        EXPECT_NE(nullptr, box.GetShape());
    }
}

TEST_F(PhysicsWorldTest, ANonFiniteTransformGivesTheInvalidParameterMessageAndNoShape)
{
    GameObject& body = Make("Body", Vector3f(0, 1, 0), { "Rigidbody" });
    GameObject& child = Make("Child", Vector3f(0, 1, 0), {});
    Get<Transform>(child).SetParent(&Get<Transform>(body));
    // Set before the collider is added, so the shape's very first pose under the parent's body is
    // already not a number.
    Get<Transform>(child).SetLocalPosition(Vector3f(kNaN, 0, 0));
    LogCapture log;
    std::string error;
    Collider* c = static_cast<Collider*>(AddComponentByName(child, "SphereCollider", &error));
    // The component itself is still added; only its shape is refused. Code that uses a collider
    // must therefore expect GetShape to return null.
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(nullptr, c->GetShape());
    EXPECT_TRUE(log.Contains("Invalid parameter because it was infinity or nan."));
}

TEST_F(PhysicsWorldTest, IgnoreCollisionNeedsBothShapes)
{
    GameObject& a = Make("A", Vector3f(0, 1, 0), { "BoxCollider" });
    GameObject& b = Make("B", Vector3f(0, 3, 0), { "Rigidbody", "BoxCollider" });
    manager().IgnoreCollision(Get<BoxCollider>(a), Get<BoxCollider>(b), true);
    EXPECT_EQ(uint32_t(NX_IGNORE_PAIR),
              GetPhysicsScene()->getShapePairFlags(*Get<BoxCollider>(a).GetShape(), *Get<BoxCollider>(b).GetShape()));
    // Disabling the collider takes its shape away, and the pair flags are kept per pair of shapes,
    // so there is nothing left to set them on.
    Get<BoxCollider>(b).SetEnabled(false);
    LogCapture log;
    manager().IgnoreCollision(Get<BoxCollider>(a), Get<BoxCollider>(b), true);
    EXPECT_TRUE(log.Contains("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision"));
}

// ------------------------------------------------------------ materials

TEST_F(PhysicsWorldTest, BouncinessIsClampedFromAFileButNotFromASetter)
{
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    std::vector<uint8_t> bytes = WriteObject(*material);
    // bounciness, then two combine modes, the direction and two frictions.
    const float high = 1.5f;
    // Eight four-byte values end the stored form: bounciness, two modes, three direction
    // components and two frictions. Bounciness is the first of them, 32 bytes from the end.
    const size_t at = bytes.size() - 4 * 8;
    std::memcpy(&bytes[at], &high, 4);
    ASSERT_TRUE(ReadObject(*material, bytes));
    // Reading alone keeps 1.5. The clamp comes with PostLoad, so this check shows where it
    // happens.
    ASSERT_EQ(1.5f, material->GetBounciness());
    material->PostLoad(0);
    EXPECT_EQ(1.0f, material->GetKitMaterial()->getRestitution());
    // The same value given by script goes through to the kit unclamped.
    material->SetBounciness(1.5f);
    EXPECT_EQ(1.5f, material->GetKitMaterial()->getRestitution());
    DestroySingleObject(material);
}

TEST_F(PhysicsWorldTest, AnUnknownCombineModeFromAFileIsReadAsTheAverage)
{
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    // The setter takes any number, which makes it a short way to the state a bad file would leave.
    // PostLoad then reports the mode and replaces it with 0.
    material->SetBounceCombine(99);
    LogCapture log;
    material->PostLoad(0);
    EXPECT_TRUE(log.Contains("Unknown physic material combine mode 99"));
    EXPECT_EQ(0, material->GetBounceCombine());
    DestroySingleObject(material);
}

TEST_F(PhysicsWorldTest, AnisotropyNeedsADirectionOfAtLeastATenth)
{
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    material->PostLoad(0);
    // Length 0.05 is under the limit, so the direction counts as none and the flag stays off.
    material->SetFrictionDirection2(Vector3f(0.05f, 0, 0));
    EXPECT_EQ(0u, material->GetKitMaterial()->getFlags() & NX_MF_ANISOTROPIC);
    // Exactly 0.1 is enough, so the limit is inclusive. The kit receives the direction scaled to
    // length 1, hence y = 1 and not 0.1.
    material->SetFrictionDirection2(Vector3f(0, 0.1f, 0));
    EXPECT_NE(0u, material->GetKitMaterial()->getFlags() & NX_MF_ANISOTROPIC);
    EXPECT_NEAR(1.0f, material->GetKitMaterial()->getDirOfAnisotropy().y, 1e-6f);
    DestroySingleObject(material);
}

TEST_F(PhysicsWorldTest, InstantiatedMaterialsAreNamedCopiesReusedForTheirCollider)
{
    GameObject& go = Make("Box", Vector3f(0, 1, 0), { "BoxCollider" });
    Collider& collider = Get<BoxCollider>(go);
    // Without a source material the copy is made from the default one, which shows in its name.
    PhysicMaterial* first = PhysicMaterial::GetInstantiatedMaterial(nullptr, &collider);
    EXPECT_STREQ("Default (Instance)", first->GetName());
    collider.SetMaterial(first);
    // The material passed in already belongs to this collider, so it is returned as it is. Without
    // that check, each call would make another copy.
    EXPECT_EQ(first, PhysicMaterial::GetInstantiatedMaterial(collider.GetMaterial(), &collider));
    // A shape refers to its material by index, not by pointer.
    EXPECT_EQ(first->GetMaterialIndex(), collider.GetShape()->getMaterial());
    PhysicMaterial* shared = Object::Produce<PhysicMaterial>();
    shared->Reset();
    shared->SetName("Ice");
    shared->SetDynamicFriction(0.02f);
    shared->SetBounceCombine(3);
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(shared, &collider);
    EXPECT_STREQ("Ice (Instance)", copy->GetName());
    EXPECT_EQ(0.02f, copy->GetDynamicFriction());
    EXPECT_EQ(3, copy->GetBounceCombine());
    // The owner is stored as the collider's instance ID; it marks the copy as this collider's own.
    EXPECT_EQ(collider.GetInstanceID(), copy->GetOwner());
    // None of the three goes away with the game object here, so the test destroys them itself.
    for (PhysicMaterial* m : { first, shared, copy })
        DestroySingleObject(m);
}

// ------------------------------------------------------------ constant force

TEST_F(PhysicsWorldTest, AConstantForcePushesInItsFourWaysAndNothingWhileDisabled)
{
    GameObject& go = Make("Pushed", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider", "ConstantForce" });
    Rigidbody& body = Get<Rigidbody>(go);
    ConstantForce& force = Get<ConstantForce>(go);
    // Turned a quarter about y: its own forward (z) is the world's x.
    Get<Transform>(go).SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963f));
    body.SetMass(2);
    // Cancels gravity: the body keeps its velocity.
    force.SetForce(Vector3f(0, 9.81f * 2, 0));
    // Turned into the world this is 1 along x. On a mass of 2 it accelerates by 0.5, so ten steps
    // give 10 * dt * 0.5.
    force.SetRelativeForce(Vector3f(0, 0, 1));
    Step(10);
    const float dt = GetTimeManager().GetFixedDeltaTime();
    EXPECT_NEAR(0.0f, body.GetVelocity().y, 1e-3f);
    EXPECT_NEAR(10 * dt * 0.5f, body.GetVelocity().x, 1e-3f);
    EXPECT_NEAR(0.0f, body.GetVelocity().z, 1e-3f);
    force.SetEnabled(false);
    const Vector3f before = body.GetVelocity();
    Step(5);
    EXPECT_NEAR(before.x, body.GetVelocity().x, 1e-4f);
    // With the force disabled gravity is no longer cancelled. Five steps of 0.02 would give -9.81
    // * 0.1 = -0.981, a little past the limit.
    EXPECT_LT(body.GetVelocity().y, -0.9f);
    force.SetEnabled(true);
    force.SetForce(Vector3f(0, 0, 0));
    force.SetRelativeForce(Vector3f(0, 0, 0));
    force.SetTorque(Vector3f(0, 1, 0));
    // Starts the body without spin, so a rotation after the step can only come from the torque.
    body.SetAngularVelocity(Vector3f(0, 0, 0));
    Step(1);
    EXPECT_GT(body.GetAngularVelocity().y, 0.0f);
}

TEST_F(PhysicsWorldTest, AConstantForceWithoutABodyDoesNothing)
{
    GameObject& go = Make("Alone", Vector3f(0, 5, 0), {});
    ConstantForce* force = Object::Produce<ConstantForce>();
    force->Reset();
    // Added directly to an object that has no body, a state the component must survive.
    go.AddComponentInternal(force);
    force->SetForce(Vector3f(1, 2, 3));
    force->PostLoad(0);
    Step(2);
    EXPECT_EQ(Vector3f(0, 5, 0), Get<Transform>(go).GetPosition());
}
} // namespace

TEST_F(PhysicsWorldTest, RaysSweepsAndOverlapsFindTheCollidersOnTheirLayers)
{
    GameObject& near = Make("Near", Vector3f(3, 0, 0), { "BoxCollider" });
    GameObject& far = Make("Far", Vector3f(6, 0, 0), { "BoxCollider" });
    far.SetLayer(8);
    // Run once after the objects are set up, before the scene is queried.
    Step();
    Collider* nearCollider = near.QueryComponent<Collider>();
    Collider* farCollider = far.QueryComponent<Collider>();
    const float inf = std::numeric_limits<float>::infinity();
    const Ray ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    PhysicsManager& physics = manager();

    RaycastHit hit{};
    // The near box is centred at x = 3 with half a side of 0.5, so the ray meets it at 2.5. A mask
    // of -1 has every layer bit set.
    ASSERT_TRUE(physics.Raycast(ray, inf, hit, -1));
    EXPECT_EQ(static_cast<Component*>(nearCollider), hit.collider);
    EXPECT_NEAR(2.5f, hit.distance, 2e-3f);
    EXPECT_NEAR(2.5f, hit.point.x, 2e-3f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 2e-3f);
    // Only bit 8 is set, so the ray passes through the near box and reports the one on layer 8.
    ASSERT_TRUE(physics.Raycast(ray, inf, hit, 1 << 8));
    EXPECT_EQ(static_cast<Component*>(farCollider), hit.collider);
    // A miss leaves the record as it was.
    EXPECT_FALSE(physics.Raycast(ray, inf, hit, 1 << 3));
    EXPECT_EQ(static_cast<Component*>(farCollider), hit.collider);
    EXPECT_EQ(2u, physics.RaycastAll(ray, inf, -1).size());
    // The far box begins at 5.5, beyond the length of 4.
    EXPECT_EQ(1u, physics.RaycastAll(ray, 4, -1).size());
    EXPECT_TRUE(physics.RaycastTest(ray, 3, -1));
    EXPECT_FALSE(physics.RaycastTest(ray, 2, -1));
    EXPECT_TRUE(physics.RaycastAny(ray, inf, 1 << 8));
    // An empty mask matches no layer, whatever lies on the ray.
    EXPECT_FALSE(physics.RaycastAny(ray, inf, 0));

    ASSERT_TRUE(physics.CapsuleCast(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.25f, Vector3f(1, 0, 0), inf, hit, -1));
    EXPECT_EQ(static_cast<Component*>(nearCollider), hit.collider);
    // The capsule's side is 0.25 ahead of its axis, so it touches the face at 2.5 after travelling
    // 2.25.
    EXPECT_NEAR(2.25f, hit.distance, 2e-2f);
    EXPECT_EQ(2u, physics.CapsuleCastAll(Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0), 0.25f, Vector3f(1, 0, 0), inf, -1)
                      .size());

    EXPECT_TRUE(physics.CheckSphere(Vector3f(3, 0, 0), 0.1f, -1));
    EXPECT_FALSE(physics.CheckSphere(Vector3f(3, 0, 0), 0.1f, 1 << 8));
    EXPECT_FALSE(physics.CheckSphere(Vector3f(0, 0, 0), 1, -1));
    EXPECT_TRUE(physics.CheckCapsule(Vector3f(3, -5, 0), Vector3f(3, 5, 0), 0.1f, -1));
    // The point 4.5 lies midway between the faces at 3.5 and 5.5, exactly 1 from each. A radius of
    // 1.1 reaches both boxes and 0.9 reaches neither.
    EXPECT_EQ(2u, physics.OverlapSphere(Vector3f(4.5f, 0, 0), 1.1f, -1).size());
    EXPECT_EQ(std::vector<Collider*>{ farCollider }, physics.OverlapSphere(Vector3f(4.5f, 0, 0), 1.1f, 1 << 8));
    EXPECT_TRUE(physics.OverlapSphere(Vector3f(4.5f, 0, 0), 0.9f, -1).empty());
}

TEST_F(PhysicsWorldTest, ABodySweepsItsCollidersAndAColliderAnswersRaysAlone)
{
    GameObject& body = Make("Body", Vector3f(0, 10, 0), { "Rigidbody", "BoxCollider" });
    GameObject& wall = Make("Wall", Vector3f(0, 4, 0), { "BoxCollider" });
    wall.SetLayer(8);
    GameObject& floor = Make("Floor", Vector3f(0, 1, 0), { "BoxCollider" });
    Step();
    const float inf = std::numeric_limits<float>::infinity();
    Rigidbody& rigidbody = Get<Rigidbody>(body);
    RaycastHit hit{};
    ASSERT_TRUE(rigidbody.SweepTest(Vector3f(0, -1, 0), inf, hit));
    EXPECT_EQ(static_cast<Component*>(wall.QueryComponent<Collider>()), hit.collider);
    // From the body's underside at 9.5 to the wall's top at 4.5. The tolerance also has room for
    // the small drop under gravity during the step above.
    EXPECT_NEAR(5.0f, hit.distance, 2e-2f);
    EXPECT_FALSE(rigidbody.SweepTest(Vector3f(0, -1, 0), 4, hit));
    EXPECT_EQ(2u, rigidbody.SweepTestAll(Vector3f(0, -1, 0), inf).size());
    // Nothing lies above the body, and its own collider must not be reported as a hit.
    EXPECT_TRUE(rigidbody.SweepTestAll(Vector3f(0, 1, 0), inf).empty());

    // The collider's own test ignores the others and its layer.
    Collider& wallCollider = Get<Collider>(wall);
    const Ray down(Vector3f(0, 20, 0), Vector3f(0, -1, 0));
    ASSERT_TRUE(wallCollider.Raycast(down, inf, hit));
    EXPECT_EQ(static_cast<Component*>(&wallCollider), hit.collider);
    // From y = 20 to the wall's top at 4.5. The body's box at y = 10 lies in the way but is not
    // tested.
    EXPECT_NEAR(15.5f, hit.distance, 2e-3f);
    // The floor box reaches only to x = 0.5, so a ray falling at x = 5 passes beside it.
    EXPECT_FALSE(Get<Collider>(floor).Raycast(Ray(Vector3f(5, 20, 0), Vector3f(0, -1, 0)), inf, hit));
}
