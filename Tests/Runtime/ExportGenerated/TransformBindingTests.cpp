// Scripts moving transforms: every movement and conversion a script makes
// under a rotated and non-uniformly scaled parent and grandparent, against
// a native twin hierarchy that the test drives the same way with the
// engine's own Transform (the script side's arithmetic in double, as the
// managed value types do it), bit for bit; values worked out by hand; and
// the hierarchy members: parents, prefabs, children, the enumerator,
// detaching and finding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Two identical chains of three transforms are built for each test. A script moves the child of
// the first chain through Run, and Drive applies the same operation to the child of the second
// with engine calls. PoseOf flattens the second child's state into the array layout that Run
// returns, so the two compare index by index. The hand value test uses the scripted child alone,
// and the hierarchy tests call a second script and compare its trace with an expected string.
// Operations change the child in place, so ResetChild has to come before a case that depends on a
// known start.
const bool gEnvironment = AddMonoTestEnvironment();

// Both factors are single precision but enter products made in double, and the rounding to float
// comes last. 180 degrees times the first one rounds to the bits 0x40490FDB, which the hand value
// test checks.
const float kDegreesToRadians = 0.0174532924f;
const float kRadiansToDegrees = 57.2957802f;

// O and N carry values between the engine's types and the oracle's. Helpers below return through
// N, so a chain of them rounds to float after each step, and merging two steps into one expression
// could change the last bit.
oracle::V3 O(const Vector3f& v)
{
    return { { v.x, v.y, v.z } };
}

oracle::V4 O(const Quaternionf& q)
{
    return { { q.x, q.y, q.z, q.w } };
}

Vector3f N(const oracle::V3& v)
{
    return Vector3f(v[0], v[1], v[2]);
}

Quaternionf N(const oracle::V4& q)
{
    return Quaternionf(q[0], q[1], q[2], q[3]);
}

// The script side's degree and radian factors, each product in double.
Vector3f ToRadians(const Vector3f& degrees)
{
    return N(O(degrees) * kDegreesToRadians);
}

// The cast makes this a double product, which R then turns into the float result. A plain float
// product could round differently.
float ToRadians(float degrees)
{
    return oracle::R((double)degrees * kDegreesToRadians);
}

// The degrees are rounded to float radians before the engine's own conversion sees them, so both
// steps have to stay separate.
Quaternionf FromEulerDegrees(const Vector3f& degrees)
{
    return EulerToQuaternion(ToRadians(degrees));
}

// This is the oracle's product, not the engine's operator*. Drive uses the operator in case 15
// alone, and exchanging the two could alter low bits.
Quaternionf Product(const Quaternionf& a, const Quaternionf& b)
{
    return N(oracle::QuaternionProduct(O(a), O(b)));
}

Vector3f Rotated(const Quaternionf& q, const Vector3f& v)
{
    return N(oracle::RotateVector(O(q), O(v)));
}

Vector3f Sum(const Vector3f& a, const Vector3f& b)
{
    return N(O(a) + O(b));
}

Vector3f Difference(const Vector3f& a, const Vector3f& b)
{
    return N(O(a) - O(b));
}

// The native side of one scripted operation: what the script's members do,
// step for step, on the twin.
struct Operation
{
    // Selects a case in Drive and is also sent to the script as its first number, so both sides
    // have to agree on its meaning.
    int code;
    // Meaning depends on the code: an offset, Euler angles in degrees, an axis, a target, a
    // direction, a position or a scale.
    Vector3f first;
    // Degrees for codes 11 to 13, radians for 14 and 15, and 0 in the operations that do not read
    // it.
    float angle;
    // The centre of the orbit for code 13 and the up hint for 17 and 19.
    Vector3f second;
};

