#pragma once
// The four transfer functors every serializable class is compiled for, and
// the opening of a class's "Base" node. Included by ObjectDefines.h, so every
// IMPLEMENT_OBJECT_SERIALIZE class gets real transfer operations.
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamWriter.h"
#include "Runtime/Serialize/TransferFunctions/FieldFamilyTransfers.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"

// A class's fields inside one node named "Base" whose type is the class name.
template<class T>
void TransferObjectBase(T& object, TypeTreeBuilder& transfer)
{
    transfer.BeginNode("Base", T::GetClassStringStatic(), &object, 0);
    object.Transfer(transfer);
    transfer.EndNode();
}

// The other kinds have no nodes: the fields are the whole visit.
template<class T, class TransferFunction>
void TransferObjectBase(T& object, TransferFunction& transfer)
{
    object.Transfer(transfer);
}
