/*
 * Exercises transform math, change messages, the world matrix cache, path lookup and the repair of
 * damaged hierarchies. World matrices are compared with a product of local matrices built in
 * Eigen, which never reads the cache, and messages with the log that the listener components fill.
 * NewTransform empties that log, so tests create their objects first, then act, then compare.
 * Hierarchies that SetParent would refuse, such as circles, are made by feeding chosen instance
 * IDs through TransformFieldTransfer. The fixture destroys the objects after each test.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Graphics/Transform/TransformTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<TransformMessage> Messages;

const float kTolerance = 1e-4f;

::testing::AssertionResult VectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = kTolerance)
{
    // The test is written as a negated <= so that a NaN difference counts as a failure; a plain >
    // would let it pass.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                                 << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatrixNear(const Eigen::Matrix4f& expected, const Matrix4x4f& actual, float tolerance = kTolerance)
{
    // The tolerance grows with expected elements above 1: an expected 50 may be off by 50 * 1e-4 =
    // 0.005, while anything up to 1 is held to 1e-4. NaN fails here too.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(expected(r, c) - actual.Get(r, c)) <= tolerance * std::max(1.0f, std::fabs(expected(r, c)))))
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): expected " << expected(r, c)
                                                     << " got " << actual.Get(r, c);
    return ::testing::AssertionSuccess();
}

// The oracle: the world matrix as the product of T·R·S of every level.
Eigen::Matrix4f OracleWorldMatrix(const Transform& transform)
{
    // Uses only local values and father links, so a stale cache in the transform can't leak into
    // the expected result.
    Eigen::Matrix4f world = Eigen::Matrix4f::Identity();
    for (const Transform* t = &transform; t != nullptr; t = t->GetParent())
    {
        const Quaternionf& q = t->GetLocalRotation();
        const Vector3f& p = t->GetLocalPosition();
        const Vector3f& s = t->GetLocalScale();
        // Eigen's quaternion constructor takes w first, unlike the x, y, z, w order of
        // Quaternionf.
        Eigen::Affine3f local = Eigen::Translation3f(p.x, p.y, p.z) * Eigen::Quaternionf(q.w, q.x, q.y, q.z) *
                                Eigen::Scaling(s.x, s.y, s.z);
        // The walk goes upwards, so each father is multiplied on the left. For Leaf the product
        // ends as Root * Middle * Leaf.
        world = local.matrix() * world;
    }
    return world;
}

Vector3f FromEigen(const Eigen::Vector3f& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}

class TransformTest : public ::testing::Test
{
protected:
    // Runs even when a fatal assertion ends the test early, so its objects don't reach the next
    // test.
    void TearDown() override { DestroyTestTransforms(); }

    // Three levels with rotations, translations and positive scales.
    void MakeChain()
    {
        root = NewTransform("Root");
        middle = NewTransform("Middle", root);
        leaf = NewTransform("Leaf", middle);
        root->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, 0.7f), Vector3f(2, 2, 2));
        // This scale is non-uniform and Leaf is rotated below it, so Leaf's world matrix is
        // sheared. It can't be rebuilt from a position, a rotation and three scale factors, which
        // makes the chain a stricter check than an axis-aligned one.
        middle->SetLocalTRS(Vector3f(-4, 0.5f, 2), AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 1, 0)), -1.1f), Vector3f(1, 3, 0.5f));
        leaf->SetLocalTRS(Vector3f(0.25f, -1, 6), AxisAngleToQuaternion(Vector3f::zAxis, 2.0f), Vector3f(1.5f, 1.5f, 1.5f));
        // Drops the messages of the three SetLocalTRS calls above, so tests start with an empty
        // log.
        TransformMessages().clear();
    }

    // These stay null in tests that don't call MakeChain. googletest makes a new fixture object
    // for each test, so they never carry over.
    Transform* root = nullptr;
    Transform* middle = nullptr;
    Transform* leaf = nullptr;
};

TEST_F(TransformTest, ReadReferencesStayInstanceIDsUntilFirstUse)
{
    MakeChain();
    // Read references stay instance IDs until first use; the scale kind follows the read scale.
    TransformFieldTransfer reading(true);
    // Middle gets Leaf as child and Root as father, the links it already has, so only the way they
    // are stored changes and the hierarchy stays consistent.
    reading.references["m_Children"] = { leaf->GetInstanceID() };
    reading.references["m_Father"] = { root->GetInstanceID() };
    reading.scaleToRead = Vector3f(-1, 1, 1);
    middle->Transfer(reading);
    // Has to come before GetChild, which is the first use and resolves the reference.
    EXPECT_FALSE(middle->GetChildrenInternal()[0].IsResolved());
    EXPECT_EQ(leaf, middle->GetChild(0));
    EXPECT_EQ(root, middle->GetParent());
    // 12 is 4 + 8: the axes differ, and one of them is negative. Before the read Middle's scale of
    // (1, 3, 0.5) had kind 4.
    EXPECT_EQ(12, middle->GetScaleKind());
}

TEST_F(TransformTest, SerializedLayoutAndValueRoundTrip)
{
    Transform* t = NewTransform("Saved");
    // Lists the fields as they are written. Order, names, types and flags are all part of the
    // layout, so a change in any of them shows up here.
    const std::vector<SerializedField> fields = SerializedFields(*t);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
    };
    const Expected expected[] = {
        { "m_GameObject", "PPtr<GameObject>", 0x10061 }, { "m_LocalRotation", "Quaternionf", 0x800 },
        { "m_LocalPosition", "Vector3f", 0x800 },        { "m_LocalScale", "Vector3f", 0x800 },
        { "m_Children", "vector", 0x10061 },            { "m_Father", "PPtr<Transform>", 0x10081 },
    };
    // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, fields[i].name);
        EXPECT_EQ(expected[i].type, fields[i].type);
        // The value types may add flags of their own.
        EXPECT_EQ(expected[i].metaFlags, fields[i].metaFlags & expected[i].metaFlags) << fields[i].name;
    }
    // Looks inside the array, which consists of its size followed by the element type.
    const std::vector<SerializedField> element = SerializedFields(*t, "m_Children/Array");
    ASSERT_EQ(2u, element.size());
    EXPECT_EQ("size", element[0].name);
    EXPECT_EQ("PPtr<Transform>", element[1].type);

    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::zAxis, 0.5f);
    // The negative y gives this transform kind 12, while a newly made copy has unit scale and kind
    // 1. A read that left the copy's kind alone would therefore be noticed.
    t->SetLocalTRS(Vector3f(1, 2, 3), rotation, Vector3f(2, -2, 2));
    Transform* copy = NewTransform("Copy");
    ASSERT_TRUE(ReadObject(*copy, WriteObject(*t)));
    // Position, rotation and scale are compared without a tolerance, since writing and reading
    // must not change the floats.
    EXPECT_EQ(Vector3f(1, 2, 3), copy->GetLocalPosition());
    EXPECT_EQ(rotation, copy->GetLocalRotation());
    EXPECT_EQ(Vector3f(2, -2, 2), copy->GetLocalScale());
    // The scale kind is recomputed after reading.
    EXPECT_EQ(12, copy->GetScaleKind());
}

TEST(TransformScaleKind, ClassifiesTheLocalScale)
{
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // Kind 1 is unit scale, 2 uniform, 4 non-uniform, and 8 is added to 4 as soon as one axis is
    // zero or negative. That last rule wins over uniformity, so (-1, -1, -1) and (0, 0, 0) give
    // 12, not 2. The comparison has a small tolerance: 0.00005 away from 1 still counts as 1, but
    // 2 and 2.0002 count as different.
    const Case cases[] = {
        { Vector3f(1, 1, 1), 1 },
        { Vector3f(1.00005f, 1.00005f, 1.00005f), 1 },
        { Vector3f(2, 2, 2), 2 },
        { Vector3f(0.5f, 0.5f, 0.5f), 2 },
        { Vector3f(2, 2, 2.0002f), 4 },
        { Vector3f(1, 2, 3), 4 },
        { Vector3f(-1, -1, -1), 12 },
        { Vector3f(0, 0, 0), 12 },
        { Vector3f(1, -1, 1), 12 },
        { Vector3f(1, 0, 1), 12 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, ComputeTransformScaleKind(c.scale)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

// The kinds along the chain are joined bit by bit, except that 2 gives way to 4 and that 8
// toggles. So 1 and 2 give 3, 12 and 1 give 13, and 12 and 12 give 4, because the second mirror
// undoes the first. A scale of (-2, -2, -2) has three negative axes, an odd number, and mirrors as
// well.
TEST_F(TransformTest, CombinedScaleKindMirrorsOnlyForAnOddNumberOfNegativeAxes)
{
    struct Case
    {
        Vector3f fatherScale;
        Vector3f childScale;
        int kind;
    };
    const Case cases[] = {
        { Vector3f(1, 1, 1), Vector3f(1, 1, 1), 1 },
        { Vector3f(2, 2, 2), Vector3f(1, 1, 1), 3 },
        { Vector3f(2, 2, 2), Vector3f(1, 2, 1), 4 },    // bit 2 goes when bit 4 is set
        { Vector3f(-1, 1, 1), Vector3f(1, 1, 1), 13 },  // mirrors
        { Vector3f(-1, 1, 1), Vector3f(1, -1, 1), 4 },  // two mirrors cancel
        { Vector3f(-2, -2, -2), Vector3f(1, 1, 1), 13 },
    };
    for (const Case& c : cases)
    {
        Transform* father = NewTransform("Father");
        Transform* child = NewTransform("Child", father);
        father->SetLocalScale(c.fatherScale);
        child->SetLocalScale(c.childScale);
        Matrix4x4f world;
        EXPECT_EQ(c.kind, child->CalculateLocalToWorldMatrix(world));
        Matrix4x4f tr;
        // Both queries have to report the same kind, although this one leaves the scale out of its
        // matrix.
        EXPECT_EQ(c.kind, child->GetWorldTRMatrixAndScaleKind(tr));
        // Each case starts from a new pair, so neither a cache nor a scale is left over from the
        // case before.
        DestroyTestTransforms();
    }
}

TEST_F(TransformTest, WorldQueriesAgreeWithTheProductOfLocalMatrices)
{
    MakeChain();
    // Taken before any query on Leaf, from local values only, and used as the reference for the
    // checks below.
    const Eigen::Matrix4f world = OracleWorldMatrix(*leaf);
    const Eigen::Affine3f affine(world);
    const Vector3f point(0.5f, -2, 3);
    const Vector3f direction = NormalizeVector3(Vector3f(1, 2, -1));

    EXPECT_TRUE(MatrixNear(world, leaf->GetLocalToWorldMatrix()));
    EXPECT_TRUE(VectorNear(FromEigen(world.block<3, 1>(0, 3)), leaf->GetPosition()));
    EXPECT_TRUE(VectorNear(FromEigen(affine * Eigen::Vector3f(point.x, point.y, point.z)), leaf->TransformPoint(point)));
    // The round trip would also pass if both directions shared the same error; the check of
    // TransformPoint against the reference above excludes that.
    EXPECT_TRUE(VectorNear(point, leaf->InverseTransformPoint(leaf->TransformPoint(point))));
    EXPECT_TRUE(MatrixNear(world.inverse(), leaf->GetWorldToLocalMatrix()));

    // The world rotation is the product of the local rotations from the root down. Scale takes no
    // part in it, even where it shears the matrix.
    const Quaternionf rotation = root->GetLocalRotation() * middle->GetLocalRotation() * leaf->GetLocalRotation();
    const Quaternionf worldRotation = leaf->GetRotation();
    // q and -q stand for the same rotation, so the absolute value of the dot product has to be
    // near 1 rather than the components equal.
    EXPECT_NEAR(1.0f, std::fabs(Dot(rotation, worldRotation)), kTolerance);
    // Directions are rotated only: a unit vector stays a unit vector in spite of the scales in the
    // chain.
    EXPECT_TRUE(VectorNear(RotateVectorByQuat(rotation, direction), leaf->TransformDirection(direction)));
    EXPECT_TRUE(VectorNear(direction, leaf->InverseTransformDirection(leaf->TransformDirection(direction))));

    Vector3f position;
    Quaternionf both;
    leaf->GetPositionAndRotation(position, both);
    EXPECT_TRUE(VectorNear(leaf->GetPosition(), position));
    // Compared without a tolerance, so the combined getter must give the very same rotation as
    // GetRotation.
    EXPECT_EQ(worldRotation, both);

    // This is the upper 3x3 part of the world matrix, shear included. The tolerance is 1e-3 and
    // absolute, wider than the one in MatrixNear for small elements.
    const Matrix3x3f rotationAndScale = leaf->GetWorldRotationAndScale();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(world(r, c), rotationAndScale.Get(r, c), kTolerance * 10);

    // The expected matrix joins the world rotation with the world position. The scales of the
    // fathers still act on that position, but no scale is left in the 3x3 part, so its inverse
    // differs from GetWorldToLocalMatrix.
    Eigen::Matrix4f tr = Eigen::Matrix4f::Identity();
    tr.block<3, 3>(0, 0) = Eigen::Quaternionf(worldRotation.w, worldRotation.x, worldRotation.y, worldRotation.z).toRotationMatrix();
    tr.block<3, 1>(0, 3) = world.block<3, 1>(0, 3);
    EXPECT_TRUE(MatrixNear(tr, leaf->GetWorldTRMatrix()));
    EXPECT_TRUE(MatrixNear(tr.inverse(), leaf->GetWorldToLocalTRMatrix()));
}

TEST_F(TransformTest, LossyScaleOfAxisAlignedChainsIsTheProductOfScales)
{
    Transform* father = NewTransform("Father");
    Transform* child = NewTransform("Child", father);
    father->SetLocalTRS(Vector3f(1, 0, 0), AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2), Vector3f(2, 3, 4));
    child->SetLocalScale(Vector3f(0.5f, -1, 2));
    // The child's axes line up with the father's, whatever the father's rotation.
    EXPECT_TRUE(VectorNear(Vector3f(1, -3, 8), child->GetWorldScaleLossy()));
    // Turned a quarter about y against the father, its x meets the father's z.
    child->SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2));
    // x is now 0.5 * 4 = 2 and z is 2 * 2 = 4, while y lies on the turning axis and stays -3.
    EXPECT_TRUE(VectorNear(Vector3f(2, -3, 4), child->GetWorldScaleLossy()));
}

TEST_F(TransformTest, InverseTransformPointUnderAZeroScaleGivesZeroOnThatAxis)
{
    Transform* t = NewTransform("Flat");
    t->SetLocalScale(Vector3f(2, 0, 1));
    // x gives 4 / 2 = 2 and z gives 6 / 1 = 6. On y the plain division 5 / 0 would be infinite, so
    // the inverse of a zero scale has to be taken as 0.
    const Vector3f local = t->InverseTransformPoint(Vector3f(4, 5, 6));
    EXPECT_TRUE(VectorNear(Vector3f(2, 0, 6), local));
    EXPECT_TRUE(std::isfinite(local.y));
}

// Each case runs one setter on the middle of a small tree, then compares the exact list of
// messages and the cache state of a child without a listener.
TEST_F(TransformTest, EachSetterAnnouncesItsMaskToTheHierarchyDepthFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(Transform&)> set;
        int mask;
    };
    const Quaternionf q = AxisAngleToQuaternion(Vector3f::xAxis, 0.3f);
    // The masks are made of bits: 1 for position, 2 for rotation, and setters that touch the scale
    // send 11, which is 8 + 2 + 1. A mask of 0 marks the calls that must stay quiet, including a
    // rotation about a zero axis, which has no direction to turn around.
    const Case cases[] = {
        { "SetLocalPosition", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, 1 },
        { "SetLocalRotation", [&](Transform& t) { t.SetLocalRotation(q); }, 2 },
        { "SetLocalRotationSafe", [&](Transform& t) { t.SetLocalRotationSafe(q * 3.0f); }, 2 },
        { "SetLocalEulerAngles", [](Transform& t) { t.SetLocalEulerAngles(Vector3f(10, 20, 30)); }, 2 },
        { "SetLocalScale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 11 },
        { "SetLocalTRS", [&](Transform& t) { t.SetLocalTRS(Vector3f(1, 0, 0), q, Vector3f(1, 2, 3)); }, 11 },
        { "SetPosition", [](Transform& t) { t.SetPosition(Vector3f(5, 5, 5)); }, 1 },
        { "SetRotation", [&](Transform& t) { t.SetRotation(q); }, 2 },
        { "SetRotationUnnormalized", [&](Transform& t) { t.SetRotationUnnormalized(q); }, 2 },
        { "SetPositionAndRotation", [&](Transform& t) { t.SetPositionAndRotation(Vector3f(1, 1, 1), q); }, 3 },
        { "RotateAroundLocalAxis", [](Transform& t) { t.RotateAroundLocalAxis(Vector3f::yAxis, 0.5f); }, 2 },
        { "RotateAroundLocalAxisSafe", [](Transform& t) { t.RotateAroundLocalAxisSafe(Vector3f(0, 3, 0), 0.5f); }, 2 },
        { "RotateAroundWorldAxis", [](Transform& t) { t.RotateAroundWorldAxis(Vector3f::zAxis, 0.5f); }, 2 },
        { "SetWorldRotationAndScale", [](Transform& t) { Matrix3x3f m; m.SetScale(Vector3f(2, 3, 4)); t.SetWorldRotationAndScale(m); }, 11 },
        { "SetPositionWithoutNotification", [](Transform& t) { t.SetPositionWithoutNotification(Vector3f(9, 9, 9)); }, 0 },
        { "SetPositionAndRotationWithoutNotification", [&](Transform& t) { t.SetPositionAndRotationWithoutNotification(Vector3f(9, 9, 9), q); }, 0 },
        { "RotateAroundLocalAxisSafe with a zero axis", [](Transform& t) { t.RotateAroundLocalAxisSafe(Vector3f::zero, 0.5f); }, 0 },
    };
    for (const Case& c : cases)
    {
        Transform* top = NewTransform("Top");
        Transform* self = NewTransform("Self", top);
        Transform* first = NewTransform("First", self);
        NewTransform("Grandchild", first);
        NewTransform("Second", self);
        // Stands last among the children and has no listener, so it must be missing from the log
        // and show its notification only through the cache.
        Transform* silent = NewTransform("Silent", self, false);
        Matrix4x4f world;
        // Fills the cache first; otherwise the check for an invalid cache at the end of the loop
        // would pass without the setter doing anything.
        silent->CalculateLocalToWorldMatrix(world);
        c.set(*self);
        // Everything below Self also gets bit 1, because turning or scaling a father moves its
        // children. A rotation thus reaches Self as 2 and the others as 2 | 1 = 3. Grandchild
        // comes before Second since First's subtree is finished first, and Top gets nothing.
        const Messages expected = c.mask == 0 ? Messages{}
                                              : Messages{ { "Self", c.mask }, { "First", c.mask | 1 }, { "Grandchild", c.mask | 1 }, { "Second", c.mask | 1 } };
        EXPECT_EQ(expected, TransformMessages()) << c.name;
        // Game objects that do not listen get no message, but lose their cache.
        EXPECT_EQ(c.mask == 0, silent->HasValidCache()) << c.name;
        DestroyTestTransforms();
    }
}

TEST_F(TransformTest, SettersStoreWhatTheyAreGiven)
{
    MakeChain();
    leaf->SetPosition(Vector3f(7, -3, 2));
    // The wider tolerance allows for rounding: the position goes through the inverse of the
    // rotated and scaled fathers and back again.
    EXPECT_TRUE(VectorNear(Vector3f(7, -3, 2), leaf->GetPosition(), 1e-3f));

    const Quaternionf q = AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, -2, 0.5f)), 1.3f);
    leaf->SetRotation(q);
    EXPECT_NEAR(1.0f, std::fabs(Dot(q, leaf->GetRotation())), kTolerance);

    leaf->SetPositionAndRotation(Vector3f(1, 1, 1), q);
    EXPECT_TRUE(VectorNear(Vector3f(1, 1, 1), leaf->GetPosition(), 1e-3f));

    leaf->SetLocalEulerAngles(Vector3f(10, 20, 30));
    EXPECT_TRUE(VectorNear(Vector3f(10, 20, 30), leaf->GetLocalEulerAngles(), 1e-3f));

    // Safe normalisation of a stretched rotation.
    leaf->SetLocalRotationSafe(Quaternionf(0, 0, 0, 4));
    // (0, 0, 0, 4) divided by its length 4 is the identity. The plain setter below does no such
    // division and keeps the 4, so its callers have to pass a unit rotation themselves.
    EXPECT_EQ(Quaternionf::identity, leaf->GetLocalRotation());
    leaf->SetLocalRotation(Quaternionf(0, 0, 0, 4));
    EXPECT_EQ(Quaternionf(0, 0, 0, 4), leaf->GetLocalRotation());

    // A world-axis rotation turns the world rotation about that axis.
    Transform* spun = NewTransform("Spun", root);
    const Quaternionf before = spun->GetRotation();
    spun->RotateAroundWorldAxis(Vector3f::yAxis, 0.4f);
    // A turn about a world axis is multiplied on the left of the old world rotation.
    const Quaternionf expected = AxisAngleToQuaternion(Vector3f::yAxis, 0.4f) * before;
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, spun->GetRotation())), kTolerance);

    // A local-axis rotation turns about the axis in the father's space.
    Transform* turned = NewTransform("Turned", root);
    turned->SetLocalRotation(AxisAngleToQuaternion(Vector3f::xAxis, 0.5f));
    turned->RotateAroundLocalAxis(Vector3f::yAxis, 0.4f);
    // Here the new turn is also on the left, but of the local rotation. Turns about x and y don't
    // commute, so a multiplication on the right, about the transform's own axis, would give
    // another result and fail.
    const Quaternionf local = AxisAngleToQuaternion(Vector3f::yAxis, 0.4f) * AxisAngleToQuaternion(Vector3f::xAxis, 0.5f);
    EXPECT_NEAR(1.0f, std::fabs(Dot(local, turned->GetLocalRotation())), kTolerance);

    // Under a uniformly scaled father the world scale is met exactly.
    Matrix3x3f m = QuaternionToMatrix3x3(turned->GetRotation());
    Matrix3x3f scale;
    scale.SetScale(Vector3f(2, 3, 4));
    m.MultiplyInPlace(scale);
    turned->SetWorldRotationAndScale(m);
    // Root's uniform scale of 2 is divided out: (2, 3, 4) / 2 = (1, 1.5, 2).
    EXPECT_TRUE(VectorNear(Vector3f(1, 1.5f, 2), turned->GetLocalScale(), 1e-3f));
    EXPECT_TRUE(VectorNear(Vector3f(2, 3, 4), turned->GetWorldScaleLossy(), 1e-3f));
}

TEST_F(TransformTest, SetParentRefusesCyclesAndKeepsOrDropsTheWorldPose)
{
    MakeChain();
    // Neither the transform itself nor one of its descendants may become its father. A refused
    // call returns false, changes no link and sends no message.
    EXPECT_FALSE(root->SetParent(root, true));
    EXPECT_FALSE(root->SetParent(leaf, true));
    EXPECT_EQ(nullptr, root->GetParent());
    EXPECT_TRUE(TransformMessages().empty());

    // The world pose is noted while Leaf still hangs below Middle, to be compared after the move.
    const Vector3f position = leaf->GetPosition();
    const Quaternionf rotation = leaf->GetRotation();
    const Vector3f lossy = leaf->GetWorldScaleLossy();
    Transform* other = NewTransform("Other");
    // Unit scale in the new father lets the old world scale be taken over without new distortion.
    other->SetLocalTRS(Vector3f(-3, 1, 0), AxisAngleToQuaternion(Vector3f::xAxis, 0.9f), Vector3f(1, 1, 1));
    // The SetLocalTRS call above was announced by Other, which would otherwise be the first entry
    // in the log.
    TransformMessages().clear();

    ASSERT_TRUE(leaf->SetParent(other, true));
    EXPECT_EQ(other, leaf->GetParent());
    EXPECT_EQ(0, middle->GetChildrenCount());
    EXPECT_TRUE(VectorNear(position, leaf->GetPosition(), 1e-3f));
    EXPECT_NEAR(1.0f, std::fabs(Dot(rotation, leaf->GetRotation())), kTolerance);
    EXPECT_TRUE(VectorNear(lossy, leaf->GetWorldScaleLossy(), 1e-3f));
    // Keeping the pose sets rotation, position and scale one after another, each with its own
    // message, and only then announces the new father with bit 32. The order is part of what is
    // checked.
    EXPECT_EQ((Messages{ { "Leaf", 2 }, { "Leaf", 1 }, { "Leaf", 11 }, { "Leaf", 32 } }), TransformMessages());

    TransformMessages().clear();
    const Vector3f localPosition = leaf->GetLocalPosition();
    ASSERT_TRUE(leaf->SetParent(nullptr, false));
    EXPECT_EQ(nullptr, leaf->GetParent());
    // With false as second argument the local values stay exactly as they are, so the world pose
    // may jump.
    EXPECT_EQ(localPosition, leaf->GetLocalPosition());
    // One message carries everything: 32 for the father plus 8 + 2 + 1, since without the pose
    // being kept position, rotation and scale in the world may all have changed.
    EXPECT_EQ((Messages{ { "Leaf", 43 } }), TransformMessages());
}

TEST_F(TransformTest, ReparentingToTheSameFatherMovesToTheEndOfItsChildren)
{
    Transform* father = NewTransform("Father");
    Transform* a = NewTransform("A", father);
    Transform* b = NewTransform("B", father);
    // The children go from A, B to B, A. The old entry has to be removed before the new one is
    // appended, or A would be listed twice.
    ASSERT_TRUE(a->SetParent(father, false));
    ASSERT_EQ(2, father->GetChildrenCount());
    EXPECT_EQ(b, father->GetChild(0));
    EXPECT_EQ(a, father->GetChild(1));
}

TEST_F(TransformTest, TheCacheFillsOnQueryAndAnyAncestorChangeInvalidatesTheSubtree)
{
    MakeChain();
    Transform* sibling = NewTransform("Sibling", root);
    Matrix4x4f world;
    // Asking for Leaf also fills the caches of Middle and Root on the way. Sibling is not on that
    // path and needs its own query.
    leaf->CalculateLocalToWorldMatrix(world);
    sibling->CalculateLocalToWorldMatrix(world);
    EXPECT_TRUE(root->HasValidCache());
    EXPECT_TRUE(middle->HasValidCache());
    EXPECT_TRUE(leaf->HasValidCache());

    // Only Middle and what is below it depend on this position, so Root and Sibling keep their
    // caches.
    middle->SetLocalPosition(Vector3f(10, 0, 0));
    EXPECT_TRUE(root->HasValidCache());
    EXPECT_FALSE(middle->HasValidCache());
    EXPECT_FALSE(leaf->HasValidCache());
    EXPECT_TRUE(sibling->HasValidCache());
    // Besides checking the new value, this query refills the caches that the next step needs to be
    // valid.
    EXPECT_TRUE(MatrixNear(OracleWorldMatrix(*leaf), leaf->GetLocalToWorldMatrix()));

    // Without notification the cache is left alone, stale or not.
    const Matrix4x4f cached = leaf->GetLocalToWorldMatrix();
    middle->SetPositionWithoutNotification(Vector3f(0, 0, 0));
    EXPECT_TRUE(leaf->HasValidCache());
    const Matrix4x4f again = leaf->GetLocalToWorldMatrix();
    // Exact equality shows that the old matrix was returned and not calculated again from Middle's
    // new position.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cached[i], again[i]);

    // Invalidates from Root downwards. The following query therefore picks up the position that
    // was set without notification.
    root->PostLoad(0);
    EXPECT_FALSE(leaf->HasValidCache());
    EXPECT_TRUE(MatrixNear(OracleWorldMatrix(*leaf), leaf->GetLocalToWorldMatrix()));
}

// The cache is filled through a stack of limited size. When more uncached levels than that lie
// above a transform, the result is calculated directly and only the transform asked for is cached.
TEST_F(TransformTest, ChainsDeeperThanTheFillStackTakeTheNoCachePath)
{
    std::vector<Transform*> chain;
    // Makes 40 levels, each the child of the one before, with Link 0 as root.
    for (int i = 0; i < 40; ++i)
    {
        chain.push_back(NewTransform("Link", chain.empty() ? nullptr : chain.back(), false));
        chain.back()->SetLocalTRS(Vector3f(0.1f * i, 1, 0), AxisAngleToQuaternion(Vector3f::zAxis, 0.05f), Vector3f(1, 1, 1));
    }
    Transform* deepest = chain.back();
    EXPECT_TRUE(MatrixNear(OracleWorldMatrix(*deepest), deepest->GetLocalToWorldMatrix(), 1e-3f));
    EXPECT_TRUE(deepest->HasValidCache());
    // A transform in the middle of the chain is left uncached, which tells the direct path from
    // the filling one.
    EXPECT_FALSE(chain[20]->HasValidCache());

    // With the upper part cached, the rest fits the stack.
    chain[10]->GetLocalToWorldMatrix();
    // The deepest link has no children, so this clears no cache but its own. The next query then
    // has Links 11 to 39 to fill, 29 levels, and stops at the cached Link 10.
    deepest->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_TRUE(MatrixNear(OracleWorldMatrix(*deepest), deepest->GetLocalToWorldMatrix(), 1e-3f));
    EXPECT_TRUE(chain[20]->HasValidCache());
}

// A uniform scale goes into the matrix and is also returned as a number. A non-uniform one is left
// out of the matrix and has to be fetched as a separate scale matrix.
TEST_F(TransformTest, RendererMatrixCarriesUniformScaleButNotNonUniformScale)
{
    Transform* father = NewTransform("Father");
    Transform* child = NewTransform("Child", father);
    father->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, 0.3f), Vector3f(2, 2, 2));
    child->SetLocalTRS(Vector3f(0, 1, 0), Quaternionf::identity, Vector3f(3, 3, 3));

    Matrix4x4f matrix;
    float uniformScale = 0;
    EXPECT_EQ(2, child->GetMatrixAndScaleKind(matrix, uniformScale));
    // The scales of father and child multiply: 2 * 3 = 6.
    EXPECT_FLOAT_EQ(6.0f, uniformScale);
    EXPECT_TRUE(MatrixNear(OracleWorldMatrix(*child), matrix));
    Matrix4x4f scaleMatrix;
    EXPECT_EQ(2, child->GetWorldScaleMatrix(scaleMatrix));
    EXPECT_TRUE(MatrixNear(Eigen::Affine3f(Eigen::Scaling(6.0f, 6.0f, 6.0f)).matrix(), scaleMatrix));
    EXPECT_EQ(2, child->GetWorldScaleMatrixNonUniform(scaleMatrix));
    // The kind is still reported as 2, but the matrix is the identity because a uniform scale is
    // already part of the renderer matrix. Applying it here too would scale twice.
    EXPECT_TRUE(MatrixNear(Eigen::Matrix4f::Identity(), scaleMatrix));

    child->SetLocalScale(Vector3f(1, 2, 3));
    EXPECT_EQ(4, child->GetMatrixAndScaleKind(matrix, uniformScale));
    // With a non-uniform scale the returned factor is 1 and the matrix holds rotation and
    // translation only.
    EXPECT_FLOAT_EQ(1.0f, uniformScale);
    EXPECT_TRUE(CompareApproximately(child->GetWorldTRMatrix(), matrix, 1e-5f));
    EXPECT_EQ(4, child->GetWorldScaleMatrixNonUniform(scaleMatrix));
    // The father's 2 times the child's (1, 2, 3) gives (2, 4, 6).
    EXPECT_TRUE(MatrixNear(Eigen::Affine3f(Eigen::Scaling(2.0f, 4.0f, 6.0f)).matrix(), scaleMatrix));

    child->SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    father->SetLocalScale(Vector3f(1, 1, 1));
    // The father now has kind 1 and the child kind 2, which join to 3. The factor is 1 * 0.5.
    EXPECT_EQ(3, child->GetMatrixAndScaleKind(matrix, uniformScale));
    EXPECT_FLOAT_EQ(0.5f, uniformScale);
    child->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(1, child->GetWorldScaleMatrix(scaleMatrix));
    EXPECT_TRUE(MatrixNear(Eigen::Matrix4f::Identity(), scaleMatrix));
}

TEST_F(TransformTest, HierarchyQueries)
{
    MakeChain();
    EXPECT_EQ(root, leaf->GetRoot());
    EXPECT_EQ(root, root->GetRoot());
    // The depth counts the fathers above a transform, so a root has depth 0.
    EXPECT_EQ(2, leaf->GetDepth());
    EXPECT_EQ(0, root->GetDepth());
    // A transform counts as a child of itself; callers that want true descendants have to exclude
    // it.
    EXPECT_TRUE(leaf->IsChildOf(*leaf));
    EXPECT_TRUE(leaf->IsChildOf(*root));
    EXPECT_FALSE(root->IsChildOf(*leaf));
    EXPECT_EQ(1, root->GetChildrenCount());
    EXPECT_EQ(middle, root->GetChild(0));
}

TEST_F(TransformTest, FindChildByPath)
{
    // Root
    //   Twin            (first of two of that name; has no "Inner")
    //   Twin
    //     Inner
    //       Deep
    //   Other
    Transform* r = NewTransform("Root");
    // Created before the other Twin, so it comes first in the children and wins the lookup by
    // name.
    Transform* firstTwin = NewTransform("Twin", r);
    Transform* secondTwin = NewTransform("Twin", r);
    Transform* inner = NewTransform("Inner", secondTwin);
    Transform* deep = NewTransform("Deep", inner);
    Transform* other = NewTransform("Other", r);

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // "Oth" and "Others" guard against matching only the start of a name, in either direction.
    // "../../../Other" from Deep goes up through Inner and the second Twin to Root and then down
    // to Other. Going up from a root gives null, whatever follows in the path.
    const Case cases[] = {
        { r, "Twin", firstTwin },
        { r, "Twin/Inner", nullptr },     // only the first "Twin" is searched further
        { r, "Other", other },
        { r, "Oth", nullptr },
        { r, "Others", nullptr },
        { secondTwin, "Inner/Deep", deep },
        { inner, "..", secondTwin },
        { r, "..", nullptr },
        { deep, "../../../Other", other },
        { r, "../Other", nullptr },
        { r, "..Other", nullptr },         // an ordinary segment name
        { r, "/Root/Other", other },       // from the roots of the scene
        { deep, "/Inner", nullptr },       // not a root
        { r, "", nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.from->FindChildByPath(c.path)) << c.path;
}

TEST_F(TransformTest, FindChildByPathGivesUpBeyondTwoThousandLevels)
{
    // Every ".." is one more nested call: from link n, n steps up reach the
    // top, whose child "Target" is the answer, when n + 1 calls are allowed.
    Transform* top = NewTransform("Top", nullptr, false);
    Transform* target = NewTransform("Target", top, false);
    std::vector<Transform*> links;
    // Each pass hangs a new link below the last one, so links[i] is i + 1 steps below Top.
    for (Transform* father = top; links.size() < 2100; father = links.back())
        links.push_back(NewTransform("Link", father, false));
    const auto upAndFind = [](size_t steps) {
        std::string path;
        for (size_t i = 0; i < steps; ++i)
            path += "../";
        return path + "Target";
    };
    // From links[1998] it takes 1999 steps up and one more call for "Target", exactly 2000 in all.
    // The next link needs 2001 and gets null, although the target exists.
    EXPECT_EQ(target, links[1998]->FindChildByPath(upAndFind(1999).c_str()));
    EXPECT_EQ(nullptr, links[1999]->FindChildByPath(upAndFind(2000).c_str()));
    EXPECT_EQ(nullptr, links[2099]->FindChildByPath(upAndFind(2100).c_str()));
}

TEST_F(TransformTest, FindActiveTransformByPathMatchesWholeNamesOfActiveObjects)
{
    Transform* a = NewTransform("A");
    Transform* child = NewTransform("Child", a);
    Transform* ab = NewTransform("AB");
    // The test gives this tag to A alone, yet the cases expect A, AB and Child to be found, so a
    // lookup must not depend on it.
    a->GetGameObject().SetTag(kRespawnTag);
    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // "A" is the start of "AB", so both have to be told apart by the whole name, and "ABC" must
    // not settle for "AB". Paths without any name give null.
    const Case cases[] = {
        { "A", a },
        { "AB", ab },
        { "A/Child", child },
        { "Child", child },     // any active game object may start a path
        { "/Child", nullptr },  // a leading "/" allows roots only
        { "/A/Child", child },
        { "ABC", nullptr },
        { "/", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FindActiveTransformByPath(c.path)) << c.path;

    ab->GetGameObject().Deactivate(0);
    // The same path found AB a moment ago; only its active state has changed.
    EXPECT_EQ(nullptr, FindActiveTransformByPath("AB"));
}

TEST_F(TransformTest, CheckConsistencyRepairsValuesAndChildren)
{
    Transform* father = NewTransform("Father");
    Transform* child = NewTransform("Child", father);
    Transform* stranger = NewTransform("Stranger");
    Transform* orphan = NewTransform("Orphan");

    TransformFieldTransfer reading(true);
    // One true child, one ID that belongs to no object here, and one transform that doesn't name
    // Father as its father. Only the first may survive.
    reading.references["m_Children"] = { child->GetInstanceID(), 424242, stranger->GetInstanceID() };
    // An entry with an empty list reads as a null reference. Without the entry the old father
    // would be kept.
    reading.references["m_Father"] = {};
    father->Transfer(reading);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    father->SetLocalPosition(Vector3f(nan, 1, std::numeric_limits<float>::infinity()));

    // Capturing starts after the damage is done, so only what CheckConsistency logs is counted.
    LogCapture log;
    father->CheckConsistency();
    // Each component is repaired by itself: NaN and infinity become 0 and the valid 1 stays. This
    // happens without a log entry, as the count of two below shows.
    EXPECT_EQ(Vector3f(0, 1, 0), father->GetLocalPosition());
    ASSERT_EQ(1, father->GetChildrenCount());
    EXPECT_EQ(child, father->GetChild(0));
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("CheckConsistency: Transform child can't be loaded", entries[0].message);
    // A missing child has no object to point at, so the entry names the father. The stranger
    // exists and is named itself.
    EXPECT_EQ(father->GetInstanceID(), entries[0].instanceID);
    EXPECT_EQ("CheckConsistency: Transform child has another parent", entries[1].message);
    EXPECT_EQ(stranger->GetInstanceID(), entries[1].instanceID);
    EXPECT_EQ(kLogModeError, entries[1].mode);

    // A transform whose father does not list it is listed again.
    TransformFieldTransfer adopt(true);
    adopt.references["m_Children"] = {};
    adopt.references["m_Father"] = { father->GetInstanceID() };
    orphan->Transfer(adopt);
    orphan->CheckConsistency();
    ASSERT_EQ(2, father->GetChildrenCount());
    // The orphan is appended, so the child that was already listed keeps its index 0.
    EXPECT_EQ(orphan, father->GetChild(1));
}

TEST_F(TransformTest, CheckConsistencyCutsACircularFatherChain)
{
    // A file that makes A the father of B, B of C and C of A.
    Transform* a = NewTransform("A");
    Transform* b = NewTransform("B");
    Transform* c = NewTransform("C");
    Transform* below = NewTransform("Below");
    // Each pair is a transform and the father it will read.
    const std::pair<Transform*, Transform*> links[] = { { a, c }, { b, a }, { c, b }, { below, c } };
    for (const auto& link : links)
    {
        TransformFieldTransfer reading(true);
        reading.references["m_Father"] = { link.second->GetInstanceID() };
        // The children are emptied as well, so the father links are the only ones left.
        reading.references["m_Children"] = {};
        link.first->Transfer(reading);
    }

    LogCapture log;
    // The walk goes from Below to C, B and A and then finds C again. Cutting A's link leaves the
    // chain Below, C, B, A with A as root, hence the depth of 3.
    below->CheckConsistency();
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    // Going up from Below the circle is entered at C; A's link back to C closes it.
    EXPECT_EQ(a->GetInstanceID(), log.Entries()[0].instanceID);
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_EQ(a, below->GetRoot());
    EXPECT_EQ(3, below->GetDepth());
    // The circle is already open, so checking the others must not report anything more.
    for (Transform* t : { a, b, c })
        t->CheckConsistency();
    EXPECT_EQ(1u, log.Count());

    // A transform that is its own father.
    Transform* self = NewTransform("Self");
    TransformFieldTransfer reading(true);
    reading.references["m_Father"] = { self->GetInstanceID() };
    // Both directions point to Self, and both have to be dropped for it to become an ordinary root
    // without children.
    reading.references["m_Children"] = { self->GetInstanceID() };
    self->Transfer(reading);
    self->CheckConsistency();
    EXPECT_EQ(nullptr, self->GetParent());
    EXPECT_EQ(0, self->GetChildrenCount());
}

TEST_F(TransformTest, ResetSendsNothingAndPostLoadAnnouncesUnlessAskedNotTo)
{
    MakeChain();
    // Sets the local values back without a message, unlike the setters.
    leaf->Reset();
    EXPECT_TRUE(TransformMessages().empty());
    EXPECT_EQ(Vector3f::one, leaf->GetLocalScale());
    EXPECT_EQ(Vector3f::zero, leaf->GetLocalPosition());
    EXPECT_EQ(Quaternionf::identity, leaf->GetLocalRotation());

    // Bit 1 in the argument holds the message back. The 4 in the next call doesn't have that bit,
    // so the message goes out, with 11 for the transform and everything below it.
    middle->PostLoad(1);
    EXPECT_TRUE(TransformMessages().empty());
    middle->PostLoad(4);
    EXPECT_EQ((Messages{ { "Middle", 11 }, { "Leaf", 11 } }), TransformMessages());
}

TEST_F(TransformTest, RemoveFromParentOnlyLeavesTheChildrenList)
{
    Transform* father = NewTransform("Father");
    Transform* a = NewTransform("A", father);
    Transform* b = NewTransform("B", father);
    Transform* c = NewTransform("C", father);
    // Takes out the last child and then the first, so the one in the middle has to stay and move
    // to index 0.
    c->RemoveFromParent();
    a->RemoveFromParent();
    ASSERT_EQ(1, father->GetChildrenCount());
    EXPECT_EQ(b, father->GetChild(0));
    // Only the father's list is changed. The removed transform still names its old father, so a
    // caller has to deal with that link itself.
    EXPECT_EQ(father, a->GetParent());
    EXPECT_TRUE(TransformMessages().empty());
}

TEST_F(TransformTest, SendMessageToHierarchyReachesEveryDescendantInChildOrder)
{
    MakeChain();
    // Appended after Middle, so it must be reached only when Middle's whole subtree is done.
    Transform* second = NewTransform("Second", root);
    (void)second;
    MessageData data;
    data.SetInt(77);
    root->SendMessageToHierarchy(kOnTransformChanged, data);
    EXPECT_EQ((Messages{ { "Root", 77 }, { "Middle", 77 }, { "Leaf", 77 }, { "Second", 77 } }), TransformMessages());
}

TEST_F(TransformTest, OnlyGameObjectsThatHandleTheMessageSupportIt)
{
    Transform* listening = NewTransform("Listening");
    Transform* silent = NewTransform("Silent", nullptr, false);
    // The two objects differ only in the listener, so the 8 comes from the callback registered for
    // that class.
    EXPECT_EQ(8, listening->GetSupportedMessages());
    EXPECT_EQ(0, silent->GetSupportedMessages());
}
}

namespace
{
// Reads father and children into a transform as a damaged file would give them.
void ReadLinks(Transform* transform, Transform* father, const std::vector<Transform*>& children)
{
    TransformFieldTransfer reading(true);
    // The entry is made even for a null father, because a missing one would leave the old link in
    // place.
    reading.references["m_Father"] = {};
    if (father != nullptr)
        reading.references["m_Father"] = { father->GetInstanceID() };
    reading.references["m_Children"] = {};
    // Order and repeated children are kept as given, since the tests need lists that are wrong on
    // purpose.
    for (Transform* child : children)
        reading.references["m_Children"].push_back(child->GetInstanceID());
    transform->Transfer(reading);
}
}

TEST_F(TransformTest, HierarchyWalksEndOnACircleAndOnlyEnterOwnedChildren)
{
    // A and B are each other's father and child; C is listed by A and by B
    // but names B; D is listed twice by C. Nothing has repaired them.
    Transform* a = NewTransform("A");
    Transform* b = NewTransform("B");
    Transform* c = NewTransform("C");
    Transform* d = NewTransform("D");
    // The calls write one side at a time, so a father and its children can disagree, which
    // SetParent wouldn't allow.
    ReadLinks(a, b, { b, c });
    ReadLinks(b, a, { a, c });
    ReadLinks(c, b, { d, d });
    ReadLinks(d, c, {});
    TransformMessages().clear();

    a->SendTransformChanged(Transform::kPositionChanged);
    // A goes on to B, its first child. B lists A, where the walk began, so that branch ends, and
    // then C, which names B and is entered. D is visited twice because C lists it twice. Back at
    // A, C is skipped, since its father is B.
    EXPECT_EQ((Messages{ { "A", 1 }, { "B", 1 }, { "C", 1 }, { "D", 1 }, { "D", 1 } }), TransformMessages());

    TransformMessages().clear();
    c->SendTransformChanged(Transform::kRotationChanged);
    // Starting at C the circle above is not touched. D gets 2 | 1 = 3 once for each time it is
    // listed.
    EXPECT_EQ((Messages{ { "C", 2 }, { "D", 3 }, { "D", 3 } }), TransformMessages());

    // The cache invalidation of a post-load takes the same way.
    a->PostLoad(1);
    EXPECT_FALSE(a->HasValidCache());
    EXPECT_FALSE(d->HasValidCache());
}

TEST_F(TransformTest, CheckConsistencyDropsAChildListedTwice)
{
    Transform* father = NewTransform("Father");
    Transform* child = NewTransform("Child");
    ReadLinks(father, nullptr, { child, child });
    // The child has to name Father; otherwise both entries would be dropped for having another
    // parent and the duplicate rule wouldn't be reached.
    ReadLinks(child, father, {});

    LogCapture log;
    father->CheckConsistency();
    // The first entry stays and the second is removed, with one error logged against the child.
    ASSERT_EQ(1, father->GetChildrenCount());
    EXPECT_EQ(child, father->GetChild(0));
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ(child->GetInstanceID(), log.Entries()[0].instanceID);
    EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
}
