#include "Platform/Shell/SystemSound.h"

#include <mutex>

static std::mutex s_SoundMutex;
static std::vector<SystemSoundID> s_PlayedSounds;

void PlaySystemSound(SystemSoundID sound)
{
    std::lock_guard<std::mutex> lock(s_SoundMutex);
    s_PlayedSounds.push_back(sound);
}

std::vector<SystemSoundID> GetPlayedSystemSounds()
{
    std::lock_guard<std::mutex> lock(s_SoundMutex);
    return s_PlayedSounds;
}

void ClearPlayedSystemSounds()
{
    std::lock_guard<std::mutex> lock(s_SoundMutex);
    s_PlayedSounds.clear();
}
