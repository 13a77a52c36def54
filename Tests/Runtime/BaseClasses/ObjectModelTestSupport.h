#pragma once
// Stand-ins for the object-model tests: a few component classes at class IDs
// the table leaves free, a transform stand-in attached the way a later area
// attaches its class, recording script-runtime and persistent-manager
// stand-ins, and a transfer functor that records the fields it visits.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/BaseClasses/ScriptingInterface.h"
#include "Tests/Support/LogCapture.h"

// Class IDs the class table leaves free.
enum
{
    // A component class registered without a factory: it cannot be produced.
    kTestUnbuiltComponentClassID = 195,
    kTestComponentClassID = 196,
    kTestDerivedComponentClassID = 197,
    kTestScriptComponentClassID = 198,
    kTestManagerClassID = 199,
};

// What the stand-in components saw, in order, across all of them.
struct ComponentEvent
{
    int instanceID;
    std::string what;
    int argument;
    bool operator==(const ComponentEvent& o) const { return instanceID == o.instanceID && what == o.what && argument == o.argument; }
};
std::vector<ComponentEvent>& ComponentEvents();

class TestComponent : public Component
{
public:
    enum { kClassID = kTestComponentClassID };
    TestComponent(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();

    void PostLoad(int mode) override { Record("PostLoad", mode); }
    void Reset() override { Record("Reset", 0); }
    int GetSupportedMessages() override { return supportedMessages; }
    void OnSupportedMessagesChanged(int mask) override { Record("OnSupportedMessagesChanged", mask); }
    void WillDestroyComponent() override { Record("WillDestroyComponent", 0); }
    void Deactivate(int mode) override { Record("Deactivate", mode); }

    void Record(const char* what, int argument) { ComponentEvents().push_back({ GetInstanceID(), what, argument }); }

    int supportedMessages = 0;
};

class TestDerivedComponent : public TestComponent
{
public:
    enum { kClassID = kTestDerivedComponentClassID };
    TestDerivedComponent(BaseAllocator* allocator, int mode) : TestComponent(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
};

// Answers messages through a generic handler, as script behaviours do.
class TestScriptComponent : public Component
{
public:
    enum { kClassID = kTestScriptComponentClassID };
    TestScriptComponent(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();

    bool answers = true;
};

class TestManager : public GlobalGameManager
{
public:
    enum { kClassID = kTestManagerClassID };
    TestManager(BaseAllocator* allocator, int mode) : GlobalGameManager(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
};

// Stands in for the transform until its area attaches the real class.
class TestTransform : public Component
{
public:
    enum { kClassID = ClassID(Transform) };
    TestTransform(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    void PostLoad(int mode) override { ComponentEvents().push_back({ GetInstanceID(), "Transform PostLoad", mode }); }
};

// Messages the stand-in handlers received: (handler, receiver, message index, payload).
struct HandledMessage
{
    std::string handler;
    int receiver;
    int messageIndex;
    intptr_t payload;
};
std::vector<HandledMessage>& HandledMessages();
// Runs inside TestComponent's "OnDidAddComponent" handler when set.
extern void (*gOnDidAddComponentHook)(Object* receiver);

// Production shortcuts: a game object and components with run-time IDs.
GameObject* NewGameObject(const char* name = "Test");
template<class T> T* NewComponent() { return Object::Produce<T>(); }
// Adds a component to the game object.
template<class T> T* AddNew(GameObject& go)
{
    T* component = NewComponent<T>();
    go.AddComponentInternal(component);
    return component;
}
// Gives a component the game-object reference a file would.
void ReadGameObjectReference(Component& component, GameObject* go);
// Destroys the game object's components and then the game object.
void DestroyGameObjectAndComponents(GameObject* go);

// Reads the component list a file gives the game object (class ID,
// instance ID pairs), then activates it when asked.
void ReadComponents(GameObject& go, const std::vector<std::pair<int, int> >& components, bool active = false);

// Checks the captured log entries, in order: their messages and lines, all
// from one source file with one mode.
struct ExpectedLogEntry
{
    std::string message;
    int line;
};
void ExpectLogEntries(const LogCapture& capture, const char* file, int mode, const std::vector<ExpectedLogEntry>& expected);

// A script runtime that hands out numbered handles and records every call.
class RecordingScriptingInterface : public ScriptingInterface
{
public:
    uint32_t NewPinnedHandle(ScriptingObjectPtr object) override;
    uint32_t NewWeakHandle(ScriptingObjectPtr object) override;
    ScriptingObjectPtr GetHandleTarget(uint32_t handle) override;
    void FreeHandle(uint32_t handle) override;
    void ClearCachedNativePointer(ScriptingObjectPtr wrapper) override;

