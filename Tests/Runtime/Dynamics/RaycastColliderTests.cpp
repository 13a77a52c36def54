// Ray colliders: thin downward probes that hold a body up without adding
// to its mass.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// A unit box body at height 3 over a floor whose top is y = 0, with a probe
// of length 1 hanging from each of four points 0.5 under its bottom corners:
// the tips are 2 below the body's centre.
TEST_F(PhysicsWorldTest, ABoxOnFourRayCollidersRestsOnTheirTipsWithTheBoxsMass)
{
    // The unit box is centred at -0.5, which puts its top at 0. The scale of 20 keeps floor under
    // all four legs, 0.4 off the centre.
    GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0), { "BoxCollider" });
    Get<Transform>(floor).SetLocalScale(Vector3f(20, 1, 20));
    GameObject& body = Make("Body", Vector3f(0, 3, 0), { "Rigidbody", "BoxCollider" });
    Step();
    Rigidbody& rigidbody = Get<Rigidbody>(body);
    // Mass, inertia and centre of mass are read before any leg exists, as the values to compare
    // with afterwards.
    const float mass = rigidbody.GetMass();
    const NxVec3 inertia = rigidbody.GetActor()->getMassSpaceInertiaTensor();
    const NxVec3 centre = rigidbody.GetActor()->getCMassLocalPosition();
    for (int i = 0; i < 4; ++i)
    {
        // The two low bits of i choose the corner: bit 0 the sign of x, bit 1 the sign of z. For i
        // = 1 the leg stands at x = 0.4, z = -0.4.
        GameObject& leg = Make("Leg", Vector3f(i & 1 ? 0.4f : -0.4f, 2.0f, i & 2 ? 0.4f : -0.4f), { "RaycastCollider" });
        // The leg is made on its own, with no body above it. Parenting has to bring its shape into
        // the body's actor, which the two checks below confirm.
        Get<Transform>(leg).SetParent(&Get<Transform>(body));
        RaycastCollider& probe = Get<RaycastCollider>(leg);
        ASSERT_NE(nullptr, probe.GetShape());
        EXPECT_EQ(rigidbody.GetActor(), &probe.GetShape()->getActor());
    }
    EXPECT_EQ(mass, rigidbody.GetMass());
    const NxVec3 after = rigidbody.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_NEAR(inertia.x, after.x, 1e-6f);
    EXPECT_NEAR(inertia.y, after.y, 1e-6f);
    EXPECT_NEAR(inertia.z, after.z, 1e-6f);
    const NxVec3 centreAfter = rigidbody.GetActor()->getCMassLocalPosition();
    EXPECT_NEAR(centre.x, centreAfter.x, 1e-6f);
    EXPECT_NEAR(centre.y, centreAfter.y, 1e-6f);
    Step(150);
    // The tips start at y = 1 and drop to the floor, taking the centre from 3 to 2. The box alone
    // would come to rest with its centre at 0.5, so a height of 2 shows that the probes carry it.
    EXPECT_NEAR(2.0f, Get<Transform>(body).GetPosition().y, 0.02f);
    EXPECT_NEAR(0.0f, rigidbody.GetVelocity().y, 0.05f);
}

