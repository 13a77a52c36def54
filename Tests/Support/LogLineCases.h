#pragma once
// Messages whose source file and line are fixed, each with what makes the
// engine log it for real; a table of them checks where every one comes from.
#include <functional>
#include <string>
#include <vector>

struct LogLineCase
{
    // The entry's message begins with this text.
    std::string message;
    const char* file;
    int line;
    int mode;
    std::function<void()> trigger;
};

// Runs each trigger under its own capture: an entry beginning with the
// message must appear, with the case's file, line and mode.
void ExpectLogLines(const std::vector<LogLineCase>& cases);
