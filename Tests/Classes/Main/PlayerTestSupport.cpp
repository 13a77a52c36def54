/*
 * Builds bundles for the tests, runs the player on them as a child process and picks its printed
 * output apart. A bundle is built either inside the test process or by the builder program, and
 * both ways answer with an empty string or an error text. Each player run goes through
 * RunChildProcess under one time limit and comes back as a PlayerRun, whose streams the line
 * helpers then search. The small file system run wraps the same child process in unshare and a
 * shell script.
 */
#include "Tests/Classes/Main/PlayerTestSupport.h"

#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

PlayerTestFolder::PlayerTestFolder()
{
    char pattern[] = "/tmp/zorva-player-test-XXXXXX";
    // mkdtemp writes the real name over the X's in the buffer, so pattern is read only after it
    // succeeds. On failure m_Path stays empty, which the destructor checks.
    if (mkdtemp(pattern) != nullptr)
        m_Path = pattern;
}

PlayerTestFolder::~PlayerTestFolder()
{
    if (m_Path.empty())
        return;
    // The error_code overload reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::vector<std::string> PlayerRun::OutLines() const
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    std::string line;
    // A final newline adds no empty line, and a last line without a newline still counts.
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::string PlayerRun::Describe() const
{
    std::ostringstream text;
    // The order matters: a timed out player was killed, so that is told before the exit code or
    // the signal.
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

PlayerRun PlayerRunOf(const ChildResult& result)
{
    PlayerRun run;
    // PlayerRun adds only methods to ChildResult, so assigning the base part carries the whole
    // result over. A data member added to PlayerRun would not be filled here.
    static_cast<ChildResult&>(run) = result;
    return run;
}

PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    const std::string program = PlayerProgramPath();
    if (program.empty())
    {
        PlayerRun run;
        run.err = "this build has no zorva-player program";
        return run;
    }
    return PlayerRunOf(RunChildProcess(program, arguments, environment, kPlayerRunTimeLimitMilliseconds));
}

PlayerRun RunPlayerOnSmallFileSystem(const SmallFileSystem& system, const std::vector<std::string>& arguments,
                                     bool& available, const std::map<std::string, std::string>& environment)
{
    const std::string program = PlayerProgramPath();
    available = true;
    // available stays true here, so a build without the player is not mistaken for a machine
    // without mount namespaces.
    if (program.empty())
    {
        PlayerRun run;
        run.err = "this build has no zorva-player program";
        return run;
    }
    // The shell in the namespace mounts, prepares, runs the player, keeps
    // what it wrote and answers with the player's exit code (97: no mount).
    const char* const script =
        "dir=$1; size=$2; keep=$3; prepare=$4; subs=$5; shift 5\n"
        "mount -t tmpfs -o size=\"$size\"k tmpfs \"$dir\" || exit 97\n"
        "IFS=:; for sub in $subs; do mkdir -p \"$dir/$sub\"; done; unset IFS\n"
        "if [ \"$prepare\" = full ]; then cat /dev/zero > \"$dir/.fill\" 2>/dev/null; fi\n"
        "if [ \"$prepare\" = read-only ]; then mount -o remount,ro \"$dir\" || exit 97; fi\n"
        "\"$@\"; code=$?\n"
        "[ -n \"$keep\" ] && cp -a \"$dir/.\" \"$keep/\" && rm -f \"$keep/.fill\"\n"
        "exit $code\n";
    // The script splits this at colons, so {"a", "b/c"} travels as "a:b/c" and a folder name can't
    // hold a colon itself.
    std::string folders;
    for (const std::string& folder : system.folders)
        folders += (folders.empty() ? "" : ":") + folder;
    // Root makes the namespace itself; anyone else as root of a user namespace.
    std::vector<std::string> command = {getuid() == 0 ? "-m" : "-rm", "sh", "-c", script, "sh", system.folder,
                                        std::to_string(system.kilobytes), system.keep,
                                        system.full ? "full" : (system.readOnly ? "read-only" : "empty"), folders, program};
    // After the script text, "sh" becomes $0 and the next five values $1 to $5. The script's shift
    // 5 drops those, leaving the program and these arguments as "$@"; a value added before the
    // program needs a larger shift.
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The shell stands between the player and this process: a player ended by signal 11 comes back
    // as exit code 139 (128 + 11), not as a signal.
    PlayerRun run = PlayerRunOf(RunChildProcess("unshare", command, environment, kPlayerRunTimeLimitMilliseconds));
    // Either the script's mount failed (97) or unshare itself refused, seen by its name at the
    // start of the error output.
    if (!run.started || (run.exited && (run.exitCode == 97 || run.err.compare(0, 8, "unshare:") == 0)))
        available = false;
    return run;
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
    // The assemblies go in before the descriptions are handled, because scripting below starts
    // from the copies in Data/Managed.
    if (!CopyManagedAssemblies(ZORVA_MANAGED_BUILD_DIR, bundleDir, &error) ||
        !CopyManagedAssemblies(ZORVA_PLAYER_GAME_ASSEMBLY_DIR, bundleDir, &error))
        return error;
    if (!descriptions.empty())
    {
        BundleDescription bundle;
        // All descriptions are parsed into the one bundle, in the order given, and the first that
        // fails ends the build.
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
    // Bare names are looked up among the Player fixtures here too, so a Game fixture has to come
    // as an absolute path.
    for (const std::string& name : descriptions)
        arguments.push_back(name[0] == '/' ? name : PlayerFixturePath(name));
    const PlayerRun built = PlayerRunOf(RunChildProcess(program, arguments, {}, kPlayerRunTimeLimitMilliseconds));
    // A builder that never started or was killed has no exit code to judge; Describe tells which
    // it was and adds both streams.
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
    // Copying the bytes keeps the exact bits, so 0.0f gives "00000000" and -0.0f "80000000",
    // though the two compare equal.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bits);
    return text;
}

std::vector<std::string> LoggedAfterPrefix(const PlayerRun& run, const std::string& prefix)
{
    std::vector<std::string> logged;
    // The length runs from the prefix's end to the last character that is no blank: for "Demo:
    // quit " and the prefix "Demo: " it is 9 + 1 - 6 = 4, which gives "quit".
    for (const std::string& line : run.OutLines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            logged.push_back(line.substr(prefix.size(), line.find_last_not_of(' ') + 1 - prefix.size()));
    return logged;
}

int FindLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix, int from)
{
    // A negative from, such as the -1 of an earlier search, starts at the first line; one past the
    // end finds nothing.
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
        // Only the line is trimmed, so a text that ends in a blank matches nothing. A line of
        // blanks alone counts as empty and matches "".
        size_t end = line.find_last_not_of(" \t");
        if (line.compare(0, end == std::string::npos ? 0 : end + 1, text) == 0)
            return i;
    }
    return -1;
}

std::vector<std::string> ListFiles(const std::string& folder)
{
    std::vector<std::string> names;
    // With the error_code a folder that can't be opened gives an empty list, the same as a folder
    // without files.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets callers compare two lists directly.
    std::sort(names.begin(), names.end());
    return names;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // An empty file still succeeds, with bytes set to "". When the file can't be opened, bytes
    // keeps its old content.
    std::ostringstream contents;
    contents << file.rdbuf();
    bytes = contents.str();
    return true;
}
