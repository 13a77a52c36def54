/*
 * Checks quaternions, Euler angles and the rotation helpers for vectors, using Eigen as the oracle
 * for random inputs and hand-worked values at the edges. A quaternion and its negative describe
 * one rotation, so the tests choose between two helpers: ExpectQuaternionNear where the sign
 * matters and ExpectSameRotation where it does not. Euler angles are in radians and are applied z
 * first, then x, then y. Many edge cases sit on either side of a threshold, so changing a limit in
 * the math code means changing the inputs here.
 */
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float kHalfPi = 1.5707964f;

// Sensitive to sign: q and -q fail here although they rotate alike.
void ExpectQuaternionNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance)
{
    // A negative dot product means the two lie in opposite halves, so actual is negated before the
    // comparison by component.
    float sign = Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    ExpectQuaternionNear(expected, actual * sign, tolerance);
}

TEST(Quaternion, ProductConjugateAndScalars)
{
    // Components are in the order x, y, z, w. The product's w is 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7 =
    // -6.
    Quaternionf a(1, 2, 3, 4), b(5, 6, 7, 8);
    // Hamilton product, component formulas taken literally.
    EXPECT_EQ(Quaternionf(24, 48, 48, -6), QuaternionMultiply(a, b));
    Quaternionf c = a;
    QuaternionMultiplyInPlace(c, b);
    EXPECT_EQ(QuaternionMultiply(a, b), c);
    EXPECT_EQ(Quaternionf(-1, -2, -3, 4), QuaternionConjugate(a));
    EXPECT_EQ(Quaternionf(2, 4, 6, 8), QuaternionScale(2.0f, a));
    EXPECT_EQ(Quaternionf(0.5f, 1, 1.5f, 2), QuaternionDivideByScalar(a, 2.0f));
    c = a;
    QuaternionDivideInPlace(c, 4.0f);
    EXPECT_EQ(Quaternionf(0.25f, 0.5f, 0.75f, 1), c);

    // a * b rotates by b first.
    Quaternionf yaw = AxisAngleToQuaternion(Vector3f::yAxis, kHalfPi);
    Quaternionf pitch = AxisAngleToQuaternion(Vector3f::xAxis, kHalfPi);
    // This vector tells the two orders apart. Pitch first takes it to (0, -1, 0), which yaw leaves
    // alone; yaw first would take it to (1, 0, 0), which pitch leaves alone.
    Vector3f v(0, 0, 1);
    EXPECT_VECTOR3_NEAR(RotateVectorByQuat(yaw, RotateVectorByQuat(pitch, v)), RotateVectorByQuat(yaw * pitch, v), 1e-6f);
}

TEST(Quaternion, NormalizeSafe)
{
    EXPECT_EQ(Quaternionf::identity, QuaternionNormalizeSafe(Quaternionf(0, 0, 0, 0)));
    // A length of 0.000005 counts as zero and gives the identity, while 0.00002 in the next check
    // is normalised.
    EXPECT_EQ(Quaternionf::identity, QuaternionNormalizeSafe(Quaternionf(0.000005f, 0, 0, 0)));
    ExpectQuaternionNear(Quaternionf(1, 0, 0, 0), QuaternionNormalizeSafe(Quaternionf(0.00002f, 0, 0, 0)), 1e-6f);
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    ExpectQuaternionNear(Quaternionf(0, 0.6f, 0, 0.8f), QuaternionNormalize(Quaternionf(0, 3, 0, 4)), 1e-6f);
}

TEST(Quaternion, LerpNormalizedTakesTheShortArc)
{
    // Halfway is the one point inside the arc where a normalised lerp meets the true angle
    // exactly, so 0.4 is a fair expectation for 0.2 and 0.6.
    Quaternionf q1 = AxisAngleToQuaternion(Vector3f::yAxis, 0.2f);
    Quaternionf q2 = AxisAngleToQuaternion(Vector3f::yAxis, 0.6f);
    Quaternionf expected = AxisAngleToQuaternion(Vector3f::yAxis, 0.4f);
    ExpectQuaternionNear(expected, QuaternionLerpNormalized(q1, q2, 0.5f), 1e-6f);
    // The negated second rotation gives the same result.
    ExpectQuaternionNear(expected, QuaternionLerpNormalized(q1, -q2, 0.5f), 1e-6f);
}

