#pragma once
// The whole player program: the simulated device's command line, screen,
// clock, folders and device script; then the process start of the device
// (script modules registered, the application run with its delegate) until
// the run ends. Answers the exit code: 0 after a run, 2 for a refused
// command line or device script, 1 when the frames folder or the device
// home's Documents, Caches and tmp folders cannot be made, or when a frame
// or the sound asked for could not be written (each such file named on
// standard error). The script runtime's temporary folder is the home's tmp.
// Engine start-up failures end the process themselves (exit code 1).
int RunPlayerProgram(int argc, char* argv[]);
