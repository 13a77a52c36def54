#pragma once
// 4x4 float matrix, column-major, acting on column vectors: element (row r,
// column c) at index c*4 + r; the translation is column 3 (indices 12, 13, 14).
// Composed as translation * rotation * scale. Bone palettes store these
// packed, 64 bytes each.
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
struct Quaternionf;
struct Plane;

struct Matrix4x4fIdentityTag {};

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]) { for (int i = 0; i < 16; i++) m_Data[i] = data[i]; }
    constexpr explicit Matrix4x4f(Matrix4x4fIdentityTag) : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    // Only the translation column changes.
    void SetPosition(const Vector3f& p) { m_Data[12] = p.x; m_Data[13] = p.y; m_Data[14] = p.z; }

    // Every Set... overwrites all sixteen elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    // The rotation is assumed unit length.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Inverse of SetTR(position, rotation) for a unit rotation.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);
    // Rows of the upper-left 3x3: for an orthonormal basis, the inverse of
    // the matrix whose columns are a, b, c.
    Matrix4x4f& SetRows3(const Vector3f& a, const Vector3f& b, const Vector3f& c);

    // Clip-space depth runs from -w at the near plane to +w at the far plane.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);

    // this = this * translation(t)
    Matrix4x4f& Translate(const Vector3f& t);
    // this = this * scale(s)
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this * other
    Matrix4x4f& MultiplyInPlace(const Matrix4x4f& other);
    Matrix4x4f& Transpose();

    // M * (p, 1) without division by w.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // Upper-left 3x3 * v; the translation is ignored.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // Packed arrays; a count of 0 or below writes nothing.
    void TransformPointArray(const Vector3f* in, Vector3f* out, int count) const;
    void TransformVectorArray(const Vector3f* in, Vector3f* out, int count) const;
    // Projective transform with division by w; false and (0, 0, 0) when |w| <= 1e-7.
    bool ProjectPoint3(const Vector3f& p, Vector3f& out) const;

    // Strict comparisons, so a tolerance of 0 never matches.
    bool IsIdentity(float tolerance) const;

    static const char* GetTypeString() { return "Matrix4x4f"; }

    // Sixteen floats "e<row><column>", visited row by row.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(Get(0, 0), "e00");
        transfer.Transfer(Get(0, 1), "e01");
        transfer.Transfer(Get(0, 2), "e02");
        transfer.Transfer(Get(0, 3), "e03");
        transfer.Transfer(Get(1, 0), "e10");
        transfer.Transfer(Get(1, 1), "e11");
        transfer.Transfer(Get(1, 2), "e12");
        transfer.Transfer(Get(1, 3), "e13");
        transfer.Transfer(Get(2, 0), "e20");
        transfer.Transfer(Get(2, 1), "e21");
        transfer.Transfer(Get(2, 2), "e22");
        transfer.Transfer(Get(2, 3), "e23");
        transfer.Transfer(Get(3, 0), "e30");
        transfer.Transfer(Get(3, 1), "e31");
        transfer.Transfer(Get(3, 2), "e32");
        transfer.Transfer(Get(3, 3), "e33");
    }
};

inline constexpr Matrix4x4f IdentityMatrix4x4{Matrix4x4fIdentityTag()};

// out = a * b; out may be a or b (every input is read before the output is stored).
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);

// General inverse by Gauss-Jordan elimination with partial pivoting; in and
// out may be the same matrix. On failure out is all zeros and false is returned.
bool InvertMatrix4x4(const Matrix4x4f& in, Matrix4x4f& out);

// Inverse of an affine matrix (the bottom row is taken as (0, 0, 0, 1) and
// not read). On a (nearly) singular 3x3 part out is all zeros and false is returned.
bool InvertAffineMatrix(const Matrix4x4f& in, Matrix4x4f& out);

// True when every element differs by less than tolerance.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// Left, right, bottom, top, near, far planes of a view-projection matrix,
// normalized; a point is inside a plane when n.p + d >= 0.
void ExtractFrustumPlanesFromMatrix(const Matrix4x4f& m, Plane planes[6]);
