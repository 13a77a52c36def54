/*
 * Logs the requested sounds in one list for the process, under a mutex; readers get a copy that
 * later plays and clears leave alone.
 */
#include "Platform/Shell/SystemSound.h"

#include <mutex>

static std::mutex gSoundMutex;
static std::vector<SystemSoundID> gPlayedSounds;

void PlaySystemSound(SystemSoundID sound)
{
    std::lock_guard<std::mutex> lock(gSoundMutex);
    gPlayedSounds.push_back(sound);
}

std::vector<SystemSoundID> GetPlayedSystemSounds()
{
    std::lock_guard<std::mutex> lock(gSoundMutex);
    return gPlayedSounds;
}

void ClearPlayedSystemSounds()
{
    std::lock_guard<std::mutex> lock(gSoundMutex);
    gPlayedSounds.clear();
}