// Applies one operation to the twin. Codes 4, 6, 18 and 19 dereference the parent, so t must have
// one then; the twin child is never detached. Only code 21 writes to answers, and it leaves the
// pose alone. A code without a case changes nothing.
void Drive(Transform& t, const Operation& op, std::vector<float>& answers)
{
    Transform* parent = t.GetParent();
    const Vector3f up(0.0f, 1.0f, 0.0f);
    // The direction is target minus world position. When the engine function returns false, the
    // rotation is not written and the transform keeps the one it had.
    const auto lookAt = [&t](const Vector3f& target, const Vector3f& worldUp) {
        Quaternionf rotation;
        if (LookRotationOrTurnToQuaternion(target - t.GetPosition(), worldUp, &rotation))
            t.SetRotation(rotation);
    };
    const auto rotate = [&t](const Vector3f& euler, bool ownAxes) {
        const Quaternionf q = FromEulerDegrees(euler);
        if (ownAxes)
        {
            // Own axes means multiplying on the right of the local rotation, without going through
            // the world rotation.
            t.SetLocalRotation(Product(t.GetLocalRotation(), q));
            return;
        }
        const Quaternionf r = t.GetRotation();
        // Algebraically r * (r⁻¹ * q * r) is just q * r, a turn in world axes. The long form is
        // kept because its intermediate roundings are part of the result that is compared bit for
        // bit.
        t.SetRotation(Product(r, Product(Product(QuaternionConjugate(r), q), r)));
    };
    const auto put = [&answers](const Vector3f& v) { answers.insert(answers.end(), { v.x, v.y, v.z }); };
    // A copy, because op is const while the generated quaternion functions take a pointer to a
    // non-const vector.
    Vector3f axis = op.first;
    switch (op.code)
    {
        // Codes sharing a line are different script overloads of one movement and must end in the
        // same pose. Here the offset is first turned from the transform's own axes into world
        // axes, then added to the world position.
        case 0: case 2: t.SetPosition(Sum(t.GetPosition(), t.TransformDirection(op.first))); break;
        case 1: case 3: case 5: t.SetPosition(Sum(t.GetPosition(), op.first)); break;
        // The offset is read in the parent's axes, but the sum is still made on the world
        // position.
        case 4: case 6: t.SetPosition(Sum(t.GetPosition(), parent->TransformDirection(op.first))); break;
        case 7: case 9: rotate(op.first, true); break;
        case 8: case 10: rotate(op.first, false); break;
        // RotateAroundWorldAxis wants a world axis and radians, so the own axis is turned into
        // world space and the degrees are converted first.
        case 11: t.RotateAroundWorldAxis(t.TransformDirection(op.first), ToRadians(op.angle)); break;
        case 12: t.RotateAroundWorldAxis(op.first, ToRadians(op.angle)); break;
        case 13:
        {
            // The generated AngleAxis takes the angle in degrees, while RotateAroundWorldAxis
            // below takes radians; that is why the same op.angle is passed once raw and once
            // converted. The first part swings the position around op.second, the second turns the
            // transform itself by the same angle.
            const Quaternionf q = ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis(op.angle, &axis);
            const Vector3f d = Rotated(q, Difference(t.GetPosition(), op.second));
            t.SetPosition(Sum(op.second, d));
            t.RotateAroundWorldAxis(op.first, ToRadians(op.angle));
            break;
        }
        // No conversion here: this form takes radians, unlike code 12.
        case 14: t.RotateAroundWorldAxis(op.first, op.angle); break;
        case 15:
            // The squared length has to exceed 0.00001, which is a length of about 0.0032. The
            // zero axis in the table stops here and leaves the local rotation untouched, so
            // NormalizeVector3 never gets it.
            if (Dot(op.first, op.first) > 0.00001f)
                t.SetLocalRotation(QuaternionNormalize(t.GetLocalRotation() * AxisAngleToQuaternion(NormalizeVector3(op.first), op.angle)));
            break;
        case 16: lookAt(op.first, up); break;
        case 17: lookAt(op.first, op.second); break;
        case 18: lookAt(parent->GetPosition(), up); break;
        case 19: lookAt(parent->GetPosition(), op.second); break;
        // A null target must leave the script's transform as it was, so the twin does nothing.
        case 20: break;
        case 21:
            // The script answers each conversion in two call forms. Two rounds of four vectors
            // make 24 floats, and the order of the four calls has to match the script's.
            for (int form = 0; form < 2; ++form)
            {
                put(t.TransformPoint(op.first));
                put(t.InverseTransformPoint(op.first));
                put(t.TransformDirection(op.first));
                put(t.InverseTransformDirection(op.first));
            }
            break;
        case 22: t.SetRotation(FromEulerDegrees(op.first)); break;
        // Codes 22 to 25 replace the world rotation outright, so the rotation before the operation
        // has no part in the new one.
        case 23: t.SetRotation(FromToRotationQuaternion(Vector3f(1.0f, 0.0f, 0.0f), op.first)); break;
        case 24: t.SetRotation(FromToRotationQuaternion(up, op.first)); break;
        case 25: t.SetRotation(ZorvaEngine_Quaternion_INTERNAL_CALL_LookRotation(&axis, const_cast<Vector3f*>(&up))); break;
        case 26: t.SetPosition(op.first); break;
        // The angles go in as degrees, without ToRadians, unlike those in code 22.
        case 27: t.SetLocalEulerAngles(op.first); break;
        case 28: t.SetLocalScale(op.first); break;
    }
}

