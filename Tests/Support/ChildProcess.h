#pragma once
// A program run as a child process by a test: its standard output and error
// read as they come (so a full pipe never stops it), waited for as a whole
// or watched while it runs.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ChildResult
{
    bool started = false;
    // Killed at the time limit.
    bool timedOut = false;
    // Set when the program ended by itself.
    bool exited = false;
    int exitCode = -1;
    // The signal that ended it, or 0.
    int signal = 0;
    // Processor time of the process and its threads, user and system.
    double cpuSeconds = 0.0;
    std::string out;
    std::string err;
};

class ChildProcess
{
public:
    // Starts the program (a path, or a name looked up on PATH) with the
    // arguments, standard input from /dev/null and the test's environment
    // with the extra values in place of any of the same name. It is killed
    // once it runs longer than the limit.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, int timeLimitMilliseconds);
    // Kills the program when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_Pid > 0; }
    pid_t Pid() const { return m_Pid; }

    // Waits until the standard output holds the text (as many times as
    // asked: true), or the program closed it, or the wait's time ran out
    // (false).
    bool WaitForOutput(const std::string& text, int timeoutMilliseconds, int times = 1);
    std::string OutputSoFar() const;

    // Waits for the end (within the time limit); its streams and how it ended.
    ChildResult Finish();

private:
    void ReadStreams();

    pid_t m_Pid;
    int m_Fds[2];
    std::chrono::steady_clock::time_point m_Deadline;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_StreamsClosed;
    bool m_Finished;
    ChildResult m_Result;
    std::thread m_Reader;
};

// Runs the program to its end: ChildProcess, then Finish.
ChildResult RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment, int timeLimitMilliseconds);
