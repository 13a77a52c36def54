// The default game's bundle with one of its files damaged, as a bad copy or
// a full disk leaves it: a scene file or an assembly cut short, emptied,
// overwritten or gone. Each is named by the engine: a file the start needs
// (mainData, the build's levels, the assemblies) fails the start-up with
// its line and exit code 1; a scene that opens only when a script loads it
// is refused then with the engine's error, and the scene before it plays
// on. The script runtime never stops the player on a damaged assembly, and
// what its crash reporter does stays on the console.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"

#ifdef ZORVA_DEFAULT_BUNDLE_DIR
namespace
{
enum Damage
{
    kCutInHalf,
    kEmptied,
    kRemoved,
    // The whole file, header and all.
    kRandomBytes,
    // Everything behind the 20-byte header of a serialized file.
    kRandomBehindHeader,
    // 8 bytes of an assembly's metadata tables, 128 bytes into them.
    kEightTableBytes,
};

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

uint32_t Word(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Where an assembly's metadata tables (its "#~" stream) start: found from
// the metadata root ("BSJB") and its stream headers; 0 when it has none.
size_t MetadataTablesOffset(const std::string& image)
{
    const size_t root = image.find("BSJB");
    if (root == std::string::npos)
        return 0;
    const size_t versionLength = Word(image, root + 12);
    size_t at = root + 16 + versionLength + 2;
    if (at + 2 > image.size())
        return 0;
    const unsigned streams = static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1]) << 8;
    at += 2;
    for (unsigned i = 0; i < streams && at + 8 < image.size(); ++i)
    {
        const uint32_t offset = Word(image, at);
        const size_t name = at + 8;
        const size_t end = image.find('\0', name);
        if (end == std::string::npos)
            return 0;
        if (image.compare(name, end - name, "#~") == 0)
            return root + offset;
        at = (end + 4) & ~size_t(3);
    }
    return 0;
}

::testing::AssertionResult DamageFile(const std::string& path, Damage damage)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return ::testing::AssertionFailure() << "no " << path << " in the built bundle";
    std::mt19937 random(96);
    switch (damage)
    {
        case kCutInHalf: bytes.resize(bytes.size() / 2); break;
        case kEmptied: bytes.clear(); break;
        case kRemoved:
            return unlink(path.c_str()) == 0 ? ::testing::AssertionSuccess()
                                             : ::testing::AssertionFailure() << path << " cannot be removed";
        case kRandomBytes:
        case kRandomBehindHeader:
            for (size_t i = damage == kRandomBytes ? 0 : 20; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(random());
            break;
        case kEightTableBytes:
        {
            const size_t tables = MetadataTablesOffset(bytes);
            if (tables == 0 || tables + 136 > bytes.size())
                return ::testing::AssertionFailure() << path << " has no metadata tables";
            std::fill(bytes.begin() + tables + 128, bytes.begin() + tables + 136, '\xff');
            break;
        }
    }
    if (!WriteWholeFile(path, bytes))
        return ::testing::AssertionFailure() << path << " cannot be written";
    return ::testing::AssertionSuccess();
}

// A copy of the default game's bundle with the file (relative to its Data
// folder) damaged.
::testing::AssertionResult DamagedBundle(const std::string& bundle, const std::string& file, Damage damage)
{
    std::error_code error;
    std::filesystem::copy(ZORVA_DEFAULT_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive, error);
    if (error)
        return ::testing::AssertionFailure() << "the bundle cannot be copied: " << error.message();
    return DamageFile(bundle + "/Data/" + file, damage);
}

struct DamagedFile
{
    const char* what;
    const char* file;
    Damage damage;
    int exitCode;
    // Whole lines of the output, in this order.
    std::vector<std::string> lines;
};

const char* const kEngineFailed = "   engine intialization failed";
const char* const kScriptsFailed = "   mono intialization failed";

std::string Corrupted(const std::string& file)
{
    return "The file '" + file + "' is corrupted! Remove it and launch zorva again!";
}

