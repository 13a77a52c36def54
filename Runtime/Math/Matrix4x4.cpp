#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include <utility>

#include <emmintrin.h>
#include <xmmintrin.h>

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = IdentityMatrix4x4;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    SetFromMatrix3x3(QuaternionToMatrix3x3(rotation));
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    for (int r = 0; r < 3; r++)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    SetFromMatrix3x3(QuaternionToMatrix3x3(QuaternionConjugate(rotation)));
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; c++)
    {
        for (int r = 0; r < 3; r++)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    Get(0, 3) = 0.0f;
    Get(1, 3) = 0.0f;
    Get(2, 3) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetRows3(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    Matrix3x3f m;
    m.SetRows(a, b, c);
    return SetFromMatrix3x3(m);
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    float deltaX = right - left;
    float deltaY = top - bottom;
    float deltaZ = zFar - zNear;

    Get(0, 0) = 2.0f / deltaX;
    Get(0, 3) = -(right + left) / deltaX;
    Get(1, 1) = 2.0f / deltaY;
    Get(1, 3) = -(top + bottom) / deltaY;
    Get(2, 2) = -2.0f / deltaZ;
    Get(2, 3) = -(zFar + zNear) / deltaZ;
    return *this;
}

// Zero everywhere except the projection terms; view space looks along -z.
static void SetPerspectiveTerms(Matrix4x4f& m, float xScale, float yScale, float zNear, float zFar)
{
    for (int i = 0; i < 16; i++)
        m.m_Data[i] = 0.0f;
    m.Get(0, 0) = xScale;
    m.Get(1, 1) = yScale;
    m.Get(2, 2) = (zFar + zNear) / (zNear - zFar);
    m.Get(2, 3) = (zNear + zNear) * zFar / (zNear - zFar);
    m.Get(3, 2) = -1.0f;
    m.Get(3, 3) = 0.0f;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    float theta = Deg2Rad(fovy * 0.5f);
    float cotangent = std::cos(theta) / std::sin(theta);
    SetPerspectiveTerms(*this, cotangent / aspect, cotangent, zNear, zFar);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetPerspectiveTerms(*this, cotangent, cotangent, zNear, zFar);
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; r++)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; r++)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& other)
{
    Matrix4x4f temp;
    MultiplyMatrices4x4(this, &other, &temp);
    *this = temp;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; r++)
        for (int c = r + 1; c < 4; c++)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

void Matrix4x4f::TransformPointArray(const Vector3f* in, Vector3f* out, int count) const
{
    // The packed-position vertex kernel computes exactly MultiplyPoint3.
    if (count > 0)
        s_TransformVertices_Strided_XYZ_0_NEON(in, in + count, nullptr, this, out, sizeof(Vector3f));
}

void Matrix4x4f::TransformVectorArray(const Vector3f* in, Vector3f* out, int count) const
{
    for (int i = 0; i < count; i++)
        out[i] = MultiplyVector3(in[i]);
}

bool Matrix4x4f::ProjectPoint3(const Vector3f& p, Vector3f& out) const
{
    float w = Get(3, 0) * p.x + Get(3, 1) * p.y + Get(3, 2) * p.z + Get(3, 3);
    if (std::fabs(w) > 1.0e-7f)
    {
        float invW = 1.0f / w;
        out = MultiplyPoint3(p) * invW;
        return true;
    }
    out = Vector3f::zero;
    return false;
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
        {
            float expected = r == c ? 1.0f : 0.0f;
            if (!(std::fabs(Get(r, c) - expected) < tolerance))
                return false;
        }
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; i++)
        if (!(std::fabs(a[i] - b[i]) < tolerance))
            return false;
    return true;
}

static void ZeroMatrix(Matrix4x4f& m)
{
    for (int i = 0; i < 16; i++)
        m.m_Data[i] = 0.0f;
}

namespace
{
// A working row of the elimination: the input row beside the identity row,
// four floats each.
struct EliminationRow
{
    __m128 left, right;
};

// pshufd leaves its source alone, so no register copy is needed.
template <int Lane>
inline __m128 SplatLane(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
}

template <int Lane>
inline float LaneOf(__m128 v)
{
    return _mm_cvtss_f32(SplatLane<Lane>(v));
}

// |row[Lane]| in every lane.
template <int Lane>
inline __m128 MagnitudeAt(const EliminationRow& row)
{
    return SplatLane<Lane>(_mm_and_ps(row.left, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))));
}

// The bubble from the bottom row up: the lower row goes up when its
// |pivot column| is strictly larger. A branch, not a masked exchange: when
// it is predicted the exchange costs nothing on the long dependency chain of
// the elimination, and the matrices of a game (rotations, projections) take
// the same branches again and again.
template <int Lane>
inline void PivotPair(EliminationRow& upper, EliminationRow& lower)
{
    if (LaneOf<Lane>(MagnitudeAt<Lane>(lower)) > LaneOf<Lane>(MagnitudeAt<Lane>(upper)))
        std::swap(upper, lower);
}

