#pragma once
// The screen object: the drawable's size, the current and the requested
// orientation, the orientations the application may rotate to, pending
// resolution and full-screen requests, and the cursor state. Requests made
// by scripts during a frame take effect together at the frame's end; a
// second request before then replaces the first. The device's subclass
// overrides what talks to the operating system. Main thread only.
#include <vector>

struct Resolution
{
    int width;
    int height;
    int refreshRate;
};

// Orientations: 1 portrait, 2 portrait upside down, 3 landscape left,
// 4 landscape right, 5 automatic rotation.
enum ScreenOrientation
{
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// Bits of the autorotation mask.
enum AutorotationBit
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

class ScreenManager
{
public:
    ScreenManager();
    virtual ~ScreenManager() {}

    // Virtual operations, in slot order.
    // Called at the end of every frame: applies and clears the pending requests.
    virtual void ApplyPendingRequests();
    // The base cannot change the display.
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual std::vector<Resolution> GetResolutions() const;
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual float GetSleepTimeout() const { return 0.0f; }
    virtual void SetSleepTimeout(float) {}
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual bool IsFullScreen() const { return m_IsFullScreen; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetSize(int width, int height);

    // Stored until the frame's end ("ZorvaEngine.Screen::SetResolution").
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Stored until the frame's end ("ZorvaEngine.Screen::set_fullScreen").
    void RequestFullScreen(bool fullScreen);
    // Sets the display up again at the current size when the value differs
    // from IsFullScreen.
    void SetIsFullScreenImmediate(bool fullScreen);

    // Stores the focus and applies the cursor visibility again.
    void SetCursorFocus(bool focus);
    bool GetCursorFocus() const { return m_CursorInWindow; }
    void SetAllowCursorLock(bool allow) { m_AllowCursorLock = allow; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // The cursor's shown state shares the flag that allows the lock: hiding
    // the cursor also lets go of the lock.
    void SetShowCursorState(bool show);

    // One bit of AutorotationBit; other bits of the mask stay as they are.
    void SetAutorotationAllowed(int bit, bool allowed);
    bool GetAutorotationAllowed(int bit) const { return (m_AllowedAutorotation & bit) != 0; }
    int GetAllowedAutorotationMask() const { return m_AllowedAutorotation; }

    // What scripts asked for (0 = nothing yet); the view controller acts on it.
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

protected:
    enum { kNoRequest = -1 };

    int m_RequestedWidth;
    int m_RequestedHeight;
    // kNoRequest, else 0 or 1.
    int m_RequestedFullScreen;
    int m_RequestedRefreshRate;
    bool m_RequestedResolutionFullScreen;
    bool m_AllowCursorLock;
    bool m_CursorInWindow;
    bool m_IsFullScreen;
    int m_Width;
    int m_Height;
    int m_AllowedAutorotation;
    int m_ScreenOrientation;
    int m_RequestedOrientation;
};

// The number of entries of a resolution list.
int GetResolutionCount(const std::vector<Resolution>& resolutions);

// The one screen manager; created at engine start-up, deleted at shutdown.
ScreenManager& GetScreenManager();
// Null before CreateScreenManager and after DestroyScreenManager.
ScreenManager* GetScreenManagerPtr();
// Makes the device's screen manager the one instance: the one the installed
// factory makes. The engine's platform layer installs its own; without a
// factory the plain screen manager of this file is made.
void CreateScreenManager();
typedef ScreenManager* (*ScreenManagerFactory)();
// Null restores the plain screen manager.
void SetScreenManagerFactory(ScreenManagerFactory factory);
void DestroyScreenManager();
// Start-up: the size of the render buffer.
void SetScreenSize(int width, int height);
