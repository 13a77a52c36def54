// Internal calls of the application as a whole.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineApplication.generated.h"

#include <csignal>
#include <cstdlib>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Entry points that managed scripts call for application-wide services, most of them thin forwards
// to engine managers. Script strings are converted to std::string on the way in and engine strings
// back on the way out, and MonoBoolean bytes become bool. Where a manager is fetched through a
// pointer, its absence gives a neutral answer such as 0, false or an empty string. Log entries
// travel the other way: SetLogCallbackDefined registers ForwardLogToScripts, which then calls into
// managed code. Questions that cannot vary in this player, such as the platform, are answered with
// constants.
const int kPlatformIPhonePlayer = 8;
// Passed to the log in place of the real source line, so the reported position stays the same when
// code above it moves.
const int kExternalCallLine = 239;
const int kFatalErrorLine = 301;

// The central log's managed callback: hands every entry to
// Application.CallLogCallback. A handler registered for every thread is also
// called on threads that never attached to the runtime; they are attached
// for the call.
void ForwardLogToScripts(const std::string& message, const std::string& stackTrace, LogType type)
{
    // Entries can arrive while there is no Mono manager; a missing manager and a missing callback
    // both end in the same null test, and the entry is dropped for scripts.
    MonoManager* manager = GetMonoManagerIfExists();
    MonoMethod* callback = manager ? manager->GetCommonClasses().callLogCallback : nullptr;
    if (callback == nullptr)
        return;
    // Stays null unless this call does the attaching, so a thread that was already attached is
    // left attached at the end.
    MonoThread* attached = nullptr;
    // Attaching has to come before the strings are built, because managed objects may only be
    // allocated on a thread the runtime knows.
    if (mono_domain_get() == nullptr)
        attached = mono_thread_attach(mono_get_root_domain());
    // Mono takes value-type arguments by address and reference types as the object pointer itself,
    // so the enum is copied into an int whose address goes into args.
    int managedType = type;
    void* args[] = { CreateScriptingStringFromStd(message), CreateScriptingStringFromStd(stackTrace), &managedType };
    CallScriptingMethod(callback, args);
    if (attached != nullptr)
        mono_thread_detach(attached);
}
}

extern "C" void ZorvaEngine_Application_Quit()
{
    // Only raises a flag, so control returns to the calling script; CancelQuit lowers the same
    // flag.
    GetInputManager().SetShouldQuit(true);
}

extern "C" void ZorvaEngine_Application_CancelQuit()
{
    GetInputManager().SetShouldQuit(false);
}

extern "C" int ZorvaEngine_Application_get_loadedLevel()
{
    return GetLoadedLevel();
}

extern "C" MonoString* ZorvaEngine_Application_get_loadedLevelName()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings the script receives an empty string rather than null.
    return CreateScriptingStringFromStd(settings ? settings->GetLevelName(GetLoadedLevel()) : std::string());
}

// A level by index, or by name when the index is -1; the load is queued on
// the preload manager and handed to the script as its operation.
extern "C" MonoObject* ZorvaEngine_Application_LoadLevelAsync(MonoString* name, int index, MonoBoolean additive,
                                                             MonoBoolean mustCompleteNextFrame)
{
    std::string levelFile;
    std::string sharedAssetsFile;
    int resolvedIndex = -1;
    // Fills both file names and the index the level really has; when it fails nothing is queued
    // and the script gets null instead of an operation.
    if (!ResolveLevelFiles(ScriptingStringToStdString(name), index, levelFile, sharedAssetsFile, resolvedIndex))
        return nullptr;
    PreloadLevelOperation* operation = PreloadLevelOperation::Create(
        levelFile, sharedAssetsFile, resolvedIndex,
        additive ? PreloadLevelOperation::kLoadAdditiveLevel : PreloadLevelOperation::kLoadLevel, mustCompleteNextFrame != 0);
    return CreateScriptingAsyncOperation(operation);
}

extern "C" MonoBoolean ZorvaEngine_Application_get_isLoadingLevel()
{
    PreloadManager* preload = GetPreloadManagerPtr();
    return preload && preload->IsBusy();
}

extern "C" MonoBoolean ZorvaEngine_Application_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // FindLevelIndex reports an unknown name as -1, so every other result counts as loadable.
    return settings && settings->FindLevelIndex(ScriptingStringToStdString(name)) != -1;
}

extern "C" int ZorvaEngine_Application_get_levelCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // A count of 0 also makes the index checks below reject every index while there are no build
    // settings.
    return settings ? settings->GetLevelCount() : 0;
}

// Levels are never streamed on this platform.
extern "C" float ZorvaEngine_Application_GetStreamProgressForLevel(int levelIndex)
{
    // With 3 levels, index 2 gives 1, while 3 and -1 give 0.
    return levelIndex >= 0 && levelIndex < ZorvaEngine_Application_get_levelCount() ? 1.0f : 0.0f;
}

extern "C" MonoBoolean ZorvaEngine_Application_CanStreamedLevelBeLoaded(int levelIndex)
{
    return levelIndex >= 0 && levelIndex < ZorvaEngine_Application_get_levelCount();
}

extern "C" void ZorvaEngine_Application_CaptureScreenshot(MonoString* fileName)
{
    QueueScreenshot(ScriptingStringToStdString(fileName));
}

