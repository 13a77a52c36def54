/*
 * Runs a program with its output and error streams captured through pipes, under a time limit. The
 * constructor spawns the child and starts a reader thread, which appends to the shared result
 * under the mutex until both streams close or the deadline passes. Meanwhile WaitForOutput and
 * OutputSoFar look at the output gathered so far. Finish joins the reader, then reaps the child
 * and fills in its exit status and processor time; the destructor kills a child that was not
 * finished.
 */
#include "Tests/Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace
{
// Takes the descriptor by reference and sets it to -1, so closing twice cannot hit a number the
// system has since given to another file.
void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}
} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, int timeLimitMilliseconds)
    : m_Pid(-1), m_Fds{-1, -1},
    m_Deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMilliseconds)),
    m_StreamsClosed(false), m_Finished(false)
{
    std::vector<std::string> argumentStore;
    argumentStore.push_back(program);
    argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
    // Holds pointers into argumentStore, which therefore must not change or go away before the
    // spawn. The closing null marks the end of the list; envp works the same way.
    std::vector<char*> argv;
    for (std::string& argument : argumentStore)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    // The test's own environment, with the extra values in place of any of the same name.
    std::vector<std::string> environmentStore;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (environment.count(name) == 0)
            environmentStore.push_back(text);
    }
    for (const auto& value : environment)
        environmentStore.push_back(value.first + "=" + value.second);
    std::vector<char*> envp;
    for (std::string& entry : environmentStore)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of other programs started meanwhile; an inherited
    // write end would hold back the end of the stream. The copies made as descriptors 1 and 2 do
    // not carry the flag and stay open in the child.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    {
        CloseIfOpen(outPipe[0]);
        CloseIfOpen(outPipe[1]);
        m_Result.err = std::string("pipe: ") + std::strerror(errno);
        m_StreamsClosed = m_Finished = true;
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    // A bare name such as "ls" is looked up on the PATH; a name with a slash is used as a path.
    const bool onPath = program.find('/') == std::string::npos;
    const int spawnError = onPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                                  : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write ends, or the reader would never see the end of the
    // streams.
    CloseIfOpen(outPipe[1]);
    CloseIfOpen(errPipe[1]);
    if (spawnError != 0)
    {
        CloseIfOpen(outPipe[0]);
        CloseIfOpen(errPipe[0]);
        m_Result.err = program + ": " + std::strerror(spawnError);
        m_StreamsClosed = m_Finished = true;
        return;
    }
    m_Pid = pid;
    m_Result.started = true;
    m_Fds[0] = outPipe[0];
    m_Fds[1] = errPipe[0];
    // Started last, because the thread uses m_Pid and m_Fds at once.
    m_Reader = std::thread(&ChildProcess::ReadStreams, this);
}

ChildProcess::~ChildProcess()
{
    // After Finish the child is reaped and its number may belong to another process, so it must
    // not be signalled. Otherwise the kill ends the child and Finish joins the thread, which may
    // not be destroyed while joinable.
    if (!m_Finished && m_Pid > 0)
    {
        kill(m_Pid, SIGKILL);
        Finish();
    }
}

void ChildProcess::ReadStreams()
{
    std::string* sinks[2] = {&m_Result.out, &m_Result.err};
    while (m_Fds[0] >= 0 || m_Fds[1] >= 0)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_Deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Result.timedOut = true;
            kill(m_Pid, SIGKILL);
            // Leaves without waiting for the streams to end, since a process the child started
            // could still hold them open.
            break;
        }
        pollfd polled[2];
        int count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i)
            if (m_Fds[i] >= 0)
            {
                polled[count].fd = m_Fds[i];
                polled[count].events = POLLIN;
                polled[count].revents = 0;
                // The polled array holds just the open streams, so this maps each entry back to 0
                // for output or 1 for errors.
                which[count++] = i;
            }
        const int ready = poll(polled, count, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        for (int p = 0; p < count; ++p)
        {
            // A hang-up also sets revents; the read then returns what is left, and finally 0,
            // which closes the stream. When poll times out nothing is set, and the next round
            // meets the deadline.
            if (polled[p].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = read(polled[p].fd, buffer, sizeof(buffer));
            if (got > 0)
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                sinks[which[p]]->append(buffer, static_cast<size_t>(got));
            }
            else if (got == 0 || errno != EINTR)
            {
                CloseIfOpen(m_Fds[which[p]]);
            }
        }
        m_Changed.notify_all();
    }
    CloseIfOpen(m_Fds[0]);
    CloseIfOpen(m_Fds[1]);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_StreamsClosed = true;
    m_Changed.notify_all();
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMilliseconds, int times)
{
    if (text.empty())
        return true;
    // Counts matches that do not overlap: "aaaa" holds "aa" twice. It reads the shared output, so
    // the mutex must be held.
    const auto holds = [&] {
        int found = 0;
        for (size_t at = m_Result.out.find(text); at != std::string::npos && found < times;
             at = m_Result.out.find(text, at + text.size()))
            ++found;
        return found >= times;
    };
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Closed streams end the wait early, as no more text can come. The text is then checked once
    // more, because it may have arrived last.
    m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [&] { return holds() || m_StreamsClosed; });
    return holds();
}

std::string ChildProcess::OutputSoFar() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Result.out;
}

ChildResult ChildProcess::Finish()
{
    if (m_Finished)
        return m_Result;
    m_Finished = true;
    // Once the reader is joined nothing else writes m_Result, so the lines below need no lock.
    if (m_Reader.joinable())
        m_Reader.join();
    int status = 0;
    rusage usage = {};
    // Retried when a signal interrupts the wait. Besides the status, wait4 gives the resource
    // usage of this one child.
    while (wait4(m_Pid, &status, 0, &usage) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
    {
        m_Result.exited = true;
        m_Result.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        m_Result.signal = WTERMSIG(status);
    }
    m_Result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return m_Result;
}

ChildResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment, int timeLimitMilliseconds)
{
    // Finish has already reaped the child by the time the destructor runs, so nothing is killed
    // there.
    ChildProcess child(program, arguments, environment, timeLimitMilliseconds);
    return child.Finish();
}
