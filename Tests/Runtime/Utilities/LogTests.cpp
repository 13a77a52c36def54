/*
 * Follows a log entry from the call to its outputs: the type derived from its mode, the console
 * text, the captures used by tests, and the callback for scripts. Most tests log while a
 * LogCapture is alive and compare what it recorded; two swap the real output for a temporary file
 * to see what is written and when. The callback tests share gRecords, which RecordScriptLog fills
 * and Records copies out. Callbacks, console stream and main thread ID outlive a single test, so
 * whoever changes them has to put them back.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Records what the script log callback receives; static because the callback
// is a plain function.
struct ScriptLogRecord
{
    std::string message;
    std::string stackTrace;
    LogType type;
    // Taken inside the callback, so it tells which thread the callback ran on.
    bool onMainThread;
};
// Guards gRecords while callbacks run, since a callback registered for any thread may append from
// a thread other than the test's.
Mutex gRecordMutex;
std::vector<ScriptLogRecord> gRecords;

void RecordScriptLog(const std::string& message, const std::string& stackTrace, LogType type)
{
    Mutex::AutoLock lock(gRecordMutex);
    gRecords.push_back({message, stackTrace, type, IsMainThread()});
}

// Returns a copy made under the lock, so a test can look through it without holding the mutex.
std::vector<ScriptLogRecord> Records()
{
    Mutex::AutoLock lock(gRecordMutex);
    return gRecords;
}

// Makes this thread the main thread and clears the callback state around a test.
class ScriptLogCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousMain = GetMainThreadID();
        // A callback registered with false is reached from the main thread alone, so the thread
        // running the test has to count as that one.
        SetMainThreadID(GetCurrentThreadID());
        gRecords.clear();
    }
    void TearDown() override
    {
        // The callbacks come off before the old main thread ID returns; left registered, they
        // would go on receiving the entries of later tests.
        SetScriptLogCallback(NULL, false);
        SetLogPreprocessCallback(NULL);
        SetMainThreadID(m_PreviousMain);
    }
    ThreadID m_PreviousMain;
};
}

// A mode is a set of bits and may match several rules, so the last rows pin their order: 0x100
// alone is an error, and it stays one with 0x200 added.
TEST(Log, ModeToLogTypeTable)
{
    struct Case
    {
        int mode;
        LogType type;
    };
    const Case cases[] = {
        // The modes callers pass.
        {kLogModeError, kLogTypeError},
        {kLogModeAssert, kLogTypeAssert},
        {kLogModeLog, kLogTypeLog},
        {kLogModeGraphicsError, kLogTypeError},
        {kLogModeAssemblyError, kLogTypeError},
        {kLogModeWarning, kLogTypeWarning},
        {kLogModeScriptError, kLogTypeError},
        {kLogModeFatal, kLogTypeError},
        {kLogModeScriptLog, kLogTypeLog},
        {kLogModeScriptWarning, kLogTypeWarning},
        {kLogModeScriptErrorLog, kLogTypeError},
        {kLogModeException, kLogTypeException},
        {0x0, kLogTypeLog},
        // Each error bit alone, and each warning bit alone.
        {0x10, kLogTypeError}, {0x40, kLogTypeError}, {0x100, kLogTypeError},
        {0x800, kLogTypeError}, {0x2000, kLogTypeError},
        {0x80, kLogTypeWarning}, {0x1000, kLogTypeWarning},
        // Bits that take part in no rule.
        {0x4, kLogTypeLog}, {0x400, kLogTypeLog}, {0x4000, kLogTypeLog}, {0x8000, kLogTypeLog},
        // The first matching rule wins.
        {0x20001, kLogTypeException},
        {0x2 | 0x1, kLogTypeError},
        {0x2 | 0x200, kLogTypeAssert},
        {0x200 | 0x100, kLogTypeError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, LogTypeForMode(c.mode)) << std::hex << "mode 0x" << c.mode;
}

TEST(Log, ConsoleFormats)
{
    // One call and the exact console text it must give. An error number of 0 is left out of the
    // text, while a negative one such as -3 is printed.
    struct Case
    {
        const char* name;
        // Picks the entry point: LogMessage when true, LogMessageWithStackTrace when false.
        bool throughLogMessage;
        const char* message;
        int errorNum;
        // Null and empty differ. With null, "abc" stays on one line with its file name, unless the
        // message itself has a newline; with "", the long form is used and gives the same layout
        // as LogMessage.
        const char* fullStackTrace; // core calls only
        const char* expected;
    };
    const Case cases[] = {
        {"LogMessage, no error number", true, "abc", 0, NULL,
         "abc\n \n(Filename: Runtime/Misc/Player Line: 12)\n\n"},
        {"LogMessage, error number", true, "abc", 5, NULL,
         "abc\n \n(Error: 5 Filename: Runtime/Misc/Player Line: 12)\n\n"},
        {"LogMessage, negative error number", true, "abc", -3, NULL,
         "abc\n \n(Error: -3 Filename: Runtime/Misc/Player Line: 12)\n\n"},
        {"core, no full trace, one line", false, "abc", 0, NULL,
         "abc (Filename: Runtime/Misc/Player Line: 12)\n"},
        {"core, no full trace, error number", false, "abc", 7, NULL,
         "abc (Error: 7 Filename: Runtime/Misc/Player Line: 12)\n"},
        {"core, no full trace, message with newline", false, "a\nb", 0, NULL,
         "a\nb \n(Filename: Runtime/Misc/Player Line: 12)\n\n"},
        {"core, full trace", false, "abc", 0, "at Game.Update ()",
         "abc\nat Game.Update () \n(Filename: Runtime/Misc/Player Line: 12)\n\n"},
        {"core, empty full trace, error number", false, "abc", 9, "",
         "abc\n \n(Error: 9 Filename: Runtime/Misc/Player Line: 12)\n\n"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so the text compared holds that case's entry and nothing
        // from the one before.
        LogCapture capture;
        if (c.throughLogMessage)
            LogMessage(c.message, c.errorNum, "Runtime/Misc/Player", 12, kLogModeError, 0, 0);
        else
            LogMessageWithStackTrace(c.message, "", c.fullStackTrace, c.errorNum, "Runtime/Misc/Player", 12,
                                     kLogModeError, 0, 0);
        EXPECT_EQ(c.expected, capture.ConsoleText()) << c.name;
    }
}

TEST(Log, MessagesAreNotInterpretedAsFormats)
{
    LogCapture capture;
    // Were the message used as a format, %s and %d would read arguments that nobody passed.
    LogMessageString("100% %s %d done", 0, "F", 1, kLogModeLog, 0, 0);
    EXPECT_EQ("100% %s %d done\n \n(Filename: F Line: 1)\n\n", capture.ConsoleText());
}

TEST(Log, ConsolePrintfAddsNothing)
{
    LogCapture capture;
    ConsolePrintf("progress %d of %s", 3, "five");
    EXPECT_EQ("progress 3 of five", capture.ConsoleText());
    EXPECT_EQ(0u, capture.Count()); // not a log entry
}

TEST(Log, ConsoleIsStandardOutputFromTheFirstLine)
{
    // Nothing of the engine exists in this program, as at the very start of
    // the player: start-up failures must still reach standard output.
    FILE* capture = tmpfile();
    ASSERT_NE(nullptr, capture);
    // Empties the buffer while descriptor 1 still leads to the real output, so earlier text does
    // not end up in the temporary file.
    fflush(stdout);
    // Keeps a second descriptor for the real output, because dup2 below closes the one it
    // replaces.
    int savedStdout = dup(STDOUT_FILENO);
    ASSERT_GE(savedStdout, 0);
    dup2(fileno(capture), STDOUT_FILENO);
    ConsolePrintf("   early failure\n");
    LogMessage("early entry", 0, "F", 2, kLogModeError, 0, 0);
    // Has to come before the descriptor is put back, or text still buffered would go to the real
    // output and be missing from the file.
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);

    std::string text;
    // The duplicated descriptor shares its file position with this stream, so the position now
    // stands after the written text.
    rewind(capture);
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), capture)) > 0)
        text.append(buffer, got);
    fclose(capture);
    EXPECT_EQ("   early failure\nearly entry\n \n(Filename: F Line: 2)\n\n", text);
}

// What the console stream has written to its file so far, read beside the
// stream's buffer.
static std::string Written(FILE* stream)
{
    std::string text;
    char buffer[256];
    off_t offset = 0;
    ssize_t got;
    // pread takes its own offset and leaves the file position alone, so the stream's next write
    // still lands at the end of its text.
    while ((got = pread(fileno(stream), buffer, sizeof(buffer), offset)) > 0)
    {
        text.append(buffer, (size_t)got);
        offset += got;
    }
    return text;
}

TEST(Log, PlainLogLinesWaitForAFlushWhileErrorsWarningsAndConsoleLinesGoOutAtOnce)
{
    FILE* console = tmpfile();
    ASSERT_NE(nullptr, console);
    // The stream in use until now is kept so that the end of the test can put it back.
    FILE* previous = SetLogConsoleStreamForTests(console);
    LogMessageWithStackTrace("first", "", NULL, 0, "F", 1, kLogModeScriptLog, 0, 0);
    LogMessageWithStackTrace("second", "", NULL, 0, "F", 2, kLogModeLog, 0, 0);
    // Reading through the descriptor misses what is still in the stream's buffer, so an empty
    // result means both lines are waiting there.
    EXPECT_EQ("", Written(console)) << "plain log lines are held";
    FlushConsole();
    const std::string plain = "first (Filename: F Line: 1)\nsecond (Filename: F Line: 2)\n";
    EXPECT_EQ(plain, Written(console));
    struct Case
    {
        int mode;
        const char* line;
    };
    const Case cases[] = {
        { kLogModeError, "error (Filename: F Line: 3)\n" },
        { kLogModeScriptWarning, "warning (Filename: F Line: 3)\n" },
        { kLogModeAssert, "assert (Filename: F Line: 3)\n" },
    };
    // Grows with each case, because the file is never emptied: the comparison covers the order of
    // all lines so far.
    std::string expected = plain;
    for (const Case& c : cases)
    {
        // A plain line that stays in the buffer until the case's own line pushes it out.
        LogMessageWithStackTrace("held", "", NULL, 0, "F", 9, kLogModeLog, 0, 0);
        // Takes the part before the first space, so "error (Filename: F Line: 3)" yields the
        // message "error".
        const std::string message(c.line, strchr(c.line, ' '));
        LogMessageWithStackTrace(message.c_str(), "", NULL, 0, "F", 3, c.mode, 0, 0);
        expected += std::string("held (Filename: F Line: 9)\n") + c.line;
        EXPECT_EQ(expected, Written(console)) << "the " << message << " line takes the held one with it, in order";
    }
    LogMessageWithStackTrace("held", "", NULL, 0, "F", 9, kLogModeLog, 0, 0);
    // Direct console output also has to flush, and the held line must come out ahead of it.
    ConsolePrintf("a console line\n");
    EXPECT_EQ(expected + "held (Filename: F Line: 9)\na console line\n", Written(console));
    // The stream has to be replaced before it is closed, or later entries would be written to a
    // closed file.
    SetLogConsoleStreamForTests(previous == stdout ? nullptr : previous);
    fclose(console);
}

TEST(Log, FormatStringCutsAt10239Characters)
{
    // 20000 characters come back as the first 10239, while a text of exactly 10239 comes back
    // whole, so the limit itself is still allowed.
    std::string longText(20000, 'x');
    std::string formatted = FormatString("%s", longText.c_str());
    EXPECT_EQ(std::string(10239, 'x'), formatted);

    std::string exact(10239, 'y');
    EXPECT_EQ(exact, FormatString("%s", exact.c_str()));
    EXPECT_EQ("id 42: -1.50", FormatString("id %d: %.2f", 42, -1.5));
}

TEST(Log, LogCaptureRecordsEveryFieldOnAnyThread)
{
    LogCapture capture;
    LogMessage("first", 3, "Runtime/Misc/Player", 77, kLogModeWarning, -12, 9);
    std::thread other([] { LogMessage("second", 0, "Runtime/Threads/Thread", 5, kLogModeException, 0, 0); });
    // Waiting here fixes the order of the entries: the other thread's is in before the next one is
    // logged.
    other.join();
    // The condition holds, so an error is logged whose message is the source text of the
    // condition.
    ErrorIf(1 + 1 == 2);

    std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("first", entries[0].message);
    EXPECT_EQ(3, entries[0].errorNum);
    EXPECT_EQ("Runtime/Misc/Player", entries[0].file);
    EXPECT_EQ(77, entries[0].line);
    EXPECT_EQ(kLogModeWarning, entries[0].mode);
    EXPECT_EQ(kLogTypeWarning, entries[0].type);
    EXPECT_EQ(-12, entries[0].instanceID);
    EXPECT_EQ(9, entries[0].identifier);
    EXPECT_EQ("second", entries[1].message);
    EXPECT_EQ(kLogTypeException, entries[1].type);
    EXPECT_EQ("1 + 1 == 2", entries[2].message);
    EXPECT_EQ(kLogModeError, entries[2].mode);
    // "first" and "second" contain an s and "1 + 1 == 2" does not, hence 2 of the 3 entries.
    EXPECT_EQ(2u, capture.CountContaining("s"));

    capture.Clear();
    // Both statements share a line so that __LINE__ equals the line the log call records.
    const int line = __LINE__; LogString("after clear");
    EXPECT_EQ(1u, capture.Count());
    EXPECT_EQ("after clear\n \n(Filename: " + std::string(ZORVA_SOURCE_FILE) + " Line: " + std::to_string(line) + ")\n\n",
              capture.ConsoleText());
}

TEST(Log, NestedCapturesBothSeeEntriesAndConsoleText)
{
    LogCapture outer;
    LogMessage("one", 0, "F", 1, kLogModeLog, 0, 0);
    {
        LogCapture inner;
        LogMessage("two", 0, "F", 2, kLogModeLog, 0, 0);
        // "one" was logged before this capture began, so it is not counted here.
        EXPECT_EQ(1u, inner.Count());
        EXPECT_EQ("two\n \n(Filename: F Line: 2)\n\n", inner.ConsoleText());
    }
    LogMessage("three", 0, "F", 3, kLogModeLog, 0, 0);
    // Ending the inner capture must leave the outer one recording: "three" arrives after that and
    // still counts.
    EXPECT_EQ(3u, outer.Count());
    EXPECT_EQ("one\n \n(Filename: F Line: 1)\n\n"
              "two\n \n(Filename: F Line: 2)\n\n"
              "three\n \n(Filename: F Line: 3)\n\n",
              outer.ConsoleText());
}

TEST_F(ScriptLogCallbackTest, ReceivesMessageStackTraceAndType)
{
    SetScriptLogCallback(RecordScriptLog, false);
    // Starts as true, so the false checked below can only have been written by the getter.
    bool anyThread = true;
    EXPECT_EQ(RecordScriptLog, GetScriptLogCallback(&anyThread));
    EXPECT_FALSE(anyThread);
    LogCapture capture;
    LogMessage("hello", 0, "F", 1, kLogModeScriptWarning, 0, 0);
    // The second argument is the short trace, the one handed to the callback; LogMessage has none
    // to give, so its record holds an empty string.
    LogMessageWithStackTrace("boom", "Game.Update ()", NULL, 0, "Scripts/Game.cs", 4, kLogModeException, 0, 0);
    SetScriptLogCallback(NULL, false);
    LogMessage("after removal", 0, "F", 1, kLogModeLog, 0, 0);

    std::vector<ScriptLogRecord> records = Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("hello", records[0].message);
    EXPECT_EQ("", records[0].stackTrace);
    EXPECT_EQ(kLogTypeWarning, records[0].type);
    EXPECT_EQ("boom", records[1].message);
    EXPECT_EQ("Game.Update ()", records[1].stackTrace);
    EXPECT_EQ(kLogTypeException, records[1].type);
    // The entry logged after the removal is missing from the records but still captured: the
    // callback is one receiver and the log works without it.
    EXPECT_EQ(3u, capture.Count());
}

TEST_F(ScriptLogCallbackTest, OtherThreadsReachItOnlyWhenRegisteredForAnyThread)
{
    struct Case
    {
        bool anyThread;
        size_t expectedCallbacks;
    };
    const Case cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases)
    {
        gRecords.clear();
        SetScriptLogCallback(RecordScriptLog, c.anyThread);
        LogCapture capture;
        Thread loading;
        ASSERT_TRUE(loading.Run([](void*) -> void* {
            LogMessage("from loading thread", 0, "F", 8, kLogModeError, 0, 0);
            return NULL;
        }, NULL, 0, -1));
        // The thread must have finished before the records are read, or a missing callback could
        // just be a late one.
        loading.WaitForExit(false);

        std::vector<ScriptLogRecord> records = Records();
        ASSERT_EQ(c.expectedCallbacks, records.size()) << "any thread " << c.anyThread;
        if (!records.empty())
        {
            EXPECT_EQ("from loading thread", records[0].message);
            EXPECT_FALSE(records[0].onMainThread); // called on the logging thread
        }
        // The console gets the entry either way.
        EXPECT_EQ("from loading thread\n \n(Filename: F Line: 8)\n\n", capture.ConsoleText());
    }
}

TEST_F(ScriptLogCallbackTest, MainThreadAlwaysReachesIt)
{
    // The flag shuts out other threads and has no effect on the main one.
    SetScriptLogCallback(RecordScriptLog, false);
    LogCapture capture;
    LogMessage("on main", 0, "F", 1, kLogModeLog, 0, 0);
    std::vector<ScriptLogRecord> records = Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_TRUE(records[0].onMainThread);
}

TEST_F(ScriptLogCallbackTest, ALogCallInsideTheLogIsDropped)
{
    // Static because the lambda is passed as a plain function and so cannot capture a local.
    static std::atomic<int> calls;
    // Reset by hand, since a static keeps its count if the test is repeated in the same process.
    calls = 0;
    SetScriptLogCallback([](const std::string& message, const std::string&, LogType) {
        ++calls;
        // Logs from within the log. If this entry were delivered, it would call the callback
        // again, and so on without end.
        LogMessage(("nested " + message).c_str(), 0, "F", 2, kLogModeError, 0, 0);
    }, true);
    LogCapture capture;
    LogMessage("outer", 0, "F", 1, kLogModeError, 0, 0);
    EXPECT_EQ(1, calls.load());
    // The nested entry is gone altogether: it reaches neither the callback, nor the capture, nor
    // the console.
    EXPECT_EQ(1u, capture.Count());
    EXPECT_EQ("outer\n \n(Filename: F Line: 1)\n\n", capture.ConsoleText());

    // The guard is released afterwards: the next entry goes through.
    LogMessage("again", 0, "F", 3, kLogModeError, 0, 0);
    EXPECT_EQ(2, calls.load());
    EXPECT_EQ(2u, capture.Count());
}

TEST_F(ScriptLogCallbackTest, PreprocessHookSetsFileLineAndStackTracesButNotTheMessage)
{
    SetScriptLogCallback(RecordScriptLog, false);
    SetLogPreprocessCallback([](std::string& message, std::string& shortStackTrace, std::string& fullStackTrace,
                                int errorNum, std::string& file, int& line, int mode, int instanceID) {
        // These checks run inside the hook, ahead of the assignments, and so show what it is
        // given; both traces are still empty for a LogMessage call.
        EXPECT_EQ("original", message);
        EXPECT_EQ("", shortStackTrace);
        EXPECT_EQ("", fullStackTrace);
        EXPECT_EQ(4, errorNum);
        EXPECT_EQ("Runtime/Misc/Player", file);
        EXPECT_EQ(10, line);
        EXPECT_EQ(kLogModeError, mode);
        EXPECT_EQ(-14, instanceID);
        // The hook may write to its message reference, but the new text is not used: console and
        // callback both get "original" below.
        message = "rewritten";
        shortStackTrace = "short";
        fullStackTrace = "full trace";
        file = "Scripts/Script.cs";
        line = 33;
    });
    LogCapture capture;
    LogMessage("original", 4, "Runtime/Misc/Player", 10, kLogModeError, -14, 0);
    SetLogPreprocessCallback(NULL);

    // The full trace goes to the console with the replaced file and line, the short one to the
    // callback. Error number 4 is kept from the call.
    EXPECT_EQ("original\nfull trace \n(Error: 4 Filename: Scripts/Script.cs Line: 33)\n\n", capture.ConsoleText());
    std::vector<ScriptLogRecord> records = Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("original", records[0].message);
    EXPECT_EQ("short", records[0].stackTrace);
}
