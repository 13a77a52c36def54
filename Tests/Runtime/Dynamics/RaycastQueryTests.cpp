// The hit record the queries fill and the texture coordinate under a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

namespace
{
// Scripts see the record laid out as the engine fills it, so the native
// one keeps the same order and the same offsets (8-byte references).
TEST(RaycastHitRecord, TheNativeRecordLiesAsTheScriptsRecord)
{
    const std::vector<size_t> offsets = { offsetof(RaycastHit, point),    offsetof(RaycastHit, normal),
                                          offsetof(RaycastHit, faceID),   offsetof(RaycastHit, distance),
                                          offsetof(RaycastHit, barycentric), offsetof(RaycastHit, collider) };
    // Two vectors of three floats fill bytes 0 to 23, the face and the distance take 4 bytes each,
    // and the pair of floats starts at 32. The reference then lies at 40, already aligned to 8,
    // and ends the record at 48 with no padding.
    EXPECT_EQ((std::vector<size_t>{ 0, 12, 24, 28, 32, 40 }), offsets);
    EXPECT_EQ(48u, sizeof(RaycastHit));
    RaycastHit fresh;
    EXPECT_EQ(0u, fresh.faceID);
    EXPECT_EQ(Vector2f(0, 0), fresh.barycentric);
    EXPECT_EQ(nullptr, fresh.collider);
}

// A record that held another hit: every query overwrites all of it.
RaycastHit Stale()
{
    RaycastHit hit;
    // Face 77 and this pair would survive a query that forgot to write them, and then fail the
    // zero checks in the loop. The distance of -1 is likewise one that no hit can have.
    hit.faceID = 77;
    hit.barycentric = Vector2f(0.25f, 0.5f);
    hit.distance = -1;
    return hit;
}

// Runs six kinds of query through one table. Each gets a stale record and must replace its
// collider, distance, face and barycentric pair.
TEST_F(PhysicsWorldTest, HitsOnPrimitivesAndSweepHitsCarryFaceZeroAndNoBarycentricPair)
{
    GameObject& box = Make("Box", Vector3f(3, 0, 0), { "Rigidbody", "BoxCollider" });
    // Kinematic, so the step does not let the box fall away from the rays; the mover below has its
    // gravity turned off for the same reason.
    Get<Rigidbody>(box).SetIsKinematic(true);
    GameObject& ball = Make("Ball", Vector3f(0, 0, 3), { "SphereCollider" });
    GameObject& mover = Make("Mover", Vector3f(0, 0, -3), { "Rigidbody", "SphereCollider" });
    Get<Rigidbody>(mover).SetUseGravity(false);
    Step();
    Collider& boxCollider = Get<Collider>(box);
    Collider& ballCollider = Get<Collider>(ball);
    const float inf = std::numeric_limits<float>::infinity();
    const Ray toBox(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    const Ray toBall(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    PhysicsManager& physics = manager();
    const Vector3f origin(0, 0, 0);
    const Vector3f towardsBox(1, 0, 0);

    struct Case
    {
        const char* query;
        std::function<bool(RaycastHit&)> run;
        Component* collider;
        float distance;
    };
    // The distances follow from half sizes of 0.5. A ray meets the box or the ball at 3 - 0.5 =
    // 2.5, and a cast of radius 0.25 stops that much earlier, at 2.25. The sweep starts with the
    // centres 6 apart and loses both radii, which leaves 5.
    const Case cases[] = {
        { "closest ray", [&](RaycastHit& h) { return physics.Raycast(toBox, inf, h, -1); }, &boxCollider, 2.5f },
        { "all rays", [&](RaycastHit& h) {
              const std::vector<RaycastHit>& all = physics.RaycastAll(toBall, inf, -1);
              // A wrong count is reported as a failed query, which also keeps all[0] from being
              // read on an empty vector.
              if (all.size() != 1)
                  return false;
              h = all[0];
              return true;
          }, &ballCollider, 2.5f },
        { "collider ray", [&](RaycastHit& h) { return ballCollider.Raycast(toBall, inf, h); }, &ballCollider, 2.5f },
        { "capsule cast", [&](RaycastHit& h) {
              // Both end points are the same, so the capsule is in effect a sphere.
              return physics.CapsuleCast(origin, origin, 0.25f, towardsBox, inf, h, -1);
          }, &boxCollider, 2.25f },
        { "all capsule casts", [&](RaycastHit& h) {
              const std::vector<RaycastHit>& all = physics.CapsuleCastAll(origin, origin, 0.25f, towardsBox, 10, -1);
              if (all.size() != 1)
                  return false;
              h = all[0];
              return true;
          }, &boxCollider, 2.25f },
        { "body sweep", [&](RaycastHit& h) { return Get<Rigidbody>(mover).SweepTest(Vector3f(0, 0, 1), inf, h); },
          &ballCollider, 5.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        RaycastHit hit = Stale();
        ASSERT_TRUE(c.run(hit));
        EXPECT_EQ(c.collider, hit.collider);
        EXPECT_NEAR(c.distance, hit.distance, 2e-2f);
        EXPECT_EQ(0u, hit.faceID);
        EXPECT_EQ(Vector2f(0, 0), hit.barycentric);
    }
}

// Three boxes on one line: three records, each its own collider, in the
// same order every time; the next call's records replace them in the same
// vector. Mask 0 hits nothing; an infinite ray reaches any distance.
TEST_F(PhysicsWorldTest, AllHitsComeOncePerColliderInOneOrderAndTheNextCallReplacesThem)
{
    std::vector<Component*> boxes;
    for (float x : { 3.0f, 6.0f, 1e5f })
        boxes.push_back(&Get<Collider>(Make("Box", Vector3f(x, 0, 0), { "BoxCollider" })));
    GameObject& side = Make("Side", Vector3f(0, 0, 4), { "BoxCollider" });
    Step();
    PhysicsManager& physics = manager();
    const float inf = std::numeric_limits<float>::infinity();
    const Ray along(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    const std::vector<RaycastHit>& first = physics.RaycastAll(along, inf, -1);
    ASSERT_EQ(3u, first.size());
    std::vector<Component*> order;
    // The colliders are copied out because later calls overwrite the vector that first refers to.
    for (const RaycastHit& hit : first)
        order.push_back(hit.collider);
    // Sorted copies compare which colliders were hit without assuming an order. The unsorted list
    // stays as it is, to be matched against the repeated calls.
    std::vector<Component*> sorted = order, expected = boxes;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, sorted);
    for (int run = 0; run < 3; ++run)
    {
        const std::vector<RaycastHit>& again = physics.RaycastAll(along, inf, -1);
        // The same address shows that the vector is reused, so first and again are one object.
        EXPECT_EQ(&first, &again);
        ASSERT_EQ(3u, again.size());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(order[i], again[i].collider);
    }
    // The far box, 10^5 away, at its real distance.
    RaycastHit far;
    // Layer bit 0 alone is enough to find the boxes, and the closest of the three is the one at x
    // = 3.
    ASSERT_TRUE(physics.Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), inf, far, 1 << 0) &&
                far.collider == boxes[0]);
    // Asks the far collider alone, since a closest-hit query on the scene would stop at the box at
    // x = 3.
    ASSERT_TRUE(boxes[2]->GetGameObject().QueryComponent<Collider>()->Raycast(along, inf, far));
    // The near face is at 99999.5. Floats of that size are about 0.008 apart, so the tolerance
    // leaves room for several rounding steps.
    EXPECT_NEAR(1e5f - 0.5f, far.distance, 0.05f);
    const std::vector<RaycastHit>& sideways = physics.RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), inf, -1);
    ASSERT_EQ(1u, sideways.size());
    EXPECT_EQ(static_cast<Component*>(&Get<Collider>(side)), sideways[0].collider);
    // The sideways call has replaced the three records, so the old reference now shows its single
    // hit. A caller that needs results beyond the next call has to copy them.
    EXPECT_EQ(1u, first.size());
    // Mask 0 has no layer bit set, so nothing can match, even with boxes on the line.
    EXPECT_TRUE(physics.RaycastAll(along, inf, 0).empty());
    RaycastHit none;
    EXPECT_FALSE(physics.Raycast(along, inf, none, 0));
}

