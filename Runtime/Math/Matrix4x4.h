#pragma once
// 4x4 float matrix, column-major, acting on column vectors: element (row r,
// column c) at index c*4 + r; the translation is column 3 (indices 12, 13, 14).
// Bone palettes store these packed, 64 bytes each.
#include "Runtime/Math/Vector3.h"

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]) { for (int i = 0; i < 16; i++) m_Data[i] = data[i]; }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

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

    static const Matrix4x4f identity;

private:
    struct IdentityTag {};
    constexpr explicit Matrix4x4f(IdentityTag) : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
};

inline const Matrix4x4f Matrix4x4f::identity{Matrix4x4f::IdentityTag()};

// out = a * b; out may be a or b (every input is read before the output is stored).
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
