// The vectorised forms of the inverse, the quaternion product, rotation by a
// quaternion and the point-array transform must give exactly what the plain
// scalar formulas give, evaluated in their written order: the references
// below are those formulas. SSE2 has no fused multiply-add, so every finite
// result, and every zero's sign, must agree bit for bit (a NaN must stay a
// NaN; its payload is not compared). Inputs mix ordinary values with the ones
// that decide branches and signs: small integers (ties between pivots, exact
// zeros after elimination), signed zeros, denormals, huge values, infinities
// and NaNs.
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{
// ---------------------------------------------------------------------------
// Scalar references

// Gauss-Jordan elimination with partial pivoting on four rows of eight.
// The pivot comparison can be made non-strict, to show that the inputs below
// reach ties. (Skipping the identity-half columns where the pivot row holds
// 0 changes nothing but NaN payloads: those entries are never -0, and a NaN
// multiplier turns every output into a NaN either way.)
struct EliminationRules
{
    bool strictPivotComparison = true; // ties keep the upper row
};

bool ReferenceInvert(const float in[16], float out[16], EliminationRules rules = EliminationRules())
{
    float wtmp[4][8];
    float* r0 = wtmp[0];
    float* r1 = wtmp[1];
    float* r2 = wtmp[2];
    float* r3 = wtmp[3];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
        {
            wtmp[i][j] = in[j * 4 + i];
            wtmp[i][4 + j] = i == j ? 1.0f : 0.0f;
        }
    auto larger = [&](float a, float b) {
        return rules.strictPivotComparison ? std::fabs(a) > std::fabs(b) : std::fabs(a) >= std::fabs(b);
    };
    auto fail = [&] {
        for (int i = 0; i < 16; i++)
            out[i] = 0.0f;
        return false;
    };

    if (larger(r3[0], r2[0])) std::swap(r3, r2);
    if (larger(r2[0], r1[0])) std::swap(r2, r1);
    if (larger(r1[0], r0[0])) std::swap(r1, r0);
    if (r0[0] == 0.0f)
        return fail();
    float m1 = r1[0] / r0[0], m2 = r2[0] / r0[0], m3 = r3[0] / r0[0];
    for (int j = 1; j < 8; j++)
    {
        float s = r0[j];
        if (j < 4 || s != 0.0f)
        {
            r1[j] = r1[j] - m1 * s;
            r2[j] = r2[j] - m2 * s;
            r3[j] = r3[j] - m3 * s;
        }
    }

    if (larger(r3[1], r2[1])) std::swap(r3, r2);
    if (larger(r2[1], r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();
    m2 = r2[1] / r1[1];
    m3 = r3[1] / r1[1];
    for (int j = 2; j < 8; j++)
    {
        float s = r1[j];
        if (j < 4 || s != 0.0f)
        {
            r2[j] = r2[j] - m2 * s;
            r3[j] = r3[j] - m3 * s;
        }
    }

    if (larger(r3[2], r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    m3 = r3[2] / r2[2];
    for (int j = 3; j < 8; j++)
        r3[j] = r3[j] - m3 * r2[j];
    if (r3[3] == 0.0f)
        return fail();

    for (int j = 4; j < 8; j++)
    {
        r3[j] = r3[j] * (1.0f / r3[3]);
        r2[j] = (1.0f / r2[2]) * (r2[j] - r3[j] * r2[3]);
        r1[j] = r1[j] - r3[j] * r1[3];
        r0[j] = r0[j] - r3[j] * r0[3];
        r1[j] = (1.0f / r1[1]) * (r1[j] - r2[j] * r1[2]);
        r0[j] = r0[j] - r2[j] * r0[2];
        r0[j] = (1.0f / r0[0]) * (r0[j] - r1[j] * r0[1]);
    }
    float* rows[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 4; c++)
            out[c * 4 + i] = rows[i][4 + c];
    return true;
}

Quaternionf ReferenceProduct(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y,
                       ((a.w * b.y + a.y * b.w) + a.z * b.x) - a.x * b.z,
                       ((a.w * b.z + a.z * b.w) + a.x * b.y) - a.y * b.x,
                       ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z);
}

// The rotation matrix of q applied to v, row by row.
Vector3f ReferenceRotate(const Quaternionf& q, const Vector3f& v)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float m00 = 1.0f - (q.y * y2 + q.z * z2), m01 = q.x * y2 - q.w * z2, m02 = q.x * z2 + q.w * y2;
    const float m10 = q.x * y2 + q.w * z2, m11 = 1.0f - (q.z * z2 + q.x * x2), m12 = q.y * z2 - q.w * x2;
    const float m20 = q.x * z2 - q.w * y2, m21 = q.y * z2 + q.w * x2, m22 = 1.0f - (q.y * y2 + q.x * x2);
    return Vector3f((m00 * v.x + m01 * v.y) + m02 * v.z, (m10 * v.x + m11 * v.y) + m12 * v.z,
                    (m20 * v.x + m21 * v.y) + m22 * v.z);
}

Vector3f ReferencePoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(((m[0] * p.x + m[4] * p.y) + m[8] * p.z) + m[12], ((m[1] * p.x + m[5] * p.y) + m[9] * p.z) + m[13],
                    ((m[2] * p.x + m[6] * p.y) + m[10] * p.z) + m[14]);
}

// ---------------------------------------------------------------------------
// Comparison and inputs

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

bool SameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return Bits(a) == Bits(b);
}

bool SameFloatsQuietly(const float* a, const float* b, int count)
{
    for (int i = 0; i < count; i++)
        if (!SameFloat(a[i], b[i]))
            return false;
    return true;
}

::testing::AssertionResult SameFloats(const float* expected, const float* actual, int count)
{
    for (int i = 0; i < count; i++)
        if (!SameFloat(expected[i], actual[i]))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << expected[i] << " (bits "
                                                 << std::hex << Bits(expected[i]) << "), got " << actual[i]
                                                 << " (bits " << Bits(actual[i]) << ")" << std::dec;
    return ::testing::AssertionSuccess();
}

std::string MatrixText(const float* m)
{
    std::string text;
    for (int i = 0; i < 16; i++)
        text += std::to_string(m[i]) + (i % 4 == 3 ? "; " : " ");
    return text;
}

class Values
{
public:
    explicit Values(unsigned seed) : m_Engine(seed) {}

    // Kinds of input, from plain to hostile.
    enum Kind
    {
        kOrdinary,     // uniform in [-2, 2]
        kIntegers,     // -2 ... 2: ties, exact zeros, singular matrices
        kSparse,       // ordinary or a zero of either sign
        kSpecial,      // any of the above or an extreme value
        kKindCount,
    };

    float Value(Kind kind)
    {
        switch (kind)
        {
        case kOrdinary:
            return Uniform();
        case kIntegers:
            return static_cast<float>(static_cast<int>(Index(5)) - 2);
        case kSparse:
            switch (Index(3))
            {
            case 0: return 0.0f;
            case 1: return -0.0f;
            default: return Uniform();
            }
        default:
            break;
        }
        static const float kExtremes[] = {
            0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, std::numeric_limits<float>::min(), 1e30f, -1e30f,
            std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3.0f, 0.5f,
        };
        const unsigned pick = Index(32);
        if (pick < sizeof(kExtremes) / sizeof(kExtremes[0]))
            return kExtremes[pick];
        return pick < 24 ? Uniform() : static_cast<float>(static_cast<int>(Index(5)) - 2);
    }

    Kind AnyKind() { return static_cast<Kind>(Index(kKindCount)); }
    unsigned Index(unsigned count) { return std::uniform_int_distribution<unsigned>(0, count - 1)(m_Engine); }

private:
    float Uniform() { return std::uniform_real_distribution<float>(-2.0f, 2.0f)(m_Engine); }

    std::mt19937 m_Engine;
};
} // namespace

