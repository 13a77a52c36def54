#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include <utility>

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
    for (int i = 0; i < count; i++)
        out[i] = MultiplyPoint3(in[i]);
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

bool InvertMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Four working rows of eight: the input row beside the identity row.
    float wtmp[4][8];
    float* r0 = wtmp[0];
    float* r1 = wtmp[1];
    float* r2 = wtmp[2];
    float* r3 = wtmp[3];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
        {
            wtmp[i][j] = in.Get(i, j);
            wtmp[i][4 + j] = i == j ? 1.0f : 0.0f;
        }

    // Ties keep the order; the identity half is skipped where the pivot row holds zero.
    if (std::fabs(r3[0]) > std::fabs(r2[0])) std::swap(r3, r2);
    if (std::fabs(r2[0]) > std::fabs(r1[0])) std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0])) std::swap(r1, r0);
    if (r0[0] == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }

    float m1 = r1[0] / r0[0];
    float m2 = r2[0] / r0[0];
    float m3 = r3[0] / r0[0];
    for (int j = 1; j < 4; j++)
    {
        float s = r0[j];
        r1[j] -= m1 * s;
        r2[j] -= m2 * s;
        r3[j] -= m3 * s;
    }
    for (int j = 4; j < 8; j++)
    {
        float s = r0[j];
        if (s != 0.0f)
        {
            r1[j] -= m1 * s;
            r2[j] -= m2 * s;
            r3[j] -= m3 * s;
        }
    }

    if (std::fabs(r3[1]) > std::fabs(r2[1])) std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }

    m2 = r2[1] / r1[1];
    m3 = r3[1] / r1[1];
    for (int j = 2; j < 4; j++)
    {
        r2[j] -= m2 * r1[j];
        r3[j] -= m3 * r1[j];
    }
    for (int j = 4; j < 8; j++)
    {
        float s = r1[j];
        if (s != 0.0f)
        {
            r2[j] -= m2 * s;
            r3[j] -= m3 * s;
        }
    }

    if (std::fabs(r3[2]) > std::fabs(r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }

    m3 = r3[2] / r2[2];
    for (int j = 3; j < 8; j++)
        r3[j] -= m3 * r2[j];
    if (r3[3] == 0.0f)
    {
        ZeroMatrix(out);
        return false;
    }

    for (int j = 4; j < 8; j++)
    {
        r3[j] *= 1.0f / r3[3];
        r2[j] = (1.0f / r2[2]) * (r2[j] - r3[j] * r2[3]);
        r1[j] -= r3[j] * r1[3];
        r0[j] -= r3[j] * r0[3];

        r1[j] = (1.0f / r1[1]) * (r1[j] - r2[j] * r1[2]);
        r0[j] -= r2[j] * r0[2];

        r0[j] = (1.0f / r0[0]) * (r0[j] - r1[j] * r0[1]);
    }

    // Written only now, so in and out may be the same matrix.
    float* rows[4] = { r0, r1, r2, r3 };
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 4; c++)
            out.Get(i, c) = rows[i][4 + c];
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
