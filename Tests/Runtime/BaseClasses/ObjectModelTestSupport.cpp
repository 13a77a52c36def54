#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Threads/Thread.h"

// A function-local static is built on first use, so the list can be used from static initializers
// in other files without depending on their order.
std::vector<ComponentEvent>& ComponentEvents()
{
    static std::vector<ComponentEvent> events;
    return events;
}

std::vector<HandledMessage>& HandledMessages()
{
    static std::vector<HandledMessage> messages;
    return messages;
}

void (*gOnDidAddComponentHook)(Object* receiver) = nullptr;

namespace
{
// Needs a real receiver, unlike the recorder for table tests, because messages sent through a
// GameObject come with a component.
void Handle(const char* handler, Object* receiver, int messageIndex, MessageData& data)
{
    HandledMessages().push_back({ handler, receiver->GetInstanceID(), messageIndex, data.data });
}

void TestComponentOnTransformChanged(Object* r, int i, MessageData& d) { Handle("TestComponent.OnTransformChanged", r, i, d); }
void TestComponentOnLayersChanged(Object* r, int i, MessageData& d) { Handle("TestComponent.OnLayersChanged", r, i, d); }
void TestComponentOnDidAddComponent(Object* r, int i, MessageData& d)
{
    // Recorded before the hook runs, so that a message the hook sends appears after the one that
    // caused it.
    Handle("TestComponent.OnDidAddComponent", r, i, d);
    if (gOnDidAddComponentHook)
        gOnDidAddComponentHook(r);
}
void DerivedOnLayersChanged(Object* r, int i, MessageData& d) { Handle("TestDerivedComponent.OnLayersChanged", r, i, d); }
void ScriptGenericHandler(Object* r, int i, MessageData& d) { Handle("Script", r, i, d); }
// The cast is valid because this function is registered for the script component class only.
bool ScriptCanHandle(Object* r, int, MessageData&) { return static_cast<TestScriptComponent*>(r)->answers; }

void InitializeTestComponent()
{
    RegisterMessageCallback(kTestComponentClassID, kOnTransformChanged, &TestComponentOnTransformChanged, MessageIdentifier::kIntParameter);
    RegisterMessageCallback(kTestComponentClassID, kOnLayersChanged, &TestComponentOnLayersChanged, 0);
    RegisterMessageCallback(kTestComponentClassID, kOnDidAddComponent, &TestComponentOnDidAddComponent, ClassID(Component));
}

// Overrides one message only; the callbacks for the transform change and the added component are
// inherited from TestComponent.
void InitializeTestDerivedComponent()
{
    RegisterMessageCallback(kTestDerivedComponentClassID, kOnLayersChanged, &DerivedOnLayersChanged, 0);
}

void InitializeTestScriptComponent()
{
    RegisterAllMessagesHandler(kTestScriptComponentClassID, &ScriptGenericHandler, &ScriptCanHandle);
}

// The engine start-up steps the object model takes part in, once per test program.
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassRegistryForTests([] {
            Object::RegisterClassCallbacks(kTestComponentClassID, &TestComponent::RegisterClass, &InitializeTestComponent, nullptr);
            Object::RegisterClassCallbacks(kTestDerivedComponentClassID, &TestDerivedComponent::RegisterClass, &InitializeTestDerivedComponent, nullptr);
            Object::RegisterClassCallbacks(kTestScriptComponentClassID, &TestScriptComponent::RegisterClass, &InitializeTestScriptComponent, nullptr);
            // The manager takes no messages, so it passes no callback for registering them.
            Object::RegisterClassCallbacks(kTestManagerClassID, &TestManager::RegisterClass, nullptr, nullptr);
            Object::RegisterClassCallbacks(kTestUnbuiltComponentClassID, [] {
                // Size 0 and no factory function: the class is known by ID and name, but no
                // instance can be produced.
                Object::RegisterClass(kTestUnbuiltComponentClassID, ClassID(Component), "TestUnbuiltComponent", 0, nullptr,
                                      false);
            }, nullptr, nullptr);
            // Recorded before the start-up callbacks run, so the engine's own
            // transform finds the class taken and keeps out.
            TestTransform::RegisterClass();
        });
        // Comes after the class registry has started, as does producing the notification manager,
        // which needs its class registered.
        RegisterDefaultTagsAndLayers();

        // Stays in its slot for the rest of the program; the notification tests rely on finding it
        // there.
        NotificationManager* notifications = Object::Produce<NotificationManager>();
        SetManagerInContext(ManagerContext::kNotificationManager, notifications);
    }
};

