/*
 * Fits the screen size to the orientation and passes each change on. Both a resolution request and
 * an orientation change end in SetResolutionImmediate, which orders the two sides, calls the
 * window hook and writes the preferences. The sleep timeout is not stored here but translated to
 * and from the application's idle timer flag.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include <algorithm>

#include "Platform/Shell/SharedApplication.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

const char* const kScreenResolutionWidthKey = "Screenmanager Resolution Width";
const char* const kScreenResolutionHeightKey = "Screenmanager Resolution Height";
const char* const kScreenIsFullscreenKey = "Screenmanager Is Fullscreen mode";

namespace
{
const int kRefreshRate = 60;
// What the sleep timeout reads while the idle timer runs.
const float kIdleTimerSeconds = 15.0f;
const int kHighestOrientation = kAutoRotation;

ScreenManagerIPhoneHooks gHooks = { nullptr };
}

ScreenManager* CreateScreenManagerIPhone()
{
    return new ScreenManagerIPhone();
}

void SetScreenManagerIPhoneHooks(const ScreenManagerIPhoneHooks& hooks)
{
    gHooks = hooks;
}

bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool, int)
{
    // Automatic rotation has no shape of its own: the size stays.
    switch (m_ScreenOrientation)
    {
    case kPortrait:
    case kPortraitUpsideDown:
        // The arguments may come in either order: 480 by 320 becomes 320 by 480 in portrait and
        // stays 480 by 320 in landscape.
        m_Width = std::min(width, height);
        m_Height = std::max(width, height);
        break;
    case kLandscapeLeft:
    case kLandscapeRight:
        m_Width = std::max(width, height);
        m_Height = std::min(width, height);
        break;
    default:
        break;
    }

    // The window takes the new size, and the preferences keep it.
    if (gHooks.setWindowRect != nullptr)
        gHooks.setWindowRect(Rectf(0.0f, 0.0f, (float)m_Width, (float)m_Height));

    PlayerPrefs::SetInt(kScreenResolutionWidthKey, m_Width);
    PlayerPrefs::SetInt(kScreenResolutionHeightKey, m_Height);
    // Records the manager's own full-screen state, not the argument.
    PlayerPrefs::SetInt(kScreenIsFullscreenKey, IsFullScreen() ? 1 : 0);

    return true;
}

Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    Resolution current = { m_Width, m_Height, kRefreshRate };
    return current;
}

float ScreenManagerIPhone::GetSleepTimeout() const
{
    // The flag is all that is kept, so a timeout set to 30 reads back as 15.
    return SharedApplication::Get().IsIdleTimerDisabled() ? 0.0f : kIdleTimerSeconds;
}

void ScreenManagerIPhone::SetSleepTimeout(float timeout)
{
    // Only exactly 0 disables the timer; a negative timeout enables it like a positive one.
    SharedApplication::Get().SetIdleTimerDisabled(timeout == 0.0f);
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    // A repeated orientation stops here, so it neither calls the hook nor rewrites the
    // preferences.
    if (orientation == m_ScreenOrientation || orientation > kHighestOrientation)
        return;
    // Stored before the call below, which chooses the shape from it. Going from portrait at 320 by
    // 480 to landscape gives 480 by 320, while automatic rotation keeps the size but still calls
    // the hook and writes the preferences.
    m_ScreenOrientation = orientation;
    SetResolutionImmediate(m_Width, m_Height, true, kRefreshRate);
}
