/*
 * Checks the 4x4 and 3x3 matrix code against Eigen and against small matrices worked out by hand.
 * Literal tables are written in reading order and pass through MatrixFromRows and ToEigen to
 * ExpectMatrixNear, which compares by row and column, so the tables do not depend on storage
 * order. The randomised tests own a MathRandom with a fixed seed, so adding or removing a draw
 * shifts the values that follow it in that test. Several tests fill the output with a marker value
 * first, so that an element left unwritten shows up.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Writes through Get(r, c) so the literals can be laid out as a matrix is read, although storage
// is column-major: rows[3] becomes row 0, column 3, which is element 12.
Matrix4x4f MatrixFromRows(const float rows[16])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m.Get(r, c) = rows[r * 4 + c];
    return m;
}

// A tolerance of 0 demands equal values, though 0 and -0 still count as equal. EXPECT rather than
// ASSERT lets one run report the full set of wrong elements.
void ExpectMatrixNear(const Eigen::Matrix4f& expected, const Matrix4x4f& actual, float tolerance)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(expected(r, c), actual.Get(r, c), tolerance) << "row " << r << " column " << c;
}

// Compares without tolerance, because a failed inversion has to write plain zeros over the 42s the
// callers put there.
void ExpectAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(0.0f, m[i]) << i;
}

// The elements have no structure, so the result can be close to singular. Tests that invert it
// must filter by determinant first.
Matrix4x4f RandomMatrix(MathRandom& random)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; i++)
        m[i] = random.Range(-2.0f, 2.0f);
    return m;
}

Matrix4x4f RandomTRS(MathRandom& random)
{
    Matrix4x4f m;
    Vector3f scale(random.Range(0.2f, 3.0f), random.Range(0.2f, 3.0f), random.Range(0.2f, 3.0f));
    return m.SetTRS(random.Vector(), random.UnitQuaternion(), scale);
}

// The product reads right to left for column vectors: scale first, then rotation, then
// translation. SetTRS and SetTR are held to this order.
Eigen::Matrix4f EigenTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
{
    Eigen::Affine3f a = Eigen::Translation3f(ToEigen(p)) * ToEigen(q) * Eigen::Scaling(ToEigen(s));
    return a.matrix();
}

TEST(Matrix4x4, StorageIsColumnMajor)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(1.0f, m[12]);
    EXPECT_EQ(2.0f, m[13]);
    EXPECT_EQ(3.0f, m[14]);
    EXPECT_EQ(1.0f, m[15]);
    // Row 1 of column 2 sits at index 2 * 4 + 1 = 9. Comparing addresses also proves that Get
    // returns a reference into m_Data and not a copy.
    EXPECT_EQ(&m.m_Data[2 * 4 + 1], &m.Get(1, 2));
    EXPECT_EQ(Vector3f(5, 7, 9), m.MultiplyPoint3(Vector3f(4, 5, 6)));
    // A vector ignores the translation that moved the same input as a point to (5, 7, 9) just
    // above.
    EXPECT_EQ(Vector3f(4, 5, 6), m.MultiplyVector3(Vector3f(4, 5, 6)));
    EXPECT_EQ(Vector3f(1, 0, 0), m.GetAxisX());

    // Indices 0, 5, 10 and 15 are the diagonal, the multiples of 5 below 16.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, IdentityMatrix4x4[i]);
}

TEST(Matrix4x4, BuildersMatchOracle)
{
    MathRandom random(51);
    for (int i = 0; i < 200; i++)
    {
        Vector3f p = random.Vector();
        Quaternionf q = random.UnitQuaternion();
        // Negative factors are included, so mirroring matrices are compared as well.
        Vector3f s(random.Range(-3.0f, 3.0f), random.Range(-3.0f, 3.0f), random.Range(-3.0f, 3.0f));
        Matrix4x4f m;
        ExpectMatrixNear(EigenTRS(p, q, s), m.SetTRS(p, q, s), 1e-5f);
        ExpectMatrixNear(EigenTRS(p, q, Vector3f::one), m.SetTR(p, q), 1e-5f);

        // Translate and Scale multiply on the right.
        Matrix4x4f base = RandomMatrix(random);
        Eigen::Matrix4f translation = Eigen::Affine3f(Eigen::Translation3f(ToEigen(p))).matrix();
        Eigen::Matrix4f scale = Eigen::Affine3f(Eigen::Scaling(ToEigen(s))).matrix();
        // The methods under test change m and return it, so m has to be reset to base before the
        // next one.
        m = base;
        ExpectMatrixNear(ToEigen(base) * translation, m.Translate(p), 1e-4f);
        m = base;
        ExpectMatrixNear(ToEigen(base) * scale, m.Scale(s), 1e-5f);

        Matrix4x4f other = RandomMatrix(random);
        m = base;
        // The argument goes on the right: the result is base * other, not other * base.
        ExpectMatrixNear(ToEigen(base) * ToEigen(other), m.MultiplyInPlace(other), 1e-5f);
        m = base;
        // Transposing only moves values, so no rounding is allowed for.
        ExpectMatrixNear(ToEigen(base).transpose(), m.Transpose(), 0.0f);
    }
}

TEST(Matrix4x4, SetBuildersOverwriteEverything)
{
    Matrix4x4f m;
    // The 99s stand in for old contents. A setter that wrote just the diagonal, for example, would
    // leave some of them behind and fail the comparison.
    for (int i = 0; i < 16; i++)
        m[i] = 99.0f;
    m.SetScale(Vector3f(2, 3, 4));
    const float scaleRows[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    ExpectMatrixNear(ToEigen(MatrixFromRows(scaleRows)), m, 0.0f);

    Matrix3x3f m3;
    m3.SetElements(1, 2, 3, 4, 5, 6, 7, 8, 9);
    for (int i = 0; i < 16; i++)
        m[i] = 99.0f;
    m.SetFromMatrix3x3(m3);
    // The 3x3 fills the upper left, while the fourth row and column come from the identity.
    // SetRows3 below has to give the same matrix.
    const float fromRows[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    ExpectMatrixNear(ToEigen(MatrixFromRows(fromRows)), m, 0.0f);

    for (int i = 0; i < 16; i++)
        m[i] = 99.0f;
    m.SetRows3(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    ExpectMatrixNear(ToEigen(MatrixFromRows(fromRows)), m, 0.0f);

    // SetPosition changes only the translation column.
    m.SetPosition(Vector3f(-1, -2, -3));
    // m is deliberately not refilled before SetPosition, since the point is that the nine rotation
    // elements and the bottom row survive.
    const float positioned[16] = {1, 2, 3, -1, 4, 5, 6, -2, 7, 8, 9, -3, 0, 0, 0, 1};
    ExpectMatrixNear(ToEigen(MatrixFromRows(positioned)), m, 0.0f);
}

TEST(Matrix4x4, TRInverseUndoesTR)
{
    MathRandom random(52);
    for (int i = 0; i < 200; i++)
    {
        Vector3f p = random.Vector();
        Quaternionf q = random.UnitQuaternion();
        Matrix4x4f tr, inverse;
        tr.SetTR(p, q);
        inverse.SetTRInverse(p, q);
        // MultiplyInPlace puts tr on the right, so this is inverse * tr: a point moved by tr is
        // brought back.
        EXPECT_TRUE(inverse.MultiplyInPlace(tr).IsIdentity(1e-5f));
    }
}

TEST(InvertMatrix4x4, EdgeCases)
{
    // A zero column leaves no pivot at the very first elimination step.
    const float firstColumnZero[16] = {0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 1, 2, 0, 4, 5, 6};
    // Column 1 is twice column 0, so clearing column 0 also clears column 1 below its first row,
    // and the second step finds no pivot.
    const float secondPivotZero[16] = {1, 2, 3, 4, 2, 4, 6, 9, 3, 6, 1, 2, 4, 8, 5, 1};
    // The last row is the sum of the other three, for example 4 + 3 + 2 = 9. Those three are
    // already triangular with pivots of 1, so the failure appears at the fourth pivot.
    const float rankThree[16] = {1, 2, 3, 4, 0, 1, 2, 3, 0, 0, 1, 2, 1, 3, 6, 9};
    // The diagonal is zero but the matrix is invertible, so an elimination that does not exchange
    // rows would wrongly reject it.
    const float permutation[16] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0};
    struct Case
    {
        const char* name;
        const float* rows;
        bool invertible;
    };
    const Case cases[] = {
        {"first column zero", firstColumnZero, false},
        {"column 1 zero after elimination", secondPivotZero, false},
        {"last pivot zero", rankThree, false},
        {"permutation", permutation, true},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f in = MatrixFromRows(c.rows);
        Matrix4x4f out;
        // With 42 in place, both outcomes have to write the whole output: the inverse on success,
        // zeros on failure.
        for (int i = 0; i < 16; i++)
            out[i] = 42.0f;
        EXPECT_EQ(c.invertible, InvertMatrix4x4(in, out)) << c.name;
        // The invertible case can use tolerance 0 because the inverse of a permutation is its
        // transpose, made of exact zeros and ones.
        if (c.invertible)
            ExpectMatrixNear(ToEigen(in).inverse(), out, 0.0f);
        else
            ExpectAllZero(out);
    }

    Matrix4x4f m = IdentityMatrix4x4;
    // Input and output are the same object here, which the function has to support.
    EXPECT_TRUE(InvertMatrix4x4(m, m));
    ExpectMatrixNear(Eigen::Matrix4f::Identity(), m, 0.0f);
}

TEST(InvertMatrix4x4, MatchesOracleAndAliases)
{
    MathRandom random(53);
    for (int i = 0; i < 300; i++)
    {
        Matrix4x4f m = RandomMatrix(random);
        Eigen::Matrix4f e = ToEigen(m);
        // Near-singular matrices magnify rounding in both libraries and would make the comparison
        // meaningless. The draws for this round are already done, so skipping does not shift later
        // rounds.
        if (std::fabs(e.determinant()) < 0.05f)
            continue;
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4(m, inverse));
        // The error allowed grows with the largest element of the inverse: if that is 20, the
        // tolerance is 0.04, and it does not fall below 0.002.
        ExpectMatrixNear(e.inverse(), inverse, 2e-3f * std::max(1.0f, e.inverse().cwiseAbs().maxCoeff()));
        Matrix4x4f product = inverse;
        EXPECT_TRUE(product.MultiplyInPlace(m).IsIdentity(1e-3f));

        Matrix4x4f inPlace = m;
        ASSERT_TRUE(InvertMatrix4x4(inPlace, inPlace));
        // Inverting in place has to give the very same floats as a separate output, so no input
        // element may be overwritten before its last use.
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(inverse[k], inPlace[k]);
    }
}

TEST(InvertAffineMatrix, DeterminantThreshold)
{
    struct Case
    {
        // Applied to three axes, so the determinant is its cube: 0.0001 gives 1e-12, whose square
        // is the 1e-24 below.
        float scale;
        bool invertible;
    };
    // det^2 = 1e-30 fails, 1e-24 passes the 1e-25 limit.
    const Case cases[] = {{0.00001f, false}, {0.0001f, true}, {0.0f, false}, {2.0f, true}};
    for (const Case& c : cases)
    {
        Matrix4x4f m, out;
        m.SetScale(Vector3f(c.scale, c.scale, c.scale));
        // Must follow SetScale, which overwrites the translation column.
        m.SetPosition(Vector3f(1, 2, 3));
        for (int i = 0; i < 16; i++)
            out[i] = 42.0f;
        EXPECT_EQ(c.invertible, InvertAffineMatrix(m, out)) << c.scale;
        if (!c.invertible)
        {
            ExpectAllZero(out);
            // Also keeps the zero scale away from the division below.
            continue;
        }
        float inverseScale = 1.0f / c.scale;
        // Tolerances are relative, since a scale of 0.0001 gives an inverse element of 10000.
        EXPECT_NEAR(inverseScale, out.Get(0, 0), inverseScale * 1e-5f);
        EXPECT_NEAR(inverseScale, out.Get(2, 2), inverseScale * 1e-5f);
        // The inverse translation is -t / scale: with z = 3 and scale 2 it is -1.5.
        EXPECT_NEAR(-3.0f * inverseScale, out.Get(2, 3), inverseScale * 1e-4f);
        EXPECT_EQ(1.0f, out.Get(3, 3));
    }
}

TEST(InvertAffineMatrix, TranslationRotationAndOracle)
{
    MathRandom random(54);
    for (int i = 0; i < 200; i++)
    {
        Quaternionf q = random.UnitQuaternion();
        Vector3f t(1, 2, 3);
        Matrix4x4f tr, inverse;
        tr.SetTR(t, q);
        ASSERT_TRUE(InvertAffineMatrix(tr, inverse));
        Matrix3x3f r = QuaternionToMatrix3x3(q);
        r.Transpose();
        // Undoing p' = R * p + t gives p = R^T * p' - R^T * t, so the transpose supplies both the
        // 3x3 part and the new translation.
        Vector3f expectedTranslation = -r.MultiplyVector3(t);
        for (int row = 0; row < 3; row++)
        {
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(r.Get(row, c), inverse.Get(row, c), 1e-5f);
            EXPECT_NEAR(expectedTranslation[row], inverse.Get(row, 3), 1e-5f);
            EXPECT_EQ(0.0f, inverse.Get(3, row));
        }

        Matrix4x4f trs = RandomTRS(random);
        // The bottom row is not read.
        trs.Get(3, 0) = 5.0f;
        Eigen::Matrix4f e = ToEigen(trs);
        // The oracle does read the bottom row, so it gets the affine one in place of the planted
        // 5.
        e.row(3) << 0, 0, 0, 1;
        ASSERT_TRUE(InvertAffineMatrix(trs, inverse));
        ExpectMatrixNear(e.inverse(), inverse, 1e-3f * std::max(1.0f, e.inverse().cwiseAbs().maxCoeff()));
    }
}

TEST(Projection, PerspectiveMapsNearAndFarPlanes)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // The cotangent of half the field of view, here of 30 degrees. With an aspect of 1 the x
    // element is the same.
    EXPECT_NEAR(1.7320508f, m.Get(1, 1), 1e-6f);
    EXPECT_NEAR(1.7320508f, m.Get(0, 0), 1e-6f);
    // This element makes w equal to -z, so the divide shrinks points by their distance in front of
    // the viewer.
    EXPECT_EQ(-1.0f, m.Get(3, 2));
    EXPECT_EQ(0.0f, m.Get(3, 3));
    EXPECT_EQ(0.0f, m.Get(0, 3));
    // Compared exactly, so the expression has to keep this order of operations. It comes to about
    // 600 / -999.7 = -0.6002.
    EXPECT_EQ((0.3f + 0.3f) * 1000.0f / (0.3f - 1000.0f), m.Get(2, 3));

    MathRandom random(61);
    for (int i = 0; i < 200; i++)
    {
        float fov = random.Range(10.0f, 150.0f), aspect = random.Range(0.3f, 3.0f);
        // The far plane lies at least 1 beyond the near one, which keeps their difference away
        // from zero.
        float zNear = random.Range(0.01f, 5.0f), zFar = zNear + random.Range(1.0f, 500.0f);
        m.SetPerspective(fov, aspect, zNear, zFar);

        // Oracle: the same projection in double precision.
        double cot = 1.0 / std::tan(fov * 0.5 * 3.14159265358979 / 180.0);
        EXPECT_NEAR(cot, m.Get(1, 1), 1e-4 * cot);
        EXPECT_NEAR(cot / aspect, m.Get(0, 0), 1e-4 * cot / aspect);

        // Corners of the near and far planes land on depth -1 and +1 and on the clip borders.
        const float sx[] = {-1, 1}, sy[] = {-1, 1};
        for (float fx : sx)
            for (float fy : sy)
            {
                for (float z : {zNear, zFar})
                {
                    // Half the height of the view at distance z. At a field of view of 90 degrees
                    // the cotangent is 1, so distance 10 gives 10.
                    float halfHeight = z / static_cast<float>(cot);
                    // The view looks down negative z, hence -z for a plane at distance z.
                    Vector3f p(fx * halfHeight * aspect, fy * halfHeight, -z);
                    Vector3f ndc;
                    ASSERT_TRUE(m.ProjectPoint3(p, ndc));
                    EXPECT_NEAR(z == zNear ? -1.0f : 1.0f, ndc.z, 1e-3f);
                    EXPECT_NEAR(fx, ndc.x, 1e-4f);
                    EXPECT_NEAR(fy, ndc.y, 1e-4f);
                }
            }
    }

    // Takes the cotangent directly and has no aspect argument, so x and y share the value.
    m.SetPerspectiveCotan(2.5f, 0.3f, 1000.0f);
    EXPECT_EQ(2.5f, m.Get(0, 0));
    EXPECT_EQ(2.5f, m.Get(1, 1));
    Vector3f ndc;
    ASSERT_TRUE(m.ProjectPoint3(Vector3f(0, 0, -0.3f), ndc));
    EXPECT_NEAR(-1.0f, ndc.z, 1e-5f);
}

TEST(Projection, Ortho)
{
    Matrix4x4f m;
    // This box already has clip size, so the result is the identity except that z changes sign.
    m.SetOrtho(-1, 1, -1, 1, -1, 1);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    ExpectMatrixNear(ToEigen(MatrixFromRows(expected)), m, 0.0f);

    // Maps 0 to 800 onto -1 to 1, so x = 400 lands on 0. In depth the midpoint is (0.5 + 100) / 2
    // = 50.25.
    m.SetOrtho(0, 800, 0, 600, 0.5f, 100);
    struct Case
    {
        Vector3f view, ndc;
    };
    const Case cases[] = {
        {Vector3f(0, 0, -0.5f), Vector3f(-1, -1, -1)},
        {Vector3f(800, 600, -100), Vector3f(1, 1, 1)},
        {Vector3f(400, 300, -50.25f), Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Vector3f ndc;
        ASSERT_TRUE(m.ProjectPoint3(c.view, ndc));
        EXPECT_VECTOR3_NEAR(c.ndc, ndc, 1e-5f);
    }
}

TEST(Projection, ProjectPoint3FailsWithoutW)
{
    Matrix4x4f m = IdentityMatrix4x4;
    // With the last element 0 and the rest of the bottom row 0, w is 0 for any point.
    m.Get(3, 3) = 0.0f;
    Vector3f out(5, 5, 5);
    EXPECT_FALSE(m.ProjectPoint3(Vector3f(1, 2, 3), out));
    EXPECT_EQ(Vector3f(0, 0, 0), out);

    // |w| must exceed 1e-7.
    m.Get(3, 3) = 1e-7f;
    EXPECT_FALSE(m.ProjectPoint3(Vector3f(1, 2, 3), out));
    // Just above the limit the divide goes ahead, whereas a w equal to the limit was refused.
    m.Get(3, 3) = 2e-7f;
    EXPECT_TRUE(m.ProjectPoint3(Vector3f(1, 2, 3), out));

    m.Get(3, 3) = 2.0f;
    EXPECT_TRUE(m.ProjectPoint3(Vector3f(1, 2, 3), out));
    // Here w is 2, so the point (1, 2, 3) is halved.
    EXPECT_EQ(Vector3f(0.5f, 1, 1.5f), out);
}

TEST(Matrix4x4, ArrayTransforms)
{
    MathRandom random(62);
    Matrix4x4f m = RandomTRS(random);
    Vector3f in[8], out[8];
    for (Vector3f& v : in)
        v = random.Vector();

    m.TransformPointArray(in, out, 8);
    // Exact equality ties the array versions to the arithmetic of the single-element ones.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(m.MultiplyPoint3(in[i]), out[i]);
    m.TransformVectorArray(in, out, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(m.MultiplyVector3(in[i]), out[i]);

    // Zero and negative counts must leave the output alone, so the 7s have to remain.
    for (int count : {0, -1, -100})
    {
        for (Vector3f& v : out)
            v = Vector3f(7, 7, 7);
        m.TransformPointArray(in, out, count);
        m.TransformVectorArray(in, out, count);
        for (const Vector3f& v : out)
            EXPECT_EQ(Vector3f(7, 7, 7), v);
    }
}

TEST(Matrix4x4, FrustumPlanes)
{
    Plane planes[6];
    // For the identity the planes bound the clip cube: the first is x + 1 >= 0 and the second -x +
    // 1 >= 0.
    ExtractFrustumPlanesFromMatrix(IdentityMatrix4x4, planes);
    const float expected[6][4] = {
        {1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1},
    };
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(Vector3f(expected[i][0], expected[i][1], expected[i][2]), planes[i].normal) << i;
        EXPECT_EQ(expected[i][3], planes[i].distance) << i;
    }

    // View-space points inside the perspective frustum are in front of all six planes.
    Matrix4x4f projection;
    // At 90 degrees and aspect 1 the sides lie at x = +-distance and y = +-distance. At distance
    // 50 a coordinate of 60 is therefore outside exactly one plane.
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    ExtractFrustumPlanesFromMatrix(projection, planes);
    for (const Plane& p : planes)
        EXPECT_NEAR(1.0f, Magnitude(p.normal), 1e-6f);
    struct Case
    {
        Vector3f point;
        int outsidePlane; // -1 when inside all
    };
    const Case cases[] = {
        {Vector3f(0, 0, -50), -1},
        {Vector3f(-60, 0, -50), 0},
        {Vector3f(60, 0, -50), 1},
        {Vector3f(0, -60, -50), 2},
        {Vector3f(0, 60, -50), 3},
        {Vector3f(0, 0, -0.5f), 4},
        {Vector3f(0, 0, -150), 5},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(i != c.outsidePlane, planes[i].GetDistanceToPoint(c.point) >= 0.0f) << "plane " << i;
}

TEST(Matrix4x4, Comparisons)
{
    Matrix4x4f m = IdentityMatrix4x4;
    // The comparison is strict, so a tolerance of 0 rejects even equal matrices.
    EXPECT_FALSE(m.IsIdentity(0.0f));
    EXPECT_TRUE(m.IsIdentity(1e-6f));
    m.Get(2, 1) = 0.01f;
    EXPECT_FALSE(m.IsIdentity(0.01f));
    EXPECT_TRUE(m.IsIdentity(0.0101f));
    m = IdentityMatrix4x4;
    m.Get(3, 3) = 1.5f;
    // The last element is compared with 1 and is off by 0.5, more than the 0.4 allowed.
    EXPECT_FALSE(m.IsIdentity(0.4f));

    Matrix4x4f a = IdentityMatrix4x4, b = IdentityMatrix4x4;
    EXPECT_FALSE(CompareApproximately(a, b, 0.0f));
    EXPECT_TRUE(CompareApproximately(a, b, 1e-6f));
    b[7] = 0.5f;
    EXPECT_FALSE(CompareApproximately(a, b, 0.5f));
    EXPECT_TRUE(CompareApproximately(a, b, 0.51f));
}

TEST(Matrix3x3, BuildersAndStorage)
{
    Matrix3x3f m;
    m.SetElements(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The first three values are column 0 of the rows 1 2 3, 4 5 6, 7 8 9.
    const float columnMajor[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(columnMajor[i], m[i]);

    Matrix3x3f rows, columns;
    rows.SetRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    columns.SetColumns(Vector3f(1, 4, 7), Vector3f(2, 5, 8), Vector3f(3, 6, 9));
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ(m[i], rows[i]);
        EXPECT_EQ(m[i], columns[i]);
    }

    m.Transpose();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(rows.Get(c, r), m.Get(r, c));

    m.SetScale(Vector3f(2, 3, 4));
    EXPECT_EQ(Vector3f(2, 3, 4), m.MultiplyVector3(Vector3f::one));
    m.SetIdentity();
    EXPECT_EQ(Vector3f(1, 2, 3), m.MultiplyVector3(Vector3f(1, 2, 3)));

    MathRandom random(71);
    Matrix4x4f m4 = RandomMatrix(random);
    Matrix3x3f m3;
    CopyMatrix4x4To3x3(m3, m4);
    // Skips 3 and 7, the fourth row of the first two columns, and stops before element 11.
    const int indices[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(m4[indices[i]], m3[i]);
}

TEST(Matrix3x3, MultiplyAndInvertMatchOracle)
{
    MathRandom random(72);
    for (int i = 0; i < 200; i++)
    {
        Matrix3x3f a, b;
        for (int k = 0; k < 9; k++)
        {
            a[k] = random.Range(-2.0f, 2.0f);
            b[k] = random.Range(-2.0f, 2.0f);
        }
        Eigen::Matrix3f ea = ToEigen(a), eb = ToEigen(b);
        Matrix3x3f product = a;
        product.MultiplyInPlace(b);
        Eigen::Matrix3f expected = ea * eb;
        // Eigen stores matrices by column by default, as Matrix3x3f does, so raw indices line up.
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(expected.data()[k], product[k], 1e-5f);

        // Skips just the inverse checks; the product above has been compared for this round
        // already.
        if (std::fabs(ea.determinant()) < 0.05f)
            continue;
        Matrix3x3f inverse = a;
        ASSERT_TRUE(inverse.Invert());
        Eigen::Matrix3f expectedInverse = ea.inverse();
        float tolerance = 2e-3f * std::max(1.0f, expectedInverse.cwiseAbs().maxCoeff());
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(expectedInverse.data()[k], inverse[k], tolerance);

        Matrix3x3f normal = a;
        normal.InvertTranspose();
        Eigen::Matrix3f expectedNormal = expectedInverse.transpose();
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(expectedNormal.data()[k], normal[k], tolerance);
    }
}

TEST(Matrix3x3, SingularInverseBecomesZero)
{
    Matrix3x3f m;
    // The second row is twice the first, so the determinant is 0.
    m.SetRows(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 1, 1));
    EXPECT_FALSE(m.Invert());
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(0.0f, m[i]);

    // The transpose still runs after a failed inverse.
    m.SetScale(Vector3f(0, 1, 1));
    m.InvertTranspose();
    // Two diagonal elements were 1 before the call, so zeros here show that they were cleared.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(0.0f, m[i]);
}
} // namespace