// What TransformDriver.Run hands back after an operation, computed on the twin.
std::vector<float> PoseOf(Transform& t)
{
    // The order of the puts below is a contract with the script's Run, with kPoseNames and
    // kPoseSizes, and with the fixed indices in Answer. It yields 35 floats of vectors and
    // quaternions and then 32 of matrices, 67 in all.
    std::vector<float> pose;
    const auto put3 = [&pose](const Vector3f& v) { pose.insert(pose.end(), { v.x, v.y, v.z }); };
    const auto put4 = [&pose](const Quaternionf& q) { pose.insert(pose.end(), { q.x, q.y, q.z, q.w }); };
    const Quaternionf rotation = t.GetRotation();
    put3(t.GetPosition());
    put4(rotation);
    put3(t.GetLocalPosition());
    put4(t.GetLocalRotation());
    put3(t.GetLocalScale());
    // World Euler angles are derived from the world quaternion, normalised first, and the step to
    // degrees is made in double as on the script side.
    put3(N(O(QuaternionToEuler(QuaternionNormalizeSafe(rotation))) * kRadiansToDegrees));
    put3(t.GetLocalEulerAngles());
    // The axes come from rotating unit vectors by the world rotation, not from the matrix columns,
    // so scale does not enter them.
    put3(Rotated(rotation, Vector3f(1.0f, 0.0f, 0.0f)));
    put3(Rotated(rotation, Vector3f(0.0f, 1.0f, 0.0f)));
    put3(Rotated(rotation, Vector3f(0.0f, 0.0f, 1.0f)));
    put3(t.GetWorldScaleLossy());
    const Matrix4x4f toWorld = t.GetLocalToWorldMatrix(), toLocal = t.GetWorldToLocalMatrix();
    pose.insert(pose.end(), toWorld.GetPtr(), toWorld.GetPtr() + 16);
    pose.insert(pose.end(), toLocal.GetPtr(), toLocal.GetPtr() + 16);
    return pose;
}

// Parallel to kPoseSizes: entry n here names the block whose length is entry n there.
const char* const kPoseNames[] = { "position", "rotation", "localPosition", "localRotation", "localScale", "eulerDegrees",
                                   "localEulerAngles", "worldAxisX", "worldAxisY", "worldAxisZ", "lossyScale",
                                   "localToWorldMatrix", "worldToLocalMatrix", "answers" };
// The last block stands for the answers of code 21. Its 1000 is an upper bound rather than a real
// length: it lets PartName find a block for indices up to 1066.
const int kPoseSizes[] = { 3, 4, 3, 4, 3, 3, 3, 3, 3, 3, 3, 16, 16, 1000 };

// Turns a flat index into a readable name for failure messages. Index 12 passes the blocks of 3, 4
// and 3 that end at 10, falls into the next block of 4, and gives localRotation[2].
std::string PartName(size_t index)
{
    size_t start = 0;
    // The loop has no bound of its own and ends because the last block is so large; an index of
    // 1067 or more would run past the tables.
    for (int part = 0;; ++part)
    {
        if (index < start + kPoseSizes[part])
            return std::string(kPoseNames[part]) + "[" + std::to_string(index - start) + "]";
        start += kPoseSizes[part];
    }
}