TEST(Quaternion, SlerpBranches)
{
    Quaternionf q = AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 2, 3)), 1.0f);
    const float ts[] = {0.0f, 0.3f, 0.5f, 1.0f, 1.7f};
    // Both ends are the same rotation, so t must not matter, not even 1.7. The dot product is -1,
    // which means the sign has to be handled before any angle is taken.
    for (float t : ts)
        ExpectQuaternionNear(q, SlerpQuaternion(q, -q, t), 1e-6f);

    Quaternionf quarter = AxisAngleToQuaternion(Vector3f::yAxis, kHalfPi);
    ExpectQuaternionNear(AxisAngleToQuaternion(Vector3f::yAxis, kHalfPi * 0.5f), SlerpQuaternion(Quaternionf::identity, quarter, 0.5f), 1e-6f);

    // At a dot product of exactly 0.95 the normalized lerp is used, just
    // below it the trigonometric form.
    const float w = 0.95f;
    // The dot product with the identity is just w, and the x component makes the length 1.
    Quaternionf atThreshold(std::sqrt(1.0f - w * w), 0, 0, w);
    EXPECT_EQ(QuaternionLerpNormalized(Quaternionf::identity, atThreshold, 0.3f), SlerpQuaternion(Quaternionf::identity, atThreshold, 0.3f));

    // The nearest float below 0.95, so the two cases differ by a single step.
    const float below = std::nextafter(0.95f, 0.0f);
    Quaternionf belowThreshold(std::sqrt(1.0f - below * below), 0, 0, below);
    const float t = 0.3f;
    float theta = std::acos(below);
    float k = 1.0f / std::sin(theta);
    // The weights are sin((1 - t) * theta) and sin(t * theta), both divided by sin(theta).
    Quaternionf trig = (Quaternionf::identity * std::sin((1.0f - t) * theta) + belowThreshold * std::sin(t * theta)) * k;
    EXPECT_EQ(trig, SlerpQuaternion(Quaternionf::identity, belowThreshold, t));
    // Shows that the two formulas really differ at this input; otherwise the check above could not
    // tell which branch ran.
    EXPECT_NE(QuaternionLerpNormalized(Quaternionf::identity, belowThreshold, t), trig);
}

TEST(Quaternion, SlerpMatchesOracle)
{
    MathRandom random(21);
    for (int i = 0; i < 300; i++)
    {
        Quaternionf a = random.UnitQuaternion(), b = random.UnitQuaternion();
        float t = random.Range(0.0f, 1.0f);
        Quaternionf ours = SlerpQuaternion(a, b, t);
        // Eigen also takes the short way round but may return the opposite sign, hence the
        // comparison by rotation.
        Eigen::Quaternionf theirs = ToEigen(a).slerp(t, ToEigen(b));
        // Near rotations use the normalized lerp, which departs from the true slerp by a little.
        float tolerance = std::fabs(Dot(a, b)) >= 0.95f ? 2e-3f : 1e-5f;
        ExpectSameRotation(Quaternionf(theirs.x(), theirs.y(), theirs.z(), theirs.w()), ours, tolerance);
    }
}

TEST(Quaternion, QuaternionAndItsMatrixRotateAlike)
{
    MathRandom random(22);
    for (int i = 0; i < 500; i++)
    {
        Vector3f axis = random.UnitVector();
        // Angles beyond half a turn in both directions are included, where w of the quaternion
        // becomes negative.
        float angle = random.Range(-6.0f, 6.0f);
        Vector3f v = random.Vector();

        Quaternionf q = AxisAngleToQuaternion(axis, angle);
        Matrix3x3f fromQuaternion = QuaternionToMatrix3x3(q);
        Matrix3x3f axisAngle;
        axisAngle.SetAxisAngle(axis, angle);
        // One expected vector serves four routes: the quaternion itself, its 3x3 and 4x4 matrices,
        // and the matrix built straight from axis and angle.
        Eigen::Vector3f expected = Eigen::AngleAxisf(angle, ToEigen(axis)).toRotationMatrix() * ToEigen(v);

        Vector3f e(expected.x(), expected.y(), expected.z());
        EXPECT_VECTOR3_NEAR(e, fromQuaternion.MultiplyVector3(v), 1e-4f);
        EXPECT_VECTOR3_NEAR(e, axisAngle.MultiplyVector3(v), 1e-4f);
        EXPECT_VECTOR3_NEAR(e, RotateVectorByQuat(q, v), 1e-4f);
        // Transforming as a point would also reveal an unwanted translation in the 4x4.
        EXPECT_VECTOR3_NEAR(e, QuaternionToMatrix4x4(q).MultiplyPoint3(v), 1e-4f);
    }
}

