#pragma once
// What the GUI's internal calls share: the managed event object is the
// native event record behind the runtime's object header (the managed class
// declares exactly its fields, in its order).
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/MonoUtility.h"

// The record of a managed event; raises NullReferenceException for null.
inline InputEvent& ScriptingEventToInputEvent(MonoObject* event)
{
    if (event == nullptr)
        RaiseNullReferenceException(event);
    return *reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(event) + kScriptingObjectHeaderBytes);
}

// How many native style records the managed styles hold (made by their
// constructors, not yet freed on the main thread).
int GetScriptStyleRecordCount();
