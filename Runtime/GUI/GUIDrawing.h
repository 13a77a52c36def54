#pragma once
// What the screen-space elements share when they draw: the device matrices
// kept and given back around a draw, the pixel projection and the 8-bit
// vertex colour.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

// The device's world, view and projection matrices, restored when it goes.
class SavedDeviceMatrices
{
public:
    SavedDeviceMatrices();
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    Matrix4x4f m_World, m_View, m_Projection;
};

// An orthographic projection in pixels over (0, 0, width, height), y
// upward, with an identity view and world.
void LoadPixelMatrix(float width, float height);

// Each channel clamped to 0..1, times 255, plus 0.5, truncated. The ES
// devices take colours in memory order red, green, blue, alpha.
ColorRGBA32 ToDeviceColor(const ColorRGBAf& color);
// Red and blue exchanged when the device stores vertex colours blue first.
ColorRGBA32 ToDeviceByteOrder(ColorRGBA32 color);
