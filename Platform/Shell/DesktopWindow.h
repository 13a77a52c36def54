#pragma once
// The device's screen in a window on the desktop (SDL2 behind it, in this
// file's source only): the window shows each frame it is given at a whole
// scale, pixel for pixel (the rows a frame changes are drawn into the
// window's pixels and sent to the display server), and turns what the
// desktop does into what the device sees, through the same interfaces a
// device script uses:
//   - the mouse becomes fingers on the touch screen (MouseFingers.h);
//   - Escape is the home button: the application resigns active, then the
//     system terminates it;
//   - the window's close button terminates the application, and so does
//     the window's loss (another client destroys it, or the connection to
//     the display server breaks: DesktopDisplayWatch.h).
// Attached to a run loop, the window takes the desktop's events at every
// refresh and performs what they do as sources in the default mode, as the
// device script's runner does, so the shell's drain hands them on before
// the frame. Main thread only.
#include "Platform/Shell/MouseFingers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GLPresentedFrame;
union SDL_Event;
class RunLoop;
class TouchScreen;

// Rows of a frame: `count` rows from `first`.
struct DesktopFrameRows
{
    int first;
    int count;
};

// Where the channels of a window's 32-bit pixel lie (8 bits each).
struct DesktopPixelLayout
{
    int redShift;
    int greenShift;
    int blueShift;
};

// The runs of rows in which two frames of the same size differ, top first;
// one run of every row when the sizes differ.
std::vector<DesktopFrameRows> ChangedFrameRows(const std::vector<uint8_t>& before, const GLPresentedFrame& after);

// Writes the frame's rows as window pixels in the layout, each frame pixel
// a square of scale x scale, from the window row of the first frame row on
// (destinationPitch bytes from one window row to the next).
void ScaleFrameRows(const GLPresentedFrame& frame, const DesktopFrameRows& rows, int scale,
                    const DesktopPixelLayout& layout, void* destination, size_t destinationPitch);

class DesktopWindow
{
public:
    // The largest whole scale, at least 1, at which a screen of that size in
    // pixels fits the desktop's area in either orientation, so a device that
    // turns never leaves the desktop.
    static int ChooseScale(int screenWidth, int screenHeight, int desktopWidth, int desktopHeight);

    // Connects to the desktop's display server and makes the window, still
    // hidden, for a screen of that size in pixels (portrait), at `scale`, or
    // at ChooseScale's for the desktop when `scale` is 0. Null, with the
    // reason in one line, when there is no display to show a window on.
    static std::unique_ptr<DesktopWindow> Open(const std::string& title, int screenWidth, int screenHeight, int scale,
                                               std::string* error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int GetScale() const { return m_Scale; }

    // The window's title from now on.
    void SetTitle(const std::string& title);

    // Shows the frame (RGBA8, top row first) with each pixel a square of
    // scale x scale; the window takes the frame's size times the scale, and
    // appears with its first frame.
    void ShowFrame(const GLPresentedFrame& frame);
    // The number of frames shown.
    uint64_t GetShownFrameCount() const { return m_ShownFrames; }

    // The mouse's fingers go to `touches`, which must outlive the attachment.
    void Attach(RunLoop& loop, TouchScreen& touches);
    // Sources it performed and that have not run yet do nothing.
    void Detach();

private:
    struct Impl;
    DesktopWindow(std::unique_ptr<Impl> impl, int scale);

    void HandleDesktopEvents(double time);
    // False when the event waits for a later refresh.
    bool HandleDesktopEvent(const SDL_Event& event, double time);
    void PerformTouches(const std::vector<FingerChange>& changes, double time);
    void PerformTermination(bool pressHome);
    void UpdateMouseGeometry();

    std::unique_ptr<Impl> m_Impl;
    int m_Scale;
    uint64_t m_ShownFrames;
    MouseFingers m_Mouse;
    RunLoop* m_RunLoop;
    TouchScreen* m_Touches;
    int m_ObserverIdentifier;
    // The home button or the close button was used: the application is on
    // its way out, and the desktop asks nothing more of it.
    bool m_Terminating;
    // Sources still queued when the window detaches do nothing.
    std::shared_ptr<int> m_Alive;
};
