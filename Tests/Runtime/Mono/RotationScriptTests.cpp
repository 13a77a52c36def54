/*
 * Checks the rotation and matrix maths of scripts against the engine's native functions or the
 * reference formulas in oracle. A test packs its cases into one flat list of doubles, makes a
 * single probe call, and finds the results of case i from offset i * perCase. Most results are
 * compared bit for bit, so the expected side must repeat the order of operations and the
 * roundings; tolerances serve for properties such as a round trip. Failures raised in the script
 * come back as text through TakeTrace, which SetUp calls first to drop what an earlier test left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

using oracle::M4;
using oracle::V3;
using oracle::V4;

class RotationScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { TakeTrace(); }
};

// Checks one result of a probe against the expected float, bit for bit.
void ExpectSame(float expected, double actual, const std::string& what)
{
    // The probe's double came from a float, so narrowing it gives back the same bits. The message
    // prints the bits too, since two different floats can show the same decimal digits.
    EXPECT_TRUE(oracle::Same(expected, (float)actual))
        << what << ": " << actual << " (bits " << std::hex << oracle::Bits((float)actual) << "), expected " << std::dec
        << expected << " (bits " << std::hex << oracle::Bits(expected) << ")";
}

void ExpectSame(const Quaternionf& q, const std::vector<double>& r, size_t at, const std::string& what)
{
    ExpectSame(q.x, r[at], what + ".x");
    ExpectSame(q.y, r[at + 1], what + ".y");
    ExpectSame(q.z, r[at + 2], what + ".z");
    ExpectSame(q.w, r[at + 3], what + ".w");
}

void ExpectSame(const Vector3f& v, const std::vector<double>& r, size_t at, const std::string& what)
{
    ExpectSame(v.x, r[at], what + ".x");
    ExpectSame(v.y, r[at + 1], what + ".y");
    ExpectSame(v.z, r[at + 2], what + ".z");
}

// Elements are compared by combined index, row + 4 * column, so a probe must return a matrix
// column by column.
void ExpectSame(const Matrix4x4f& m, const std::vector<double>& r, size_t at, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        ExpectSame(m[i], r[at + i], what + "[" + std::to_string(i) + "]");
}

// The product of two floats is exact in a double (24 + 24 bits fit into 53), so only the narrowing
// to float rounds. An angle of 1.5707964 comes out as about 90.
Vector3f Degrees(const Vector3f& radians)
{
    return Vector3f(oracle::R((double)radians.x * 57.2957802f), oracle::R((double)radians.y * 57.2957802f),
                    oracle::R((double)radians.z * 57.2957802f));
}

Vector3f Radians(const Vector3f& degrees)
{
    return Vector3f(oracle::R((double)degrees.x * 0.0174532924f), oracle::R((double)degrees.y * 0.0174532924f),
                    oracle::R((double)degrees.z * 0.0174532924f));
}

// Euler angles in degrees through the native conversions, over a grid and
// on both sides of the 0.999 pitch threshold, where z is given up to y.
TEST_F(RotationScriptTest, EulerDegreesRoundTripThroughTheNativeConversions)
{
    // The grid gives 8 * 5 * 4 = 160 angles, and the pitches below add 8. The sine of 87.4 degrees
    // is about 0.99897 and that of 87.5 about 0.99905, so these two sit just on either side of the
    // threshold.
    std::vector<Vector3f> angles;
    for (float x : { -170.0f, -90.0f, -45.0f, 0.0f, 10.0f, 60.0f, 135.0f, 359.0f })
        for (float y : { -120.0f, 0.0f, 30.0f, 90.0f, 200.0f })
            for (float z : { -10.0f, 0.0f, 45.0f, 300.0f })
                angles.push_back(Vector3f(x, y, z));
    for (float x : { 87.0f, 87.4f, 87.5f, 88.0f, -87.0f, -87.4f, -87.5f, -88.0f })
        angles.push_back(Vector3f(x, 25.0f, 40.0f));
    std::vector<double> arguments;
    for (const Vector3f& a : angles)
        arguments.insert(arguments.end(), { a.x, a.y, a.z });
    const std::vector<double> r = CallProbe("RotationProbe", "Euler", arguments);
    // The 22 values are two quaternions, the angles in degrees and in radians, then two more
    // quaternions: 4 + 4 + 3 + 3 + 4 + 4.
    const size_t perCase = 22;
    ASSERT_EQ(angles.size() * perCase, r.size());
    for (size_t i = 0; i < angles.size(); ++i)
    {
        SCOPED_TRACE(::testing::Message() << angles[i].x << ", " << angles[i].y << ", " << angles[i].z);
        const size_t o = i * perCase;
        const Quaternionf q = EulerToQuaternion(Radians(angles[i]));
        ExpectSame(q, r, o, "FromEulerDegrees");
        ExpectSame(q, r, o + 4, "FromEulerDegrees(Vector3)");
        // The expected angles are taken from the normalised quaternion; leaving this step out
        // could change their last bits.
        const Vector3f radians = QuaternionToEuler(QuaternionNormalizeSafe(q));
        ExpectSame(Degrees(radians), r, o + 8, "eulerDegrees");
        ExpectSame(radians, r, o + 11, "ToEulerRadians");
        const Quaternionf again = EulerToQuaternion(radians);
        ExpectSame(again, r, o + 14, "FromEulerRadians");
        ExpectSame(q, r, o + 18, "set eulerDegrees");
        // The angles back give the same rotation (or its negation); within
        // 0.999 of straight up or down the pitch becomes a quarter turn and
        // the roll goes to the yaw, so the rotation comes back only near.
        const float pitch = std::fabs(std::asin(-QuaternionToMatrix3x3(q).Get(1, 2)));
        if (std::sin(pitch) < 0.999f)
        {
            // The absolute value is taken because q and -q are the same rotation, with a dot
            // product of -1.
            EXPECT_NEAR(1.0f, std::fabs(Dot(q, again)), 1e-4f);
        }
        else
        {
            // A steep downward pitch such as -88 becomes -90, which reads as 270 once brought into
            // the range from 0 to 360.
            EXPECT_TRUE(std::fabs(r[o + 8] - 90.0) < 1e-4 || std::fabs(r[o + 8] - 270.0) < 1e-4) << r[o + 8];
            EXPECT_EQ(0.0, r[o + 10]);
            EXPECT_GT(std::fabs(Dot(q, again)), 0.999f);
        }
        // Angles are brought up to positive values, but one just below zero may stay negative,
        // hence a lower bound slightly under 0. The upper bound of 360 is strict.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(r[o + 8 + k], -0.0057 - 1e-4);
            EXPECT_LT(r[o + 8 + k], 360.0);
        }
    }
}

Quaternionf FromDoubles(const std::vector<double>& r, size_t at)
{
    return Quaternionf((float)r[at], (float)r[at + 1], (float)r[at + 2], (float)r[at + 3]);
}

TEST_F(RotationScriptTest, ProductsAndRotatedVectorsFollowTheirFormulasBitForBit)
{
    // A case is 11 floats: the left quaternion, the right quaternion and the point to rotate. The
    // checks at the end address the first five by position, so new cases belong after them.
    std::vector<std::vector<float>> cases = {
        { 0, 0, 0, 1, 0.1f, 0.2f, 0.3f, 0.9f, 1, 2, 3 },           // identity on the left
        { 0, std::sqrt(0.5f), 0, std::sqrt(0.5f), 0, 0, 0, 1, 0, 0, 1 }, // a quarter turn about y
        { 1, 2, 3, 4, -4, 3, -2, 1, 0.5f, -0.25f, 8 },                // not unit length
        { 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1, 1, 1 },                    // short: unequal to itself
        { kNaN, 0, 0, 1, kNaN, 0, 0, 1, 1, 0, 0 },
    };
    std::mt19937 engine(103);
    std::uniform_real_distribution<float> range(-1.0f, 1.0f);
    // The random quaternions are not normalised, so the formulas are also compared where the
    // length is not 1. The point's coordinates reach 20 in size.
    for (int i = 0; i < 30; ++i)
    {
        std::vector<float> c;
        for (int k = 0; k < 11; ++k)
            c.push_back(range(engine) * (k >= 8 ? 20.0f : 1.0f));
        cases.push_back(c);
    }
    std::vector<double> arguments;
    for (const auto& c : cases)
        arguments.insert(arguments.end(), c.begin(), c.end());
    const std::vector<double> r = CallProbe("RotationProbe", "Products", arguments);
    // The 14 values are the product (4), the rotated point (3), the dot product, two angles, the
    // results of equality and inequality, Equals and the hash.
    const size_t perCase = 14;
    ASSERT_EQ(cases.size() * perCase, r.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const V4 l = { { c[0], c[1], c[2], c[3] } }, rq = { { c[4], c[5], c[6], c[7] } };
        const V3 p = { { c[8], c[9], c[10] } };
        const size_t o = i * perCase;
        const V4 product = oracle::QuaternionProduct(l, rq);
        const V3 rotated = oracle::RotateVector(l, p);
        for (int k = 0; k < 4; ++k)
            ExpectSame(product[k], r[o + k], "product");
        for (int k = 0; k < 3; ++k)
            ExpectSame(rotated[k], r[o + 4 + k], "rotated");
        const float dot = oracle::Dot(l, rq);
        ExpectSame(dot, r[o + 7], "dot");
        ExpectSame(oracle::QuaternionAngleDegrees(l, rq), r[o + 8], "angle");
        ExpectSame(oracle::QuaternionAngleDegrees(l, -l), r[o + 9], "angle to -q");
        // Equality and inequality are derived separately from the dot product, not as opposites,
        // because with NaN both comparisons are false. For the short quaternion the dot product is
        // 0.5 * 0.5 = 0.25, which makes it unequal to itself.
        EXPECT_EQ(dot > 0.999999f ? 1.0 : 0.0, r[o + 10]);
        EXPECT_EQ(dot <= 0.999999f ? 1.0 : 0.0, r[o + 11]);
        EXPECT_EQ(oracle::Equals(l, rq) ? 1.0 : 0.0, r[o + 12]);
        EXPECT_EQ((double)oracle::Hash(l), r[o + 13]);
    }
    // The identity leaves the rotation as it is; a quarter turn about y takes z to x.
    EXPECT_EQ(std::vector<double>(arguments.begin() + 4, arguments.begin() + 8), std::vector<double>(r.begin(), r.begin() + 4));
    // This is the second case: its point (0, 0, 1) becomes (1, 0, 0), so x reads 1 and z reads 0.
    EXPECT_NEAR(1.0, r[perCase + 4], 1e-6);
    EXPECT_NEAR(0.0, r[perCase + 6], 1e-6);
    // A unit q and -q are 0 degrees apart (within the rounding of their dot
    // product); a short quaternion is unequal to itself, yet Equals it.
    EXPECT_NEAR(0.0, r[perCase + 9], 0.05);
    const size_t s = 3 * perCase;
    EXPECT_EQ(0.0, r[s + 10]);
    EXPECT_EQ(1.0, r[s + 12]);
    // NaN: neither equal nor unequal.
    EXPECT_EQ(0.0, r[4 * perCase + 10]);
    EXPECT_EQ(0.0, r[4 * perCase + 11]);
    EXPECT_EQ(1.0, r[4 * perCase + 12]);
}

TEST_F(RotationScriptTest, InterpolationsAreTheEnginesWithClampingAndTheShorterArc)
{
    // The dot product of a and b is about 0.41, an angle of some 131 degrees between them. It is
    // positive, so it takes -b to reach the branch for the shorter arc.
    const Quaternionf a = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.3f);
    const Quaternionf b = AxisAngleToQuaternion(NormalizeVector3(Vector3f(1, 1, 0)), 2.5f);
    const Quaternionf near = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.31f);
    const struct
    {
        Quaternionf from, to;
        float t, maxDegrees;
    } cases[] = {
        { a, b, 0.25f, 10.0f },  { a, -b, 0.25f, 10.0f }, { a, b, 2.0f, 1000.0f }, { a, -b, 2.0f, 1000.0f },
        { a, b, -1.0f, -20.0f }, { a, near, 0.5f, 0.1f }, { a, a, 0.5f, 5.0f },
    };
    std::vector<double> arguments;
    for (const auto& c : cases)
        arguments.insert(arguments.end(), { c.from.x, c.from.y, c.from.z, c.from.w, c.to.x, c.to.y, c.to.z, c.to.w, c.t, c.maxDegrees });
    const std::vector<double> r = CallProbe("RotationProbe", "Interpolations", arguments);
    // The 16 values are four quaternions: the clamped slerp, the clamped lerp, the unclamped slerp
    // and the limited step.
    ASSERT_EQ(std::size(cases) * 16, r.size());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i);
        const float clamped = std::min(std::max(c.t, 0.0f), 1.0f);
        ExpectSame(SlerpQuaternion(c.from, c.to, clamped), r, i * 16, "Slerp");
        ExpectSame(QuaternionLerpNormalized(c.from, c.to, clamped), r, i * 16 + 4, "Lerp");
        ExpectSame(SlerpQuaternion(c.from, c.to, c.t), r, i * 16 + 8, "UnclampedSlerp");
        const V4 from = { { c.from.x, c.from.y, c.from.z, c.from.w } }, to = { { c.to.x, c.to.y, c.to.z, c.to.w } };
        // The limit in degrees becomes a fraction of the whole angle: 10 degrees of about 131 is a
        // step of 0.076. The cap at 1 stops a limit of 1000 at the target, and also covers equal
        // quaternions, whose angle is zero or nearly so. A limit of -20 gives a negative step,
        // which turns away from the target.
        const float step = oracle::Min(1.0f, oracle::R((double)c.maxDegrees / oracle::QuaternionAngleDegrees(from, to)));
        ExpectSame(SlerpQuaternion(c.from, c.to, step), r, i * 16 + 12, "RotateTowards");
    }
    // t = 2 ends at the target, negated for a negative dot product; a step at
    // least the angle ends there too.
    const Quaternionf endSlerp = FromDoubles(r, 3 * 16), endLerp = FromDoubles(r, 3 * 16 + 4), endTowards = FromDoubles(r, 3 * 16 + 12);
    EXPECT_NEAR(1.0f, Dot(b, endSlerp), 1e-5f);
    EXPECT_NEAR(1.0f, Dot(b, endLerp), 1e-5f);
    EXPECT_NEAR(1.0f, Dot(b, endTowards), 1e-5f);
    EXPECT_GT(std::fabs(Dot(b, FromDoubles(r, 2 * 16 + 8)) - 1.0f), 1e-3f); // unclamped goes beyond
}

TEST_F(RotationScriptTest, AxisAndDirectionConstructionsAreTheEngines)
{
    // The same number is used once as degrees and once as radians, so 90 also stands for 90
    // radians. Axes of other lengths than 1 are included on purpose of the division by length
    // below, and the zero axis for the case where that division is impossible.
    const struct
    {
        Vector3f axis;
        float angle;
    } cases[] = {
        { Vector3f(0, 0, 2), 90.0f },  { Vector3f(1, 2, 3), -33.0f }, { Vector3f(0, 0, 0), 90.0f },
        { Vector3f(0, 1, 0), 360.0f }, { Vector3f(0, 3, 0), 0.0f },  { Vector3f(-1, 0.5f, 0.25f), 181.0f },
    };
    std::vector<double> arguments;
    for (const auto& c : cases)
        arguments.insert(arguments.end(), { c.axis.x, c.axis.y, c.axis.z, c.angle });
    // The capture has to exist before the probe runs, or the messages about the zero view would be
    // missed.
    LogCapture log;
    const std::vector<double> r = CallProbe("RotationProbe", "Axes", arguments);
    const size_t perCase = 32;
    ASSERT_EQ(std::size(cases) * perCase, r.size());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const size_t o = i * perCase;
        const float length = Magnitude(c.axis);
        // The conversion keeps this order of operations, 90 / 360 * 2 * 3.1415927, because a
        // single multiplication by 0.0174532924f could round differently and fail the bit
        // comparison.
        const Quaternionf degrees = length > 1e-6f ? AxisAngleToQuaternion(c.axis / length, c.angle / 360.0f * 2.0f * 3.1415927f)
                                                   : Quaternionf::identity;
        const Quaternionf radians = length > 1e-6f ? AxisAngleToQuaternion(c.axis / length, c.angle) : Quaternionf::identity;
        ExpectSame(degrees, r, o, "AngleAxis");
        ExpectSame(radians, r, o + 4, "AxisAngle");
        const Quaternionf n = QuaternionNormalizeSafe(degrees);
        const float angle = 2.0f * std::acos(n.w);
        // The vector part is the axis times the sine of half the angle, and that sine is sqrt(1 -
        // w * w). At angle 0 it would be a division by zero, so the x axis is expected instead:
        // the case with axis (0, 3, 0) and angle 0 gives (1, 0, 0), not y.
        const Vector3f axis = std::fabs(angle) < 1e-6f ? Vector3f(1, 0, 0) : Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
        ExpectSame(oracle::R((double)angle * 57.2957802f), r[o + 8], "ToAngleAxis angle");
        ExpectSame(axis, r, o + 9, "ToAngleAxis axis");
        ExpectSame(axis, r, o + 12, "ToAxisAngleRadians axis");
        ExpectSame(angle, r[o + 15], "ToAxisAngleRadians angle");
        ExpectSame(QuaternionConjugate(degrees), r, o + 16, "Inverse");
        ExpectSame(FromToRotationQuaternion(c.axis, Vector3f(1, 2, 3)), r, o + 20, "FromToRotation");
        Quaternionf look = Quaternionf::identity;
        // A view parallel to the up vector, such as (0, 3, 0), leaves no sideways direction to
        // build a frame from. Where the native call fails, the expected result is the turn that
        // takes z onto the view. The length test keeps the zero view out, which cannot be
        // normalised.
        if (!LookRotationToQuaternion(c.axis, Vector3f(0, 1, 0), &look) && length > 1e-5f)
        {
            Matrix3x3f turn;
            turn.SetFromToRotation(Vector3f(0, 0, 1), c.axis / length);
            look = MatrixToQuaternion(turn);
        }
        ExpectSame(look, r, o + 24, "LookRotation");
    }
    // The zero axis: AngleAxis gives the identity, and its angle back is 0 about x.
    EXPECT_EQ(std::vector<double>({ 0, 0, 0, 1 }), std::vector<double>(r.begin() + 2 * perCase, r.begin() + 2 * perCase + 4));
    EXPECT_EQ(std::vector<double>({ 0, 1, 0, 0 }), std::vector<double>(r.begin() + 2 * perCase + 8, r.begin() + 2 * perCase + 12));
    // The zero view is logged once for each look rotation of it.
    const std::vector<CapturedLogEntry> entries = log.Entries();
    // A count of exactly two also shows that the five other axes log nothing, even where the
    // fallback above is used.
    ASSERT_EQ(2u, entries.size());
    for (const CapturedLogEntry& entry : entries)
    {
        EXPECT_EQ("Look rotation viewing vector is zero", entry.message);
        EXPECT_EQ("Runtime/ExportGenerated/iPhonePlayer-armv7/Math", entry.file);
        EXPECT_EQ(38, entry.line);
        EXPECT_EQ(kLogModeLog, entry.mode);
    }
}

TEST_F(RotationScriptTest, MembersOnAVariableAndTheIndexer)
{
    const std::vector<double> r = CallProbe("RotationProbe", "QuaternionMembers", {});
    // The 42 values are eight quaternions, two sets of Euler angles and a last group of four: 32 +
    // 6 + 4.
    ASSERT_EQ(42u, r.size());
    EXPECT_EQ(std::vector<double>({ 0, 0, 0, 1 }), std::vector<double>(r.begin(), r.begin() + 4));
    ExpectSame(FromToRotationQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0)), r, 4, "SetFromToRotation");
    Quaternionf look;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &look));
    ExpectSame(look, r, 8, "SetLookRotation");
    // The same view is used with another up vector, so a probe that ignored its up argument would
    // return the earlier rotation and fail.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 0, 1), &look));
    ExpectSame(look, r, 12, "SetLookRotation with up");
    ExpectSame(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.0f), r, 16, "SetAxisAngle");
    const Quaternionf euler = EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f));
    ExpectSame(euler, r, 20, "SetFromEulerRadians");
    ExpectSame(euler, r, 24, "SetFromEulerRadiansAlias");
    ExpectSame(euler, r, 28, "FromEulerRadiansAlias");
    ExpectSame(QuaternionToEuler(QuaternionNormalizeSafe(euler)), r, 32, "ToEulerRadiansAlias");
    ExpectSame(QuaternionToEuler(QuaternionNormalizeSafe(euler)), r, 35, "ToEulerRadians");
    EXPECT_EQ(5.0, r[38]);
    EXPECT_EQ(6.0, r[41]);
    // The indices just outside 0 to 3 raise on both sides, and the trace confirms that the failed
    // write changed nothing. Entries are joined with a bar.
    EXPECT_EQ("Quaternion[-1]: Invalid Quaternion index.|not written: True|Quaternion[4]: Invalid Quaternion index.|"
              "not written: True",
              TakeTrace());
}

// C++ leaves the order in which arguments are evaluated open, so one seed may give different
// matrices with different compilers. Expected values must therefore be computed from the matrix
// itself and not stored as numbers.
Matrix4x4f RandomTRS(std::mt19937& engine)
{
    std::uniform_real_distribution<float> range(-3.0f, 3.0f);
    // The small offset in z keeps the vector from being zero if all three draws are, as a zero
    // vector has no direction.
    const Vector3f axis = NormalizeVector3(Vector3f(range(engine), range(engine), range(engine)) + Vector3f(0, 0, 0.01f));
    Matrix4x4f m;
    // The scales lie between 0.5 and 3.5, so they never reach zero and the matrices stay
    // invertible.
    m.SetTRS(Vector3f(range(engine), range(engine), range(engine)), AxisAngleToQuaternion(axis, range(engine)),
             Vector3f(0.5f + std::fabs(range(engine)), 0.5f + std::fabs(range(engine)), 0.5f + std::fabs(range(engine))));
    return m;
}

M4 ToOracle(const Matrix4x4f& m)
{
    M4 o;
    for (int i = 0; i < 16; ++i)
        o.e[i] = m[i];
    return o;
}

TEST_F(RotationScriptTest, MatrixProductsAndTransformsOfRandomTRSMatrices)
{
    std::mt19937 engine(111);
    std::uniform_real_distribution<float> range(-5.0f, 5.0f);
    std::vector<Matrix4x4f> matrices;
    std::vector<double> arguments;
    Matrix4x4f singular;
    // The value depends on the row alone, so the four columns are all (-1, 0, 1, 2) and the
    // determinant is 0.
    for (int i = 0; i < 16; ++i)
        singular[i] = (float)(i % 4) - 1.0f;
    // The tolerance of isIdentity is 1e-5. An offset of 0.000009 falls inside it and one of
    // 0.00002 outside.
    Matrix4x4f nearIdentity = IdentityMatrix4x4;
    nearIdentity[6] += 0.000009f;
    Matrix4x4f offIdentity = IdentityMatrix4x4;
    offIdentity[6] += 0.00002f;
    // The order matters: the checks at the end find these pairs and the one added next as cases 0
    // to 3, and the random pairs begin at 4.
    std::vector<std::pair<Matrix4x4f, Matrix4x4f>> pairs = {
        { singular, IdentityMatrix4x4 }, { nearIdentity, IdentityMatrix4x4 }, { offIdentity, IdentityMatrix4x4 },
    };
    Matrix4x4f slightly = IdentityMatrix4x4;
    slightly[5] += 1e-6f;
    pairs.push_back({ IdentityMatrix4x4, slightly });
    for (int i = 0; i < 20; ++i)
        pairs.push_back({ RandomTRS(engine), RandomTRS(engine) });
    // A pair takes 16 + 16 + 7 = 39 arguments: two matrices, a point of three numbers and a vector
    // of four. The reading loop uses the same 39 and the offset 32.
    for (const auto& p : pairs)
    {
        for (int k = 0; k < 16; ++k)
            arguments.push_back(p.first[k]);
        for (int k = 0; k < 16; ++k)
            arguments.push_back(p.second[k]);
        for (int k = 0; k < 7; ++k)
            arguments.push_back(range(engine));
    }
    const std::vector<double> r = CallProbe("RotationProbe", "MatrixOps", arguments);
    // The sum is 83, in the order the probe returns its values: product, point, affine point,
    // direction, vector, four comparison and hash values, inverse, transpose, two flags, and the
    // inverse again.
    const size_t perCase = 16 + 3 + 3 + 3 + 4 + 4 + 16 + 16 + 1 + 1 + 16;
    ASSERT_EQ(pairs.size() * perCase, r.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Matrix4x4f& a = pairs[i].first;
        const Matrix4x4f& b = pairs[i].second;
        const double* extra = &arguments[i * 39 + 32];
        const V3 point = { { (float)extra[0], (float)extra[1], (float)extra[2] } };
        const V4 v = { { (float)extra[3], (float)extra[4], (float)extra[5], (float)extra[6] } };
        const size_t o = i * perCase;
        const M4 product = oracle::Multiply(ToOracle(a), ToOracle(b));
        for (int k = 0; k < 16; ++k)
            ExpectSame(product.e[k], r[o + k], "product");
        // Beside the engine's own product, within the rounding of its float sums.
        Matrix4x4f native;
        MultiplyMatrices4x4(&a, &b, &native);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(native[k], r[o + k], 1e-5 * (1.0 + std::fabs(native[k])));
        const V3 transformed = oracle::MultiplyPoint(ToOracle(a), point);
        for (int k = 0; k < 3; ++k)
            ExpectSame(transformed[k], r[o + 16 + k], "MultiplyPoint");
        Vector3f projected;
        // The projection divides by a w that can be near zero and reports failure through its
        // return value, so its result is used only on success.
        if (a.ProjectPoint3(Vector3f(point[0], point[1], point[2]), projected))
        {
            EXPECT_NEAR(projected.x, r[o + 16], 1e-4 * (1.0 + std::fabs(projected.x)));
        }
        const V3 affine = oracle::MultiplyPointAffine(ToOracle(a), point);
        const V3 direction = oracle::MultiplyVector(ToOracle(a), point);
        const V4 v4 = oracle::MultiplyVector4(ToOracle(a), v);
        for (int k = 0; k < 3; ++k)
        {
            ExpectSame(affine[k], r[o + 19 + k], "MultiplyPointAffine");
            ExpectSame(direction[k], r[o + 22 + k], "MultiplyVector");
        }
        for (int k = 0; k < 4; ++k)
            ExpectSame(v4[k], r[o + 25 + k], "MultiplyVector4");
        EXPECT_EQ(oracle::ApproximatelyEqual(ToOracle(a), ToOracle(b)) ? 1.0 : 0.0, r[o + 29]);
        EXPECT_EQ(oracle::ApproximatelyEqual(ToOracle(a), ToOracle(b)) ? 0.0 : 1.0, r[o + 30]);
        EXPECT_EQ(oracle::Equals(ToOracle(a), ToOracle(b)) ? 1.0 : 0.0, r[o + 31]);
        EXPECT_EQ((double)oracle::Hash(ToOracle(a)), r[o + 32]);
        Matrix4x4f inverse;
        // The inverse is compared even when the inversion fails, since what is left in the output
        // is part of the expected behaviour. The same matrix is checked again at offset 67 for the
        // form that also returns a flag.
        const bool invertible = InvertMatrix4x4(a, inverse);
        ExpectSame(inverse, r, o + 33, "inverse");
        Matrix4x4f transposed = a;
        transposed.Transpose();
        ExpectSame(transposed, r, o + 49, "transpose");
        EXPECT_EQ(a.IsIdentity(1e-5f) ? 1.0 : 0.0, r[o + 65]);
        EXPECT_EQ(invertible ? 1.0 : 0.0, r[o + 66]);
        ExpectSame(inverse, r, o + 67, "Invert");
        // The multiplication back is limited to the random pairs, because case 0 has no inverse.
        if (i >= 4)
        {
            // The inverse times the original is the identity within rounding.
            Matrix4x4f managedInverse;
            for (int k = 0; k < 16; ++k)
                managedInverse[k] = (float)r[o + 33 + k];
            Matrix4x4f back;
            MultiplyMatrices4x4(&managedInverse, &a, &back);
            EXPECT_TRUE(CompareApproximately(back, IdentityMatrix4x4, 1e-4f));
        }
    }
    // The singular matrix: not invertible, and what the inversion leaves (zeros).
    EXPECT_EQ(0.0, r[66]);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(0.0, r[33 + k]);
    // isIdentity on both sides of its tolerance; 1e-6 apart is equal but not Equals.
    EXPECT_EQ(1.0, r[perCase + 65]);
    EXPECT_EQ(0.0, r[2 * perCase + 65]);
    EXPECT_EQ(1.0, r[3 * perCase + 29]);
    EXPECT_EQ(0.0, r[3 * perCase + 31]);
}

TEST_F(RotationScriptTest, TRSAndTheProjectionsAreTheEngines)
{
    // The second quaternion has a squared length of 0.04 + 0.16 + 0.01 + 0.81 = 1.02, so
    // normalising it on only one side would show in the bits.
    const struct
    {
        Vector3f t;
        Quaternionf q;
        Vector3f s;
    } cases[] = {
        { Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f), Vector3f(2, 3, 4) },
        { Vector3f(-5, 0.5f, 9), Quaternionf(0.2f, 0.4f, -0.1f, 0.9f), Vector3f(1, 1, 1) },
        { Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 2), Vector3f(-1, 0.5f, 1) }, // not normalised
    };
    std::vector<double> arguments;
    for (const auto& c : cases)
        arguments.insert(arguments.end(), { c.t.x, c.t.y, c.t.z, c.q.x, c.q.y, c.q.z, c.q.w, c.s.x, c.s.y, c.s.z });
    const std::vector<double> r = CallProbe("RotationProbe", "TRS", arguments);
    ASSERT_EQ(std::size(cases) * 17, r.size());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Matrix4x4f m;
        m.SetTRS(cases[i].t, cases[i].q, cases[i].s);
        ExpectSame(m, r, i * 17, "TRS " + std::to_string(i));
        EXPECT_EQ(1.0, r[i * 17 + 16]);
    }
    const std::vector<double> p = CallProbe("RotationProbe", "Projections", { -2, 6, -1, 3, 0.5, 100, 60, 1.5, 0.3, 1000 });
    ASSERT_EQ(32u, p.size());
    Matrix4x4f ortho, perspective;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 100);
    perspective.SetPerspective(60, 1.5f, 0.3f, 1000);
    ExpectSame(ortho, p, 0, "Ortho");
    ExpectSame(perspective, p, 16, "Perspective");
    // Worked by hand from the bounds -2 and 6: the x scale is 2 / (6 + 2) = 0.25 and the x offset
    // is -(6 - 2) / 8 = -0.5, at index 12, row 0 of the last column.
    EXPECT_FLOAT_EQ(0.25f, (float)p[0]);
    EXPECT_FLOAT_EQ(-0.5f, (float)p[12]);
    // Index 11 is row 3, column 2. With -1 there and 0 at index 15, w becomes -z, so the view
    // looks along negative z.
    EXPECT_EQ(-1.0, p[16 + 11]);
    EXPECT_EQ(0.0, p[16 + 15]);
}

TEST_F(RotationScriptTest, MatrixElementsByCombinedIndexAndIndexFailuresThatChangeNothing)
{
    const std::vector<double> r = CallProbe("RotationProbe", "MatrixAccess", {});
    // In order: three indices, a column, a row, four matrices and a final group of three, 78
    // values in all.
    ASSERT_EQ(3u + 4 + 4 + 16 + 16 + 16 + 16 + 3, r.size());
    // (1, 2) is index 9, (4, 0) index 4, (-1, 1) index 3.
    EXPECT_EQ(std::vector<double>({ 9, 4, 3 }), std::vector<double>(r.begin(), r.begin() + 3));
    // The elements of this matrix equal their combined index, so column 2 reads 8 to 11, and row 1
    // reads 1, 5, 9, 13 in steps of four.
    EXPECT_EQ(std::vector<double>({ 8, 9, 10, 11 }), std::vector<double>(r.begin() + 3, r.begin() + 7));
    EXPECT_EQ(std::vector<double>({ 1, 5, 9, 13 }), std::vector<double>(r.begin() + 7, r.begin() + 11));
    // Row 0 holds 10, 20, 30, 40 at indices 0, 4, 8 and 12, and the last column holds 40, -2, -3,
    // -4. Element 12 belongs to both.
    EXPECT_EQ(std::vector<double>({ 10, 1, 2, 3, 20, 5, 6, 7, 30, 9, 10, 11, 40, -2, -3, -4 }),
              std::vector<double>(r.begin() + 11, r.begin() + 27));
    EXPECT_EQ(std::vector<double>({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }),
              std::vector<double>(r.begin() + 27, r.begin() + 43));
    EXPECT_EQ(std::vector<double>(16, 0.0), std::vector<double>(r.begin() + 43, r.begin() + 59));
    EXPECT_EQ(std::vector<double>({ 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1 }),
              std::vector<double>(r.begin() + 59, r.begin() + 75));
    EXPECT_EQ(std::vector<double>({ 2, 3, 4 }), std::vector<double>(r.begin() + 75, r.end()));
    // A row or column index out of 0-3 raises before anything is written.
    const std::string failed = ": Invalid matrix index. unchanged: True";
    // Access by row and column checks only the combined index. (4, 0) gives 4 and is accepted
    // above, while [0, 4] gives 16 and fails like [16].
    EXPECT_EQ("SetRow(4)" + failed + "|SetRow(-1)" + failed + "|SetColumn(4)" + failed + "|SetColumn(-1)" + failed +
                  "|GetRow(4)" + failed + "|GetColumn(-1)" + failed + "|[16]" + failed + "|[-1]" + failed + "|[0, 4]" + failed,
              TakeTrace());
}
}
