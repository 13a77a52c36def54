#pragma once
// What every fuzz target needs beside its reader: a failed invariant ends
// the run the way a sanitizer report does, so libFuzzer keeps the input.
#include <cstdlib>
#include <string>

inline void FuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

inline bool FuzzStartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
