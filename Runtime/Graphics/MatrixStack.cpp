#include "Runtime/Graphics/MatrixStack.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Reset when the program starts, as the static stacks are made.
MatrixStack gViewStack;
MatrixStack gWorldStack;
MatrixStack gProjectionStack;
} // namespace

MatrixStack::MatrixStack()
{
    // Slots above the top are read after a pop; none is ever undefined.
    for (Matrix4x4f& matrix : m_Matrices)
        matrix.SetIdentity();
    Reset();
}

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    ++m_Depth;
    m_Matrices[m_Depth - 2] = matrix;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

void PushDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    gViewStack.Push(Matrix4x4f(device.GetViewMatrix()));
    gWorldStack.Push(Matrix4x4f(device.GetWorldMatrix()));
    gProjectionStack.Push(Matrix4x4f(device.GetProjectionMatrix()));
}

void PopDeviceMatrices()
{
    gViewStack.Pop();
    gWorldStack.Pop();
    gProjectionStack.Pop();
    // The view first: setting it resets the world matrix.
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(gViewStack.GetMatrix().GetPtr());
    device.SetWorldMatrix(gWorldStack.GetMatrix().GetPtr());
    device.SetProjectionMatrix(gProjectionStack.GetMatrix().GetPtr());
}
