/*
 * Reads a whole fixture into memory, then splits it at newlines and drops the blank ones.
 */
#include "Tests/Support/FixtureLines.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Runtime/Utilities/File.h"

std::vector<std::string> ReadFixtureLines(const std::string& relativePath)
{
    std::string text;
    const std::string path = std::string(ZORVA_FIXTURES_DIR) + "/" + relativePath;
    if (!ReadFileToString(text, path))
    {
        ADD_FAILURE() << "cannot read the fixture " << path;
        return {};
    }
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // Blank means nothing but spaces, tabs and \r; kept lines stay untrimmed, a trailing \r
    // included.
    for (std::string line; std::getline(stream, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines.push_back(line);
    return lines;
}
