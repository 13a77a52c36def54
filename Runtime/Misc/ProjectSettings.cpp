/*
 * Gives the player settings their defaults, brings the rendering path into range and answers which
 * orientations autorotation may use. The constructor fills in the defaults through Reset, so the
 * fields hold defined values before any are read into them. Two accessors fetch the object from
 * its slot in the manager context, one as a reference and one as a pointer that can be null.
 */
#include "Runtime/Misc/ProjectSettings.h"

#include <algorithm>

#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(PlayerSettings, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
// Line under which an orientation index out of range is reported.
const int kOrientationRangeErrorLine = 155;
const int kHighestRenderingPath = 2;
}

PlayerSettings& GetPlayerSettings()
{
    return static_cast<PlayerSettings&>(GetManagerFromContext(ManagerContext::kPlayerSettings));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}

PlayerSettings::PlayerSettings(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
{
    // Named with its class because a virtual call made in a constructor does not reach a derived
    // override anyway.
    PlayerSettings::Reset();
}

// Covers the serialized fields; the source value and the absolute URL are left as they are.
void PlayerSettings::Reset()
{
    Super::Reset();
    m_AndroidProfiler = false;
    m_DefaultScreenOrientation = 0;
    m_TargetDevice = 2;
    m_TargetPlatform = 1;
    m_TargetResolution = 0;
    m_CompanyName.clear();
    m_ProductName.clear();
    m_OtherPlatformText.clear();
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultWebScreenWidth = 600;
    m_DefaultWebScreenHeight = 450;
    m_RenderingPath = 1;
    m_DisplayResolutionDialog = 1;
    std::fill(m_AllowedAutorotate, m_AllowedAutorotate + kSettingsAutorotationCount, true);
    m_UseOSAutorotation = true;
    m_Use32BitDisplayBuffer = false;
    m_DefaultIsFullScreen = false;
    m_UseAlphaInDashboard = false;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_OverrideIPodMusic = false;
    m_UsePlayerLog = true;
    m_OtherPlatformFlag = false;
    m_XboxSkinOnGPU = true;
    m_SupportedAspectRatios.m_4_3 = true;
    m_SupportedAspectRatios.m_5_4 = true;
    m_SupportedAspectRatios.m_16_10 = true;
    m_SupportedAspectRatios.m_16_9 = true;
    m_SupportedAspectRatios.m_Others = true;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored 5 becomes 2 and a stored -1 becomes 0.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, kHighestRenderingPath);
}

bool PlayerSettings::GetAutorotationAllowed(int index) const
{
    // Tested before the array is indexed: the count itself, 4, is already one past the last
    // element.
    if (index < 0 || index >= kSettingsAutorotationCount)
    {
        LogMessage("orientation out of range", 0, ZORVA_SOURCE_FILE, kOrientationRangeErrorLine, kLogModeError, 0, 0);
        return false;
    }
    return m_AllowedAutorotate[index];
}
