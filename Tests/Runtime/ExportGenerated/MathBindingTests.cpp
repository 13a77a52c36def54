// The native math calls on their own, against the core functions they stand
// on, the rules' edge cases and values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kPi = 3.14159274f;

// Compares the stored bytes. Unlike ==, this tells 0 from -0 and accepts a NaN against the same
// NaN, so a binding passes only if it returns exactly what the core function returns.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A macro rather than a function, so a failure names the line of the test. Both arguments are
// copied into locals first, which evaluates each of them once, and the do/while makes the whole a
// single statement that needs its semicolon.
#define EXPECT_SAME_VECTOR3(expected, actual)                                                                 \
    do                                                                                                         \
    {                                                                                                          \
        const Vector3f e_ = (expected), a_ = (actual);                                                         \
        EXPECT_TRUE(SameBits(e_.x, a_.x) && SameBits(e_.y, a_.y) && SameBits(e_.z, a_.z))                      \
            << "(" << a_.x << ", " << a_.y << ", " << a_.z << ") for (" << e_.x << ", " << e_.y << ", " << e_.z << ")"; \
    } while (0)

// Compares all four components by their bits. A quaternion and its negative fail against each
// other here, although they stand for the same rotation.
#define EXPECT_SAME_QUATERNION(expected, actual)                                                               \
    do                                                                                                         \
    {                                                                                                          \
        const Quaternionf e_ = (expected), a_ = (actual);                                                      \
        EXPECT_TRUE(SameBits(e_.x, a_.x) && SameBits(e_.y, a_.y) && SameBits(e_.z, a_.z) && SameBits(e_.w, a_.w)) \
            << "(" << a_.x << ", " << a_.y << ", " << a_.z << ", " << a_.w << ")";                            \
    } while (0)

// Compares component by component, so the expected value must have the right sign as well: q and
// -q are the same rotation but fail this check.
#define EXPECT_QUATERNION_NEAR(expected, actual, tolerance)                                                    \
    do                                                                                                         \
    {                                                                                                          \
        const Quaternionf e_ = (expected), a_ = (actual);                                                      \
        EXPECT_NEAR(e_.x, a_.x, tolerance);                                                                    \
        EXPECT_NEAR(e_.y, a_.y, tolerance);                                                                    \
        EXPECT_NEAR(e_.z, a_.z, tolerance);                                                                    \
        EXPECT_NEAR(e_.w, a_.w, tolerance);                                                                    \
    } while (0)

// ---------------------------------------------------------------- Vector3

TEST(Vector3Bindings, SlerpClampsTAndRotateTowardsIsTheCores)
{
    Vector3f a(1, 0, 0), b(0, 3, 0);
    // One value below the range, both ends, one inside and one above.
    for (float t : { -1.0f, 0.0f, 0.3f, 1.0f, 2.5f })
    {
        SCOPED_TRACE(t);
        // The core function gets a t already clamped to 0..1 while the binding gets the raw one,
        // so -1 must give the result for 0 and 2.5 the result for 1.
        const float clamped = std::min(std::max(t, 0.0f), 1.0f);
        EXPECT_SAME_VECTOR3(SlerpVector3(a, b, clamped), ZorvaEngine_Vector3_INTERNAL_CALL_Slerp(&a, &b, t));
    }
    // Half way round a quarter turn, the length half way from 1 to 3.
    const Vector3f half = ZorvaEngine_Vector3_INTERNAL_CALL_Slerp(&a, &b, 0.5f);
    // The length is (1 + 3) / 2 = 2 and the direction is at 45 degrees, so x and y are both 2 *
    // sqrt(0.5), about 1.414.
    EXPECT_NEAR(2.0f * std::sqrt(0.5f), half.x, 1e-5f);
    EXPECT_NEAR(2.0f * std::sqrt(0.5f), half.y, 1e-5f);
    // At most 0.1 radians of turn and 0.5 of length change. The full way is a quarter turn and a
    // length change of 2, so both limits apply: the length becomes 1 + 0.5 = 1.5 and the angle
    // from the x axis 0.1.
    const Vector3f turned = ZorvaEngine_Vector3_INTERNAL_CALL_RotateTowards(&a, &b, 0.1f, 0.5f);
    EXPECT_SAME_VECTOR3(RotateTowardsVector3(a, b, 0.1f, 0.5f), turned);
    EXPECT_NEAR(1.5f, Magnitude(turned), 1e-5f);
    EXPECT_NEAR(0.1f, std::atan2(turned.y, turned.x), 1e-5f);
}

