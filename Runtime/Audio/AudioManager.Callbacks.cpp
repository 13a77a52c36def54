#include "Runtime/Audio/AudioManager.h"

#include <string>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kDefaultDeviceLine = 27;
}

// The device list changed: play on the first device, if there is one.
FMOD_RESULT AudioManagerDeviceListChanged(FMOD::System* system)
{
    int drivers = 0;
    FMOD_RESULT result = system->getNumDrivers(&drivers);
    if (result != FMOD_OK || drivers == 0)
        return result;
    result = system->setDriver(0);
    if (result != FMOD_OK)
    {
        char text[256];
        std::snprintf(text, sizeof text, "FMOD failed to initialize default device...(%s)", FMOD_ErrorString(result));
        ErrorStringAtLine(std::string(text), kDefaultDeviceLine);
    }
    return result;
}
