#include "Platform/Shell/MouseFingers.h"

#include <algorithm>

MouseFingers::MouseFingers()
    : m_PointsPerPixelX(1.0f), m_PointsPerPixelY(1.0f), m_ScreenWidth(1.0f), m_ScreenHeight(1.0f),
    m_LeftHeld(false), m_RightHeld(false), m_PointerDown(false), m_MirroredDown(false), m_PointerAt(MakeViewPoint(0, 0)),
    m_RefreshesPerFrame(1), m_RefreshesBeforePress(0)
{
}

void MouseFingers::SetGeometry(int windowWidth, int windowHeight, float screenWidth, float screenHeight)
{
    if (windowWidth <= 0 || windowHeight <= 0 || !(screenWidth > 0.0f) || !(screenHeight > 0.0f))
        return;
    m_PointsPerPixelX = screenWidth / static_cast<float>(windowWidth);
    m_PointsPerPixelY = screenHeight / static_cast<float>(windowHeight);
    m_ScreenWidth = screenWidth;
    m_ScreenHeight = screenHeight;
}

ViewPoint MouseFingers::ToScreen(int x, int y) const
{
    // The last pixel of the window is the last the screen has: a pointer
    // held beyond the window's edge stays on it.
    const float lastX = m_ScreenWidth - m_PointsPerPixelX;
    const float lastY = m_ScreenHeight - m_PointsPerPixelY;
    return MakeViewPoint(std::min(std::max(static_cast<float>(x) * m_PointsPerPixelX, 0.0f), lastX),
                         std::min(std::max(static_cast<float>(y) * m_PointsPerPixelY, 0.0f), lastY));
}

ViewPoint MouseFingers::Mirrored(ViewPoint point) const
{
    // About the window's centre pixel for pixel: the first pixel's mirror is
    // the last one, so the mirrored finger never leaves the screen either.
    return MakeViewPoint(m_ScreenWidth - m_PointsPerPixelX - point.x, m_ScreenHeight - m_PointsPerPixelY - point.y);
}

std::vector<FingerChange> MouseFingers::Press(MouseButton button, int x, int y, int clicks)
{
    std::vector<FingerChange> changes;
    const ViewPoint at = ToScreen(x, y);
    const int taps = std::max(clicks, 1);
    if (button == kMouseButtonLeft)
        m_LeftHeld = true;
    else
        m_RightHeld = true;
    // Held with the other button, the pointer finger may be down already:
    // it stays where the mouse reported it last.
    if (!m_PointerDown)
    {
        changes.push_back(FingerChange{kPointerFinger, kTouchPhaseBegan, at, taps});
        m_PointerDown = true;
        m_PointerAt = at;
    }
    if (m_RightHeld && !m_MirroredDown)
    {
        changes.push_back(FingerChange{kMirroredFinger, kTouchPhaseBegan, Mirrored(m_PointerAt), taps});
        m_MirroredDown = true;
    }
    return changes;
}

void MouseFingers::MoveTo(ViewPoint point, std::vector<FingerChange>& changes)
{
    if (!m_PointerDown || point == m_PointerAt)
        return;
    m_PointerAt = point;
    changes.push_back(FingerChange{kPointerFinger, kTouchPhaseMoved, point, 1});
    if (m_MirroredDown)
        changes.push_back(FingerChange{kMirroredFinger, kTouchPhaseMoved, Mirrored(point), 1});
}

std::vector<FingerChange> MouseFingers::Release(MouseButton button, int x, int y)
{
    std::vector<FingerChange> changes;
    // A release reports where the mouse was let go: the fingers get there first.
    MoveTo(ToScreen(x, y), changes);
    if (button == kMouseButtonLeft)
        m_LeftHeld = false;
    else
        m_RightHeld = false;
    if (m_MirroredDown && !m_RightHeld)
    {
        changes.push_back(FingerChange{kMirroredFinger, kTouchPhaseEnded, m_PointerAt, 1});
        m_MirroredDown = false;
        m_RefreshesBeforePress = m_RefreshesPerFrame;
    }
    if (m_PointerDown && !m_LeftHeld && !m_RightHeld)
    {
        changes.push_back(FingerChange{kPointerFinger, kTouchPhaseEnded, m_PointerAt, 1});
        m_PointerDown = false;
        m_RefreshesBeforePress = m_RefreshesPerFrame;
    }
    return changes;
}

std::vector<FingerChange> MouseFingers::Move(int x, int y)
{
    std::vector<FingerChange> changes;
    MoveTo(ToScreen(x, y), changes);
    return changes;
}

std::vector<FingerChange> MouseFingers::CancelAll()
{
    std::vector<FingerChange> changes;
    if (m_PointerDown)
        changes.push_back(FingerChange{kPointerFinger, kTouchPhaseCancelled, m_PointerAt, 1});
    if (m_MirroredDown)
        changes.push_back(FingerChange{kMirroredFinger, kTouchPhaseCancelled, m_PointerAt, 1});
    if (!changes.empty())
        m_RefreshesBeforePress = m_RefreshesPerFrame;
    m_LeftHeld = m_RightHeld = m_PointerDown = m_MirroredDown = false;
    return changes;
}

void MouseFingers::SetRefreshesPerFrame(int refreshes)
{
    m_RefreshesPerFrame = std::max(refreshes, 1);
}

void MouseFingers::BeginRefresh()
{
    // A lift reaches the device's input after the refresh it came in; the
    // refreshes after it up to a press then hold one in which a frame runs.
    if (m_RefreshesBeforePress > 0)
        --m_RefreshesBeforePress;
}

bool MouseFingers::PressWaitsForNextRefresh(MouseButton button) const
{
    const bool bringsAFingerDown = !m_PointerDown || (button == kMouseButtonRight && !m_MirroredDown);
    return m_RefreshesBeforePress > 0 && bringsAFingerDown;
}
