/*
 * Works through a table of log cases: it triggers each under a fresh capture, takes the first
 * entry that starts with the expected text and compares where it came from.
 */
#include "Tests/Support/LogLineCases.h"

#include <gtest/gtest.h>

#include "Tests/Support/LogCapture.h"

void ExpectLogLines(const std::vector<LogLineCase>& cases)
{
    for (const LogLineCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::vector<CapturedLogEntry> entries;
        {
            LogCapture capture;
            c.trigger();
            // Copied while the capture is alive; found points into this copy afterwards.
            entries = capture.Entries();
        }
        const CapturedLogEntry* found = nullptr;
        for (const CapturedLogEntry& entry : entries)
            if (entry.message.compare(0, c.message.size(), c.message) == 0)
            {
                found = &entry;
                break;
            }
        std::string others;
        for (const CapturedLogEntry& entry : entries)
            others += "\n  " + entry.file + ":" + std::to_string(entry.line) + " " + entry.message;
        EXPECT_NE(nullptr, found) << "entries:" << others;
        // A missing entry fails its own case only, and the remaining cases still run.
        if (found == nullptr)
            continue;
        SCOPED_TRACE(found->message);
        EXPECT_EQ(c.file, found->file);
        EXPECT_EQ(c.line, found->line);
        EXPECT_EQ(c.mode, found->mode);
    }
}
