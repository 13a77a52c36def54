#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <atomic>

// Read by the loading thread while the main thread may install it.
static std::atomic<LocalIdentifierConverter*> s_LocalIdentifierConverter(nullptr);

LocalIdentifierConverter* GetLocalIdentifierConverter()
{
    return s_LocalIdentifierConverter.load();
}

void SetLocalIdentifierConverter(LocalIdentifierConverter* converter)
{
    s_LocalIdentifierConverter.store(converter);
}