TEST(Vector3Bindings, OrthoNormalizeWritesUnitPerpendicularVectorsBack)
{
    // One ordinary set of vectors and three degenerate ones, where plain projection leaves nothing
    // to normalise and a replacement direction has to be chosen.
    const struct
    {
        Vector3f a, b, c;
    } cases[] = {
        { Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 1, 1) },
        { Vector3f(0, 0, 0), Vector3f(0, 3, 0), Vector3f(0, 0, 2) },   // a too short: the x axis
        { Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(-1, 0, 5) },  // b parallel to a
        { Vector3f(0, 0, 5), Vector3f(0, 1, 0), Vector3f(0, 2, 0) },   // c in the plane of a and b
    };
    for (const auto& c : cases)
    {
        Vector3f a = c.a, b = c.b;
        ZorvaEngine_Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(&a, &b);
        // Fresh copies of the inputs, since both the binding and the core function write their
        // results over their arguments.
        Vector3f ea = c.a, eb = c.b;
        OrthoNormalizeVectors(ea, eb);
        EXPECT_SAME_VECTOR3(ea, a);
        EXPECT_SAME_VECTOR3(eb, b);
        EXPECT_NEAR(1.0f, Magnitude(a), 1e-5f);
        EXPECT_NEAR(1.0f, Magnitude(b), 1e-5f);
        EXPECT_NEAR(0.0f, Dot(a, b), 1e-5f);

        // The form for three vectors must treat the first two exactly as the form for two does, so
        // a and b from above serve as its expected values.
        Vector3f a3 = c.a, b3 = c.b, c3 = c.c;
        ZorvaEngine_Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(&a3, &b3, &c3);
        EXPECT_SAME_VECTOR3(a, a3);
        EXPECT_SAME_VECTOR3(b, b3);
        // The third vector is checked by its properties only: unit length and perpendicular to the
        // other two. Either of the two opposite directions would pass.
        EXPECT_NEAR(1.0f, Magnitude(c3), 1e-5f);
        EXPECT_NEAR(0.0f, Dot(a3, c3), 1e-5f);
        EXPECT_NEAR(0.0f, Dot(b3, c3), 1e-5f);
    }
    Vector3f zero(0, 0, 0), b(0, 3, 0);
    ZorvaEngine_Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(&zero, &b);
    EXPECT_EQ(Vector3f(1, 0, 0), zero);
}

// ---------------------------------------------------------------- Quaternion

TEST(QuaternionBindings, AxisAngleTakesRadiansAndAngleAxisDegrees)
{
    // The length of 2 is deliberate: the quarter turn below comes out as a unit quaternion only if
    // the axis is normalised first.
    Vector3f z(0, 0, 2);
    // A quaternion holds half the angle, here 45 degrees, so z and w are both sqrt(0.5).
    const Quaternionf quarter = ZorvaEngine_Quaternion_INTERNAL_CALL_AxisAngle(&z, kPi / 2.0f);
    EXPECT_QUATERNION_NEAR(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), quarter, 1e-6f);
    // The conversion from degrees is written out in this order of operations because the results
    // are compared bit by bit, and another order can round differently.
    EXPECT_SAME_QUATERNION(ZorvaEngine_Quaternion_INTERNAL_CALL_AxisAngle(&z, 90.0f / 360.0f * 2.0f * 3.1415927f),
                           ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis(90.0f, &z));
    // An axis not longer than 1e-6 gives the identity.
    for (Vector3f axis : { Vector3f(0, 0, 0), Vector3f(1e-7f, 0, 0), Vector3f(1e-6f, 0, 0) })
    {
        EXPECT_SAME_QUATERNION(Quaternionf::identity, ZorvaEngine_Quaternion_INTERNAL_CALL_AxisAngle(&axis, 1.0f));
        EXPECT_SAME_QUATERNION(Quaternionf::identity, ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis(90.0f, &axis));
    }
    // Just above the limit the axis counts. For a half turn the sine of the half angle is 1, so x
    // near 1 also shows that the tiny axis was scaled up to unit length.
    Vector3f justLonger(2e-6f, 0, 0);
    EXPECT_NEAR(1.0f, ZorvaEngine_Quaternion_INTERNAL_CALL_AxisAngle(&justLonger, kPi).x, 1e-6f);
}

