/*
 * Tests boxes stored as center and extent: containment, distance, growth, transformation, and
 * intersection with spheres, boxes, planes and rays. Most expected values are worked out by hand
 * on small boxes around the origin, while transformations are compared with a slow reference that
 * encloses the eight transformed corners. Whether mere contact counts differs between the queries,
 * and the cases pin it for each. A last test covers rounding up to a power of two.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// NaN makes every ordered comparison false, so a containment test has to be written such that a
// failed comparison means outside.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The box from (-1, -2, -3) to (1, 2, 3).
const AABB kBox(Vector3f(0, 0, 0), Vector3f(1, 2, 3));

TEST(AABBGeometry, ZeroBoxIsThereFromStaticInitialization)
{
    EXPECT_EQ(Vector3f(0, 0, 0), AABB::zero.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), AABB::zero.GetExtent());
}

TEST(AABBGeometry, PointsOnTheFacesAreInside)
{
    const struct
    {
        Vector3f point;
        bool inside;
    } cases[] = {
        { Vector3f(0, 0, 0), true },     { Vector3f(1, 2, 3), true },    { Vector3f(-1, -2, -3), true },
        { Vector3f(1, 0, 0), true },     { Vector3f(1.0001f, 0, 0), false }, { Vector3f(0, -2.0001f, 0), false },
        { Vector3f(0, 0, 3.0001f), false }, { Vector3f(kNaN, 0, 0), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        EXPECT_EQ(c.inside, kBox.IsInside(c.point));
    }
}

// Each axis is clamped to the box on its own, which gives the closest point; the squared leftovers
// are added. For (2, -4, 5) these are 1, 2 and 2, so the sum is 1 + 4 + 4 = 9.
TEST(AABBGeometry, SquaredDistanceCountsOnlyTheAxesOutsideTheBox)
{
    const struct
    {
        Vector3f point;
        float sqrDistance;
        Vector3f closest;
    } cases[] = {
        { Vector3f(0.5f, -1, 2), 0.0f, Vector3f(0.5f, -1, 2) },   // inside
        { Vector3f(1, 2, 3), 0.0f, Vector3f(1, 2, 3) },           // a corner
        { Vector3f(3, 0, 0), 4.0f, Vector3f(1, 0, 0) },           // beyond one face
        { Vector3f(-4, 0, 0), 9.0f, Vector3f(-1, 0, 0) },
        { Vector3f(2, -4, 5), 1.0f + 4.0f + 4.0f, Vector3f(1, -2, 3) }, // beyond a corner
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        EXPECT_EQ(c.sqrDistance, SqrDistancePointAABB(c.point, kBox));
        Vector3f closest;
        // A squared distance cannot be negative, so -1 would reveal an output that was never
        // written.
        float sqrDistance = -1.0f;
        CalculateClosestPoint(c.point, kBox, closest, sqrDistance);
        EXPECT_EQ(c.closest, closest);
        EXPECT_EQ(c.sqrDistance, sqrDistance);
    }
}

TEST(AABBGeometry, EncapsulateGrowsOnlyTowardsThePoint)
{
    AABB box = kBox;
    box.Encapsulate(Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(kBox.GetCenter(), box.GetCenter());
    EXPECT_EQ(kBox.GetExtent(), box.GetExtent());
    box.Encapsulate(Vector3f(5, 0, 0));
    // On x the box now runs from -1 to 5, so the center is 2 and the extent 3. The center has to
    // move with the extent, or the opposite face would shift as well.
    EXPECT_EQ(Vector3f(2, 0, 0), box.GetCenter());
    EXPECT_EQ(Vector3f(3, 2, 3), box.GetExtent());
    box.Encapsulate(Vector3f(0, -6, 7));
    EXPECT_EQ(Vector3f(-1, -6, -3), box.GetMin());
    EXPECT_EQ(Vector3f(5, 2, 7), box.GetMax());
}

// The box of the eight transformed corners.
AABB CornerBox(const AABB& box, const Matrix4x4f& m)
{
    // Starts from the empty box, so that the first corner sets both ends and nothing else gets
    // enclosed.
    MinMaxAABB corners = MinMaxBoxInit();
    for (int i = 0; i < 8; i++)
    {
        // The three low bits of i choose the side on x, y and z: i = 5 gives (1, -1, 1).
        const Vector3f sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        MinMaxBoxEncapsulatePoint(corners, m.MultiplyPoint3(box.GetCenter() + Scale(sign, box.GetExtent())));
    }
    return MinMaxBoxToAABB(corners);
}

TEST(AABBGeometry, TransformedBoxIsTheBoxOfTheTransformedCornersInEveryForm)
{
    // The fixed seed repeats the same 50 boxes and poses in each run, so a failure can be
    // reproduced.
    MathRandom random(136);
    for (int i = 0; i < 50; i++)
    {
        const AABB box(random.Vector(), random.Vector(0.1f, 4.0f));
        const Vector3f position = random.Vector();
        const Quaternionf rotation = random.UnitQuaternion();
        Matrix4x4f m;
        m.SetTR(position, rotation);

        const AABB expected = CornerBox(box, m);
        AABB byMatrix, byQuaternion, byRotation;
        TransformAABB(box, m, byMatrix);
        TransformAABB(box, position, rotation, byQuaternion);
        TransformAABB(box, QuaternionToMatrix3x3(rotation), byRotation);
        EXPECT_VECTOR3_NEAR(expected.GetCenter(), byMatrix.GetCenter(), 1e-4f);
        EXPECT_VECTOR3_NEAR(expected.GetExtent(), byMatrix.GetExtent(), 1e-4f);
        EXPECT_VECTOR3_NEAR(expected.GetCenter(), byQuaternion.GetCenter(), 1e-4f);
        EXPECT_VECTOR3_NEAR(expected.GetExtent(), byQuaternion.GetExtent(), 1e-4f);
        // The 3x3 form has no translation.
        EXPECT_VECTOR3_NEAR(expected.GetCenter() - position, byRotation.GetCenter(), 1e-4f);
        EXPECT_VECTOR3_NEAR(expected.GetExtent(), byRotation.GetExtent(), 1e-4f);

        // Back into the box's own space: the center returns; the extents
        // only grow, since each trip takes the box of a turned box.
        AABB back;
        // A box with extents of 1, turned by 45 degrees about z, gets extents of about 1.41 on x
        // and y, and turning that box back gives 2. The original extent is therefore only a lower
        // bound.
        InverseTransformAABB(byQuaternion, position, rotation, back);
        EXPECT_VECTOR3_NEAR(box.GetCenter(), back.GetCenter(), 1e-4f);
        for (int axis = 0; axis < 3; axis++)
            EXPECT_GE(back.GetExtent()[axis] + 1e-4f, box.GetExtent()[axis]);
    }
}

TEST(AABBGeometry, TransformedBoxMayBeWrittenOverItsInput)
{
    Matrix4x4f m;
    // The rotation makes each new x and y extent depend on both old ones, so writing a result
    // before all inputs are read would change the outcome. The results are compared exactly, as
    // both calls do the same arithmetic.
    m.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::zAxis, 0.5f), Vector3f(2, 2, 2));
    AABB expected;
    TransformAABB(kBox, m, expected);
    AABB box = kBox;
    TransformAABB(box, m, box);
    EXPECT_EQ(expected.GetCenter(), box.GetCenter());
    EXPECT_EQ(expected.GetExtent(), box.GetExtent());
}

TEST(AABBGeometry, SpheresAndBoxesIntersectOnlyWhenTheyOverlapStrictly)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectSphereAABB(Vector3f(2.5f, 0, 0), 1.6f, unit));
    EXPECT_FALSE(IntersectSphereAABB(Vector3f(3, 0, 0), 2.0f, unit)); // touches the face
    EXPECT_TRUE(IntersectSphereAABB(Vector3f(0, 0, 0), 0.0001f, unit));

    const struct
    {
        Vector3f center;
        Vector3f extent;
        bool intersects;
    } boxes[] = {
        { Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1), true },
        { Vector3f(2, 0, 0), Vector3f(1, 1, 1), false },   // touching faces
        { Vector3f(2, 2, 2), Vector3f(1, 1, 1), false },   // touching corners
        { Vector3f(0, 0, 0), Vector3f(0, 0, 0), true },    // a point inside
        { Vector3f(0, 5, 0), Vector3f(0.5f, 0.5f, 0.5f), false },
    };
    for (const auto& b : boxes)
    {
        SCOPED_TRACE(::testing::Message() << b.center.x << "," << b.center.y << "," << b.center.z);
        EXPECT_EQ(b.intersects, IntersectAABBAABB(unit, AABB(b.center, b.extent)));
        // Swapping the two boxes must not change the answer.
        EXPECT_EQ(b.intersects, IntersectAABBAABB(AABB(b.center, b.extent), unit));
    }
}

TEST(AABBGeometry, PlanesRejectABoxOnlyWhenItLiesWhollyBehindOne)
{
    // x >= 0, x <= 10, y >= 0, and a plane that rejects everything.
    const Plane planes[] = {
        Plane(Vector3f(1, 0, 0), 0.0f), Plane(Vector3f(-1, 0, 0), 10.0f), Plane(Vector3f(0, 1, 0), 0.0f),
        Plane(Vector3f(0, 1, 0), -1000.0f),
    };
    // A box is rejected when its center's signed distance plus its reach along the normal is
    // negative. Against x >= 0 the three boxes centered at y = 5 give 0 + 1 = 1, -2 + 1 = -1 and
    // -1 + 1 = 0, so contact still counts as inside.
    const AABB straddling(Vector3f(0, 5, 0), Vector3f(1, 1, 1));
    const AABB behindFirst(Vector3f(-2, 5, 0), Vector3f(1, 1, 1));
    const AABB touchingFirst(Vector3f(-1, 5, 0), Vector3f(1, 1, 1));
    const AABB belowThird(Vector3f(5, -3, 0), Vector3f(1, 1, 1));

    EXPECT_TRUE(IntersectAABBPlanes(straddling, planes, 3));
    EXPECT_FALSE(IntersectAABBPlanes(behindFirst, planes, 3));
    EXPECT_TRUE(IntersectAABBPlanes(touchingFirst, planes, 3));
    EXPECT_FALSE(IntersectAABBPlanes(belowThird, planes, 3));
    EXPECT_FALSE(IntersectAABBPlanes(straddling, planes, 4));
    // With no planes there is nothing to reject the box, so the answer is true.
    EXPECT_TRUE(IntersectAABBPlanes(behindFirst, planes, 0));

    // Only the planes of the set bits count; no bit, no test.
    EXPECT_TRUE(IntersectAABBPlanesMasked(behindFirst, planes, 0u));
    // Bit i selects planes[i]. Leaving out bit 0 skips the one plane that rejects this box, and
    // 0x8 picks the plane that rejects everything.
    EXPECT_TRUE(IntersectAABBPlanesMasked(behindFirst, planes, 0x2u | 0x4u));
    EXPECT_FALSE(IntersectAABBPlanesMasked(behindFirst, planes, 0x1u));
    EXPECT_FALSE(IntersectAABBPlanesMasked(straddling, planes, 0x8u));
    EXPECT_TRUE(IntersectAABBPlanesMasked(straddling, planes, 0x7u));
}

TEST(AABBGeometry, FrustumTestTakesTheSixPlanesOfAViewProjection)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    Plane planes[6];
    ExtractFrustumPlanesFromMatrix(projection, planes);
    // The view looks along -z.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), planes));
    // This box lies behind the viewer, the next one beyond the far plane at 100. The third is off
    // to the side, where the half width at depth 10 is only 10 * tan(30 degrees), about 5.8.
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), planes));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -200), Vector3f(1, 1, 1)), planes));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(50, 0, -10), Vector3f(1, 1, 1)), planes));
    // The box spans z from -1.5 to 0.5 and so crosses the near plane at -1; its center being in
    // front of that plane does not matter.
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -0.5f), Vector3f(1, 1, 1)), planes));
}

TEST(AABBGeometry, RaysMeetBoxesAheadOfTheirOrigin)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const struct
    {
        const char* what;
        Ray ray;
        bool hit;
        float tNear;
        float tFar;
    } cases[] = {
        { "head on", Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4.0f, 6.0f },
        { "from inside", Ray(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0)), true, -1.5f, 0.5f },
        { "box behind the origin", Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0 },
        { "passing beside", Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), false, 0, 0 },
        { "off the centre", Ray(Vector3f(-5, 0.5f, 0.5f), Vector3f(1, 0, 0)), true, 4.0f, 6.0f },
        { "grazing a face", Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), true, 4.0f, 6.0f },
        { "diagonal", Ray(Vector3f(-3, -3, 0), NormalizeVector3(Vector3f(1, 1, 0))), true,
          2.0f * std::sqrt(2.0f), 4.0f * std::sqrt(2.0f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Marker values that no case expects, so that a write on a miss is noticed.
        float tNear = 123.0f, tFar = 456.0f;
        EXPECT_EQ(c.hit, IntersectRayAABB(c.ray, unit, &tNear, &tFar));
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(c.tNear, tNear);
            EXPECT_FLOAT_EQ(c.tFar, tFar);
            // The far distance may be left out; the near one must then be the same as before.
            float onlyNear = 0.0f;
            EXPECT_TRUE(IntersectRayAABB(c.ray, unit, &onlyNear));
            EXPECT_EQ(tNear, onlyNear);
        }
        else
        {
            // A miss writes nothing.
            EXPECT_EQ(123.0f, tNear);
            EXPECT_EQ(456.0f, tFar);
        }
    }
    // A zero direction component gives infinite slabs by division.
    float tNear = 0.0f;
    // On x and y the bounds become minus and plus infinity, which do not limit the ray, so z alone
    // decides: from -5 to -1 is 4.
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), unit, &tNear));
    EXPECT_EQ(4.0f, tNear);
    // At x = 3 both x bounds have the same sign, (-1 - 3) / 0 and (1 - 3) / 0, so the interval is
    // empty and the ray misses.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(3, 0, -5), Vector3f(0, 0, 1)), unit, &tNear));
}

// For 5 the value less one is 100 in binary, smeared to 111, and adding one gives 8. Taking one
// off first keeps powers of two unchanged: 8 becomes 7 and then 8 again.
TEST(PowerOfTwo, NextPowerOfTwoSmearsTheBitsOfTheValueLessOne)
{
    const struct
    {
        uint32_t value;
        uint32_t next;
    } cases[] = {
        { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 8 }, { 8, 8 }, { 1025, 2048 },
        { 0x40000000u, 0x40000000u }, { 0x40000001u, 0x80000000u }, { 0x80000000u, 0x80000000u }, { 0x80000001u, 0 },
        { 0xFFFFFFFFu, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.next, NextPowerOfTwo(c.value)) << c.value;
}
}