extern "C" MonoBoolean ZorvaEngine_Application_get_runInBackground()
{
    return GetRunInBackground();
}

extern "C" void ZorvaEngine_Application_set_runInBackground(MonoBoolean run)
{
    SetRunInBackground(run != 0);
}

extern "C" MonoString* ZorvaEngine_Application_get_srcValue()
{
    return CreateScriptingStringFromStd(GetPlayerSettings().GetSrcValue());
}

extern "C" MonoString* ZorvaEngine_Application_get_absoluteURL()
{
    return CreateScriptingStringFromStd(GetPlayerSettings().GetAbsoluteURL());
}

extern "C" void ZorvaEngine_Application_DontDestroyOnLoad(MonoObject* target)
{
    // If no native object stands behind the wrapper, the call does nothing and raises nothing.
    if (Object* object = ScriptingWrapperToObject(target, ClassID(Object)))
        DontDestroyOnLoad(object);
}

extern "C" int ZorvaEngine_Application_GetBuildZorvaVersion()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetNumericVersion() : 0;
}

extern "C" int ZorvaEngine_Application_GetNumericZorvaVersion(MonoString* version)
{
    return ParseNumericVersion(ScriptingStringToStdString(version));
}

extern "C" void ZorvaEngine_Application_OpenURL(MonoString* url)
{
    PlayerPlatform::OpenURL(ScriptingStringToStdString(url));
}

extern "C" int ZorvaEngine_Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

extern "C" void ZorvaEngine_Application_set_targetFrameRate(int rate)
{
    SetTargetFrameRate(rate);
}

extern "C" int ZorvaEngine_Application_get_systemLanguage()
{
    return PlayerPlatform::GetSystemLanguage();
}

extern "C" int ZorvaEngine_Application_get_backgroundLoadingPriority()
{
    return GetBackgroundLoadingPriority();
}

extern "C" void ZorvaEngine_Application_set_backgroundLoadingPriority(int priority)
{
    SetBackgroundLoadingPriority(priority);
}

extern "C" int ZorvaEngine_Application_get_internetReachability()
{
    return PlayerPlatform::GetInternetReachability();
}

extern "C" float ZorvaEngine_Application_GetStreamProgressForLevelByName(MonoString*)
{
    // The name is not looked at, so a name outside the build also gives 1, unlike the index form.
    return 1.0f;
}

extern "C" int ZorvaEngine_Application_get_streamedBytes()
{
    return 0;
}

extern "C" MonoBoolean ZorvaEngine_Application_get_isPlaying()
{
    return IsWorldPlaying();
}

extern "C" MonoBoolean ZorvaEngine_Application_get_isEditor()
{
    return false;
}

extern "C" MonoBoolean ZorvaEngine_Application_get_isWebPlayer()
{
    return false;
}

extern "C" int ZorvaEngine_Application_get_platform()
{
    return kPlatformIPhonePlayer;
}

extern "C" MonoString* ZorvaEngine_Application_get_dataPath()
{
    return CreateScriptingStringFromStd(GetDataFolder());
}

extern "C" MonoString* ZorvaEngine_Application_get_persistentDataPath()
{
    return CreateScriptingStringFromStd(GetPersistentDataPath());
}

extern "C" MonoString* ZorvaEngine_Application_get_temporaryCachePath()
{
    return CreateScriptingStringFromStd(GetTemporaryCachePath());
}

extern "C" void ZorvaEngine_Application_Internal_ExternalCall(MonoString* script)
{
    // The script text is not run, only written to the log behind a fixed prefix.
    LogMessageString("External Call: " + ScriptingStringToStdString(script), 0, ZORVA_SOURCE_FILE, kExternalCallLine, kLogModeLog, 0, 0);
}

extern "C" MonoString* ZorvaEngine_Application_get_zorvaVersion()
{
    // A constant of this player, whereas GetBuildZorvaVersion reads its number from the build
    // settings.
    return CreateScriptingString("3.4.2f3");
}

extern "C" MonoBoolean ZorvaEngine_Application_get_webSecurityEnabled()
{
    return false;
}

extern "C" MonoString* ZorvaEngine_Application_get_webSecurityHostUrl()
{
    return CreateScriptingString("");
}

// A test hook that ends the player at a script's request.
extern "C" void ZorvaEngine_Application_CommitSuicide(int mode)
{
    // Modes 0, 1 and 2 each end the player in a different way; with other values the call simply
    // returns.
    if (mode == 0)
    {
        // Printed first, since nothing after the signal is sure to run.
        ConsolePrintf("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        raise(SIGSEGV);
        // Reached if a SIGSEGV handler returns or the signal is ignored, so mode 0 still ends the
        // process.
        abort();
    }
    if (mode == 1)
        LogMessage("Intentionally caused fatal error", 0, ZORVA_SOURCE_FILE, kFatalErrorLine, kLogModeFatal, 0, 0);
    if (mode == 2)
        abort();
}

extern "C" void ZorvaEngine_Application_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    // Undefining passes a null callback; with threaded set, the attach step in ForwardLogToScripts
    // comes into play.
    SetScriptLogCallback(defined ? &ForwardLogToScripts : nullptr, threaded != 0);
}
