// Internal calls of the handle of a background engine operation.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/AsyncOperation.generated.h"

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
void ReleaseOperation(void* operation)
{
    static_cast<AsyncOperation*>(operation)->Release();
}

PreloadManagerOperation& Operation(MonoObject* self)
{
    // Every operation handed to scripts is a queued loading operation.
    return *static_cast<PreloadManagerOperation*>(ScriptingObjectToNativeHandle(self));
}
}

// Runs on the runtime's finalizer thread: the reference is dropped on the main thread.
extern "C" void ZorvaEngine_AsyncOperation_InternalDestroy(MonoObject* self)
{
    if (AsyncOperation* operation = ScriptingToAsyncOperation(self))
        QueueReleaseFromFinalizer(&ReleaseOperation, operation);
}

extern "C" MonoBoolean ZorvaEngine_AsyncOperation_get_isDone(MonoObject* self)
{
    return Operation(self).IsDone();
}

extern "C" float ZorvaEngine_AsyncOperation_get_progress(MonoObject* self)
{
    return Operation(self).GetProgress();
}

extern "C" int ZorvaEngine_AsyncOperation_get_priority(MonoObject* self)
{
    return Operation(self).GetPriority();
}

extern "C" void ZorvaEngine_AsyncOperation_set_priority(MonoObject* self, int priority)
{
    Operation(self).SetPriority(priority);
}