// An unlimited ray from the engine reaches a box ten million away, the
// closest-hit and all-hits queries alike, at its face.
TEST_F(PhysicsWorldTest, AnInfiniteRayHitsABoxTenMillionAway)
{
    Collider& box = Get<Collider>(Make("Far", Vector3f(1e7f, 0, 0), { "BoxCollider" }));
    Step();
    PhysicsManager& physics = manager();
    const float inf = std::numeric_limits<float>::infinity();
    const Ray along(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast(along, inf, hit, -1));
    EXPECT_EQ(static_cast<Component*>(&box), hit.collider);
    // Floats near ten million are 1 apart, so the face at 9999999.5 cannot be represented exactly.
    // A tolerance of 1 allows for that.
    EXPECT_NEAR(1e7f - 0.5f, hit.distance, 1.0f);
    EXPECT_EQ(1u, physics.RaycastAll(along, inf, -1).size());
    EXPECT_TRUE(box.Raycast(along, inf, hit));
}

// Triggers made while rays do not hit triggers carry the kit's flag: rays
// miss them, overlaps find them; made again afterwards, rays hit them.
TEST_F(PhysicsWorldTest, ATriggerBuiltWhileRaysMissTriggersIsFoundOnlyByOverlaps)
{
    // Has to come before the trigger's shape is built, because the shape takes up the setting at
    // that moment.
    manager().SetRaycastsHitTriggers(false);
    GameObject& go = Make("Trigger", Vector3f(3, 0, 0), { "BoxCollider" });
    Collider& trigger = Get<Collider>(go);
    // Make built the box as a solid collider. Switching it off and on around the change gives it a
    // new shape, made as a trigger under the current setting.
    trigger.SetEnabled(false);
    trigger.SetIsTrigger(true);
    trigger.SetEnabled(true);
    Step();
    PhysicsManager& physics = manager();
    const float inf = std::numeric_limits<float>::infinity();
    const Ray along(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    RaycastHit hit;
    EXPECT_FALSE(physics.Raycast(along, inf, hit, -1));
    EXPECT_TRUE(physics.RaycastAll(along, inf, -1).empty());
    EXPECT_EQ(std::vector<Collider*>{ &trigger }, physics.OverlapSphere(Vector3f(3, 0, 0), 0.1f, -1));
    EXPECT_TRUE(physics.CheckSphere(Vector3f(3, 0, 0), 0.1f, -1));
    // The setting concerns rays alone here: a capsule cast along the same line still reports the
    // trigger.
    EXPECT_TRUE(physics.CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.2f, Vector3f(1, 0, 0), inf, hit, -1));
    manager().SetRaycastsHitTriggers(true);
    // The shape still carries the flag it was built with, so it is made again under the new
    // setting. The ray below finds it without another step.
    trigger.SetEnabled(false);
    trigger.SetEnabled(true);
    EXPECT_TRUE(physics.Raycast(along, inf, hit, -1));
}

