#include "Runtime/Misc/PlayerInitialization.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kMainData = "mainData";

void CallQuitOfManager(int slot)
{
    if (GameManager* manager = dynamic_cast<GameManager*>(GetManagerPtrFromContext(slot)))
        manager->OnQuit();
}
}

bool PlayerInitEngineNoGraphics(const std::string& dataPath, const std::string& contentsPath)
{
    // 1.
    if (!FileExists(AppendPathName(dataPath, kMainData)))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    // 2.
    InitPersistentManager(0, 2);
    // 3. Level files are named relative to the data folder.
    SetCurrentDirectory(dataPath);
    // 4.
    GetPersistentManager().SetPathRemap("library/zorva default resources",
                                        AppendPathName(contentsPath, "Data/zorva default resources"));
    // 5.
    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // 6.
    const std::string error = PreloadSettingsManagers(kMainData);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    // 1.
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // 2.
    const std::string error = PlayerLoadGlobalManagers(kMainData);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    return true;
}

void PlayerLoadFirstLevel()
{
    // 1.
    ResetLevelState(0);
    // 2.
    CollectManagersIntoContext(std::vector<int>());
    // 3.
    PreloadLevelOperation* operation = PreloadLevelOperation::Create(
        kMainData, "sharedassets0.assets", 0, PreloadLevelOperation::kLoadMainData, true);
    // 4. The first frame must already see the level.
    GetPreloadManager().UpdateUntilIdle();
    // 5.
    operation->Release();
    // 6.
    GetTimeManager().ResetTime();
}

void NotifyPlayerQuit()
{
    // 1.
    if (GetPlayerSettingsPtr() == nullptr)
        return;
    // 2. Set before the scripts hear of it: a script that clears the flag
    // cannot cancel the quit, the shutdown goes on regardless.
    if (GetManagerPtrFromContext(ManagerContext::kInputManager) != nullptr)
        GetInputManager().SetShouldQuit(true);
    // 3.
    MessageData data;
    SendMessageToAllActiveGameObjects(kOnApplicationQuit, data);
    // 4.
    CallQuitOfManager(ManagerContext::kNetworkManager);
    CallQuitOfManager(ManagerContext::kMasterServerInterface);
    // 5.
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorFocus(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    // 6. The loading thread must be gone before its managers are deleted.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->Shutdown();
}

void PlayerCleanup(bool unloadScripts)
{
    // 1.
    SetPlayerPause(kPlayerPausedFocusLost);
    // 2.
    NotifyPlayerQuit();
    // 3.
    DestroyPreloadManager();
    // 4.
    PlayerPlatform::SavePreferences();
    // 5. The process ends after the shutdown.
    if (unloadScripts)
    {
        CleanupEngine();
        CleanupMonoRuntime(kCleanupBeforeProcessExit);
    }
    // 6.
    PlayerPlatform::CleanupInput();
    // 7.
    if (GetPersistentManagerPtr() != nullptr)
        CleanupPersistentManager();
}
