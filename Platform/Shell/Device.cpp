#include "Platform/Shell/Device.h"

#include "Platform/Foundation/SimulatedDevice.h"

Device& Device::Current()
{
    static Device device;
    return device;
}

std::string Device::GetUniqueIdentifier() const
{
    return SimulatedDevice::Get().GetUniqueIdentifier();
}

std::string Device::GetSystemVersion() const
{
    return SimulatedDevice::Get().GetSystemVersion();
}

std::string Device::GetSystemName() const
{
    return SimulatedDevice::Get().GetSystemName();
}

std::string Device::GetModel() const
{
    return SimulatedDevice::Get().GetModel();
}

std::string Device::GetName() const
{
    return SimulatedDevice::Get().GetDeviceName();
}