TEST(InvertMatrix4x4, EqualsTheScalarEliminationBitForBit)
{
    Values values(1901);
    int succeeded = 0, failed = 0, decidedByTies = 0;
    for (int n = 0; n < 40000; n++)
    {
        const Values::Kind kind = values.AnyKind();
        Matrix4x4f in;
        for (int i = 0; i < 16; i++)
            in[i] = values.Value(kind);
        // Some rows and columns made equal or opposite, for ties in the pivot search.
        if (values.Index(4) == 0)
        {
            const int a = values.Index(4), b = values.Index(4);
            const float sign = values.Index(2) ? 1.0f : -1.0f;
            for (int c = 0; c < 4; c++)
                in.Get(b, c) = sign * in.Get(a, c);
        }

        float expected[16];
        const bool expectedResult = ReferenceInvert(in.GetPtr(), expected);
        (expectedResult ? succeeded : failed)++;
        EliminationRules rules;
        float other[16];
        rules.strictPivotComparison = false;
        if (ReferenceInvert(in.GetPtr(), other, rules) != expectedResult || !SameFloatsQuietly(expected, other, 16))
            decidedByTies++;

        Matrix4x4f out;
        ASSERT_EQ(expectedResult, InvertMatrix4x4(in, out)) << MatrixText(in.GetPtr());
        ASSERT_TRUE(SameFloats(expected, out.GetPtr(), 16)) << MatrixText(in.GetPtr());

        Matrix4x4f inPlace = in;
        ASSERT_EQ(expectedResult, InvertMatrix4x4(inPlace, inPlace));
        ASSERT_TRUE(SameFloats(expected, inPlace.GetPtr(), 16)) << "in place: " << MatrixText(in.GetPtr());
    }
    // Both outcomes, and inputs whose result depends on the tie rule, are
    // exercised in quantity.
    EXPECT_GT(succeeded, 10000);
    EXPECT_GT(failed, 1000);
    EXPECT_GT(decidedByTies, 1000);
}

