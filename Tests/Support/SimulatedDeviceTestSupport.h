#pragma once
// Helpers for tests of the simulated device: a fresh device home per test,
// and running code in a separate process, as a second run of the player.
#include <functional>
#include <string>

// Makes an empty temporary folder, makes it the simulated device's home and
// forgets the standard user defaults; on destruction restores the previous
// home, forgets the defaults again and removes the folder.
class ScopedDeviceHome
{
public:
    ScopedDeviceHome();
    ~ScopedDeviceHome();
    ScopedDeviceHome(const ScopedDeviceHome&) = delete;
    ScopedDeviceHome& operator=(const ScopedDeviceHome&) = delete;

    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    std::string m_PreviousHome;
};

// Runs body in a forked child process and returns what it returned. When the
// child does not finish normally the answer is "child process failed"
// followed by how it ended.
std::string RunInChildProcess(const std::function<std::string()>& body);
