#include "Runtime/Utilities/BaseAllocator.h"

ZorvaDefaultAllocator& GetDefaultAllocator()
{
    // Never destroyed: objects freed by other static destructors at exit still
    // reach it.
    static ZorvaDefaultAllocator* const defaultAllocator = new ZorvaDefaultAllocator();
    return *defaultAllocator;
}
