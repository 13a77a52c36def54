#pragma once
#include <cstddef>

// A class whose code the program has: its ID and the function IMPLEMENT_CLASS
// defines for it (RegisterClassCallbacks_<Name>).
struct BuiltClass
{
    int classID;
    void (*registerCallbacks)();
};

// A class of the table whose code is not built yet but whose
// post-initialisation callback is (another area's work that runs in that pass).
struct UnbuiltClassCallback
{
    int classID;
    void (*initializeCallback)();
};

// The start-up class list: sets the class maximum to 200 and registers the
// callbacks of every class of the class table except Object, each built
// class through its own function, the others from their table row alone
// (size 0, no factory) with the post-initialisation callback given for them. Runs before Object::InitializeAllClasses. Programs
// call RegisterAllClasses (Runtime/Misc/EngineClasses.h), which passes the
// engine's list of built classes.
void RegisterStartupClasses(const BuiltClass* builtClasses, size_t builtClassCount,
                            const UnbuiltClassCallback* unbuiltCallbacks = nullptr, size_t unbuiltCallbackCount = 0);
