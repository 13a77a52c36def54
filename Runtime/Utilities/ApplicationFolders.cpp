/*
 * Keeps two root folders, the device home and the application bundle, and derives the other paths
 * from them. Each root is a function-local static, filled from the working folder on first use and
 * replaced by its setter. Derived paths are joined anew on each call, so they follow a later
 * change of root. The persistent data and cache paths also create their folder before returning
 * it, and come back empty when that fails.
 */
#include "Runtime/Utilities/ApplicationFolders.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <unistd.h>

#include <vector>

static std::string WorkingFolder()
{
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == NULL)
    {
        // ERANGE means the path did not fit, so the buffer doubles, from 4096 to 8192 and so on;
        // another error ends the search with an empty result.
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

// Device folders do not follow the engine's base folder of relative paths.
static std::string FromWorkingFolder(const std::string& folder)
{
    // An empty folder is stored as empty, not joined to the working folder, because an empty home
    // has its own meaning.
    if (folder.empty() || IsAbsolutePath(folder))
        return folder;
    return AppendPathName(WorkingFolder(), folder);
}

static std::string& HomeFolder()
{
    static std::string home = AppendPathName(WorkingFolder(), "home");
    return home;
}

static std::string& BundleFolder()
{
    static std::string bundle = WorkingFolder();
    return bundle;
}

void SetDeviceHomeFolder(const std::string& folder)
{
    HomeFolder() = FromWorkingFolder(folder);
}

const std::string& GetDeviceHomeFolder()
{
    return HomeFolder();
}

std::string GetDeviceDocumentsFolder()
{
    if (HomeFolder().empty())
        return std::string();
    return AppendPathName(HomeFolder(), "Documents");
}

std::string GetDeviceCachesFolder()
{
    if (HomeFolder().empty())
        return std::string();
    return AppendPathName(HomeFolder(), "Library/Caches");
}

void SetApplicationBundleFolder(const std::string& folder)
{
    BundleFolder() = FromWorkingFolder(folder);
}

const std::string& GetApplicationBundleFolder()
{
    return BundleFolder();
}

std::string GetDataFolder()
{
    return AppendPathName(BundleFolder(), "Data");
}

static std::string CreatedFolderOrEmpty(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    if (!CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}

std::string GetPersistentDataPath()
{
    return CreatedFolderOrEmpty(GetDeviceDocumentsFolder());
}

std::string GetTemporaryCachePath()
{
    return CreatedFolderOrEmpty(GetDeviceCachesFolder());
}