// Holds the scripted chain and its twin. Both scripts are attached to the scripted chain alone, so
// the twin moves only when test code moves it.
class TransformBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        BuildChain(m_Scripted);
        BuildChain(m_Twin);
        // The driver sits on the child, the transform under test, and the probe on the
        // grandparent.
        m_Driver = AddTestScript(*m_Scripted[2]->GetGameObjectPtr(), "TransformDriver");
        m_Hierarchy = AddTestScript(*m_Scripted[0]->GetGameObjectPtr(), "HierarchyProbe");
        // Drops what was traced during setup, so a test's first TakeTrace holds only its own
        // output.
        TakeTrace();
    }
    void TearDown() override
    {
        // Needs the probe's game object, so it runs before the chains are destroyed.
        CallScript(*m_Hierarchy, "Cleanup");
        // Each chain goes leaf first, so no transform is reached through the array after its
        // parent has been destroyed.
        for (Transform** chain : { m_Scripted, m_Twin })
            for (int i = 2; i >= 0; --i)
            {
                GameObject* go = chain[i]->GetGameObjectPtr();
                DestroyTestGameObject(go);
            }
        TakeTrace();
    }

    // Grandparent rotated and uniformly scaled, parent rotated and scaled
    // unevenly, child with a pose of its own.
    static void BuildChain(Transform** chain)
    {
        const char* const names[] = { "Grand", "Parent", "Child" };
        for (int i = 0; i < 3; ++i)
        {
            // Parents are linked with false, without keeping the world pose, before the local
            // poses are set. The child gets no pose here; tests that depend on one set it with
            // ResetChild.
            chain[i] = NewActiveGameObject(names[i])->QueryComponent<Transform>();
            if (i > 0)
                chain[i]->SetParent(chain[i - 1], false);
        }
        chain[0]->SetLocalTRS(Vector3f(1.0f, 2.0f, 3.0f), EulerToQuaternion(Vector3f(0.2f, 0.4f, 0.6f)), Vector3f(2.0f, 2.0f, 2.0f));
        // A quarter turn about y and 0.3 radians about z, with three different scale factors. This
        // makes mistakes in the order of rotation and scale show in the child's world values.
        chain[1]->SetLocalTRS(Vector3f(0.5f, -1.0f, 2.0f), EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.3f)),
                              Vector3f(1.0f, 0.5f, 3.0f));
    }

    // Sets both children from the same inputs, which wipes out earlier operations and starts the
    // comparison from equal bits. The Euler angles are in radians here, whereas an Operation gives
    // them in degrees.
    void ResetChild(const Vector3f& position, const Vector3f& euler, const Vector3f& scale)
    {
        for (Transform* t : { m_Scripted[2], m_Twin[2] })
            t->SetLocalTRS(position, EulerToQuaternion(euler), scale);
    }

    // Sends the code and seven numbers in the order the script unpacks them. Floats widen to
    // double exactly, so casting a result back to float loses nothing.
    std::vector<double> Run(const Operation& op)
    {
        return CallScriptProbe(*m_Driver, "Run",
                               { (double)op.code, op.first.x, op.first.y, op.first.z, op.angle, op.second.x, op.second.y, op.second.z });
    }

    // Index 0 is the grandparent, 1 the parent and 2 the child, in both arrays.
    Transform* m_Scripted[3] = {};
    Transform* m_Twin[3] = {};
    MonoBehaviour* m_Driver = nullptr;
    MonoBehaviour* m_Hierarchy = nullptr;
};

