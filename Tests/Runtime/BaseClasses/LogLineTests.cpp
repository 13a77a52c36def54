// Where the object model's messages come from: each one provoked for real,
// then its file and line checked.
#include <tuple>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"
#include "Tests/Support/LogLineCases.h"

namespace
{
// A game object that answers as a prefab does in the editor, the only
// place where one is ever made active by mistake.
class PrefabGameObject : public GameObject
{
public:
    PrefabGameObject(BaseAllocator* allocator, int mode) : GameObject(allocator, mode) {}
    bool IsPrefab() const override { return true; }
};

void ActivatePrefab()
{
    // Built directly because this class exists only in this file and has no class ID to produce it
    // by. The steps that follow, giving it an ID and resetting it, therefore have to be done by
    // hand.
    GameObject* prefab = static_cast<GameObject*>(ProduceClassInstance<PrefabGameObject>(&GetDefaultAllocator(), 0));
    Object::AssignNewInstanceID(prefab);
    prefab->Reset();
    // The name appears in the expected message, in brackets at its end.
    prefab->SetName("Crate");
    prefab->Activate();
    // The request is refused as well as logged: the prefab stays inactive.
    EXPECT_FALSE(prefab->IsActive());
    DestroySingleObject(prefab);
}

// Does nothing; the case that uses it needs only a callback to register under a mismatched
// parameter type.
void MessageHandlerFunction(Object*, int, MessageData&) {}

// A component list whose entries cannot all be kept.
void RepairComponentList(bool withTransform)
{
    RecordingPersistentManager persistent;
    persistent.loadable[5030] = 7;  // in a file, but unreadable
    ScopedPersistentManager installed(&persistent);
    GameObject* go = NewGameObject("Loaded");
    GameObject* elsewhere = NewGameObject("Elsewhere");
    Component* foreign = AddNew<TestComponent>(*elsewhere);
    // Three kinds of bad entry: an ID no object has, a component that belongs to another game
    // object, and an ID whose load fails. Only the last is a TestDerivedComponent, so messages
    // naming that class come from it.
    std::vector<std::pair<int, int> > components = {
        { kTestComponentClassID, -999990 },
        { kTestComponentClassID, foreign->GetInstanceID() },
        { kTestDerivedComponentClassID, 5030 },
    };
    Component* transform = nullptr;
    if (withTransform)
    {
        transform = NewComponent<TestTransform>();
        // Points the transform back at this game object, so that it does not count as foreign like
        // the second entry and survives the repair.
        ReadGameObjectReference(*transform, go);
        components.insert(components.begin(), { ClassID(Transform), transform->GetInstanceID() });
    }
    ReadComponents(*go, components);
    // Without a transform in the list, the repair has to add one, which is the message the false
    // case waits for.
    go->CheckConsistency();
    DestroyGameObjectAndComponents(go);
    // The foreign component still belongs here and is destroyed with its owner. It must have left
    // the other list by now, or it would be destroyed twice.
    DestroyGameObjectAndComponents(elsewhere);
}

// Each tuple holds a message name, its options, its parameter type and a parameter class name or
// null. Two tuples with the same name that differ in one of these provoke the conflict.
void RegisterIdentifiers(const std::vector<std::tuple<const char*, int, int, const char*> >& identifiers)
{
    LocalIdentifiers local;
    for (const std::tuple<const char*, int, int, const char*>& i : identifiers)
        local.Add(std::get<0>(i), std::get<1>(i), std::get<2>(i), std::get<3>(i));
    // A new handler for each call, so identifiers from an earlier case cannot cause a conflict in
    // this one.
    MessageHandler handler;
    handler.InitializeMessageIdentifiers(local.list);
}
}