::testing::Environment* const gObjectModelEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment());
} // namespace

void TestComponent::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "TestComponent", sizeof(TestComponent), &ProduceClassInstance<TestComponent>, false);
}

void TestDerivedComponent::RegisterClass()
{
    // The parent has to be recorded first, and the order of the register callbacks isn't relied
    // on. The lookup keeps the parent from being registered a second time.
    if (Object::FindClassRecord(kTestComponentClassID) == nullptr)
        TestComponent::RegisterClass();
    Object::RegisterClass(kClassID, kTestComponentClassID, "TestDerivedComponent", sizeof(TestDerivedComponent), &ProduceClassInstance<TestDerivedComponent>, false);
}

void TestScriptComponent::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "TestScriptComponent", sizeof(TestScriptComponent), &ProduceClassInstance<TestScriptComponent>, false);
}

void TestManager::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(GlobalGameManager), "TestManager", sizeof(TestManager), &ProduceClassInstance<TestManager>, false);
}

void TestTransform::RegisterClass()
{
    // Runs ahead of the engine's start-up callbacks, so Component may not be recorded yet and is
    // registered here on demand.
    if (Object::FindClassRecord(ClassID(Component)) == nullptr)
        Object::CallRegisterClassCallback(ClassID(Component));
    Object::RegisterClass(kClassID, ClassID(Component), "Transform", sizeof(TestTransform), &ProduceClassInstance<TestTransform>, false);
}

// The caller owns the result and has to destroy it, together with components added to it.
GameObject* NewGameObject(const char* name)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName(name);
    return go;
}

// Sets the component's owner through the same Transfer call that loading uses. Only the component
// is read, so the GameObject's own component list isn't changed here; a null owner is passed as
// instance ID 0.
void ReadGameObjectReference(Component& component, GameObject* go)
{
    RecordingTransfer read(RecordingTransfer::kReading);
    read.inputReferences["m_GameObject"] = go ? go->GetInstanceID() : 0;
    component.Transfer(read);
}

void DestroyGameObjectAndComponents(GameObject* go)
{
    if (go == nullptr)
        return;
    // Collected up front because destroying a component may change the list being walked by index.
    // The GameObject goes last, so its components still have an owner while they are destroyed.
    std::vector<Object*> components;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        components.push_back(go->GetComponentPtrAtIndex(i));
    for (Object* component : components)
        DestroySingleObject(component);
    DestroySingleObject(go);
}

void ExpectLogEntries(const LogCapture& capture, const char* file, int mode, const std::vector<ExpectedLogEntry>& expected)
{
    const std::vector<CapturedLogEntry> entries = capture.Entries();
    // On a mismatch this leaves only this helper, before the loop could index past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(expected.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(expected[i].message);
        EXPECT_EQ(expected[i].message, entries[i].message);
        EXPECT_EQ(expected[i].line, entries[i].line);
        EXPECT_EQ(file, entries[i].file);
        EXPECT_EQ(mode, entries[i].mode);
    }
}

// ------------------------------------------------------------------ scripting

uint32_t RecordingScriptingInterface::NewPinnedHandle(ScriptingObjectPtr object)
{
    calls.push_back("NewPinnedHandle");
    // The flag marks weak handles, so false here means that Collect leaves the target alone.
    // Numbers only count up, so a freed handle isn't handed out again.
    handles[nextHandle] = std::make_pair(object, false);
    return nextHandle++;
}

uint32_t RecordingScriptingInterface::NewWeakHandle(ScriptingObjectPtr object)
{
    calls.push_back("NewWeakHandle");
    handles[nextHandle] = std::make_pair(object, true);
    return nextHandle++;
}

ScriptingObjectPtr RecordingScriptingInterface::GetHandleTarget(uint32_t handle)
{
    calls.push_back("GetHandleTarget");
    std::map<uint32_t, std::pair<ScriptingObjectPtr, bool> >::const_iterator it = handles.find(handle);
    // Null for a handle that was freed or never issued, and also for a weak one whose object was
    // collected.
    return it == handles.end() ? nullptr : it->second.first;
}

void RecordingScriptingInterface::FreeHandle(uint32_t handle)
{
    calls.push_back("FreeHandle");
    handles.erase(handle);
}

void RecordingScriptingInterface::ClearCachedNativePointer(ScriptingObjectPtr)
{
    calls.push_back("ClearCachedNativePointer");
}

