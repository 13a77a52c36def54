/*
 * Answers named device queries from the simulated device's settings, leaving value untouched on
 * failure.
 */
#include "Platform/Foundation/SystemControl.h"

#include "Platform/Foundation/SimulatedDevice.h"

bool SystemControlByName(const std::string& name, std::string* value)
{
    if (value == NULL || name != "hw.machine")
        return false;
    *value = SimulatedDevice::Get().GetMachine();
    return true;
}
