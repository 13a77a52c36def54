#pragma once
// Messages native code leaves for scripts: call method M on the scripts of
// the game object named N with this argument. Producers may run on any
// thread; PlayerLoop delivers the queue once per frame on the main thread.
#include <list>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Threads/Mutex.h"

// Argument types; any other value means no argument.
enum
{
    kScriptMessageArgumentInt = 2,
    kScriptMessageArgumentFloat = 3,
    kScriptMessageArgumentString = 4,
    kScriptMessageArgumentArray = 5,
};

// A tagged value, in field order.
struct ScriptMessageArgument
{
    int type = 0;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    // Elements past the end of elements arrive as null.
    int elementCount = 0;
    std::vector<ScriptMessageArgument> elements;
};

struct QueuedScriptMessage
{
    std::string objectName;
    std::string methodName;
    ScriptMessageArgument argument;
};

struct ScriptMessageQueue
{
    Mutex mutex;
    // In arrival order.
    std::list<QueuedScriptMessage> messages;
};

// The process-wide queue, made on first use.
ScriptMessageQueue& GetScriptMessageQueue();

// Appends under the queue's mutex; null names count as empty.
void QueueScriptMessage(ScriptMessageQueue& queue, const char* objectName, const char* methodName,
                        const ScriptMessageArgument& argument);

// Delivers, then discards, every message queued before the call, holding the
// mutex throughout. A message queued while the pass runs waits for the next one.
void DeliverQueuedScriptMessages(ScriptMessageQueue& queue);

// The managed value for an argument, or null (also beyond nesting depth 10).
MonoObject* ConvertMessageArgument(const ScriptMessageArgument& argument);