TEST(Quaternion, ProductMatchesOracle)
{
    MathRandom random(23);
    for (int i = 0; i < 200; i++)
    {
        Quaternionf a = random.UnitQuaternion(), b = random.UnitQuaternion();
        Eigen::Quaternionf e = ToEigen(a) * ToEigen(b);
        // Both sides multiply the same components, so there is no sign ambiguity and the stricter
        // helper applies.
        ExpectQuaternionNear(Quaternionf(e.x(), e.y(), e.z(), e.w()), a * b, 1e-6f);
    }
}

TEST(Quaternion, MatrixToQuaternionRoundTrip)
{
    MathRandom random(24);
    for (int i = 0; i < 500; i++)
    {
        Quaternionf q = random.UnitQuaternion();
        // The sign is lost on the way through a matrix, as q and -q give the same one.
        ExpectSameRotation(q, MatrixToQuaternion(QuaternionToMatrix3x3(q)), 1e-5f);
        ExpectSameRotation(q, Matrix4x4ToQuaternion(QuaternionToMatrix4x4(q)), 1e-5f);
    }

    // Half turns have trace -1 and go through the largest-diagonal branch.
    struct Case
    {
        Vector3f diagonal;
        Quaternionf expected;
    };
    const Case cases[] = {
        {Vector3f(-1, -1, 1), Quaternionf(0, 0, 1, 0)},
        {Vector3f(-1, 1, -1), Quaternionf(0, 1, 0, 0)},
        {Vector3f(1, -1, -1), Quaternionf(1, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        // A diagonal of signs is a valid rotation here: (-1, -1, 1) is a half turn about z, with
        // trace -1.
        m.SetScale(c.diagonal);
        EXPECT_EQ(c.expected, MatrixToQuaternion(m));
    }
}

TEST(Euler, ToQuaternionMatchesOracleOrder)
{
    MathRandom random(31);
    for (int i = 0; i < 300; i++)
    {
        Vector3f e = random.Vector(-3.0f, 3.0f);
        // Ry * Rx * Rz: z applied first.
        Eigen::Quaternionf expected = Eigen::AngleAxisf(e.y, Eigen::Vector3f::UnitY()) *
            Eigen::AngleAxisf(e.x, Eigen::Vector3f::UnitX()) * Eigen::AngleAxisf(e.z, Eigen::Vector3f::UnitZ());
        ExpectSameRotation(Quaternionf(expected.x(), expected.y(), expected.z(), expected.w()), EulerToQuaternion(e), 1e-5f);
    }

    // The half angle is pi/4, whose sine and cosine are both 0.70710677.
    Quaternionf q = EulerToQuaternion(Vector3f(0, kHalfPi, 0));
    ExpectQuaternionNear(Quaternionf(0, 0.70710677f, 0, 0.70710677f), q, 1e-7f);
    EXPECT_VECTOR3_NEAR(Vector3f(0, kHalfPi, 0), QuaternionToEuler(q), 1e-5f);
}

TEST(Euler, RoundTripAwayFromGimbalLock)
{
    MathRandom random(32);
    for (int i = 0; i < 500; i++)
    {
        // x stays clear of +-pi/2; results come back in 0 ... 2pi.
        Vector3f e(random.Range(-1.4f, 1.4f), random.Range(-3.0f, 3.0f), random.Range(-3.0f, 3.0f));
        Vector3f back = QuaternionToEuler(EulerToQuaternion(e));
        for (int k = 0; k < 3; k++)
        {
            EXPECT_GE(back[k], -0.0001f);
            EXPECT_LE(back[k], 6.2830853f);
            // Negative angles come back one turn higher: -3 is expected as 3.2831855. Values
            // within 0.0001 below zero are left as they are, which is why the lower bound above is
            // not 0.
            float expected = e[k] < -0.0001f ? e[k] + 6.2831855f : e[k];
            EXPECT_NEAR(expected, back[k], 2e-3f) << "axis " << k;
        }
        Matrix3x3f m = QuaternionToMatrix3x3(EulerToQuaternion(e));
        Vector3f out;
        // A true result means the regular branch was taken. The sine of 1.4 is about 0.985, clear
        // of the gimbal limit.
        EXPECT_TRUE(MatrixToEuler(m, out));
    }
}

TEST(Euler, EdgeCases)
{
    EXPECT_EQ(Vector3f(0, 0, 0), QuaternionToEuler(Quaternionf::identity));

    Vector3f minusTen = QuaternionToEuler(AxisAngleToQuaternion(Vector3f::yAxis, Deg2Rad(-10.0f)));
    // -10 degrees is reported as 350 degrees, which is 6.1086524 radians.
    EXPECT_NEAR(6.1086524f, minusTen.y, 1e-5f);
    EXPECT_NEAR(0.0f, minusTen.x, 1e-6f);

    // Gimbal lock: z = 0 and the whole yaw lands in y.
    struct GimbalCase
    {
        Vector3f euler;
        float expectedX, expectedY;
    };
    const GimbalCase gimbal[] = {
        {Vector3f(kHalfPi, 0.5f, 0.25f), kHalfPi, 0.25f},
        {Vector3f(-kHalfPi, 0.5f, 0.25f), 6.2831855f - kHalfPi, 0.75f},
    };
    for (const GimbalCase& c : gimbal)
    {
        Vector3f out;
        // False signals gimbal lock, not a missing result: out is still filled and is checked
        // below.
        EXPECT_FALSE(MatrixToEuler(QuaternionToMatrix3x3(EulerToQuaternion(c.euler)), out));
        EXPECT_NEAR(c.expectedX, out.x, 1e-5f);
        EXPECT_EQ(0.0f, out.z);
        // The locked rotation is reproduced with z folded into y (y - z for +pi/2, y + z for -pi/2).
        EXPECT_NEAR(c.expectedY, out.y, 1e-3f);
        // Different angles, same rotation: this proves that dropping z loses nothing.
        ExpectSameRotation(EulerToQuaternion(c.euler), EulerToQuaternion(out), 1e-3f);
    }
}

TEST(Euler, GimbalBranchStartsAtPoint999)
{
    struct Case
    {
        float sinPitch; // R(1,2) of a pitch about x is -sin(x)
        bool regular;
    };
    const Case cases[] = {{0.998f, true}, {0.9985f, true}, {0.9995f, false}, {-0.998f, true}, {-0.9995f, false}};
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        // The sine is chosen directly so that the cases fall on either side of the limit, 0.9985
        // being regular and 0.9995 locked.
        m.SetAxisAngle(Vector3f::xAxis, std::asin(c.sinPitch));
        Vector3f out(9, 9, 9);
        EXPECT_EQ(c.regular, MatrixToEuler(m, out)) << c.sinPitch;
        if (!c.regular)
        {
            // In the locked branch x snaps to a quarter turn. The input for 0.9995 is about 1.539,
            // yet 1.5707964 is expected; the negative side is moved up by a full turn.
            EXPECT_NEAR(c.sinPitch > 0 ? 1.5707964f : 6.2831855f - 1.5707964f, out.x, 1e-6f);
            EXPECT_EQ(0.0f, out.z);
        }
    }
}

// One turn is added or removed at most, so -7 becomes about -0.717 and 13 about 6.717, both still
// outside 0 to 2pi. The small margins show in -0.00005, which stays, and in 6.2831, which is
// already reduced.
TEST(Euler, MakeEulerPositiveAdjustsOnceAtMost)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {
        {-0.00005f, -0.00005f},
        {-0.5f, -0.5f + 6.2831855f},
        {-7.0f, -7.0f + 6.2831855f},
        {6.2830f, 6.2830f},
        {6.2831f, 6.2831f - 6.2831855f},
        {13.0f, 13.0f - 6.2831855f},
        {1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The same value goes into the three components, so each axis is checked against the same
        // limits.
        Vector3f v(c.in, c.in, c.in);
        MakeEulerPositive(v);
        EXPECT_EQ(Vector3f(c.out, c.out, c.out), v) << c.in;
    }
}

TEST(FromToRotation, MapsFromOntoTo)
{
    MathRandom random(41);
    for (int i = 0; i < 300; i++)
    {
        // The inputs are not unit vectors, so the function must cope with arbitrary lengths and
        // still return a unit quaternion.
        Vector3f from = random.Vector(), to = random.Vector();
        Quaternionf q = FromToRotationQuaternion(from, to);
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-5f);
        EXPECT_VECTOR3_NEAR(NormalizeVector3(to), RotateVectorByQuat(q, NormalizeVector3(from)), 1e-4f);
        // The shortest arc: the oracle's two-vector rotation is the same one.
        Eigen::Quaternionf e = Eigen::Quaternionf::FromTwoVectors(ToEigen(from), ToEigen(to));
        ExpectSameRotation(Quaternionf(e.x(), e.y(), e.z(), e.w()), q, 1e-4f);
    }
}

