#include "Runtime/Utilities/LogAssert.h"
#include <atomic>

// The log takes no lock: installing and reading the hooks are single atomic
// word operations, and the re-entrancy guard is per thread.
static std::atomic<LogPreprocessCallback> gPreprocessHook(nullptr);
static std::atomic<ScriptLogCallback> gScriptLogCallback(nullptr);
static std::atomic<bool> gScriptLogAnyThread(false);
static std::atomic<const LogObserver*> gObserver(nullptr);
// Null means standard output. Start-up failures print before any manager
// exists and must still be seen, so the console is open from the first line.
static std::atomic<FILE*> gConsoleStream(nullptr);

// The re-entrancy guard: set on a thread while it is inside the log core. A
// constant-initialised thread_local needs no set-up, so code that logs during
// static initialisation or exit is guarded as well.
static thread_local bool gInsideLog = false;

static bool IsInsideLog()
{
    return gInsideLog;
}

static void SetInsideLog(bool inside)
{
    gInsideLog = inside;
}

// Answers whether the calling thread is the main one; the thread layer
// installs it with the main thread's ID. None: no thread is the main one.
static std::atomic<LogThreadQuery> gIsMainThread(nullptr);

static bool IsMainThreadForLog()
{
    LogThreadQuery query = gIsMainThread.load();
    return query != nullptr && query();
}

void SetLogMainThreadQuery(LogThreadQuery query)
{
    gIsMainThread.store(query);
}

// First rule that matches; bits 0x4, 0x400, 0x4000 and 0x8000 take part in none.
LogType LogTypeForMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x2951) // 0x1, 0x10, 0x40, 0x100, 0x800, 0x2000
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280) // 0x80, 0x200, 0x1000
        return kLogTypeWarning;
    return kLogTypeLog;
}

static std::atomic<bool> gConsoleVerbose(false);

void SetConsoleVerbose(bool verbose)
{
    gConsoleVerbose.store(verbose);
}

bool IsConsoleVerbose()
{
    return gConsoleVerbose.load();
}

static FILE* ConsoleStream()
{
    FILE* stream = gConsoleStream.load();
    return stream ? stream : stdout;
}

// One formatted write (the stream's own lock keeps lines of different
// threads whole), flushed at once when asked.
static void ConsolePrintV(bool flush, const char* format, va_list args)
{
    FILE* stream = ConsoleStream();
    vfprintf(stream, format, args);
    if (flush)
        fflush(stream);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintV(true, format, args);
    va_end(args);
}

// A plain log line waits in the stream's buffer for the next flush (the
// player's end of frame, any other console line, the process's exit):
// scripts may log a line per query many times a frame. Errors, warnings,
// asserts and exceptions go out at once.
static void ConsoleLogPrintf(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void ConsoleLogPrintf(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintV(type != kLogTypeLog, format, args);
    va_end(args);
}

void FlushConsole()
{
    fflush(ConsoleStream());
}

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    LogPreprocessCallback hook = gPreprocessHook.load();
    if (hook == nullptr)
    {
        LogMessageWithStackTrace(message, "", "", errorNum, file, line, mode, instanceID, identifier);
        return;
    }

    // The hook may rewrite the file and line and fill the stack texts; its
    // changes to the message copy are not used.
    std::string messageCopy(message);
    std::string shortStackTrace;
    std::string fullStackTrace;
    std::string fileString(file);
    int hookLine = line;
    hook(messageCopy, shortStackTrace, fullStackTrace, errorNum, fileString, hookLine, mode, instanceID);
    LogMessageWithStackTrace(message, shortStackTrace.c_str(), fullStackTrace.c_str(), errorNum,
                             fileString.c_str(), hookLine, mode, instanceID, identifier);
}

void LogMessageString(const std::string& message, int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    LogMessage(message.c_str(), errorNum, file, line, mode, instanceID, identifier);
}

void LogMessageWithStackTrace(const char* message, const char* shortStackTrace, const char* fullStackTrace,
                              int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    // A log call from inside the log (the script callback, the console) is
    // dropped entirely.
    if (IsInsideLog())
        return;

    LogType type = LogTypeForMode(mode);
    SetInsideLog(true);

    if (shortStackTrace == NULL)
        shortStackTrace = "";

    if (const LogObserver* observer = gObserver.load())
    {
        LogEntryInfo entry = { message, shortStackTrace, errorNum, file, line, mode, type, instanceID, identifier };
        observer->callback(observer->userData, entry);
    }

    ScriptLogCallback callback = gScriptLogCallback.load();
    if (callback != nullptr && (gScriptLogAnyThread.load() || IsMainThreadForLog()))
        callback(message, shortStackTrace, type);

    std::string consoleText(message);
    if (fullStackTrace != NULL)
    {
        consoleText += '\n';
        consoleText += fullStackTrace;
    }

    bool multiLine = consoleText.find('\n') != std::string::npos;
    if (errorNum == 0)
    {
        if (multiLine)
            ConsoleLogPrintf(type, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file, (long)line);
        else
            ConsoleLogPrintf(type, "%s (Filename: %s Line: %li)\n", consoleText.c_str(), file, (long)line);
    }
    else
    {
        if (multiLine)
            ConsoleLogPrintf(type, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(), (long)errorNum, file, (long)line);
        else
            ConsoleLogPrintf(type, "%s (Error: %li Filename: %s Line: %li)\n", consoleText.c_str(), (long)errorNum, file, (long)line);
    }

    SetInsideLog(false);
}

void SetLogPreprocessCallback(LogPreprocessCallback hook)
{
    gPreprocessHook.store(hook);
}

void SetScriptLogCallback(ScriptLogCallback callback, bool anyThread)
{
    gScriptLogCallback.store(callback);
    gScriptLogAnyThread.store(anyThread);
}

ScriptLogCallback GetScriptLogCallback(bool* anyThread)
{
    if (anyThread)
        *anyThread = gScriptLogAnyThread.load();
    return gScriptLogCallback.load();
}

const LogObserver* SetLogObserverForTests(const LogObserver* observer)
{
    return gObserver.exchange(observer);
}

FILE* SetLogConsoleStreamForTests(FILE* stream)
{
    FILE* previous = gConsoleStream.exchange(stream);
    return previous ? previous : stdout;
}

std::string FormatStringV(const char* format, va_list args)
{
    // Fixed stack buffer: no heap work beyond the result; longer text is cut.
    char buffer[10240];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}
