/*
 * Expands one table of internal calls four times: to declare the implementations, to define a
 * registrar around each, to call those registrars and to list the registrations. The name handed
 * to Mono and the name in the list are pasted from the same macro arguments, so the two agree.
 * Calls and list rows both follow the table's order.
 */
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"

#include "Runtime/ExportGenerated/InternalCallTable.h"
#include "Runtime/Mono/MonoIncludes.h"

// The implementations are C functions: a registrar only needs their address,
// so they are declared here without their parameters.
#define ZORVA_DECLARE_IMPLEMENTATION(file, ns, klass, token, member) extern "C" void ns##_##klass##_##token();
ZORVA_INTERNAL_CALLS(ZORVA_DECLARE_IMPLEMENTATION)
#undef ZORVA_DECLARE_IMPLEMENTATION

#define ZORVA_DEFINE_REGISTRAR(file, ns, klass, token, member) \
    void Register_##ns##_##klass##_##token() \
    { \
        mono_add_internal_call(#ns "." #klass "::" member, reinterpret_cast<const void*>(&ns##_##klass##_##token)); \
    }
ZORVA_INTERNAL_CALLS(ZORVA_DEFINE_REGISTRAR)
#undef ZORVA_DEFINE_REGISTRAR

void RegisterAllInternalCalls()
{
#define ZORVA_CALL_REGISTRAR(file, ns, klass, token, member) Register_##ns##_##klass##_##token();
    ZORVA_INTERNAL_CALLS(ZORVA_CALL_REGISTRAR)
#undef ZORVA_CALL_REGISTRAR
}

const InternalCallRegistration* GetInternalCallRegistrations(size_t& count)
{
#define ZORVA_REGISTRATION_ROW(file, ns, klass, token, member) \
    { #file, #ns "." #klass "::" member, reinterpret_cast<const void*>(&ns##_##klass##_##token) },
    // Static, so the pointer handed out stays valid after the return; callers must not free it.
    static const InternalCallRegistration kRegistrations[] = { ZORVA_INTERNAL_CALLS(ZORVA_REGISTRATION_ROW) };
#undef ZORVA_REGISTRATION_ROW
    count = sizeof(kRegistrations) / sizeof(kRegistrations[0]);
    return kRegistrations;
}
