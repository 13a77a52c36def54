#pragma once
// The central log: every error, warning and message of the engine goes
// through LogMessage and reaches the script log callback and the console.
#include <cstdarg>
#include <cstdio>
#include <string>

enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Mode bits callers pass.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeGraphicsError = 0x11,
    kLogModeAssemblyError = 0x44,
    kLogModeWarning = 0x200,
    kLogModeScriptError = 0x804,
    kLogModeFatal = 0x8011,
    kLogModeScriptLog = 0x4400,
    kLogModeScriptWarning = 0x4200,
    kLogModeScriptErrorLog = 0x4100,
    kLogModeException = 0x20104,
};

LogType LogTypeForMode(int mode);

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier);
void LogMessageString(const std::string& message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier);
void LogMessageWithStackTrace(const char* message, const char* shortStackTrace, const char* fullStackTrace,
                              int errorNum, const char* file, int line, int mode, int instanceID, int identifier);

typedef void (*LogPreprocessCallback)(std::string& message, std::string& shortStackTrace, std::string& fullStackTrace,
                                      int errorNum, std::string& file, int& line, int mode, int instanceID);
void SetLogPreprocessCallback(LogPreprocessCallback hook);

// The script runtime's side of the log: it implements this and installs it
// through SetScriptLogCallback when scripts ask for a log callback.
typedef void (*ScriptLogCallback)(const std::string& message, const std::string& stackTrace, LogType type);
// Null removes it. Without anyThread it is called for entries of the main
// thread only (see SetMainThreadID); otherwise on whichever thread logs.
void SetScriptLogCallback(ScriptLogCallback callback, bool anyThread);
// The installed callback (or null), and its any-thread flag when asked for.
ScriptLogCallback GetScriptLogCallback(bool* anyThread);
// Whether the calling thread is the main one. The thread layer installs its
// answer when the main thread is set; until then no thread is.
typedef bool (*LogThreadQuery)();
void SetLogMainThreadQuery(LogThreadQuery query);

// Everything the log core knows of one entry, as a test observer sees it.
struct LogEntryInfo
{
    const char* message;
    const char* shortStackTrace;
    int errorNum;
    const char* file;
    int line;
    int mode;
    LogType type;
    int instanceID;
    int identifier;
};
struct LogObserver
{
    void (*callback)(void* userData, const LogEntryInfo& entry);
    void* userData;
};
// Test-only: the observer sees every entry the core accepts, on the logging
// thread, before the script log callback. Returns the previous observer; the
// given one must stay alive until it is replaced.
const LogObserver* SetLogObserverForTests(const LogObserver* observer);
// Test-only: sends console output to the stream (null restores standard
// output). Returns the previous stream.
FILE* SetLogConsoleStreamForTests(FILE* stream);

void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The verbose console (off unless the program asks for it) also shows what
// only someone looking into the platform wants to read: the graphics
// driver's extension list, the libraries' own notes at start-up.
void SetConsoleVerbose(bool verbose);
bool IsConsoleVerbose();
// Writes out what the console holds back (plain log lines wait for this,
// for another console line or for the process's exit).
void FlushConsole();
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// Source path of the reporting code without its extension ("Runtime/Misc/Player").
#ifdef ZORVA_SOURCE_PATH
#define ZORVA_SOURCE_FILE ZORVA_SOURCE_PATH
#else
#define ZORVA_SOURCE_FILE __FILE__
#endif

#define ErrorString(msg) LogMessageString((msg), 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, 0, 0)
// For messages whose line is fixed whatever line of the source reports them.
#define ErrorStringAtLine(msg, line) LogMessageString((msg), 0, ZORVA_SOURCE_FILE, (line), kLogModeError, 0, 0)
// The instance ID of the object a message is about; 0 for none. A function,
// so that an object's own `this` can be passed.
template<class T> inline int LogInstanceIDOf(const T* object) { return object != nullptr ? object->GetInstanceID() : 0; }
#define ErrorStringObject(msg, obj) LogMessageString((msg), 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, LogInstanceIDOf(obj), 0)
#define WarningString(msg) LogMessageString((msg), 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeWarning, 0, 0)
#define WarningStringObject(msg, obj) LogMessageString((msg), 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeWarning, LogInstanceIDOf(obj), 0)
#define LogString(msg) LogMessageString((msg), 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeLog, 0, 0)
// A failed internal check logs the text of its condition.
#define ErrorIf(cond) do { if (cond) LogMessage(#cond, 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, 0, 0); } while (0)
