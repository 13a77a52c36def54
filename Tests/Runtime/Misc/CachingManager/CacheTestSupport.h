#pragma once
// The download cache in tests: a device home of its own for each test (the
// cache root lies under it, and the caching manager is made anew in it),
// download folders laid out by hand, and a second process that holds a
// file under an advisory lock.
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

#include "PlatformDependent/CommonWebPlugin/Writer/ZorvaWebWriter.h"

class TemporaryDeviceHome
{
public:
    TemporaryDeviceHome();
    // Destroys the caching manager, restores the previous home and deletes this one.
    ~TemporaryDeviceHome();
    TemporaryDeviceHome(const TemporaryDeviceHome&) = delete;
    TemporaryDeviceHome& operator=(const TemporaryDeviceHome&) = delete;
    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
    std::string m_Previous;
};

// cacheFolder/<name> with a "data" file of 100 bytes and a download
// "__info" stamped lastUsed; returns the folder.
std::string MakeDownloadFolder(const std::string& cacheFolder, const std::string& name, int lastUsed);
// The sum of the lengths of the folder's files.
std::int64_t FolderBytes(const std::string& folder);

// A child process that creates the file, holds it under an exclusive
// flock until it is destroyed, and is waited for.
class LockingChildProcess
{
public:
    explicit LockingChildProcess(const std::string& path);
    ~LockingChildProcess();
    LockingChildProcess(const LockingChildProcess&) = delete;
    LockingChildProcess& operator=(const LockingChildProcess&) = delete;
    bool IsHolding() const { return m_Holding; }

private:
    pid_t m_Child;
    int m_Release;
    bool m_Holding;
};

// A bundle of two serialized files: "CustomAssetBundle-pack" with the
// bundle object at local ID 1 naming "hero" (local ID 2, a loading-test
// asset of value 42), and "pack.sharedAssets" with one more asset ("Extra", 7).
std::vector<ZorvaWebFileEntry> CachedBundleTestFiles();
