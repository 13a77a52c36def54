#pragma once
// Runs the main run loop (Platform/Shell/RunLoop.h) as the application does,
// refresh by refresh, until the refresh at `time` (device-clock seconds) is
// over; on the virtual clock no wall-clock time passes.
void RunMainLoopUntil(double time);

#include <functional>

// Handles the calling thread's run-loop sources as they come (work other
// threads perform on it, such as a download's callbacks) until `done`
// answers true, waiting on the wall clock for at most `seconds`; whether it
// did.
bool PumpCurrentRunLoopUntil(const std::function<bool()>& done, double seconds = 30.0);
