#include "Platform/Foundation/SimulatedDevice.h"

#include "Platform/Foundation/Reachability.h"

#include <cerrno>
#include <unistd.h>

#include <vector>

static std::string WorkingFolder()
{
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == NULL)
    {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

static std::string FromWorkingFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] == '/')
        return folder;
    std::string base = WorkingFolder();
    if (base.empty() || base[base.size() - 1] != '/')
        base += '/';
    return base + folder;
}

static bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
    {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

SimulatedDevice& SimulatedDevice::Get()
{
    static SimulatedDevice device;
    return device;
}

SimulatedDevice::SimulatedDevice()
    : m_HomeFolder(FromWorkingFolder("home"))
    , m_BundleFolder(WorkingFolder())
    , m_BundleIdentifier("com.zorva.game")
    , m_Language("en")
    , m_ReachabilityAnswers(true)
    , m_ReachabilityFlags(kNetworkReachabilityFlagsReachable)
    , m_Machine("iPhone3,1")
    , m_Model("iPhone")
    , m_DeviceName("Simulated Device")
    , m_SystemName("iPhone OS")
    , m_SystemVersion("4.3")
    , m_UniqueIdentifier("5a0e7c1d2b3f4a5968778695a4b3c2d1e0f01234")
{
}

#define SIMULATED_DEVICE_STRING(Name, field)                              \
    void SimulatedDevice::Set##Name(const std::string& value)            \
    {                                                                     \
        std::lock_guard<std::mutex> lock(m_Mutex);                       \
        field = value;                                                    \
    }                                                                     \
    std::string SimulatedDevice::Get##Name() const                       \
    {                                                                     \
        std::lock_guard<std::mutex> lock(m_Mutex);                       \
        return field;                                                     \
    }

SIMULATED_DEVICE_STRING(Language, m_Language)
SIMULATED_DEVICE_STRING(Machine, m_Machine)
SIMULATED_DEVICE_STRING(Model, m_Model)
SIMULATED_DEVICE_STRING(DeviceName, m_DeviceName)
SIMULATED_DEVICE_STRING(SystemName, m_SystemName)
SIMULATED_DEVICE_STRING(SystemVersion, m_SystemVersion)
SIMULATED_DEVICE_STRING(UniqueIdentifier, m_UniqueIdentifier)

#undef SIMULATED_DEVICE_STRING

void SimulatedDevice::SetHomeFolder(const std::string& folder)
{
    std::string resolved = FromWorkingFolder(folder);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_HomeFolder = resolved;
}

std::string SimulatedDevice::GetHomeFolder() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_HomeFolder;
}

void SimulatedDevice::SetBundleFolder(const std::string& folder)
{
    std::string resolved = FromWorkingFolder(folder);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_BundleFolder = resolved;
}

std::string SimulatedDevice::GetBundleFolder() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_BundleFolder;
}

bool SimulatedDevice::SetBundleIdentifier(const std::string& identifier)
{
    if (!IsPlainFileName(identifier))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_BundleIdentifier = identifier;
    return true;
}

std::string SimulatedDevice::GetBundleIdentifier() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_BundleIdentifier;
}

void SimulatedDevice::SetReachabilityAnswers(bool answers)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReachabilityAnswers = answers;
}

bool SimulatedDevice::GetReachabilityAnswers() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReachabilityAnswers;
}

void SimulatedDevice::SetReachabilityFlags(uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReachabilityFlags = flags;
}

uint32_t SimulatedDevice::GetReachabilityFlags() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReachabilityFlags;
}
