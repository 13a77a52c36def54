/*
 * Checks the shader error list, partly through its text dump: the order entries come out in, the
 * dropping of duplicates, and that warnings alone do not count as errors.
 */
#include <gtest/gtest.h>

#include "External/vorlex/Library/ShaderErrors.h"
#include "Tests/External/vorlex/Library/ParsedShaderDump.h"

namespace
{
TEST(ShaderErrorsTests, EntriesOrderByLineThenMessageBytes)
{
    struct Entry
    {
        const char* message;
        int line;
        bool isWarning;
    };
    const Entry added[] = {
        {"b second", 3, false},
        {"whole shader", -1, true},
        {"B capital before lower case", 3, false},
        {"no line", 0, false},
        {"a first", 3, true},
        {"later", 12, false},
        // Equal in line and message: not added again, whatever the kind.
        {"a first", 3, false},
        {"later", 2, false},
    };
    ShaderErrors errors;
    for (const Entry& entry : added)
        AddShaderError(errors, entry.message, entry.line, entry.isWarning);
    EXPECT_EQ("-1 warning: whole shader\n"
              "0 error: no line\n"
              "2 error: later\n"
              "3 error: B capital before lower case\n"
              "3 warning: a first\n"
              "3 error: b second\n"
              "12 error: later\n",
              DumpShaderErrors(errors));
}

TEST(ShaderErrorsTests, OnlyErrorsCount)
{
    ShaderErrors errors;
    EXPECT_FALSE(HasShaderErrors(errors));
    AddShaderError(errors, "just a warning", 4, true);
    AddShaderError(errors, "another", -1, true);
    EXPECT_FALSE(HasShaderErrors(errors));
    AddShaderError(errors, "an error", 5, false);
    EXPECT_TRUE(HasShaderErrors(errors));
    // Clearing has to empty the entries too, not just turn the answer to false.
    ClearShaderErrors(errors);
    EXPECT_FALSE(HasShaderErrors(errors));
    EXPECT_TRUE(errors.GetEntries().empty());
}
} // namespace
