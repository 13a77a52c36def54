#pragma once
// The application bundle and the user's standard folders.
#include <string>
#include <vector>

// The main bundle's folder (the simulated device's bundle folder).
std::string MainBundlePath();

enum SearchPathDirectory
{
    kDocumentDirectory = 9,
    kCachesDirectory = 13,
};

enum SearchPathDomainMask
{
    kUserDomainMask = 1,
};

// The folders of the given kind in the given domains, in search order. In
// the user domain: "<home>/Documents" and "<home>/Library/Caches"; written
// with "~" for the home unless expandTilde. Empty when the device has no
// home or the kind or domain is not one the device has.
std::vector<std::string> SearchPathForDirectoriesInDomains(int directory, int domainMask, bool expandTilde);
