#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <atomic>

// Read by the loading thread while the main thread may install it.
static std::atomic<LocalIdentifierConverter*> gLocalIdentifierConverter(nullptr);

LocalIdentifierConverter* GetLocalIdentifierConverter()
{
    return gLocalIdentifierConverter.load();
}

void SetLocalIdentifierConverter(LocalIdentifierConverter* converter)
{
    gLocalIdentifierConverter.store(converter);
}
