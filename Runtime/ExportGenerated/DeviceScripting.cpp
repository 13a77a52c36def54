/*
 * Holds the current device answers behind a pointer that is never null, without owning or deleting
 * what is installed.
 */
#include "Runtime/ExportGenerated/DeviceScripting.h"

namespace
{
DeviceScripting gWithoutDevice;
DeviceScripting* gDevice = &gWithoutDevice;
}

DeviceScripting& GetDeviceScripting()
{
    return *gDevice;
}

DeviceScripting* SetDeviceScripting(DeviceScripting* device)
{
    DeviceScripting* previous = gDevice;
    gDevice = device != nullptr ? device : &gWithoutDevice;
    return previous;
}
