#pragma once
// The current device's identity as the system reports it, read from the
// simulated device's settings on every call.
#include <string>

class Device
{
public:
    static Device& Current();

    std::string GetUniqueIdentifier() const;
    std::string GetSystemVersion() const;
    std::string GetSystemName() const;
    std::string GetModel() const;
    std::string GetName() const;
};
