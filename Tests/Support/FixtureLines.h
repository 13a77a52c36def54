#pragma once
// Hand-written fixtures read as text (Tests/Fixtures).
#include <string>
#include <vector>

// The lines of the fixture at the path below Tests/Fixtures that hold
// anything, comments among them; a fixture that cannot be read is a test
// failure and gives no lines.
std::vector<std::string> ReadFixtureLines(const std::string& relativePath);
