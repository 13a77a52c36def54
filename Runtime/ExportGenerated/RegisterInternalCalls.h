#pragma once
// The registration of every internal call with the script runtime. The
// definitions are generated from the descriptions in
// Runtime/ExportGenerated/Descriptions (Tools/BindingGenerator).
#include <cstddef>

// Runs every registrar once, in registration order: file by file in the
// table's order, class by class, each class's calls in their order. Called by
// the runtime's start-up after the root domain exists and before any managed
// code runs.
void RegisterAllInternalCalls();
// What the bindings hand the engine beside the calls (the script host's
// collision converter, which the runtime's cleanup takes back, and the
// controller hits' maker); the last step of RegisterAllInternalCalls.
void InstallBindingServices();

// One registration as the runtime sees it.
struct InternalCallRegistration
{
    const char* file;
    const char* name;
    const void* implementation;
};
// The registrations in registration order.
const InternalCallRegistration* GetInternalCallRegistrations(size_t& count);

// The generated files in registration order (one file may register in two groups).
const char* const* GetInternalCallFileOrder(size_t& count);

// A class's registered members in their order ("ZorvaEngine.Object", ...).
struct InternalCallClassOrder
{
    const char* className;
    const char* const* members;
    size_t memberCount;
};
const InternalCallClassOrder* GetInternalCallClassOrders(size_t& count);

// A managed value type that crosses as its native counterpart, and that
// counterpart's size.
struct BoundValueType
{
    const char* managedNamespace;
    const char* managedName;
    size_t nativeSize;
};
const BoundValueType* GetBoundValueTypes(size_t& count);
