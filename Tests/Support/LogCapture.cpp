/*
 * Collects log entries and console text while the object lives, by installing an observer and a
 * temporary file as the console stream. Record copies each entry under the mutex and passes it to
 * the observer that was there before, so enclosing captures see it too. Captures must end in
 * reverse order, since each restores what it replaced.
 */
#include "Tests/Support/LogCapture.h"
#include <unistd.h>

LogCapture::LogCapture()
    : m_Observer{Record, this}
    , m_ConsoleStart(0)
{
    m_Console = tmpfile();
    m_PreviousConsole = SetLogConsoleStreamForTests(m_Console);
    m_PreviousObserver = SetLogObserverForTests(&m_Observer);
}

LogCapture::~LogCapture()
{
    // Both are restored before the file is closed, so the log no longer points at it.
    SetLogObserverForTests(m_PreviousObserver);
    SetLogConsoleStreamForTests(m_PreviousConsole);
    if (m_Console)
    {
        // Hand the text on to an enclosing capture; the terminal is spared
        // the entries a test provoked on purpose.
        if (m_PreviousConsole != stdout)
        {
            {
                // Rewinds past any Clear, so the enclosing capture gets the whole text. The lock
                // ends before ConsoleText, which takes the same mutex.
                Mutex::AutoLock lock(m_Mutex);
                m_ConsoleStart = 0;
            }
            std::string text = ConsoleText();
            fwrite(text.data(), 1, text.size(), m_PreviousConsole);
            fflush(m_PreviousConsole);
        }
        fclose(m_Console);
    }
}

void LogCapture::Record(void* self, const LogEntryInfo& entry)
{
    LogCapture* capture = static_cast<LogCapture*>(self);
    {
        Mutex::AutoLock lock(capture->m_Mutex);
        CapturedLogEntry captured = { entry.message, entry.shortStackTrace, entry.errorNum, entry.file ? entry.file : "",
                                      entry.line, entry.mode, entry.type, entry.instanceID, entry.identifier };
        capture->m_Entries.push_back(captured);
    }
    // Called after the lock is released, so the mutex is not held while another observer runs.
    if (capture->m_PreviousObserver)
        capture->m_PreviousObserver->callback(capture->m_PreviousObserver->userData, entry);
}

std::vector<CapturedLogEntry> LogCapture::Entries() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries;
}

size_t LogCapture::Count() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries.size();
}

// Case matters, and an entry counts once however often it holds the text.
size_t LogCapture::CountContaining(const std::string& text) const
{
    Mutex::AutoLock lock(m_Mutex);
    size_t count = 0;
    for (const CapturedLogEntry& entry : m_Entries)
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

std::string LogCapture::ConsoleText() const
{
    if (!m_Console)
        return std::string();
    long start;
    {
        Mutex::AutoLock lock(m_Mutex);
        start = m_ConsoleStart;
    }
    // Flushed first (plain log lines wait in the stream), then read by
    // offset, which leaves the stream's own position alone.
    fflush(m_Console);
    std::string text;
    char buffer[4096];
    int fd = fileno(m_Console);
    off_t offset = start;
    for (;;)
    {
        ssize_t got = pread(fd, buffer, sizeof(buffer), offset);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    return text;
}

void LogCapture::Clear()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Entries.clear();
    if (m_Console)
    {
        fflush(m_Console);
        // The file keeps its old text; only the point where ConsoleText starts reading moves.
        m_ConsoleStart = ftell(m_Console);
    }
}
