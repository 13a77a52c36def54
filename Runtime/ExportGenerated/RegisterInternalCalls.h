#pragma once
// The registration of every internal call with the script runtime, generated
// from the table in InternalCallTable.h.
#include <cstddef>

// Runs every registrar once, in table order. Called by the runtime's start-up
// after the root domain exists and before any managed code runs.
void RegisterAllInternalCalls();

// One row of the table as the runtime sees it.
struct InternalCallRegistration
{
    const char* file;
    const char* name;
    const void* implementation;
};
// The rows in registration order.
const InternalCallRegistration* GetInternalCallRegistrations(size_t& count);
