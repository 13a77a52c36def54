/*
 * Display requests are parked in fields and carried out by ApplyPendingRequests, which funnels
 * both kinds into the virtual SetResolutionImmediate; this base class refuses there, so only an
 * override can change the display. One global pointer owns the instance. CreateScreenManager has
 * to run before GetScreenManager or SetScreenSize, since both dereference that pointer unchecked.
 */
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
ScreenManager* gScreenManager = nullptr;
ScreenManagerFactory gScreenManagerFactory = nullptr;
}

ScreenManager::ScreenManager()
    : m_RequestedWidth(kNoRequest)
    , m_RequestedHeight(kNoRequest)
    , m_RequestedFullScreen(kNoRequest)
    , m_RequestedRefreshRate(kNoRequest)
    , m_RequestedResolutionFullScreen(false)
    , m_AllowCursorLock(true)
    , m_CursorInWindow(false)
    , m_IsFullScreen(false)
    , m_Width(0)
    , m_Height(0)
    , m_AllowedAutorotation(0)
    , m_ScreenOrientation(kPortrait)
    , m_RequestedOrientation(0)
{
}

// The resolution goes first, so the full-screen step compares against the state it leaves: after a
// full-screen resolution request succeeds, a pending RequestFullScreen(true) finds nothing to
// change.
void ScreenManager::ApplyPendingRequests()
{
    // A requested resolution; the refresh rate and the full-screen flag of the
    // request keep their values.
    if (m_RequestedWidth != kNoRequest && m_RequestedHeight != kNoRequest)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedResolutionFullScreen, m_RequestedRefreshRate);
        // Cleared whatever the call returned, so a refused resolution is not tried again next
        // frame.
        m_RequestedWidth = kNoRequest;
        m_RequestedHeight = kNoRequest;
    }

    // A requested full-screen change.
    if (m_RequestedFullScreen != kNoRequest)
    {
        SetIsFullScreenImmediate(m_RequestedFullScreen != 0);
        m_RequestedFullScreen = kNoRequest;
    }
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

std::vector<Resolution> ScreenManager::GetResolutions() const
{
    return std::vector<Resolution>();
}

Resolution ScreenManager::GetCurrentResolution() const
{
    Resolution current = { m_Width, m_Height, 0 };
    return current;
}

void ScreenManager::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedResolutionFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::RequestFullScreen(bool fullScreen)
{
    m_RequestedFullScreen = fullScreen ? 1 : 0;
}

void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    // IsFullScreen is virtual and nothing here updates its flag; an override that switches the
    // display must also change what it reports, or repeating a request sets the display up again.
    if (fullScreen != IsFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetCursorFocus(bool focus)
{
    m_CursorInWindow = focus;
    // The focus is stored first so that an override of SetShowCursor can already read the new
    // value.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetShowCursorState(bool show)
{
    m_AllowCursorLock = show;
    if (!show)
        SetLockCursor(false);
}

void ScreenManager::SetAutorotationAllowed(int bit, bool allowed)
{
    // With mask 5, disallowing bit 4 leaves 1, and disallowing it again changes nothing.
    if (allowed)
        m_AllowedAutorotation |= bit;
    else
        m_AllowedAutorotation &= ~bit;
}

int GetResolutionCount(const std::vector<Resolution>& resolutions)
{
    return int(resolutions.size());
}

ScreenManager& GetScreenManager()
{
    return *gScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}

void CreateScreenManager()
{
    // Pointers and references to the previous instance end here. The factory's result is owned by
    // this pointer and must be deletable with plain delete.
    delete gScreenManager;
    gScreenManager = gScreenManagerFactory ? gScreenManagerFactory() : new ScreenManager();
}

void SetScreenManagerFactory(ScreenManagerFactory factory)
{
    gScreenManagerFactory = factory;
}

void DestroyScreenManager()
{
    delete gScreenManager;
    gScreenManager = nullptr;
}

void SetScreenSize(int width, int height)
{
    GetScreenManager().SetSize(width, height);
}
