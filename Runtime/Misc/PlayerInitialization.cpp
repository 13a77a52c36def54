#include "Runtime/Misc/PlayerInitialization.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <string>
#include <vector>

namespace
{
const char* const kMainData = "mainData";

// A file that "mainData" refers to and that the first level cannot be read
// with: missing, or there but not a serialized file that opens. Read
// without it, the level would start with every reference into it gone
// (its scripts, say) and nothing would say why.
struct ReferredFileFault
{
    // Its name in the data folder ("sharedassets0.assets"); "" for none.
    std::string name;
    bool missing = false;
};

ReferredFileFault FindReferredFileFault(const std::string& dataPath)
{
    PersistentManager& manager = GetPersistentManager();
    Mutex::AutoLock lock(manager.GetMutex());
    const SerializedFile* file = manager.OpenStreamForPath(kMainData);
    // An unreadable main data file has failed the settings already.
    if (file == nullptr)
        return ReferredFileFault();
    // Copied: opening the files adds to the manager's tables.
    const std::vector<ExternalFileReference> externals = file->GetExternalReferences();
    const std::string dataFolder = dataPath + "/";
    for (const ExternalFileReference& reference : externals)
    {
        if (reference.pathName.empty())
            continue;
        ReferredFileFault fault;
        const std::string real = manager.ResolvePathRemap(reference.pathName);
        fault.missing = !FileExists(real);
        if (!fault.missing && manager.OpenStreamForPath(reference.pathName) != nullptr)
            continue;
        fault.name = real.compare(0, dataFolder.size(), dataFolder) == 0 ? real.substr(dataFolder.size())
                                                                         : reference.pathName;
        return fault;
    }
    return ReferredFileFault();
}

// The first level file of the build settings' list (the main data's
// levels after it) that is missing or shorter than its header says, with
// its start-up failure line; "" when every one is there. A level that a
// script loads later would otherwise play as an empty scene.
std::string FindLevelFileFault(const std::string& dataPath)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    for (int index = 1; settings != nullptr && index < settings->GetLevelCount(); ++index)
    {
        const std::string name = settings->GetLevelFileName(index);
        const std::string path = AppendPathName(dataPath, name);
        if (!FileExists(path))
            return "No " + name + " file was found, quitting player!";
        if (!SerializedFileHoldsItsDeclaredLength(path))
            return CorruptedFileMessage(name);
    }
    return std::string();
}

void CallQuitOfManager(int slot)
{
    if (GameManager* manager = dynamic_cast<GameManager*>(GetManagerPtrFromContext(slot)))
        manager->OnQuit();
}
}

bool PlayerInitEngineNoGraphics(const std::string& dataPath, const std::string& contentsPath)
{
    // No main data, no game.
    if (!FileExists(AppendPathName(dataPath, kMainData)))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    // Cut short or emptied, it has no settings to read.
    if (!SerializedFileHoldsItsDeclaredLength(AppendPathName(dataPath, kMainData)))
    {
        ConsolePrintf("%s\n", CorruptedFileMessage(kMainData).c_str());
        return false;
    }
    InitPersistentManager(0, 2);
    // Level files are named relative to the data folder.
    SetCurrentDirectory(dataPath);
    // The built-in resources' editor path is their file in the bundle.
    GetPersistentManager().SetPathRemap("library/zorva default resources",
                                        AppendPathName(contentsPath, "Data/zorva default resources"));
    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // The settings managers the display needs before the graphics start.
    const std::string error = PreloadSettingsManagers(kMainData);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // The first level is read from mainData with what it refers to.
    const ReferredFileFault fault = FindReferredFileFault(dataPath);
    if (!fault.name.empty())
    {
        if (fault.missing)
            ConsolePrintf("No %s file was found, quitting player!\n", fault.name.c_str());
        else
            ConsolePrintf("The %s file could not be read, quitting player!\n", fault.name.c_str());
        return false;
    }
    // The other levels' files, as the build settings name them.
    const std::string levelFault = FindLevelFileFault(dataPath);
    if (!levelFault.empty())
    {
        ConsolePrintf("%s\n", levelFault.c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // The other global managers.
    const std::string error = PlayerLoadGlobalManagers(kMainData);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // Static batches without a root are drawn with it.
    Renderer::CreateIdentityTransform();
    return true;
}

void PlayerLoadFirstLevel()
{
    ResetLevelState(0);
    CollectManagersIntoContext(std::vector<int>());
    // The main data is the first level.
    PreloadLevelOperation* operation = PreloadLevelOperation::Create(
        kMainData, "sharedassets0.assets", 0, PreloadLevelOperation::kLoadMainData, true);
    // The first frame must already see the level.
    GetPreloadManager().UpdateUntilIdle();
    operation->Release();
    GetTimeManager().ResetTime();
}

void NotifyPlayerQuit()
{
    // Nothing to tell before the engine is loaded.
    if (GetPlayerSettingsPtr() == nullptr)
        return;
    // Set before the scripts hear of it: a script that clears the flag
    // cannot cancel the quit, the shutdown goes on regardless.
    if (GetManagerPtrFromContext(ManagerContext::kInputManager) != nullptr)
        GetInputManager().SetShouldQuit(true);
    // Scripts hear of the quit.
    MessageData data;
    SendMessageToAllActiveGameObjects(kOnApplicationQuit, data);
    CallQuitOfManager(ManagerContext::kNetworkManager);
    CallQuitOfManager(ManagerContext::kMasterServerInterface);
    // The cursor is shown and released.
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorFocus(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    // The loading thread must be gone before its managers are deleted.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Shutdown();
}

void PlayerCleanup(bool unloadScripts)
{
    SetPlayerPause(kPlayerPausedFocusLost);
    NotifyPlayerQuit();
    DestroyPreloadManager();
    PlayerPlatform::SavePreferences();
    // The process ends after the shutdown.
    if (unloadScripts)
    {
        Renderer::DestroyIdentityTransform();
        CleanupEngine();
        // The objects that held device resources are gone; the device
        // frees its own while its context is current.
        DestroyGfxDevice();
        CleanupMonoRuntime(kCleanupBeforeProcessExit);
    }
    PlayerPlatform::CleanupInput();
    if (GetPersistentManagerPtr() != nullptr)
        CleanupPersistentManager();
}
