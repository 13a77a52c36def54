#pragma once
// The simulated handheld's settings: where its home and application bundle
// are, which language it prefers, what network it sees and who it says it
// is. The player sets them from its command line and device script before
// the engine starts; the stand-ins for the system interfaces read them.
//
// The home and bundle folders are the ones the engine's folder helpers keep
// (Runtime/Utilities/ApplicationFolders), so there is one setting for both:
// home defaults to the folder "home" inside the working folder, the bundle
// to the working folder; a relative folder is taken relative to the working
// folder when it is set; an empty home means the device has no user folders.
// Other defaults: bundle identifier "com.zorva.game", language "en", a local
// network, an "iPhone3,1" named "Simulated Device" with system
// "iPhone OS" 4.3, and movies of 2 seconds.
#include <cstdint>
#include <mutex>
#include <string>

class SimulatedDevice
{
public:
    static SimulatedDevice& Get();

    void SetHomeFolder(const std::string& folder);
    std::string GetHomeFolder() const;
    void SetBundleFolder(const std::string& folder);
    std::string GetBundleFolder() const;
    // The identifier names the user-defaults store file, so it must be a
    // plain file name (letters, digits, '.', '-', '_'; not "." or "..").
    // Anything else is refused and the old value kept.
    bool SetBundleIdentifier(const std::string& identifier);
    std::string GetBundleIdentifier() const;

    // The first entry of the device's preferred-language list ("en",
    // "pt-PT", ...); empty means the list is empty.
    void SetLanguage(const std::string& language);
    std::string GetLanguage() const;

    // What a reachability query answers: whether it answers at all, and its
    // flags (see Platform/Foundation/Reachability.h).
    void SetReachabilityAnswers(bool answers);
    bool GetReachabilityAnswers() const;
    void SetReachabilityFlags(uint32_t flags);
    uint32_t GetReachabilityFlags() const;

    // The hardware machine name ("iPhone3,1") and the identity strings.
    void SetMachine(const std::string& machine);
    std::string GetMachine() const;
    void SetModel(const std::string& model);
    std::string GetModel() const;
    void SetDeviceName(const std::string& name);
    std::string GetDeviceName() const;
    void SetSystemName(const std::string& name);
    std::string GetSystemName() const;
    void SetSystemVersion(const std::string& version);
    std::string GetSystemVersion() const;
    void SetUniqueIdentifier(const std::string& identifier);
    std::string GetUniqueIdentifier() const;

    // How long a movie plays, in device-clock seconds: the device decodes
    // none, so every movie lasts this long. Only positive lengths are taken.
    void SetMovieLength(double seconds);
    double GetMovieLength() const;

private:
    SimulatedDevice();

    template <typename T>
    void Store(T& field, const T& value);
    template <typename T>
    T Load(const T& field) const;

    mutable std::mutex m_Mutex;
    std::string m_BundleIdentifier;
    std::string m_Language;
    bool m_ReachabilityAnswers;
    uint32_t m_ReachabilityFlags;
    std::string m_Machine;
    std::string m_Model;
    std::string m_DeviceName;
    std::string m_SystemName;
    std::string m_SystemVersion;
    std::string m_UniqueIdentifier;
    double m_MovieLength;
};
