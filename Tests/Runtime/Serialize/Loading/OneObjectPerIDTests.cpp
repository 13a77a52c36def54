// Whichever thread reads an object first, its instance ID ends with exactly
// one object: the one the map holds. A second copy read meanwhile is
// destroyed, never left unregistered (the test asset's live count sees it).
#include <atomic>
#include <thread>

#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kAssetsPath = "one-per-id.assets";
const char* const kActivationError =
    "Internal thread activation error. Activating object that has not been fully thread loaded.";

void WriteAssets(int count)
{
    FixtureFile file;
    for (int i = 1; i <= count; ++i)
        file.Add<LoadingTestAsset>(i, "Asset").m_Value = i;
    file.Write(kAssetsPath);
}

// An asset whose reference names itself: reading it asks for the object
// being read.
void WriteSelfReferringAsset()
{
    FixtureFile file;
    LoadingTestAsset& asset = file.Add<LoadingTestAsset>(1, "Self");
    asset.m_Value = 7;
    asset.m_References.push_back(PPtr<Object>(&asset));
    file.Write(kAssetsPath);
}

// A behaviour whose script reference names the behaviour itself: binding
// its script while it is read asks for the object being read.
void WriteSelfScriptedBehaviour()
{
    FixtureFile file;
    MonoBehaviour& behaviour = file.Add<MonoBehaviour>(1, "Self");
    LogCapture quiet;
    behaviour.SetScript(PPtr<MonoScript>::FromInstanceID(behaviour.GetInstanceID()));
    file.Write(kAssetsPath);
}

int CountLive(int classID)
{
    return classID == kLoadingTestAssetClassID ? LoadingTestAsset::live.load() : CountLoaded(classID);
}

class OneObjectPerIDTest : public LoadingTest
{
protected:
    void TearDown() override
    {
        LoadingTestAsset::dereferenceWhileReading = false;
        LoadingTestAsset::dereferenced.clear();
        LoadingTest::TearDown();
        EXPECT_EQ(0, LoadingTestAsset::live.load());
    }
};
}

TEST_F(OneObjectPerIDTest, AnObjectWhoseReadAsksForItselfOnTheMainThreadEndsAsOneObject)
{
    struct Case
    {
        const char* name;
        void (*write)();
        int classID;
    };
    const Case cases[] = {
        { "an asset referring to itself", &WriteSelfReferringAsset, kLoadingTestAssetClassID },
        { "a behaviour whose script is itself", &WriteSelfScriptedBehaviour, ClassID(MonoBehaviour) },
    };
    PersistentManager& pm = GetPersistentManager();
    LoadingTestAsset::dereferenceWhileReading = true;
    for (const Case& c : cases)
    {
        c.write();
        for (bool preallocate : { true, false })
        {
            SCOPED_TRACE(std::string(c.name) + (preallocate ? ", one stretch of IDs" : ", object by object"));
            std::vector<int> localIDs;
            std::vector<int> instanceIDs;
            LogCapture log;
            // The loading thread's read, run on the main thread as a
            // synchronous load does: the object's own reference reaches the
            // main thread's load while its threaded read is in progress.
            ASSERT_EQ(0, pm.LoadFileObjectsThreaded(kAssetsPath, localIDs, instanceIDs, -1, preallocate));
            pm.IntegrateAllThreadedObjects();
            ASSERT_EQ(1u, instanceIDs.size());
            EXPECT_EQ(1u, log.CountContaining(kActivationError));
            for (const CapturedLogEntry& entry : log.Entries())
            {
                if (entry.message == kActivationError)
                {
                    EXPECT_EQ(PersistentManager::kInternalActivationErrorLine, entry.line);
                }
            }

            Object* object = Object::FindInstanceInMemory(instanceIDs[0]);
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(c.classID, object->GetClassID());
            EXPECT_EQ(1, CountLive(c.classID));
            EXPECT_FALSE(pm.HasPendingIntegration());
            if (c.classID == kLoadingTestAssetClassID)
            {
                LoadingTestAsset* asset = static_cast<LoadingTestAsset*>(object);
                EXPECT_EQ(7, asset->m_Value);
                // Woken once, as the main thread's read wakes what it reads.
                EXPECT_EQ(std::vector<int>({ 1 }), asset->postLoadModes);
                ASSERT_EQ(1u, asset->m_References.size());
                EXPECT_EQ(object, asset->m_References[0].Dereference());
                LoadingTestAsset::dereferenced.clear();
            }
            DestroySingleObject(object);
            EXPECT_EQ(0, CountLive(c.classID));
            // Destroying a persistent object marks it destroyed in its file:
            // the next round reads a file written anew.
            pm.UnloadStream(kAssetsPath);
            c.write();
        }
    }
}

TEST_F(OneObjectPerIDTest, TheLoadingThreadGetsTheObjectTheMainThreadLoadedSinceItLookedInTheMap)
{
    WriteAssets(1);
    PersistentManager& pm = GetPersistentManager();
    const int id = pm.PathAndLocalIDToInstanceID(kAssetsPath, 1);
    // The loading thread found nothing in the map; before it reaches the
    // manager, the main thread loads the object.
    LoadingTestAsset* mainCopy = PPtr<LoadingTestAsset>::FromInstanceID(id).Dereference();
    ASSERT_NE(nullptr, mainCopy);
    Object* threadCopy = nullptr;
    std::thread loader([&] { threadCopy = pm.ReadObject(id); });
    loader.join();

    EXPECT_EQ(mainCopy, threadCopy);
    EXPECT_FALSE(pm.HasPendingIntegration());
    pm.IntegrateAllThreadedObjects();
    EXPECT_EQ(mainCopy, Object::FindInstanceInMemory(id));
    EXPECT_EQ(1, LoadingTestAsset::live.load());
    EXPECT_EQ(std::vector<int>({ 1 }), mainCopy->postLoadModes);
}

