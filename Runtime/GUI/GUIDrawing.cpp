/*
 * Keeps and gives back the device's world, view and projection matrices, loads a pixel projection
 * and packs colours into bytes. LoadPixelMatrix overwrites all three matrices and leaves them so;
 * a SavedDeviceMatrices built before it puts the old ones back at the end of its scope.
 */
#include "Runtime/GUI/GUIDrawing.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
void Copy(const float* from, Matrix4x4f& to)
{
    std::memcpy(to.GetPtr(), from, sizeof(float) * 16);
}

uint8_t ToByte(float v)
{
    // NaN fails the first comparison and becomes 0, so the cast below stays in range.
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // The added half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to
    // 255.
    return (uint8_t)(clamped * 255.0f + 0.5f);
}
} // namespace

SavedDeviceMatrices::SavedDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    Copy(device.GetWorldMatrix(), m_World);
    Copy(device.GetViewMatrix(), m_View);
    Copy(device.GetProjectionMatrix(), m_Projection);
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(m_Projection.GetPtr());
    device.SetViewMatrix(m_View.GetPtr());
    device.SetWorldMatrix(m_World.GetPtr());
}

void LoadPixelMatrix(float width, float height)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection, identity;
    projection.SetOrtho(0.0f, width, 0.0f, height, -1.0f, 100.0f);
    identity.SetIdentity();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
}

ColorRGBA32 ToDeviceColor(const ColorRGBAf& color)
{
    ColorRGBA32 out;
    out.r = ToByte(color.r);
    out.g = ToByte(color.g);
    out.b = ToByte(color.b);
    out.a = ToByte(color.a);
    return out;
}

ColorRGBA32 ToDeviceByteOrder(ColorRGBA32 color)
{
    if (GetGraphicsCaps().needsVertexColorSwap)
        std::swap(color.r, color.b);
    return color;
}
