#pragma once
// Records every log entry made while it is alive, on any thread, and what the
// log prints to the console. Captures nest: an inner capture passes its
// entries and console text on to the outer one.
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdio>
#include <string>
#include <vector>

struct CapturedLogEntry
{
    std::string message;
    std::string stackTrace;
    int errorNum;
    std::string file;
    int line;
    int mode;
    LogType type;
    int instanceID;
    int identifier;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLogEntry> Entries() const;
    size_t Count() const;
    // Entries whose message contains the text.
    size_t CountContaining(const std::string& text) const;
    bool Contains(const std::string& text) const { return CountContaining(text) != 0; }
    // Everything the log printed to the console since the capture began (or
    // since the last Clear).
    std::string ConsoleText() const;
    void Clear();

private:
    static void Record(void* self, const LogEntryInfo& entry);

    mutable Mutex m_Mutex;
    std::vector<CapturedLogEntry> m_Entries;
    LogObserver m_Observer;
    const LogObserver* m_PreviousObserver;
    FILE* m_Console;
    FILE* m_PreviousConsole;
    long m_ConsoleStart;
};