    // The collector takes a weakly held wrapper.
    void Collect(ScriptingObjectPtr object);

    std::vector<std::string> calls;
    std::map<uint32_t, std::pair<ScriptingObjectPtr, bool> > handles;  // handle -> (target, weak)
    uint32_t nextHandle = 1;
};

// A persistent manager that knows a set of loadable IDs and records calls.
class RecordingPersistentManager : public PersistentManagerInterface
{
public:
    Object* ReadObject(int instanceID) override;
    Object* ReadObjectThreaded(int instanceID) override;
    bool CanLoadObject(int instanceID) override;
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override;
    int LocalIdentifierToInstanceID(int fileID, int pathID) override;
    void InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID) override;

    // IDs the manager can read, and the class it produces for each.
    std::map<int, int> loadable;
    std::vector<std::string> calls;
};

// Installs a stand-in for the lifetime of a scope.
class ScopedPersistentManager
{
public:
    explicit ScopedPersistentManager(PersistentManagerInterface* manager) { SetPersistentManagerInterface(manager); }
    ~ScopedPersistentManager() { SetPersistentManagerInterface(nullptr); }
};

// Records the fields a Transfer template visits. Reading transfers take
// their values from the `input` maps.
class RecordingTransfer
{
public:
    enum Kind { kWriting, kReading, kRemapping };
    explicit RecordingTransfer(Kind kind) : m_Kind(kind) {}

    bool IsReading() const { return m_Kind == kReading; }
    bool IsWriting() const { return m_Kind == kWriting; }

    struct Field
    {
        std::string name;
        std::string type;
        int metaFlags;
    };
    std::vector<Field> fields;
    int version = 1;
    int aligns = 0;
    // The fields visited before each Align.
    std::vector<size_t> alignAfter;

    std::map<std::string, std::string> inputStrings;
    std::map<std::string, std::vector<std::string> > inputStringLists;
    std::map<std::string, std::vector<std::pair<int, int> > > inputComponents;
    std::map<std::string, int> inputReferences;
    // Remapping: old instance ID -> new.
    std::map<int, int> remap;
    // Writing: the string fields as visited.
    std::map<std::string, std::string> writtenStrings;
    std::map<std::string, std::vector<std::string> > writtenStringLists;

    void SetVersion(int v) { version = v; }
    void Align() { ++aligns; alignAfter.push_back(fields.size()); }

    void Transfer(std::string& value, const char* name, int metaFlags = 0);
    void Transfer(std::vector<std::string>& value, const char* name, int metaFlags = 0);
    void Transfer(std::vector<std::pair<int, PPtr<Component> > >& value, const char* name, int metaFlags = 0);
    void Transfer(uint32_t&, const char* name, int metaFlags = 0) { Record(name, "UInt32", metaFlags); }
    void Transfer(uint16_t&, const char* name, int metaFlags = 0) { Record(name, "UInt16", metaFlags); }
    void Transfer(uint8_t&, const char* name, int metaFlags = 0) { Record(name, "UInt8", metaFlags); }
    template<class T> void Transfer(PPtr<T>& value, const char* name, int metaFlags = 0)
    {
        Record(name, "PPtr", metaFlags);
        if (IsReading())
            value.SetInstanceID(inputReferences[name]);
        RemapReference(value);
    }

private:
    void Record(const char* name, const char* type, int metaFlags) { fields.push_back({ name, type, metaFlags }); }
    template<class T> void RemapReference(PPtr<T>& reference)
    {
        std::map<int, int>::const_iterator it = remap.find(reference.GetInstanceID());
        if (m_Kind == kRemapping && it != remap.end())
            reference.SetInstanceID(it->second);
    }
    Kind m_Kind;
};

// Identifiers made for one test: taken out of the global list again at once,
// so that no other handler indexes them.
class LocalIdentifiers
{
public:
    MessageIdentifier& Add(const char* name, int options, int parameterType = 0, const char* scriptName = nullptr)
    {
        m_Owned.emplace_back(new MessageIdentifier(name, options, parameterType, scriptName));
        MessageIdentifier::RegisteredMessages& global = MessageIdentifier::GetRegisteredMessages();
        global.erase(std::find(global.begin(), global.end(), m_Owned.back().get()));
        list.push_back(m_Owned.back().get());
        return *m_Owned.back();
    }
    MessageIdentifier::RegisteredMessages list;

private:
    std::vector<std::unique_ptr<MessageIdentifier> > m_Owned;
};
