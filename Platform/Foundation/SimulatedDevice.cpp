/*
 * Holds the settings of one process-wide simulated device, which other code reads in place of real
 * hardware. Plain values go through Store and Load, which take the mutex for a single field; the
 * home and bundle folders are kept by the application-folder functions, and the same mutex is held
 * around those calls. Each call locks by itself, so two getters in a row may see settings from
 * different moments.
 */
#include "Platform/Foundation/SimulatedDevice.h"

#include "Platform/Foundation/Reachability.h"
#include "Runtime/Utilities/ApplicationFolders.h"

// Accepts ASCII letters, digits, '.', '-' and '_' only, so a name that passes holds no '/' and
// cannot step to another folder: "com.a-b" passes, "a/b" and ".." do not.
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
    // Built on the first call; C++11 makes that initialisation happen once even when threads race
    // to it.
    static SimulatedDevice device;
    return device;
}

SimulatedDevice::SimulatedDevice()
    : m_BundleIdentifier("com.zorva.game")
    , m_Language("en")
    , m_ReachabilityAnswers(true)
    , m_ReachabilityFlags(kNetworkReachabilityFlagsReachable)
    , m_Machine("iPhone3,1")
    , m_Model("iPhone")
    , m_DeviceName("Simulated Device")
    , m_SystemName("iPhone OS")
    , m_SystemVersion("4.3")
    , m_UniqueIdentifier("5a0e7c1d2b3f4a5968778695a4b3c2d1e0f01234")
    , m_MovieLength(2.0)
{
}

// The mutex is a plain std::mutex, so a caller must not already hold it: locking it again on the
// same thread is undefined behaviour.
template <typename T>
void SimulatedDevice::Store(T& field, const T& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    field = value;
}

template <typename T>
T SimulatedDevice::Load(const T& field) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The copy is made before the guard unlocks, so the caller gets a whole value even while
    // another thread stores a new one.
    return field;
}

void SimulatedDevice::SetHomeFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    SetDeviceHomeFolder(folder);
}

std::string SimulatedDevice::GetHomeFolder() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return GetDeviceHomeFolder();
}

void SimulatedDevice::SetBundleFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    SetApplicationBundleFolder(folder);
}

std::string SimulatedDevice::GetBundleFolder() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return GetApplicationBundleFolder();
}

bool SimulatedDevice::SetBundleIdentifier(const std::string& identifier)
{
    // A refused identifier leaves the previous one in place, and the caller learns of it only from
    // the result.
    if (!IsPlainFileName(identifier))
        return false;
    Store(m_BundleIdentifier, identifier);
    return true;
}

std::string SimulatedDevice::GetBundleIdentifier() const { return Load(m_BundleIdentifier); }
void SimulatedDevice::SetLanguage(const std::string& language) { Store(m_Language, language); }
std::string SimulatedDevice::GetLanguage() const { return Load(m_Language); }
void SimulatedDevice::SetReachabilityAnswers(bool answers) { Store(m_ReachabilityAnswers, answers); }
bool SimulatedDevice::GetReachabilityAnswers() const { return Load(m_ReachabilityAnswers); }
void SimulatedDevice::SetReachabilityFlags(uint32_t flags) { Store(m_ReachabilityFlags, flags); }
uint32_t SimulatedDevice::GetReachabilityFlags() const { return Load(m_ReachabilityFlags); }
void SimulatedDevice::SetMachine(const std::string& machine) { Store(m_Machine, machine); }
std::string SimulatedDevice::GetMachine() const { return Load(m_Machine); }
void SimulatedDevice::SetModel(const std::string& model) { Store(m_Model, model); }
std::string SimulatedDevice::GetModel() const { return Load(m_Model); }
void SimulatedDevice::SetDeviceName(const std::string& name) { Store(m_DeviceName, name); }
std::string SimulatedDevice::GetDeviceName() const { return Load(m_DeviceName); }
void SimulatedDevice::SetSystemName(const std::string& name) { Store(m_SystemName, name); }
std::string SimulatedDevice::GetSystemName() const { return Load(m_SystemName); }
void SimulatedDevice::SetSystemVersion(const std::string& version) { Store(m_SystemVersion, version); }
std::string SimulatedDevice::GetSystemVersion() const { return Load(m_SystemVersion); }
void SimulatedDevice::SetUniqueIdentifier(const std::string& identifier) { Store(m_UniqueIdentifier, identifier); }
std::string SimulatedDevice::GetUniqueIdentifier() const { return Load(m_UniqueIdentifier); }

void SimulatedDevice::SetMovieLength(double seconds)
{
    // Zero, negative and NaN lengths all fail this comparison and are dropped silently, so the
    // stored length stays above zero, starting from 2.0.
    if (seconds > 0)
        Store(m_MovieLength, seconds);
}

double SimulatedDevice::GetMovieLength() const
{
    return Load(m_MovieLength);
}