TEST(LogLines, ObjectModelMessagesNameTheirSourceAndLine)
{
    // Sources are named without their extension. The numbers in the table are the lines that log,
    // so moving such a line in one of these sources means changing its number here.
    const char* const object = "Runtime/BaseClasses/BaseObject";
    const char* const gameObject = "Runtime/BaseClasses/GameObject";
    const char* const identifiers = "Runtime/BaseClasses/MessageIdentifier";
    const char* const tags = "Runtime/BaseClasses/Tags";
    const std::string conflict = "There are conflicting definitions of the message: OnShared.";
    ExpectLogLines({
        { "ms_MaxClassID < (--gRTTI.end ())->first + 1", object, 753, kLogModeError,
          [] {
              // Sets the limit below IDs already in use: TestComponent alone has 196, so 100 < 196
              // + 1 holds and the condition is reported. The real limit is then restored and the
              // classes initialized again, because the later cases depend on them.
              Object::SetMaxClassID(100);
              Object::InitializeAllClasses();
              Object::SetMaxClassID(Object::kPlayerMaxClassID);
              Object::InitializeAllClasses();
          } },
        { "ClassID: 18 is already registered. ClassID's have to be unique", object, 934, kLogModeFatal,
          [] { Object::RegisterClassCallbacks(ClassID(EditorExtension), &EditorExtension::RegisterClass, nullptr, nullptr); } },
        { "A game object can only be in one layer. The layer needs to be in the range [0...31]", gameObject, 412,
          kLogModeError,
          [] {
              GameObject* go = NewGameObject();
              // 32 is the first value past the allowed range of 0 to 31.
              go->SetLayer(32);
              DestroyGameObjectAndComponents(go);
          } },
        { "Prefab GameObject's can not be made active! (Crate)", gameObject, 283, kLogModeError, ActivatePrefab },
        { "Component TestComponent could not be loaded when loading game object. Cleaning up!", gameObject, 343,
          kLogModeError, [] { RepairComponentList(true); } },
        { "Failed to load component (TestComponent)! Removing it!", gameObject, 374, kLogModeError,
          [] { RepairComponentList(true); } },
        { "Failed to load component (TestDerivedComponent)! Removing it!", gameObject, 379, kLogModeError,
          [] { RepairComponentList(true); } },
        { "Transform component could not be found on game object. Adding one!", gameObject, 396, kLogModeError,
          [] { RepairComponentList(false); } },
        { conflict, identifiers, 55, kLogModeError,
          [] { RegisterIdentifiers({ { "OnShared", 1, 0, nullptr }, { "OnShared", 1, MessageIdentifier::kIntParameter, nullptr } }); } },
        { conflict, identifiers, 63, kLogModeError,
          [] { RegisterIdentifiers({ { "OnShared", 1, 0, nullptr }, { "OnShared", 1, 0, "NetworkPlayer" } }); } },
        { "There are conflicting options of the message: OnShared", identifiers, 70, kLogModeError,
          [] { RegisterIdentifiers({ { "OnShared", 1, 0, nullptr }, { "OnShared", 0, 0, nullptr } }); } },
        { "The message: OnTriggerEnter in the class with classID: 196 uses a parameter type that is different",
          "Runtime/BaseClasses/MessageHandler", 153, kLogModeError,
          [] {
              MessageHandler handler;
              // The built-in identifiers must be there first, as they say which parameter
              // OnTriggerEnter takes. The callback then claims an int, which does not match, and
              // is reported under class ID 196.
              handler.InitializeMessageIdentifiers();
              handler.RegisterMessageCallback(kTestComponentClassID, kOnTriggerEnter, &MessageHandlerFunction,
                                              MessageIdentifier::kIntParameter);
              handler.BuildHandlerTables();
          } },
        { "Layer index out of bounds", tags, 136, kLogModeError, [] { EXPECT_EQ("", LayerToString(32)); } },
        { "Default GameObject Tag: Player already registered", tags, 53, kLogModeLog, [] { RegisterTag(30, "Player"); } },
        { "Default GameObject Tag for name: Hero already registered", tags, 56, kLogModeLog, [] { RegisterTag(6, "Hero"); } },
        { "Default GameObject BitMask: Water already registered", tags, 155, kLogModeLog, [] { RegisterLayer(9, "Water"); } },
        { "Default GameObject BitMask for name: Lava already registered", tags, 160, kLogModeLog,
          [] { RegisterLayer(4, "Lava"); } },
    });
    // The last four cases register a known name under another number (Player as 30, Water as 9) or
    // a new name under a number in use (Hero as 6, Lava as 4). Tags and layers are shared by the
    // whole program, so the defaults are registered again for the tests that follow.
    RegisterDefaultTagsAndLayers();
}
