#pragma once
// A fixed-depth stack of 4x4 matrices, with which scripts save and restore
// the device's view, world and projection matrices (one stack each). The
// top is slot depth - 1; a fresh or reset stack holds the identity alone.
#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
public:
    enum { kStackDepth = 16 };

    MatrixStack();

    void Reset();
    // Stores the matrix one level below the new top, so that after the
    // matching Pop the top is that matrix; at most 15 pushes are held.
    void Push(const Matrix4x4f& matrix);
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth;
};

// The save-and-restore of the device's matrices that scripts' push and pop
// calls use: the view, world and projection matrices each on a stack of
// their own. A pop without its push logs once per stack and restores the
// bottom slots.
void PushDeviceMatrices();
void PopDeviceMatrices();
