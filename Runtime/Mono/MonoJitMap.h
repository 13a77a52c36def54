#pragma once
// The script runtime's map of compiled code for profilers: one line per
// compiled method or stub, "START SIZE NAME" in hexadecimal, in
// /tmp/perf-PID.map, which perf reads to name addresses in JIT code.
//
// The runtime's own program turns its map on with "--jitmap" (also through
// MONO_ENV_OPTIONS), an option its embedding interface does not take; an
// embedded runtime writes the same file from the runtime's profiler events.
#include <string>

// True when the environment's MONO_ENV_OPTIONS holds the word "--jitmap".
bool IsJitMapAskedFor(const char* environmentOptions);

// Opens the map and installs the runtime's JIT events, once per process;
// before the runtime starts, so that no method compiles unseen. The file's
// path, or empty when it cannot be written.
std::string StartJitMap();
