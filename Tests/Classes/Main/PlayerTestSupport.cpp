#include "Tests/Classes/Main/PlayerTestSupport.h"

#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace
{
// Only a hang guard, far beyond any run however loaded the machine (or slow
// the sanitizer build): it ends a player that would outlive the test runner's
// own limit, so the test reports it with the player's output.
const int kRunTimeoutMilliseconds = 240000;

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}
} // namespace

PlayerTestFolder::PlayerTestFolder()
{
    char pattern[] = "/tmp/zorva-player-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        m_Path = pattern;
}

PlayerTestFolder::~PlayerTestFolder()
{
    if (m_Path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::vector<std::string> PlayerRun::OutLines() const
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::string PlayerRun::Describe() const
{
    std::ostringstream text;
    if (!started)
        text << "the player could not be started";
    else if (timedOut)
        text << "the player did not finish in time and was killed";
    else if (exited)
        text << "the player exited with code " << exitCode;
    else
        text << "the player ended by signal " << signal;
    text << "\n--- standard output:\n" << out << "\n--- standard error:\n" << err;
    return text.str();
}

std::string PlayerProgramPath()
{
    return ZORVA_PLAYER_PROGRAM;
}

namespace
{
PlayerRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment)
{
    PlayerRun run;

    std::vector<std::string> argumentStore;
    argumentStore.push_back(program);
    argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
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
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    {
        CloseIfOpen(outPipe[0]);
        CloseIfOpen(outPipe[1]);
        run.err = std::string("pipe: ") + std::strerror(errno);
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    int spawnError = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    CloseIfOpen(outPipe[1]);
    CloseIfOpen(errPipe[1]);
    if (spawnError != 0)
    {
        CloseIfOpen(outPipe[0]);
        CloseIfOpen(errPipe[0]);
        run.err = program + ": " + std::strerror(spawnError);
        return run;
    }
    run.started = true;

    // Both streams are read as they come, so that a full pipe never stops the player.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunTimeoutMilliseconds);
    int fds[2] = {outPipe[0], errPipe[0]};
    std::string* sinks[2] = {&run.out, &run.err};
    while (fds[0] >= 0 || fds[1] >= 0)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd polled[2];
        int count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0)
            {
                polled[count].fd = fds[i];
                polled[count].events = POLLIN;
                polled[count].revents = 0;
                which[count++] = i;
            }
        int ready = poll(polled, count, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        for (int p = 0; p < count; ++p)
        {
            if (polled[p].revents == 0)
                continue;
            char buffer[65536];
            ssize_t got = read(polled[p].fd, buffer, sizeof(buffer));
            if (got > 0)
                sinks[which[p]]->append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                CloseIfOpen(fds[which[p]]);
        }
    }
    CloseIfOpen(fds[0]);
    CloseIfOpen(fds[1]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
    {
        run.exited = true;
        run.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        run.signal = WTERMSIG(status);
    }
    return run;
}
} // namespace

PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    const std::string program = PlayerProgramPath();
    if (program.empty())
    {
        PlayerRun run;
        run.err = "this build has no zorva-player program";
        return run;
    }
    return RunProgram(program, arguments, environment);
}

std::string PlayerFixturePath(const std::string& name)
{
    return std::string(ZORVA_FIXTURES_DIR) + "/Player/" + name;
}

std::string BuildPlayerBundle(const std::vector<std::string>& descriptions, const std::string& bundleDir)
{
    std::string error;
    std::error_code made;
    std::filesystem::create_directories(bundleDir + "/Data", made);
    if (made)
        return bundleDir + "/Data: " + made.message();
    if (!CopyManagedAssemblies(ZORVA_MANAGED_BUILD_DIR, bundleDir, &error) ||
        !CopyManagedAssemblies(ZORVA_PLAYER_GAME_ASSEMBLY_DIR, bundleDir, &error))
        return error;
    if (!descriptions.empty())
    {
        BundleDescription bundle;
        for (const std::string& name : descriptions)
            if (!ParseBundleDescriptionFile(name[0] == '/' ? name : PlayerFixturePath(name), bundle, &error))
                return error;
        InitializeDataBuilderEngine();
        // Script fields are typed by the bundle's own assemblies, as the builder program does.
        if (DescribesScriptBehaviours(bundle) && !StartDataBuilderScripting(bundleDir + "/Data/Managed", bundle, &error))
            return error;
        if (!BuildBundle(bundle, bundleDir, &error))
            return error;
    }
    return std::string();
}

std::string BuildGameBundle(const std::vector<std::string>& descriptions, const std::string& bundleDir)
{
    // The builder program, in a process of its own: this one's script
    // runtime may already hold the test scripts' assemblies, and a runtime
    // loads its assemblies once.
    const std::string program = ZORVA_DATABUILDER_PROGRAM;
    if (program.empty())
        return "this build has no zorva-databuilder program";
    std::vector<std::string> arguments = { "--out", bundleDir, "--managed", ZORVA_MANAGED_BUILD_DIR };
    for (const std::string& name : descriptions)
        arguments.push_back(name[0] == '/' ? name : PlayerFixturePath(name));
    const PlayerRun built = RunProgram(program, arguments, {});
    if (!built.exited || built.exitCode != 0)
        return "the bundle was not built: " + built.Describe();
    return std::string();
}

std::string GameFixturePath(const std::string& name)
{
    return std::string(ZORVA_FIXTURES_DIR) + "/Game/" + name;
}

std::vector<std::string> StartingBundle(const std::string& sceneDescription, const std::string& playerSettings)
{
    return {playerSettings, "SettingsManagers.bundle.txt", "Managers.bundle.txt", "Scripts.bundle.txt", sceneDescription};
}

std::string HexBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bits);
    return text;
}

std::vector<std::string> LoggedAfterPrefix(const PlayerRun& run, const std::string& prefix)
{
    std::vector<std::string> logged;
    for (const std::string& line : run.OutLines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            logged.push_back(line.substr(prefix.size(), line.find_last_not_of(' ') + 1 - prefix.size()));
    return logged;
}

int FindLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix, int from)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return -1;
}

int FindLine(const std::vector<std::string>& lines, const std::string& text, int from)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
    {
        const std::string& line = lines[i];
        size_t end = line.find_last_not_of(" \t");
        if (line.compare(0, end == std::string::npos ? 0 : end + 1, text) == 0)
            return i;
    }
    return -1;
}

std::vector<std::string> ListFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    bytes = contents.str();
    return true;
}