template <int Lane>
inline void PivotThree(EliminationRow& r1, EliminationRow& r2, EliminationRow& r3)
{
    PivotPair<Lane>(r2, r3);
    PivotPair<Lane>(r1, r2);
}

// The first pivot column is the input's first column: its magnitudes are
// compared straight from memory, so the branches resolve before the rows
// are even transposed.
inline void PivotFour(const float* column0, EliminationRow& r0, EliminationRow& r1, EliminationRow& r2,
                      EliminationRow& r3)
{
    float a1 = std::fabs(column0[1]), a2 = std::fabs(column0[2]);
    const float a0 = std::fabs(column0[0]), a3 = std::fabs(column0[3]);
    if (a3 > a2)
    {
        std::swap(r2, r3);
        a2 = a3;
    }
    if (a2 > a1)
    {
        std::swap(r1, r2);
        a1 = a2;
    }
    if (a1 > a0)
        std::swap(r0, r1);
}

// row -= m * pivot, m being row[Lane] / pivot[Lane] in every lane. Only the
// columns after Lane are used later, so the rest of the left half is not
// kept exact. In the right half the columns where the pivot row holds 0 are
// skipped: the product is replaced by +0, which leaves every value as it was.
inline void Eliminate(EliminationRow& row, __m128 m, const EliminationRow& pivot, __m128 pivotRightNonZero)
{
    row.left = _mm_sub_ps(row.left, _mm_mul_ps(m, pivot.left));
    row.right = _mm_sub_ps(row.right, _mm_and_ps(_mm_mul_ps(m, pivot.right), pivotRightNonZero));
}
} // namespace

// Gauss-Jordan elimination with partial pivoting on four rows of eight,
// a row in two SSE registers. Every lane does the scalar algorithm's
// operations in its order, so the results are those of the scalar form:
// the pivot comparisons are strict (ties keep the upper row), the identity
// half skips the columns where the pivot row holds 0, and a zero pivot fails.
// The divisions of one stage share one divide, together with the pivot's
// reciprocal that the back substitution needs.
bool InvertMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out)
{
    __m128 c0 = _mm_loadu_ps(in.m_Data), c1 = _mm_loadu_ps(in.m_Data + 4), c2 = _mm_loadu_ps(in.m_Data + 8),
           c3 = _mm_loadu_ps(in.m_Data + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    EliminationRow r0 = {c0, _mm_set_ps(0.0f, 0.0f, 0.0f, 1.0f)};
    EliminationRow r1 = {c1, _mm_set_ps(0.0f, 0.0f, 1.0f, 0.0f)};
    EliminationRow r2 = {c2, _mm_set_ps(0.0f, 1.0f, 0.0f, 0.0f)};
    EliminationRow r3 = {c3, _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f)};
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);

    PivotFour(in.m_Data, r0, r1, r2, r3);
    if (LaneOf<0>(r0.left) == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }
    // (r1[0], r2[0], r3[0], 1) / r0[0]
    const __m128 q0 = _mm_div_ps(_mm_movelh_ps(_mm_unpacklo_ps(r1.left, r2.left), _mm_unpacklo_ps(r3.left, one)),
                                 SplatLane<0>(r0.left));
    const __m128 r0RightNonZero = _mm_cmpneq_ps(r0.right, zero);
    Eliminate(r1, SplatLane<0>(q0), r0, r0RightNonZero);
    Eliminate(r2, SplatLane<1>(q0), r0, r0RightNonZero);
    Eliminate(r3, SplatLane<2>(q0), r0, r0RightNonZero);

    PivotThree<1>(r1, r2, r3);
    if (LaneOf<1>(r1.left) == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }
    // (r2[1], r3[1], 1, 1) / r1[1]
    const __m128 q1 = _mm_div_ps(_mm_movehl_ps(one, _mm_unpacklo_ps(r2.left, r3.left)), SplatLane<1>(r1.left));
    const __m128 r1RightNonZero = _mm_cmpneq_ps(r1.right, zero);
    Eliminate(r2, SplatLane<0>(q1), r1, r1RightNonZero);
    Eliminate(r3, SplatLane<1>(q1), r1, r1RightNonZero);

    PivotPair<2>(r2, r3);
    if (LaneOf<2>(r2.left) == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }
    // (r3[2], r3[2], 1, 1) / r2[2]; the last elimination skips nothing.
    const __m128 q2 = _mm_div_ps(_mm_shuffle_ps(r3.left, one, _MM_SHUFFLE(0, 0, 2, 2)), SplatLane<2>(r2.left));
    Eliminate(r3, SplatLane<0>(q2), r2, _mm_castsi128_ps(_mm_set1_epi32(-1)));
    if (LaneOf<3>(r3.left) == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }

    // Back substitution over the identity half, all four columns at once.
    __m128 x3 = _mm_mul_ps(r3.right, _mm_div_ps(one, SplatLane<3>(r3.left)));
    __m128 x2 = _mm_mul_ps(SplatLane<2>(q2), _mm_sub_ps(r2.right, _mm_mul_ps(x3, SplatLane<3>(r2.left))));
    __m128 x1 = _mm_sub_ps(r1.right, _mm_mul_ps(x3, SplatLane<3>(r1.left)));
    __m128 x0 = _mm_sub_ps(r0.right, _mm_mul_ps(x3, SplatLane<3>(r0.left)));
    x1 = _mm_mul_ps(SplatLane<2>(q1), _mm_sub_ps(x1, _mm_mul_ps(x2, SplatLane<2>(r1.left))));
    x0 = _mm_sub_ps(x0, _mm_mul_ps(x2, SplatLane<2>(r0.left)));
    x0 = _mm_mul_ps(SplatLane<3>(q0), _mm_sub_ps(x0, _mm_mul_ps(x1, SplatLane<1>(r0.left))));

    // Row i of the inverse is x_i; stored only now, so in and out may be the same matrix.
    _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
    _mm_storeu_ps(out.m_Data, x0);
    _mm_storeu_ps(out.m_Data + 4, x1);
    _mm_storeu_ps(out.m_Data + 8, x2);
    _mm_storeu_ps(out.m_Data + 12, x3);
    return true;
}

bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float a00 = in.Get(0, 0), a01 = in.Get(0, 1), a02 = in.Get(0, 2);
    const float a10 = in.Get(1, 0), a11 = in.Get(1, 1), a12 = in.Get(1, 2);
    const float a20 = in.Get(2, 0), a21 = in.Get(2, 1), a22 = in.Get(2, 2);
    const Vector3f t = in.GetPosition();

    // Positive and negative terms summed apart, each in a fixed order, so
    // the singular test below is reproducible.
    float positive = 0.0f;
    float negative = 0.0f;
    const float terms[6] = {
        a00 * a11 * a22,
        a10 * a21 * a02,
        a20 * a01 * a12,
        -(a20 * a11) * a02,
        -(a10 * a01) * a22,
        -(a00 * a21) * a12,
    };
    for (float term : terms)
    {
        if (term >= 0.0f)
            positive += term;
        else
            negative += term;
    }
    float det = positive + negative;

    if (static_cast<double>(det * det) < 1e-25)
    {
        ZeroMatrix(out);
        return false;
    }

    float invDet = 1.0f / det;
    out.Get(0, 0) = (a11 * a22 - a21 * a12) * invDet;
    out.Get(0, 1) = -(a01 * a22 - a21 * a02) * invDet;
    out.Get(0, 2) = (a01 * a12 - a11 * a02) * invDet;
    out.Get(1, 0) = -(a10 * a22 - a20 * a12) * invDet;
    out.Get(1, 1) = (a00 * a22 - a20 * a02) * invDet;
    out.Get(1, 2) = -(a00 * a12 - a10 * a02) * invDet;
    out.Get(2, 0) = (a10 * a21 - a20 * a11) * invDet;
    out.Get(2, 1) = -(a00 * a21 - a20 * a01) * invDet;
    out.Get(2, 2) = (a00 * a11 - a10 * a01) * invDet;

    for (int r = 0; r < 3; r++)
        out.Get(r, 3) = -(out.Get(r, 0) * t.x + out.Get(r, 1) * t.y + out.Get(r, 2) * t.z);
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    return true;
}

// The plane with the four numbers (x, y, z, d), scaled to a unit normal.
static Plane NormalizedPlane(float x, float y, float z, float d)
{
    float invLength = 1.0f / std::sqrt(x * x + y * y + z * z);
    return Plane(Vector3f(x * invLength, y * invLength, z * invLength), d * invLength);
}

void ExtractFrustumPlanesFromMatrix(const Matrix4x4f& m, Plane planes[6])
{
    // R3 + Ri, then R3 - Ri, for rows i = 0, 1, 2.
    for (int i = 0; i < 3; i++)
    {
        planes[i * 2] = NormalizedPlane(m.Get(3, 0) + m.Get(i, 0), m.Get(3, 1) + m.Get(i, 1),
                                        m.Get(3, 2) + m.Get(i, 2), m.Get(3, 3) + m.Get(i, 3));
        planes[i * 2 + 1] = NormalizedPlane(m.Get(3, 0) - m.Get(i, 0), m.Get(3, 1) - m.Get(i, 1),
                                            m.Get(3, 2) - m.Get(i, 2), m.Get(3, 3) - m.Get(i, 3));
    }
}
