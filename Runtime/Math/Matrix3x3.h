#pragma once
// 3x3 float matrix, column-major: element (row r, column c) at index c*3 + r.
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetScale(const Vector3f& s);
    Matrix3x3f& SetColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix3x3f& SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Elements given row by row.
    Matrix3x3f& SetElements(float m00, float m01, float m02,
                            float m10, float m11, float m12,
                            float m20, float m21, float m22);

    // Rotation by angle (radians) about a unit axis; rotates like
    // AxisAngleToQuaternion of the same axis and angle.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Rotation taking unit vector from onto unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix3x3f& Transpose();
    // this = this * other, row by row in place; other must be a different matrix.
    Matrix3x3f& MultiplyInPlace(const Matrix3x3f& other);
    // On failure the matrix becomes all zeros and false is returned.
    bool Invert();
    // The normal matrix of a linear map: inverse, then transpose, whatever the inverse returned.
    void InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
};

// The upper-left 3x3 of a 4x4 matrix.
void CopyMatrix4x4To3x3(Matrix3x3f& out, const Matrix4x4f& in);

// Rotation taking unit vector from onto unit vector to, written row by row:
// element (r, c) at out[r * 3 + c].
void FromToRotationRowMajor(const Vector3f& from, const Vector3f& to, float out[9]);

// Rotation looking along view with up as the hint; columns x, y, z of out.
// false, with out untouched, for a zero view, an up parallel to the view or
// a result that is not orthonormal.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);

// Euler angles (x, y, z) of R = Ry(y) * Rx(x) * Rz(z), each made positive.
// false in the two gimbal-lock branches (z is then 0), which still write out.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& out);

// Brings each angle into -0.0001 ... 2*pi - 0.0001 by at most one turn.
void MakeEulerPositive(Vector3f& euler);
