#pragma once
// What every fuzz target needs beside its reader: a failed invariant ends
// the run the way a sanitizer report does, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

// Names the failed check's place before ending the run.
inline void FuzzCheck(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!condition)
    {
        std::fprintf(stderr, "FuzzCheck failed at %s:%d\n", file, line);
        std::abort();
    }
}

inline bool FuzzStartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
