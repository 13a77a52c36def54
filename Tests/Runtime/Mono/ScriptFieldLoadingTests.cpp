/*
 * Checks when a script behaviour stored in a serialized file gets its managed instance and its
 * field values: read on another thread and integrated later, asked for before integration, or read
 * straight on the main thread. The fixture writes a file of five objects in which two behaviours
 * refer to each other, and the tests load it back. The managed test class leaves trace text that
 * shows when and where its constructor ran. WriteFile has to come before a load, and m_Loaded has
 * to hold the loaded IDs by the time TearDown destroys them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Initialised before main, so the Mono environment is registered before any test runs; nothing
// reads the value itself.
const bool gEnvironment = AddMonoTestEnvironment();

const char* const kFieldsPath = "fields.assets";

MonoMethod* FieldLoadedMethod(const char* name)
{
    // A parameter count of -1 makes Mono match on the name alone, so the four-argument Set and the
    // argumentless Report are both found this way.
    return mono_class_get_method_from_name(GetTestScript("FieldLoaded")->GetClass(), name, -1);
}

class ScriptFieldLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only a manager made here is cleaned up in TearDown; one that was already there outlives
        // the test.
        m_OwnPersistentManager = GetPersistentManagerPtr() == nullptr;
        if (m_OwnPersistentManager)
            InitPersistentManager();
        MonoObject* exception = nullptr;
        // Invoked on the test's own thread, before a loading thread exists.
        mono_runtime_invoke(FieldLoadedMethod("RememberMainThread"), nullptr, nullptr, &exception);
        TakeTrace();
    }
    void TearDown() override
    {
        // The stored game object has no transform in the file: loading gave it one.
        for (int id : m_Loaded)
        {
            // Looked up again by ID, so an object that is already gone is found missing and not
            // reached through a stale pointer.
            Object* object = Object::FindInstanceInMemory(id);
            if (GameObject* go = dynamic_cast<GameObject*>(object))
                DestroyGameObjectAndComponents(go);
            else
                DestroySingleObject(object);
        }
        if (m_OwnPersistentManager)
            CleanupPersistentManager();
        TakeTrace();
    }

    // A behaviour of FieldLoaded first, then the game object and the peer
    // behaviour it refers to, then both script assets: every reference of
    // the first object points at a later object of its file.
    void WriteFile()
    {
        MonoScript* loadedScript = CreateScript("FieldLoaded");
        MonoScript* peerScript = CreateScript("FieldLoadedPeer");
        GameObject* go = NewGameObject("Stored Target");
        MonoBehaviour* loaded = Object::Produce<MonoBehaviour>();
        loaded->Reset();
        loaded->SetScript(PPtr<MonoScript>(loadedScript));
        MonoBehaviour* peer = Object::Produce<MonoBehaviour>();
        peer->Reset();
        peer->SetScript(PPtr<MonoScript>(peerScript));
        int count = 42;
        // Mono takes a value-type argument by the address of its value and a reference argument as
        // the object itself, hence &count beside plain object pointers.
        void* args[] = { &count, CreateScriptingString("stored"), ObjectToScriptingWrapper(go), peer->GetInstance() };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(FieldLoadedMethod("Set"), loaded->GetInstance(), args, &exception);
        ASSERT_EQ(nullptr, exception);
        // Closes the cycle: loaded refers to peer and peer refers back, so binding either one
        // leads to the other.
        SetFieldObject(*peer, "back", loaded->GetInstance());

        SerializedFileWriter writer;
        // The tests find the loaded objects by this numbering: local ID 1 is ids[0], the game
        // object is ids[1] and the peer is ids[2].
        writer.AddObject(1, *loaded);
        writer.AddObject(2, *go);
        writer.AddObject(3, *peer);
        writer.AddObject(4, *loadedScript);
        writer.AddObject(5, *peerScript);
        ASSERT_TRUE(writer.WriteToFile(AppendPathName(GetTestDataFolder(), kFieldsPath)));
        // The originals go away, so what the tests find later can only have come from the file.
        for (Object* object : std::initializer_list<Object*>{ loaded, peer, loadedScript, peerScript })
            DestroySingleObject(object);
        DestroyGameObjectAndComponents(go);
        // Drops what making and filling the originals traced, leaving the trace to the load alone.
        TakeTrace();
    }

    // Script assets of their own, so that the loaded ones are the file's.
    static MonoScript* CreateScript(const char* className)
    {
        MonoScript* script = Object::Produce<MonoScript>();
        script->Reset();
        script->SetClassIdentity(className, "", "TestScripts.dll", false);
        script->Rebuild();
        return script;
    }

    // The file read whole on a thread of its own that the runtime knows, as the loading thread is.
    std::vector<int> LoadOnAnotherThread(bool& visibleBeforeIntegration)
    {
        std::vector<int> localIDs;
        std::vector<int> instanceIDs;
        // The lambda works on this function's locals by reference, which holds because join
        // returns before they go out of scope.
        std::thread loader([&] {
            // A thread has to be attached before it uses the Mono runtime, and is detached again
            // before it ends.
            MonoThread* attached = mono_thread_attach(mono_get_root_domain());
            GetPersistentManager().LoadFileObjectsThreaded(kFieldsPath, localIDs, instanceIDs, -1, true);
            {
                Object::AutoLockInstanceIDMap lock;
                // Callers pass in true, so a false afterwards also shows that this scan was
                // reached.
                visibleBeforeIntegration = false;
                for (int id : instanceIDs)
                    visibleBeforeIntegration = visibleBeforeIntegration || Object::FindInstanceInMemory(id) != nullptr;
            }
            mono_thread_detach(attached);
        });
        loader.join();
        // Kept before the caller's assertions, so TearDown still destroys the objects if one of
        // them ends the test.
        m_Loaded = instanceIDs;
        return instanceIDs;
    }

    bool m_OwnPersistentManager = false;
    std::vector<int> m_Loaded;
};

TEST_F(ScriptFieldLoadingTest, ABehaviourReadOnTheLoadingThreadIsMadeAndTakesItsFieldsOnTheMainThread)
{
    WriteFile();
    bool visible = true;
    const std::vector<int> ids = LoadOnAnotherThread(visible);
    ASSERT_EQ(5u, ids.size());
    EXPECT_FALSE(visible);
    // Nothing was made on the loading thread.
    EXPECT_EQ("", TakeTrace());

    LogCapture log;
    GetPersistentManager().IntegrateAllThreadedObjects();
    MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(ids[0]));
    GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(ids[1]));
    MonoBehaviour* peer = dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(ids[2]));
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, go);
    ASSERT_NE(nullptr, peer);
    ASSERT_NE(nullptr, loaded->GetInstance());
    ASSERT_NE(nullptr, peer->GetInstance());
    EXPECT_FALSE(loaded->IsWaitingToBind());
    EXPECT_FALSE(peer->IsWaitingToBind());
    // Made with its class defaults on the main thread, then given the stored values.
    EXPECT_EQ("FieldLoaded made with 7 default on the main thread: True", TakeTrace());
    EXPECT_EQ(42, GetFieldValue<int>(*loaded, "count"));
    // The stored references must lead to the wrappers of the newly loaded objects; the ones they
    // were written from no longer exist.
    EXPECT_EQ(ObjectToScriptingWrapper(go), GetFieldObject(*loaded, "target"));
    EXPECT_EQ(peer->GetInstance(), GetFieldObject(*loaded, "peer"));
    EXPECT_EQ(loaded->GetInstance(), GetFieldObject(*peer, "back"));
    MonoObject* exception = nullptr;
    mono_runtime_invoke(FieldLoadedMethod("Report"), loaded->GetInstance(), nullptr, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("42 stored Stored Target 84 2 peer back here: True", TakeTrace());
    EXPECT_FALSE(log.Contains("different serialization layout")) << log.ConsoleText();
}

TEST_F(ScriptFieldLoadingTest, AWaitingBehaviourAskedForItsManagedObjectBindsAtOnce)
{
    WriteFile();
    bool visible = true;
    const std::vector<int> ids = LoadOnAnotherThread(visible);
    ASSERT_EQ(5u, ids.size());
    // The main thread reads the peer through a dereference before the
    // integration pass gets to it: it is integrated and bound at once, and
    // its reference back makes the first behaviour bind too.
    MonoBehaviour* peer = PPtr<MonoBehaviour>::FromInstanceID(ids[2]).Dereference();
    ASSERT_NE(nullptr, peer);
    MonoObject* back = GetFieldObject(*peer, "back");
    ASSERT_NE(nullptr, back);
    GetPersistentManager().IntegrateAllThreadedObjects();
    MonoBehaviour* loaded = dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(ids[0]));
    ASSERT_NE(nullptr, loaded);
    // The instance fetched before the integration pass must still be the behaviour's own. A second
    // instance made by that pass would leave the peer pointing at the wrong one.
    EXPECT_EQ(back, loaded->GetInstance());
    EXPECT_EQ(42, GetFieldValue<int>(*loaded, "count"));
}

TEST_F(ScriptFieldLoadingTest, OnTheMainThreadTheBehaviourBindsWhileItIsRead)
{
    WriteFile();
    PersistentManager& pm = GetPersistentManager();
    const int id = pm.PathAndLocalIDToInstanceID(kFieldsPath, 1);
    MonoBehaviour* loaded = PPtr<MonoBehaviour>::FromInstanceID(id).Dereference();
    // LoadOnAnotherThread is not used here, so the list that TearDown works from is filled by
    // hand, in local ID order.
    m_Loaded = { id, pm.PathAndLocalIDToInstanceID(kFieldsPath, 2), pm.PathAndLocalIDToInstanceID(kFieldsPath, 3),
                 pm.PathAndLocalIDToInstanceID(kFieldsPath, 4), pm.PathAndLocalIDToInstanceID(kFieldsPath, 5) };
    ASSERT_NE(nullptr, loaded);
    EXPECT_FALSE(loaded->IsWaitingToBind());
    EXPECT_EQ(42, GetFieldValue<int>(*loaded, "count"));
    MonoObject* target = GetFieldObject(*loaded, "target");
    ASSERT_NE(nullptr, target);
    // Compared by instance ID: m_Loaded[1] stands for local ID 2, the game object.
    EXPECT_EQ(m_Loaded[1], GetScriptingWrapperInstanceID(target));
}
} // namespace
