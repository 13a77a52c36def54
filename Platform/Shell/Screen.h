#pragma once
// The device's main screen: its size in points (portrait), its scale (pixels
// per point) and its refresh rate. Defaults: 320 x 480 points, scale 1.
// Set once by the player before the run; read on the main thread.
#include "Platform/Shell/ViewGeometry.h"

class Screen
{
public:
    // Refreshes a second; the display link counts them.
    static const int kRefreshRate = 60;

    static Screen& Main();

    // Origin (0, 0); the sizes must be positive, else the old bounds stay.
    void SetBounds(float width, float height);
    ViewRect GetBounds() const { return m_Bounds; }
    // Must be positive, else the old scale stays.
    void SetScale(float scale);
    float GetScale() const { return m_Scale; }

    // Seconds between two refreshes.
    static double GetRefreshPeriod() { return 1.0 / kRefreshRate; }

private:
    Screen();

    ViewRect m_Bounds;
    float m_Scale;
};
