#pragma once
// The whole player program: the simulated device's command line, screen,
// clock, folders and device script; then the process start of the device
// (script modules registered, the application run with its delegate) until
// the run ends. Answers the exit code: 0 after a run, 2 for a refused
// command line or device script, 1 when the frames folder or the device
// home's Documents and Caches folders cannot be made.
// Engine start-up failures end the process themselves (exit code 1).
int RunPlayerProgram(int argc, char* argv[]);
