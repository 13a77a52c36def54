#pragma once
// What the shell's tests share: the simulated device as a new process has
// it, the shell's state at its start values, and an engine that writes down
// what the shell asks of it.
#include "Classes/MainWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

struct FakeEngine
{
    // "start <bundle>", "input", "frame", "apply <o>", "pause <0|1>", "quit".
    std::vector<std::string> trace;
    int frameSteps = 0;
    // presentSuppressed as each frame step saw it.
    std::vector<bool> framesSuppressed;
    std::vector<std::thread::id> frameThreads;
    // Each frame step presents the previous frame, as the engine's loop does,
    // then clears the screen: red, green, blue, red, ... by frame step.
    bool frameStepsRender = false;

    int requestedOrientation = 1;
    int allowedAutorotationMask = 15;
    bool useOSAutorotation = false;
    bool use32BitDisplayBuffer = true;
    // The start-up makes the window, as the engine's device creation does.
    bool windowCreatedAtStart = false;
};
extern FakeEngine gFakeEngine;

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    int terminations = 0;

private:
    ShellEngineCalls m_PreviousCalls = {};
};

// Makes the window, the context and the main surface through the shell.
::testing::AssertionResult CreateMainWindow();
// Lines of the console text that the shell prints ("-> ..." and "WARNING -> ...").
std::vector<std::string> ShellLines(const std::string& console);