// Runs 34 operations from two starting poses. Besides ordinary inputs, the table holds zero and
// nearly zero axes, an up hint parallel to the view, a missing target and a negative scale.
TEST_F(TransformBindingTest, MovementsAndConversionsMatchTheNativeTransformDrivenTheSameWay)
{
    const Vector3f v(0.75f, -1.25f, 2.5f);
    const Vector3f axis(0.3f, 0.9f, -0.2f);
    const Vector3f point(-2.0f, 0.5f, 1.0f);
    const Operation operations[] = {
        { 0, v, 0.0f, {} },           // Translate, own axes by default
        { 1, v, 0.0f, {} },           // Translate in world axes
        { 2, v, 0.0f, {} },           // Translate(x, y, z)
        { 3, v, 0.0f, {} },           // Translate(x, y, z, WorldAxes)
        { 4, v, 0.0f, {} },           // Translate along the parent's axes
        { 5, v, 0.0f, {} },           // Translate relative to nothing: world axes
        { 6, v, 0.0f, {} },           // Translate(x, y, z, parent)
        { 7, Vector3f(10.0f, 35.0f, -20.0f), 0.0f, {} },
        { 8, Vector3f(10.0f, 35.0f, -20.0f), 0.0f, {} },
        { 9, Vector3f(0.0f, 90.0f, 0.0f), 0.0f, {} },
        { 10, Vector3f(0.0f, 90.0f, 0.0f), 0.0f, {} },
        { 11, axis, 33.0f, {} },      // Rotate(axis, degrees) about the own axis
        { 12, axis, 33.0f, {} },
        { 12, axis, 180.0f, {} },
        { 13, axis, 71.0f, point },   // RotateAround(point, axis, degrees)
        { 13, Vector3f(0.0f, 0.0f, 0.0f), 71.0f, point },
        { 14, axis, 1.25f, {} },      // RotateAround(axis, radians)
        { 14, Vector3f(0.0f, 0.000001f, 0.0f), 1.25f, {} },
        { 15, axis, 1.25f, {} },
        { 15, Vector3f(0.0f, 0.0f, 0.0f), 1.25f, {} },
        { 16, point, 0.0f, {} },      // LookAt(position)
        { 17, point, 0.0f, Vector3f(1.0f, 0.0f, 0.0f) },
        { 17, point, 0.0f, point },   // up along the view: the shortest turn instead
        { 18, {}, 0.0f, {} },         // LookAt(parent)
        { 19, {}, 0.0f, Vector3f(0.0f, 0.0f, 1.0f) },
        { 20, {}, 0.0f, {} },         // LookAt(null)
        { 21, v, 0.0f, {} },          // the four conversions, both forms
        { 22, Vector3f(30.0f, -60.0f, 200.0f), 0.0f, {} },
        { 23, Vector3f(0.0f, 1.0f, 1.0f), 0.0f, {} },
        { 24, Vector3f(1.0f, 1.0f, 0.0f), 0.0f, {} },
        { 25, Vector3f(-1.0f, 0.5f, 2.0f), 0.0f, {} },
        { 26, point, 0.0f, {} },
        { 27, Vector3f(-45.0f, 120.0f, 10.0f), 0.0f, {} },
        { 28, Vector3f(1.0f, -2.0f, 0.25f), 0.0f, {} },
    };
    struct Start
    {
        Vector3f position, euler, scale;
    };
    // The second start adds a quarter turn and an uneven scale on the child itself, so the results
    // do not rest on the child being unscaled.
    const Start starts[] = {
        { Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.25f, -0.7f, 0.1f), Vector3f(1.0f, 1.0f, 1.0f) },
        { Vector3f(-3.0f, 0.0f, 0.5f), Vector3f(0.0f, 1.5707964f, 0.0f), Vector3f(0.5f, 2.0f, 1.0f) },
    };
    for (const Start& start : starts)
        for (const Operation& op : operations)
        {
            // The x of the start, 1 or -3, is enough to tell the two starts apart.
            SCOPED_TRACE(::testing::Message() << "operation " << op.code << " from " << start.position.x);
            ResetChild(start.position, start.euler, start.scale);
            const std::vector<double> scripted = Run(op);
            std::vector<float> expected;
            Drive(*m_Twin[2], op, expected);
            std::vector<float> pose = PoseOf(*m_Twin[2]);
            // The answers follow the 67 pose values, as in the script's array, so code 21 compares
            // 91 values and the others 67.
            pose.insert(pose.end(), expected.begin(), expected.end());
            // An assertion, because the loop below indexes both arrays with one counter. The loop
            // itself uses expectations, so a failing operation reports all the fields that differ.
            ASSERT_EQ(pose.size(), scripted.size());
            for (size_t i = 0; i < pose.size(); ++i)
                EXPECT_TRUE(oracle::Same(pose[i], (float)scripted[i]))
                    << PartName(i) << ": " << scripted[i] << " (bits " << std::hex << oracle::Bits((float)scripted[i]) << "), expected "
                    << std::dec << pose[i] << " (bits " << std::hex << oracle::Bits(pose[i]) << ")";
        }
}

// Pose fields of one Run result.
struct Answer
{
    // The raw array in PoseOf's order. The accessors use fixed offsets that are sums of
    // kPoseSizes: localRotation starts at 3+4+3 = 10 and worldAxisZ at 29. A field added earlier
    // in the pose shifts them.
    std::vector<double> r;
    Vector3f Position() const { return Vector3f((float)r[0], (float)r[1], (float)r[2]); }
    Quaternionf Rotation() const { return Quaternionf((float)r[3], (float)r[4], (float)r[5], (float)r[6]); }
    Quaternionf LocalRotation() const { return Quaternionf((float)r[10], (float)r[11], (float)r[12], (float)r[13]); }
    Vector3f AxisZ() const { return Vector3f((float)r[29], (float)r[30], (float)r[31]); }
};