// The pair (u, v) weighs the corners of the hit triangle. For (0.5, 0.25) the weights are 0.25,
// 0.5 and 0.25. On corners (0, 0), (1, 0) and (1, 1) that gives x = 0.5 + 0.25 = 0.75 and y =
// 0.25. The second triangle gives (0.25, 0.75), and the second channel ten times the first result.
// A face outside the mesh, or a mesh without coordinates, gives (0, 0).
TEST_F(PhysicsWorldTest, TheTexCoordUnderAHitWeighsItsTrianglesCornersInTheChosenChannel)
{
    Mesh& both = *NewQuadMesh(true);
    Mesh& firstOnly = *NewQuadMesh(false);
    Mesh& none = *NewQuadMesh(false, false);
    const int64_t huge = std::numeric_limits<int64_t>::max();
    struct Case
    {
        const char* name;
        Mesh* mesh;
        Vector2f uv;
        // 64 bits wide, so the table can hold faces beyond the 32-bit range and both extremes.
        // Multiplying the largest by 3 would overflow even here, so such a face has to be rejected
        // by its own value.
        int64_t face;
        int channel;
        Vector2f expected;
    };
    const Case cases[] = {
        // Corners 0, 1, 2 weighed 1 - u - v, u, v.
        { "first triangle, first channel", &both, Vector2f(0.5f, 0.25f), 0, 0, Vector2f(0.75f, 0.25f) },
        { "a corner itself", &both, Vector2f(0, 0), 0, 0, Vector2f(0, 0) },
        // Corners 2, 3, 0.
        { "second triangle", &both, Vector2f(0.5f, 0.25f), 1, 0, Vector2f(0.25f, 0.75f) },
        { "second channel", &both, Vector2f(0.5f, 0.25f), 0, 1, Vector2f(7.5f, 2.5f) },
        { "second channel missing: the first", &firstOnly, Vector2f(0.5f, 0.25f), 0, 1, Vector2f(0.75f, 0.25f) },
        { "no channel at all", &none, Vector2f(0.5f, 0.25f), 0, 0, Vector2f(0, 0) },
        { "negative face", &both, Vector2f(0.5f, 0.25f), -1, 0, Vector2f(0, 0) },
        { "face at the triangle count", &both, Vector2f(0.5f, 0.25f), 2, 0, Vector2f(0, 0) },
        // 3 x face + 2 wraps to 1 in 32 bits.
        { "face wrapping 32 bits", &both, Vector2f(0.5f, 0.25f), 0x55555555, 0, Vector2f(0, 0) },
        { "largest face", &both, Vector2f(0.5f, 0.25f), huge, 0, Vector2f(0, 0) },
        { "most negative face", &both, Vector2f(0.5f, 0.25f), std::numeric_limits<int64_t>::min(), 0, Vector2f(0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector2f got = MeshTriangleTexCoord(*c.mesh, c.uv, c.face, c.channel);
        // These checks do not stop the test, so a failing case still lets the others run and the
        // meshes below be destroyed.
        EXPECT_NEAR(c.expected.x, got.x, 1e-5f);
        EXPECT_NEAR(c.expected.y, got.y, 1e-5f);
    }
    // The caller owns the meshes from NewQuadMesh, and TearDown only knows the objects created
    // through Make.
    DestroySingleObject(&both);
    DestroySingleObject(&firstOnly);
    DestroySingleObject(&none);
}
} // namespace
