#pragma once
// The device's screen manager: resolutions follow the orientation (portrait
// is taller than wide, landscape wider than tall), every resolution change
// is told to the render area and written to the player preferences, and the
// sleep timeout is the system's idle timer.
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Rect.h"

// What a resolution change tells the render area: its window rectangle.
// The render manager's area installs it at start-up; null leaves it out.
struct ScreenManagerIPhoneHooks
{
    void (*setWindowRect)(const Rectf& window);
};
void SetScreenManagerIPhoneHooks(const ScreenManagerIPhoneHooks& hooks);

// The player preferences every resolution change writes; nothing on this
// device reads them back.
extern const char* const kScreenResolutionWidthKey;
extern const char* const kScreenResolutionHeightKey;
extern const char* const kScreenIsFullscreenKey;

// The engine's screen manager factory on this device (SetScreenManagerFactory).
ScreenManager* CreateScreenManagerIPhone();

class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone() {}

    // The full-screen and refresh-rate arguments have no meaning here.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    Resolution GetCurrentResolution() const override;
    // 15 seconds while the idle timer is enabled, 0 while it is disabled.
    float GetSleepTimeout() const override;
    // 0 disables the idle timer, so the screen never dims; anything else enables it.
    void SetSleepTimeout(float timeout) override;
    // Called after a rotation; a new orientation swaps width and height to match it.
    void SetScreenOrientation(int orientation) override;
};