// The tolerance is absolute and applies to each component; 0 asks for equality.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// The same rotation, whichever sign it carries.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, const char* what)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and q and
    // -q are the same rotation, hence fabs. A tolerance of 1e-5 lets through an angle of about
    // half a degree, so this check is much coarser than the bitwise one.
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, actual)), 1e-5f) << what;
}

TEST_F(TransformBindingTest, HandValuesOfTheMovementRules)
{
    // The child on its own, unrotated and unscaled, at the world origin.
    m_Scripted[2]->SetParent(nullptr, false);
    // With no parent, local and world values coincide, which is what makes the expected results
    // easy to work out. The twin is reset too but not read in this test.
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const Vector3f y(0.0f, 1.0f, 0.0f);

    // 180 degrees become 3.14159274 radians exactly: the same bits either way.
    EXPECT_EQ(0x40490FDBu, oracle::Bits(ToRadians(180.0f)));
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.3f, 0.2f, 0.1f), Vector3f(1.0f, 1.0f, 1.0f));
    const Answer byDegrees{ Run({ 12, Vector3f(0.0f, 0.0f, 1.0f), 180.0f, {} }) };
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.3f, 0.2f, 0.1f), Vector3f(1.0f, 1.0f, 1.0f));
    const Answer byRadians{ Run({ 14, Vector3f(0.0f, 0.0f, 1.0f), 3.14159274f, {} }) };
    // Compares the whole result arrays exactly, matrices included, not just the rotation.
    EXPECT_EQ(byRadians.r, byDegrees.r);
    // The two-argument RotateAround takes 180 as radians.
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // 180 radians is 28 full turns plus about 4.07 radians, or 233 degrees. A conversion from
    // degrees would give a half turn instead and fail here.
    ExpectSameRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 180.0f), Answer{ Run({ 14, Vector3f(0.0f, 0.0f, 1.0f), 180.0f, {} }) }.Rotation(),
                       "RotateAround(axis, 180)");

    // A quarter turn about y moves +x to -z, at the same distance and height.
    ResetChild(Vector3f(3.0f, 5.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // The offset from the centre is (3,5,0) - (2,5,0) = (1,0,0). The turn makes it (0,0,-1), and
    // adding the centre back gives (2,5,-1).
    const Answer around{ Run({ 13, y, 90.0f, Vector3f(2.0f, 5.0f, 0.0f) }) };
    ExpectNear(Vector3f(2.0f, 5.0f, -1.0f), around.Position(), 1e-6f, "RotateAround position");
    ExpectSameRotation(AxisAngleToQuaternion(y, 1.5707964f), around.Rotation(), "RotateAround rotation");

    // Own axes of a transform turned a quarter about y: x is the world's -z.
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.5707964f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), Answer{ Run({ 0, Vector3f(1.0f, 0.0f, 0.0f), 0.0f, {} }) }.Position(), 1e-6f, "Translate own");
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.5707964f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // The tolerance is 0 because the movement is a plain sum from the origin, with no rotation
    // that could round.
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), Answer{ Run({ 1, Vector3f(1.0f, 0.0f, 0.0f), 0.0f, {} }) }.Position(), 0.0f, "Translate world");
    // Rotate(axis, 180) takes the axis in its own axes: own x is world -z.
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.5707964f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const Quaternionf turned = Answer{ Run({ 11, Vector3f(1.0f, 0.0f, 0.0f), 180.0f, {} }) }.Rotation();
    // A turn about a world axis multiplies on the left of the starting rotation.
    ExpectSameRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, -1.0f), 3.14159274f) * EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f)),
                       turned, "Rotate(axis, 180)");
    // About the own axis in radians, as about that axis's world direction.
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.5707964f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // The axis has length 2 on purpose: it has to be normalised, and the result must equal the
    // turn about the unit axis kept in turned.
    ExpectSameRotation(turned, Answer{ Run({ 15, Vector3f(2.0f, 0.0f, 0.0f), 3.14159274f, {} }) }.Rotation(), "RotateAroundLocal");
    // Rotate(0, 90, 0) right-multiplies the local rotation; in world axes it turns about world y.
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // The start is tilted about x because turns about x and y do not commute, so mixing up own and
    // world axes gives a different rotation.
    ExpectSameRotation(EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f)) * AxisAngleToQuaternion(y, 1.5707964f),
                       Answer{ Run({ 9, Vector3f(0.0f, 90.0f, 0.0f), 0.0f, {} }) }.Rotation(), "Rotate own");
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    ExpectSameRotation(AxisAngleToQuaternion(y, 1.5707964f) * EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f)),
                       Answer{ Run({ 10, Vector3f(0.0f, 90.0f, 0.0f), 0.0f, {} }) }.Rotation(), "Rotate world");

    // Looking at one's own position changes nothing; straight up with y as
    // the up hint turns z straight up.
    ResetChild(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1.0f, 1.0f, 1.0f));
    // Read before the script runs, as the reference for the two cases that must not change the
    // rotation.
    const Quaternionf start = m_Scripted[2]->GetRotation();
    const Answer self{ Run({ 16, Vector3f(1.0f, 2.0f, 3.0f), 0.0f, {} }) };
    EXPECT_EQ(start.x, self.Rotation().x);
    EXPECT_EQ(start.w, self.Rotation().w);
    // No reset is needed, since the call before left the pose as it was. The direction is (0,5,0),
    // parallel to the up hint, so no look rotation can be built from the pair and the shortest
    // turn is used.
    ExpectNear(Vector3f(0.0f, 1.0f, 0.0f), Answer{ Run({ 16, Vector3f(1.0f, 7.0f, 3.0f), 0.0f, {} }) }.AxisZ(), 1e-6f, "LookAt up");
    ResetChild(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(start.y, Answer{ Run({ 20, {}, 0.0f, {} }) }.Rotation().y);

    // worldAxisZ set to a direction points z along it; worldAxisX set to x leaves an unrotated transform unrotated.
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    // The direction is not of unit length, so it is normalised before it is compared with the
    // axis.
    ExpectNear(NormalizeVector3(Vector3f(-1.0f, 0.5f, 2.0f)), Answer{ Run({ 25, Vector3f(-1.0f, 0.5f, 2.0f), 0.0f, {} }) }.AxisZ(), 1e-6f,
               "worldAxisZ");
    ResetChild(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const Quaternionf unrotated = Answer{ Run({ 23, Vector3f(1.0f, 0.0f, 0.0f), 0.0f, {} }) }.Rotation();
    // Exact comparisons: turning x onto x must give the identity itself, not something close to
    // it.
    EXPECT_EQ(0.0f, unrotated.x);
    EXPECT_EQ(0.0f, unrotated.y);
    EXPECT_EQ(0.0f, unrotated.z);
    EXPECT_EQ(1.0f, unrotated.w);
    // Puts the child back under its parent, undoing the detachment at the start of the test.
    m_Scripted[2]->SetParent(m_Scripted[1], false);
}

// The script records its checks in one trace, separated by bars, which is compared as a whole.
TEST_F(TransformBindingTest, ReparentingKeepsTheWorldPoseAndRefusesItsOwnSubtree)
{
    LogCapture log;
    CallScript(*m_Hierarchy, "Parenting");
    EXPECT_EQ("moved keeps pose:True parent:Other children:[][B]|local changed:True|root keeps pose:True parent:True root:B|"
              "own subtree:True,True [B][C][]|root:A,A child of:True,True,False,False|counts:1,1,0|order:[D,B]|"
              "destroyed argument:NullReferenceException() NullReferenceException()|destroyed parent is none:True",
              TakeTrace());
    // Refusing to move a transform into its own subtree is silent, as is the exception for a
    // destroyed argument: neither may write to the log.
    EXPECT_EQ(0u, log.Count()) << log.ConsoleText();
}

// A transform that answers as a prefab once the test says so: its children
// are attached before.
class PrefabTransform : public Transform
{
public:
    // IsPrefab answers from a flag that starts false, so SetParent still works while the test
    // builds the hierarchy.
    PrefabTransform(BaseAllocator* allocator, int mode) : Transform(allocator, mode) {}
    bool IsPrefab() const override { return prefab; }
    bool prefab = false;
};

// Assembles the object by hand, because the transform has to be the subclass above. It gets an
// instance ID, is reset and is attached before the object is activated. The test later matches
// that ID with the one in a log entry.
PrefabTransform* NewPrefabGameObject(const char* name)
{
    GameObject* go = NewGameObject(name);
    PrefabTransform* transform = static_cast<PrefabTransform*>(ProduceClassInstance<PrefabTransform>(&GetDefaultAllocator(), 0));
    Object::AssignNewInstanceID(transform);
    transform->Reset();
    go->AddComponentInternal(transform);
    go->Activate();
    return transform;
}

TEST_F(TransformBindingTest, APrefabIsNeitherReparentedNorDetachedAndDetachingEnds)
{
    PrefabTransform* prefab = NewPrefabGameObject("Prefab");
    PrefabTransform* children[] = { NewPrefabGameObject("PrefabChild"), NewPrefabGameObject("PrefabChild2") };
    // Linking has to happen before the flags go up, since SetParent refuses prefabs from then on.
    for (PrefabTransform* child : children)
        ASSERT_TRUE(child->SetParent(prefab));
    prefab->prefab = true;
    for (PrefabTransform* child : children)
        child->prefab = true;

    LogCapture log;
    CallScript(*m_Hierarchy, "PrefabParenting");
    EXPECT_EQ("prefab parent:True plain parent:True children:[][PrefabChild,PrefabChild2]|after detach:[PrefabChild,PrefabChild2]",
              TakeTrace());
    // Two refused parent changes, then the first refused child ends the detaching.
    const std::vector<CapturedLogEntry> entries = log.Entries();
    // An assertion, because entries[2] is read below.
    ASSERT_EQ(3u, entries.size()) << log.ConsoleText();
    for (const CapturedLogEntry& entry : entries)
    {
        EXPECT_EQ("Setting the parent of a transform which resides in a prefab is disabled to prevent data corruption.", entry.message);
        EXPECT_EQ("Runtime/Graphics/Transform", entry.file);
    }
    // The third message belongs to the first child. With two children and one message, detaching
    // must have stopped at the first refusal instead of trying the second child.
    EXPECT_EQ(children[0]->GetInstanceID(), entries[2].instanceID);

    for (PrefabTransform* t : { children[0], children[1], prefab })
    {
        // The flag is cleared before the object is destroyed, so a parent change during
        // destruction is not refused. The children go before their parent.
        t->prefab = false;
        GameObject* go = t->GetGameObjectPtr();
        DestroyTestGameObject(go);
    }
}

TEST_F(TransformBindingTest, DetachChildrenMakesEveryChildARootAtItsWorldPose)
{
    CallScript(*m_Hierarchy, "Detach");
    // Three children become roots and the list ends up empty; a leaf without children is accepted
    // too.
    EXPECT_EQ("children:[] C0:True,True C1:True,True C2:True,True|leaf:[]", TakeTrace());
}

TEST_F(TransformBindingTest, GetChildAndTheEnumeratorRaiseOutsideTheChildren)
{
    CallScript(*m_Hierarchy, "ChildBounds");
    const std::string outside = "ZorvaException(Transform child out of bounds)";
    // With two children, 0 and 1 are the valid indexes; -1, 2 and both ends of the int range
    // raise. The enumerator raises when read before its first step and after its last, and after a
    // reset it starts at C0 again.
    EXPECT_EQ("-1:" + outside + "|C0|0:none|C1|1:none|2:" + outside + "|2147483647:" + outside + "|-2147483648:" + outside +
                  "|leaf:" + outside + "|before:" + outside + "|at:C0|at:C1|after:" + outside + " again:False|reset:True,C0|empty:0",
              TakeTrace());
}

TEST_F(TransformBindingTest, TheEnumeratorReadsTheChildCountAtEveryStep)
{
    // The position is an index into the live list. At C0 (index 0) the list grows to C0,C1,C2,C3;
    // at C1 (index 1) it shrinks to C1,C2,C3, so index 2 is now C3 and C2 is never visited.
    CallScript(*m_Hierarchy, "EnumerateWhileChanging");
    // C3, appended at C0, is visited; C0 leaving at C1 moves C2 into C1's visited place.
    EXPECT_EQ("C0 C1 C3 [C1,C2,C3]", TakeTrace());
}

TEST_F(TransformBindingTest, FindFollowsChildNamesLevelByLevel)
{
    CallScript(*m_Hierarchy, "Finding");
    // A name matches direct children only, so C needs the path B/C. A trailing slash and an empty
    // path find nothing, and ".." is not a step up to the parent. The D paths check depth: five
    // levels are found, a sixth is not.
    EXPECT_EQ("B:B|B/C:C|B/C/:null|C:null|D/D/D/D/D:D|D/D/D/D/D/D:null|:null|/A:A|../A:null", TakeTrace());
}
}