TEST(FromToRotation, EdgeCases)
{
    // Opposite vectors leave the axis open. For this pair y is the expected choice, and the
    // row-major matrix below has to agree with it.
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), FromToRotationQuaternion(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)));
    float rows[9];
    FromToRotationRowMajor(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), rows);
    const float halfTurnAboutY[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(halfTurnAboutY[i], rows[i]) << i;

    // Opposite directions on other axes still give a half turn mapping from onto to.
    const Vector3f opposite[] = {Vector3f(0, 1, 0), Vector3f(0, 0, 1), NormalizeVector3(Vector3f(1, 2, 3))};
    for (const Vector3f& f : opposite)
    {
        Quaternionf q = FromToRotationQuaternion(f, -f);
        EXPECT_VECTOR3_NEAR(-f, RotateVectorByQuat(q, f), 1e-5f);
    }

    // No direction can be taken from a zero or very short vector on either side, so the identity
    // is expected.
    EXPECT_EQ(Quaternionf::identity, FromToRotationQuaternion(Vector3f::zero, Vector3f(1, 0, 0)));
    EXPECT_EQ(Quaternionf::identity, FromToRotationQuaternion(Vector3f(1, 0, 0), Vector3f(0.000005f, 0, 0)));
    // Parallel vectors of different length need no turn.
    EXPECT_EQ(Quaternionf::identity, FromToRotationQuaternion(Vector3f(0, 2, 0), Vector3f(0, 3, 0)));

    // The row-major rows become rows of the 3x3.
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f::xAxis, Vector3f::yAxis);
    // A quarter turn and its transpose differ in where they send x, so swapping rows and columns
    // would give -y here.
    EXPECT_VECTOR3_NEAR(Vector3f::yAxis, m.MultiplyVector3(Vector3f::xAxis), 1e-6f);
    EXPECT_EQ(Quaternionf::identity, FromToRotationUnit(Vector3f::zAxis, Vector3f::zAxis));
}

