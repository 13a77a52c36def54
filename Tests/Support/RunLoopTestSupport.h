#pragma once
// Runs the main run loop (Platform/Shell/RunLoop.h) as the application does,
// refresh by refresh, until the refresh at `time` (device-clock seconds) is
// over; on the virtual clock no wall-clock time passes.
void RunMainLoopUntil(double time);