TEST(InvertMatrix4x4, PivotTiesAndSkippedZerosKeepTheirOrder)
{
    // Rows given as rows: pivots tied in magnitude with opposite signs, a
    // permutation, signed zeros on the diagonal and everywhere else,
    // denormal pivots, and matrices full of equal magnitudes.
    const float cases[][16] = {
        {1, 2, 3, 4, -1, 3, 1, 2, 1, -1, 2, 5, -1, 1, 1, 1},
        {-2, 1, 0, 0, 2, 0, 1, 0, -2, 0, 0, 1, 2, 1, 1, 1},
        {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0},
        {-0.0f, 1, 2, 3, 4, -0.0f, 6, 7, 8, 9, -0.0f, 1, 2, 3, 4, -0.0f},
        {1, -0.0f, -0.0f, -0.0f, -0.0f, 1, -0.0f, -0.0f, -0.0f, -0.0f, 1, -0.0f, -0.0f, -0.0f, -0.0f, 1},
        {1e-40f, 0, 0, 0, 0, 1e-40f, 0, 0, 0, 0, 1e-40f, 0, 0, 0, 0, 1e-40f},
        {1, 1, 1, 1, 1, 1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1},
        {2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2},
    };
    for (const float* rows : cases)
    {
        Matrix4x4f in;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                in.Get(r, c) = rows[r * 4 + c];
        float expected[16];
        const bool expectedResult = ReferenceInvert(in.GetPtr(), expected);
        Matrix4x4f out;
        EXPECT_EQ(expectedResult, InvertMatrix4x4(in, out)) << MatrixText(rows);
        EXPECT_TRUE(SameFloats(expected, out.GetPtr(), 16)) << MatrixText(rows);
    }
}

