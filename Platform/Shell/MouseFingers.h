#pragma once
// The desktop mouse as fingers on the touch screen (TouchScreen.h), for a
// window that shows the device's screen. The left button is one finger at
// the pointer: down, moved, lifted. The right button held is two fingers,
// the one at the pointer and a second one mirrored about the window's
// centre, for two-finger gestures (pinch, turn); held together with the
// left button, it adds the second finger to the first.
//
// Positions come in window pixels from the top left and go out in points of
// the screen as the window shows it, kept inside the screen. A double click
// comes down with tap count 2.
//
// The device's input sees the fingers once a frame, and a finger that
// lifts as another comes down in one frame holds its emulated mouse button
// on (no press): a click that comes right after a release, before the
// device's input took a frame after it (a quick click, or one while the game
// is busy), waits for the refresh after that frame, so that each click is a
// press of its own. Main thread only.
#include "Platform/Shell/TouchScreen.h"

#include <vector>

enum MouseButton
{
    kMouseButtonLeft = 0,
    kMouseButtonRight = 1,
};

class MouseFingers
{
public:
    // The fingers' names on the touch screen: below 0, so no finger of a
    // device script (0 and up) is ever the same finger.
    static const int kPointerFinger = -1;
    static const int kMirroredFinger = -2;

    MouseFingers();

    // The window's size in pixels and the screen's size in points as the
    // window shows it. Sizes that are not positive are ignored.
    void SetGeometry(int windowWidth, int windowHeight, float screenWidth, float screenHeight);

    // The changes of one mouse event, in the order they happen; empty when
    // it changes no finger.
    std::vector<FingerChange> Press(MouseButton button, int x, int y, int clicks);
    std::vector<FingerChange> Release(MouseButton button, int x, int y);
    std::vector<FingerChange> Move(int x, int y);
    // Every finger that is down is cancelled (the window lost the mouse);
    // the buttons count as released.
    std::vector<FingerChange> CancelAll();

    // How many refreshes it takes until the device's input has taken a
    // frame (its display link's frame interval), at least 1.
    void SetRefreshesPerFrame(int refreshes);
    // A refresh starts: one more refresh since the last lift.
    void BeginRefresh();
    // Whether a press of the button now must wait for a later refresh: it
    // would bring a finger down before the device's input took a frame
    // after one lifted, and the device would see the lift and the landing
    // as one finger held on.
    bool PressWaitsForNextRefresh(MouseButton button) const;

    bool IsPointerFingerDown() const { return m_PointerDown; }
    bool IsMirroredFingerDown() const { return m_MirroredDown; }

    // A window point in screen points, inside the screen.
    ViewPoint ToScreen(int x, int y) const;

private:
    ViewPoint Mirrored(ViewPoint point) const;
    void MoveTo(ViewPoint point, std::vector<FingerChange>& changes);

    float m_PointsPerPixelX;
    float m_PointsPerPixelY;
    float m_ScreenWidth;
    float m_ScreenHeight;
    bool m_LeftHeld;
    bool m_RightHeld;
    bool m_PointerDown;
    bool m_MirroredDown;
    // Where the pointer finger was reported last.
    ViewPoint m_PointerAt;
    int m_RefreshesPerFrame;
    // Refreshes to begin before a finger may come down again after the last
    // lift (or cancel): 0 when it may now.
    int m_RefreshesBeforePress;
};
