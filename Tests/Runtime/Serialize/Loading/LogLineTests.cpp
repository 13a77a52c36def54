// Where the loaders' messages come from: each one provoked for real, then
// its file and line checked.
#include <cstdio>
#include <thread>

#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogLineCases.h"

namespace
{
const char* const kAssetsPath = "loglines.assets";

void WriteAssets()
{
    FixtureFile file;
    file.Add<LoadingTestAsset>(1, "First");
    file.Add<LoadingTestAsset>(2, "Second");
    file.Write(kAssetsPath);
}

// Goes through the path the file was written under, so WriteAssets must have run before the object
// is read.
int AssetID(int localID)
{
    return GetPersistentManager().PathAndLocalIDToInstanceID(kAssetsPath, localID);
}

// The main thread integrates while the loading thread is still inside the
// second object's read.
void IntegrateWhileAReadIsUnfinished()
{
    PersistentManager& pm = GetPersistentManager();
    // The waiter's wait is what allows integration. The gate is armed only after that, or it would
    // stop the waiter's own read of the first object.
    std::thread waiter([&] {
        pm.ReadObject(AssetID(1));
        pm.WaitUntilIntegrated();
    });
    while (!pm.IsIntegrationAllowed())
        Thread::Sleep(0.001);
    LoadingTestAsset::ArmReadGate(true);
    std::thread reader([&] { pm.ReadObject(AssetID(2)); });
    LoadingTestAsset::ReadGateReached().WaitForSignal();
    pm.IntegrateThreadedObjects(1.0f);
    // Disarmed before the release, so that the reader already inside goes on and reads in later
    // cases do not stop here.
    LoadingTestAsset::ArmReadGate(false);
    LoadingTestAsset::ReadGateRelease().Signal();
    reader.join();
    // The waiter is let go only when nothing is pending, so this loop has to come before its join.
    while (pm.HasPendingIntegration())
        pm.IntegrateThreadedObjects(1.0f);
    waiter.join();
}

// An object of the file, read, whose file is then taken away.
void ReloadWhenTheFileIsGone()
{
    Object* second = Object::FindOrLoadObject(AssetID(2));
    ASSERT_NE(nullptr, second);
    // Closes the file first; a stream still open could go on reading the renamed file and the
    // reload would not fail.
    GetPersistentManager().UnloadUnusedStreams();
    const std::string path = AppendPathName(FixtureFolder(), kAssetsPath);
    ASSERT_EQ(0, std::rename(path.c_str(), (path + ".moved").c_str()));
    EXPECT_FALSE(GetPersistentManager().ReloadFromDisk(second));
    // Moved back because a later case opens the same file, which is written only once.
    ASSERT_EQ(0, std::rename((path + ".moved").c_str(), path.c_str()));
}

class LogLinesTest : public LoadingTest
{
};
}

TEST_F(LogLinesTest, LoadingMessagesNameTheirSourceAndLine)
{
    WriteAssets();
    const char* const persistent = "Runtime/Serialize/PersistentManager";
    const char* const helper = "Runtime/Misc/SaveAndLoadHelper";
    // Each row gives the message, the source it comes from, its line, the log mode and the code
    // that provokes it. The line is compared too, so a row must follow when its message moves
    // within the source.
    ExpectLogLines({
        { "Stalling Integration because ThreadAwake for object is not completed", persistent, 981, kLogModeError,
          IntegrateWhileAReadIsUnfinished },
        { "Trying to reload asset from disk that is not stored on disk", persistent, 1084, kLogModeError,
          [] {
              // Made at run time, so it has no place in a file from which it could be reloaded.
              LoadingTestAsset* runtime = Object::Produce<LoadingTestAsset>();
              EXPECT_FALSE(GetPersistentManager().ReloadFromDisk(runtime));
              DestroySingleObject(runtime);
          } },
        { "Trying to reload asset but can't find object on disk", persistent, 1091, kLogModeError, ReloadWhenTheFileIsGone },
        { "Tryng to load a stream which is already loaded.", persistent, 1898, kLogModeError,
          [] {
              const std::string path = AppendPathName(FixtureFolder(), kAssetsPath);
              // The first call opens the stream without a message; the repeated one logs the error
              // yet still reports success.
              ASSERT_TRUE(GetPersistentManager().AddFileStream("twice", path));
              EXPECT_TRUE(GetPersistentManager().AddFileStream("twice", path));
          } },
        { "manager == NULL", helper, 370, kLogModeError,
          [] {
              // A valid instance ID of the wrong kind: the object exists but is no manager, so the
              // lookup ends with a null manager.
              LoadingTestAsset* notAManager = Object::Produce<LoadingTestAsset>();
              CollectManagersIntoContext({ notAManager->GetInstanceID() });
              DestroySingleObject(notAManager);
          } },
        { "Multiple managers are loaded of type: RenderSettings", helper, 398, kLogModeError,
          [] {
              // Two managers of one class compete for the same place in the context, which is what
              // the message reports.
              StandInRenderSettings* first = Object::Produce<StandInRenderSettings>();
              StandInRenderSettings* second = Object::Produce<StandInRenderSettings>();
              CollectManagersIntoContext({ first->GetInstanceID(), second->GetInstanceID() });
          } },
        { "The resource Cube.fbx could not be loaded from the resource file!", "Runtime/Misc/ResourceManager", 692,
          kLogModeError,
          [] {
              // The built-in resources file holds none of the table's rows.
              FixtureFile file;
              file.Add<StandInFont>(10102, "Arial");
              file.Write("zorva default resources");
              // The remap must be in place before InitializeResources, so that the built-in path
              // leads to the fixture file.
              GetPersistentManager().SetPathRemap(kBuiltinResourcesFilePath,
                                                  AppendPathName(FixtureFolder(), "zorva default resources"));
              BuiltinResourceManager& builtin = GetBuiltinResourceManager();
              builtin.InitializeResources();
              EXPECT_EQ(nullptr, builtin.GetResource(ClassID(Mesh), "Cube.fbx"));
          } },
    });
}