TEST(QuaternionBindings, InterpolationsClampTOrNotAndTakeTheShorterArc)
{
    Quaternionf a = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.2f);
    Quaternionf b = AxisAngleToQuaternion(Vector3f(1, 0, 0), 2.0f);
    // The same rotation as b, but with a negative dot product with a. It makes the interpolations
    // choose between the long and the short arc.
    Quaternionf negated = -b;
    for (float t : { -0.5f, 0.0f, 0.25f, 1.0f, 2.0f })
    {
        SCOPED_TRACE(t);
        const float clamped = std::min(std::max(t, 0.0f), 1.0f);
        EXPECT_SAME_QUATERNION(SlerpQuaternion(a, b, clamped), ZorvaEngine_Quaternion_INTERNAL_CALL_Slerp(&a, &b, t));
        // This one takes t as it is, so at -0.5 and 2 it must agree with the core function outside
        // the 0..1 range.
        EXPECT_SAME_QUATERNION(SlerpQuaternion(a, b, t), ZorvaEngine_Quaternion_INTERNAL_CALL_UnclampedSlerp(&a, &b, t));
        EXPECT_SAME_QUATERNION(QuaternionLerpNormalized(a, negated, clamped),
                               ZorvaEngine_Quaternion_INTERNAL_CALL_Lerp(&a, &negated, t));
    }
    // t = 2 ends at the target (negated for a negative dot product), or beyond it unclamped.
    EXPECT_QUATERNION_NEAR(b, ZorvaEngine_Quaternion_INTERNAL_CALL_Slerp(&a, &b, 2.0f), 1e-6f);
    // The target passed in is -b, yet the result must be b itself: the sign is flipped so that the
    // path from a is the shorter one.
    EXPECT_QUATERNION_NEAR(b, ZorvaEngine_Quaternion_INTERNAL_CALL_Slerp(&a, &negated, 2.0f), 1e-6f);
    EXPECT_QUATERNION_NEAR(b, ZorvaEngine_Quaternion_INTERNAL_CALL_Lerp(&a, &negated, 2.0f), 1e-6f);
    const Quaternionf beyond = ZorvaEngine_Quaternion_INTERNAL_CALL_UnclampedSlerp(&a, &b, 2.0f);
    // The dot product of a and b is cos(0.1) * cos(1), about 0.54. An exact slerp at t = 2 goes as
    // far past b as b is from a, so its dot product with b is about 0.54 too, well away from the 1
    // of a clamped result.
    EXPECT_GT(std::fabs(Dot(beyond, b) - 1.0f), 1e-3f);
}

TEST(QuaternionBindings, InverseIsTheConjugateUnscaled)
{
    // The squared length is 1 + 4 + 9 + 16 = 30. A full inverse would divide by it; the binding
    // only negates x, y and z, so its result undoes a rotation only for unit quaternions.
    Quaternionf q(1, 2, 3, 4);
    EXPECT_SAME_QUATERNION(Quaternionf(-1, -2, -3, 4), ZorvaEngine_Quaternion_INTERNAL_CALL_Inverse(&q));
}