// Plays the garbage collector: weak handles to the object lose their target but stay allocated
// until FreeHandle, while pinned ones keep it. It isn't logged in calls, since the test calls it
// and not the tested code.
void RecordingScriptingInterface::Collect(ScriptingObjectPtr object)
{
    for (std::pair<const uint32_t, std::pair<ScriptingObjectPtr, bool> >& entry : handles)
        if (entry.second.first == object && entry.second.second)
            entry.second.first = nullptr;
}

// --------------------------------------------------------- persistent manager

Object* RecordingPersistentManager::ReadObject(int instanceID)
{
    calls.push_back("ReadObject " + std::to_string(instanceID));
    // The loadable map goes from instance ID to class ID; an ID missing from it acts like an
    // object that can't be read and yields null.
    std::map<int, int>::const_iterator it = loadable.find(instanceID);
    return it == loadable.end() ? nullptr : Object::ProduceObject(it->second, instanceID, nullptr, kCreateObjectDefault);
}

Object* RecordingPersistentManager::ReadObjectThreaded(int instanceID)
{
    calls.push_back("ReadObjectThreaded " + std::to_string(instanceID));
    std::map<int, int>::const_iterator it = loadable.find(instanceID);
    // Differs from ReadObject in the log text and in the creation flag, which marks the object as
    // made off the main thread.
    return it == loadable.end() ? nullptr : Object::ProduceObject(it->second, instanceID, nullptr, kCreateObjectFromNonMainThread);
}

bool RecordingPersistentManager::CanLoadObject(int instanceID)
{
    calls.push_back("CanLoadObject " + std::to_string(instanceID));
    return loadable.count(instanceID) != 0;
}

void RecordingPersistentManager::MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    calls.push_back("MakeObjectUnpersistent " + std::to_string(instanceID) + (mode == kDestroyFromFile ? " destroy" : " keep"));
}

int RecordingPersistentManager::LocalIdentifierToInstanceID(int fileID, int pathID)
{
    calls.push_back("LocalIdentifierToInstanceID");
    // File 3 with path 5 becomes 3 * 1000 + 5 * 2 = 3010. Path 0 stands for no object and gives 0
    // whatever the file is.
    return pathID == 0 ? 0 : fileID * 1000 + pathID * 2;
}

void RecordingPersistentManager::InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID)
{
    calls.push_back("InstanceIDToLocalIdentifier");
    // Undoes the formula above: 3010 gives file 3 and path 10 / 2 = 5. This works for paths 1 to
    // 499 with a file ID that isn't negative; a path of 500 adds 1000 and would come back as the
    // next file.
    fileID = instanceID / 1000;
    pathID = (instanceID % 1000) / 2;
}

// ------------------------------------------------------------------ transfer

void RecordingTransfer::Transfer(std::string& value, const char* name, int metaFlags)
{
    Record(name, "string", metaFlags);
    // A field the test gave no input for reads as an empty string, because the lookup creates the
    // missing entry. Any mode other than reading stores the value under its name.
    if (IsReading())
        value = inputStrings[name];
    else
        writtenStrings[name] = value;
}

void RecordingTransfer::Transfer(std::vector<std::string>& value, const char* name, int metaFlags)
{
    Record(name, "vector<string>", metaFlags);
    if (IsReading())
        value = inputStringLists[name];
    else
        writtenStringLists[name] = value;
}

void RecordingTransfer::Transfer(std::vector<std::pair<int, PPtr<Component> > >& value, const char* name, int metaFlags)
{
    Record(name, "vector<pair<SInt32,PPtr<Component>>>", metaFlags);
    if (IsReading())
    {
        // The list is replaced rather than appended to, so components held before the read don't
        // remain in it.
        value.clear();
        for (const std::pair<int, int>& entry : inputComponents[name])
            value.push_back(std::make_pair(entry.first, PPtr<Component>::FromInstanceID(entry.second)));
        return;
    }
    // Outside reading the pairs aren't stored; each reference goes through RemapReference, so the
    // component list takes part in remapping like single references do.
    for (std::pair<int, PPtr<Component> >& entry : value)
        RemapReference(entry.second);
}

// Loads a component list into the GameObject as pairs of an integer and an instance ID. Activation
// is optional and comes after the transfer, so it acts on the list just read.
void ReadComponents(GameObject& go, const std::vector<std::pair<int, int> >& components, bool active)
{
    RecordingTransfer read(RecordingTransfer::kReading);
    read.inputComponents["m_Component"] = components;
    go.Transfer(read);
    if (active)
        go.Activate();
}
