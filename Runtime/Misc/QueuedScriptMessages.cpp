#include "Runtime/Misc/QueuedScriptMessages.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Depth of the conversion under way; conversions run on the main thread.
int gConversionDepth = 0;

class ConversionDepth
{
public:
    ConversionDepth() { ++gConversionDepth; }
    ~ConversionDepth() { --gConversionDepth; }
    ConversionDepth(const ConversionDepth&) = delete;
    ConversionDepth& operator=(const ConversionDepth&) = delete;
    bool TooDeep() const { return gConversionDepth > 10; }
};
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    static ScriptMessageQueue* queue = new ScriptMessageQueue();
    return *queue;
}

void QueueScriptMessage(ScriptMessageQueue& queue, const char* objectName, const char* methodName,
                        const ScriptMessageArgument& argument)
{
    QueuedScriptMessage message;
    message.objectName = objectName != nullptr ? objectName : "";
    message.methodName = methodName != nullptr ? methodName : "";
    message.argument = argument;
    Mutex::AutoLock lock(queue.mutex);
    queue.messages.push_back(message);
}

void DeliverQueuedScriptMessages(ScriptMessageQueue& queue)
{
    // The queue is emptied under its lock.
    Mutex::AutoLock lock(queue.mutex);
    // A receiver on this thread may queue more (the mutex is recursive): those
    // land in the emptied list for the next frame rather than being discarded unseen.
    std::list<QueuedScriptMessage> pending;
    pending.swap(queue.messages);

    // Each message goes to the active object of its path.
    for (const QueuedScriptMessage& message : pending)
    {
        const char* objectName = message.objectName.c_str();
        Transform* transform = FindActiveTransformByPath(objectName);
        if (transform == nullptr)
        {
            ConsolePrintf("SendMessage: object %s not found!\n", objectName);
            continue;
        }
        MonoObject* argument = ConvertMessageArgument(message.argument);
        if (!SendScriptMessage(transform->GetGameObject(), message.methodName.c_str(), argument))
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", objectName,
                          message.methodName.c_str());
    }
    // The records go with the local list, then the lock is released.
}

MonoObject* ConvertMessageArgument(const ScriptMessageArgument& argument)
{
    // Arguments nest no deeper than the guard allows.
    ConversionDepth depth;
    if (depth.TooDeep())
        return nullptr;

    switch (argument.type)
    {
    case kScriptMessageArgumentInt:
    {
        int value = argument.intValue;
        return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    }
    case kScriptMessageArgumentFloat:
    {
        float value = argument.floatValue;
        return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
    }
    case kScriptMessageArgumentString:
        return (MonoObject*)CreateScriptingStringFromStd(argument.stringValue);
    case kScriptMessageArgumentArray:
    {
        const int count = argument.elementCount > 0 ? argument.elementCount : 0;
        MonoArray* array = CreateScriptingArray(mono_get_object_class(), count);
        if (array == nullptr)
            return nullptr;
        for (int i = 0; i < count && i < (int)argument.elements.size(); ++i)
            mono_array_setref(array, i, ConvertMessageArgument(argument.elements[i]));
        return (MonoObject*)array;
    }
    default:
        return nullptr;
    }
}
