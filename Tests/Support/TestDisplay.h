#pragma once
// A display server of the test's own: a virtual frame buffer X server on a
// display number that the server picks as free, so tests that run at the
// same time never share one; stopped with the object.
#include "Tests/Support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

class TestDisplay
{
public:
    // A screen of that size, 24-bit colour.
    TestDisplay(int width, int height);
    // Stops the server.
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool IsRunning() const { return !m_Name.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return m_Name; }
    // Why it is not running.
    const std::string& Error() const { return m_Error; }
    // The server's process, whose processor time counts what it draws.
    pid_t ServerPid() const { return m_Server ? m_Server->Pid() : -1; }

    // Runs a program (found on PATH) on this display to its end.
    ChildResult Run(const std::string& program, const std::vector<std::string>& arguments) const;

private:
    std::unique_ptr<ChildProcess> m_Server;
    std::string m_Name;
    std::string m_Error;
};

// The processor time a running process has used so far (user and system),
// from /proc; 0 when it cannot be read.
double ProcessCPUSeconds(pid_t pid);
