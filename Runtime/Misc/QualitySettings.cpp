/*
 * Keeps a table of quality levels and the index of the current one, and passes the current level's
 * values on to the graphics side. Loading takes the index from the saved preference, and a later
 * change of level writes it back. Both then go through ApplySettings, which calls the installed
 * hooks and, when costly changes are allowed, requests the screen resolution again if
 * anti-aliasing or vSync differ. The setters edit the current level in place, and values are
 * brought into range by shared clamping functions.
 */
#include "Runtime/Misc/QualitySettings.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerPlatform.h"

IMPLEMENT_CLASS(QualitySettings, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

const char* const kGraphicsQualityKey = "ZorvaGraphicsQuality";

// The position is the level index, so the names must keep the order of the rows in kDefaultLevels.
const char* const QualitySettings::kLevelNames[] = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic",
};
// The array takes its size from its initializer, so a name added without raising kLevelCount stops
// the build here.
static_assert(std::size(QualitySettings::kLevelNames) == QualitySettings::kLevelCount, "one name per quality level");

namespace
{
// Both are null until hooks are installed, which is why ApplySettings tests each one before
// calling it.
QualitySettingsHooks gHooks = { nullptr, nullptr };

int ClampLevel(int level)
{
    return std::clamp(level, 0, QualitySettings::kLevelCount - 1);
}

// The levels as a new project has them.
const QualitySetting kDefaultLevels[] = {
    // lights, shadows, resolution, projection, cascades, distance, blend weights,
    // texture quality, anisotropic, anti-aliasing, vSync, soft particles, soft vegetation
    { 0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false },
    { 0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false },
    { 1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false },
    { 2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true },
    { 3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true },
    { 4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true },
};
// Reset copies exactly kLevelCount rows, so a shorter table would be read past its end.
static_assert(std::size(kDefaultLevels) == QualitySettings::kLevelCount, "one row per quality level");
}

// Only stores the hooks; they are first called by the next ApplySettings, so hooks installed after
// loading do not receive the current level at once.
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks)
{
    gHooks = hooks;
}

// The result is 1, 2 or 4. A 3 goes down to 2, a 9 to 4, and zero or less gives 1.
int ClampShadowCascades(int cascades)
{
    if (cascades <= 0)
        return 1;
    if (cascades > 4)
        return 4;
    if (cascades == 3)
        return 2;
    return cascades;
}

// Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 7 gives 4 and 16 gives 8.
int ClampAntiAliasing(int samples)
{
    if (samples <= 1)
        return 0;
    if (samples <= 3)
        return 2;
    if (samples <= 7)
        return 4;
    return 8;
}

void QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampShadowCascades(shadowCascades);
    shadowDistance = std::max(shadowDistance, 0.0f);
    // Blend weights allow the same values as cascades, 1, 2 or 4, so the same function serves
    // both.
    blendWeights = ClampShadowCascades(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 3);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 3);
    antiAliasing = ClampAntiAliasing(antiAliasing);
    vSyncCount = std::clamp(vSyncCount, 0, 2);
}

QualitySettings& GetQualitySettings()
{
    return static_cast<QualitySettings&>(GetManagerFromContext(ManagerContext::kQualitySettings));
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(ManagerContext::kQualitySettings));
}

QualitySettings::QualitySettings(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
{
    QualitySettings::Reset();
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_DefaultStandaloneQuality = kGood;
    m_DefaultWebPlayerQuality = kGood;
    m_DefaultMobileQuality = kSimple;
    m_EditorQuality = kGood;
    // Replaces all the levels, so edits made through the setters are lost.
    std::copy(kDefaultLevels, kDefaultLevels + kLevelCount, m_QualitySettings);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    for (QualitySetting& level : m_QualitySettings)
        level.CheckConsistency();
    m_EditorQuality = ClampLevel(m_EditorQuality);
}

void QualitySettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The saved preference wins and the index read from the file is only the fallback. The clamp
    // covers both, since either may be outside the table.
    m_EditorQuality = ClampLevel(PlayerPlatform::GetPreferenceInt(kGraphicsQualityKey, m_EditorQuality));
    // With -1 there is no earlier level to compare with, so only the hooks run and no resolution
    // is requested.
    ApplySettings(-1, false);
}

int QualitySettings::GetCurrentIndex() const
{
    // Between a read and the consistency check the index may still be the file's.
    return ClampLevel(m_EditorQuality);
}

void QualitySettings::SetCurrentLevel(int level, bool applyExpensiveChanges)
{
    // Clamped before the comparison: with six levels a request for 9 becomes 5, and if 5 is
    // already current nothing is saved or applied.
    level = ClampLevel(level);
    if (level == m_EditorQuality)
        return;
    const int previousLevel = m_EditorQuality;
    // Stored before ApplySettings runs, because that reads the current level; the old index is
    // passed along for the comparison.
    m_EditorQuality = level;
    PlayerPlatform::SetPreferenceInt(kGraphicsQualityKey, level);
    ApplySettings(previousLevel, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previousLevel, bool applyExpensiveChanges)
{
    const QualitySetting& current = GetCurrent();
    if (gHooks.setAnisotropicFilteringMode != nullptr)
        gHooks.setAnisotropicFilteringMode(current.anisotropicTextures);
    if (gHooks.setMasterTextureLimit != nullptr)
        gHooks.setMasterTextureLimit(current.textureQuality, true);

    // The range test also protects the table lookup below, as the previous index is used there
    // unclamped.
    if (!applyExpensiveChanges || previousLevel < 0 || previousLevel >= kLevelCount)
        return;
    const QualitySetting& previous = m_QualitySettings[previousLevel];
    if (current.antiAliasing != previous.antiAliasing || current.vSyncCount != previous.vSyncCount)
        RequestCurrentResolution();
}

// Asks for the size, full-screen state and refresh rate already in use, so only the display
// settings differ. Without a screen manager it does nothing.
void QualitySettings::RequestCurrentResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    const Resolution resolution = screen->GetCurrentResolution();
    screen->RequestResolution(resolution.width, resolution.height, screen->IsFullScreen(), resolution.refreshRate);
}

void QualitySettings::SetPixelLightCount(int count)
{
    Current().pixelLightCount = count;
}

// Takes a pointer to the member, so anti-aliasing and vSync share one path: store, clamp, compare.
void QualitySettings::SetDisplayField(int QualitySetting::*field, int value)
{
    QualitySetting& current = Current();
    const int before = current.*field;
    current.*field = value;
    CheckConsistency();
    // Compared after clamping, so a value that ends up unchanged makes no request: with 2 samples
    // set, asking for 3 gives 2 again.
    if (current.*field != before)
        RequestCurrentResolution();
}

void QualitySettings::SetAntiAliasing(int samples)
{
    SetDisplayField(&QualitySetting::antiAliasing, samples);
}

void QualitySettings::SetVSyncCount(int count)
{
    SetDisplayField(&QualitySetting::vSyncCount, count);
}

void QualitySettings::SetSoftVegetation(bool soft)
{
    Current().softVegetation = soft;
}

void QualitySettings::SetShadowDistance(float distance)
{
    // A negative distance becomes 0.
    Current().shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    // Clamped here directly, without the pass over all levels that SetDisplayField makes; no
    // resolution request is needed.
    Current().shadowCascades = ClampShadowCascades(cascades);
}

void QualitySettings::SetShadowProjection(int projection)
{
    Current().shadowProjection = std::clamp(projection, 0, 1);
}