TEST(LookRotation, BuildsTheViewBasis)
{
    // The 9s show that a failed call leaves the caller's quaternion untouched. Failing inputs are
    // a view parallel to up and a zero view.
    Quaternionf q(9, 9, 9, 9);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(Quaternionf(9, 9, 9, 9), q);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(Quaternionf(9, 9, 9, 9), q);

    EXPECT_TRUE(LookRotationToQuaternion(Vector3f(0, 0, 1), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(Quaternionf::identity, q);

    Matrix3x3f untouched;
    untouched.SetScale(Vector3f(7, 7, 7));
    // A view this short counts as zero, and the matrix keeps its 7s.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0.000005f), Vector3f::yAxis, &untouched));
    EXPECT_EQ(7.0f, untouched.Get(0, 0));

    // An up hint whose cross product overflows leaves no orthonormal basis.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1), Vector3f(1e30f, 1e30f, 0), &untouched));
    // The components of 1e30 are finite, but their squares reach 1e60, past the float limit of
    // about 3.4e38.
    EXPECT_EQ(7.0f, untouched.Get(0, 0));

    MathRandom random(42);
    for (int i = 0; i < 200; i++)
    {
        Vector3f view = random.Vector(), up = random.Vector();
        // ASSERT, because q would otherwise still hold an older result in the checks below.
        ASSERT_TRUE(LookRotationToQuaternion(view, up, &q));
        // z goes along the view, y stays in the plane of view and up, on up's side.
        EXPECT_VECTOR3_NEAR(NormalizeVector3(view), RotateVectorByQuat(q, Vector3f::zAxis), 1e-4f);
        Vector3f y = RotateVectorByQuat(q, Vector3f::yAxis);
        // Cross(view, up) is perpendicular to the plane of the two, so a zero dot product places y
        // in that plane. The sign check then picks the side.
        EXPECT_NEAR(0.0f, Dot(y, Cross(view, up)), 1e-3f);
        EXPECT_GT(Dot(y, up), 0.0f);
    }
}

TEST(VectorRotation, SlerpVector3)
{
    // Direction and length are interpolated separately: lengths 1 and 2 give 1.5, and a right
    // angle gives pi/4.
    Vector3f r = SlerpVector3(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f);
    EXPECT_NEAR(1.5f, Magnitude(r), 1e-5f);
    EXPECT_NEAR(0.78539819f, std::atan2(r.y, r.x), 1e-5f);
    EXPECT_NEAR(0.0f, r.z, 1e-6f);

    // Degenerate and parallel inputs give the plain lerp.
    struct LerpCase
    {
        Vector3f a, b;
    };
    const LerpCase lerps[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 2, 0)},
        {Vector3f(1, 2, 3), Vector3f(0, 0, 0)},
        {Vector3f(1, 2, 3), Vector3f(2, 4, 6)},
    };
    for (const LerpCase& c : lerps)
        EXPECT_EQ(Lerp(c.a, c.b, 0.3f), SlerpVector3(c.a, c.b, 0.3f));

    // Opposite vectors turn about a perpendicular by t * pi.
    Vector3f half = SlerpVector3(Vector3f(0, 0, 1), Vector3f(0, 0, -3), 0.5f);
    EXPECT_NEAR(2.0f, Magnitude(half), 1e-5f);
    EXPECT_NEAR(0.0f, half.z, 1e-5f);
}

