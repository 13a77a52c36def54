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
            entries = capture.Entries();
        }
        const CapturedLogEntry* found = nullptr;
        for (const CapturedLogEntry& entry : entries)
            if (entry.message.compare(0, c.message.size(), c.message) == 0)
            {
                found = &entry;
                break;
            }
        EXPECT_NE(nullptr, found) << entries.size() << " other entries";
        if (found == nullptr)
            continue;
        EXPECT_EQ(c.file, found->file);
        EXPECT_EQ(c.line, found->line);
        EXPECT_EQ(c.mode, found->mode);
    }
}