// The build's scenes: the boot scene in mainData, then level0 (the intro),
// level1 (the briefing), ... level7 (the play scene), level8 (the list).
const std::vector<DamagedFile> kDamagedFiles = {
    {"the boot scene cut in half", "mainData", kCutInHalf, 1, {Corrupted("mainData"), kEngineFailed}},
    {"the intro emptied", "level0", kEmptied, 1, {Corrupted("level0"), kEngineFailed}},
    {"the play scene cut in half", "level7", kCutInHalf, 1, {Corrupted("level7"), kEngineFailed}},
    {"the results filled with random bytes", "level4", kRandomBytes, 1, {Corrupted("level4"), kEngineFailed}},
    {"the pages gone", "level6", kRemoved, 1, {"No level6 file was found, quitting player!", kEngineFailed}},
    // Its header holds: it is refused when the boot scene loads it.
    {"the intro random behind its header", "level0", kRandomBehindHeader, 0, {Corrupted("level0")}},
    {"the game's scripts gone", "Managed/Game.dll", kRemoved, 1,
     {"No Managed/Game.dll file was found, quitting player!", kScriptsFailed}},
    {"the engine's scripts gone", "Managed/ZorvaEngine.dll", kRemoved, 1,
     {"No Managed/ZorvaEngine.dll file was found, quitting player!", kScriptsFailed}},
    {"8 bytes of the game's scripts changed", "Managed/Game.dll", kEightTableBytes, 1,
     {"The Managed/Game.dll file is damaged (its digest is not the one it was built with), quitting player!",
      kScriptsFailed}},
};

TEST(PlayerDamagedBundle, EachDamagedFileIsNamedAndWhatTheStartNeedsFailsIt)
{
    for (const DamagedFile& damaged : kDamagedFiles)
    {
        SCOPED_TRACE(damaged.what);
        PlayerTestFolder folder;
        const std::string bundle = folder.Sub("Bundle");
        ASSERT_TRUE(DamagedBundle(bundle, damaged.file, damaged.damage));

        const PlayerRun run = RunPlayer({"--bundle", bundle, "--home", folder.Sub("Home"), "--frames", "30"});
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(damaged.exitCode, run.exitCode) << run.Describe();
        const std::vector<std::string> lines = run.OutLines();
        int at = 0;
        for (const std::string& expected : damaged.lines)
        {
            const int found = FindLine(lines, expected, at);
            EXPECT_GE(found, 0) << "missing or out of order: \"" << expected << "\"\n" << run.Describe();
            at = found + 1;
        }
        // Named once; a failed start-up runs no scene.
        EXPECT_EQ(-1, FindLine(lines, damaged.lines.front(), FindLine(lines, damaged.lines.front()) + 1))
            << run.Describe();
        if (damaged.exitCode != 0)
        {
            EXPECT_EQ(-1, FindLineStartingWith(lines, "Creating OpenGLES")) << run.Describe();
        }
        // The scripts' classes are never looked for in assemblies that are not there.
        EXPECT_EQ(std::string::npos, run.out.find("does not match the file name")) << run.Describe();
    }
}

// Without the digests of its build (a bundle from elsewhere), a damaged
// assembly reaches the script runtime, which may stop on it: its crash
// report goes to the console alone. Nothing lands in the working folder or
// the temporary folder, and no debugger is started on the player.
TEST(PlayerDamagedBundle, TheScriptRuntimesCrashReportWritesNothingAndStartsNoDebugger)
{
    PlayerTestFolder folder;
    const std::string bundle = folder.Sub("Bundle");
    ASSERT_TRUE(DamagedBundle(bundle, "Managed/Game.dll", kEightTableBytes));
    ASSERT_EQ(0, unlink((bundle + "/Data/Managed/Assemblies.sha1").c_str()));
    const std::string temporary = folder.Sub("tmp");
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    const std::string workingFolder = std::filesystem::current_path().string();
    const auto crashReports = [&] {
        std::vector<std::string> reports;
        for (const std::string& name : ListFiles(workingFolder))
            if (name.compare(0, 10, "mono_crash") == 0)
                reports.push_back(name);
        return reports;
    };
    const std::vector<std::string> before = crashReports();

    const PlayerRun run = RunPlayer({"--bundle", bundle, "--home", folder.Sub("Home"), "--frames", "30"},
                                    {{"TMPDIR", temporary}});
    ASSERT_TRUE(run.started && !run.timedOut) << run.Describe();
    EXPECT_EQ(before, crashReports()) << run.Describe();
    EXPECT_EQ(std::vector<std::string>(), ListFiles(temporary)) << run.Describe();
    for (const char* debugger : {"External Debugger Dump", "mono-hang-watchdog", "[New LWP", "gdb"})
    {
        EXPECT_EQ(std::string::npos, run.out.find(debugger)) << debugger << "\n" << run.Describe();
        EXPECT_EQ(std::string::npos, run.err.find(debugger)) << debugger << "\n" << run.Describe();
    }
}
} // namespace
#endif
