#pragma once
// A 4-byte field whose type tree names another type than the engine's
// default for its C++ type ("SInt32" for an int, "unsigned int" for a
// 32-bit unsigned): the bytes are the same, only the type tree differs.
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"

template<class TransferFunction, class T>
void TransferAsType(TransferFunction& transfer, T& value, const char* name, const char* typeName, int metaFlags = 0)
{
    static_assert(sizeof(T) == 4, "a 4-byte field");
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.BeginNode(name, typeName, &value, metaFlags);
        transfer.TransferBasicData(value);
        transfer.EndNode();
    }
    else
    {
        transfer.Transfer(value, name, metaFlags);
    }
}
