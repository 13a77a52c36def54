/*
 * Gives a test its own device home and runs code in a forked copy of the test. The home object
 * swaps state shared by the whole process, the simulated device's home folder and the standard
 * user defaults, so such objects must end in the reverse order of their making. The child's answer
 * comes back through a pipe, which the parent empties before it collects the exit status.
 */
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

ScopedDeviceHome::ScopedDeviceHome()
    : m_PreviousHome(SimulatedDevice::Get().GetHomeFolder())
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != NULL && base[0] != '\0' ? base : "/tmp") + "/zorva-home-XXXXXX";
    if (mkdtemp(&pattern[0]) != NULL)
        m_Path = pattern;
    SimulatedDevice::Get().SetHomeFolder(m_Path);
    ResetStandardUserDefaultsForTests();
}

ScopedDeviceHome::~ScopedDeviceHome()
{
    ResetStandardUserDefaultsForTests();
    SimulatedDevice::Get().SetHomeFolder(m_PreviousHome);
    // FTW_DEPTH hands over a folder's contents before the folder, which remove could not delete
    // while full; FTW_PHYS keeps the walk from following links out of the home.
    if (!m_Path.empty())
        nftw(m_Path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string RunInChildProcess(const std::function<std::string()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "child process failed: no pipe";
    // Output still buffered here would be copied by fork and printed by both processes.
    fflush(NULL);
    pid_t child = fork();
    if (child < 0)
    {
        close(channel[0]);
        close(channel[1]);
        return "child process failed: no fork";
    }
    if (child == 0)
    {
        close(channel[0]);
        std::string answer = body();
        size_t done = 0;
        while (done < answer.size())
        {
            ssize_t written = write(channel[1], answer.data() + done, answer.size() - done);
            if (written <= 0 && errno != EINTR)
                _exit(2);
            if (written > 0)
                done += static_cast<size_t>(written);
        }
        fflush(NULL);
        _exit(0);
    }

    // While the parent held this end open, its read would never see the end of the data.
    close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (;;)
    {
        ssize_t got = read(channel[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return answer;
    if (WIFEXITED(status))
        return "child process failed: exit " + std::to_string(WEXITSTATUS(status));
    return "child process failed: signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