TEST(QuaternionBindings, EulerConversionsNormaliseFirstAndMakeAnglesPositive)
{
    // (0, pi/2, 0) turns the z axis onto the x axis.
    Vector3f yaw(0, kPi / 2.0f, 0);
    const Quaternionf q = ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_FromEulerRad(&yaw);
    const Vector3f turned = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    EXPECT_NEAR(1.0f, turned.x, 1e-6f);
    EXPECT_NEAR(0.0f, turned.z, 1e-6f);

    // -10 degrees about x comes back as 350; a scaled rotation as the same angles.
    Vector3f pitch(-10.0f * 0.0174532924f, 0, 0);
    Quaternionf down = ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_FromEulerRad(&pitch);
    const Vector3f back = ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_ToEulerRad(&down);
    // A negative angle is moved up by a whole turn: -10 + 360 = 350 degrees, about 6.109 radians.
    EXPECT_NEAR(350.0f * 0.0174532924f, back.x, 1e-5f);
    // Three times the unit length. Without normalising first, the products of components in the
    // conversion would be nine times too large.
    Quaternionf scaled = down * 3.0f;
    const Vector3f scaledBack = ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_ToEulerRad(&scaled);
    EXPECT_NEAR(back.x, scaledBack.x, 1e-5f);
    EXPECT_NEAR(back.y, scaledBack.y, 1e-5f);
    EXPECT_NEAR(back.z, scaledBack.z, 1e-5f);
    // A zero rotation normalises to the identity.
    Quaternionf zero(0, 0, 0, 0);
    // Dividing by a length of zero would give NaN; with the identity in its place all three angles
    // are exactly 0.
    EXPECT_EQ(Vector3f(0, 0, 0), ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_ToEulerRad(&zero));
}

TEST(QuaternionBindings, ToAxisAngleGivesTheXAxisForNoTurn)
{
    const struct
    {
        const char* what;
        Quaternionf q;
        float angle;
        Vector3f axis;
    } cases[] = {
        { "identity", Quaternionf(0, 0, 0, 1), 0.0f, Vector3f(1, 0, 0) },
        { "zero", Quaternionf(0, 0, 0, 0), 0.0f, Vector3f(1, 0, 0) },
        { "quarter turn about z", Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), kPi / 2.0f, Vector3f(0, 0, 1) },
        { "scaled, normalised first", Quaternionf(0, 0, 3 * std::sqrt(0.5f), 3 * std::sqrt(0.5f)), kPi / 2.0f, Vector3f(0, 0, 1) },
        { "half turn about y", Quaternionf(0, 1, 0, 0), kPi, Vector3f(0, 1, 0) },
        { "tiny turn", Quaternionf(1e-8f, 0, 0, 1), 0.0f, Vector3f(1, 0, 0) },
    };
    // The angle is twice the arc cosine of w: w = sqrt(0.5) gives a quarter turn and w = 0 a half
    // turn. For the tiny turn w is 1, so the angle is 0 within the tolerance and the axis falls
    // back to x.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Quaternionf q = c.q;
        // Neither 9 is an expected result, so an output the call leaves unwritten fails the
        // checks.
        Vector3f axis(9, 9, 9);
        float angle = 9.0f;
        ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(&q, &axis, &angle);
        EXPECT_NEAR(c.angle, angle, 1e-6f);
        EXPECT_NEAR(c.axis.x, axis.x, 1e-5f);
        EXPECT_NEAR(c.axis.y, axis.y, 1e-5f);
        EXPECT_NEAR(c.axis.z, axis.z, 1e-5f);
    }
}

TEST(QuaternionBindings, LookRotationOfAZeroViewLogsAndGivesTheIdentity)
{
    Vector3f forward(0, 0, 0), up(0, 1, 0), parallel(0, 2, 0);
    LogCapture log;
    EXPECT_SAME_QUATERNION(Quaternionf::identity, ZorvaEngine_Quaternion_INTERNAL_CALL_LookRotation(&forward, &up));
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Look rotation viewing vector is zero", log.Entries()[0].message);
    // Up along the view: the shortest turn of z onto the view, without a log.
    Vector3f view(0, 3, 0);
    // View and up are parallel, so their cross product is zero and gives no side axis. The test
    // asks only that z lands on the view, which is along y.
    const Quaternionf q = ZorvaEngine_Quaternion_INTERNAL_CALL_LookRotation(&view, &parallel);
    const Vector3f z = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    EXPECT_NEAR(1.0f, z.y, 1e-6f);
    // The same capture is still running, so a count of 1 means that the second call added nothing.
    EXPECT_EQ(1u, log.Count());
}

// ---------------------------------------------------------------- Matrix4x4

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

