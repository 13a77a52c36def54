#pragma once
// The engine's start for the benchmark programs that make objects: every
// class registered and initialised, the managers' class IDs, the messages
// and their handler tables, and a time manager in its slot. Once per process.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineClasses.h"

inline void StartEngineForBenchmark()
{
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClassCallbacks();
    GetMessageHandler().BuildHandlerTables();
    TimeManager* time = Object::Produce<TimeManager>();
    time->Reset();
    SetManagerInContext(ManagerContext::kTimeManager, time);
}
