#pragma once
// System sounds. The simulated device plays none: it records each sound ID
// it is asked to play, in order; the vibrate sound stands for a vibration.
#include <cstdint>
#include <vector>

typedef uint32_t SystemSoundID;

enum
{
    kSystemSoundID_Vibrate = 4095,
};

void PlaySystemSound(SystemSoundID sound);

std::vector<SystemSoundID> GetPlayedSystemSounds();
void ClearPlayedSystemSounds();