TEST(Matrix4x4Bindings, IsIdentityAllowsLessThan1e5OnEveryElement)
{
    const struct
    {
        // An index into the flat storage, which runs column by column: 5 is on the diagonal in row
        // 1, 12 is row 0 of column 3, and 3 is row 3 of column 0.
        int index;
        float offset;
        bool identity;
    } cases[] = {
        { 0, 0.0f, true },         { 5, 0.000009f, true },  { 5, 0.00002f, false }, { 3, -0.000009f, true },
        { 12, 0.00002f, false },   { 15, -0.00002f, false }, { 7, kNaN, false },
    };
    // An offset of 0.000009 is within the tolerance and 0.00002 is not, on the diagonal or off it.
    // The NaN row fixes how the comparison must be put: accept when the difference is small, since
    // a NaN would slip through a check that rejects when it is large.
    for (const auto& c : cases)
    {
        Matrix4x4f m = Identity();
        m[c.index] += c.offset;
        EXPECT_EQ(c.identity, (bool)ZorvaEngine_Matrix4x4_get_isIdentity(&m)) << c.index << " + " << c.offset;
    }
}

TEST(Matrix4x4Bindings, InverseOfARegularMatrixAndTheZerosOfASingularOne)
{
    // The scales differ per axis and their product is 2 * 0.5 * 4 = 4, so the matrix is neither a
    // plain rotation nor near singular.
    Vector3f position(1, -2, 3), scale(2, 0.5f, 4);
    Quaternionf rotation = AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 2, 3)), 0.7f);
    Matrix4x4f m = ZorvaEngine_Matrix4x4_INTERNAL_CALL_TRS(&position, &rotation, &scale);
    Matrix4x4f expected;
    expected.SetTRS(position, rotation, scale);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(SameBits(expected[i], m[i])) << i;

    Matrix4x4f inverse;
    EXPECT_TRUE(ZorvaEngine_Matrix4x4_INTERNAL_CALL_Invert(&m, &inverse));
    Matrix4x4f product;
    // The product with the original is the independent check on the inverse; the copy returned by
    // the other binding is then compared with this result.
    MultiplyMatrices4x4(&m, &inverse, &product);
    EXPECT_TRUE(product.IsIdentity(1e-5f));
    const Matrix4x4f copy = ZorvaEngine_Matrix4x4_INTERNAL_CALL_Inverse(&m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse[i], copy[i]) << i;

    Matrix4x4f zero;
    for (int i = 0; i < 16; ++i)
        zero[i] = 0.0f;
    // Starts as the identity, so the zeros expected below prove that the failed call wrote to its
    // output.
    Matrix4x4f written = Identity();
    EXPECT_FALSE(ZorvaEngine_Matrix4x4_INTERNAL_CALL_Invert(&zero, &written));
    const Matrix4x4f singular = ZorvaEngine_Matrix4x4_INTERNAL_CALL_Inverse(&zero);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(0.0f, written[i]) << i;
        EXPECT_EQ(0.0f, singular[i]) << i;
    }
    // The argument is a copy: the caller's matrix stays.
    EXPECT_TRUE(SameBits(expected[0], m[0]));
}

TEST(Matrix4x4Bindings, TransposeExchangesRowsAndColumns)
{
    Matrix4x4f m;
    // Sixteen different values, so an element that ends up in the wrong place cannot go unnoticed.
    for (int i = 0; i < 16; ++i)
        m[i] = (float)i;
    const Matrix4x4f t = ZorvaEngine_Matrix4x4_INTERNAL_CALL_Transpose(&m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(r, c), t.Get(c, r));
    // The source is left alone; transposed in place, this element would hold 4.
    EXPECT_EQ(1.0f, m[1]);
}

TEST(Matrix4x4Bindings, TRSScalesTheRotationsColumnsAndPutsTheTranslationInColumn3)
{
    Vector3f position(5, 6, 7), scale(2, 3, 4);
    Quaternionf quarter = AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2.0f);
    const Matrix4x4f m = ZorvaEngine_Matrix4x4_INTERNAL_CALL_TRS(&position, &quarter, &scale);
    // Column 0 is x turned onto y, times 2; column 1 is y turned onto -x, times 3.
    const float expected[16] = { 0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1 };
    // The storage runs column by column, so elements 12 to 14 are the translation 5, 6, 7.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], m[i], 1e-6f) << i;
    // The rotation is used as given, not normalised.
    Quaternionf doubled = quarter * 2.0f;
    // Unit scale leaves the rotation part bare. Doubling makes z = 2 * sqrt(0.5), so z * z = 2 and
    // the first element is 1 - 2 * 2 = -3, where the unit quaternion gives 0.
    Vector3f one(1, 1, 1);
    const Matrix4x4f unnormalised = ZorvaEngine_Matrix4x4_INTERNAL_CALL_TRS(&position, &doubled, &one);
    EXPECT_NEAR(-3.0f, unnormalised.Get(0, 0), 1e-5f);
}