// The capsule's height is the length times the size of the y scale, so 1.5 at scale -2 gives 3. A
// length of 0 yields a tiny height of 1e-5 instead of none. The radius, unlike the height, is
// settled when the shape is made.
TEST_F(PhysicsWorldTest, ARayCollidersLengthFollowsItsYScaleAndTheTriggerRadiusIsChosenAtCreation)
{
    GameObject& go = Make("Probe", Vector3f(0, 5, 0), { "RaycastCollider" });
    RaycastCollider& probe = Get<RaycastCollider>(go);
    NxShape* shape = probe.GetShape();
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(NX_SHAPE_CAPSULE, shape->getType());
    EXPECT_FLOAT_EQ(1.0f, shape->getHeight());
    EXPECT_FLOAT_EQ(1e-5f, shape->getRadius());
    struct Case
    {
        const char* name;
        float length;
        Vector3f scale;
        float height;
    };
    const Case cases[] = {
        { "y scale 2", 1.0f, Vector3f(1, 2, 1), 2.0f },
        { "other axes leave it", 1.0f, Vector3f(5, 1, 3), 1.0f },
        { "a mirrored y", 1.5f, Vector3f(1, -2, 1), 3.0f },
        { "length 0", 0.0f, Vector3f(1, 1, 1), 1e-5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case sets both length and scale, so none depends on the one before.
        probe.SetLength(c.length);
        Get<Transform>(go).SetLocalScale(c.scale);
        // Resized in place, never made again.
        ASSERT_EQ(shape, probe.GetShape());
        EXPECT_FLOAT_EQ(c.height, shape->getHeight());
    }
    probe.SetLength(1.0f);
    Get<Transform>(go).SetLocalScale(Vector3f(1, 1, 1));
    probe.SetIsTrigger(true);
    // Becoming a trigger leaves the existing shape as thin as it was. Disabling and enabling makes
    // a new one with the trigger radius, so the shape has to be fetched from the probe again.
    EXPECT_FLOAT_EQ(1e-5f, probe.GetShape()->getRadius());
    probe.SetEnabled(false);
    probe.SetEnabled(true);
    EXPECT_FLOAT_EQ(0.05f, probe.GetShape()->getRadius());
}

TEST_F(PhysicsWorldTest, ARayCollidersStoredFormAndItsFitToTheBounds)
{
    GameObject& go = Make("Probe", Vector3f(0, 5, 0), { "RaycastCollider" });
    RaycastCollider& probe = Get<RaycastCollider>(go);
    EXPECT_EQ(Vector3f(0, 0, 0), probe.GetCenter());
    EXPECT_EQ(1.0f, probe.GetLength());
    std::vector<std::string> names;
    for (const SerializedField& f : SerializedFields(probe))
        names.push_back(f.name);
    // The comparison covers the order as well as the names, so a field that is renamed, added or
    // moved fails it.
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Center",
                                         "m_Length" }),
              names);
    // Values other than the defaults go in first, so the checks after Reset cannot pass on
    // untouched fields.
    probe.SetCenter(Vector3f(1, 2, 3));
    probe.SetLength(4);
    probe.Reset();
    EXPECT_EQ(Vector3f(0, 0, 0), probe.GetCenter());
    EXPECT_EQ(1.0f, probe.GetLength());
    // Without bounds to fit, the content defaults are the reset values.
    probe.SetLength(4);
    probe.ResetToContentDefaults();
    EXPECT_EQ(1.0f, probe.GetLength());
    // With a mesh, its half height from its bounds' centre: the quad's
    // bounds are (0..1, 0..1, 0).
    Mesh* quad = NewQuadMesh(false);
    // The fit works from the mesh's bounds, so they are brought up to date with the vertices
    // first.
    quad->RecalculateBounds();
    GameObject& fitted = Make("Fitted", Vector3f(0, 5, 0), { "MeshFilter", "RaycastCollider" });
    Get<MeshFilter>(fitted).SetSharedMesh(quad);
    RaycastCollider& fit = Get<RaycastCollider>(fitted);
    fit.ResetToContentDefaults();
    // The bounds are 1 high, so the half height is 0.5, and their middle is (0.5, 0.5, 0).
    EXPECT_NEAR(0.5f, fit.GetLength(), 1e-6f);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0), fit.GetCenter());
    // The object goes before the mesh its filter refers to. The mesh was not created through Make,
    // so TearDown would not destroy it.
    Destroy(fitted);
    DestroySingleObject(quad);
}

// The probe runs from its centre down its length: rays across it hit it there.
TEST_F(PhysicsWorldTest, RaysHitAStaticProbeAlongItsSegmentOnly)
{
    GameObject& go = Make("Probe", Vector3f(0, 5, 0), { "RaycastCollider" });
    RaycastCollider& probe = Get<RaycastCollider>(go);
    probe.SetCenter(Vector3f(0, 1, 0));
    probe.SetLength(2.0f);
    // From y = 6 down to y = 4.
    struct Case
    {
        float y;
        bool hit;
    };
    // The heights stay at least 0.1 away from both ends, so no case hangs on rounding at the tips.
    const Case cases[] = { { 5.9f, true }, { 5.0f, true }, { 4.1f, true }, { 6.2f, false }, { 3.8f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.y);
        RaycastHit hit;
        // No step runs between the setters and the rays, so the new centre and length must already
        // be in the shape. Mask -1 has every layer bit set.
        EXPECT_EQ(c.hit, manager().Raycast(Ray(Vector3f(-5, c.y, 0), Vector3f(1, 0, 0)), kInf, hit, -1));
        if (c.hit)
        {
            // From x = -5 to the probe at x = 0; its radius of 1e-5 disappears in the tolerance.
            EXPECT_NEAR(5.0f, hit.distance, 1e-3f);
        }
    }
}
} // namespace
