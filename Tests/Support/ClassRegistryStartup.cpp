/*
 * Brings the class registry up on the calling thread, which is recorded as the main one before any
 * class is registered.
 */
#include "Tests/Support/ClassRegistryStartup.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Threads/Thread.h"

void StartClassRegistryForTests(RegisterTestClassesFunction registerTestClasses)
{
    SetMainThreadID(GetCurrentThreadID());
    RegisterAllClasses();
    // A null function skips this step, leaving just what RegisterAllClasses registered.
    if (registerTestClasses)
        registerTestClasses();
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClassCallbacks();
    GetMessageHandler().BuildHandlerTables();
}
