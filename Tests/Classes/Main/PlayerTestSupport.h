#pragma once
// The player program run as a child process, as a user runs it, on bundles
// built for the test from the descriptions in Tests/Fixtures/Player with
// the test scripts' Game.dll beside the engine's assemblies.
#include "Tests/Support/ChildProcess.h"

#include <map>
#include <string>
#include <vector>

// A folder under /tmp that is removed with everything in it.
class PlayerTestFolder
{
public:
    PlayerTestFolder();
    ~PlayerTestFolder();
    PlayerTestFolder(const PlayerTestFolder&) = delete;
    PlayerTestFolder& operator=(const PlayerTestFolder&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string Sub(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// How one run of the player ended and what it printed.
struct PlayerRun : ChildResult
{
    std::vector<std::string> OutLines() const;
    // How it ended and both streams, for failure messages.
    std::string Describe() const;
};

// The path of the player program; empty when the build has none.
std::string PlayerProgramPath();

// Only a hang guard, far beyond any run however loaded the machine (or slow
// the sanitizer build): it ends a player that would outlive the test runner's
// own limit, so the test reports it with the player's output.
const int kPlayerRunTimeLimitMilliseconds = 240000;

// A player process's end as a player run.
PlayerRun PlayerRunOf(const ChildResult& result);

// Runs the player with the arguments, with the extra environment values set
// for it alone, and waits for it (within the time limit, then it is killed).
PlayerRun RunPlayer(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment = {});

// A small file system (tmpfs) that a run alone sees at `folder`, in a mount
// namespace of its own that goes with the run: made with the folders named
// (relative to it), then filled to its last byte or made read-only when
// asked. What the run left in it is copied to `keep` (an existing folder)
// once the run ends.
struct SmallFileSystem
{
    std::string folder;
    int kilobytes = 1024;
    std::vector<std::string> folders;
    bool full = false;
    bool readOnly = false;
    std::string keep;
};

// RunPlayer on such a file system. False in `available` (the run's err
// says why) when this machine gives a test no mount namespace.
PlayerRun RunPlayerOnSmallFileSystem(const SmallFileSystem& system, const std::vector<std::string>& arguments,
                                     bool& available, const std::map<std::string, std::string>& environment = {});

// Writes the bundle of the named descriptions (file names in
// Tests/Fixtures/Player, or absolute paths, in order) into bundleDir, with the engine's and
// the test scripts' assemblies in Data/Managed. No descriptions: only the
// assemblies. "" on success, else what went wrong.
std::string BuildPlayerBundle(const std::vector<std::string>& descriptions, const std::string& bundleDir);

// The same with the game's own script assemblies of the build (the three
// game assemblies, no test scripts), for the fixtures of Tests/Fixtures/Game;
// built by the builder program in a process of its own.
std::string BuildGameBundle(const std::vector<std::string>& descriptions, const std::string& bundleDir);
// A game fixture file's path (Tests/Fixtures/Game/<name>).
std::string GameFixturePath(const std::string& name);

// The descriptions of a bundle that starts, with the scene of one test
// script and the player settings of PortraitPlayer.bundle.txt or
// LandscapePlayer.bundle.txt.
std::vector<std::string> StartingBundle(const std::string& sceneDescription,
                                        const std::string& playerSettings = "PortraitPlayer.bundle.txt");

// A fixture file's path (Tests/Fixtures/Player/<name>).
std::string PlayerFixturePath(const std::string& name);

// The index of the first line at or after `from` that begins with prefix;
// -1 when none does.
int FindLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix, int from = 0);
// The same for a line that is the text, but for blanks at its end (a
// logged message's line).
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0);

// The hex of a float's bits, as the test scripts log it ("3f800000").
std::string HexBits(float value);
// The lines of the run's output that begin with prefix, without it and
// without the blanks a logged message's line ends with.
std::vector<std::string> LoggedAfterPrefix(const PlayerRun& run, const std::string& prefix);

// The regular files of a folder, by name, sorted.
std::vector<std::string> ListFiles(const std::string& folder);
bool ReadWholeFile(const std::string& path, std::string& bytes);