TEST(Quaternion, ProductEqualsTheScalarFormulasBitForBit)
{
    Values values(1902);
    for (int n = 0; n < 40000; n++)
    {
        const Values::Kind kind = values.AnyKind();
        Quaternionf a, b;
        for (int i = 0; i < 4; i++)
        {
            a[i] = values.Value(kind);
            b[i] = values.Value(kind);
        }
        const Quaternionf expected = ReferenceProduct(a, b);
        const Quaternionf product = QuaternionMultiply(a, b);
        ASSERT_TRUE(SameFloats(expected.GetPtr(), product.GetPtr(), 4));
        ASSERT_TRUE(SameFloats(expected.GetPtr(), (a * b).GetPtr(), 4));
        Quaternionf inPlace = a;
        QuaternionMultiplyInPlace(inPlace, b);
        ASSERT_TRUE(SameFloats(expected.GetPtr(), inPlace.GetPtr(), 4));
        // The second operand may be the first.
        const Quaternionf square = ReferenceProduct(a, a);
        inPlace = a;
        QuaternionMultiplyInPlace(inPlace, inPlace);
        ASSERT_TRUE(SameFloats(square.GetPtr(), inPlace.GetPtr(), 4));
    }
}

TEST(Quaternion, RotationEqualsItsMatrixBitForBit)
{
    Values values(1903);
    for (int n = 0; n < 40000; n++)
    {
        const Values::Kind kind = values.AnyKind();
        Quaternionf q;
        Vector3f v;
        for (int i = 0; i < 4; i++)
            q[i] = values.Value(kind);
        for (int i = 0; i < 3; i++)
            v[i] = values.Value(kind);
        // Unit quaternions most of the time, as callers give them.
        if (kind == Values::kOrdinary && Magnitude(q) > 0.01f)
            q = QuaternionNormalize(q);

        const Vector3f expected = ReferenceRotate(q, v);
        const Vector3f rotated = RotateVectorByQuat(q, v);
        ASSERT_TRUE(SameFloats(expected.GetPtr(), rotated.GetPtr(), 3));
        const Vector3f byMatrix = QuaternionToMatrix3x3(q).MultiplyVector3(v);
        ASSERT_TRUE(SameFloats(byMatrix.GetPtr(), rotated.GetPtr(), 3));
    }
}

TEST(Matrix4x4, TransformPointArrayEqualsMultiplyPoint3BitForBit)
{
    Values values(1904);
    for (int n = 0; n < 400; n++)
    {
        const Values::Kind kind = values.AnyKind();
        Matrix4x4f m;
        for (int i = 0; i < 16; i++)
            m[i] = values.Value(kind);
        const int count = static_cast<int>(values.Index(70));
        // One spare element past the end must stay untouched.
        std::vector<Vector3f> points(count + 1), out(count + 1, Vector3f(7, 7, 7));
        for (Vector3f& p : points)
            for (int i = 0; i < 3; i++)
                p[i] = values.Value(kind);

        m.TransformPointArray(points.data(), out.data(), count);
        for (int i = 0; i < count; i++)
        {
            const Vector3f expected = ReferencePoint(m, points[i]);
            ASSERT_TRUE(SameFloats(expected.GetPtr(), out[i].GetPtr(), 3)) << "point " << i << " of " << count;
            const Vector3f single = m.MultiplyPoint3(points[i]);
            ASSERT_TRUE(SameFloats(expected.GetPtr(), single.GetPtr(), 3)) << "point " << i << " of " << count;
        }
        EXPECT_EQ(Vector3f(7, 7, 7), out[count]);

        // In place.
        std::vector<Vector3f> inPlace = points;
        m.TransformPointArray(inPlace.data(), inPlace.data(), count);
        for (int i = 0; i < count; i++)
            ASSERT_TRUE(SameFloats(out[i].GetPtr(), inPlace[i].GetPtr(), 3)) << "in place, point " << i;
    }
}