TEST(Matrix4x4Bindings, ProjectionsHaveTheirElements)
{
    // Left, right, bottom, top, near, far: the width is 8, the height 4 and the depth 99.5. The
    // translation is minus the sum of each pair over its difference, for x -(6 - 2) / 8 = -0.5.
    const Matrix4x4f ortho = ZorvaEngine_Matrix4x4_Ortho(-2, 6, -1, 3, 0.5f, 100);
    const float o[16] = { 2.0f / 8.0f, 0, 0, 0, 0, 2.0f / 4.0f, 0, 0, 0, 0, -2.0f / 99.5f, 0,
                          -(4.0f / 8.0f), -(2.0f / 4.0f), -(100.5f / 99.5f), 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(o[i], ortho[i]) << i;

    const Matrix4x4f perspective = ZorvaEngine_Matrix4x4_Perspective(60.0f, 1.5f, 0.3f, 1000.0f);
    // Half of the 60 degree field of view, in radians. Its cotangent k, about 1.732, scales y, and
    // k / 1.5, about 1.155, scales x. Working in doubles keeps the expected values more exact than
    // the floats under test.
    const double h = 30.0 * 3.14159265358979 / 180.0;
    const double k = std::cos(h) / std::sin(h);
    const double p[16] = { k / 1.5, 0, 0, 0, 0, k, 0, 0, 0, 0, 1000.3 / (0.3 - 1000.0), -1, 0, 0,
                           2.0 * 0.3 * 1000.0 / (0.3 - 1000.0), 0 };
    // The tolerance is relative for elements larger than 1 and absolute for the smaller ones, so
    // that a zero can be compared too.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p[i], perspective[i], 1e-5 * std::max(1.0, std::fabs(p[i]))) << i;
}

// ---------------------------------------------------------------- Bounds

TEST(BoundsBindings, ContainsIncludesTheFacesAndLetsNaNThrough)
{
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    const struct
    {
        Vector3f point;
        bool inside;
    } cases[] = {
        { Vector3f(0, 0, 0), true },   { Vector3f(1, 2, 3), true },  { Vector3f(-1, -2, -3), true },
        { Vector3f(1.01f, 0, 0), false }, { Vector3f(0, -2.01f, 0), false }, { Vector3f(kNaN, 0, 0), true },
        { Vector3f(kNaN, 5, 0), false },
    };
    // Points on a face or corner count as inside. A NaN coordinate exceeds no extent, so its axis
    // rejects nothing; with y = 5 against an extent of 2 the other axis still does.
    for (const auto& c : cases)
    {
        Vector3f point = c.point;
        EXPECT_EQ(c.inside, (bool)ZorvaEngine_Bounds_INTERNAL_CALL_Internal_Contains(&box, &point))
            << point.x << "," << point.y << "," << point.z;
    }
    // A flat box holds its centre and nothing else.
    AABB flat(Vector3f(1, 1, 1), Vector3f(0, 0, 0));
    Vector3f centre(1, 1, 1), beside(1, 1, 1.0001f);
    EXPECT_TRUE(ZorvaEngine_Bounds_INTERNAL_CALL_Internal_Contains(&flat, &centre));
    EXPECT_FALSE(ZorvaEngine_Bounds_INTERNAL_CALL_Internal_Contains(&flat, &beside));
}

TEST(BoundsBindings, SquaredDistanceIsZeroInsideAndPerAxisOutside)
{
    AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const struct
    {
        Vector3f point;
        float sqrDistance;
    } cases[] = {
        { Vector3f(3, 0, 0), 4.0f }, { Vector3f(0, -3, 0), 4.0f }, { Vector3f(2, 2, 2), 3.0f },
        { Vector3f(0.5f, 0.5f, -1), 0.0f }, { Vector3f(0, 0, 0), 0.0f },
    };
    // Each axis adds the square of how far the point lies beyond the face: (3, 0, 0) gives 2 * 2 =
    // 4 and (2, 2, 2) gives 1 + 1 + 1 = 3. Small whole numbers are exact in floats, so plain
    // equality will do.
    for (const auto& c : cases)
    {
        Vector3f point = c.point;
        EXPECT_EQ(c.sqrDistance, ZorvaEngine_Bounds_INTERNAL_CALL_Internal_SqrDistance(&unit, &point));
    }
    AABB point(Vector3f(1, 2, 3), Vector3f(0, 0, 0));
    // A box without extent is a point, so this is the ordinary squared distance: 3 * 3 + 4 * 4 =
    // 25.
    Vector3f p(4, 6, 3);
    EXPECT_EQ(25.0f, ZorvaEngine_Bounds_INTERNAL_CALL_Internal_SqrDistance(&point, &p));
}

TEST(BoundsBindings, RayWritesTheEntryDistanceOnAHitOnly)
{
    AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const struct
    {
        const char* what;
        Ray ray;
        bool hit;
        float distance;
    } cases[] = {
        { "from outside", Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), true, 4.0f },
        { "from inside", Ray(Vector3f(0, 0, 0.5f), Vector3f(0, 0, 1)), true, -1.5f },
        { "pointing away", Ray(Vector3f(0, 0, 5), Vector3f(0, 0, 1)), false, 0.0f },
        { "beside", Ray(Vector3f(3, 0, -5), Vector3f(0, 0, 1)), false, 0.0f },
    };
    // The distance is to the face where the ray's line enters the box, z = -1. From -5 that is 4;
    // from 0.5 inside the box it is -1.5, behind the origin but still a hit. A box wholly behind
    // the origin is a miss.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ray ray = c.ray;
        // A value no case expects as a distance; after a miss it must still be there.
        float distance = 77.0f;
        EXPECT_EQ(c.hit, (bool)ZorvaEngine_Bounds_INTERNAL_CALL_Internal_IntersectRay(&ray, &unit, &distance));
        EXPECT_EQ(c.hit ? c.distance : 77.0f, distance);
    }
}

