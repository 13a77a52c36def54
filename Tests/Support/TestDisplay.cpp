#include "Tests/Support/TestDisplay.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace
{
// Far beyond a server's start on a loaded machine.
const int kServerStartMilliseconds = 30000;
// The server lives as long as the test; this only ends one a test forgot.
const int kServerLifeMilliseconds = 600000;
// A client program asked to do one thing on the display.
const int kClientMilliseconds = 60000;
} // namespace

TestDisplay::TestDisplay(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd 1: the server takes the first free display number and
    // writes it on its standard output once it accepts clients.
    m_Server.reset(new ChildProcess("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                                    {}, kServerLifeMilliseconds));
    if (!m_Server->Started())
    {
        m_Error = m_Server->Finish().err;
        m_Server.reset();
        return;
    }
    if (!m_Server->WaitForOutput("\n", kServerStartMilliseconds))
    {
        kill(m_Server->Pid(), SIGTERM);
        const ChildResult ended = m_Server->Finish();
        m_Error = "Xvfb did not start: " + ended.err;
        m_Server.reset();
        return;
    }
    const std::string number = m_Server->OutputSoFar();
    m_Name = ":" + number.substr(0, number.find('\n'));
}

TestDisplay::~TestDisplay()
{
    if (!m_Server)
        return;
    kill(m_Server->Pid(), SIGTERM);
    m_Server->Finish();
}

ChildResult TestDisplay::Run(const std::string& program, const std::vector<std::string>& arguments) const
{
    return RunChildProcess(program, arguments, {{"DISPLAY", m_Name}}, kClientMilliseconds);
}

double ProcessCPUSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return 0.0;
    // The fields after the command's name in parentheses, which may hold blanks.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // State is field 3; user and system time are fields 14 and 15.
    double user = 0.0, system = 0.0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
    {
        if (index == 14)
            user = std::stod(field);
        else if (index == 15)
            system = std::stod(field);
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
