#include "Runtime/BaseClasses/MessageIdentifiers.h"

// Defined in one translation unit, so the identifier list holds them in declaration order.
#define ZORVA_DEFINE_MESSAGE(identifier, name, options, parameterType, scriptParameterName) \
    MessageIdentifier identifier(name, options, parameterType, scriptParameterName);
ZORVA_BUILTIN_MESSAGES(ZORVA_DEFINE_MESSAGE)
#undef ZORVA_DEFINE_MESSAGE