// ---------------------------------------------------------------- Mathf

TEST(MathfBindings, PowersOfTwoOnTheUnsignedBitPattern)
{
    const int kMin = std::numeric_limits<int>::min();
    const int kMax = std::numeric_limits<int>::max();
    const struct
    {
        int value, next, closest;
        bool power;
    } cases[] = {
        { 0, 0, 0, true },          { 1, 1, 1, true },          { 2, 2, 2, true },         { 3, 4, 4, false },
        { 5, 8, 4, false },         { 6, 8, 8, false },         { 8, 8, 8, true },          { 1000, 1024, 1024, false },
        { 1 << 30, 1 << 30, 1 << 30, true }, { (1 << 30) + 1, kMin, 1 << 30, false },       { kMax, kMin, kMin, false },
        { kMin, kMin, kMin, true }, { -5, 0, 0, false },        { -1, 0, 0, false },
    };
    // Negative values count as large unsigned ones. Above 2^30 the next power is 2^31, whose bits
    // are kMin; above 2^31 it does not fit and wraps to 0, as for -5. Zero counts as a power. The
    // closest power goes up at the midpoint: 6 gives 8, 5 gives 4.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.next, ZorvaEngine_Mathf_NextPowerOfTwo(c.value));
        EXPECT_EQ(c.closest, ZorvaEngine_Mathf_ClosestPowerOfTwo(c.value));
        EXPECT_EQ(c.power, (bool)ZorvaEngine_Mathf_IsPowerOfTwo(c.value));
    }
}

TEST(MathfBindings, PerlinNoiseIsTheSameForXAndMinusX)
{
    EXPECT_EQ(ZorvaEngine_Mathf_PerlinNoise(1.5f, 2.0f), ZorvaEngine_Mathf_PerlinNoise(-1.5f, 2.0f));
    EXPECT_EQ(PerlinNoiseNormalized(3.7f, -8.25f), ZorvaEngine_Mathf_PerlinNoise(3.7f, -8.25f));
    // The same call twice: the noise keeps no state between calls that could change the result.
    EXPECT_EQ(ZorvaEngine_Mathf_PerlinNoise(0.3f, 0.6f), ZorvaEngine_Mathf_PerlinNoise(0.3f, 0.6f));
}
}
