/*
 * Walks the start-up class list and gives each class its callbacks, from the built class's own
 * function or, failing that, from its table row. The table route stores a function per class ID,
 * and the class record is made when that function is called later. Built classes outside the list
 * are added last.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <vector>

namespace
{
// A class of the table whose subsystem is not built yet: true ID, name, base
// and abstract flag, size 0 and no factory (ProduceObject answers null).
template<int classID>
void RegisterClassFromTable()
{
    // Evaluated at compile time, so an ID without a table row is a compile error, not a null
    // dereference.
    constexpr const ClassTableEntry& entry = *FindClassTableEntry(classID);
    // A record points to its base's record, so the base must exist first: Camera (20) asks for
    // Behaviour (8) if that is still unregistered.
    if (Object::FindClassRecord(entry.baseClassID) == nullptr)
        Object::CallRegisterClassCallback(entry.baseClassID);
    Object::RegisterClass(entry.classID, entry.baseClassID, entry.name, 0, nullptr, entry.isAbstract);
}

const BuiltClass* FindBuiltClass(const BuiltClass* builtClasses, size_t count, int classID)
{
    for (size_t i = 0; i < count; ++i)
        if (builtClasses[i].classID == classID)
            return &builtClasses[i];
    return nullptr;
}

// A null result is normal and means the class has no post-initialisation callback.
ClassCallback* FindUnbuiltCallback(const UnbuiltClassCallback* callbacks, size_t count, int classID)
{
    for (size_t i = 0; i < count; ++i)
        if (callbacks[i].classID == classID)
            return callbacks[i].initializeCallback;
    return nullptr;
}
} // namespace

void RegisterStartupClasses(const BuiltClass* builtClasses, size_t builtClassCount,
                            const UnbuiltClassCallback* unbuiltCallbacks, size_t unbuiltCallbackCount)
{
    Object::SetMaxClassID(Object::kPlayerMaxClassID);
    // Marks built classes by array index, so the closing loop does not register them twice.
    std::vector<bool> used(builtClassCount, false);
#define ZORVA_REGISTER_CLASS_CALLBACKS(name) \
    if (const BuiltClass* built = FindBuiltClass(builtClasses, builtClassCount, ClassID(name))) \
    { \
        used[built - builtClasses] = true; \
        built->registerCallbacks(); \
    } \
    else \
    { \
        Object::RegisterClassCallbacks(ClassID(name), &RegisterClassFromTable<ClassID(name)>, \
                                       FindUnbuiltCallback(unbuiltCallbacks, unbuiltCallbackCount, ClassID(name)), \
                                       nullptr); \
    }
    ZORVA_STARTUP_CLASS_LIST(ZORVA_REGISTER_CLASS_CALLBACKS)
#undef ZORVA_REGISTER_CLASS_CALLBACKS

    // A built class the start-up list does not name still joins, after it.
    for (size_t i = 0; i < builtClassCount; ++i)
        if (!used[i])
            builtClasses[i].registerCallbacks();
}
