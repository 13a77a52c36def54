#pragma once
// The folders scripts can ask for: the data path, the persistent data path
// and the temporary cache path, and the device folders they come from.
//
// The device's folders: the home folder holds "Documents" and
// "Library/Caches". The player sets it at start-up from its command line
// (SetDeviceHomeFolder); until then it is the folder "home" inside the
// process's working folder. The application bundle is the working folder
// until the player sets it (SetApplicationBundleFolder). A relative folder
// is taken relative to the working folder when it is set. An empty home
// means the device has no user folders: the paths below are then empty.
#include <string>

void SetDeviceHomeFolder(const std::string& folder);
const std::string& GetDeviceHomeFolder();
std::string GetDeviceDocumentsFolder();
std::string GetDeviceCachesFolder();

void SetApplicationBundleFolder(const std::string& folder);
const std::string& GetApplicationBundleFolder();

// The bundle's "Data" folder.
std::string GetDataFolder();
// The Documents folder, created when missing; empty when it cannot be made.
std::string GetPersistentDataPath();
// The Caches folder, created when missing; empty when it cannot be made.
std::string GetTemporaryCachePath();
