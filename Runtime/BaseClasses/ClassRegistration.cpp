#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"

// How a class of the table comes in:
// - A built class defines RegisterClassCallbacks_<Name> with IMPLEMENT_CLASS.
//   The list below finds it through a weak reference, so a class whose area
//   is linked attaches itself without this file changing.
// - A class whose subsystem is not built yet has no such function; the list
//   then registers it from its table row alone: true ID, name, base and
//   abstract flag, size 0 and no factory (ProduceObject answers null).
// A weak reference alone does not pull an object file out of a library. The
// classes of this folder are pinned below; an area whose class is reached
// only through its factory pins it the same way, by adding its registration
// function to kLinkedClasses.
#define ZORVA_DECLARE_CLASS_CALLBACKS(name) extern "C" void RegisterClassCallbacks_##name() __attribute__((weak));
ZORVA_STARTUP_CLASS_LIST(ZORVA_DECLARE_CLASS_CALLBACKS)
#undef ZORVA_DECLARE_CLASS_CALLBACKS

namespace
{
__attribute__((used)) ClassCallback* const kLinkedClasses[] = {
    &EditorExtension::RegisterClass,
    &NamedObject::RegisterClass,
    &GameObject::RegisterClass,
    &Component::RegisterClass,
    &GameManager::RegisterClass,
    &GlobalGameManager::RegisterClass,
    &LevelGameManager::RegisterClass,
    &TagManager::RegisterClass,
    &NotificationManager::RegisterClass,
};

template<int classID>
void RegisterClassFromTable()
{
    constexpr const ClassTableEntry& entry = *FindClassTableEntry(classID);
    if (Object::FindClassRecord(entry.baseClassID) == nullptr)
        Object::CallRegisterClassCallback(entry.baseClassID);
    Object::RegisterClass(entry.classID, entry.baseClassID, entry.name, 0, nullptr, entry.isAbstract);
}
}

void RegisterAllClasses()
{
    Object::SetMaxClassID(Object::kPlayerMaxClassID);
#define ZORVA_REGISTER_CLASS_CALLBACKS(name) \
    if (RegisterClassCallbacks_##name) \
        RegisterClassCallbacks_##name(); \
    else \
        Object::RegisterClassCallbacks(ClassID(name), &RegisterClassFromTable<ClassID(name)>, nullptr, nullptr);
    ZORVA_STARTUP_CLASS_LIST(ZORVA_REGISTER_CLASS_CALLBACKS)
#undef ZORVA_REGISTER_CLASS_CALLBACKS
}
