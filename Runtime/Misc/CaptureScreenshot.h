#pragma once
// Screenshots asked for by scripts: a request only names the file; the
// picture is taken from the frame just drawn when the next frame is
// presented, and stored as an 8-bit RGB PNG (top row first) in the
// application's Documents folder. Main thread only.
#include <string>

#include "Runtime/Math/Rect.h"

// Installed at start-up by the engine's platform layer.
struct CaptureScreenshotHooks
{
    // The screen area to read back: the render manager's window rectangle;
    // null reads an empty rectangle.
    Rectf (*getWindowRect)();
    // The application's Documents folder; null or empty when the device
    // has none, and then no screenshot is taken.
    std::string (*getDocumentsPath)();
};
// Returns the previous hooks.
CaptureScreenshotHooks SetCaptureScreenshotHooks(const CaptureScreenshotHooks& hooks);
const CaptureScreenshotHooks& GetCaptureScreenshotHooks();

// The file name is joined to the Documents folder; a new request replaces a
// pending one. A name that is empty, absolute, has a ".." component or a
// control character (a NUL among them) is refused with an error in the log
// and leaves a pending request as it is: the picture stays inside Documents,
// under the name the script wrote.
void QueueScreenshot(const std::string& fileName);
bool IsScreenshotRequested();
// The pending request's absolute path; empty without one.
const std::string& GetRequestedScreenshotPath();
// Takes the picture from the bound framebuffer and clears the request;
// nothing without a pending request.
void CaptureScreenshotNow();