TEST_F(OneObjectPerIDTest, TheMainThreadAskingWhileTheLoadingThreadReadsGetsTheLoadingThreadsCopy)
{
    WriteAssets(1);
    PersistentManager& pm = GetPersistentManager();
    const int id = pm.PathAndLocalIDToInstanceID(kAssetsPath, 1);
    LoadingTestAsset::ArmReadGate(true);
    Object* threadCopy = nullptr;
    std::thread loader([&] { threadCopy = Object::FindOrLoadObject(id); });
    LoadingTestAsset::ReadGateReached().WaitForSignal();
    // The main thread asks now; the loading thread finishes its read while
    // the main thread waits for the manager.
    std::thread releaser([] { LoadingTestAsset::ReadGateRelease().Signal(); });
    LoadingTestAsset* mainCopy = PPtr<LoadingTestAsset>::FromInstanceID(id).Dereference();
    releaser.join();
    loader.join();

    ASSERT_NE(nullptr, mainCopy);
    EXPECT_EQ(threadCopy, mainCopy);
    EXPECT_EQ(mainCopy, Object::FindInstanceInMemory(id));
    EXPECT_EQ(1, LoadingTestAsset::live.load());
    EXPECT_FALSE(pm.HasPendingIntegration());
    // Integrated, not read again: woken once, as integration wakes.
    EXPECT_EQ(std::vector<int>({ 3 }), mainCopy->postLoadModes);
}

TEST_F(OneObjectPerIDTest, BothThreadsAskingForEachObjectAtOnceGetOneObject)
{
    const int kCount = 48;
    WriteAssets(kCount);
    PersistentManager& pm = GetPersistentManager();
    std::vector<int> ids;
    for (int local = 1; local <= kCount; ++local)
        ids.push_back(pm.PathAndLocalIDToInstanceID(kAssetsPath, local));

    // Each object is asked for by both threads at once, in whatever order
    // the scheduler gives.
    std::vector<Object*> threadCopies(kCount, nullptr);
    std::atomic<int> turn(-1);
    std::atomic<int> done(-1);
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i)
        {
            while (turn.load() < i)
                std::this_thread::yield();
            threadCopies[i] = Object::FindOrLoadObject(ids[i]);
            done.store(i);
        }
    });
    std::vector<Object*> mainCopies(kCount, nullptr);
    for (int i = 0; i < kCount; ++i)
    {
        turn.store(i);
        mainCopies[i] = PPtr<Object>::FromInstanceID(ids[i]).Dereference();
        while (done.load() < i)
            std::this_thread::yield();
    }
    loader.join();
    pm.IntegrateAllThreadedObjects();

    EXPECT_FALSE(pm.HasPendingIntegration());
    EXPECT_EQ(kCount, LoadingTestAsset::live.load());
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        LoadingTestAsset* object = static_cast<LoadingTestAsset*>(Object::FindInstanceInMemory(ids[i]));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(object, mainCopies[i]);
        EXPECT_EQ(object, threadCopies[i]);
        EXPECT_EQ(i + 1, object->m_Value);
        EXPECT_EQ(1u, object->postLoadModes.size());
    }
}

TEST_F(OneObjectPerIDTest, IntegrationKeepsAnObjectTheMapGotMeanwhileOnEveryRoad)
{
    // The loading thread has read the object; before it is integrated, the
    // map gets an object of that ID by another road. Each way of
    // integrating keeps the map's object and destroys the copy read.
    struct Road
    {
        const char* name;
        Object* (*integrate)(PersistentManager& pm, int id);
    };
    const Road roads[] = {
        { "everything at once",
          [](PersistentManager& pm, int) -> Object* {
              pm.IntegrateAllThreadedObjects();
              return nullptr;
          } },
        { "slices while the loading thread waits",
          [](PersistentManager& pm, int) -> Object* {
              std::thread waiter([&] { pm.WaitUntilIntegrated(); });
              while (!pm.IsIntegrationAllowed())
                  Thread::Sleep(0.001);
              while (pm.HasPendingIntegration())
                  pm.IntegrateThreadedObjects(1.0f);
              waiter.join();
              return nullptr;
          } },
        { "the main thread's load", [](PersistentManager& pm, int id) { return pm.LoadAndIntegrate(id); } },
    };
    WriteAssets(static_cast<int>(sizeof(roads) / sizeof(roads[0])));
    PersistentManager& pm = GetPersistentManager();
    int local = 1;
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        const int id = pm.PathAndLocalIDToInstanceID(kAssetsPath, local++);
        std::thread loader([&] { pm.ReadObject(id); });
        loader.join();
        ASSERT_TRUE(pm.HasPendingIntegration());
        Object* inMap = Object::ProduceObject(kLoadingTestAssetClassID, id, nullptr, kCreateObjectDefault);
        ASSERT_EQ(inMap, Object::FindInstanceInMemory(id));
        EXPECT_EQ(2, LoadingTestAsset::live.load());

        Object* answered = road.integrate(pm, id);
        if (answered != nullptr)
        {
            EXPECT_EQ(inMap, answered);
        }
        EXPECT_FALSE(pm.HasPendingIntegration());
        EXPECT_EQ(inMap, Object::FindInstanceInMemory(id));
        EXPECT_EQ(1, LoadingTestAsset::live.load());
        // The map's object was not read: the integration does not wake it.
        EXPECT_TRUE(static_cast<LoadingTestAsset*>(inMap)->postLoadModes.empty());
        DestroySingleObject(inMap);
    }
}
