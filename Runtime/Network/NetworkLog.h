#pragma once
// The network log functions, under the including file's name and the call's
// line: errors while the debug level is 0 or more, informational messages
// above 0, full traces above 1; plain messages and unconditional errors
// whatever the level. Each user has a NetworkLogLevel() in scope.
#include "Runtime/Utilities/LogAssert.h"

void NetworkLogFormatted(bool enabled, int mode, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

#define NetworkError(...) NetworkLogFormatted(NetworkLogLevel() >= 0, kLogModeError, ZORVA_SOURCE_FILE, __LINE__, __VA_ARGS__)
#define NetworkDebugLog(...) NetworkLogFormatted(NetworkLogLevel() > 0, kLogModeLog, ZORVA_SOURCE_FILE, __LINE__, __VA_ARGS__)
#define NetworkLog(...) NetworkLogFormatted(NetworkLogLevel() > 1, kLogModeLog, ZORVA_SOURCE_FILE, __LINE__, __VA_ARGS__)
#define NetworkPlainLog(...) NetworkLogFormatted(true, kLogModeLog, ZORVA_SOURCE_FILE, __LINE__, __VA_ARGS__)
#define NetworkErrorAlways(...) NetworkLogFormatted(true, kLogModeError, ZORVA_SOURCE_FILE, __LINE__, __VA_ARGS__)

// The level of the manager in the context (0 without one).
int NetworkLogLevel();
