/*
 * Builds path strings from the folders SimulatedDevice holds at the moment of each call, without
 * checking here that they exist.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/SimulatedDevice.h"

std::string MainBundlePath()
{
    return SimulatedDevice::Get().GetBundleFolder();
}

static const char* UserFolderBelowHome(int directory)
{
    switch (directory)
    {
    case kDocumentDirectory:
        return "Documents";
    case kCachesDirectory:
        return "Library/Caches";
    default:
        return NULL;
    }
}

std::vector<std::string> SearchPathForDirectoriesInDomains(int directory, int domainMask, bool expandTilde)
{
    std::vector<std::string> folders;
    const char* below = UserFolderBelowHome(directory);
    if (below == NULL || (domainMask & kUserDomainMask) == 0)
        return folders;

    std::string home = SimulatedDevice::Get().GetHomeFolder();
    if (home.empty())
        return folders;
    if (!expandTilde)
        home = "~";
    // Home "/u" and "/u/" both give "/u/Documents". The empty check above keeps the size() - 1
    // index in range.
    if (home[home.size() - 1] != '/')
        home += '/';
    folders.push_back(home + below);
    return folders;
}