TEST(VectorRotation, SlerpVector3MatchesOracle)
{
    MathRandom random(43);
    for (int i = 0; i < 300; i++)
    {
        Vector3f a = random.Vector();
        // Angles from 0.01 rad up to nearly opposite.
        Vector3f axis = NormalizeVector3(Cross(a, random.Vector()));
        float angle = random.Range(0.01f, 3.1f);
        Eigen::Vector3f eb = Eigen::AngleAxisf(angle, ToEigen(axis)) * ToEigen(a) * random.Range(0.5f, 2.0f);
        Vector3f b(eb.x(), eb.y(), eb.z());
        // Values outside 0 to 1 check extrapolation. As b is 0.5 to 2 times as long as a, the
        // length below stays positive: at worst 1.5 * 0.5 - 0.5 = 0.25 of a.
        float t = random.Range(-0.5f, 1.5f);

        float length = Magnitude(b) * t + Magnitude(a) * (1.0f - t);
        // The expected value turns the direction of a by t * angle and then applies the separately
        // interpolated length.
        Eigen::Vector3f expected = Eigen::AngleAxisf(t * angle, ToEigen(axis)) * ToEigen(a).normalized() * length;
        Vector3f r = SlerpVector3(a, b, t);
        EXPECT_VECTOR3_NEAR(Vector3f(expected.x(), expected.y(), expected.z()), r, 2e-3f * std::max(1.0f, std::fabs(length)));
    }
}

TEST(VectorRotation, RotateTowardsVector3)
{
    // The magnitude limit of 0 freezes the length, so the result is a pure turn by 0.1.
    Vector3f r = RotateTowardsVector3(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 0.1f, 0.0f);
    EXPECT_NEAR(1.0f, Magnitude(r), 1e-6f);
    EXPECT_NEAR(0.1f, std::atan2(r.y, r.x), 1e-6f);

    // The angle step stops at the target direction; the length moves by at most maxMagnitudeDelta.
    r = RotateTowardsVector3(Vector3f(2, 0, 0), Vector3f(0, 5, 0), 10.0f, 1.0f);
    // A limit of 10 radians exceeds the quarter turn needed, so the direction arrives at y. The
    // length goes from 2 towards 5 by at most 1, giving 3.
    EXPECT_VECTOR3_NEAR(Vector3f(0, 3, 0), r, 1e-5f);

    // Parallel or zero inputs move like MoveTowardsVector3.
    EXPECT_EQ(MoveTowardsVector3(Vector3f(1, 0, 0), Vector3f(5, 0, 0), 2.0f), RotateTowardsVector3(Vector3f(1, 0, 0), Vector3f(5, 0, 0), 0.1f, 2.0f));
    // A zero start has no direction to turn, so just the movement step of 2 applies.
    EXPECT_EQ(MoveTowardsVector3(Vector3f(0, 0, 0), Vector3f(5, 0, 0), 2.0f), RotateTowardsVector3(Vector3f(0, 0, 0), Vector3f(5, 0, 0), 0.1f, 2.0f));

    // Opposite directions turn by maxRadiansDelta about a perpendicular.
    r = RotateTowardsVector3(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.25f, 0.0f);
    // The turn may leave x in any perpendicular direction, so the checks cover the x component and
    // the length.
    EXPECT_NEAR(std::cos(0.25f), r.x, 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(r), 1e-6f);
}
} // namespace
